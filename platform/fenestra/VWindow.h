// Windows and views of the headless window system.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/fenestra/VEvents.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VRegion.h"

namespace qov {

// Window classes. The numbers are the window system's own (the program's native window layer
// chooses them by number).
enum EWindowClass : sLONG {
    WC_Alert = 1,
    WC_MovableAlert = 2,
    WC_Modal = 3,
    WC_MovableModal = 4,
    WC_Floating = 5,
    WC_Document = 6,
    WC_Utility = 8,
    WC_Help = 10,
    WC_Sheet = 11,
    WC_Toolbar = 12,
    WC_Plain = 13,
    WC_SheetAlert = 15,
    WC_Overlay = 21,   // a frameless window the system keeps over the others; no program registers one
};

// Window attributes, by bit number.
using WindowAttributes = uLONG8;
constexpr WindowAttributes WindowAttribute(sLONG inBit) { return WindowAttributes(1) << inBit; }
constexpr sLONG WA_CloseBox = 1;
constexpr sLONG WA_ZoomBox = 2;   // horizontal and vertical zoom are one attribute here
constexpr sLONG WA_CollapseBox = 4;
constexpr sLONG WA_Resizable = 5;
constexpr sLONG WA_SideTitleBar = 6;
constexpr sLONG WA_ToolbarButton = 7;
constexpr sLONG WA_UnifiedTitleAndToolbar = 8;
constexpr sLONG WA_Textured = 9;
constexpr sLONG WA_NoTitleBar = 10;
constexpr sLONG WA_NoTexturedContentSeparator = 12;
constexpr sLONG WA_RoundBottomBarCorners = 13;
constexpr sLONG WA_NoActivation = 18;
constexpr sLONG WA_Compositing = 20;
constexpr sLONG WA_FrameworkScaled = 21;
constexpr sLONG WA_StandardHandler = 26;
constexpr sLONG WA_LiveResize = 29;
constexpr sLONG WA_FullScreenCapable = 45;

// Level bands, back to front. Every window of a band stays in front of every window of a lower one.
enum EWindowBand : sLONG {
    WB_Document = 1,   // document and plain windows
    WB_Floating = 2,   // floating windows and toolbars
    WB_Modal = 3,      // modal windows, alerts and sheets
    WB_Utility = 4,    // utility and help windows
};

// Parts of a window under a point.
enum EWindowPart : sLONG {
    WP_None = 0,
    WP_Content = 3,
    WP_Drag = 4,
    WP_Grow = 5,
    WP_CloseBox = 6,
    WP_Zoom = 8,
};

class VWindow;

// A view of a window: a frame in its parent's coordinates (the root view's is the window's
// content, at 0, 0), children in front-to-back order of adding, hit testing, and the areas the
// program asked to display. Drawing itself comes with the graphics layer.
class VView : public VObject {
public:
    explicit VView(const VRect& inFrame, const VString& inName = VString()) : fFrame(inFrame), fName(inName) {}

    const VRect& GetFrame() const { return fFrame; }
    void SetFrame(const VRect& inFrame) { fFrame = inFrame; }
    const VString& GetName() const { return fName; }
    bool IsVisible() const { return fVisible; }
    void SetVisible(bool inVisible) { fVisible = inVisible; }
    VView* GetParent() const { return fParent; }

    // Adds a child (owned) in front of the others; answers it.
    VView* AddChild(std::unique_ptr<VView> inChild);
    const std::vector<std::unique_ptr<VView>>& GetChildren() const { return fChildren; }

    // The frontmost visible view under a point given in this view's parent's coordinates: this view
    // or one of its descendants; null when the point is outside.
    VView* HitTest(Real inX, Real inY);

    // Marks an area (in this view's own coordinates) as needing display.
    void SetNeedsDisplay(const VRegion& inRegion);
    bool NeedsDisplay() const { return !fNeedsDisplay.IsEmpty(); }
    const VRegion& GetNeedsDisplayRegion() const { return fNeedsDisplay; }
    // What display would draw now: the area is taken and recorded as one draw request of the window.
    VRegion TakeNeedsDisplay();

private:
    VRect fFrame;
    VString fName;
    bool fVisible = true;
    VView* fParent = nullptr;
    std::vector<std::unique_ptr<VView>> fChildren;
    VRegion fNeedsDisplay;
};

// A handler of window reports and input aimed at a window. Answers true when it handled the event.
using VWindowEventHandler = std::function<bool(VWindow* inWindow, VEvent* inEvent)>;
using VEventTypeSpec = std::pair<OsType, sLONG>;

// A window. The window server (VWindowMgr) creates it and keeps one reference while it is open;
// Close ends that. Operations on a closed window do nothing. Coordinates of the frame are global,
// those of the invalid region and of the views local to the content.
class VWindow : public VObject, public IRefCountable {
public:
    sLONG GetID() const { return fID; }
    bool IsValid() const { return !fClosed; }
    EWindowClass GetClass() const { return fClass; }

