// The window registry, keyboard focus and mouse capture.
#include "app/windows/VZqWindowManager.h"

#include <algorithm>

#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/processid.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/VFormInfo.h"
#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VWindow;

namespace {

VZqWindowManager* sManager = nullptr;
IZqNativeWindowLayer* sNativeLayer = nullptr;

bool LiveProcess(int32_t process)
{
    return VZqScheduler::sInstance != nullptr && VZqScheduler::sInstance->GetProcess(process) != nullptr;
}

}  // namespace

void SetZqNativeWindowLayer(IZqNativeWindowLayer* layer)
{
    sNativeLayer = layer;
}

IZqNativeWindowLayer* GetZqNativeWindowLayer()
{
    return sNativeLayer;
}

// --- States

VZqWindowState::VZqWindowState(VZqWindowManager* manager, VWindow* window, int32_t process, WindowLevel level,
                               int16_t serial, VWindow* parent)
    : fSheetParent(parent), fProcess(process), fLevel(level), fSerial(serial), fManager(manager),
      fWindow(qov::RetainRefCountable(window))
{
    fFocusable = level == kLevelDocument || level == kLevelFloating || level == kLevelModal;
}

VZqWindowState::~VZqWindowState()
{
    qov::ReleaseRefCountable(&fActivityToken);
    if (fWindow != nullptr)
        fWindow->Release();
}

void VZqWindowState::UpdateActivityToken()
{
    if (fForm == nullptr || fWindow == nullptr) {
        qov::ReleaseRefCountable(&fActivityToken);
        return;
    }
    if (fActivityToken != nullptr)
        return;
    qov::VString name;
    const VZqFormDescription* description = fForm->GetDescription();
    VFormInfo::GetDecoratedName(fForm->GetDatabase(), fForm->GetTable(),
                                description != nullptr ? description->GetName() : qov::VString(), name);
    fActivityToken = new qov::VActivityToken(qov::VString("Form: ") + name);
}

void VZqWindowState::InvalRegion(const qov::VRegion& region)
{
    const qov::VRect& content = fWindow->GetContentFrame();
    if (!region.Intersects(qov::VRect(0, 0, content.GetWidth(), content.GetHeight())))
        return;
    fInvalid.Union(region);
    fManager->WindowGotDirtyRegion(this);
}

void VZqWindowState::SwapKinds(qov::OsType kind, qov::OsType other, bool restore)
{
    if (!restore && fKind == kind) {
        fSavedKind = kind;
        fKind = other;
    } else if (restore && fSavedKind == kind) {
        fKind = kind;
        fSavedKind = 0;
    }
}

// --- The manager

VZqWindowManager::VZqWindowManager()
{
    sManager = this;
}

VZqWindowManager::~VZqWindowManager()
{
    for (VZqWindowState* state : fStates)
        delete state;
    if (sManager == this)
        sManager = nullptr;
}

VZqWindowManager* VZqWindowManager::Get()
{
    return sManager;
}

VZqWindowState* VZqWindowManager::AddState(int32_t& outError, VWindow* window, int32_t process, WindowLevel level, VWindow* parent)
{
    outError = 0;
    // The system's overlay windows are never the program's.
    if (window == nullptr || window->GetClass() == qov::WC_Overlay) {
        outError = 3;
        return nullptr;
    }
    if (level == kLevelNone)
        level = ComputeSystemWindowLevel(window);
    VZqWindowState* state = FindState(window);
    if (state != nullptr) {
        state->fProcess = process;
        state->fLevel = level;
    } else {
        // The serial is the high half of the window number: 0 would let a window of slot 0 have
        // the number 0, which means no window, once the 16-bit counter wraps.
        if (++fSerialCounter == 0)
            fSerialCounter = 1;
        auto slot = std::find(fStates.begin(), fStates.end(), nullptr);
        state = new VZqWindowState(this, window, process, level, fSerialCounter, parent);
        if (slot != fStates.end())
            *slot = state;
        else
            fStates.push_back(state);
        if (sNativeLayer != nullptr)
            sNativeLayer->InstallWindowEvents(window);
    }
    ++fChangeCount;
    return state;
}

VZqWindowState* VZqWindowManager::FindState(VWindow* window, bool create)
{
    if (window == nullptr)
        return nullptr;
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fWindow == window)
            return state;
    if (!create)
        return nullptr;
    int32_t error;
    return AddState(error, window, theprocessid, kLevelNone, nullptr);
}

