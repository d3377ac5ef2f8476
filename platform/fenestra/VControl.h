// Controls: views of a window that track a click until the mouse is released, and answer the part
// of the control the click ended in.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/fenestra/VWindow.h"

namespace qov {

// The part a control answers when it has no parts of its own.
constexpr sLONG kControlButtonPart = 10;

class VControl;
// Called while the mouse is held in a part of the tracked control.
using VControlActionRoutine = std::function<void(VControl* inControl, sLONG inPart)>;

// A control lives in its window's view tree (the window owns it) and is used on the main thread.
class VControl : public VView {
public:
    // A control added in front of the window's content views; its frame is local to the content.
    static VControl* Create(VWindow* inWindow, const VRect& inFrame, const VString& inName = VString());

    VWindow* GetWindow() const { return fWindow; }
    bool IsEnabled() const { return fEnabled; }
    void SetEnabled(bool inEnabled) { fEnabled = inEnabled; }

    // Areas with their own part codes (the last added first), in the control's own coordinates;
    // with none, the whole control is kControlButtonPart.
    void AddPart(sLONG inPart, const VRect& inArea) { fParts.emplace_back(inPart, inArea); }
    // The part under the point (the window's content coordinates); 0 outside or when disabled.
    sLONG GetPartAt(Real inX, Real inY) const;
    // The part shown pressed while a click is tracked, 0 otherwise.
    sLONG GetHilitedPart() const { return fHilite; }

    // The control's own action routine (none by default).
    void SetActionRoutine(VControlActionRoutine inRoutine) { fAction = std::move(inRoutine); }
    const VControlActionRoutine& GetActionRoutine() const { return fAction; }

    // Values the program attaches to the control.
    void SetProperty(OsType inCreator, OsType inTag, sLONG8 inValue) { fProperties[{inCreator, inTag}] = inValue; }
    bool GetProperty(OsType inCreator, OsType inTag, sLONG8& outValue) const;
    void RemoveProperty(OsType inCreator, OsType inTag) { fProperties.erase({inCreator, inTag}); }

    // Tracks a click that went down at the point (the window's content coordinates): follows the
    // mouse until it is released, calling the action routine each time the mouse is in the part
    // first hit, and answers that part when released in it, 0 otherwise (or when the click missed).
    // Headless, the mouse moves are the queued events; with none left the mouse is released where
    // it is. Main thread.
    sLONG TrackClick(Real inX, Real inY, KeyModifiers inModifiers, const VControlActionRoutine& inAction);

private:
    VControl(VWindow* inWindow, const VRect& inFrame, const VString& inName)
        : VView(inFrame, inName), fWindow(inWindow) {}
    // The frame's origin in the window's content coordinates.
    void _GetOrigin(Real& outX, Real& outY) const;

    VWindow* fWindow;   // not retained: the window owns the control
    bool fEnabled = true;
    sLONG fHilite = 0;
    std::vector<std::pair<sLONG, VRect>> fParts;
    VControlActionRoutine fAction;
    std::map<std::pair<OsType, OsType>, sLONG8> fProperties;
};

}  // namespace qov
