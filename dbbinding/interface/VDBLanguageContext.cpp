// The language context: what every kind of context shares.
#include "dbbinding/interface/VDBLanguageContext.h"

#include "app/tasks/VZqTask.h"
#include "compiler/VDebugLogger.h"
#include "compiler/VDebugger.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/IZqHTTPResponse.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/interface/VZqSemaphoreList.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

#include <cstdio>
#include <cstring>

namespace {

// The language's kErrAborted (the language sits above this layer).
constexpr int16_t kAbortedCode = -1000;

VDBLanguageContext::FreeStackSource sFreeStackSource = nullptr;

qov::VTaskDataKey ContextCurrentKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

// The current context of the task this thread ran last, as last read or written here: the task's
// data stays what counts (the fibers of one thread each have their own, and only a task itself
// sets its current context), this only spares its lock while the same task asks again. Task ids
// are never reused, so a task that ends leaves nothing another can take for its own.
struct CurrentContextOfThread {
    qov::VTaskID task = qov::NULL_TASK_ID;
    VDBLanguageContext* context = nullptr;
};
thread_local CurrentContextOfThread tCurrentContext;

}  // namespace

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parent, bool preemptive)
    : fRoot(qov::RetainRefCountable(root)), fParent(parent), fPreemptive(preemptive)
{
    if (fRoot != nullptr) {
        fAssertions = fRoot->GetAssertEnabled();
        fRoot->RegisterLanguageContext(this, &fContextID);
    }
}

VDBLanguageContext::~VDBLanguageContext()
{
    if (fRoot != nullptr)
        fRoot->UnregisterLanguageContext(this);
    // Only the list this context holds itself: a component's context going leaves its host's.
    for (size_t index = 1; index < fComponentContexts.size(); ++index)
        qov::ReleaseRefCountable(&fComponentContexts[index]);
    for (qov::VErrorBase* error : fPendingErrors)
        error->Release();
    for (qov::VJSONObject* object : fThisStack)
        qov::ReleaseRefCountable(&object);
    for (SelfEntry& entry : fSelfStack)
        qov::ReleaseRefCountable(&entry.holder);
    for (VDebugLoggerInfo* info : fDebugLoggerStates)
        qov::ReleaseRefCountable(&info);
    qov::ReleaseRefCountable(&fCopiedErrors);
    qov::ReleaseRefCountable(&fDebugContext);
    qov::ReleaseRefCountable(&fWindowStack);
    qov::ReleaseRefCountable(&fUsersAndGroupsLock);
    qov::ReleaseRefCountable(&fHTTPResponse);
    qov::ReleaseRefCountable(&fCollator);
    qov::ReleaseRefCountable(&fIntlMgr);
    qov::ReleaseRefCountable(&fRoot);
    if (GetCurrent() == this)
        SetCurrent(nullptr);
}

VDBLanguageContext* VDBLanguageContext::GetCurrent()
{
    qov::VTask* task = qov::VTask::GetCurrent();
    if (task == nullptr)
        return nullptr;
    CurrentContextOfThread& kept = tCurrentContext;
    if (kept.task != task->GetID()) {
        kept.context = static_cast<VDBLanguageContext*>(task->GetData(ContextCurrentKey()));
        kept.task = task->GetID();
    }
    return kept.context;
}

void VDBLanguageContext::SetCurrent(VDBLanguageContext* context)
{
    qov::VTask* task = qov::VTask::GetCurrent();
    if (task == nullptr)
        return;
    task->SetData(ContextCurrentKey(), context);
    // What the task holds now, read back: a task without storage keeps none.
    tCurrentContext.context = static_cast<VDBLanguageContext*>(task->GetData(ContextCurrentKey()));
    tCurrentContext.task = task->GetID();
}

void VDBLanguageContext::SetError(int16_t code)
{
    SetPendingErrorCode(code);
    // The Error system variable of the process takes each error raised. Clearing the pending error
    // (as every method start does) leaves it alone, so that the on-error method can read it.
    if (code != 0)
        SetErrorVariable(code);
}

