// The error, assertion and method execution commands: assertions, errors thrown by
// methods, the last error stack, methods, commands and formulas run by name, the running method's
// name, command names, abort and tracing. The on-error commands (155, 704) are ErrorCommands.cpp.
#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/VDebugger.h"
#include "dbbinding/interface/IDBFormServices.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"

namespace {

// The signature of the errors a method throws: "host" for the host database's methods (a
// component's would be "C" and its number on three digits; components are not loaded yet).
constexpr qov::OsType kHostSignature = qov::OsType('h') << 24 | qov::OsType('o') << 16 | qov::OsType('s') << 8 | 't';

qov::OsType SignatureFromText(const qov::VString& text)
{
    qov::OsType signature = 0;
    const std::u16string_view units = text.View();
    for (size_t i = 0; i < 4; ++i)
        signature = (signature << 8) | (i < units.size() ? uint8_t(units[i]) : uint8_t(' '));
    return signature;
}

qov::VString SignatureText(qov::OsType signature)
{
    qov::VString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.AppendUniChar(qov::UniChar((signature >> shift) & 0xFF));
    return text;
}

// The text of argument 1 of the command call as written: its tokens in the block's current
// formula, from the command's position to the ";" or ")" that ends the argument.
qov::VString FirstArgumentText(runtimezqLink& link)
{
    qov::VString text;
    calcrec formula = link.fBlock != nullptr ? link.fBlock->GetCurrentFormula() : nullptr;
    if (formula == nullptr)
        return text;
    calculLink reader(link.fBlock, formula);
    reader.SetPosition(link.fPosition);
    const int16_t end = GetFormulaStreamLength(formula);
    reader.nextchamp();
    if (reader.fToken->kind != pareng)
        return text;
    VZqFormulaBuilder builder;
    int depth = 0;
    while (reader.GetPosition() < end) {
        reader.nextchamp();
        const uint8_t kind = reader.fToken->kind;
        if (kind == plusrien)
            break;
        if (depth == 0 && (kind == virgule || kind == parend))
            break;
        if (kind == pareng || kind == leftbracket)
            ++depth;
        else if (kind == parend || kind == rightbracket)
            --depth;
        if (!builder.Put(*reader.fToken))
            return text;
    }
    calcrec argument = builder.Create();
    if (argument != nullptr) {
        CTokens2Text writer(argument, nullptr, false, false, false);
        writer.GetText(text);
        DisposeFormula(argument);
    }
    return text;
}

// The assertion error: its description names what did not hold.
class VErrorZq_assertion : public VErrorZq_generic {
public:
    explicit VErrorZq_assertion(const qov::VString& message)
        : VErrorZq_generic(kErrAssertionFailed, message, qov::VString()), fMessage(message)
    {
        GetBag().SetString(qov::VString("assertion"), message);
    }
    void GetErrorDescription(qov::VString& outText) const override
    {
        outText = qov::VString("Assertion failed: ");
        outText += fMessage;
    }

private:
    qov::VString fMessage;
};

// Raises the assertion error: -10518 with the message (else the asserted condition's text) under
// the bag key "assertion", on the block, without the error dialog.
void ThrowAssertion(runtimezqLink& link)
{
    qov::VString message;
    if (link.fCount < 2 || !GetStringOptParam(link, 2, message))
        message = FirstArgumentText(link);
    ThrowErrorAndRelease(link.fBlock, new VErrorZq_assertion(message), false);
}

}  // namespace

// Assert(condition {; message})
void do_Assert(runtimezqLink& link)
{
    if (!GetBoolParam(link, 1) && !IsErrorPending(link))
        ThrowAssertion(link);
}
ZQ_COMMAND(do_Assert, kSafe);

// Asserted(condition {; message}) -> condition
void do_Asserted(runtimezqLink& link)
{
    const bool condition = GetBoolParam(link, 1);
    if (IsErrorPending(link))
        return;
    if (!condition && link.GetContext()->GetAssertionsEnabled())
        ThrowAssertion(link);
    returnBool(link, condition);
}
ZQ_COMMAND(do_Asserted, kSafe);

void do_GetAssertEnabled(runtimezqLink& link) { returnBool(link, link.GetContext()->GetAssertionsEnabled()); }
ZQ_COMMAND(do_GetAssertEnabled, kSafe);

// SET ASSERT ENABLED(enabled {; *}): with "*" this process only, else every process of the
// database.
void do_SetAssertEnabled(runtimezqLink& link)
{
    const bool enabled = GetBoolParam(link, 1);
    VDBLanguageContext* context = link.GetContext();
    if (IsOperatorArgument(link, 2, 3) || context->GetRoot() == nullptr)
        context->SetAssertionsEnabled(enabled);
    else
        context->GetRoot()->SetAssertEnabledAllContexts(enabled);
}
ZQ_COMMAND(do_SetAssertEnabled, kSafe);

