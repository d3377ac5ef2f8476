// The interpreted language context: the variable tables of the process and its call frames, method
// runs through the statement loop, commands through the language object's jump tables.
#pragma once

#include <memory>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "platform/fundo/strings/VString.h"

class VZqFormulaCache;
class VZqFormulaTokenizer;

class VDBLanguageContext_interpreted : public VDBLanguageContext {
public:
    explicit VDBLanguageContext_interpreted(VDBLanguageRoot* root, VDBLanguageContext* parentOwner = nullptr,
                                            bool preemptive = false);
    ~VDBLanguageContext_interpreted() override;

    bool IsCompiled() const override { return false; }
    VDBLanguageContext* GetContext_interpreted() override { return this; }

    int16_t CheckErrorStack(bool callOnError) override;
    void _Reinit() override;
    void ExecuteOnErrorCallback(int16_t code) override;
    void InitSystemVariables() override;
    bool GetCurrentMethodName(qov::VString& outName, bool withOwner, int32_t* outLine) override;

    VZqVariables* GetVariables(uint8_t scope, uint32_t stamp = 0) override;
    uint32_t GetCurrentStackStamp() const override { return fFrames.empty() ? 0 : fFrames.back().stamp; }
    void PushFrame(cctLink* link) override;
    void PopFrame() override;
    cctLink* GetTopLink() const override { return fFrames.empty() ? nullptr : fFrames.back().link; }
    cctLink* GetLinkByStackStamp(uint32_t stamp) const override;
    int32_t GetCallDepth() const override { return int32_t(fFrames.size()); }

    VDBBaseContext* GetBaseContext() const override { return fBaseContext; }
    // The context holds one reference on its base context.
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
    // Runs a project method of the database on the server (request 66): the database's id text,
    // the method id and the parameters ($1 to $count, pointers resolved) go out; when the server
    // answers without error, $0 and the variables the pointer parameters name take the reply's
    // values. The request's error as a language number: 0, or -1 without a server connection.
    int16_t ExecuteProjectMethodOnServer(int32_t methodID, int32_t count, champvar* params);
    int16_t ExecuteCommand(runtimezqLink& link) override;
    int16_t ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode, champvar* result,
                           int32_t count = -1, champvar* params = nullptr) override;
    int16_t ExecuteFormulaInArbitraryStackFrame(cctLink* frame, Handle formula, champvar* result) override;

    qov::VRefPtr<VZqCachedFormula> GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                    bool restricted) override;

    champvar* AllocateChampvar() override;
    void FreeChampvar(champvar* cell) override;

protected:
    bool GetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar& value, bool* typed,
                            bool* dimmed, uint32_t* valueStamp) override;
    int16_t SetContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value,
                               uint32_t options) override;
    int16_t ReplaceContextVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value) override;
    champvar* GetContextVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp) override;
    VZqAttributedValue* GetContextVariableRecord(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                 VZqVariables** outTable) override;
    void SetNoValue(champvar& value) const override;
    void SetErrorVariable(int16_t code) override;
    void PopAllRecords() override;
    int16_t GetLegacyErrorNumber(const qov::VErrorContext* errors) const override;

private:
    // The interpreted-mode context forwards to the kind's own parts.
    friend class VDBLanguageContext_modeinterp;

    struct Frame {
        cctLink* link;
        VZqVariables* locals;
        uint32_t stamp;
        // The name of the project method the frame runs, as the run was given it (the caller's,
        // which outlives the run); none for other code.
        const qov::VString* method = nullptr;
    };

    // Execute, for the project method of that name when one is given.
    int16_t _Run(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode, int32_t count,
                 champvar* params, const qov::VString* method);
    // The frame's locals table, made when first asked for.
    VZqVariables* _LocalsOf(Frame& frame);
    // "Error", "Error line", "Error method" and "Error formula": the code, and where the current
    // method stands.
    void _SetErrorVariables(int16_t code);

    // The process variables, held by the top context.
    VZqVariables* fProcessVariables = nullptr;
    VDBBaseContext* fBaseContext = nullptr;
    std::vector<Frame> fFrames;
    // Locals tables of methods that ended, emptied, for the next ones to start with (held): a few,
    // so that a method calling methods in turn, or itself, makes no table per call. A table still
    // held elsewhere when its method ends is not kept.
    static constexpr size_t kSpareLocalsKept = 8;
    std::vector<VZqVariables*> fSpareLocals;
    uint32_t fNextStamp = 1;
    std::vector<champvar*> fFreeCells;
    std::unique_ptr<VZqFormulaTokenizer> fFormulaTokenizer;
    std::unique_ptr<VZqFormulaCache> fFormulaCache;
};
