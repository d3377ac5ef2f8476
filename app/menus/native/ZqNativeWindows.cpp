// Native windows and their reports.
#include "app/menus/native/ZqNativeWindows.h"

#include <cmath>

#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/processid.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VEvent;
using qov::VRect;
using qov::VWindow;
using qov::WindowAttribute;

namespace {

bool InRange(int16_t type, int16_t low, int16_t high)
{
    return type >= low && type <= high;
}

struct WindowKind {
    qov::EWindowClass windowClass = qov::WC_Document;
    qov::WindowAttributes attributes = 0;
    bool atOnce = false;            // made from the class and the attributes so far, without close box
    bool documentGroup = false;     // a floating window in the document windows' group
};

WindowKind ChooseKind(int16_t type, WindowLevel level, bool hasParent, uint32_t options)
{
    WindowKind kind;
    auto add = [&](std::initializer_list<qov::sLONG> bits) {
        for (qov::sLONG bit : bits)
            kind.attributes |= WindowAttribute(bit);
    };
    const bool palette1984 = InRange(type, 1984, 1999), palette720 = InRange(type, 720, 735);
    if (palette1984 && (level == 1 || level == 3)) {
        kind.windowClass = qov::WC_Floating;
        kind.documentGroup = level == 1;
        if (type & 0x2) add({qov::WA_Resizable});
        if (type & 0x4) add({qov::WA_ZoomBox});
        if (type & 0x8) add({qov::WA_SideTitleBar});
    } else if (palette1984 && (level == 5 || level == 6 || level == 7)) {
        kind.windowClass = qov::WC_Help;
    } else if (palette1984 && level == 8) {
        kind.windowClass = qov::WC_Utility;
    } else if (palette1984) {
        kind.windowClass = qov::WC_Document;
    } else if (palette720 && (level == 1 || level == 3)) {
        kind.windowClass = qov::WC_Floating;
        kind.documentGroup = true;
        if (type & 0x4) add({qov::WA_Resizable});
        if (type & 0x8) add({qov::WA_ZoomBox});
    } else if (level == 1) {
        switch (type) {
            case 0: add({qov::WA_CollapseBox, qov::WA_Resizable}); break;
            case 2: case 3: kind.windowClass = qov::WC_Plain; kind.atOnce = true; break;
            case 4: add({qov::WA_CollapseBox}); break;
            case 8: add({qov::WA_CollapseBox, qov::WA_Resizable, qov::WA_ZoomBox}); break;
            case 12: add({qov::WA_CollapseBox, qov::WA_ZoomBox}); break;
            default: break;
        }
    } else if (level == 2) {
        if (options & kZqWindowToolbar) {
            kind.windowClass = qov::WC_Floating;
            add({qov::WA_NoTitleBar, qov::WA_NoActivation});
        } else {
            kind.windowClass = qov::WC_Toolbar;
        }
    } else if (level == 3) {
        kind.windowClass = qov::WC_Floating;
        if (type == 2 || type == 3) add({qov::WA_NoTitleBar});
    } else if (level == 4 && hasParent) {
        kind.atOnce = true;
        if (type == 0 || type == 8) {
            kind.windowClass = qov::WC_Sheet;
            add({qov::WA_Resizable});
        } else {
            kind.windowClass = qov::WC_SheetAlert;
        }
    } else if (level == 4) {
        switch (type) {
            case 0: case 8:
                kind.windowClass = qov::WC_MovableModal;
                add({qov::WA_Resizable});
                if (type == 8) add({qov::WA_ZoomBox});
                break;
            case 1: kind.windowClass = qov::WC_Modal; kind.atOnce = true; break;
            case 5: kind.windowClass = qov::WC_MovableModal; kind.atOnce = true; break;
            case 7: kind.windowClass = qov::WC_Alert; kind.atOnce = true; break;
            case 9: kind.windowClass = qov::WC_MovableAlert; kind.atOnce = true; break;
            default: kind.windowClass = qov::WC_Alert; break;
        }
    } else if (level == 5 || level == 6) {
        kind.windowClass = qov::WC_Help;
    } else if (level == 7) {
        kind.windowClass = qov::WC_Help;
        kind.atOnce = true;   // never a close box
        add({qov::WA_NoActivation});
    } else if (level == 8) {
        kind.windowClass = qov::WC_Utility;
    }
    return kind;
}

qov::sLONG ThemeBrushOfClass(qov::EWindowClass windowClass)
{
    switch (windowClass) {
        case qov::WC_Alert: case qov::WC_MovableAlert: return 3;
        case qov::WC_MovableModal: return 49;
        case qov::WC_Floating: case qov::WC_Utility: return 7;
        case qov::WC_Help: return 48;
        case qov::WC_Sheet: case qov::WC_SheetAlert: return 53;
        case qov::WC_Toolbar: return 52;
        default: return 1;
    }
}

VRect Structure(VWindow* window, const VRect& content)
{
    qov::Real left, top, right, bottom;
    window->GetFrameWidths(left, top, right, bottom);
    return VRect(content.GetX() - left, content.GetY() - top, content.GetWidth() + left + right,
                 content.GetHeight() + top + bottom);
}

void Shift(VRect& r, double dLeft, double dTop, double dRight, double dBottom)
{
    r = VRect(r.GetX() + dLeft, r.GetY() + dTop, r.GetWidth() - dLeft + dRight, r.GetHeight() - dTop + dBottom);
}

// The proposed bounds of a user's move or resize: below the toolbar, snapped to the screen's
// edges (16 points) and to other floating windows (8 points), within the form's size limits.
void AdjustProposedBounds(VWindow* window, VEvent* event)
{
    VRect r = event->fCurrentBounds;
    const uint32_t change = event->fChangeAttributes;
    const bool drag = (change & qov::kWindowBoundsChangeUserDrag) != 0;
    const bool user = (change & (qov::kWindowBoundsChangeUserDrag | qov::kWindowBoundsChangeUserResize)) != 0;
    const bool control = (event->fModifiers & qov::KM_CONTROL) != 0;
    VWindow* toolbar = FindVisibleToolbarWindow();
    if (window == toolbar || (drag && control))
        return;
    VRect s = Structure(window, r);
    bool hSnap = false, vSnap = false;
    if (user && toolbar != nullptr && qov::RectsOverlap(s, toolbar->GetStructureFrame())) {
        const double down = toolbar->GetStructureFrame().GetBottom() - s.GetY();
        Shift(r, 0, down, 0, down);
        Shift(s, 0, down, 0, down);
        vSnap = true;
    }
    if (user && IsFloatingWindow(window) && !control) {
        VRect screen;
        const qov::sLONG index = qov::VScreenMgr::GetScreenOfRect(s);
        if (index == 0)
            GetScreenWorkingRect(0, screen);
        else
            qov::VScreenMgr::GetWorkingArea(index, screen);
        double dx = screen.GetX() - s.GetX();
        if (std::fabs(dx) > 16)
            dx = screen.GetRight() - s.GetRight();
        if (dx != 0 && std::fabs(dx) <= 16) {
            Shift(r, drag ? dx : 0, 0, dx, 0);
            hSnap = true;
        }
        double dy = screen.GetY() - s.GetY();
        if (std::fabs(dy) > 16)
            dy = screen.GetBottom() - s.GetBottom();
        if (dy != 0 && std::fabs(dy) <= 16 && !vSnap) {
            Shift(r, 0, drag ? dy : 0, 0, dy);
            vSnap = true;
        }
        double bestH = 9, bestV = 9;
        for (VWindow* other : qov::VWindowMgr::GetWindows()) {
            if (other == window || !other->IsVisible() || !IsFloatingWindow(other))
                continue;
            const VRect w = other->GetStructureFrame();
            if (!hSnap) {
                double d = w.GetX() - s.GetRight();
                if (drag && std::fabs(d) >= std::fabs(bestH))
                    d = w.GetRight() - s.GetX();
                if (std::fabs(d) < std::fabs(bestH))
                    bestH = d;
            }
            if (!vSnap) {
                double d = w.GetY() - s.GetBottom();
                if (drag && std::fabs(d) >= std::fabs(bestV))
                    d = w.GetBottom() - s.GetY();
                if (std::fabs(d) < std::fabs(bestV))
                    bestV = d;
            }
        }
        if (std::fabs(bestH) <= 8)
            Shift(r, drag ? bestH : 0, 0, bestH, 0);
        if (std::fabs(bestV) <= 8)
            Shift(r, 0, drag ? bestV : 0, 0, bestV);
    }
    VZqWindowState* state = GetZqWindowState(window);
    if ((change & qov::kWindowBoundsChangeUserResize) != 0 && state != nullptr && state->fHasSizeConstraints) {
        const WindowSizeConstraints& c = state->fSizeConstraints;
        r = VRect(r.GetX(), r.GetY(), std::clamp<double>(r.GetWidth(), c.minWidth, c.maxWidth),
                  std::clamp<double>(r.GetHeight(), c.minHeight, c.maxHeight));
    }
    event->fCurrentBounds = r;
}

class NativeLayer : public IZqNativeWindowLayer {
public:
    void InstallWindowEvents(VWindow* window) override { InstallWindowCarbonEvents(window); }
    VWindow* NewWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title, int16_t type,
                       WindowLevel level, VWindow* parent, uint32_t options, int32_t refCon) override
    {
        return NewCarbonWindow(Rect{top, left, bottom, right}, title, type, level, parent, options, refCon);
    }
};
NativeLayer sNativeLayer;

}  // namespace