// _Zq THROW ERROR: nothing (rethrow the last errors from the on-error method), a code with an
// optional description, or an object ("component", "code", "description", "deferred", the other
// properties into the error's bag).
void do_ThrowError(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    if (!ZqIsUnicodeMode(context))
        return;
    if (link.fCount < 1) {
        qov::VErrorContext* last = context->GetCopiedErrorContext();
        if (!context->IsExecutingOnErrorCallback() || last == nullptr)
            return;
        for (const qov::VRefPtr<qov::VErrorBase>& error : last->GetErrors())
            context->AddPendingError(error.Get());
        return;
    }
    qov::OsType signature = kHostSignature;
    int32_t code = -1;
    qov::VString description;
    bool deferred = false;
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, false);
    qov::VValueBag& extra = *bag;
    const uint8_t kind = GetParamKind(link, 1);
    if (kind == kCV_Object) {
        qov::VJSONObject* object = RetainJSONObjectParam(link, 1, true);
        if (object == nullptr)
            return;
        const qov::VJSONValue component = object->GetProperty(qov::VString("component"));
        if (component.IsString())
            signature = SignatureFromText(component.GetString());
        const qov::VJSONValue number = object->GetProperty(qov::VString("code"));
        if (number.IsNumber())
            code = int32_t(number.GetNumber());
        const qov::VJSONValue text = object->GetProperty(qov::VString("description"));
        if (text.IsString())
            description = text.GetString();
        deferred = object->GetProperty(qov::VString("deferred")).GetBool();
        std::vector<qov::VString> names;
        object->GetPropertyNames(names);
        for (const qov::VString& name : names) {
            if (name.EqualToStringRaw(qov::VString("description")))
                continue;
            const qov::VJSONValue value = object->GetProperty(name);
            if (value.IsNumber())
                extra.SetReal(name, value.GetNumber());
            else if (value.IsBool())
                extra.SetBool(name, value.GetBool());
            else if (value.IsString())
                extra.SetString(name, value.GetString());
            else {
                qov::VString json;
                value.Stringify(json);
                extra.SetString(name, json);
            }
        }
        object->Release();
    } else if (IsNumericalKind(kind)) {
        code = GetLongParam(link, 1);
        if (link.fCount >= 2)
            GetStringOptParam(link, 2, description);
    } else {
        return;
    }
    auto* error = new qov::VErrorBase(qov::MAKE_VERROR(signature, code), &extra);
    // A description not given is the localized one of the signature and number, when there is one.
    if (description.IsEmpty() && signature == kZqRuntimeComponent)
        errorStringLookup(int16_t(code), description);
    if (!description.IsEmpty())
        error->GetBag().SetString(qov::VString("error_description"), description);
    if (deferred) {
        context->AddPendingError(error);
    } else {
        qov::StErrorContextInstaller own(true, true);
        ThrowErrorAndReleaseNoDisplay(qov::RetainRefCountable(error));
    }
    error->Release();
}
ZQ_COMMAND(do_ThrowError, kSafe);

// Current method name {(*)}
void do_GetCurrentMethodName(runtimezqLink& link)
{
    qov::VString name;
    link.GetContext()->GetCurrentMethodName(name, !IsOperatorArgument(link, 1, 3), nullptr);
    returnString(link, name);
}
ZQ_COMMAND(do_GetCurrentMethodName, kSafe);

