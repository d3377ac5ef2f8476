// The interpreted-mode context: what a process holds for a database run in interpreted mode. It
// keeps the process's state and wraps one interpreted context, which runs everything.
#pragma once

#include "dbbinding/interface/VDBLanguageContext.h"

class VDBLanguageContext_interpreted;

class VDBLanguageContext_modeinterp : public VDBLanguageContext {
public:
    // The wrapped context is made by the root's interpreted root over the same base context and
    // parent; none when the root wraps none.
    VDBLanguageContext_modeinterp(VDBLanguageRoot* root, VDBBaseContext* base, VDBLanguageContext* parent);
    ~VDBLanguageContext_modeinterp() override;

    VDBLanguageContext* GetContext_interpreted() override;
    bool IsCompiled() const override { return false; }
    void SetDatabase(VZqDatabase* database) override;

    int16_t CheckErrorStack(bool callOnError) override;
    void ExecuteOnErrorCallback(int16_t code) override;
    void InitSystemVariables() override;
    bool GetCurrentMethodName(qov::VString& outName, bool withOwner, int32_t* outLine) override;
    void _Reinit() override;
    void AbortContext() override;
    void CancelAbortContext() override;

    VZqVariables* GetVariables(uint8_t scope, uint32_t stamp = 0) override;
    uint32_t GetCurrentStackStamp() const override;
    void PushFrame(cctLink* link) override;
    void PopFrame() override;
    cctLink* GetTopLink() const override;
    cctLink* GetLinkByStackStamp(uint32_t stamp) const override;
    int32_t GetCallDepth() const override;

    VDBBaseContext* GetBaseContext() const override;
    void SetBaseContext(VDBBaseContext* context) override;
    void GetFieldOfCurrentRecord(int16_t table, int16_t field, champvar& outValue, bool convert) override;
    int16_t SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value, int32_t charIndex,
                                    bool unicode) override;
    bool HasTableContext(int16_t table) override;

    int16_t Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode, int32_t count,
                    champvar* params) override;
    int16_t ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params, int16_t tableNumber = 0,
                                 int32_t eventCode = 0) override;
    int16_t ExecuteProjectMethod(const std::vector<Handle>* lines, const qov::VString& name, int32_t count,
                                 champvar* params, int32_t eventCode = 0) override;
    int16_t ExecuteMethodForEvent(const std::vector<Handle>* lines, const qov::VString& name, int16_t tableNumber,
                                  int32_t eventCode) override;
    int16_t ExecuteProjectMethod(const IDBMethodInfo* method, int32_t count, champvar* params) override;
    int16_t ExecuteCommand(runtimezqLink& link) override;
    int16_t ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode, champvar* result,
                           int32_t count = -1, champvar* params = nullptr) override;
    int16_t ExecuteFormulaInArbitraryStackFrame(cctLink* frame, Handle formula, champvar* result) override;

    qov::VRefPtr<VZqCachedFormula> GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                    bool restricted) override;

    champvar* AllocateChampvar() override;
    void FreeChampvar(champvar* cell) override;

protected:
    bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar& value, bool* typed,
                            bool* dimmed, uint32_t* valueStamp) override;
    int16_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value,
                               uint32_t options) override;
    int16_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t id, champvar* value) override;
    champvar* GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t id) override;
    VZqAttributedValue* GetContextVariableRecord(uint8_t scope, const uint8_t* name, uint32_t id,
                                                 VZqVariables** outTable) override;
    void SetNoValue(champvar& value) const override;
    void SetErrorVariable(int16_t code) override;
    void PopAllRecords() override;
    int16_t GetLegacyErrorNumber(const qov::VErrorContext* errors) const override;

private:
    VDBLanguageContext_interpreted* fInterpreted = nullptr;  // held
};
