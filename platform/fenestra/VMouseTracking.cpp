#include "platform/fenestra/VMouseTracking.h"

#include <chrono>
#include <string>

#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VWindowMgr.h"

namespace qov {

namespace {

bool IsTrackedMouseEvent(const VEvent* inEvent)
{
    if (inEvent->GetClass() != kEventClassMouse)
        return false;
    switch (inEvent->GetKind()) {
        case kEventMouseDown:
        case kEventMouseUp:
        case kEventMouseMoved:
        case kEventMouseDragged:
            return true;
        default:
            return false;
    }
}

const char* ResultName(sLONG inResult)
{
    switch (inResult) {
        case kMouseTrackingMouseDown: return "down";
        case kMouseTrackingMouseUp: return "up";
        case kMouseTrackingMouseDragged: return "dragged";
        case kMouseTrackingMouseMoved: return "moved";
        case kMouseTrackingTimedOut: return "timed out";
        default: return "cancelled";
    }
}

}  // namespace

sLONG VMouseTracking::TrackMouseLocation(uLONG inOptions, Real inTimeoutSeconds, Real& outX, Real& outY,
                                         KeyModifiers& outModifiers, sLONG& outResult)
{
    const bool keepMouseUp = (inOptions & kTrackMouseLocationOptionDontConsumeMouseUp) != 0;
    // With no limit the wait ends at once: headless, what was not injected by now never comes.
    const auto timeout = inTimeoutSeconds < 0 ? std::chrono::milliseconds(0)
                                              : std::chrono::milliseconds(sLONG8(inTimeoutSeconds * 1000));
    VEvent* event = VEventQueue::Get()->ReceiveNextMatchingEvent(timeout, [keepMouseUp](const VEvent* inEvent) {
        if (!IsTrackedMouseEvent(inEvent))
            return VEventQueue::eSkip;
        return keepMouseUp && inEvent->GetKind() == kEventMouseUp ? VEventQueue::ePeek : VEventQueue::eTake;
    });
    if (event == nullptr) {
        outResult = inTimeoutSeconds < 0 ? kMouseTrackingUserCancelled : kMouseTrackingTimedOut;
    } else {
        switch (event->GetKind()) {
            case kEventMouseDown: outResult = kMouseTrackingMouseDown; break;
            case kEventMouseUp: outResult = kMouseTrackingMouseUp; break;
            case kEventMouseMoved: outResult = kMouseTrackingMouseMoved; break;
            default: outResult = kMouseTrackingMouseDragged; break;
        }
        event->Release();
    }
    VWindowMgr::GetMousePosition(outX, outY);
    outModifiers = VWindowMgr::GetModifiers();
    VWindowMgr::Trace(std::string("track mouse ") + ResultName(outResult) + " " + std::to_string(sLONG(outX)) + "," +
                      std::to_string(sLONG(outY)));
    return 0;
}

}  // namespace qov