namespace {

// Runs a method by name with the arguments after the result argument (resultArgument: its
// number; "*" or absent: no result); a name ":C<n>" runs command n. A project method runs on the
// table and for the form event given. The run's error code.
int16_t RunMethodByName(runtimezqLink& link, const qov::VString& name, int32_t resultArgument, int16_t tableNumber,
                        int32_t eventCode)
{
    VDBLanguageContext* context = link.GetContext();
    const bool wantsResult = link.fCount >= resultArgument && !IsOperatorArgument(link, resultArgument, 3);
    const int32_t first = resultArgument + 1;
    const int32_t count = link.fCount >= first ? link.fCount - first + 1 : 0;

    // A native function registered for the name stands for the method.
    VZqDatabase* database = context->GetDatabase();
    if (ZqProjectMethodPatch patch = database != nullptr ? database->GetProjectMethodPatch(name) : nullptr) {
        champvar result;
        result.typ = kCV_Undefined;
        result.flags = 0;
        runtimezqLink call;
        call.fResult = &result;
        call.fBlock = link.fBlock;
        call.fArgs = count > 0 ? link.fArgs + (first - 1) : nullptr;
        call.fCount = count;
        call.fCommand = 0;
        call.fPosition = -1;
        patch(&call);
        const int16_t code = context->CheckErrorStack(false);
        if (wantsResult && result.typ != kCV_Undefined)
            SetValueParam(link, resultArgument, result);
        DisposeCV(result);
        return code;
    }

    // ":C" and a command number from 1 to the table's size: that command.
    const std::u16string_view text = name.View();
    const VLegacyLanguage* language = VLegacyLanguage::Get();
    if (text.size() > 2 && text[0] == u':' && text[1] == u'C' && language != nullptr) {
        int32_t number = 0;
        bool digits = true;
        for (size_t i = 2; i < text.size() && digits; ++i) {
            digits = text[i] >= u'0' && text[i] <= u'9';
            number = digits && number < 100000 ? number * 10 + (text[i] - u'0') : number;
        }
        if (digits && number >= 1 && number <= int32_t(language->GetJumpTable(false).size())) {
            champvar result;
            result.typ = kCV_Undefined;
            result.flags = 0;
            runtimezqLink call;
            call.fResult = &result;
            call.fBlock = link.fBlock;
            call.fArgs = count > 0 ? link.fArgs + (first - 1) : nullptr;
            call.fCount = count;
            call.fCommand = number;
            call.fPosition = -1;
            const int16_t code = context->ExecuteCommand(call);
            if (code == 0 && wantsResult && result.typ != kCV_Undefined)
                SetValueParam(link, resultArgument, result);
            DisposeCV(result);
            return code;
        }
    }

    // A project method: the parameters are copies; $0 comes back.
    std::vector<champvar> params(size_t(count) + 1);
    for (champvar& value : params) {
        value.typ = kCV_Undefined;
        value.flags = 0;
    }
    for (int32_t i = 0; i < count; ++i)
        GetParamCV(link, first + i, params[size_t(i) + 1]);
    const int16_t code = context->ExecuteProjectMethod(name, count, params.data(), tableNumber, eventCode);
    if (code == 0 && wantsResult && params[0].typ != kCV_Undefined)
        SetValueParam(link, resultArgument, params[0]);
    for (champvar& value : params)
        DisposeCV(value);
    return code;
}

}  // namespace

// EXECUTE METHOD(name {; result | *} {; param ...}): OK 1 when the run reported no error.
void do_ExecuteMethod(runtimezqLink& link)
{
    qov::VString name;
    GetStringParam(link, 1, name);
    if (IsErrorPending(link))
        return;
    // The method runs on the caller's table and for its form event.
    const int16_t table = link.fBlock != nullptr ? link.fBlock->GetTableNumber() : int16_t(0);
    const int32_t event = link.fBlock != nullptr ? link.fBlock->GetEventCode() : 0;
    const int16_t code = RunMethodByName(link, name, 2, table, event);
    SetOKVariable(link, code == 0);
}
ZQ_COMMAND(do_ExecuteMethod, kSafe);

// EXECUTE METHOD IN SUBFORM(object; name {; result | *} {; param ...}): the object of the current
// form must be a subform showing a form; the method runs in that form with the object as Self, on
// no table and for no event. OK 1 when it ran without error; 0 too when the current form, the
// object or the form it shows is missing.
void do_CallMethodInSubform(runtimezqLink& link)
{
    qov::VString objectName, name;
    GetStringParam(link, 1, objectName);
    GetStringParam(link, 2, name);
    if (IsErrorPending(link))
        return;
    VDBLanguageContext* context = link.GetContext();
    IDBFormServices* forms = IDBFormServices::Get();
    VFormContext* current = link.fBlock != nullptr ? link.fBlock->GetFormContext() : nullptr;
    VFormObject* object = forms != nullptr && current != nullptr ? forms->FindObjectByName(current, objectName) : nullptr;
    VFormContext* subform = object != nullptr ? forms->GetSubForm(object) : nullptr;
    int16_t code = -1;
    if (subform != nullptr) {
        VZqPointer* self = forms->RetainSelfPointer(object);
        context->PushSelfPointer(self, object);
        qov::ReleaseRefCountable(&self);
        {
            StCurrentFormContext shown(context, subform);
            code = RunMethodByName(link, name, 3, 0, 0);
        }
        context->PopSelfPointer();
    }
    SetOKVariable(link, code == 0);
}
ZQ_COMMAND(do_CallMethodInSubform, kMainOnly);

