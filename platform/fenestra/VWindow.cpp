// Windows, views and the window server.
#include "platform/fenestra/VWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindowMgr.h"

namespace qov {

namespace {

struct ServerState {
    std::vector<VWindow*> order;   // front to back; each holds the server's reference
    sLONG nextID = 1;
    VWindow* active = nullptr;
    VWindow* focus = nullptr;
    VWindow* capture = nullptr;
    VWindow* dragged = nullptr;    // moved by the mouse until the button is released
    Real dragX = 0, dragY = 0;     // where the mouse holds it, from its content's top left
    Real mouseX = 0, mouseY = 0;
    bool button = false;
    KeyModifiers modifiers = KM_NONE;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::function<void(const std::string&)> sink;
};

ServerState& Server()
{
    static ServerState state;
    return state;
}

std::string Number(Real inValue)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", inValue);
    return text;
}

std::string RectText(const VRect& inRect)
{
    return Number(inRect.GetX()) + "," + Number(inRect.GetY()) + " " + Number(inRect.GetWidth()) + "x" +
           Number(inRect.GetHeight());
}

bool CanBeActive(const VWindow* inWindow)
{
    return inWindow->IsVisible() && !inWindow->HasAttribute(WA_NoActivation) &&
           (inWindow->GetBand() == WB_Document || inWindow->GetBand() == WB_Modal);
}

bool IsModalClass(EWindowClass inClass)
{
    return inClass == WC_Alert || inClass == WC_MovableAlert || inClass == WC_Modal || inClass == WC_MovableModal;
}

VRefPtr<VEvent> MakeWindowEvent(VWindow* inWindow, sLONG inKind)
{
    VRefPtr<VEvent> event(new VEvent(kEventClassWindow, inKind), VRefPtr<VEvent>::AdoptTag{});
    event->SetWindow(inWindow);
    event->fTicks = VWindowMgr::GetTicks();
    return event;
}

bool Report(VWindow* inWindow, sLONG inKind)
{
    VRefPtr<VEvent> event = MakeWindowEvent(inWindow, inKind);
    return inWindow->SendEvent(event.Get());
}

}  // namespace

// --- Events

VEvent::~VEvent()
{
    if (fWindow != nullptr)
        fWindow->Release();
}

void VEvent::SetWindow(VWindow* inWindow)
{
    CopyRefCountable(&fWindow, inWindow);
}

// --- Views

VView* VView::AddChild(std::unique_ptr<VView> inChild)
{
    inChild->fParent = this;
    fChildren.push_back(std::move(inChild));
    return fChildren.back().get();
}

VView* VView::HitTest(Real inX, Real inY)
{
    if (!fVisible || !RectContains(fFrame, inX, inY))
        return nullptr;
    const Real localX = inX - fFrame.GetX(), localY = inY - fFrame.GetY();
    for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child)
        if (VView* hit = (*child)->HitTest(localX, localY))
            return hit;
    return this;
}

void VView::SetNeedsDisplay(const VRegion& inRegion)
{
    VRegion area(inRegion);
    area.Intersect(VRect(0, 0, fFrame.GetWidth(), fFrame.GetHeight()));
    fNeedsDisplay.Union(area);
}

VRegion VView::TakeNeedsDisplay()
{
    VRegion taken;
    std::swap(taken, fNeedsDisplay);
    return taken;
}

// --- Windows

EWindowBand GetBandOfWindowClass(EWindowClass inClass)
{
    switch (inClass) {
        case WC_Floating:
        case WC_Toolbar:
            return WB_Floating;
        case WC_Alert:
        case WC_MovableAlert:
        case WC_Modal:
        case WC_MovableModal:
        case WC_Sheet:
        case WC_SheetAlert:
            return WB_Modal;
        case WC_Utility:
        case WC_Help:
        case WC_Overlay:
            return WB_Utility;
        default:
            return WB_Document;
    }
}