    WindowAttributes GetAttributes() const { return fAttributes; }
    bool HasAttribute(sLONG inBit) const { return (fAttributes & WindowAttribute(inBit)) != 0; }
    void ChangeAttributes(WindowAttributes inSet, WindowAttributes inClear);

    const VString& GetTitle() const { return fTitle; }
    void SetTitle(const VString& inTitle) { fTitle = inTitle; }

    // The content in global coordinates; the structure adds the title bar and the borders.
    const VRect& GetContentFrame() const { return fContent; }
    VRect GetStructureFrame() const;
    void GetFrameWidths(Real& outLeft, Real& outTop, Real& outRight, Real& outBottom) const;
    EWindowPart FindPart(Real inX, Real inY) const;

    bool IsVisible() const { return fVisible; }
    // A collapsed window keeps its place and size but shows its title bar only.
    bool IsCollapsed() const { return fCollapsed; }
    EWindowBand GetBand() const { return fBand; }
    VWindow* GetSheetParent() const { return fSheetParent; }

    sLONG8 GetRefCon() const { return fRefCon; }
    void SetRefCon(sLONG8 inRefCon) { fRefCon = inRefCon; }
    // Properties of the window's users, by creator and tag.
    void SetProperty(OsType inCreator, OsType inTag, sLONG8 inValue) { fProperties[{inCreator, inTag}] = inValue; }
    bool GetProperty(OsType inCreator, OsType inTag, sLONG8& outValue) const;
    void RemoveProperty(OsType inCreator, OsType inTag) { fProperties.erase({inCreator, inTag}); }
    // What the window's content shows, by name, as text (the values of a form's variables): the
    // window list reports them, so a script reads what a headless window displays.
    void SetContentValue(const VString& inName, const VString& inText) { fContentValues[inName.ToUTF8()] = inText; }
    const std::map<std::string, VString>& GetContentValues() const { return fContentValues; }

    Real GetAlpha() const { return fAlpha; }
    void SetAlpha(Real inAlpha) { fAlpha = inAlpha; }
    sLONG GetThemeBackground() const { return fThemeBackground; }
    void SetThemeBackground(sLONG inBrush) { fThemeBackground = inBrush; }

    // The zoomed (standard) content; empty until set or computed by a zoom.
    const VRect& GetStandardState() const { return fStandardState; }
    void SetStandardState(const VRect& inRect) { fStandardState = inRect; }

    // --- What needs drawing. The invalid region is the window server's pending update; it is
    // kept within the content.
    void InvalRect(const VRect& inLocal) { InvalRegion(VRegion(inLocal)); }
    void InvalRegion(const VRegion& inLocal);
    void InvalAll();
    const VRegion& GetInvalidRegion() const { return fInvalid; }
    // Begins and ends an update at once: the pending update is emptied.
    void Validate() { fInvalid.Clear(); }
    VView* GetRootView() const { return fRoot.get(); }
    // The areas the views took for display, oldest first (taken by the caller).
    std::vector<VRegion> TakeDrawRequests();

    // --- Event handlers, called newest first; a handler that answers true ends the call.
    // inKinds empty: every event aimed at the window.
    sLONG InstallEventHandler(const VWindowEventHandler& inHandler, const std::vector<VEventTypeSpec>& inKinds);
    void RemoveEventHandler(sLONG inHandlerID);
    bool SendEvent(VEvent* inEvent);

    // --- Window server operations on this window
    void Show();
    void Hide();
    void Select();
    void BringToFront();
    void Close();
    void ShowSheet(VWindow* inParent);
    void MoveTo(Real inLeft, Real inTop);
    void SetContentFrame(const VRect& inFrame);
    void SetBand(EWindowBand inBand);

protected:
    ~VWindow() override;

private:
    friend class VWindowMgr;
    friend class VView;
    VWindow(sLONG inID, EWindowClass inClass, WindowAttributes inAttributes, const VRect& inContent);

    struct Handler {
        sLONG id;
        VWindowEventHandler handler;
        std::vector<VEventTypeSpec> kinds;
    };

    sLONG fID;
    EWindowClass fClass;
    WindowAttributes fAttributes;
    VString fTitle;
    VRect fContent;
    VRect fStandardState;
    VRect fUserState;     // the content before a zoom
    bool fZoomed = false;
    VRect fWindowedState;   // the content before full screen
    bool fFullScreen = false;
    bool fVisible = false;
    bool fCollapsed = false;
    bool fClosed = false;
    EWindowBand fBand;
    VWindow* fSheetParent = nullptr;   // retained while set
    sLONG8 fRefCon = 0;
    std::map<std::pair<OsType, OsType>, sLONG8> fProperties;
    std::map<std::string, VString> fContentValues;
    Real fAlpha = 1.0;
    sLONG fThemeBackground = 0;
    VRegion fInvalid;
    std::unique_ptr<VView> fRoot;
    std::vector<VRegion> fDrawRequests;
    std::vector<Handler> fHandlers;
    sLONG fNextHandlerID = 1;
};

// The band a class of window lives in.
EWindowBand GetBandOfWindowClass(EWindowClass inClass);

}  // namespace qov
