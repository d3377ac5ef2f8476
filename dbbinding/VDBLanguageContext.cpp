// The language context: pending errors, variables by scope, method and command runs.
#include "dbbinding/VDBLanguageContext.h"

#include <cstdio>

#include "dbbinding/VDBLanguageRoot.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/interpreter/runtimezqLink.h"
#include "language/syntax/VZqFormulaCache.h"
#include "language/syntax/VZqFormulaTokenizer.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

// A method does not start with less stack than this.
constexpr qov::sLONG8 kContextMethodStackGuard = 40960;

qov::VTaskDataKey ContextCurrentKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

}  // namespace

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner, bool preemptive)
    : fRoot(qov::RetainRefCountable(root)), fParentOwner(parentOwner), fPreemptive(preemptive)
{
}

VDBLanguageContext::~VDBLanguageContext()
{
    for (champvar* cell : fFreeCells)
        delete cell;
    qov::ReleaseRefCountable(&fProcessVariables);
    qov::ReleaseRefCountable(&fRoot);
    if (GetCurrent() == this)
        SetCurrent(nullptr);
}

VDBLanguageContext* VDBLanguageContext::GetCurrent()
{
    return static_cast<VDBLanguageContext*>(qov::VTask::GetCurrentData(ContextCurrentKey()));
}

void VDBLanguageContext::SetCurrent(VDBLanguageContext* context)
{
    qov::VTask::SetCurrentData(ContextCurrentKey(), context);
}

void VDBLanguageContext::SetError(int16_t code)
{
    VDBLanguageContext* top = GetParentOwner();
    top->fError = code;
    // The Error system variable of the process takes each error raised. Clearing the pending error
    // (as every method start does) leaves it alone, so that the on-error method can read it.
    static const uint8_t kErrorName[] = {5, 'E', 'r', 'r', 'o', 'r'};
    if (code != 0) {
        champvar value;
        value.typ = kCV_LongInt;
        value.flags = 0;
        value.longint = code;
        SetVariable(1, kErrorName, 0, &value, kSetValueConvert);
    }
}

void VDBLanguageContext::Abort(bool abort)
{
    VDBLanguageContext* top = GetParentOwner();
    top->fAborting = abort;
    if (abort && top->fError == 0)
        SetError(-1000);
}

int16_t VDBLanguageContext::CheckErrorStack(bool callOnError)
{
    qov::VErrorContext* errors = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    if (errors->IsEmpty())
        return GetError();
    const int16_t code = GetErrorZqFromErrorContext(errors);
    SetError(code);
    if (!IsOnErrorCallbackEnabled() && !qov::VTask::IsCurrentDying()) {
        // No on-error method takes the error: it is shown and the method is aborted.
        DisplayErrorDialog(this);
        return GetError();
    }
    errors->Flush();
    if (callOnError && IsOnErrorCallbackEnabled() && !IsAborting()) {
        ExecuteOnErrorCallback(code);
        SetError(0);
        return 0;
    }
    return code;
}

void VDBLanguageContext::CheckTaskThingsToDo()
{
    if (qov::VTask::IsCurrentDying())
        Abort(true);
}

void VDBLanguageContext::ExecuteOnErrorCallback(int16_t code)
{
    VDBLanguageContext* top = GetParentOwner();
    const qov::VString name = top->fOnErrorMethod;
    if (name.IsEmpty() || top->fInOnError)
        return;
    // The method sees the pending code in Error; its own errors do not call it again.
    top->fInOnError = true;
    const int16_t saved = top->fError;
    top->fError = 0;
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = code;
    static const uint8_t kErrorName[] = {5, 'E', 'r', 'r', 'o', 'r'};
    SetVariable(1, kErrorName, 0, &value, kSetValueConvert);
    ExecuteProjectMethod(name, -1, nullptr);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    top->fError = saved;
    top->fInOnError = false;
}

calcblock* VDBLanguageContext::SwapCalcBlock(calcblock* block)
{
    VDBLanguageContext* top = GetParentOwner();
    calcblock* previous = top->fBlock;
    top->fBlock = block;
    return previous;
}

const qov::VCollator* VDBLanguageContext::GetNamesCollator() const
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

