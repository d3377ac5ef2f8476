// The interpreted language context: variables by scope, method and command runs.
#include "dbbinding/language/VDBLanguageContext_interpreted.h"

#include <cstdio>

#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/interface/IDBMethodInfo.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/VZqFormulaCache.h"
#include "language/syntax/VZqFormulaTokenizer.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/LanguageValue.h"
#include "language/values/VLanguageParameterList.h"
#include "network/VZqRequest.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

// A method does not start with less stack than this.
constexpr qov::sLONG8 kContextMethodStackGuard = 40960;

}  // namespace

VDBLanguageContext_interpreted::VDBLanguageContext_interpreted(VDBLanguageRoot* root, VDBLanguageContext* parentOwner,
                                                               bool preemptive)
    : VDBLanguageContext(root, parentOwner, preemptive)
{
}

VDBLanguageContext_interpreted::~VDBLanguageContext_interpreted()
{
    for (champvar* cell : fFreeCells)
        delete cell;
    qov::ReleaseRefCountable(&fProcessVariables);
    for (VZqVariables* spare : fSpareLocals)
        spare->Release();
    qov::ReleaseRefCountable(&fBaseContext);
}

void VDBLanguageContext_interpreted::SetErrorVariable(int16_t code)
{
    static const uint8_t kErrorName[] = {5, 'E', 'r', 'r', 'o', 'r'};
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = code;
    // The error is the process's: its top context holds the variable.
    GetParentOwner()->SetVariable(1, kErrorName, 0, &value, kSetValueConvert);
}

void VDBLanguageContext_interpreted::InitSystemVariables()
{
    static const struct {
        const uint8_t* name;
        uint8_t kind;
        int32_t value;
    } kSystem[] = {
        {reinterpret_cast<const uint8_t*>("\x02" "OK"), kCV_LongInt, 0},
        {reinterpret_cast<const uint8_t*>("\x08" "Document"), kCV_UnicodeText, 0},
        {reinterpret_cast<const uint8_t*>("\x0A" "FldDelimit"), kCV_LongInt, 9},
        {reinterpret_cast<const uint8_t*>("\x0A" "RecDelimit"), kCV_LongInt, 13},
        {reinterpret_cast<const uint8_t*>("\x05" "Error"), kCV_LongInt, 0},
    };
    VZqVariables* table = GetVariables(1);
    if (table == nullptr)
        return;
    for (const auto& variable : kSystem) {
        table->DefineVariable(GetNamesCollator(), variable.name, variable.kind, 0);
        if (variable.kind != kCV_LongInt)
            continue;
        champvar value{};
        value.typ = kCV_LongInt;
        value.longint = variable.value;
        SetVariable(1, variable.name, 0, &value, kSetValueConvert);
    }
}

// An error no on-error method takes is shown to the user; the method then goes on, unless the user
// chose to abort it. Without the program's dialog (the tools, the tests) nobody answers: the error
// is only reported and stays the process's error, which stops the method. An error the on-error
// method takes (or that the process keeps quiet) is copied for the error commands and becomes the
// process's error, handed to the on-error method when the caller asks; a caller that asks gets an
// aborted process when no method can take it.
int16_t VDBLanguageContext_interpreted::CheckErrorStack(bool callOnError)
{
    qov::VErrorContext* errors = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    if (errors == nullptr || errors->IsEmpty() || errors->GetLastError() == qov::VE_OK)
        return GetError();
    const bool report = !IsOnErrorCallbackEnabled() && !qov::VTask::IsCurrentDying() && !AreErrorsQuiet();
    if (report && GetErrorDialogRunner() == nullptr) {
        SetError(GetErrorZqFromErrorContext(errors));
        DisplayErrorDialog(this);
        return GetError();
    }
    int16_t code = 0;
    if (report) {
        DisplayErrorDialog(this);
        code = IsAborting() ? kErrAborted : 0;
    } else {
        code = CopyTaskErrorContext();
    }
    qov::VErrorTaskContext::GetCurrent().GetLastContext()->Flush();
    if (code != 0 || report)
        SetError(code);
    if (code == 0 || !callOnError)
        return code;
    if (IsOnErrorCallbackEnabled() && !IsAborting()) {
        ExecuteOnErrorCallback(code);
        SetError(0);
        return 0;
    }
    Abort(false);
    return kErrAborted;
}