VWindow::VWindow(sLONG inID, EWindowClass inClass, WindowAttributes inAttributes, const VRect& inContent)
    : fID(inID), fClass(inClass), fAttributes(inAttributes), fContent(inContent), fBand(GetBandOfWindowClass(inClass))
{
    fRoot = std::make_unique<VView>(VRect(0, 0, inContent.GetWidth(), inContent.GetHeight()), VString("root"));
}

VWindow::~VWindow()
{
    if (fSheetParent != nullptr)
        fSheetParent->Release();
}

void VWindow::ChangeAttributes(WindowAttributes inSet, WindowAttributes inClear)
{
    fAttributes = (fAttributes | inSet) & ~inClear;
}

void VWindow::GetFrameWidths(Real& outLeft, Real& outTop, Real& outRight, Real& outBottom) const
{
    switch (fClass) {
        case WC_Plain:
        case WC_Toolbar:
        case WC_Help:
        case WC_Sheet:
        case WC_SheetAlert:
        case WC_Overlay:
            outLeft = outTop = outRight = outBottom = 0;
            return;
        default:
            break;
    }
    outLeft = outRight = outBottom = 1;
    if (HasAttribute(WA_NoTitleBar))
        outTop = 1;
    else
        outTop = (fClass == WC_Floating || fClass == WC_Utility) ? 16 : 22;
}

VRect VWindow::GetStructureFrame() const
{
    Real left, top, right, bottom;
    GetFrameWidths(left, top, right, bottom);
    return VRect(fContent.GetX() - left, fContent.GetY() - top, fContent.GetWidth() + left + right,
                 fContent.GetHeight() + top + bottom);
}

EWindowPart VWindow::FindPart(Real inX, Real inY) const
{
    const VRect structure = GetStructureFrame();
    if (!RectContains(structure, inX, inY))
        return WP_None;
    if (RectContains(fContent, inX, inY)) {
        if (HasAttribute(WA_Resizable) && inX >= fContent.GetRight() - 15 && inY >= fContent.GetBottom() - 15)
            return WP_Grow;
        return WP_Content;
    }
    if (inY < fContent.GetY()) {
        const Real x = inX - structure.GetX();
        if (HasAttribute(WA_CloseBox) && x >= 7 && x < 21)
            return WP_CloseBox;
        if (HasAttribute(WA_ZoomBox) && x >= 47 && x < 61)
            return WP_Zoom;
    }
    return WP_Drag;
}

bool VWindow::GetProperty(OsType inCreator, OsType inTag, sLONG8& outValue) const
{
    auto found = fProperties.find({inCreator, inTag});
    if (found == fProperties.end())
        return false;
    outValue = found->second;
    return true;
}

void VWindow::InvalRegion(const VRegion& inLocal)
{
    if (fClosed)
        return;
    VRegion area(inLocal);
    area.Intersect(VRect(0, 0, fContent.GetWidth(), fContent.GetHeight()));
    fInvalid.Union(area);
}

void VWindow::InvalAll()
{
    InvalRect(VRect(0, 0, fContent.GetWidth(), fContent.GetHeight()));
}

std::vector<VRegion> VWindow::TakeDrawRequests()
{
    if (fRoot->NeedsDisplay())
        fDrawRequests.push_back(fRoot->TakeNeedsDisplay());
    std::vector<VRegion> taken;
    taken.swap(fDrawRequests);
    return taken;
}

sLONG VWindow::InstallEventHandler(const VWindowEventHandler& inHandler, const std::vector<VEventTypeSpec>& inKinds)
{
    const sLONG id = fNextHandlerID++;
    fHandlers.push_back(Handler{id, inHandler, inKinds});
    return id;
}

void VWindow::RemoveEventHandler(sLONG inHandlerID)
{
    std::erase_if(fHandlers, [&](const Handler& h) { return h.id == inHandlerID; });
}

