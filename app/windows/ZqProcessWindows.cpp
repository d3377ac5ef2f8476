// Windows by process, the front windows, and the registry seen from the processes.
#include "app/windows/ZqProcessWindows.h"

#include <algorithm>
#include <set>

#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqFormWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VWindow;

namespace {

void (*sPaletteIdler)() = nullptr;   // the internal dialog palettes' idle work

std::set<int32_t> sHiddenProcesses;

bool IsVisible(VWindow* window)
{
    return window != nullptr && window->IsVisible();
}

// The registry's answers to the scheduler and the events.
class VZqWindowRegistry : public IZqWindowRegistry {
public:
    VZqWindowManager* M() const { return VZqWindowManager::Get(); }
    VWindow* FindWindowByNumber(int32_t number) override { return M()->FindZqWindowByID(number); }
    int32_t GetWindowNumber(VWindow* window) override { return M()->GetZqWindowID(window); }
    int32_t GetProcessOfWindow(VWindow* window) override { return M()->GetProcessZqID(window); }
    int32_t GetProcessOfNumber(int32_t number) override { return M()->GetProcessZqID(number); }
    bool HasWindowState(VWindow* window) override
    {
        VZqWindowState* state = nullptr;
        return GetWStateAddr(window, state, false);
    }
    int32_t GetFirstDirtyWindowEligibleForUpdate(int32_t process) override
    {
        VZqWindowState* state = M()->GetFirstDirtyWindowStateEligibleForUpdate(process);
        return state != nullptr ? M()->GetZqWindowID(state) : 0;
    }
    bool ExecuteUpdate(int32_t number) override
    {
        VZqWindowState* state = M()->GetStateByID(number);
        if (state == nullptr)
            return true;
        if (saisierec* form = state->GetForm()) {
            // A window whose updates are suspended or that is being drawn is updated later.
            if (state->fUpdateSuspension != 0 || state->fDrawingDepth != 0)
                return false;
            VFormEvent update;
            update.what = 6;
            update.window = state->GetWindow();
            return form->HandleEvent(update);
        }
        // Nothing draws a window without form: its pending update is dropped.
        state->GetWindow()->Validate();
        state->ClearDirtyRegion();
        M()->RemoveFromDirtyWindowList(state);
        return true;
    }
    VWindow* GetCaptureWindow() override { return M()->GetCaptureZqMouse(); }
    VWindow* GetWantsMouseUpWindow() override { return M()->GetWantsMouseUpWindow(); }
    VWindow* GetKeyboardFocusWindow() override { return M()->GetKeyboardFocusZq(); }
    VWindow* GetSystemFocusWindow() override { return qov::VWindowMgr::GetUserFocusWindow(); }
    VWindow* GetFrontWindow() override { return GetFrontZqWindow(false); }
    VWindow* GetFrontDocumentWindow() override { return GetFrontDocumentZqWindow(); }
    VWindow* GetActiveWindow() override { return GetCurActiveWindow(); }
    VWindow* GetSheetOf(VWindow* window) override
    {
        for (int32_t position = 0; VZqWindowState* state = M()->GetNextState(position);)
            if (state->fSheetParent == window && IsVisible(state->GetWindow()))
                return state->GetWindow();
        return nullptr;
    }
    void SetLastMouseUpTicks(uint32_t ticks) override { M()->SetLastMouseUpTicksCount(ticks); }
    void CloseCaptureIfDifferent(VWindow* window) override { CloseCaptureZqMouseIfDifferent(window); }
    void CheckKeyboardFocus(bool only) override { M()->CheckKeyboardFocusZq(only); }
    void WindowClosed(VWindow* window) override
    {
        if (M()->IsMouseCaptureWindow(window))
            M()->CaptureZqMouse(nullptr);
        if (M()->GetWantsMouseUpWindow() == window)
            M()->UnregisterMouseUpWindow();
    }
    void ApplyWindowGrow(VWindow* window) override
    {
        // A cycle running on the form gets On Resize once it is over.
        if (saisierec* form = saisierec::GetZFromFormWindow(window))
            drivesaisie_apresgrow(form, form->GetCycleDepth() == 0);
    }
    void RemoveProcessWindows(int32_t process) override { delwstateproc(process); }
    void IdleWindows() override { ::IdleWindows(); }
    bool DriveFormEvent(VZqEvent* event) override { return drivesaisie(nullptr, event); }
};

VZqWindowRegistry sRegistry;
VZqWindowManager* sOwnedManager = nullptr;

}  // namespace