int16_t VDBLanguageContext_interpreted::GetLegacyErrorNumber(const qov::VErrorContext* errors) const
{
    return GetErrorZqFromErrorContext(errors);
}

void VDBLanguageContext_interpreted::PopAllRecords()
{
    if (fBaseContext != nullptr)
        fBaseContext->PopAllRecords();
}

void VDBLanguageContext_interpreted::_Reinit()
{
    if (fBaseContext != nullptr)
        fBaseContext->Reinit();
    VDBLanguageContext::_Reinit();
}

void VDBLanguageContext_interpreted::_SetErrorVariables(int16_t code)
{
    SetErrorVariable(code);
    int32_t line = 0;
    qov::VString method;
    qov::VString formula;
    if (!fFrames.empty()) {
        const Frame& frame = fFrames.back();
        if (frame.method != nullptr)
            method = *frame.method;
        if (frame.link != nullptr) {
            line = frame.link->fLineNumber;
            if (frame.link->fLine != nullptr) {
                CTokens2Text writer(frame.link->fLine, nullptr, false, false, false);
                writer.GetText(formula);
            }
        }
    }
    static const uint8_t kLineName[] = {10, 'E', 'r', 'r', 'o', 'r', ' ', 'l', 'i', 'n', 'e'};
    static const uint8_t kMethodName[] = {12, 'E', 'r', 'r', 'o', 'r', ' ', 'm', 'e', 't', 'h', 'o', 'd'};
    static const uint8_t kFormulaName[] = {13, 'E', 'r', 'r', 'o', 'r', ' ', 'f', 'o', 'r', 'm', 'u', 'l', 'a'};
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = line;
    SetVariable(1, kLineName, 0, &value, kSetValueConvert);
    for (const auto& [name, text] : {std::pair{kMethodName, &method}, std::pair{kFormulaName, &formula}}) {
        VStringToCV(*text, value);
        SetVariable(1, name, 0, &value, kSetValueMove | kSetValueConvert);
        DisposeCV(value);
    }
}

// The on-error method runs with the error's variables set, disabled while it runs: an error of its
// own is shown and stops it, and is reported as its failure (-10532) rather than taken by it.
void VDBLanguageContext_interpreted::ExecuteOnErrorCallback(int16_t code)
{
    const qov::VString name = GetOnErrorCallback();
    if (name.IsEmpty() || IsExecutingOnErrorCallback())
        return;
    SetExecutingOnErrorCallback(true);
    SetOnErrorCallbackEnabled(false);
    const int16_t saved = GetError();
    SetPendingErrorCode(0);
    _SetErrorVariables(code);
    const int16_t result = ExecuteProjectMethod(name, -1, nullptr);
    if (result != 0 && result != kErrAborted)
        ThrowErrorZq(GetCurrentBlock(), kErrOnErrorMethodFailed, name);
    // What the method left on the error stack, its failure among it, is shown.
    DisplayErrorDialog(this);
    SetPendingErrorCode(saved);
    // The method may have installed another one, or none.
    SetOnErrorCallbackEnabled(!GetOnErrorCallback().IsEmpty());
    SetExecutingOnErrorCallback(false);
}

VZqVariables* VDBLanguageContext_interpreted::GetVariables(uint8_t scope, uint32_t stamp)
{
    switch (scope) {
        case 0:
            if (stamp == 0)
                return fFrames.empty() ? nullptr : _LocalsOf(fFrames.back());
            for (auto it = fFrames.rbegin(); it != fFrames.rend(); ++it)
                if (it->stamp == stamp)
                    return _LocalsOf(*it);
            return nullptr;
        case 1: {
            // The process variables are held by the interpreted context of the outermost owner:
            // this context, or the one its mode context wraps. A component's context has its own,
            // apart from its host's.
            VDBLanguageContext* outer = this;
            while (outer->GetOwnerContext() != nullptr)
                outer = outer->GetOwnerContext();
            VDBLanguageContext* holder = outer->GetContext_interpreted();
            if (holder != nullptr && holder != this)
                return holder->GetVariables(1, stamp);
            if (fProcessVariables == nullptr)
                fProcessVariables = new VZqVariables(GetRoot()->WithUnicode());
            return fProcessVariables;
        }
        case 2:
            return IsPreemptive() ? nullptr : GetRoot()->GetInterprocessVariables();
        default:
            return nullptr;
    }
}