bool VWindow::SendEvent(VEvent* inEvent)
{
    if (fClosed && !inEvent->Is(kEventClassWindow, kEventWindowClosed))
        return false;
    VRefPtr<VWindow> keep(this);
    // A handler may install or remove handlers: call a copy, newest first.
    std::vector<Handler> handlers = fHandlers;
    for (auto h = handlers.rbegin(); h != handlers.rend(); ++h) {
        const bool wanted = h->kinds.empty() ||
                            std::any_of(h->kinds.begin(), h->kinds.end(), [&](const VEventTypeSpec& k) {
                                return inEvent->Is(k.first, k.second);
                            });
        if (wanted && h->handler(this, inEvent))
            return true;
    }
    return false;
}

void VWindow::Show() { VWindowMgr::_Show(this, true); }
void VWindow::Hide() { VWindowMgr::_Show(this, false); }
void VWindow::Select() { VWindowMgr::_Select(this); }
void VWindow::BringToFront() { VWindowMgr::_BringToFront(this); }
void VWindow::Close() { VWindowMgr::_Close(this); }
void VWindow::SetBand(EWindowBand inBand) { VWindowMgr::_SetBand(this, inBand); }

void VWindow::ShowSheet(VWindow* inParent)
{
    if (fClosed || inParent == nullptr || inParent == this)
        return;
    CopyRefCountable(&fSheetParent, inParent);
    // A sheet hangs from its parent's title bar.
    const VRect& parent = inParent->GetContentFrame();
    VWindowMgr::_SetBounds(this,
                           VRect(parent.GetX() + (parent.GetWidth() - fContent.GetWidth()) / 2, parent.GetY(),
                                 fContent.GetWidth(), fContent.GetHeight()),
                           kWindowBoundsChangeOriginChanged, true);
    VWindowMgr::_Show(this, true);
    VWindowMgr::_Select(this);
}

void VWindow::MoveTo(Real inLeft, Real inTop)
{
    VWindowMgr::_SetBounds(this, VRect(inLeft, inTop, fContent.GetWidth(), fContent.GetHeight()),
                           kWindowBoundsChangeOriginChanged, true);
}

void VWindow::SetContentFrame(const VRect& inFrame)
{
    VWindowMgr::_SetBounds(this, inFrame, kWindowBoundsChangeOriginChanged | kWindowBoundsChangeSizeChanged, true);
}

// --- The window server

void VWindowMgr::CollapseAllWindows(bool inCollapse)
{
    for (VWindow* window : GetWindows())
        CollapseWindow(window, inCollapse);
}

bool VWindowMgr::CollapseWindow(VWindow* inWindow, bool inCollapse)
{
    if (inWindow == nullptr || !IsOpen(inWindow) || !inWindow->IsVisible() || !inWindow->HasAttribute(WA_CollapseBox) ||
        inWindow->fCollapsed == inCollapse)
        return false;
    inWindow->fCollapsed = inCollapse;
    Trace((inCollapse ? "collapsed " : "expanded ") + Describe(inWindow));
    return true;
}

void VWindowMgr::CascadeWindow(VWindow* inWindow, const VWindow* inPrevious)
{
    if (inWindow == nullptr)
        return;
    Real left = 0, top = 0, right = 0, bottom = 0;
    inWindow->GetFrameWidths(left, top, right, bottom);
    VRect start;
    if (inPrevious != nullptr) {
        const VRect previous = inPrevious->GetStructureFrame();
        Real pLeft = 0, pTop = 0, pRight = 0, pBottom = 0;
        inPrevious->GetFrameWidths(pLeft, pTop, pRight, pBottom);
        const Real step = pTop > 1 ? pTop : 22;
        start = VRect(previous.GetX() + step, previous.GetY() + step, 0, 0);
    } else if (!VScreenMgr::GetWorkingArea(0, start)) {
        return;
    }
    inWindow->MoveTo(start.GetX() + left, start.GetY() + top);
}

