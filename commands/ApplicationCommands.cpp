// The commands that talk to the application: the alert, and quitting or restarting the program.
#include "commands/ZqApplicationLink.h"

#include <atomic>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"

using qov::VJSONObject;
using qov::VJSONValue;
using qov::VString;

namespace {

std::atomic<IZqApplicationLink*> sLink{nullptr};

constexpr int16_t kDialogsNotAllowed = 79;
constexpr int32_t kQuitModeRestart = -3;

}  // namespace

void SetZqApplicationLink(IZqApplicationLink* link)
{
    sLink.store(link);
}

IZqApplicationLink* GetZqApplicationLink()
{
    return sLink.load();
}

bool IsModalDialogOK(runtimezqLink& link)
{
    IZqApplicationLink* application = sLink.load();
    if (application == nullptr)
        return false;
    switch (application->GetModalDialogPermission(link)) {
    case IZqApplicationLink::DialogPermission::kAllowed:
        return true;
    case IZqApplicationLink::DialogPermission::kRefused:
        zsyntax(kDialogsNotAllowed, link);
        return false;
    case IZqApplicationLink::DialogPermission::kRefusedSilently:
        break;
    }
    return false;
}

void do_run_alert(runtimezqLink& link)
{
    if (!IsModalDialogOK(link))
        return;
    VString message;
    GetStringParam(link, 1, message);
    VString okTitle;
    const bool hasTitle = GetStringOptParam(link, 2, okTitle);
    qov::VRefPtr<VJSONObject> values(new VJSONObject, qov::VRefPtr<VJSONObject>::AdoptTag{});
    values->SetProperty(VString("mess0"), VJSONValue(message));
    // An empty title keeps the dialog's own.
    if (hasTitle && !okTitle.IsEmpty())
        values->SetProperty(VString("bOK"), VJSONValue(okTitle));
    if (IZqApplicationLink* application = sLink.load())
        application->RunStandardDialog(VString("RunAlert"), values.Get());
}
ZQ_COMMAND(do_run_alert, kSafe);

void do_quitzq(runtimezqLink& link)
{
    IZqApplicationLink* application = sLink.load();
    if (application != nullptr && application->IsQuitting())
        return;
    int32_t mode = 0;
    GetLongOptParam(link, 1, mode);
    if (application != nullptr) {
        if (mode == kQuitModeRestart)
            application->RestartAsynchronously();
        else
            application->QuitAsynchronously();
    }
    // Nothing after the command runs in the calling method.
    if (VDBLanguageContext* context = link.GetContext())
        context->Abort();
}
ZQ_COMMAND(do_quitzq, kMainOnly);