void VDBLanguageContext::Abort(bool final)
{
    VDBLanguageContext* top = GetParentOwner();
    top->fAborting = true;
    if (final)
        top->fFinalAbort = true;
    if (top->fError == 0)
        SetError(kAbortedCode);
    // An aborted process is no longer traced; its debug window goes out of sight.
    if (top->fDebugContext != nullptr) {
        top->fDebugContext->NoTrace();
        top->fDebugContext->HideDebugWindow();
    }
    top->_ForEachProcessContext([](VDBLanguageContext* context) { context->AbortContext(); });
}

void VDBLanguageContext::Trace(int32_t reason)
{
    VDBLanguageContext* top = GetParentOwner();
    if (!CanTrace() || top->fRoot == nullptr)
        return;
    if (top->fDatabase != nullptr && !top->fDatabase->IsDebuggerAllowed())
        return;
    if (top->fDebugContext == nullptr)
        top->fDebugContext = top->fRoot->GetDebugger()->CreateContext();
    top->fDebugContext->Trace(eTraceReason(reason));
}

void VDBLanguageContext::NoTrace()
{
    if (VDebugContext* debug = GetDebugContext())
        debug->NoTrace();
}

void VDBLanguageContext::HideDebugWindow()
{
    if (VDebugContext* debug = GetDebugContext())
        debug->HideDebugWindow();
}

void VDBLanguageContext::DisposeSavedTraceWindow()
{
    if (VDebugContext* debug = GetDebugContext())
        debug->DisposeSavedTraceWindow();
}

void VDBLanguageContext::CancelAbort()
{
    VDBLanguageContext* top = GetParentOwner();
    if (top->fError == kAbortedCode)
        SetError(0);
    if (top->fFinalAbort)
        return;
    top->fAborting = false;
    top->_ForEachProcessContext([](VDBLanguageContext* context) { context->CancelAbortContext(); });
}

template <typename F>
void VDBLanguageContext::_ForEachProcessContext(F&& action)
{
    // Before the component contexts exist, the process has this context alone.
    if (fComponentContexts.empty()) {
        action(this);
        return;
    }
    for (VDBLanguageContext* context : fComponentContexts)
        if (context != nullptr)
            action(context);
}

int16_t VDBLanguageContext::CopyTaskErrorContext()
{
    VDBLanguageContext* top = GetParentOwner();
    qov::VErrorContext* errors = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    qov::ReleaseRefCountable(&top->fCopiedErrors);
    if (errors->IsEmpty())
        return 0;
    top->fCopiedErrors = new qov::VErrorContext(*errors);
    return GetLegacyErrorNumber(top->fCopiedErrors);
}

void VDBLanguageContext::AddPendingError(qov::VErrorBase* error)
{
    if (error != nullptr)
        GetParentOwner()->fPendingErrors.push_back(qov::RetainRefCountable(error));
}

bool VDBLanguageContext::ThrowPendingErrorsIfNecessary()
{
    VDBLanguageContext* top = GetParentOwner();
    if (top->fPendingErrors.empty() || IsExecutingOnErrorCallback())
        return false;
    // Pushed through a silent context that hands them on, so that pushing shows nothing by itself.
    qov::StErrorContextInstaller silent(true, true);
    std::vector<qov::VErrorBase*> pending;
    pending.swap(top->fPendingErrors);
    for (qov::VErrorBase* error : pending) {
        qov::VErrorTaskContext::GetCurrent().PushError(error);
        error->Release();
    }
    return true;
}

void VDBLanguageContext::Reset(uint32_t /*flags*/)
{
    PopAllRecords();
    CancelAbort();
}

void VDBLanguageContext::Reinitialize()
{
    CancelAbort();
    _Reinit();
    for (VDBLanguageContext* context : GetParentOwner()->fComponentContexts)
        if (context != nullptr && context != this)
            context->_Reinit();
}

void VDBLanguageContext::_Reinit()
{
    if (GetParentOwner() != this)
        return;
    qov::ReleaseRefCountable(&fCopiedErrors);
    qov::ReleaseRefCountable(&fHTTPResponse);
    fError = 0;
    for (qov::VErrorBase* error : fPendingErrors)
        error->Release();
    fPendingErrors.clear();
}

