// The language context of one process and database: what the language asks of its context. An
// abstract base: it keeps the process's pending error, abort state, on-error method and current
// block; a kind (the interpreted context in dbbinding/language/) holds the variables and runs
// methods and commands.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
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
class VDebugContext;
class VDebugLoggerInfo;
class VFormContext;
class VFormObject;
class IZqHTTPResponse;
class VZqTask;
class VZqPointer;
class VZqVariables;
struct VZqAttributedValue;
struct runtimezqLink;
namespace qov {
class VCollator;
class VErrorBase;
class VErrorContext;
class VIntlMgr;
class VJSONObject;
}
class VDBZqTableProxy;
class VDBBaseContext;
class VZqDatabase;
class VZqCachedFormula;
class IDBMethodInfo;

class VDBLanguageContext : public qov::VObject, public qov::IRefCountable {
public:
    // The context holds one reference on its root. parent is the host's context for a
    // component's context, none for a process's own context. A preemptive context runs on a thread
    // of its own: it calls commands through the preemptive jump table and has no inter-process
    // variables.
    explicit VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parent = nullptr,
                                bool preemptive = false);
    ~VDBLanguageContext() override;

    VDBLanguageRoot* GetRoot() const { return fRoot; }
    // The id the root gave the context when it registered it.
    uint32_t GetContextID() const { return fContextID; }
    // The context that wraps this one (the mode context a database hands out), none for that one.
    // A wrapped context keeps only what its kind needs: the process's state is its owner's.
    VDBLanguageContext* GetOwnerContext() const { return fOwner; }
    void SetOwnerContext(VDBLanguageContext* owner) { fOwner = owner; }
    VDBLanguageContext* GetParentContext() const { return fParent; }
    // The top language context of the process: the owner's (or this context's) host, through the
    // host's owner, until nothing changes.
    VDBLanguageContext* GetParentOwner()
    {
        VDBLanguageContext* top = this;
        for (VDBLanguageContext* next = top->_ParentOwnerStep(); next != top; next = top->_ParentOwnerStep())
            top = next;
        return top;
    }
    // The kinds a context is or wraps: itself, the context it wraps, or none.
    virtual VDBLanguageContext* GetContext_interpreted() { return nullptr; }
    virtual VDBLanguageContext* GetContext_compiled() { return nullptr; }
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
    // The same, read on this context as the top one: for a loop that found the top context once
    // (GetParentOwner, which stays the same while a method of the process runs).
    int16_t GetErrorAsTop() const { return fError; }
    bool IsAbortingAsTop() const { return fAborting; }
    // Marks the process aborting (its error -1000 when it has none); a final abort cannot be
    // cancelled.
    void Abort(bool final = false);
    // Clears an error -1000 and, unless the abort was final, the aborting state.
    void CancelAbort();
    // What a kind stops or resumes of its own when its process is aborted or the abort cancelled;
    // called on every context of the process.
    virtual void AbortContext() {}
    virtual void CancelAbortContext() {}
    // Turns the task's error stack into the pending error; shows it when no on-error method takes
    // it. With callOnError, a shown error aborts the run. Returns the resulting code.
    virtual int16_t CheckErrorStack(bool callOnError) = 0;
    // The process of the context (not retained), kept by the top context; none until set.
    void SetZqTask(VZqTask* task) { GetParentOwner()->fTask = task; }
    VZqTask* GetZqTask() { return GetParentOwner()->fTask; }
    // Releases every semaphore the process holds, in the semaphore list of each of its contexts'
    // databases (a process that ends). Nothing while the process is not known.
    void AbortSemaphoresForAllDatabases();
    // Lets the process run its pending work; a cooperative process yields here.
    void CheckTaskThingsToDo();
    // Keeps a copy of the task's errors on the top context for the error commands (none when the
    // task has no error) and answers the language's number of them, 0 without error.
    int16_t CopyTaskErrorContext();
    // The copy kept by the last CopyTaskErrorContext, none when there is none (not retained).
    qov::VErrorContext* GetCopiedErrorContext() { return GetParentOwner()->fCopiedErrors; }
    // A deferred error (held), thrown onto the task's error stack when the running method returns.
    void AddPendingError(qov::VErrorBase* error);
    // Pushes the deferred errors onto the task's error stack in the order they came, unless the
    // on-error method runs; whether it pushed any.
    bool ThrowPendingErrorsIfNecessary();

    // --- On-error method (read on the top context).
    bool IsOnErrorCallbackEnabled() { return GetParentOwner()->fOnErrorEnabled; }
    void SetOnErrorCallbackEnabled(bool enabled) { GetParentOwner()->fOnErrorEnabled = enabled; }
    const qov::VString& GetOnErrorCallback() { return GetParentOwner()->fOnErrorMethod; }
    void SetOnErrorCallback(const qov::VString& name) { GetParentOwner()->fOnErrorMethod = name; }
    // The depth of on-error methods running in the process: raised (true) and lowered (false)
    // around each; answers the new depth.
    int32_t SetExecutingOnErrorCallback(bool running)
    {
        return GetParentOwner()->fOnErrorDepth += running ? 1 : -1;
    }
    bool IsExecutingOnErrorCallback() { return GetParentOwner()->fOnErrorDepth > 0; }
    // Scopes that evaluate with errors kept quiet (StLanguageContextErrorDisabler): while one is
    // open the process shows no error. Answers the new count.
    int32_t ChangeQuietErrorScopes(int32_t delta) { return GetParentOwner()->fQuietErrorScopes += delta; }
    bool AreErrorsQuiet() { return GetParentOwner()->fQuietErrorScopes > 0; }
    // Runs the on-error method with the pending code.
    virtual void ExecuteOnErrorCallback(int16_t code) = 0;

    // --- Clean slates between runs. Reset pops every pushed record and cancels an abort that was
    // not final; Reinitialize also reinitialises this context and those of the process's
    // components (_Reinit: records, copied and pending errors, the process error).
    void Reset(uint32_t flags);
    void Reinitialize();
    virtual void _Reinit();

    // --- Components. The top context lists the contexts of the process: its own first (not held,
    // the list lives in it), then the context of each component of the database (held).
    bool CreateComponentsLanguageContexts();
    VDBLanguageContext* GetComponentContext(int32_t index);
    void ReleaseComponentContexts();
    // This process's context for a database: this one, one of its components', or none.
    VDBLanguageContext* GetLanguageContextForDatabase(const VZqDatabase* database);
    virtual bool LinkComponents(VZqDatabase* database, const std::vector<VDBLanguageContext*>& contexts);
    // The project method a method of this context calls by name: the database's own; else one the
    // host of the process shares (index 0); else the first one a component of the process shares,
    // in load order (index: the component's number). Index -1 for the database's own. None when
    // no database of the process answers; methods not shared stay hidden from the others.
    const std::vector<Handle>* FindCalledMethod(const qov::VString& name, int32_t& outIndex);
    // The context a method that FindCalledMethod found with index runs in (not retained): this
    // one for -1, else the process's context of that index; none when the process has none.
    VDBLanguageContext* GetCalledMethodContext(int32_t index);

    // --- Variable names as they travel in streams and pointers (names are length-prefixed, at
    // most 255 bytes). Resolve copies the name, at most capacity - 1 characters. Flatten writes the
    // kind byte and the name (written: length + 2), false without room. Unflatten reads them back
    // (read: length + 2); a kind above 3 or a short buffer gives kind 1, an empty name and false.
    virtual bool ResolveVariableName(const uint8_t* name, uint8_t kind, uint32_t id, uint8_t* destination,
                                     uint32_t capacity);
    virtual bool FlattenVariableName(uint8_t kind, const uint8_t* name, bool withID, uint8_t* buffer,
                                     uint32_t capacity, int32_t* written);
    virtual bool UnflattenVariableName(const uint8_t* buffer, uint32_t length, int32_t* read, uint8_t* kind,
                                       uint8_t* name, uint32_t capacity, bool swap);

    // --- The debug log. Around each command call: an entry opened and pushed on the process's
    // stack of logger states when the database has a logger (true then), popped and closed after.
    bool LogCommand(int32_t command);
    void EndLogCommand();
    // The start of the process (an entry with its name, pushed while the database has a logger)
    // and its end (the last entry begun is ended).
    void LogTaskDidStart(const qov::VString& processName);
    void LogTaskWillDie() { EndLogCommand(); }
    // The stack of logger states: pushed held (none allowed); popped with a reference for the
    // caller, none when empty.
    void PushDebugLoggerState(VDebugLoggerInfo* info);
    VDebugLoggerInfo* PopDebugLoggerState();

    // --- Tracing, kept by the top context: the process's debug context, made on the first trace
    // request through the database's debugger. A context on a thread of its own cannot trace.
    bool CanTrace() { return !GetParentOwner()->fPreemptive; }
    // Requests a trace for a reason (eTraceReason): the process stops before its next line.
    void Trace(int32_t reason);
    void NoTrace();
    void HideDebugWindow();
    // The kept debug window of the process goes (its windows are disposed, it ends).
    void DisposeSavedTraceWindow();
    VDebugContext* GetDebugContext() { return GetParentOwner()->fDebugContext; }
    // The same, read on this context as the top one (the statement loop's check between lines).
    VDebugContext* GetDebugContextAsTop() const { return fDebugContext; }

    // --- Per-process stacks and settings, kept by the top context.
    // The Self stack: the pointer to the object whose method runs (held; none allowed) and that
    // form object (not held; none allowed). A method run pushes before and pops after. Read on an
    // empty stack, both are none.
    template <class Pointer>
    void PushSelfPointer(Pointer* pointer, VFormObject* object = nullptr)
    {
        _PushSelf(pointer, pointer, object);
    }
    // A pointer to the table (for the methods run for a table: triggers, list formulas).
    template <class Pointer = VZqPointer>
    void PushSelfTablePointer(int16_t table)
    {
        Pointer* pointer = Pointer::CreateTablePointer(table);
        _PushSelf(pointer, pointer, nullptr);
        qov::ReleaseRefCountable(&pointer);
    }
    // An entry of none and none.
    void PushSelfPointer() { _PushSelf(nullptr, nullptr, nullptr); }
    void PopSelfPointer();
    VZqPointer* GetSelfPointer();
    VFormObject* GetSelfObject();
    size_t GetSelfStackDepth() { return GetParentOwner()->fSelfStack.size(); }
    // The form whose event cycle runs the process's methods (not held; none outside a form's
    // cycle). A new execution block takes it as its form.
    VFormContext* GetCurrentFormContext() { return GetParentOwner()->fCurrentFormContext; }
    void SetCurrentFormContext(VFormContext* form) { GetParentOwner()->fCurrentFormContext = form; }
    // The This stack: the object a method runs for (each entry held, none allowed).
    void PushThisObject(qov::VJSONObject* object);
    // Replaces the top entry; nothing on an empty stack.
    void SetThisObject(qov::VJSONObject* object);
    void PopThisObject();
    qov::VJSONObject* GetThisObject();
    // The menus last chosen, as the menu commands nest; 0 (and the flag untouched) when empty.
    void PushLastSelectedMenu(int32_t menu, bool flag);
    void PopLastSelectedMenu();
    int32_t GetLastSelectedMenu(bool* outFlag = nullptr);
    // Names of the temporary variables a form makes: "$form_<id>_" then a number unique within the
    // process (hexadecimal).
    static void GetTemporaryVariableNamePrefix(uint32_t id, qov::VString& outName);
    void GetTemporaryVariableName(uint32_t id, qov::VString& outName);
    // The HTTP response of a web process answering a request (held by the top context; none for
    // other processes), and whether the request is a SOAP one. Retain gives a reference.
    void SetHTTPResponse(IZqHTTPResponse* response);
    IZqHTTPResponse* RetainHTTPResponse();
    void SetSOAPContext(bool soap) { GetParentOwner()->fSOAP = soap; }
    bool HasSOAPContext() { return GetParentOwner()->fSOAP; }
    // The web session of a web process: its id (true when there is one) and expiry.
    bool GetWebSessionID(qov::VString& outID);
    void SetWebSessionID(const qov::VString& id) { GetParentOwner()->fWebSessionID = id; }

    // The name of the method running in the process (true), and its current line; empty, 0 and
    // false when none runs. withOwner: decorated with what owns it (a project method's name is its
    // label both ways).
    virtual bool GetCurrentMethodName(qov::VString& outName, bool /*withOwner*/, int32_t* outLine)
    {
        outName.Clear();
        if (outLine != nullptr)
            *outLine = 0;
        return false;
    }

    bool GetAssertionsEnabled() { return GetParentOwner()->fAssertions; }
    void SetAssertionsEnabled(bool enabled) { GetParentOwner()->fAssertions = enabled; }

    // --- The database of the context (not retained: it outlives its contexts) and the process's
    // base context in it, none for a context without database. The kinds that reach the engine
    // hold the base context.
    VZqDatabase* GetDatabase() const { return fDatabase; }
    virtual void SetDatabase(VZqDatabase* database) { fDatabase = database; }
    virtual VDBBaseContext* GetBaseContext() const { return nullptr; }
    virtual void SetBaseContext(VDBBaseContext*) {}
    // The process's default table number, 0 when none (kept by the top context).
    // The lock on the database's users and groups that the process holds while an editor of them
    // is open (held; none clears it). Only its holder changes users and groups.
    void SetUsersAndGroupsLock(qov::IRefCountable* lock) { qov::CopyRefCountable(&GetParentOwner()->fUsersAndGroupsLock, lock); }
    qov::IRefCountable* GetUsersAndGroupsLock() { return GetParentOwner()->fUsersAndGroupsLock; }
    int16_t GetDefaultTable() { return GetParentOwner()->fDefaultTable; }
    void SetDefaultTable(int16_t table) { GetParentOwner()->fDefaultTable = table; }

    // --- Current block
    calcblock* GetCurrentBlock() { return GetParentOwner()->fBlock; }
    calcblock* SwapCalcBlock(calcblock* block);

    // --- Variables. Kind 0 local, 1 process, 2 inter-process; names are token strings. The id
    // says where the variable lives: for a local variable the call frame (its stamp, 0 for the
    // current one), for the others the context that holds it (0 or this context's own id: this
    // process). Every operation goes to the context GetVariableContext chooses; without one, reads
    // give kind 5 (no value), writes -1 and values none.
    //
    // The variable table of a scope in this context (stamp: the frame of a local table).
    virtual VZqVariables* GetVariables(uint8_t scope, uint32_t stamp = 0) = 0;
    // A shallow copy (kind 5 when missing); whether the variable exists.
    bool GetVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar& value, bool* typed = nullptr,
                     bool* dimmed = nullptr, uint32_t* valueStamp = nullptr);
    // 0, -1 (no context or no table for the kind) or the table's result.
    int16_t SetVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value, uint32_t options);
    int16_t ReplaceVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value);
    // The stored value of a variable, none when missing.
    champvar* GetVariableValue(uint8_t kind, const uint8_t* name, uint32_t id);
    // The record of a variable (none when missing) and the table that holds it, for callers that
    // read and then assign the same variable.
    VZqAttributedValue* GetVariableRecord(uint8_t kind, const uint8_t* name, uint32_t id,
                                          VZqVariables** outTable = nullptr);
    // The context that holds a variable. A name of at least 5 bytes whose first byte is at most 7
    // is a compiled designator; any other is an ordinary name.
    //   ordinary, local:      the owner's interpreted context (this one without owner), whatever id;
    //   ordinary, otherwise:  this one for its own id; the context of a non-zero id (by root for an
    //                         inter-process variable); the owner (or this one) for 0;
    //   designator:           this one for its own id (none for an inter-process variable in a
    //                         preemptive context); for a non-zero id the context of that id (by
    //                         root for inter-process, and for a local one only a context of this
    //                         process); for 0 the owner's compiled context (this one without owner).
    // A context found by id is held for the caller through outHeld (released by the caller); the
    // others are not. None when no context may be had.
    VDBLanguageContext* GetVariableContext(uint8_t kind, const uint8_t* name, uint32_t id,
                                           VDBLanguageContext** outHeld);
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
    // The call link of the frame with that stamp, null when no frame on the stack has it.
    virtual cctLink* GetLinkByStackStamp(uint32_t /*stamp*/) const { return nullptr; }
    virtual int32_t GetCallDepth() const = 0;

    // --- Fields of the current record of a table in the process's base context.
    // The value is undefined (kind 5) when there is no table, base context or current record.
    virtual void GetFieldOfCurrentRecord(int16_t table, int16_t field, champvar& outValue, bool convert) = 0;
    // With a character index (1-based, 0 for none) only that character. 0, -7 (index out of
    // range), -2 (value refused) or -1 (no current record to write).
    virtual int16_t SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value, int32_t charIndex,
                                            bool unicode) = 0;
    // Whether the table has a table context in the process's base context (made on first use).
    virtual bool HasTableContext(int16_t /*table*/) { return false; }

    // --- Runs
    // The stack left to the current task, as the runs check it before they start. Tools and tests
    // may put another source in its place (none: the task's own).
    using FreeStackSource = int64_t (*)();
    static int64_t GetFreeStack();
    // The same, measured against the lowest address of the task's stack when the caller knows it
    // (a run of the same task found it): the task is not asked again.
    static int64_t GetFreeStack(const char* floor);
    static void SetFreeStackSource(FreeStackSource source);
    // Runs method lines with the arguments ($0 first, count -1 for none); refuses to start with
    // less than 40,960 bytes of stack (-9996 then).
    virtual int16_t Execute(const std::vector<Handle>* lines, int16_t tableNumber, int32_t eventCode, int32_t count,
                            champvar* params) = 0;
    // Runs a project method of the root by name, on a table (0 for none) and for a form event (0 for
    // none), as a method run by name runs for its caller. 0 or the error code.
    virtual int16_t ExecuteProjectMethod(const qov::VString& name, int32_t count, champvar* params,
                                         int16_t tableNumber = 0, int32_t eventCode = 0) = 0;
    // Runs the lines of a project method its caller has already found by name in the root; a
    // method called from a method runs for its caller's form event.
    virtual int16_t ExecuteProjectMethod(const std::vector<Handle>* lines, const qov::VString& name, int32_t count,
                                         champvar* params, int32_t eventCode = 0) = 0;
    // Runs the lines of a form's or an object's method for a form event, on the form's table (0 for
    // none), under the method's name; no arguments.
    virtual int16_t ExecuteMethodForEvent(const std::vector<Handle>* lines, const qov::VString& /*name*/,
                                          int16_t tableNumber, int32_t eventCode)
    {
        return Execute(lines, tableNumber, eventCode, -1, nullptr);
    }
    // Runs a method of the database's method list with the arguments ($0 first, count -1 for
    // none), its tokens loaded through the database. A missing or trashed method raises -10508.
    virtual int16_t ExecuteProjectMethod(const IDBMethodInfo* method, int32_t count, champvar* params) = 0;
    // Calls the command of a filled argument record through the process's jump table.
    virtual int16_t ExecuteCommand(runtimezqLink& link) = 0;
    // Evaluates a tokenised formula into the result, in a block of its own (the table number,
    // event and arguments given) made the process's current block for the time of it. 0 or the
    // error code; the errors stay on the task's error stack for the caller.
    virtual int16_t ExecuteFormula(Handle formula, int16_t tableNumber, int32_t eventCode, champvar* result,
                                   int32_t count = -1, champvar* params = nullptr) = 0;
    // Evaluates a formula in the frame of a method still running on the call stack: for the time of
    // it that frame is the top one, so the formula reads and writes its locals, and the frames above
    // it are put back afterwards. No on-error method is called. 0 without evaluating (the result
    // untouched) when the frame is not on the stack, and in a context that keeps no call stack.
    virtual int16_t ExecuteFormulaInArbitraryStackFrame(cctLink* /*frame*/, Handle /*formula*/, champvar* /*result*/)
    {
        return 0;
    }

    // --- Expression texts tokenised once: the formula of a text (held for the caller), none when
    // the root's formula cache size is 0 or the text does not tokenise. Restricted texts (from
    // outside, such as web requests) may call no command and only the methods allowed from there.
    virtual qov::VRefPtr<VZqCachedFormula> GetCachedFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                            bool restricted) = 0;

    // --- Value cells for command arguments: at most 20 kept free.
    virtual champvar* AllocateChampvar() = 0;
    virtual void FreeChampvar(champvar* cell) = 0;

    // --- The window stack of the process, kept on the top context for the window layer, which
    // makes it on first request (held; none until then).
    qov::IRefCountable* GetWindowStackObject() { return GetParentOwner()->fWindowStack; }
    void SetWindowStackObject(qov::IRefCountable* stack) { qov::CopyRefCountable(&GetParentOwner()->fWindowStack, stack); }

