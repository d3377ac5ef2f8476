// The in-process source of open-URL events.
#include "platform/carbon/VOpenURLEvents.h"

#include <mutex>

namespace qov {

namespace {

std::mutex sMutex;
VOpenURLEvents::Handler sHandler;

}  // namespace

void VOpenURLEvents::InstallHandler(Handler inHandler)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sHandler = std::move(inHandler);
}

sLONG VOpenURLEvents::Post(const VOpenURLEvent& inEvent)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(sMutex);
        handler = sHandler;
    }
    return handler ? handler(inEvent) : -1;
}

}  // namespace qov