void VDBLanguageContext_interpreted::SetNoValue(champvar& value) const
{
    value.typ = kCV_Undefined;
    value.flags = 0;
}

// The id is a frame stamp for a local variable; the other scopes have one table in the context.
bool VDBLanguageContext_interpreted::GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                        champvar& value, bool* typed, bool* dimmed,
                                                        uint32_t* valueStamp)
{
    VZqVariables* table = GetVariables(scope, scope == 0 ? stamp : 0);
    if (table == nullptr) {
        SetNoValue(value);
        if (typed != nullptr)
            *typed = true;
        return false;
    }
    return table->GetValue(GetNamesCollator(), name, &value, typed, dimmed, valueStamp);
}

int16_t VDBLanguageContext_interpreted::SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                           champvar* value, uint32_t options)
{
    VZqVariables* table = GetVariables(scope, scope == 0 ? stamp : 0);
    if (table == nullptr)
        return -1;
    return table->SetValue(GetNamesCollator(), name, value, options);
}

int16_t VDBLanguageContext_interpreted::ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                               champvar* value)
{
    VZqVariables* table = GetVariables(scope, scope == 0 ? stamp : 0);
    if (table == nullptr)
        return -1;
    return table->ReplaceValue(GetNamesCollator(), name, value);
}

champvar* VDBLanguageContext_interpreted::GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp)
{
    VZqAttributedValue* record = GetContextVariableRecord(scope, name, stamp, nullptr);
    return record != nullptr ? &record->value : nullptr;
}

VZqAttributedValue* VDBLanguageContext_interpreted::GetContextVariableRecord(uint8_t scope, const uint8_t* name,
                                                                            uint32_t stamp, VZqVariables** outTable)
{
    VZqVariables* table = GetVariables(scope, scope == 0 ? stamp : 0);
    if (outTable != nullptr)
        *outTable = table;
    if (table == nullptr)
        return nullptr;
    // The exact spelling first: the names collator is only needed when it misses.
    VZqAttributedValue* record = table->FindIndexed(name);
    return record != nullptr ? record : table->GetVariableAttributedValue(GetNamesCollator(), name);
}

bool VDBLanguageContext_interpreted::GetCurrentMethodName(qov::VString& outName, bool /*withOwner*/,
                                                          int32_t* outLine)
{
    outName.Clear();
    if (outLine != nullptr)
        *outLine = 0;
    if (fFrames.empty())
        return false;
    if (fFrames.back().method != nullptr)
        outName = *fFrames.back().method;
    if (outLine != nullptr && fFrames.back().link != nullptr)
        *outLine = fFrames.back().link->fLineNumber;
    return true;
}

// A method's locals table is made (or taken from the spare ones) when something first asks for
// it: a method that has no local variable, as many called in loops or recursions have not, costs
// none. Whoever asks gets it, as if it had been there from the method's start.
VZqVariables* VDBLanguageContext_interpreted::_LocalsOf(Frame& frame)
{
    if (frame.locals != nullptr)
        return frame.locals;
    VZqVariables* locals = nullptr;
    if (!fSpareLocals.empty()) {
        locals = fSpareLocals.back();
        fSpareLocals.pop_back();
    }
    if (locals == nullptr || locals->IsUnicode() != GetRoot()->WithUnicode()) {
        qov::ReleaseRefCountable(&locals);
        locals = new VZqVariables(GetRoot()->WithUnicode());
    }
    frame.locals = locals;
    return locals;
}

void VDBLanguageContext_interpreted::PushFrame(cctLink* link)
{
    fFrames.push_back(Frame{link, nullptr, fNextStamp++});
}

void VDBLanguageContext_interpreted::PopFrame()
{
    if (fFrames.empty())
        return;
    // A table that nothing else holds (no pointer to one of its variables, say) is emptied and
    // kept for the next method; its variables are freed now, as when it is released.
    VZqVariables* locals = fFrames.back().locals;
    if (locals != nullptr && fSpareLocals.size() < kSpareLocalsKept && locals->GetRefCount() == 1) {
        locals->Clear();
        fSpareLocals.push_back(locals);
    } else if (locals != nullptr) {
        locals->Release();
    }
    fFrames.pop_back();
}