VWindow* VWindowMgr::CreateWindow(EWindowClass inClass, WindowAttributes inAttributes, const VRect& inContent,
                                  const VString& inTitle)
{
    switch (inClass) {
        case WC_Alert: case WC_MovableAlert: case WC_Modal: case WC_MovableModal: case WC_Floating:
        case WC_Document: case WC_Utility: case WC_Help: case WC_Sheet: case WC_Toolbar: case WC_Plain:
        case WC_SheetAlert: case WC_Overlay:
            break;
        default:
            return nullptr;
    }
    auto* window = new VWindow(Server().nextID++, inClass, inAttributes, inContent);
    window->fTitle = inTitle;
    Server().order.push_back(window);
    _BringToFront(window);
    Trace("created " + Describe(window) + " " + RectText(inContent));
    return window;
}

std::vector<VWindow*> VWindowMgr::GetWindows()
{
    return Server().order;
}

bool VWindowMgr::IsOpen(const VWindow* inWindow)
{
    return inWindow != nullptr && std::find(Server().order.begin(), Server().order.end(), inWindow) != Server().order.end();
}

VWindow* VWindowMgr::FindWindowByID(sLONG inID)
{
    for (VWindow* window : Server().order)
        if (window->GetID() == inID)
            return window;
    return nullptr;
}

VWindow* VWindowMgr::GetFrontWindow(bool inIncludeFloating)
{
    for (VWindow* window : Server().order)
        if (window->IsVisible() && (inIncludeFloating || window->GetBand() == WB_Document || window->GetBand() == WB_Modal))
            return window;
    return nullptr;
}

VWindow* VWindowMgr::FindWindowByHit(Real inX, Real inY)
{
    for (VWindow* window : Server().order)
        if (window->IsVisible() && RectContains(window->GetStructureFrame(), inX, inY))
            return window;
    return nullptr;
}

VWindow* VWindowMgr::GetActiveWindow() { return Server().active; }
VWindow* VWindowMgr::GetUserFocusWindow() { return Server().focus; }
VWindow* VWindowMgr::GetMouseCaptureWindow() { return Server().capture; }

void VWindowMgr::SetUserFocusWindow(VWindow* inWindow)
{
    if (inWindow != nullptr && !IsOpen(inWindow))
        return;
    VWindow* previous = Server().focus;
    if (previous == inWindow)
        return;
    Server().focus = inWindow;
    if (previous != nullptr)
        Report(previous, kEventWindowFocusRelinquish);
    if (inWindow != nullptr) {
        Trace("focused " + Describe(inWindow));
        Report(inWindow, kEventWindowFocusAcquired);
    }
}

VWindow* VWindowMgr::GetModalWindow()
{
    for (VWindow* window : Server().order)
        if (window->IsVisible() && IsModalClass(window->GetClass()))
            return window;
    return nullptr;
}

bool VWindowMgr::IsUnderModalWindow(const VWindow* inWindow)
{
    for (VWindow* window : Server().order) {
        if (window == inWindow)
            return false;
        if (window->IsVisible() && IsModalClass(window->GetClass()))
            return true;
    }
    return false;
}

void VWindowMgr::SetMouseCaptureWindow(VWindow* inWindow)
{
    Server().capture = (inWindow != nullptr && IsOpen(inWindow)) ? inWindow : nullptr;
}

void VWindowMgr::GetMousePosition(Real& outX, Real& outY)
{
    outX = Server().mouseX;
    outY = Server().mouseY;
}

bool VWindowMgr::IsMouseButtonDown() { return Server().button; }
KeyModifiers VWindowMgr::GetModifiers() { return Server().modifiers; }

void VWindowMgr::SetModifiers(KeyModifiers inModifiers) { Server().modifiers = inModifiers; }

uLONG VWindowMgr::GetTicks()
{
    const auto elapsed = std::chrono::steady_clock::now() - Server().start;
    return uLONG(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 / 1000);
}

