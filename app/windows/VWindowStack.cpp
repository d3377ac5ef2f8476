// The window stack of a process.
#include "app/windows/VWindowStack.h"

#include "app/windows/VZqWindowManager.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VWindow;

void VWindowStack::PushWindow(VWindow* window, const qov::VString& closeMethod, bool saveGeometry, VFormGeometry* geometry)
{
    fEntries.emplace_back(window, closeMethod, saveGeometry, geometry);
}

void VWindowStack::SetBaseWindow(VWindow* window, const qov::VString& closeMethod, bool saveGeometry, VFormGeometry* geometry)
{
    if (!fEntries.empty() || window == nullptr)
        return;
    PushWindow(window, closeMethod, saveGeometry, geometry);
    fBaseWindowFree = false;
}

void VWindowStack::SaveTopWindowFocusableState()
{
    if (VZqWindowManager* manager = VZqWindowManager::Get(); manager != nullptr && !fEntries.empty())
        fEntries.back().savedFocusable = manager->GetKeyboardFocusableZq(fEntries.back().window.Get());
}

VWindow* VWindowStack::PopTopFreeWindow()
{
    if (fEntries.empty() || (!fBaseWindowFree && fEntries.size() < 2))
        return nullptr;
    VWindow* top = fEntries.back().window.Get();
    if (GetZFromWindow(top) != nullptr)
        return nullptr;   // a window showing a form is not free
    fEntries.pop_back();
    if (!fEntries.empty())
        SetKeyboardFocusableZq(fEntries.back().window.Get(), fEntries.back().savedFocusable);
    return top;   // still open; the window server keeps it
}

void VWindowStack::DisposeFreeWindows(size_t keep, bool disposeMessageDialog)
{
    if (disposeMessageDialog)
        DisposeMessageDialog();
    const size_t count = fEntries.size();
    if (count < keep)
        return;
    for (size_t round = 0; round < count - keep + 1; ++round) {
        VWindow* window = PopTopFreeWindow();
        if (window == nullptr)
            break;
        myDisposeWindow(window);
    }
}

void VWindowStack::DisposeMessageDialog()
{
    if (fEntries.empty())
        return;
    saisierec* form = GetZFromWindow(fEntries.back().window.Get());
    if (form == nullptr || !form->fMessageDialog)
        return;
    form->Close();
    delete form;
}

void VWindowStack::DisposeWindows()
{
    while (!fEntries.empty()) {
        qov::VRefPtr<VWindow> window = fEntries.back().window;
        fEntries.pop_back();
        myDisposeWindow(window.Get());
    }
}

bool VWindowStack::FindWindow(VWindow* window) const
{
    for (const StZqWindowInfo& entry : fEntries)
        if (entry.window.Get() == window)
            return true;
    return false;
}

qov::VString VWindowStack::GetTopWindowCloseMethod() const
{
    return fEntries.empty() ? qov::VString() : fEntries.back().closeMethod;
}

saisierec* VWindowStack::GetTopZ() const
{
    for (auto entry = fEntries.rbegin(); entry != fEntries.rend(); ++entry)
        if (saisierec* form = GetZFromWindow(entry->window.Get()))
            return form;
    return nullptr;
}

void VWindowStack::PostTopWindowWorkerMessage(VWindow* window, VZqWorkerMessage* message)
{
    if (fEntries.empty() || message == nullptr)
        return;
    StZqWindowInfo& top = fEntries.back();
    if (top.window.Get() == window && GetZFromWindow(window) == nullptr)
        top.pendingMessages.emplace_back(message);
}

void VWindowStack::SwapTopWindowWorkerMessages(VZqWorkerMessageList& ioMessages)
{
    if (!fEntries.empty())
        fEntries.back().pendingMessages.swap(ioMessages);
}

bool VWindowStack::IsDisordered() const
{
    if (fEntries.empty())
        return false;
    for (VWindow* window : qov::VWindowMgr::GetWindows()) {
        if (!window->IsVisible() || !FindWindow(window))
            continue;
        return window != fEntries.back().window.Get() && GetWindowLevel(window) != kLevelFloating;
    }
    return false;
}

std::vector<VWindow*> VWindowStack::GetWindows() const
{
    std::vector<VWindow*> windows;
    for (const StZqWindowInfo& entry : fEntries)
        windows.push_back(entry.window.Get());
    return windows;
}

saisierec* GetZFromWindow(VWindow* window)
{
    VZqWindowState* state = window != nullptr ? GetZqWindowState(window) : nullptr;
    return state != nullptr ? state->GetForm() : nullptr;
}

VWindowStack* GetWindowStack(VDBLanguageContext* context)
{
    if (context == nullptr)
        return nullptr;
    if (context->GetWindowStackObject() == nullptr) {
        qov::VRefPtr<VWindowStack> stack = qov::VRefPtr<VWindowStack>::AdoptRef(new VWindowStack());
        context->SetWindowStackObject(stack.Get());
    }
    return static_cast<VWindowStack*>(context->GetWindowStackObject());
}