protected:
    // --- The kind's variable operations, on the context GetVariableContext chose (id as above:
    // the frame stamp for a local variable).
    virtual bool GetContextVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar& value, bool* typed,
                                    bool* dimmed, uint32_t* valueStamp) = 0;
    virtual int16_t SetContextVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value,
                                       uint32_t options) = 0;
    virtual int16_t ReplaceContextVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value) = 0;
    virtual champvar* GetContextVariableValue(uint8_t kind, const uint8_t* name, uint32_t id) = 0;
    virtual VZqAttributedValue* GetContextVariableRecord(uint8_t kind, const uint8_t* name, uint32_t id,
                                                         VZqVariables** outTable) = 0;
    // Makes the value kind 5 (no value).
    virtual void SetNoValue(champvar& value) const = 0;

    // Sets the process's Error variable to a new pending code.
    virtual void SetErrorVariable(int16_t code) = 0;
    // The pending code of the top context, set without touching the Error variable.
    void SetPendingErrorCode(int16_t code) { GetParentOwner()->fError = code; }
    // The kind's part of Reset: pops the pushed records of its table contexts.
    virtual void PopAllRecords() {}
    // The language's number of an error context (0 for none).
    virtual int16_t GetLegacyErrorNumber(const qov::VErrorContext* errors) const = 0;