void VWindowMgr::NoteInputEvent(const VEvent* inEvent)
{
    if (inEvent->GetClass() == kEventClassMouse) {
        Server().mouseX = inEvent->fX;
        Server().mouseY = inEvent->fY;
        if (inEvent->GetKind() == kEventMouseDown)
            Server().button = true;
        else if (inEvent->GetKind() == kEventMouseUp)
            Server().button = false;
        Server().modifiers = inEvent->fModifiers;
    } else if (inEvent->GetClass() == kEventClassKeyboard || inEvent->GetClass() == kEventClassText) {
        Server().modifiers = inEvent->fModifiers;
    }
}

VWindow* VWindowMgr::GetEventTarget(const VEvent* inEvent)
{
    const OsType eventClass = inEvent->GetClass();
    if (eventClass == kEventClassWindow)
        return inEvent->GetWindow();
    if (eventClass == kEventClassMouse) {
        if (Server().capture != nullptr)
            return Server().capture;
        return FindWindowByHit(inEvent->fX, inEvent->fY);
    }
    if (eventClass == kEventClassKeyboard || eventClass == kEventClassText)
        return Server().capture != nullptr ? Server().capture : Server().focus;
    return inEvent->GetWindow();
}

std::string DescribeEvent(const VEvent* inEvent)
{
    const OsType eventClass = inEvent->GetClass();
    const sLONG kind = inEvent->GetKind();
    const std::string at = " " + Number(inEvent->fX) + "," + Number(inEvent->fY);
    if (eventClass == kEventClassMouse) {
        switch (kind) {
            case kEventMouseDown: return "mouseDown" + at;
            case kEventMouseUp: return "mouseUp" + at;
            case kEventMouseMoved: return "mouseMoved" + at;
            case kEventMouseDragged: return "mouseDragged" + at;
            case kEventMouseWheelMoved:
                return "wheel" + at + " " + Number(inEvent->fDeltaX) + "," + Number(inEvent->fDeltaY);
            default: break;
        }
    } else if (eventClass == kEventClassKeyboard) {
        const std::string text = inEvent->fText.ToUTF8();
        return std::string(kind == kEventRawKeyUp ? "keyUp" : kind == kEventRawKeyRepeat ? "keyRepeat" : "keyDown") +
               " " + (text.empty() ? "#" + std::to_string(inEvent->fKeyCode) : "\"" + text + "\"");
    } else if (eventClass == kEventClassText) {
        return "text \"" + inEvent->fText.ToUTF8() + "\"";
    }
    char code[5] = {char(eventClass >> 24), char(eventClass >> 16), char(eventClass >> 8), char(eventClass), 0};
    return std::string("event '") + code + "' " + std::to_string(kind);
}