void InitZqNativeWindows()
{
    SetZqNativeWindowLayer(&sNativeLayer);
}

VWindow* NewCarbonWindow(const Rect& bounds, const qov::VString& title, int16_t type, WindowLevel inLevel, VWindow* parent,
                         uint32_t options, int32_t refCon)
{
    const WindowLevel level = ComputeWindowLevel(type, inLevel);
    const bool show = (options & kZqWindowShowAndSelect) != 0 && !IsProcessHidden(processid());
    WindowKind kind = ChooseKind(type, level, parent != nullptr, options);
    kind.attributes |= WindowAttribute(qov::WA_LiveResize) | WindowAttribute(qov::WA_StandardHandler);
    if (options & kZqWindowCompositing)
        kind.attributes |= WindowAttribute(qov::WA_Compositing) | WindowAttribute(qov::WA_FrameworkScaled);
    if (options & kZqWindowTextured)
        kind.attributes |= WindowAttribute(qov::WA_Textured) | WindowAttribute(qov::WA_NoTexturedContentSeparator);
    if (options & kZqWindowUnified)
        kind.attributes |= WindowAttribute(qov::WA_UnifiedTitleAndToolbar) | WindowAttribute(qov::WA_RoundBottomBarCorners);
    if (options & kZqWindowToolbarButton) {
        kind.attributes |= WindowAttribute(qov::WA_ToolbarButton);
        if (!(options & kZqWindowUnified))
            kind.attributes |= WindowAttribute(qov::WA_UnifiedTitleAndToolbar);
    }
    if (options & kZqWindowFullScreen)
        kind.attributes |= WindowAttribute(qov::WA_FullScreenCapable);
    const bool modalWithoutBox = level == kLevelModal && parent == nullptr && (type == 1 || type == 5 || type == 7 || type == 9);
    if (!kind.atOnce && !modalWithoutBox && level != kLevelHelp && (options & kZqWindowCloseBox))
        kind.attributes |= WindowAttribute(qov::WA_CloseBox);

    qov::VString windowTitle = title;
    if (kind.windowClass == qov::WC_Floating && windowTitle.IsEmpty())
        windowTitle = qov::VString(" ");
    VWindow* window = qov::VWindowMgr::CreateWindow(
        kind.windowClass, kind.attributes, VRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top),
        windowTitle);
    if (window == nullptr)
        return nullptr;
    window->SetRefCon(refCon);
    if (kind.documentGroup)
        window->SetBand(qov::WB_Document);
    if (parent != nullptr)
        addstatewindow(window, processid(), GetWindowLevel(parent), parent);
    else
        addstatewindow(window, processid(), level, nullptr);
    if (parent != nullptr) {
        window->SetThemeBackground(53);
        window->SetAlpha(0.98);
    } else if ((options & (kZqWindowCompositing | kZqWindowTextured | kZqWindowUnified)) == kZqWindowCompositing) {
        window->SetThemeBackground(ThemeBrushOfClass(kind.windowClass));
    }
    if (options & kZqWindowConstrain) {
        if (window->HasAttribute(qov::WA_Resizable) && !window->HasAttribute(qov::WA_ZoomBox))
            ConstrainWindowCoordsToScreen(window, true, true);
        ConstrainWindowCoordsToScreen(window, true, false);
    }
    if (show) {
        myShowWindow(window);
        mySelectWindow(window);
    }
    CheckIfFrontProcessHasChanged();
    if (show)
        SetKeyboardFocusZq(window, false);
    return window;
}

