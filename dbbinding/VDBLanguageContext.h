// The language context of one process and database: its variables, pending error, current block and
// the runs of methods and commands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dbbinding/Forward.h"
#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
class calcblock;
class cctLink;
class VZqVariables;
struct VZqAttributedValue;
struct runtimezqLink;
namespace qov {
class VCollator;
}
class VDBZqTableProxy;
class VZqCachedFormula;
class VZqFormulaCache;
class VZqFormulaTokenizer;

class VDBLanguageContext : public qov::VObject, public qov::IRefCountable {
public:
    // The context holds one reference on its root. parentOwner is the host's context for a
    // component's context, none for a top context. A preemptive context runs on a thread of its
    // own: it calls commands through the preemptive jump table and has no inter-process variables.
    explicit VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner = nullptr,
                                bool preemptive = false);
    ~VDBLanguageContext() override;

    VDBLanguageRoot* GetRoot() const { return fRoot; }
    // The top language context of the process.
    VDBLanguageContext* GetParentOwner() { return fParentOwner ? fParentOwner->GetParentOwner() : this; }
    bool IsPreemptive() const { return fPreemptive; }
    bool IsCompiled() const { return false; }

    // The context of the running process (set while one of its methods runs), or none.
    static VDBLanguageContext* GetCurrent();
    static void SetCurrent(VDBLanguageContext* context);

    // --- Pending error: kept on the top context.
    void SetError(int16_t code);
    int16_t GetError() { return GetParentOwner()->fError; }
    bool IsAborting() { return GetParentOwner()->fAborting; }
    void Abort(bool abort = true);
    // Turns the task's error stack into the pending error; shows it when no on-error method takes
    // it. With callOnError, a shown error aborts the run. Returns the resulting code.
    int16_t CheckErrorStack(bool callOnError);
    // Lets the process run its pending work; a cooperative process yields here.
    void CheckTaskThingsToDo();

    // --- On-error method (read on the top context).
    bool IsOnErrorCallbackEnabled() { return GetParentOwner()->fOnErrorEnabled; }
    void SetOnErrorCallbackEnabled(bool enabled) { GetParentOwner()->fOnErrorEnabled = enabled; }
    const qov::VString& GetOnErrorCallback() { return GetParentOwner()->fOnErrorMethod; }
    void SetOnErrorCallback(const qov::VString& name) { GetParentOwner()->fOnErrorMethod = name; }
    // Runs the on-error method with the pending code.
    void ExecuteOnErrorCallback(int16_t code);

    bool GetAssertionsEnabled() { return GetParentOwner()->fAssertions; }
    void SetAssertionsEnabled(bool enabled) { GetParentOwner()->fAssertions = enabled; }

    // --- Current block
    calcblock* GetCurrentBlock() { return GetParentOwner()->fBlock; }
    calcblock* SwapCalcBlock(calcblock* block);

    // --- Variables. Scope 0 local (the frame of stamp, the current one for 0), 1 process,
    // 2 inter-process. Names are token strings.
    VZqVariables* GetVariables(uint8_t scope, uint32_t stamp = 0);
    // A shallow copy (kind 5 when missing); whether the variable exists.
    bool GetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar& value, bool* typed = nullptr,
                     bool* dimmed = nullptr, uint32_t* valueStamp = nullptr);
    // 0, -1 (no table for the scope) or the table's result.
    int16_t SetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value, uint32_t options);
    int16_t ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value);
    // The stored value of a variable, none when missing.
    champvar* GetVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp);
    // The record of a variable (none when missing) and the table that holds it, for callers that
    // read and then assign the same variable.
    VZqAttributedValue* GetVariableRecord(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                          VZqVariables** outTable = nullptr);
    const qov::VCollator* GetNamesCollator() const;

    // The local frames of the interpreted call stack.
    uint32_t GetCurrentStackStamp() const { return fFrames.empty() ? 0 : fFrames.back().stamp; }
    void PushFrame(cctLink* link);
    void PopFrame();
    cctLink* GetTopLink() const { return fFrames.empty() ? nullptr : fFrames.back().link; }
    int32_t GetCallDepth() const { return int32_t(fFrames.size()); }

    // --- Runs
    // Runs method lines with the arguments ($0 first, count -1 for none); refuses to start with
    // less than 40,960 bytes of stack (-9996 then).
    int16_t Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode, int32_t count,
                    champvar* params);
    // Runs a project method of the root by name. 0 or the error code.
    int16_t ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params);
    // Calls the command of a filled argument record through the process's jump table.
    int16_t ExecuteCommand(runtimezqLink& link);

    // --- Expression texts tokenised once: the formula of a text (held for the caller), none when
    // the root's formula cache size is 0 or the text does not tokenise. Restricted texts (from
    // outside, such as web requests) may call no command and only the methods allowed from there.
    qov::VRefPtr<VZqCachedFormula> GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text, bool restricted);

    // --- Value cells for command arguments: at most 20 kept free.
    champvar* AllocateChampvar();
    void FreeChampvar(champvar* cell);

private:
    struct Frame {
        cctLink* link;
        VZqVariables* locals;
        uint32_t stamp;
    };

    VDBLanguageRoot* fRoot;
    VDBLanguageContext* fParentOwner;
    bool fPreemptive;
    int16_t fError = 0;
    bool fAborting = false;
    bool fOnErrorEnabled = false;
    bool fInOnError = false;
    bool fAssertions = true;
    qov::VString fOnErrorMethod;
    calcblock* fBlock = nullptr;
    VZqVariables* fProcessVariables = nullptr;
    std::vector<Frame> fFrames;
    uint32_t fNextStamp = 1;
    std::vector<champvar*> fFreeCells;
    std::unique_ptr<VZqFormulaTokenizer> fFormulaTokenizer;
    std::unique_ptr<VZqFormulaCache> fFormulaCache;
};