bool VWindowMgr::DispatchEvent(VEvent* inEvent)
{
    if (inEvent->GetClass() == kEventClassCommand)
        return VMenuMgr::DispatchCommand(inEvent);
    if (Server().dragged != nullptr && inEvent->GetClass() == kEventClassMouse &&
        (inEvent->GetKind() == kEventMouseDragged || inEvent->GetKind() == kEventMouseMoved ||
         inEvent->GetKind() == kEventMouseUp)) {
        VWindow* dragged = Server().dragged;
        if (inEvent->GetKind() == kEventMouseUp)
            Server().dragged = nullptr;
        DragWindowTo(dragged, inEvent->fX - Server().dragX, inEvent->fY - Server().dragY, inEvent->fModifiers);
        return true;
    }
    VWindow* target = GetEventTarget(inEvent);
    if (inEvent->GetClass() == kEventClassWindow) {
        if (target == nullptr)
            return false;
        if (target->SendEvent(inEvent))
            return true;
        if (inEvent->GetKind() == kEventWindowCloseRequested) {
            _Close(target);
            return true;
        }
        return false;
    }
    VRefPtr<VWindow> keep(target);
    Trace("deliver " + DescribeEvent(inEvent) + " to " + (target != nullptr ? Describe(target) : std::string("none")));
    if (target == nullptr)
        return false;
    inEvent->SetWindow(target);
    if (inEvent->Is(kEventClassMouse, kEventMouseDown) && target != Server().capture) {
        if (IsUnderModalWindow(target)) {
            // A click behind a modal window: the handlers may say which modal window answers; the
            // click itself goes nowhere.
            VRefPtr<VEvent> modality = MakeWindowEvent(target, kEventWindowGetClickModality);
            target->SendEvent(modality.Get());
            Trace("refused " + DescribeEvent(inEvent) + " behind a modal window");
            return true;
        }
        switch (target->FindPart(inEvent->fX, inEvent->fY)) {
            case WP_CloseBox:
                ClickCloseBox(target);
                return true;
            case WP_Zoom:
                ZoomWindow(target);
                return true;
            case WP_Drag:
            case WP_Grow:
                _Select(target);
                return true;
            default:
                break;
        }
        if (target != Server().active)
            _Select(target);
        Report(target, kEventWindowContentClick);
    }
    if (target->SendEvent(inEvent))
        return true;
    // What the window's handlers leave goes to the application's event handler.
    IEventDispatcher* dispatcher = VApplication::Get() != nullptr ? VApplication::Get()->GetEventDispatcher() : nullptr;
    if (dispatcher == nullptr)
        return false;
    if (inEvent->Is(kEventClassMouse, kEventMouseWheelMoved))
        return dispatcher->DispatchWheelEvent(target, inEvent);
    if (inEvent->Is(kEventClassMouse, kEventMouseDown) || inEvent->Is(kEventClassMouse, kEventMouseUp))
        return dispatcher->DispatchMouseEvent(target, inEvent);
    if (inEvent->GetClass() == kEventClassKeyboard || inEvent->GetClass() == kEventClassText)
        return dispatcher->DispatchKeyEvent(target, inEvent);
    return false;
}

void VWindowMgr::DragWindowTo(VWindow* inWindow, Real inLeft, Real inTop, KeyModifiers inModifiers)
{
    if (!IsOpen(inWindow))
        return;
    Report(inWindow, kEventWindowDragStarted);
    Server().modifiers = inModifiers;
    const VRect& content = inWindow->GetContentFrame();
    _SetBounds(inWindow, VRect(inLeft, inTop, content.GetWidth(), content.GetHeight()),
               kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged, true);
}

void VWindowMgr::BeginWindowDrag(VWindow* inWindow, Real inX, Real inY)
{
    if (!IsOpen(inWindow))
        return;
    Server().dragged = inWindow;
    Server().dragX = inX - inWindow->GetContentFrame().GetX();
    Server().dragY = inY - inWindow->GetContentFrame().GetY();
    Trace("dragging " + Describe(inWindow));
}

VWindow* VWindowMgr::GetDraggedWindow()
{
    return Server().dragged;
}

void VWindowMgr::ResizeWindowTo(VWindow* inWindow, Real inWidth, Real inHeight, KeyModifiers inModifiers)
{
    if (!IsOpen(inWindow))
        return;
    Report(inWindow, kEventWindowResizeStarted);
    Server().modifiers = inModifiers;
    const VRect& content = inWindow->GetContentFrame();
    _SetBounds(inWindow, VRect(content.GetX(), content.GetY(), inWidth, inHeight),
               kWindowBoundsChangeUserResize | kWindowBoundsChangeSizeChanged, true);
}

bool VWindowMgr::SetFullScreen(VWindow* inWindow, bool inFullScreen)
{
    if (!IsOpen(inWindow) || !inWindow->HasAttribute(WA_FullScreenCapable) || inWindow->fFullScreen == inFullScreen)
        return false;
    const uLONG change = kWindowBoundsChangeOriginChanged | kWindowBoundsChangeSizeChanged;
    if (inFullScreen) {
        VRect screen;
        if (!VScreenMgr::GetScreenFrame(VScreenMgr::GetScreenOfRect(inWindow->GetStructureFrame()), screen))
            return false;
        Report(inWindow, kEventWindowFullScreenEnterStarted);
        if (!IsOpen(inWindow))
            return false;
        inWindow->fWindowedState = inWindow->GetContentFrame();
        inWindow->fFullScreen = true;
        Trace("full screen " + Describe(inWindow));
        _SetBounds(inWindow, screen, change, true);
    } else {
        inWindow->fFullScreen = false;
        Trace("windowed " + Describe(inWindow));
        _SetBounds(inWindow, inWindow->fWindowedState, change, true);
        Report(inWindow, kEventWindowFullScreenExitCompleted);
    }
    return true;
}

