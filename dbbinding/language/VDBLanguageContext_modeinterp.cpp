// The interpreted-mode context: the process's state lives here (the wrapped context's top context
// is this one); every operation of the kind goes to the interpreted context.
#include "dbbinding/language/VDBLanguageContext_modeinterp.h"

#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"

VDBLanguageContext_modeinterp::VDBLanguageContext_modeinterp(VDBLanguageRoot* root, VDBBaseContext* base,
                                                             VDBLanguageContext* parent)
    : VDBLanguageContext(root, parent)
{
    VDBLanguageRoot* interpretedRoot = root->GetRoot_interpreted();
    VDBLanguageContext* context = interpretedRoot != nullptr ? interpretedRoot->DoCreateContext(base, parent) : nullptr;
    if (context == nullptr)
        return;
    fInterpreted = static_cast<VDBLanguageContext_interpreted*>(context->GetContext_interpreted());
    fInterpreted->SetOwnerContext(this);
}

VDBLanguageContext_modeinterp::~VDBLanguageContext_modeinterp()
{
    if (fInterpreted == nullptr)
        return;
    fInterpreted->SetOwnerContext(nullptr);
    qov::ReleaseRefCountable(&fInterpreted);
}

VDBLanguageContext* VDBLanguageContext_modeinterp::GetContext_interpreted() { return fInterpreted; }

void VDBLanguageContext_modeinterp::SetDatabase(VZqDatabase* database)
{
    VDBLanguageContext::SetDatabase(database);
    fInterpreted->SetDatabase(database);
}

int16_t VDBLanguageContext_modeinterp::CheckErrorStack(bool callOnError)
{
    return fInterpreted->CheckErrorStack(callOnError);
}

void VDBLanguageContext_modeinterp::ExecuteOnErrorCallback(int16_t code) { fInterpreted->ExecuteOnErrorCallback(code); }

void VDBLanguageContext_modeinterp::InitSystemVariables() { fInterpreted->InitSystemVariables(); }

bool VDBLanguageContext_modeinterp::GetCurrentMethodName(qov::VString& outName, bool withOwner, int32_t* outLine)
{
    return fInterpreted->GetCurrentMethodName(outName, withOwner, outLine);
}

void VDBLanguageContext_modeinterp::_Reinit()
{
    fInterpreted->_Reinit();
    VDBLanguageContext::_Reinit();
}

void VDBLanguageContext_modeinterp::AbortContext() { fInterpreted->AbortContext(); }

void VDBLanguageContext_modeinterp::CancelAbortContext() { fInterpreted->CancelAbortContext(); }

VZqVariables* VDBLanguageContext_modeinterp::GetVariables(uint8_t scope, uint32_t stamp)
{
    return fInterpreted->GetVariables(scope, stamp);
}

bool VDBLanguageContext_modeinterp::GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t id,
                                                       champvar& value, bool* typed, bool* dimmed,
                                                       uint32_t* valueStamp)
{
    return fInterpreted->GetContextVariable(scope, name, id, value, typed, dimmed, valueStamp);
}

int16_t VDBLanguageContext_modeinterp::SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t id,
                                                          champvar* value, uint32_t options)
{
    return fInterpreted->SetContextVariable(scope, name, id, value, options);
}

int16_t VDBLanguageContext_modeinterp::ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t id,
                                                              champvar* value)
{
    return fInterpreted->ReplaceContextVariable(scope, name, id, value);
}

champvar* VDBLanguageContext_modeinterp::GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t id)
{
    return fInterpreted->GetContextVariableValue(scope, name, id);
}

VZqAttributedValue* VDBLanguageContext_modeinterp::GetContextVariableRecord(uint8_t scope, const uint8_t* name,
                                                                            uint32_t id, VZqVariables** outTable)
{
    return fInterpreted->GetContextVariableRecord(scope, name, id, outTable);
}

void VDBLanguageContext_modeinterp::SetNoValue(champvar& value) const { fInterpreted->SetNoValue(value); }

uint32_t VDBLanguageContext_modeinterp::GetCurrentStackStamp() const { return fInterpreted->GetCurrentStackStamp(); }

void VDBLanguageContext_modeinterp::PushFrame(cctLink* link) { fInterpreted->PushFrame(link); }

void VDBLanguageContext_modeinterp::PopFrame() { fInterpreted->PopFrame(); }

