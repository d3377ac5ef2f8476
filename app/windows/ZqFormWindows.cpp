// Forms in the windows of the processes.
#include "app/windows/ZqFormWindows.h"

#include "app/processes/VZqEvent.h"
#include "app/processes/processid.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VWindow;

namespace {

class VZqFormWindowHost : public IZqFormWindowHost {
public:
    void AssociateForm(saisierec* form, VWindow* window) override
    {
        if (VZqWindowManager* manager = VZqWindowManager::Get(); manager != nullptr && window != nullptr)
            manager->AssociateZwithWindow(form, window);
    }
    void DissociateForm(saisierec* form, VWindow* window) override
    {
        if (VZqWindowManager* manager = VZqWindowManager::Get(); manager != nullptr && window != nullptr)
            if (GetZFromWindow(window) == form)
                manager->AssociateZwithWindow(nullptr, window);
    }
    void DisposeWindow(VWindow* window) override { myDisposeWindow(window); }
    void DisposeFreeWindows(saisierec* form, size_t keep, bool disposeMessageDialog) override
    {
        if (VWindowStack* stack = GetWindowStack(form->GetLanguageContext()))
            stack->DisposeFreeWindows(keep, disposeMessageDialog);
    }
    void TrashUpdateRegion(VWindow* window) override { ::TrashUpdateRegion(window); }
    bool GetPendingNotices(VWindow* window, VFormWindowNotices& outNotices) override
    {
        VZqWindowState* state = GetZqWindowState(window);
        if (state == nullptr)
            return false;
        outNotices.fActivate = state->fActivationPending;
        outNotices.fDeactivate = state->fDeactivationPending;
        outNotices.fGotFocus = state->fFocusGainPending;
        outNotices.fLostFocus = state->fFocusLossPending;
        return true;
    }
    void ClearPendingNotices(VWindow* window, const VFormWindowNotices& notices) override
    {
        VZqWindowState* state = GetZqWindowState(window);
        if (state == nullptr)
            return;
        if (notices.fActivate)
            state->fActivationPending = false;
        if (notices.fDeactivate)
            state->fDeactivationPending = false;
        if (notices.fGotFocus)
            state->fFocusGainPending = false;
        if (notices.fLostFocus)
            state->fFocusLossPending = false;
    }
    void PostFocusEvent(VWindow* window) override
    {
        VZqWindowState* state = GetZqWindowState(window);
        if (state == nullptr)
            return;
        VZqEvent* event = VZqEvent::CreateFocusEvent(window);
        ProcessPostZqEvent(event, state->GetProcess());
        event->Release();
    }
    bool WantsMouseUp(VWindow* window, uint32_t ticks) override
    {
        VZqWindowManager* manager = VZqWindowManager::Get();
        return manager != nullptr && manager->WantsMouseUp(window, ticks);
    }
    size_t CountStackWindows(saisierec* form) override
    {
        VWindowStack* stack = GetWindowStack(form->GetLanguageContext());
        return stack != nullptr ? stack->GetCount() : 0;
    }
};

VZqFormWindowHost sHost;

}  // namespace

void InstallZqFormWindowHost()
{
    saisierec::SetWindowHost(&sHost);
}

void RemoveZqFormWindowHost()
{
    if (saisierec::GetWindowHost() == &sHost)
        saisierec::SetWindowHost(nullptr);
}

bool UseWindowFromWindowStack(saisierec* form, saisierec** previous)
{
    if (previous != nullptr)
        *previous = nullptr;
    VWindowStack* stack = form != nullptr ? GetWindowStack(form->GetLanguageContext()) : nullptr;
    const StZqWindowInfo* top = stack != nullptr ? stack->GetTopEntry() : nullptr;
    if (top == nullptr || top->window.Get() == nullptr)
        return false;
    VWindow* window = top->window.Get();
    form->fCloseMethod = top->closeMethod;
    form->fSaveGeometry = top->saveGeometry;
    form->SetInitialGeometry(top->geometry.Get());
    stack->SwapTopWindowWorkerMessages(form->fWorkerMessages);
    // Windows are made parked far off the screens.
    const qov::VRect content = window->GetContentFrame();
    if (content.GetX() < -5000)
        mySetWindowPos(window, float(content.GetX() + 10000), float(content.GetY() + 10000));
    if (saisierec* shown = GetZFromWindow(window)) {
        shown->Suspend();
        if (previous != nullptr)
            *previous = shown;
    }
    form->SetWindow(window);
    if (!window->IsVisible() && !IsSheetWindow(window))
        myShowWindow(window);
    return true;
}

void CheckDialogKeyboardFocus(saisierec* form)
{
    VWindow* window = form != nullptr ? form->GetWindow() : nullptr;
    if (window == nullptr || form->GetDialZq() != nullptr || HasKeyboardFocusZq(window))
        return;
    const int32_t process = processid();
    for (VWindow* front : qov::VWindowMgr::GetWindows()) {
        if (front == window)
            break;
        if (getprocessid(front) == process && HasKeyboardFocusZq(front))
            return;   // a window in front keeps it
    }
    SetKeyboardFocusZq(window, false);
}

saisierec* GetZForEvent(VZqEvent* event)
{
    VWindow* window = event != nullptr ? GetWindowTargetForEvent(event) : nullptr;
    if (auto* update = dynamic_cast<VZqUpdateEvent*>(event); update != nullptr && window == nullptr)
        window = FindZqWindowByID(update->GetWindowNumber());
    if (window == nullptr || getprocessid(window) != processid())
        return nullptr;
    return GetZFromWindow(window);
}

bool drivesaisie(saisierec* running, VZqEvent* event)
{
    if (event == nullptr)
        return false;
    VWindow* window = GetWindowTargetForEvent(event);
    if (auto* update = dynamic_cast<VZqUpdateEvent*>(event); update != nullptr && window == nullptr)
        window = FindZqWindowByID(update->GetWindowNumber());
    if (window != nullptr && getprocessid(window) != processid())
        window = nullptr;
    const EventZqRecord& record = event->GetRecord();
    VFormEvent formEvent;
    formEvent.window = window;
    formEvent.what = event->GetClass() == kZqClassUpdate ? 6 : record.what;
    formEvent.message = record.message;
    formEvent.modifiers = record.modifiers;
    formEvent.record = &record;
    if (qov::VEvent* toolbox = event->GetToolboxEvent()) {
        formEvent.clickCount = toolbox->fClickCount;
        if (window != nullptr) {
            formEvent.x = toolbox->fX - window->GetContentFrame().GetX();
            formEvent.y = toolbox->fY - window->GetContentFrame().GetY();
        }
    }
    if (window != nullptr && saisierec::GetZFromFormWindow(window) == nullptr && formEvent.what == 6) {
        TrashUpdateRegion(window);   // nobody draws it
        return true;
    }
    return drivesaisie(running, formEvent);
}

void VZqFormEventDriver::Idle()
{
    fForm->Idle();
}

void VZqFormEventDriver::AutoKillIfNecessary()
{
    saisierec::AutoKillIfNecessary(fForm);
}