void InitZqWindows()
{
    if (sOwnedManager == nullptr)
        sOwnedManager = new VZqWindowManager();
    SetZqWindowRegistry(&sRegistry);
    InstallZqFormWindowHost();
}

void DeinitZqWindows()
{
    RemoveZqFormWindowHost();
    SetZqWindowRegistry(nullptr);
    sPaletteIdler = nullptr;
    delete sOwnedManager;
    sOwnedManager = nullptr;
    sHiddenProcesses.clear();
}

void SetProcessHidden(int32_t process, bool hidden)
{
    if (hidden)
        sHiddenProcesses.insert(process);
    else
        sHiddenProcesses.erase(process);
}

bool IsProcessHidden(int32_t process)
{
    return sHiddenProcesses.count(process) != 0;
}

void mySelectWindow(VWindow* window, bool show)
{
    VZqWindowState* state = GetZqWindowState(window);
    if (window == nullptr)
        return;
    if (show && state != nullptr)
        state->fMustStayHidden = false;
    if (state != nullptr && IsProcessHidden(state->GetProcess()))
        return;
    if (!window->IsVisible() && !show)
        return;
    VWindow* parent = state != nullptr ? state->fSheetParent : nullptr;
    const bool debugger = state != nullptr && state->fKind == 'DEBU';
    if (debugger || !window->IsVisible() || !qov::VWindowMgr::IsUnderModalWindow(window)) {
        if (parent != nullptr) {
            window->ShowSheet(parent);
        } else {
            window->Show();
            window->BringToFront();
            const WindowLevel level = state != nullptr ? state->GetLevel() : kLevelDocument;
            if (level != kLevelToolbar && level != kLevelFloating && (state == nullptr || state->fFocusable))
                window->Select();
        }
    } else if (show) {
        if (parent != nullptr)
            window->ShowSheet(parent);
        else
            window->Show();
    }
}

void myShowAndSelectWindow(VWindow* window)
{
    mySelectWindow(window, true);
}

void myShowWindow(VWindow* window)
{
    VZqWindowState* state = GetZqWindowState(window);
    if (window == nullptr)
        return;
    if (state != nullptr)
        state->fMustStayHidden = false;
    if (state == nullptr || !IsProcessHidden(state->GetProcess())) {
        if (state != nullptr && state->fSheetParent != nullptr)
            window->ShowSheet(state->fSheetParent);
        else
            window->Show();
    }
    if (VZqWindowManager* manager = VZqWindowManager::Get())
        manager->Changed();
}

void DoHideWindow(VWindow* window)
{
    if (window == nullptr || !window->IsVisible())
        return;
    window->Hide();
    if (VZqWindowManager* manager = VZqWindowManager::Get())
        manager->Changed();
}

void myHideWindow(VWindow* window)
{
    DoHideWindow(window);
    CheckKeyboardFocusZq(true);
}

void myDisposeWindow(VWindow* window)
{
    if (window == nullptr)
        return;
    DoHideWindow(window);
    window->Close();
}

VWindow* GetFrontZqWindow(bool includeToolbars)
{
    for (VWindow* window : qov::VWindowMgr::GetWindows()) {
        VZqWindowState* state = GetZqWindowState(window);
        if (IsVisible(window) && state != nullptr && (includeToolbars || state->GetLevel() != kLevelToolbar))
            return window;
    }
    return nullptr;
}

VWindow* GetFrontDocumentZqWindow()
{
    for (VWindow* window : qov::VWindowMgr::GetWindows()) {
        VZqWindowState* state = GetZqWindowState(window);
        if (IsVisible(window) && state != nullptr && (state->GetLevel() == kLevelDocument || state->GetLevel() == kLevelModal))
            return window;
    }
    return nullptr;
}

bool WindowCanBeActive(VWindow* window)
{
    const WindowLevel level = GetWindowLevel(window);
    return IsVisible(window) && (level == kLevelDocument || level == kLevelModal || level == WindowLevel(5));
}