bool VDBLanguageContext::CreateComponentsLanguageContexts()
{
    VDBLanguageContext* top = GetParentOwner();
    const int32_t count = fDatabase != nullptr ? fDatabase->CountComponents() : 0;
    top->ReleaseComponentContexts();
    top->fComponentContexts.assign(size_t(count) + 1, nullptr);
    top->fComponentContexts[0] = this;
    for (int32_t index = 1; index <= count; ++index) {
        VDBLanguageContext* component = fDatabase->CreateComponentLanguageContext(index, GetBaseContext(), this);
        if (component == nullptr)
            return false;
        top->fComponentContexts[size_t(index)] = component;
    }
    // What call sites found by name before the process had these contexts is found again.
    IDBMethodResolver::MethodsChanged();
    bool linked = true;
    for (VDBLanguageContext* context : top->fComponentContexts) {
        linked = context->LinkComponents(fDatabase, top->fComponentContexts);
        if (!linked)
            break;
    }
    return linked;
}

VDBLanguageContext* VDBLanguageContext::GetComponentContext(int32_t index)
{
    const auto& contexts = GetParentOwner()->fComponentContexts;
    return index >= 0 && size_t(index) < contexts.size() ? contexts[size_t(index)] : nullptr;
}

void VDBLanguageContext::ReleaseComponentContexts()
{
    std::vector<VDBLanguageContext*> contexts;
    contexts.swap(GetParentOwner()->fComponentContexts);
    if (contexts.size() > 1)
        IDBMethodResolver::MethodsChanged();
    for (size_t index = 1; index < contexts.size(); ++index)
        qov::ReleaseRefCountable(&contexts[index]);
}

VDBLanguageContext* VDBLanguageContext::GetLanguageContextForDatabase(const VZqDatabase* database)
{
    if (database == fDatabase)
        return this;
    for (VDBLanguageContext* context : GetParentOwner()->fComponentContexts)
        if (context != nullptr && context->fDatabase == database)
            return context;
    return nullptr;
}

bool VDBLanguageContext::LinkComponents(VZqDatabase* /*database*/, const std::vector<VDBLanguageContext*>& /*contexts*/)
{
    return true;
}

const std::vector<Handle>* VDBLanguageContext::FindCalledMethod(const qov::VString& name, int32_t& outIndex)
{
    outIndex = -1;
    VDBLanguageRoot* root = GetRoot();
    if (root == nullptr)
        return nullptr;
    if (const std::vector<Handle>* lines = root->FindProjectMethod(name))
        return lines;
    // The host first, then the components. The caller's own database is among them; it shares
    // nothing it does not hold itself, so asking it again finds nothing new.
    const auto& contexts = GetParentOwner()->fComponentContexts;
    for (size_t index = 0; index < contexts.size(); ++index) {
        VDBLanguageRoot* other = contexts[index] != nullptr ? contexts[index]->GetRoot() : nullptr;
        if (other == nullptr || other == root)
            continue;
        if (const std::vector<Handle>* lines = other->FindSharedProjectMethod(name)) {
            outIndex = int32_t(index);
            return lines;
        }
    }
    return nullptr;
}

VDBLanguageContext* VDBLanguageContext::GetCalledMethodContext(int32_t index)
{
    return index < 0 ? this : GetComponentContext(index);
}

namespace {

// Copies a length-prefixed name, at most capacity - 1 characters (nothing for capacity 0).
void CopyVariableName(const uint8_t* name, uint8_t* destination, uint32_t capacity)
{
    if (capacity == 0)
        return;
    const uint8_t length = name[0] < capacity ? name[0] : uint8_t(capacity - 1);
    destination[0] = length;
    std::memcpy(destination + 1, name + 1, length);
}

}  // namespace

bool VDBLanguageContext::ResolveVariableName(const uint8_t* name, uint8_t /*kind*/, uint32_t /*id*/,
                                             uint8_t* destination, uint32_t capacity)
{
    CopyVariableName(name, destination, capacity);
    return true;
}

