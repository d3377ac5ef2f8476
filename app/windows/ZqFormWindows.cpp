// Forms in the windows of the processes.
#include "app/windows/ZqFormWindows.h"

#include "app/processes/VZqEvent.h"
#include "app/processes/processid.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindow.h"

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
