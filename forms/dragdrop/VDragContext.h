// The state of one drag event: the mouse event that caused it, the drag's pasteboard, the action
// the event's method may change, the form object concerned and the drop position inside it.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fenestra/VEvents.h"

class VFormObject;
namespace qov {
class VScrap;
}

class VDragContext : public qov::VObject, public qov::IRefCountable {
public:
    // Keeps a copy of the mouse event's position and modifiers; the pasteboard is retained, the
    // target is not (it lives as long as its form, longer than the drag event).
    VDragContext(const qov::VEvent& mouseEvent, qov::VScrap* pasteboard, unsigned long action, VFormObject* target);
    ~VDragContext() override;

    // The drag's pasteboard, none when the drag has none.
    qov::VScrap* GetScrap() const { return fScrap; }
    VFormObject* GetTarget() const { return fTarget; }
    unsigned long GetDragAndDropAction() const { return fAction; }
    void SetDragAndDropAction(unsigned long action) { fAction = action; }
    // The drop position inside the target: -1 and -1 until set.
    void SetDropPosition(long column, long row)
    {
        fDropColumn = column;
        fDropRow = row;
    }
    void GetDropPosition(long& outColumn, long& outRow) const
    {
        outColumn = fDropColumn;
        outRow = fDropRow;
    }
    // The event's global position, truncated.
    void GetMouseLocation(long* outH, long* outV) const;
    qov::KeyModifiers GetModifiers() const { return fModifiers; }
    // Nothing sets it: windows do not open while a drag is over a form.
    bool GetCanOpenWindowOnDragOver() const { return false; }

    // The drag context of the current process (not retained: the process holds it while its drag
    // event runs), none outside a drag event.
    static VDragContext* GetCurrent();

private:
    qov::Real fX = 0, fY = 0;
    qov::KeyModifiers fModifiers = qov::KM_NONE;
    qov::VScrap* fScrap;   // retained
    unsigned long fAction;
    VFormObject* fTarget;
    long fDropColumn = -1, fDropRow = -1;
};

// Makes a new drag context the current process's for the length of a drag event, and takes it
// back (restoring the one before) at the end of the scope.
class StDragContextInstaller {
public:
    StDragContextInstaller(const qov::VEvent& mouseEvent, qov::VScrap* pasteboard, unsigned long action,
                           VFormObject* target);
    ~StDragContextInstaller();
    StDragContextInstaller(const StDragContextInstaller&) = delete;
    StDragContextInstaller& operator=(const StDragContextInstaller&) = delete;

    VDragContext* GetContext() const { return fContext; }

private:
    VDragContext* fContext;                 // held
    qov::IRefCountable* fPrevious;          // held
};