bool VDBLanguageContext::FlattenVariableName(uint8_t kind, const uint8_t* name, bool /*withID*/, uint8_t* buffer,
                                             uint32_t capacity, int32_t* written)
{
    *written = 0;
    const uint32_t size = uint32_t(name[0]) + 2;
    if (capacity < size)
        return false;
    buffer[0] = kind;
    std::memcpy(buffer + 1, name, size - 1);
    *written = int32_t(size);
    return true;
}

bool VDBLanguageContext::UnflattenVariableName(const uint8_t* buffer, uint32_t length, int32_t* read, uint8_t* kind,
                                               uint8_t* name, uint32_t capacity, bool /*swap*/)
{
    *read = 0;
    if (length < 3 || buffer[0] > 3 || length < uint32_t(buffer[1]) + 2) {
        *kind = 1;
        if (capacity > 0)
            name[0] = 0;
        return false;
    }
    *kind = buffer[0];
    CopyVariableName(buffer + 1, name, capacity);
    *read = int32_t(buffer[1]) + 2;
    return true;
}

namespace {

// A compiled designator: at least 5 bytes, the first at most 7 (no ordinary name starts so).
inline bool IsCompiledDesignator(const uint8_t* name) { return name[0] >= 5 && name[1] <= 7; }

// Releases the context the routing held for the time of one operation.
class StHeldContext {
public:
    StHeldContext() = default;
    ~StHeldContext() { qov::ReleaseRefCountable(&fHeld); }
    StHeldContext(const StHeldContext&) = delete;
    StHeldContext& operator=(const StHeldContext&) = delete;
    VDBLanguageContext** operator&() { return &fHeld; }

private:
    VDBLanguageContext* fHeld = nullptr;
};

}  // namespace

VDBLanguageContext* VDBLanguageContext::GetVariableContext(uint8_t kind, const uint8_t* name, uint32_t id,
                                                           VDBLanguageContext** outHeld)
{
    *outHeld = nullptr;
    if (!IsCompiledDesignator(name)) {
        if (kind == 0)
            return fOwner != nullptr ? fOwner->GetContext_interpreted() : this;
        // The ids of this process's own pair of contexts (a mode context and the one it wraps).
        if (id == fContextID || (fOwner != nullptr && id == fOwner->fContextID))
            return this;
        // Inter-process variables are the root's: any context of this root reaches the same ones.
        if (kind == 2 && !fPreemptive &&
            ((id & 0x3FF) == (fContextID & 0x3FF) || (fOwner != nullptr && (id & 0x3FF) == (fOwner->fContextID & 0x3FF))))
            return this;
        if (id != 0) {
            if (fRoot == nullptr)
                return nullptr;
            *outHeld = fRoot->RetainLanguageContextByID(this, id, kind == 2);
            return *outHeld;
        }
        return fOwner != nullptr ? fOwner : this;
    }
    if (id == fContextID)
        return kind == 2 && fPreemptive ? nullptr : this;
    if (id != 0) {
        VDBLanguageContext* found = fRoot != nullptr ? fRoot->RetainLanguageContextByID(this, id, kind == 2) : nullptr;
        // The locals of another process are never reached.
        if (found != nullptr && kind == 0 && found->GetParentOwner() != GetParentOwner())
            qov::ReleaseRefCountable(&found);
        *outHeld = found;
        return found;
    }
    return fOwner != nullptr ? fOwner->GetContext_compiled() : this;
}

bool VDBLanguageContext::GetVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar& value, bool* typed,
                                     bool* dimmed, uint32_t* valueStamp)
{
    StHeldContext held;
    VDBLanguageContext* context = GetVariableContext(kind, name, id, &held);
    if (context == nullptr) {
        SetNoValue(value);
        if (typed != nullptr)
            *typed = true;
        return false;
    }
    return context->GetContextVariable(kind, name, id, value, typed, dimmed, valueStamp);
}

int16_t VDBLanguageContext::SetVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value,
                                        uint32_t options)
{
    StHeldContext held;
    VDBLanguageContext* context = GetVariableContext(kind, name, id, &held);
    return context != nullptr ? context->SetContextVariable(kind, name, id, value, options) : int16_t(-1);
}

