// The application base.
#include "platform/fenestra/VApplication.h"

#include <atomic>

#include "platform/fundoipc/cmdline/VCommandLineParser.h"

namespace qov {

namespace {
std::atomic<VApplication*> sApplication{nullptr};
}

VApplication* VApplication::Get()
{
    return sApplication.load();
}

VApplication::VApplication()
{
    sApplication.store(this);
}

VApplication::~VApplication()
{
    VApplication* self = this;
    sApplication.compare_exchange_strong(self, nullptr);
}

bool VApplication::Init(uLONG inOptions)
{
    if (!VProcess::Init(inOptions))
        return false;
    VCommandLineParser parser(sProcessCommandLineArgc, sProcessCommandLineArgv);
    sLONG result = DoParseCommandLine(parser);
    if (result == eCommandLine_Continue)
        return true;
    SetExitStatus(result == eCommandLine_Stop ? 0 : 1);
    return false;
}

sLONG VApplication::DoParseCommandLine(VCommandLineParser& ioParser)
{
    return ioParser.Parse();
}

void VApplication::PostToMainLoop(std::function<void()> inItem)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fItems.push_back(std::move(inItem));
    }
    fWake.notify_all();
}

sLONG VApplication::RunMainLoopOnce(std::chrono::milliseconds inTimeout)
{
    std::deque<std::function<void()>> items;
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fWake.wait_for(lock, inTimeout, [this] { return !fItems.empty(); });
        items.swap(fItems);
    }
    for (auto& item : items)
        item();
    return sLONG(items.size());
}

}  // namespace qov