// Records live in the table contexts of a base context; a language context gets one once the process
// opens a database. Until then no field has a current record to read.
void VDBLanguageContext_interpreted::SetBaseContext(VDBBaseContext* context)
{
    qov::CopyRefCountable(&fBaseContext, context);
}

namespace {

// The table context of a table in the base context, created on first use; none without one.
VDBTableContext* CurrentRecordTableContext(VDBBaseContext* base, int16_t table)
{
    return base != nullptr && table > 0 ? base->GetTableContext(table, true) : nullptr;
}

}  // namespace

void VDBLanguageContext_interpreted::GetFieldOfCurrentRecord(int16_t table, int16_t field, champvar& outValue,
                                                             bool convert)
{
    outValue.typ = kCV_Undefined;
    outValue.flags = 0;
    VDBTableContext* tableContext = CurrentRecordTableContext(GetBaseContext(), table);
    if (tableContext != nullptr && tableContext->GetCurrentRecord() != nullptr)
        tableContext->GetCurrentRecord()->GetFieldValue(field, convert, &outValue);
}

bool VDBLanguageContext_interpreted::HasTableContext(int16_t table)
{
    return CurrentRecordTableContext(GetBaseContext(), table) != nullptr;
}

int16_t VDBLanguageContext_interpreted::SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value,
                                                                int32_t charIndex, bool /*unicode*/)
{
    // Without a base context there is no current record: the write fails, never silently.
    VDBTableContext* tableContext = CurrentRecordTableContext(GetBaseContext(), table);
    VDBRecord* record = tableContext != nullptr ? tableContext->GetCurrentRecord() : nullptr;
    if (record == nullptr)
        return -1;
    const int16_t status = charIndex > 0 ? record->SetFieldIndexedValue(field, charIndex, value, false)
                                         : record->SetFieldValue(field, value, 0);
    if (status == eDSNoError || status == eDSIndexOutOfRange)
        return status;
    return status == eDSNoValue ? int16_t(-1) : int16_t(-2);
}

int16_t VDBLanguageContext_interpreted::Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode,
                                    int32_t count, champvar* params)
{
    return _Run(lines, tableNumber, eventCode, count, params, nullptr);
}

int16_t VDBLanguageContext_interpreted::_Run(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode,
                                             int32_t count, champvar* params, const qov::VString* method)
{
    // A method called from a method of this process runs on its caller's task and stack: the
    // stack floor the caller's run found serves this one too (and only then).
    qov::VTask* const task = qov::VTask::GetCurrent();
    const cctLink* caller = fFrames.empty() ? nullptr : fFrames.back().link;
    const char* floor = caller != nullptr && caller->fTask == task ? caller->fStackFloor : nullptr;
    if (GetFreeStack(floor) < kContextMethodStackGuard) {
        // The stack alert: the run is refused, never started on a stack that cannot hold it.
        ThrowErrorZq(GetCurrentBlock(), kErrStackFull);
        DisplayErrorDialog(this);
        SetError(kErrStackFull);
        return -9996;
    }
    if (lines == nullptr || lines->empty()) {
        SetError(0);
        return 0;
    }
    calcblock block(this, count, params);
    block.SetTableNumber(int16_t(tableNumber < 0 ? -tableNumber : tableNumber));
    block.SetEventCode(eventCode);
    cctLink link(this, &block, lines);
    link.fStackFloor = floor;
    link.fTask = task;
    // A method called from a method of the same context finds it current already: the process's
    // data is only written when the current context changes.
    VDBLanguageContext* previousCurrent = GetCurrent();
    if (previousCurrent != this)
        SetCurrent(this);
    PushFrame(&link);
    if (method != nullptr)
        fFrames.back().method = method;
    calcblock* previous = SwapCalcBlock(&block);
    const int16_t result = cct_interpreted(link);
    SwapCalcBlock(previous);
    PopFrame();
    if (previousCurrent != this || GetCurrent() != this)
        SetCurrent(previousCurrent);
    ThrowPendingErrorsIfNecessary();
    return result;
}