void InstallWindowCarbonEvents(VWindow* window)
{
    using qov::kEventClassWindow;
    window->InstallEventHandler(CarbonEvent_Window,
                                {{kEventClassWindow, qov::kEventWindowCloseRequested},
                                 {kEventClassWindow, qov::kEventWindowClosed},
                                 {kEventClassWindow, qov::kEventWindowActivated},
                                 {kEventClassWindow, qov::kEventWindowDeactivated},
                                 {kEventClassWindow, qov::kEventWindowBoundsChanging},
                                 {kEventClassWindow, qov::kEventWindowBoundsChanged},
                                 {kEventClassWindow, qov::kEventWindowDragStarted},
                                 {kEventClassWindow, qov::kEventWindowResizeStarted},
                                 {kEventClassWindow, qov::kEventWindowGetIdealSize},
                                 {kEventClassWindow, qov::kEventWindowShown},
                                 {kEventClassWindow, qov::kEventWindowFocusAcquired},
                                 {kEventClassWindow, qov::kEventWindowFocusRelinquish},
                                 {kEventClassWindow, qov::kEventWindowGetClickModality},
                                 {kEventClassWindow, qov::kEventWindowContentClick},
                                 {kEventClassWindow, qov::kEventWindowFullScreenEnterStarted},
                                 {kEventClassWindow, qov::kEventWindowFullScreenExitCompleted}});
}

