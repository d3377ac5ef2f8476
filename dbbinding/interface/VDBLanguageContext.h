// The language context of one process and database: what the language asks of its context. An
// abstract base: it keeps the process's pending error, abort state, on-error method and current
// block; a kind (the interpreted context in dbbinding/language/) holds the variables and runs
// methods and commands.
#pragma once

#include <cstdint>
#include <vector>

#include "dbbinding/interface/Forward.h"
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
class VIntlMgr;
}
class VDBZqTableProxy;
class VDBBaseContext;
class VZqDatabase;
class VZqCachedFormula;

class VDBLanguageContext : public qov::VObject, public qov::IRefCountable {
public:
    // The context holds one reference on its root. parentOwner is the host's context for a
    // component's context, none for a top context. A preemptive context runs on a thread of its
    // own: it calls commands through the preemptive jump table and has no inter-process variables.
    explicit VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner = nullptr,
                                bool preemptive = false);
    ~VDBLanguageContext() override;

    VDBLanguageRoot* GetRoot() const { return fRoot; }
    // The id the root gave the context when it registered it.
    uint32_t GetContextID() const { return fContextID; }
    // The top language context of the process.
    VDBLanguageContext* GetParentOwner() { return fParentOwner ? fParentOwner->GetParentOwner() : this; }
    bool IsPreemptive() const { return fPreemptive; }
    virtual bool IsCompiled() const = 0;

    // The context of the running process (set while one of its methods runs), or none.
    static VDBLanguageContext* GetCurrent();
    static void SetCurrent(VDBLanguageContext* context);

    // --- Pending error: kept on the top context. Setting a code other than 0 also sets the
    // process's Error variable.
    void SetError(int16_t code);
    int16_t GetError() { return GetParentOwner()->fError; }
    bool IsAborting() { return GetParentOwner()->fAborting; }
    // Marks the process aborting (its error -1000 when it has none); a final abort cannot be
    // cancelled.
    void Abort(bool final = false);
    // Clears an error -1000 and, unless the abort was final, the aborting state.
    void CancelAbort();
    // Turns the task's error stack into the pending error; shows it when no on-error method takes
    // it. With callOnError, a shown error aborts the run. Returns the resulting code.
    virtual int16_t CheckErrorStack(bool callOnError) = 0;
    // Lets the process run its pending work; a cooperative process yields here.
    void CheckTaskThingsToDo();

    // --- On-error method (read on the top context).
    bool IsOnErrorCallbackEnabled() { return GetParentOwner()->fOnErrorEnabled; }
    void SetOnErrorCallbackEnabled(bool enabled) { GetParentOwner()->fOnErrorEnabled = enabled; }
    const qov::VString& GetOnErrorCallback() { return GetParentOwner()->fOnErrorMethod; }
    void SetOnErrorCallback(const qov::VString& name) { GetParentOwner()->fOnErrorMethod = name; }
    // Runs the on-error method with the pending code.
    virtual void ExecuteOnErrorCallback(int16_t code) = 0;

    bool GetAssertionsEnabled() { return GetParentOwner()->fAssertions; }
    void SetAssertionsEnabled(bool enabled) { GetParentOwner()->fAssertions = enabled; }

    // --- The database of the context (not retained: it outlives its contexts) and the process's
    // base context in it, none for a context without database. The kinds that reach the engine
    // hold the base context.
    VZqDatabase* GetDatabase() const { return fDatabase; }
    void SetDatabase(VZqDatabase* database) { fDatabase = database; }
    virtual VDBBaseContext* GetBaseContext() const { return nullptr; }
    virtual void SetBaseContext(VDBBaseContext*) {}
    // The process's default table number, 0 when none (kept by the top context).
    int16_t GetDefaultTable() { return GetParentOwner()->fDefaultTable; }
    void SetDefaultTable(int16_t table) { GetParentOwner()->fDefaultTable = table; }

    // --- Current block
    calcblock* GetCurrentBlock() { return GetParentOwner()->fBlock; }
    calcblock* SwapCalcBlock(calcblock* block);

    // --- Variables. Scope 0 local (the frame of stamp, the current one for 0), 1 process,
    // 2 inter-process. Names are token strings.
    virtual VZqVariables* GetVariables(uint8_t scope, uint32_t stamp = 0) = 0;
    // A shallow copy (kind 5 when missing); whether the variable exists.
    virtual bool GetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar& value,
                             bool* typed = nullptr, bool* dimmed = nullptr, uint32_t* valueStamp = nullptr) = 0;
    // 0, -1 (no table for the scope) or the table's result.
    virtual int16_t SetVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value,
                                uint32_t options) = 0;
    virtual int16_t ReplaceVariable(uint8_t scope, const uint8_t* name, uint32_t stamp, champvar* value) = 0;
    // The stored value of a variable, none when missing.
    virtual champvar* GetVariableValue(uint8_t scope, const uint8_t* name, uint32_t stamp) = 0;
    // The record of a variable (none when missing) and the table that holds it, for callers that
    // read and then assign the same variable.
    virtual VZqAttributedValue* GetVariableRecord(uint8_t scope, const uint8_t* name, uint32_t stamp,
                                                  VZqVariables** outTable = nullptr) = 0;
    // Every variable name of the process is compared through this collator: the one of the top
    // context, or the current task's when the process has none of its own.
    const qov::VCollator* GetNamesCollator() const;
    // The international settings of the process and the collator of its names, kept by its top
    // context (both held).
    void SetIntlSettings(qov::VIntlMgr* intl, qov::VCollator* collator);
    qov::VIntlMgr* GetIntlMgr() { return GetParentOwner()->fIntlMgr; }
    qov::VCollator* GetNamesCollatorOfContext() { return GetParentOwner()->fCollator; }
    // Sets the process variables every process starts with: OK 0, Document empty, FldDelimit 9,
    // RecDelimit 13 and Error 0, each keeping its kind.
    virtual void InitSystemVariables() {}

    // The local frames of the interpreted call stack.
    virtual uint32_t GetCurrentStackStamp() const = 0;
    virtual void PushFrame(cctLink* link) = 0;
    virtual void PopFrame() = 0;
    virtual cctLink* GetTopLink() const = 0;
    virtual int32_t GetCallDepth() const = 0;

    // --- Fields of the current record of a table in the process's base context.
    // The value is undefined (kind 5) when there is no table, base context or current record.
    virtual void GetFieldOfCurrentRecord(int16_t table, int16_t field, champvar& outValue, bool convert) = 0;
    // With a character index (1-based, 0 for none) only that character. 0, -7 (index out of
    // range), -2 (value refused) or -1 (no current record to write).
    virtual int16_t SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value, int32_t charIndex,
                                            bool unicode) = 0;

    // --- Runs
    // The stack left to the current task, as the runs check it before they start. Tools and tests
    // may put another source in its place (none: the task's own).
    using FreeStackSource = int64_t (*)();
    static int64_t GetFreeStack();
    static void SetFreeStackSource(FreeStackSource source);
    // Runs method lines with the arguments ($0 first, count -1 for none); refuses to start with
    // less than 40,960 bytes of stack (-9996 then).
    virtual int16_t Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode, int32_t count,
                            champvar* params) = 0;
    // Runs a project method of the root by name. 0 or the error code.
    virtual int16_t ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params) = 0;
    // Calls the command of a filled argument record through the process's jump table.
    virtual int16_t ExecuteCommand(runtimezqLink& link) = 0;
    // Evaluates a tokenised formula into the result, in a block of its own (the table number,
    // event and arguments given) made the process's current block for the time of it. 0 or the
    // error code; the errors stay on the task's error stack for the caller.
    virtual int16_t ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode, champvar* result,
                                   int32_t count = -1, champvar* params = nullptr) = 0;

    // --- Expression texts tokenised once: the formula of a text (held for the caller), none when
    // the root's formula cache size is 0 or the text does not tokenise. Restricted texts (from
    // outside, such as web requests) may call no command and only the methods allowed from there.
    virtual qov::VRefPtr<VZqCachedFormula> GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                            bool restricted) = 0;

    // --- Value cells for command arguments: at most 20 kept free.
    virtual champvar* AllocateChampvar() = 0;
    virtual void FreeChampvar(champvar* cell) = 0;