VZqVariables* VDBLanguageContext::GetVariables(uint8_t scope, uint32_t stamp)
{
    switch (scope) {
        case 0:
            if (stamp == 0)
                return fFrames.empty() ? nullptr : fFrames.back().locals;
            for (auto it = fFrames.rbegin(); it != fFrames.rend(); ++it)
                if (it->stamp == stamp)
                    return it->locals;
            return nullptr;
        case 1: {
            VDBLanguageContext* top = GetParentOwner();
            if (top->fProcessVariables == nullptr)
                top->fProcessVariables = new VZqVariables(fRoot->WithUnicode());
            return top->fProcessVariables;
        }
        case 2:
            return fPreemptive ? nullptr : fRoot->GetInterprocessVariables();
        default:
            return nullptr;
    }
}

bool VDBLanguageContext::GetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar& value, bool* typed,
                                     bool* dimmed, uint32_t* valueStamp)
{
    VZqVariables* table = GetVariables(scope, stamp);
    if (table == nullptr) {
        value.typ = kCV_Undefined;
        value.flags = 0;
        return false;
    }
    return table->GetValue(GetNamesCollator(), name, &value, typed, dimmed, valueStamp);
}

int16_t VDBLanguageContext::SetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value,
                                        uint32_t options)
{
    VZqVariables* table = GetVariables(scope, stamp);
    if (table == nullptr)
        return -1;
    return table->SetValue(GetNamesCollator(), name, value, options);
}

int16_t VDBLanguageContext::ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value)
{
    VZqVariables* table = GetVariables(scope, stamp);
    if (table == nullptr)
        return -1;
    return table->ReplaceValue(GetNamesCollator(), name, value);
}

champvar* VDBLanguageContext::GetVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp)
{
    VZqAttributedValue* record = GetVariableRecord(scope, name, stamp);
    return record != nullptr ? &record->value : nullptr;
}

VZqAttributedValue* VDBLanguageContext::GetVariableRecord(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                          VZqVariables** outTable)
{
    VZqVariables* table = GetVariables(scope, stamp);
    if (outTable != nullptr)
        *outTable = table;
    if (table == nullptr)
        return nullptr;
    // The exact spelling first: the names collator is only needed when it misses.
    VZqAttributedValue* record = table->FindIndexed(name);
    return record != nullptr ? record : table->GetVariableAttributedValue(GetNamesCollator(), name);
}

void VDBLanguageContext::PushFrame(cctLink* link)
{
    fFrames.push_back(Frame{link, new VZqVariables(fRoot->WithUnicode()), fNextStamp++});
}

void VDBLanguageContext::PopFrame()
{
    if (fFrames.empty())
        return;
    fFrames.back().locals->Release();
    fFrames.pop_back();
}

int16_t VDBLanguageContext::Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode,
                                    int32_t count, champvar* params)
{
    if (qov::VTask::GetCurrentFreeStackSize() < kContextMethodStackGuard) {
        // The stack alert: the run is refused, never started on a stack that cannot hold it.
        ThrowErrorZq(GetCurrentBlock(), -9996);
        DisplayErrorDialog(this);
        SetError(-9996);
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
    VDBLanguageContext* previousCurrent = GetCurrent();
    SetCurrent(this);
    PushFrame(&link);
    calcblock* previous = SwapCalcBlock(&block);
    const int16_t result = cct_interpreted(link);
    SwapCalcBlock(previous);
    PopFrame();
    SetCurrent(previousCurrent);
    return result;
}

int16_t VDBLanguageContext::ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params)
{
    const std::vector<Handle>* lines = fRoot->FindProjectMethod(name);
    if (lines == nullptr) {
        ThrowErrorZq(GetCurrentBlock(), -10508, name);
        return CheckErrorStack(false);
    }
    return Execute(lines, 0, 0, count, params);
}

int16_t VDBLanguageContext::ExecuteCommand(runtimezqLink& link)
{
    VLegacyLanguage* language = VLegacyLanguage::Get();
    const int32_t number = link.fCommand;
    if (language == nullptr || number < 1 || number > int32_t(language->GetJumpTable(fPreemptive).size())) {
        zsyntax(33, link);
    } else {
        language->GetJumpTable(fPreemptive)[size_t(number - 1)](link);
    }
    return CheckErrorStack(false);
}

champvar* VDBLanguageContext::AllocateChampvar()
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

void VDBLanguageContext::FreeChampvar(champvar* cell)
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
qov::VRefPtr<VZqCachedFormula> VDBLanguageContext::GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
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