void InvalToolbarWindowsExcept(VWindow* window)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return;
    std::vector<VWindow*> toolbars;
    manager->FindZqWindowsByLevel(kLevelToolbar, toolbars);
    for (VWindow* toolbar : toolbars)
        if (toolbar != window)
            myInvalWindow(toolbar);
}

bool CarbonEvent_Window(VWindow* window, VEvent* event)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr || window == nullptr)
        return false;
    switch (event->GetKind()) {
        case qov::kEventWindowActivated:
            CheckWindowStates();
            manager->WindowDidSystemActivate(window);
            InvalToolbarWindowsExcept(window);
            return true;
        case qov::kEventWindowDeactivated:
            manager->WindowDidSystemDeactivate(window);
            InvalToolbarWindowsExcept(window);
            return true;
        case qov::kEventWindowGetClickModality: {
            VWindow* modal = qov::VWindowMgr::GetModalWindow();
            if (GetWindowLevel(window) != kLevelModal || modal == nullptr)
                return false;
            event->fModality = 5;
            event->fModalWindow = modal;
            qov::VRefPtr<VWindow> keep(modal);
            qov::VEventQueue::Get()->PostToMainLoop([keep] { myShowAndSelectWindow(keep.Get()); });
            return true;
        }
        case qov::kEventWindowShown:
            CheckWindowStates();
            if (GetZqWindowState(window) != nullptr) {
                CheckKeyboardFocusZq(false);
                CheckIfFrontProcessHasChanged();
            }
            myInvalWindow(window);
            return false;
        case qov::kEventWindowBoundsChanging:
            if (GetZqWindowState(window) == nullptr)
                return false;
            AdjustProposedBounds(window, event);
            return true;
        case qov::kEventWindowBoundsChanged:
            if ((event->fChangeAttributes & (qov::kWindowBoundsChangeUserResize | qov::kWindowBoundsChangeZoom)) != 0 &&
                !(event->fCurrentBounds == event->fOriginalBounds))
                DirectGrowForWindow(window);
            return true;
        case qov::kEventWindowDragStarted:
        case qov::kEventWindowResizeStarted:
            CloseCaptureZqMouseIfDifferent(window);
            return false;
        case qov::kEventWindowCloseRequested:
            // The process closes its window when it handles the command; the window stays open.
            if (manager->FindState(window, true) == nullptr)
                return false;
            PostZqCommandTargetingWindow(manager->GetZqWindowID(window), 'CLOS', 0, 0, qov::VString());
            return true;
        case qov::kEventWindowClosed:
            delstatewindow(window);
            CheckKeyboardFocusZq(true);
            CheckIfFrontProcessHasChanged();
            return false;
        case qov::kEventWindowGetIdealSize: {
            VRect r = event->fCurrentBounds;
            VWindow* toolbar = FindVisibleToolbarWindow();
            if (toolbar != nullptr && qov::VScreenMgr::GetScreenOfRect(toolbar->GetStructureFrame()) ==
                                          qov::VScreenMgr::GetScreenOfRect(window->GetStructureFrame())) {
                const double h = toolbar->GetStructureFrame().GetHeight();
                r = VRect(r.GetX(), r.GetY() + h, r.GetWidth(), r.GetHeight() - h);
            }
            if (VZqWindowState* state = GetZqWindowState(window); state != nullptr && state->fHasSizeConstraints) {
                const WindowSizeConstraints& c = state->fSizeConstraints;
                r = VRect(r.GetX(), r.GetY(), std::clamp<double>(r.GetWidth(), c.minWidth, c.maxWidth),
                          std::clamp<double>(r.GetHeight(), c.minHeight, c.maxHeight));
            }
            if (const saisierec* form = saisierec::GetZFromFormWindow(window)) {
                int16_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
                form->GetMinMaxWindowBounds(minWidth, maxWidth, minHeight, maxHeight);
                r = VRect(r.GetX(), r.GetY(), std::clamp<double>(r.GetWidth(), minWidth, std::max(minWidth, maxWidth)),
                          std::clamp<double>(r.GetHeight(), minHeight, std::max(minHeight, maxHeight)));
            }
            event->fCurrentBounds = r;
            return true;
        }
        case qov::kEventWindowFocusAcquired:
            manager->WindowDidTakeSystemFocus(window);
            return false;
        case qov::kEventWindowFocusRelinquish:
            manager->WindowDidLoseSystemFocus(window);
            return false;
        case qov::kEventWindowFullScreenEnterStarted:
            CloseCaptureZqMouse();
            manager->SetInFullScreenTransition(true);
            if (IZqApplicationToolbar* toolbar = GetZqApplicationToolbar())
                toolbar->SignalEnteringFullscreen();
            return false;
        case qov::kEventWindowFullScreenExitCompleted:
            manager->SetInFullScreenTransition(false);
            return false;
        default:
            return false;
    }
}