int16_t VDBLanguageContext_interpreted::ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params,
                                                             int16_t tableNumber, int32_t eventCode)
{
    int32_t index = -1;
    const std::vector<Handle>* lines = FindCalledMethod(name, index);
    VDBLanguageContext* runIn = lines != nullptr ? GetCalledMethodContext(index) : nullptr;
    if (runIn == nullptr) {
        ThrowErrorZq(GetCurrentBlock(), kErrMethodNotFound, name);
        return CheckErrorStack(false);
    }
    // A method another database of the process shares runs in that database's context, for the
    // same event; the table numbers are this database's, so it runs on none there.
    if (index >= 0)
        return runIn->ExecuteProjectMethod(lines, name, count, params, eventCode);
    return _Run(lines, tableNumber, eventCode, count, params, &name);
}

int16_t VDBLanguageContext_interpreted::ExecuteProjectMethod(const std::vector<Handle>* lines, const qov::VString& name,
                                                             int32_t count, champvar* params, int32_t eventCode)
{
    return _Run(lines, 0, eventCode, count, params, &name);
}

int16_t VDBLanguageContext_interpreted::ExecuteMethodForEvent(const std::vector<Handle>* lines, const qov::VString& name,
                                                              int16_t tableNumber, int32_t eventCode)
{
    return _Run(lines, tableNumber, eventCode, -1, nullptr, &name);
}

// The tokens are loaded afresh for the run and held until it returns; the run reads their lines
// in place.
int16_t VDBLanguageContext_interpreted::ExecuteProjectMethod(const IDBMethodInfo* method, int32_t count,
                                                             champvar* params)
{
    qov::VString name;
    if (method != nullptr)
        method->GetMethodName(name);
    VZqDatabase* database = GetDatabase();
    int16_t error = 0;
    // A method that runs on the server, for a database that is a client of one, goes there: its
    // tokens are not loaded here.
    if (method != nullptr && !method->IsMethodTrashed() && database != nullptr && method->IsExecutedOnServer() &&
        database->IsRemote()) {
        const int16_t code = ExecuteProjectMethodOnServer(method->GetMethodID(), count, params);
        if (code != 0) {
            ThrowErrorZq(GetCurrentBlock(), code, name);
            SetError(code);
        }
        return code;
    }
    VZqTokens* tokens = (method == nullptr || method->IsMethodTrashed() || database == nullptr)
                            ? nullptr
                            : database->LoadTokens(method->GetMethodID(), &error);
    if (tokens == nullptr) {
        ThrowErrorZq(GetCurrentBlock(), kErrMethodNotFound, name);
        SetError(kErrMethodNotFound);
        return kErrMethodNotFound;
    }

    std::vector<Handle> lines;
    lines.reserve(size_t(tokens->GetCount()));
    for (int32_t n = 1; n <= tokens->GetCount(); ++n)
        lines.push_back(tokens->GetLine(n));
    const int16_t result = _Run(&lines, 0, 0, count, params, &name);
    tokens->Release();
    return result;
}

namespace {

// The request that runs a project method on the server.
constexpr int16_t kRequestExecuteMethodOnServer = 66;

}  // namespace

int16_t VDBLanguageContext_interpreted::ExecuteProjectMethodOnServer(int32_t methodID, int32_t count,
                                                                     champvar* params)
{
    if (count < 0 || params == nullptr)
        count = 0;
    // The list holds copies: the caller's array stays the caller's. $0 keeps its kind, so that the
    // reply's result is converted to it.
    VLanguageParameterList list(count + 1);
    for (int32_t i = 0; i <= count && params != nullptr; ++i) {
        champvar copy;
        copy.typ = kCV_Undefined;
        copy.flags = 0;
        if (copycv(params[i], copy))
            list.SetValue(i, copy);
    }
    VDBLanguageContext* owner = GetOwnerContext() != nullptr ? GetOwnerContext() : this;
    StZqRequest request(kRequestExecuteMethodOnServer);
    qov::VStream* out = request->GetOutputStream();
    qov::VString databaseID;
    if (GetDatabase() != nullptr)
        GetDatabase()->GetID(databaseID);
    out->PutValue(databaseID, true);
    out->PutLong(methodID);
    list.WriteParamsToStream(*out, owner);
    request->Send();
    const int16_t error = request->GetErrorZq();
    if (error != 0)
        return error;
    qov::VStream* in = request->GetInputStream();
    if (list.ReadResultFromStream(*in) == qov::VE_OK)
        list.ReadPointerValuesFromStream(*in, owner);
    if (params != nullptr && list.GetCount() > 0) {
        champvar& result = list.GetValues()[0];
        DisposeCV(params[0]);
        copy2cv(result, params[0]);
        result.typ = kCV_Undefined;
        result.flags = 0;
    }
    return 0;
}