int16_t VDBLanguageContext::ReplaceVariable(uint8_t kind, const uint8_t* name, uint32_t id, champvar* value)
{
    StHeldContext held;
    VDBLanguageContext* context = GetVariableContext(kind, name, id, &held);
    return context != nullptr ? context->ReplaceContextVariable(kind, name, id, value) : int16_t(-1);
}

champvar* VDBLanguageContext::GetVariableValue(uint8_t kind, const uint8_t* name, uint32_t id)
{
    StHeldContext held;
    VDBLanguageContext* context = GetVariableContext(kind, name, id, &held);
    return context != nullptr ? context->GetContextVariableValue(kind, name, id) : nullptr;
}

VZqAttributedValue* VDBLanguageContext::GetVariableRecord(uint8_t kind, const uint8_t* name, uint32_t id,
                                                          VZqVariables** outTable)
{
    StHeldContext held;
    VDBLanguageContext* context = GetVariableContext(kind, name, id, &held);
    if (context == nullptr) {
        if (outTable != nullptr)
            *outTable = nullptr;
        return nullptr;
    }
    return context->GetContextVariableRecord(kind, name, id, outTable);
}

bool VDBLanguageContext::LogCommand(int32_t command)
{
    VDebugLogger* logger = fRoot != nullptr ? fRoot->GetDebugLogger() : nullptr;
    if (logger == nullptr)
        return false;
    VDebugLoggerInfo* entry = logger->OpenCommand(command);
    PushDebugLoggerState(entry);
    entry->Release();
    return true;
}

void VDBLanguageContext::LogTaskDidStart(const qov::VString& processName)
{
    VDebugLogger* logger = fRoot != nullptr ? fRoot->GetDebugLogger() : nullptr;
    if (logger == nullptr)
        return;
    VDebugLoggerInfo* entry = logger->OpenEntry(kDebugLogProcess, 0, processName);
    PushDebugLoggerState(entry);
    entry->Release();
}

void VDBLanguageContext::EndLogCommand()
{
    VDebugLoggerInfo* entry = PopDebugLoggerState();
    if (VDebugLogger* logger = fRoot != nullptr ? fRoot->GetDebugLogger() : nullptr)
        logger->Close(entry);
    qov::ReleaseRefCountable(&entry);
}

void VDBLanguageContext::PushDebugLoggerState(VDebugLoggerInfo* info)
{
    GetParentOwner()->fDebugLoggerStates.push_back(qov::RetainRefCountable(info));
}

VDebugLoggerInfo* VDBLanguageContext::PopDebugLoggerState()
{
    auto& states = GetParentOwner()->fDebugLoggerStates;
    if (states.empty())
        return nullptr;
    VDebugLoggerInfo* info = states.back();
    states.pop_back();
    return info;
}

void VDBLanguageContext::_PushSelf(VZqPointer* pointer, qov::IRefCountable* holder, VFormObject* object)
{
    GetParentOwner()->fSelfStack.push_back(SelfEntry{pointer, qov::RetainRefCountable(holder), object});
}

void VDBLanguageContext::PopSelfPointer()
{
    auto& stack = GetParentOwner()->fSelfStack;
    if (stack.empty())
        return;
    qov::ReleaseRefCountable(&stack.back().holder);
    stack.pop_back();
}

VZqPointer* VDBLanguageContext::GetSelfPointer()
{
    const auto& stack = GetParentOwner()->fSelfStack;
    return stack.empty() ? nullptr : stack.back().pointer;
}

VFormObject* VDBLanguageContext::GetSelfObject()
{
    const auto& stack = GetParentOwner()->fSelfStack;
    return stack.empty() ? nullptr : stack.back().object;
}

void VDBLanguageContext::PushThisObject(qov::VJSONObject* object)
{
    GetParentOwner()->fThisStack.push_back(qov::RetainRefCountable(object));
}

void VDBLanguageContext::SetThisObject(qov::VJSONObject* object)
{
    if (GetParentOwner()->fThisStack.empty())
        return;
    PopThisObject();
    PushThisObject(object);
}

void VDBLanguageContext::PopThisObject()
{
    auto& stack = GetParentOwner()->fThisStack;
    if (stack.empty())
        return;
    qov::ReleaseRefCountable(&stack.back());
    stack.pop_back();
}