VWindow* GetCurActiveWindow()
{
    for (VWindow* window : qov::VWindowMgr::GetWindows())
        if (WindowCanBeActive(window))
            return window;
    return nullptr;
}

void HideProcessWindows(int32_t process)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr || process == 0 || process == 1)
        return;
    for (int32_t position = 0; VZqWindowState* state = manager->GetNextState(position);)
        if (state->GetProcess() == process) {
            DoHideWindow(state->GetWindow());
            CheckKeyboardFocusZq(true);
        }
}

void ShowProcessWindows(int32_t process)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return;
    CheckWindowStates();
    for (int32_t position = 0; VZqWindowState* state = manager->GetNextState(position);)
        if (state->GetProcess() == process && !state->fMustStayHidden)
            myShowWindow(state->GetWindow());
}

void ShowZqTask(int32_t process)
{
    if (qov::VRefPtr<VZqTask> record(GetZqTask(process), qov::VRefPtr<VZqTask>::AdoptTag{}); record)
        record->SetHidden(false);
    SetProcessHidden(process, false);
    ShowProcessWindows(process);
}

void BringProcessWindowsToFront(int32_t process, const std::vector<VWindow*>& stackWindows)
{
    std::vector<qov::VRefPtr<VWindow>> others;
    for (VWindow* window : qov::VWindowMgr::GetWindows())
        if (getprocessid(window) == process && std::find(stackWindows.begin(), stackWindows.end(), window) == stackWindows.end())
            others.insert(others.begin(), qov::VRefPtr<VWindow>(window));   // back to front
    for (VWindow* window : stackWindows)
        mySelectWindow(window);
    for (auto& window : others)
        mySelectWindow(window.Get());
}

void delwstateproc(int32_t process)
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return;
    SetDirectUpdate(-1, false);
    CheckWindowStates();
    for (bool removed = true; removed;) {
        removed = false;
        for (int32_t position = 0; VZqWindowState* state = manager->GetNextState(position);) {
            if (state->GetProcess() != process)
                continue;
            qov::VRefPtr<VWindow> window(state->GetWindow());
            manager->RemoveState(state);
            removed = true;
            myDisposeWindow(window.Get());
            position = 0;
        }
    }
    SetDirectUpdate(-1, true);
}

static void ShowPalettesOfFrontDocumentKind(VZqWindowManager* manager);

void SetZqPaletteIdler(void (*idler)())
{
    sPaletteIdler = idler;
}

void IdleWindows()
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager != nullptr && FrontDocumentWindowChangedForCurrentProcess())
        ShowPalettesOfFrontDocumentKind(manager);
    if (sPaletteIdler != nullptr)
        sPaletteIdler();
    IdleModelessDialogs();
}

static void ShowPalettesOfFrontDocumentKind(VZqWindowManager* manager)
{
    VWindow* front = GetFrontDocumentZqWindow();
    const qov::OsType frontKind = front != nullptr && !enback ? GetZqWindowKind(front) : 0;   // none in the background
    const int32_t process = processid();
    std::vector<VZqWindowState*> palettes;
    int32_t position = 0;
    while (VZqWindowState* state = manager->GetNextState(position))
        if (state->GetProcess() == process && state->fPaletteParentKind != 0)
            palettes.push_back(state);
    for (VZqWindowState* state : palettes) {
        VWindow* window = state->GetWindow();
        if (state->fPaletteParentKind == frontKind && !window->IsVisible()) {
            myShowWindow(window);
            state->fMustStayHidden = false;
        } else if (state->fPaletteParentKind != frontKind && window->IsVisible()) {
            DoHideWindow(window);
            CheckKeyboardFocusZq(true);
            state->fMustStayHidden = true;
        }
    }
}

void myCascadeWindows()
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return;
    VWindow* previous = nullptr;
    int32_t position = 0;
    while (VZqWindowState* state = manager->GetNextState(position)) {
        qov::VWindowMgr::CascadeWindow(state->GetWindow(), previous);
        previous = state->GetWindow();
    }
}

void myCollapseAllWindows(bool collapse)
{
    qov::VWindowMgr::CollapseAllWindows(collapse);
}