// EXECUTE FORMULA(text): tokenised and run in the current execution block; a text that does not
// tokenise runs nothing.
void do_exec(runtimezqLink& link)
{
    qov::VString text;
    GetStringParam(link, 1, text);
    if (IsErrorPending(link) || link.fBlock == nullptr)
        return;
    int16_t error = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), text, &error);
    if (tokens == nullptr)
        return;
    VDBLanguageContext* context = link.GetContext();
    for (int32_t n = 1; n <= tokens->GetCount() && context->GetError() == 0; ++n) {
        calcrec previous = link.fBlock->GetCurrentFormula();
        calculLink evaluator(link.fBlock, tokens->GetLine(n));
        evaluator.Execute(nullptr);  // as a statement
        link.fBlock->SetCurrentFormula(previous);
    }
    tokens->Release();
}
ZQ_COMMAND(do_exec, kSafe);

namespace {

// A fresh array of kind into argument n; false when it cannot be made or written.
bool FreshArrayParam(runtimezqLink& link, int32_t n, uint8_t kind, champvar& array)
{
    if (NewArray(array, kind, 0, 0) != 0)
        return false;
    return true;
}

}  // namespace

// GET LAST ERROR STACK(codes; signatures; descriptions): the process's last error stack.
void do_GetLastError(runtimezqLink& link)
{
    champvar codes, signatures, descriptions;
    if (!FreshArrayParam(link, 1, kCV_LongArray, codes))
        return;
    if (!FreshArrayParam(link, 2, kCV_TextArray, signatures) ||
        !FreshArrayParam(link, 3, kCV_TextArray, descriptions)) {
        DisposeCV(codes);
        DisposeCV(signatures);
        return;
    }
    std::vector<qov::VErrorBase*> errors;
    if (qov::VErrorContext* last = link.GetContext()->GetCopiedErrorContext())
        for (const qov::VRefPtr<qov::VErrorBase>& error : last->GetErrors())
            errors.push_back(error.Get());
    int32_t row = 0;
    for (qov::VErrorBase* error : errors) {
        ++row;
        champvar value;
        value.typ = kCV_LongInt;
        value.flags = 0;
        value.longint = int32_t(qov::ERRCODE_FROM_VERROR(error->GetError()));
        InsertArrayElems(codes, row, 1);
        SetArrayCVElem(codes, row, value);
        InsertArrayElems(signatures, row, 1);
        VStringToCV(SignatureText(qov::COMPONENT_FROM_VERROR(error->GetError())), value);
        SetArrayCVElem(signatures, row, value);
        DisposeCV(value);
        // A thrown error's own description first.
        qov::VString description;
        if (!error->GetBag().GetString(qov::VString("error_description"), description))
            error->GetErrorDescription(description);
        InsertArrayElems(descriptions, row, 1);
        VStringToCV(description, value);
        SetArrayCVElem(descriptions, row, value);
        DisposeCV(value);
    }
    ReplaceReferenceArgument(link, 1, codes);
    ReplaceReferenceArgument(link, 2, signatures);
    ReplaceReferenceArgument(link, 3, descriptions);
}
ZQ_COMMAND(do_GetLastError, kSafe);

// Command name(number {; threadSafe {; theme}}): empty for a hidden command (OK 1) and for a number
// that names none (OK 0).
void do_CommandName(runtimezqLink& link)
{
    const int32_t number = GetLongParam(link, 1);
    if (IsErrorPending(link))
        return;
    const VLegacyLanguage* language = VLegacyLanguage::Get();
    const VZqLanguageCommand* command = language != nullptr ? language->GetCommand(number) : nullptr;
    const bool defined = command != nullptr && language->IsCommandDefined(number);
    qov::VString name, theme;
    int32_t threadSafe = 0;
    if (defined && !language->IsHidden(number)) {
        language->GetCommandName(number, name);
        threadSafe = language->IsCommandThreadSafe(number) ? 1 : 0;
        if (command->fTheme > 0)
            language->GetThemaNameByID(command->fTheme, theme);
    }
    if (link.fCount >= 2)
        SetLongParam(link, 2, threadSafe);
    if (link.fCount >= 3)
        SetStringParam(link, 3, theme);
    returnString(link, name);
    SetOKVariable(link, defined);
}
ZQ_COMMAND(do_CommandName, kSafe);

// ABORT: the process aborts its run.
void do_Abort(runtimezqLink& link) { link.GetContext()->Abort(false); }
ZQ_COMMAND(do_Abort, kSafe);

// TRACE: the process stops in its debug window before its next line (nothing in a process that
// cannot be traced, such as one on a thread of its own).
void do_Trace(runtimezqLink& link) { link.GetContext()->Trace(kTraceReasonTraceCommand); }
ZQ_COMMAND(do_Trace, kSafe);

// NO TRACE: the debug window goes out of sight and the process runs on untraced.
void do_NoTrace(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    context->HideDebugWindow();
    context->NoTrace();
}
ZQ_COMMAND(do_NoTrace, kMainOnly);
