// The application base.
#include "platform/fenestra/VApplication.h"

#include <atomic>

#include "platform/fenestra/VEventQueue.h"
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
    VEventQueue::Get()->PostToMainLoop(std::move(inItem));
}

sLONG VApplication::RunMainLoopOnce(std::chrono::milliseconds inTimeout)
{
    return VEventQueue::Get()->RunPendingItems(inTimeout);
}

}  // namespace qov
