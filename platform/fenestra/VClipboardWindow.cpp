// The clipboard window.
#include "platform/fenestra/VClipboardWindow.h"

#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"

namespace qov {

namespace {

// The property that marks the clipboard window among the others.
constexpr OsType kCreator = 'qov ';
constexpr OsType kTag = 'CLIP';

}  // namespace

VWindow* VClipboardWindow::Find()
{
    for (VWindow* window : VWindowMgr::GetWindows()) {
        sLONG8 value = 0;
        if (window->GetProperty(kCreator, kTag, value))
            return window;
    }
    return nullptr;
}

VWindow* VClipboardWindow::Show()
{
    VWindow* window = Find();
    if (window == nullptr) {
        window = VWindowMgr::CreateWindow(WC_Document,
                                          WindowAttribute(WA_CloseBox) | WindowAttribute(WA_CollapseBox) |
                                              WindowAttribute(WA_Resizable),
                                          VRect(40, 60, 400, 240), VString("Clipboard"));
        if (window == nullptr)
            return nullptr;
        window->SetProperty(kCreator, kTag, 1);
    }
    const VScrap* scrap = VScrap::GetPublicScrap();
    VString text, kinds;
    scrap->GetText(text);
    for (const VString& kind : scrap->GetKinds()) {
        if (!kinds.IsEmpty())
            kinds += "\n";
        kinds += kind;
    }
    window->SetContentValue(VString("text"), text);
    window->SetContentValue(VString("kinds"), kinds);
    window->InvalAll();
    window->Show();
    window->Select();
    return window;
}

}  // namespace qov