bool VWindowMgr::IsFullScreen(const VWindow* inWindow)
{
    return inWindow != nullptr && inWindow->fFullScreen;
}

void VWindowMgr::ZoomWindow(VWindow* inWindow)
{
    if (!IsOpen(inWindow))
        return;
    VRect target;
    if (inWindow->fZoomed) {
        target = inWindow->fUserState;
    } else {
        // The ideal size fills the working area of the window's screen; handlers may change it.
        VRect area;
        VScreenMgr::GetWorkingArea(VScreenMgr::GetScreenOfRect(inWindow->GetStructureFrame()), area);
        Real left, top, right, bottom;
        inWindow->GetFrameWidths(left, top, right, bottom);
        VRefPtr<VEvent> ideal = MakeWindowEvent(inWindow, kEventWindowGetIdealSize);
        ideal->fOriginalBounds = inWindow->GetContentFrame();
        ideal->fCurrentBounds = VRect(area.GetX() + left, area.GetY() + top, area.GetWidth() - left - right,
                                      area.GetHeight() - top - bottom);
        inWindow->SendEvent(ideal.Get());
        target = ideal->fCurrentBounds;
        inWindow->fStandardState = target;
        inWindow->fUserState = inWindow->GetContentFrame();
    }
    inWindow->fZoomed = !inWindow->fZoomed;
    _SetBounds(inWindow, target, kWindowBoundsChangeZoom | kWindowBoundsChangeOriginChanged | kWindowBoundsChangeSizeChanged,
               true);
}

void VWindowMgr::ClickCloseBox(VWindow* inWindow)
{
    if (!IsOpen(inWindow) || !inWindow->HasAttribute(WA_CloseBox))
        return;
    Trace("close box " + Describe(inWindow));
    if (!Report(inWindow, kEventWindowCloseRequested))
        _Close(inWindow);
}

void VWindowMgr::SetTranscript(std::function<void(const std::string&)> inSink)
{
    Server().sink = std::move(inSink);
}

void VWindowMgr::Trace(const std::string& inLine)
{
    if (Server().sink)
        Server().sink(inLine);
}

std::string VWindowMgr::Describe(const VWindow* inWindow)
{
    if (inWindow == nullptr)
        return "none";
    return "#" + std::to_string(inWindow->GetID()) + " \"" + inWindow->GetTitle().ToUTF8() + "\"";
}

void VWindowMgr::Reset()
{
    std::vector<VWindow*> windows;
    windows.swap(Server().order);
    for (VWindow* window : windows) {
        window->fClosed = true;
        window->fVisible = false;
        window->fHandlers.clear();
        window->Release();
    }
    Server().nextID = 1;
    Server().active = Server().focus = Server().capture = Server().dragged = nullptr;
    Server().mouseX = Server().mouseY = 0;
    Server().button = false;
    Server().modifiers = KM_NONE;
}

void VWindowMgr::_Show(VWindow* inWindow, bool inShow)
{
    if (!IsOpen(inWindow) || inWindow->fVisible == inShow)
        return;
    inWindow->fVisible = inShow;
    Trace((inShow ? "shown " : "hidden ") + Describe(inWindow));
    if (inShow) {
        inWindow->InvalAll();
        Report(inWindow, kEventWindowShown);
    } else {
        Report(inWindow, kEventWindowHidden);
        _AfterHide(inWindow);
    }
}

