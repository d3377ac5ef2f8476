// The drag context of a drag event, and its installation on the current process.
#include "forms/dragdrop/VDragContext.h"

#include "app/tasks/VZqTask.h"
#include "platform/fenestra/VScrap.h"

VDragContext::VDragContext(const qov::VEvent& mouseEvent, qov::VScrap* pasteboard, unsigned long action,
                           VFormObject* target)
    : fX(mouseEvent.fX), fY(mouseEvent.fY), fModifiers(mouseEvent.fModifiers),
      fScrap(qov::RetainRefCountable(pasteboard)), fAction(action), fTarget(target)
{
}

VDragContext::~VDragContext()
{
    qov::ReleaseRefCountable(&fScrap);
}

void VDragContext::GetMouseLocation(long* outH, long* outV) const
{
    if (outH != nullptr)
        *outH = long(fX);
    if (outV != nullptr)
        *outV = long(fY);
}

VDragContext* VDragContext::GetCurrent()
{
    VZqTask* process = GetCurrentZqTask();
    if (process == nullptr)
        return nullptr;
    qov::IRefCountable* held = process->RetainDragContext();
    auto* context = dynamic_cast<VDragContext*>(held);
    // The process keeps its own reference while the drag event runs.
    qov::ReleaseRefCountable(&held);
    return context;
}

StDragContextInstaller::StDragContextInstaller(const qov::VEvent& mouseEvent, qov::VScrap* pasteboard,
                                               unsigned long action, VFormObject* target)
    : fContext(new VDragContext(mouseEvent, pasteboard, action, target)), fPrevious(nullptr)
{
    if (VZqTask* process = GetCurrentZqTask()) {
        fPrevious = process->RetainDragContext();
        process->SetDragContext(fContext);
    }
}

StDragContextInstaller::~StDragContextInstaller()
{
    if (VZqTask* process = GetCurrentZqTask())
        process->SetDragContext(fPrevious);
    qov::ReleaseRefCountable(&fPrevious);
    qov::ReleaseRefCountable(&fContext);
}