int16_t VDBLanguageContext_interpreted::ExecuteCommand(runtimezqLink& link)
{
    VLegacyLanguage* language = VLegacyLanguage::Get();
    const int32_t number = link.fCommand;
    const bool logged = LogCommand(number);
    if (language == nullptr || number < 1 || number > int32_t(language->GetJumpTable(IsPreemptive()).size())) {
        zsyntax(kErrCommandNotImplemented, link);
    } else {
        language->GetJumpTable(IsPreemptive())[size_t(number - 1)](link);
    }
    if (logged)
        EndLogCommand();
    return CheckErrorStack(false);
}

int16_t VDBLanguageContext_interpreted::ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode,
                                                       champvar* result, int32_t count, champvar* params)
{
    calcblock block(this, count, params);
    block.SetTableNumber(int16_t(tableNumber < 0 ? -tableNumber : tableNumber));
    block.SetEventCode(eventCode);
    calcblock* previous = SwapCalcBlock(&block);
    calculLink evaluator(&block, formula);
    const int16_t code = evaluator.Execute(result);
    SwapCalcBlock(previous);
    return code;
}

cctLink* VDBLanguageContext_interpreted::GetLinkByStackStamp(uint32_t stamp) const
{
    for (auto frame = fFrames.rbegin(); frame != fFrames.rend(); ++frame) {
        if (frame->stamp == stamp)
            return frame->link;
    }
    return nullptr;
}

int16_t VDBLanguageContext_interpreted::ExecuteFormulaInArbitraryStackFrame(cctLink* frame, Handle formula,
                                                                           champvar* result)
{
    if (frame == nullptr)
        return 0;
    size_t index = 0;
    while (index < fFrames.size() && fFrames[index].link != frame)
        ++index;
    if (index == fFrames.size() || frame->fBlock == nullptr)
        return 0;
    // The frames above it wait aside; the frame's locals are then the ones the local scope reaches.
    std::vector<Frame> above(std::make_move_iterator(fFrames.begin() + long(index) + 1),
                             std::make_move_iterator(fFrames.end()));
    fFrames.resize(index + 1);
    calcblock* previous = SwapCalcBlock(frame->fBlock);
    int16_t code;
    {
        calculLink evaluator(frame->fBlock, formula);
        code = evaluator.Execute(result);
    }
    SwapCalcBlock(previous);
    // Frames the formula itself pushed and left (none when it ran to its end) go before the rest is
    // put back.
    while (fFrames.size() > index + 1)
        PopFrame();
    for (Frame& kept : above)
        fFrames.push_back(std::move(kept));
    return code;
}

champvar* VDBLanguageContext_interpreted::AllocateChampvar()
{
    champvar* cell;
    if (!fFreeCells.empty()) {
        cell = fFreeCells.back();
        fFreeCells.pop_back();
    } else {
        cell = new champvar;
    }
    cell->typ = kCV_Undefined;
    cell->flags = 0;
    return cell;
}

void VDBLanguageContext_interpreted::FreeChampvar(champvar* cell)
{
    if (cell == nullptr)
        return;
    if (fFreeCells.size() < 20)
        fFreeCells.push_back(cell);
    else
        delete cell;
}

// The cache follows the root's setting at every use: created on first need, resized when the
// setting changed, dropped when it went back to 0. Formulas handed out stay valid for their holders
// even when the cache drops them.
qov::VRefPtr<VZqCachedFormula> VDBLanguageContext_interpreted::GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                                    bool restricted)
{
    const int32_t size = GetParentOwner()->GetRoot()->GetFormulaCacheSize();
    if (size <= 0) {
        fFormulaCache.reset();
        return qov::VRefPtr<VZqCachedFormula>();
    }
    if (fFormulaTokenizer == nullptr)
        fFormulaTokenizer = std::make_unique<VZqFormulaTokenizer>();
    if (fFormulaCache == nullptr)
        fFormulaCache = std::make_unique<VZqFormulaCache>(nullptr, size, 0, fFormulaTokenizer.get());
    else
        fFormulaCache->Resize(size);
    return fFormulaCache->GetFormula(table, text, restricted);
}