VZqWindowState* VZqWindowManager::GetStateByID(int32_t number) const
{
    if ((number & 0x8000) != 0)
        return nullptr;
    const size_t slot = size_t(number & 0xFFFF);
    if (slot >= fStates.size() || fStates[slot] == nullptr)
        return nullptr;
    return fStates[slot]->fSerial == int16_t(number >> 16) ? fStates[slot] : nullptr;
}

VWindow* VZqWindowManager::FindZqWindowByID(int32_t number) const
{
    VZqWindowState* state = GetStateByID(number);
    return state != nullptr ? state->fWindow : nullptr;
}

int32_t VZqWindowManager::GetZqWindowID(const VZqWindowState* state) const
{
    if (state == nullptr)
        return 0;
    auto slot = std::find(fStates.begin(), fStates.end(), state);
    if (slot == fStates.end())
        return 0;
    return int32_t(uint32_t(uint16_t(state->fSerial)) << 16 | uint32_t(slot - fStates.begin()));
}

int32_t VZqWindowManager::GetZqWindowID(VWindow* window) const
{
    return GetZqWindowID(const_cast<VZqWindowManager*>(this)->FindState(window));
}

void VZqWindowManager::RemoveState(VZqWindowState* state)
{
    auto slot = std::find(fStates.begin(), fStates.end(), state);
    if (state != nullptr && slot != fStates.end())
        _RemoveState(size_t(slot - fStates.begin()));
}

void VZqWindowManager::_RemoveState(size_t position)
{
    if (position >= fStates.size() || fStates[position] == nullptr)
        return;
    VZqWindowState* state = fStates[position];
    RemoveFromDirtyWindowList(state);
    if (fCaptureWindow == state->fWindow)
        fCaptureWindow = nullptr;
    if (fMouseUpWindow == state->fWindow)
        fMouseUpWindow = nullptr;
    fStates[position] = nullptr;
    delete state;
    ++fChangeCount;
}

VZqWindowState* VZqWindowManager::GetNextState(int32_t& ioPosition) const
{
    if (ioPosition < 0)
        return nullptr;
    while (size_t(ioPosition) < fStates.size()) {
        VZqWindowState* state = fStates[size_t(ioPosition++)];
        if (state != nullptr && state->fWindow != nullptr)
            return state;
    }
    return nullptr;
}

void VZqWindowManager::FindZqWindowsByLevel(WindowLevel level, std::vector<VWindow*>& outWindows) const
{
    outWindows.clear();
    int32_t position = 0;
    while (VZqWindowState* state = GetNextState(position))
        if (state->fLevel == level)
            outWindows.push_back(state->fWindow);
}

int32_t VZqWindowManager::GetProcessZqID(int32_t number) const
{
    VZqWindowState* state = GetStateByID(number);
    return state != nullptr ? state->fProcess : -1;
}

int32_t VZqWindowManager::GetProcessZqID(VWindow* window) const
{
    VZqWindowState* state = const_cast<VZqWindowManager*>(this)->FindState(window);
    if (state == nullptr || state->fProcess < 0 || !LiveProcess(state->fProcess))
        return -1;
    return state->fProcess;
}

void VZqWindowManager::SetProcessZqID(VWindow* window, int32_t process)
{
    if (VZqWindowState* state = FindState(window))
        state->fProcess = process;
    else if (window != nullptr) {
        int32_t error;
        AddState(error, window, process, kLevelNone, nullptr);
    }
}

saisierec* VZqWindowManager::AssociateZwithWindow(saisierec* form, VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return nullptr;
    saisierec* previous = std::exchange(state->fForm, form);
    state->UpdateActivityToken();
    return previous;
}

bool VZqWindowManager::IsMenuHandler(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr || state->fLevel == kLevelToolbar || state->fLevel == kLevelFloating || state->fLevel == kLevelHelp)
        return false;
    return state->fForm != nullptr && state->fForm->fHandlesMenus;
}

void VZqWindowManager::WindowGotDirtyRegion(VZqWindowState* state)
{
    if (std::find(fDirtyStates.begin(), fDirtyStates.end(), state) == fDirtyStates.end())
        fDirtyStates.push_back(state);
}

void VZqWindowManager::RemoveFromDirtyWindowList(VZqWindowState* state)
{
    std::erase(fDirtyStates, state);
}

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowState() const
{
    return fDirtyStates.empty() ? nullptr : fDirtyStates.front();
}