cctLink* VDBLanguageContext_modeinterp::GetTopLink() const { return fInterpreted->GetTopLink(); }

int32_t VDBLanguageContext_modeinterp::GetCallDepth() const { return fInterpreted->GetCallDepth(); }

cctLink* VDBLanguageContext_modeinterp::GetLinkByStackStamp(uint32_t stamp) const
{
    return fInterpreted->GetLinkByStackStamp(stamp);
}

VDBBaseContext* VDBLanguageContext_modeinterp::GetBaseContext() const { return fInterpreted->GetBaseContext(); }

void VDBLanguageContext_modeinterp::SetBaseContext(VDBBaseContext* context) { fInterpreted->SetBaseContext(context); }

void VDBLanguageContext_modeinterp::GetFieldOfCurrentRecord(int16_t table, int16_t field, champvar& outValue,
                                                            bool convert)
{
    fInterpreted->GetFieldOfCurrentRecord(table, field, outValue, convert);
}

bool VDBLanguageContext_modeinterp::HasTableContext(int16_t table)
{
    return fInterpreted->HasTableContext(table);
}

int16_t VDBLanguageContext_modeinterp::SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value,
                                                               int32_t charIndex, bool unicode)
{
    return fInterpreted->SetFieldOfCurrentRecord(table, field, value, charIndex, unicode);
}

int16_t VDBLanguageContext_modeinterp::Execute(const std::vector<Handle>* lines, int16_t tableNumber,
                                               int32_t eventCode, int32_t count, champvar* params)
{
    return fInterpreted->Execute(lines, tableNumber, eventCode, count, params);
}

int16_t VDBLanguageContext_modeinterp::ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params,
                                                            int16_t tableNumber, int32_t eventCode)
{
    return fInterpreted->ExecuteProjectMethod(name, count, params, tableNumber, eventCode);
}

int16_t VDBLanguageContext_modeinterp::ExecuteProjectMethod(const std::vector<Handle>* lines,
                                                            const qov::VString& name, int32_t count,
                                                            champvar* params, int32_t eventCode)
{
    return fInterpreted->ExecuteProjectMethod(lines, name, count, params, eventCode);
}

int16_t VDBLanguageContext_modeinterp::ExecuteMethodForEvent(const std::vector<Handle>* lines,
                                                             const qov::VString& name, int16_t tableNumber,
                                                             int32_t eventCode)
{
    return fInterpreted->ExecuteMethodForEvent(lines, name, tableNumber, eventCode);
}

int16_t VDBLanguageContext_modeinterp::ExecuteProjectMethod(const IDBMethodInfo* method, int32_t count,
                                                            champvar* params)
{
    return fInterpreted->ExecuteProjectMethod(method, count, params);
}

int16_t VDBLanguageContext_modeinterp::ExecuteCommand(runtimezqLink& link) { return fInterpreted->ExecuteCommand(link); }

int16_t VDBLanguageContext_modeinterp::ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode,
                                                      champvar* result, int32_t count, champvar* params)
{
    return fInterpreted->ExecuteFormula(formula, tableNumber, eventCode, result, count, params);
}

int16_t VDBLanguageContext_modeinterp::ExecuteFormulaInArbitraryStackFrame(cctLink* frame, Handle formula,
                                                                          champvar* result)
{
    return fInterpreted->ExecuteFormulaInArbitraryStackFrame(frame, formula, result);
}

qov::VRefPtr<VZqCachedFormula> VDBLanguageContext_modeinterp::GetCachedFormula(VDBZqTableProxy* table,
                                                                               const qov::VString& text,
                                                                               bool restricted)
{
    return fInterpreted->GetCachedFormula(table, text, restricted);
}

champvar* VDBLanguageContext_modeinterp::AllocateChampvar() { return fInterpreted->AllocateChampvar(); }

void VDBLanguageContext_modeinterp::FreeChampvar(champvar* cell) { fInterpreted->FreeChampvar(cell); }

void VDBLanguageContext_modeinterp::SetErrorVariable(int16_t code) { fInterpreted->SetErrorVariable(code); }

void VDBLanguageContext_modeinterp::PopAllRecords() { fInterpreted->PopAllRecords(); }

int16_t VDBLanguageContext_modeinterp::GetLegacyErrorNumber(const qov::VErrorContext* errors) const
{
    return fInterpreted->GetLegacyErrorNumber(errors);
}