protected:
    // Sets the process's Error variable to a new pending code.
    virtual void SetErrorVariable(int16_t code) = 0;
    // The pending code of the top context, set without touching the Error variable.
    void SetPendingErrorCode(int16_t code) { GetParentOwner()->fError = code; }
    // Whether the top context runs its on-error method now.
    bool IsInOnErrorCallback() { return GetParentOwner()->fInOnError; }
    void SetInOnErrorCallback(bool running) { GetParentOwner()->fInOnError = running; }

private:
    VDBLanguageRoot* fRoot;
    uint32_t fContextID = 0;
    VZqDatabase* fDatabase = nullptr;
    int16_t fDefaultTable = 0;
    VDBLanguageContext* fParentOwner;
    bool fPreemptive;
    int16_t fError = 0;
    bool fAborting = false;
    bool fFinalAbort = false;
    bool fOnErrorEnabled = false;
    bool fInOnError = false;
    bool fAssertions = true;
    qov::VString fOnErrorMethod;
    calcblock* fBlock = nullptr;
    qov::VIntlMgr* fIntlMgr = nullptr;
    qov::VCollator* fCollator = nullptr;
};

// Whether the language runs in Unicode mode in this context: the flag of its root, which the
// database gave when the root was made. Without a context or root the language works on legacy
// strings, as it does for a database that is not in Unicode mode.
bool ZqIsUnicodeMode(const VDBLanguageContext* context);