VZqWindowState* VZqWindowManager::GetFirstDirtyWindowStateEligibleForUpdate(int32_t process) const
{
    for (VZqWindowState* state : fDirtyStates)
        if (state->fProcess == process && state->fUpdateSuspension == 0 && state->fDrawingDepth == 0 &&
            !state->fInvalid.IsEmpty())
            return state;
    return nullptr;
}

int32_t VZqWindowManager::SetUpdateEventsEnabled(VWindow* window, bool enabled)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return 0;
    state->fUpdateSuspension += enabled ? -1 : 1;
    return state->fUpdateSuspension;
}

bool VZqWindowManager::IsUpdateEventsEnabled(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return true;
    if (state->fUpdateSuspension != 0 || state->fDrawingDepth != 0)
        return false;
    return FreeForDirectUpdate(state->fProcess, false);
}

int32_t VZqWindowManager::SetUpdateEventsEnabledCounter(VWindow* window, int32_t value, bool relative)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return 0;
    const int32_t previous = state->fUpdateSuspension;
    state->fUpdateSuspension = relative ? previous + value : value;
    return previous;
}

// --- Focus

bool VZqWindowManager::_WindowCanGetFocusZq(VWindow* window) const
{
    if (window == nullptr)
        return false;
    if (fCaptureWindow != nullptr)
        return window == fCaptureWindow;
    if (!window->IsVisible())
        return false;
    VZqWindowState* state = const_cast<VZqWindowManager*>(this)->FindState(window);
    if (state == nullptr)
        return true;
    if (!state->fFocusable || state->fHasFocus)
        return false;
    // A focusable window of a lower level in front of it keeps it from the focus.
    for (VWindow* front : qov::VWindowMgr::GetWindows()) {
        if (front == window)
            break;
        VZqWindowState* other = const_cast<VZqWindowManager*>(this)->FindState(front);
        if (front->IsVisible() && other != nullptr && other->fFocusable && other->fLevel < state->fLevel)
            return false;
    }
    return true;
}

bool VZqWindowManager::SetKeyboardFocusZq(VWindow* window, bool synchronous)
{
    if (!_WindowCanGetFocusZq(window))
        return false;
    if (window == fCaptureWindow) {
        qov::VWindowMgr::SetUserFocusWindow(window);
        return true;
    }
    _NotifyLosingFocusZq(synchronous);
    _NotifyGettingFocusZq(window, synchronous);
    ++fFocusGuard;
    qov::VWindowMgr::SetUserFocusWindow(window);
    --fFocusGuard;
    return true;
}

void VZqWindowManager::CheckKeyboardFocusZq(bool documentsAndModalsOnly)
{
    if (fFocusGuard != 0)
        return;
    VWindow* focus = GetKeyboardFocusZq();
    VWindow* system = qov::VWindowMgr::GetUserFocusWindow();
    if (focus == system)
        return;
    if (system != nullptr) {
        _NotifyLosingFocusZq(false);
        _NotifyGettingFocusZq(system, false);
    } else if (focus != nullptr) {
        ++fFocusGuard;
        qov::VWindowMgr::SetUserFocusWindow(focus);
        --fFocusGuard;
    } else {
        for (VWindow* window : qov::VWindowMgr::GetWindows()) {
            VZqWindowState* state = FindState(window);
            const bool eligible = !documentsAndModalsOnly ||
                                  (state != nullptr && (state->fLevel == kLevelDocument || state->fLevel == kLevelModal));
            if (eligible && SetKeyboardFocusZq(window, false))
                break;
        }
    }
}

VWindow* VZqWindowManager::GetKeyboardFocusZq() const
{
    if (fCaptureWindow != nullptr)
        return fCaptureWindow;
    for (VZqWindowState* state : fStates)
        if (state != nullptr && state->fHasFocus && state->fFocusable && state->fWindow->IsVisible())
            return state->fWindow;
    return nullptr;
}

bool VZqWindowManager::HasKeyboardFocusZq(VWindow* window) const
{
    if (fCaptureWindow != nullptr)
        return window == fCaptureWindow;
    VZqWindowState* state = const_cast<VZqWindowManager*>(this)->FindState(window);
    return state != nullptr && state->fHasFocus;
}

void VZqWindowManager::SetKeyboardFocusableZq(VWindow* window, bool focusable)
{
    VZqWindowState* state = FindState(window, true);
    if (state == nullptr)
        return;
    state->fFocusable = focusable;
    if (!focusable && state->fHasFocus)
        CheckKeyboardFocusZq(true);
}