qov::VJSONObject* VDBLanguageContext::GetThisObject()
{
    const auto& stack = GetParentOwner()->fThisStack;
    return stack.empty() ? nullptr : stack.back();
}

void VDBLanguageContext::PushLastSelectedMenu(int32_t menu, bool flag)
{
    GetParentOwner()->fLastSelectedMenus.emplace_back(menu, flag);
}

void VDBLanguageContext::PopLastSelectedMenu()
{
    auto& stack = GetParentOwner()->fLastSelectedMenus;
    if (!stack.empty())
        stack.pop_back();
}

int32_t VDBLanguageContext::GetLastSelectedMenu(bool* outFlag)
{
    const auto& stack = GetParentOwner()->fLastSelectedMenus;
    if (stack.empty())
        return 0;
    if (outFlag != nullptr)
        *outFlag = stack.back().second;
    return stack.back().first;
}

void VDBLanguageContext::GetTemporaryVariableNamePrefix(uint32_t id, qov::VString& outName)
{
    char text[32];
    std::snprintf(text, sizeof text, "$form_%X_", id);
    outName = qov::VString(text);
}

void VDBLanguageContext::GetTemporaryVariableName(uint32_t id, qov::VString& outName)
{
    GetTemporaryVariableNamePrefix(id, outName);
    char number[16];
    std::snprintf(number, sizeof number, "%X", ++GetParentOwner()->fTemporaryVariableCounter);
    outName += qov::VString(number);
}

void VDBLanguageContext::SetHTTPResponse(IZqHTTPResponse* response)
{
    qov::CopyRefCountable(&GetParentOwner()->fHTTPResponse, response);
}

IZqHTTPResponse* VDBLanguageContext::RetainHTTPResponse()
{
    return qov::RetainRefCountable(GetParentOwner()->fHTTPResponse);
}

bool VDBLanguageContext::GetWebSessionID(qov::VString& outID)
{
    outID = GetParentOwner()->fWebSessionID;
    return !outID.IsEmpty();
}

int64_t VDBLanguageContext::GetFreeStack()
{
    return sFreeStackSource != nullptr ? sFreeStackSource() : qov::VTask::GetCurrentFreeStackSize();
}

int64_t VDBLanguageContext::GetFreeStack(const char* floor)
{
    if (floor == nullptr || sFreeStackSource != nullptr)
        return GetFreeStack();
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return here > floor ? int64_t(here - floor) : 0;
}

void VDBLanguageContext::SetFreeStackSource(FreeStackSource source) { sFreeStackSource = source; }

void VDBLanguageContext::AbortSemaphoresForAllDatabases()
{
    VDBLanguageContext* top = GetParentOwner();
    if (top->fTask == nullptr)
        return;
    const int32_t process = top->fTask->GetNumber();
    top->_ForEachProcessContext([process](VDBLanguageContext* context) {
        VDBLanguageRoot* root = context->GetRoot();
        if (VZqSemaphoreList* list = root != nullptr ? root->GetSemaphoreList() : nullptr)
            list->AbortSemaphoresByOwner(process);
    });
}

void VDBLanguageContext::CheckTaskThingsToDo()
{
    if (qov::VTask::IsCurrentDying())
        Abort(true);
}

calcblock* VDBLanguageContext::SwapCalcBlock(calcblock* block)
{
    VDBLanguageContext* top = GetParentOwner();
    calcblock* previous = top->fBlock;
    top->fBlock = block;
    return previous;
}

void VDBLanguageContext::SetIntlSettings(qov::VIntlMgr* intl, qov::VCollator* collator)
{
    VDBLanguageContext* top = GetParentOwner();
    qov::CopyRefCountable(&top->fIntlMgr, intl);
    qov::CopyRefCountable(&top->fCollator, collator);
}

const qov::VCollator* VDBLanguageContext::GetNamesCollator() const
{
    const VDBLanguageContext* top = const_cast<VDBLanguageContext*>(this)->GetParentOwner();
    if (top->fCollator != nullptr)
        return top->fCollator;
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

bool ZqIsUnicodeMode(const VDBLanguageContext* context)
{
    return context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->WithUnicode();
}