void VWindowMgr::_AfterHide(VWindow* inWindow)
{
    if (Server().capture == inWindow)
        Server().capture = nullptr;
    const bool hadFocus = Server().focus == inWindow;
    if (Server().active == inWindow) {
        Server().active = nullptr;
        Report(inWindow, kEventWindowDeactivated);
        for (VWindow* window : Server().order)
            if (window != inWindow && CanBeActive(window)) {
                _Activate(window);
                break;
            }
    }
    if (Server().focus == inWindow || (hadFocus && Server().focus == inWindow))
        SetUserFocusWindow(Server().active);
}

void VWindowMgr::_BringToFront(VWindow* inWindow)
{
    auto& order = Server().order;
    auto found = std::find(order.begin(), order.end(), inWindow);
    if (found == order.end())
        return;
    order.erase(found);
    // In front of its band: before the first window of the same band or a lower one.
    auto place = std::find_if(order.begin(), order.end(), [&](VWindow* w) { return w->GetBand() <= inWindow->GetBand(); });
    order.insert(place, inWindow);
}

void VWindowMgr::_Select(VWindow* inWindow)
{
    if (!IsOpen(inWindow))
        return;
    _BringToFront(inWindow);
    if (CanBeActive(inWindow))
        _Activate(inWindow);
}

void VWindowMgr::_Activate(VWindow* inWindow)
{
    VWindow* previous = Server().active;
    if (previous != inWindow) {
        Server().active = inWindow;
        if (previous != nullptr)
            Report(previous, kEventWindowDeactivated);
        Trace("activated " + Describe(inWindow));
        Report(inWindow, kEventWindowActivated);
    }
    SetUserFocusWindow(inWindow);
}

void VWindowMgr::_Close(VWindow* inWindow)
{
    if (!IsOpen(inWindow))
        return;
    VRefPtr<VWindow> keep(inWindow);
    const bool wasVisible = inWindow->fVisible;
    inWindow->fVisible = false;
    auto& order = Server().order;
    order.erase(std::find(order.begin(), order.end(), inWindow));
    if (Server().dragged == inWindow)
        Server().dragged = nullptr;
    if (wasVisible || Server().active == inWindow || Server().focus == inWindow)
        _AfterHide(inWindow);
    inWindow->fClosed = true;
    Trace("closed " + Describe(inWindow));
    Report(inWindow, kEventWindowClosed);
    inWindow->fHandlers.clear();
    ReleaseRefCountable(&inWindow->fSheetParent);
    inWindow->Release();   // the server's reference
}

void VWindowMgr::_SetBounds(VWindow* inWindow, const VRect& inContent, uLONG inAttributes, bool inReport)
{
    if (!IsOpen(inWindow))
        return;
    VRect bounds = inContent;
    const VRect original = inWindow->fContent;
    if (inReport) {
        VRefPtr<VEvent> changing = MakeWindowEvent(inWindow, kEventWindowBoundsChanging);
        changing->fChangeAttributes = inAttributes;
        changing->fOriginalBounds = original;
        changing->fCurrentBounds = bounds;
        changing->fModifiers = Server().modifiers;
        inWindow->SendEvent(changing.Get());
        bounds = changing->fCurrentBounds;
    }
    if (bounds == original)
        return;
    inWindow->fContent = bounds;
    inWindow->fRoot->SetFrame(VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()));
    if (bounds.GetWidth() != original.GetWidth() || bounds.GetHeight() != original.GetHeight())
        inWindow->InvalAll();
    Trace("moved " + Describe(inWindow) + " " + RectText(bounds));
    if (inReport) {
        VRefPtr<VEvent> changed = MakeWindowEvent(inWindow, kEventWindowBoundsChanged);
        changed->fChangeAttributes = inAttributes;
        changed->fOriginalBounds = original;
        changed->fCurrentBounds = bounds;
        inWindow->SendEvent(changed.Get());
    }
}

void VWindowMgr::_SetBand(VWindow* inWindow, EWindowBand inBand)
{
    if (!IsOpen(inWindow) || inWindow->fBand == inBand)
        return;
    inWindow->fBand = inBand;
    _BringToFront(inWindow);
}

}  // namespace qov