bool VZqWindowManager::GetKeyboardFocusableZq(VWindow* window) const
{
    VZqWindowState* state = const_cast<VZqWindowManager*>(this)->FindState(window);
    return state != nullptr && state->fFocusable;
}

void VZqWindowManager::_NotifyLosingFocusZq(bool synchronous)
{
    for (VZqWindowState* state : fStates) {
        if (state == nullptr || !state->fHasFocus)
            continue;
        state->fHasFocus = false;
        if (state->fFocusGainPending) {
            state->fFocusGainPending = false;   // the gain was not seen yet: nothing happened
        } else if (!state->fFocusLossPending) {
            state->fFocusLossPending = true;
            _SendFocusEvent(state, synchronous);
        }
        return;
    }
}

void VZqWindowManager::_NotifyGettingFocusZq(VWindow* window, bool synchronous)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return;
    state->fHasFocus = true;
    if (state->fFocusLossPending) {
        state->fFocusLossPending = false;
    } else if (!state->fFocusGainPending) {
        state->fFocusGainPending = true;
        _SendFocusEvent(state, synchronous);
    }
}

void VZqWindowManager::_SendFocusEvent(VZqWindowState* state, bool synchronous)
{
    // Handed at once only to a form of the current process; without forms, posted.
    if (synchronous && state->fProcess == processid() && state->fForm == nullptr)
        return;
    VZqEvent* event = VZqEvent::CreateFocusEvent(state->fWindow);
    ProcessPostZqEvent(event, state->fProcess);
    event->Release();
}

void VZqWindowManager::WindowDidTakeSystemFocus(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state != nullptr && state->fFocusable && !state->fHasFocus && fFocusGuard == 0) {
        _NotifyLosingFocusZq(false);
        _NotifyGettingFocusZq(window, false);
    }
}

void VZqWindowManager::WindowDidLoseSystemFocus(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state != nullptr && state->fHasFocus && fFocusGuard == 0)
        _NotifyLosingFocusZq(false);
}

void VZqWindowManager::WindowDidSystemActivate(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return;
    if (state->fDeactivationPending) {
        state->fDeactivationPending = false;
    } else if (!state->fActivationPending) {
        state->fActivationPending = true;
        _SendFocusEvent(state, false);
    }
}

void VZqWindowManager::WindowDidSystemDeactivate(VWindow* window)
{
    VZqWindowState* state = FindState(window);
    if (state == nullptr)
        return;
    if (state->fActivationPending) {
        state->fActivationPending = false;
    } else if (!state->fDeactivationPending) {
        state->fDeactivationPending = true;
        _SendFocusEvent(state, false);
    }
}

bool VZqWindowManager::WantsMouseUp(VWindow* window, uint32_t ticks)
{
    if ((fCaptureWindow != nullptr && fCaptureWindow != window) || ticks < fLastMouseUpTicks ||
        !qov::VWindowMgr::IsMouseButtonDown())
        return false;
    fMouseUpWindow = window;
    return true;
}

// --- Free forms

VZqWindowState* GetZqWindowState(VWindow* window)
{
    return sManager != nullptr ? sManager->FindState(window) : nullptr;
}

bool GetWStateAddr(VWindow* window, VZqWindowState*& outState, bool create)
{
    outState = sManager != nullptr ? sManager->FindState(window, create) : nullptr;
    return outState != nullptr;
}

void addstatewindow(VWindow* window, int32_t process, WindowLevel level, VWindow* parent, bool)
{
    int32_t error;
    if (sManager != nullptr)
        sManager->AddState(error, window, process, level, parent);
}

void delstatewindow(VWindow* window)
{
    if (VZqScheduler::sInstance != nullptr)
        VZqScheduler::sInstance->DidWindowClosed(window);
    if (sManager != nullptr)
        sManager->RemoveState(sManager->FindState(window));
}

void CheckWindowStates()
{
    if (sManager == nullptr)
        return;
    for (int32_t position = 0; VZqWindowState* state = sManager->GetNextState(position);)
        if (!qov::VWindowMgr::IsOpen(state->GetWindow())) {
            delstatewindow(state->GetWindow());
            position = 0;
        }
}

VWindow* FindZqWindowByID(int32_t number) { return sManager != nullptr ? sManager->FindZqWindowByID(number) : nullptr; }
int32_t GetZqWindowID(VWindow* window) { return sManager != nullptr ? sManager->GetZqWindowID(window) : 0; }