private:
    // holder is the pointer as the reference it is counted by.
    void _PushSelf(VZqPointer* pointer, qov::IRefCountable* holder, VFormObject* object);
    struct SelfEntry {
        VZqPointer* pointer;
        qov::IRefCountable* holder;  // held
        VFormObject* object;
    };
    // Calls action on every context of the process (this top context's list).
    template <typename F>
    void _ForEachProcessContext(F&& action);
    // One step towards the top context: the host of the owner (or of this context), taken through
    // the host's owner.
    VDBLanguageContext* _ParentOwnerStep()
    {
        VDBLanguageContext* r = fOwner != nullptr ? fOwner : this;
        VDBLanguageContext* p = r->fParent;
        VDBLanguageContext* t = p != nullptr ? p->fOwner : r->fOwner;
        return t != nullptr ? t : p != nullptr ? p : r;
    }

    VDBLanguageRoot* fRoot;
    uint32_t fContextID = 0;
    VZqDatabase* fDatabase = nullptr;
    int16_t fDefaultTable = 0;
    VDBLanguageContext* fParent;
    VDBLanguageContext* fOwner = nullptr;
    bool fPreemptive;
    int16_t fError = 0;
    bool fAborting = false;
    bool fFinalAbort = false;
    bool fOnErrorEnabled = false;
    int32_t fOnErrorDepth = 0;
    int32_t fQuietErrorScopes = 0;
    bool fAssertions = true;
    qov::VString fOnErrorMethod;
    calcblock* fBlock = nullptr;
    qov::VIntlMgr* fIntlMgr = nullptr;
    qov::VCollator* fCollator = nullptr;
    qov::VErrorContext* fCopiedErrors = nullptr;
    qov::IRefCountable* fWindowStack = nullptr;         // held
    qov::IRefCountable* fUsersAndGroupsLock = nullptr;  // held
    std::vector<qov::VErrorBase*> fPendingErrors;       // held
    std::vector<VDBLanguageContext*> fComponentContexts;  // held from index 1
    std::deque<qov::VJSONObject*> fThisStack;           // held
    std::deque<SelfEntry> fSelfStack;
    VFormContext* fCurrentFormContext = nullptr;
    std::vector<VDebugLoggerInfo*> fDebugLoggerStates;  // held
    VDebugContext* fDebugContext = nullptr;             // held
    std::deque<std::pair<int32_t, bool>> fLastSelectedMenus;
    uint32_t fTemporaryVariableCounter = 0;
    qov::VString fWebSessionID;
    VZqTask* fTask = nullptr;
    IZqHTTPResponse* fHTTPResponse = nullptr;  // held
    bool fSOAP = false;
};

// Whether the language runs in Unicode mode in this context: the flag of its root, which the
// database gave when the root was made. Without a context or root the language works on legacy
// strings, as it does for a database that is not in Unicode mode.
bool ZqIsUnicodeMode(const VDBLanguageContext* context);
