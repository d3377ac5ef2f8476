// The error commands: the on-error method of the process.
#include "commands/ErrorCommands.h"

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "platform/fundo/strings/VString.h"

void do_OnErrorCall(runtimezqLink& link)
{
    // A null name reads as the empty text: both turn the on-error method off.
    qov::VString name;
    GetStringParam(link, 1, name);
    VDBLanguageContext* context = link.GetContext();
    context->SetOnErrorCallback(name);
    context->SetOnErrorCallbackEnabled(!name.IsEmpty());
}
ZQ_COMMAND(do_OnErrorCall, kSafe);

void do_GetOnErrorCall(runtimezqLink& link)
{
    returnString(link, link.GetContext()->GetOnErrorCallback());
}
ZQ_COMMAND(do_GetOnErrorCall, kSafe);