WindowLevel GetWindowLevel(VWindow* window)
{
    VZqWindowState* state = GetZqWindowState(window);
    return state != nullptr ? state->GetLevel() : kLevelNone;
}

int32_t getprocessid(VWindow* window) { return sManager != nullptr ? sManager->GetProcessZqID(window) : -1; }

VWindow* GetSheetWindowParent(VWindow* window)
{
    VZqWindowState* state = GetZqWindowState(window);
    return state != nullptr ? state->fSheetParent : nullptr;
}

bool IsToolbarWindow(VWindow* window) { return GetWindowLevel(window) == kLevelToolbar; }

WindowLevel ComputeSystemWindowLevel(VWindow* window)
{
    if (window == nullptr)
        return kLevelDocument;
    qov::sLONG8 level;
    if (window->GetProperty('ZqAP', 'levl', level))
        return WindowLevel(level);
    switch (window->GetClass()) {
        case qov::WC_Alert: case qov::WC_MovableAlert: case qov::WC_Modal: case qov::WC_MovableModal:
        case qov::WC_Sheet: case qov::WC_SheetAlert:
            return kLevelModal;
        case qov::WC_Floating:
            return window->GetBand() == qov::WB_Document ? kLevelDocument : kLevelFloating;
        case qov::WC_Document: case qov::WC_Plain:
            return kLevelDocument;
        case qov::WC_Utility:
            return kLevelUtility;
        case qov::WC_Help:
            return kLevelHelp;
        case qov::WC_Toolbar:
            return kLevelToolbar;
    }
    return kLevelNone;
}

WindowLevel ComputeWindowLevel(int16_t type, WindowLevel level)
{
    if (level != kLevelNone)
        return level;
    if (type == 1 || type == 5)
        return kLevelModal;
    if (type == 255)
        return kLevelHelp;
    if ((type >= 720 && type <= 735) || (type >= 1984 && type <= 1999))
        return kLevelFloating;
    return kLevelDocument;
}

bool IsFloatingWindow(VWindow* window)
{
    const WindowLevel level = ComputeSystemWindowLevel(window);
    return level == kLevelToolbar || level == kLevelFloating || level == kLevelHelp;
}

void myInvalWindow(VWindow* window)
{
    if (window == nullptr)
        return;
    const qov::VRect& content = window->GetContentFrame();
    myInvalWindowRgn(window, qov::VRegion(qov::VRect(0, 0, content.GetWidth(), content.GetHeight())));
}

void myInvalWindowRgn(VWindow* window, const qov::VRegion& region)
{
    if (window == nullptr)
        return;
    window->InvalRegion(region);
    if (VZqWindowState* state = GetZqWindowState(window))
        state->InvalRegion(region);
}

bool SetKeyboardFocusZq(VWindow* window, bool synchronous) { return sManager != nullptr && sManager->SetKeyboardFocusZq(window, synchronous); }
void CheckKeyboardFocusZq(bool only) { if (sManager != nullptr) sManager->CheckKeyboardFocusZq(only); }
VWindow* GetKeyboardFocusZq() { return sManager != nullptr ? sManager->GetKeyboardFocusZq() : nullptr; }
void SetKeyboardFocusableZq(VWindow* window, bool focusable) { if (sManager != nullptr) sManager->SetKeyboardFocusableZq(window, focusable); }
bool HasKeyboardFocusZq(VWindow* window) { return sManager != nullptr && sManager->HasKeyboardFocusZq(window); }
bool WantsMouseUp(VWindow* window, uint32_t ticks) { return sManager != nullptr && sManager->WantsMouseUp(window, ticks); }
void UnregisterMouseUpWindow() { if (sManager != nullptr) sManager->UnregisterMouseUpWindow(); }
VWindow* GetWantsMouseUpWindow() { return sManager != nullptr ? sManager->GetWantsMouseUpWindow() : nullptr; }
void SetLastMouseUpTicksCount(uint32_t ticks) { if (sManager != nullptr) sManager->SetLastMouseUpTicksCount(ticks); }
bool IsMouseCaptureWindow(VWindow* window) { return sManager != nullptr && sManager->IsMouseCaptureWindow(window); }

bool GetSystemFocusZq(VWindow** outWindow)
{
    VWindow* focus = qov::VWindowMgr::GetUserFocusWindow();
    if (outWindow != nullptr)
        *outWindow = focus;
    return focus != nullptr;
}

void CaptureZqMouse(VWindow* window) { if (sManager != nullptr) sManager->CaptureZqMouse(window); }
VWindow* GetCaptureZqMouse() { return sManager != nullptr ? sManager->GetCaptureZqMouse() : nullptr; }

void PostCloseWindowCommand(VWindow* window)
{
    if (window != nullptr)
        PostZqCommandTargetingWindow(GetZqWindowID(window), 'CLOS', 0, 0, qov::VString());
}

void CloseCaptureZqMouse()
{
    if (VWindow* capture = GetCaptureZqMouse())
        PostCloseWindowCommand(capture);
}

void CloseCaptureZqMouseIfDifferent(VWindow* window)
{
    VWindow* capture = GetCaptureZqMouse();
    if (window != nullptr && capture != nullptr && capture != window)
        PostCloseWindowCommand(capture);
}

void SetWindowHidden(VWindow* window, bool hidden)
{
    if (VZqWindowState* state = sManager != nullptr && window != nullptr ? sManager->FindState(window, true) : nullptr)
        state->fMustStayHidden = hidden;
}

bool WindowMustStayHidden(VWindow* window)
{
    VZqWindowState* state = GetZqWindowState(window);
    return state != nullptr && state->fMustStayHidden;
}

void changePID(VWindow* window, int32_t process)
{
    if (sManager != nullptr && window != nullptr)
        sManager->SetProcessZqID(window, process);
}

bool IsSheetWindow(VWindow* window)
{
    return GetSheetWindowParent(window) != nullptr;
}

qov::OsType GetZqWindowKind(VWindow* window)
{
    VZqWindowState* state = GetZqWindowState(window);
    return state != nullptr ? state->fKind : 0;
}

void SetZqWindowKind(VWindow* window, qov::OsType kind)
{
    if (VZqWindowState* state = GetZqWindowState(window))
        state->fKind = kind;
}

void SetPaletteParentWindowKind(VWindow* window, qov::OsType kind)
{
    if (VZqWindowState* state = GetZqWindowState(window))
        state->fPaletteParentKind = kind;
}

void SwapAssociatedWindowKinds(qov::OsType kind, qov::OsType other, bool restore)
{
    if (sManager == nullptr)
        return;
    int32_t position = 0;
    while (VZqWindowState* state = sManager->GetNextState(position))
        state->SwapKinds(kind, other, restore);
}

int32_t SetUpdateEventsEnabled(VWindow* window, bool enabled)
{
    return sManager != nullptr ? sManager->SetUpdateEventsEnabled(window, enabled) : 0;
}

bool IsUpdateEventsEnabled(VWindow* window)
{
    return sManager == nullptr || sManager->IsUpdateEventsEnabled(window);
}

int32_t SetUpdateEventsEnabledCounter(VWindow* window, int32_t value, bool relative)
{
    return sManager != nullptr ? sManager->SetUpdateEventsEnabledCounter(window, value, relative) : 0;
}

void myInvalWindowRect(VWindow* window, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    myInvalWindowRgn(window, qov::VRegion(qov::VRect(left, top, right - left, bottom - top)));
}

bool IsMenuHandler(VWindow* window)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    return manager != nullptr && manager->IsMenuHandler(window);
}

void TrashUpdateRegion(VWindow* window)
{
    if (window == nullptr)
        return;
    VZqWindowState* state = GetZqWindowState(window);
    if (state == nullptr || state->fDrawingDepth == 0)
        window->Validate();
    if (state != nullptr)
        state->ClearDirtyRegion();
}

void GetZqWindowInvalRegion(VWindow* window, qov::VRegion& outRegion)
{
    VZqWindowState* state = GetZqWindowState(window);
    outRegion = state != nullptr ? state->GetInvalidRegion() : qov::VRegion();
}

bool FetchZqWindowInvalRegion(VWindow* window, qov::VRegion& outRegion)
{
    GetZqWindowInvalRegion(window, outRegion);
    if (VZqWindowState* state = GetZqWindowState(window))
        state->ClearDirtyRegion();
    return !outRegion.IsEmpty();
}

void UpdateSystemUpdateRegion(VWindow* window)
{
    qov::VRegion region;
    if (FetchZqWindowInvalRegion(window, region))
        window->GetRootView()->SetNeedsDisplay(region);
}

bool IsUpdatePending(VWindow* window)
{
    if (window == nullptr)
        return false;
    VZqWindowState* state = GetZqWindowState(window);
    return window->GetRootView()->NeedsDisplay() || (state != nullptr && !state->GetInvalidRegion().IsEmpty());
}
