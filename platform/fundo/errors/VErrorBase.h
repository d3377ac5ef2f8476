// Toolbox error objects: a 64-bit code, a native system code, named parameters, and the raising helpers.
#pragma once

#include <memory>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/errors/VToolboxErrors.h"

namespace qov {

class VString;
class VValueBag;
class ILocalizer;

// A native error is the operating system's own code (errno), kept beside the toolbox code.
using VNativeError = sLONG;
constexpr VNativeError VNE_OK = 0;

// One error as it sits on a task's error stack. The parameters live in a value bag, so that a
// localised message can name them ("{path}"); the action description is the parameter
// "action_description". The object remembers the task that raised it.
class VErrorBase : public VObject, public IRefCountable {
public:
    explicit VErrorBase(VError inError, VNativeError inNativeError = VNE_OK);
    // Parameters copied from a bag (may be null).
    VErrorBase(VError inError, const VValueBag* inParameters);
    VErrorBase(const VErrorBase& inOther);
    VErrorBase& operator=(const VErrorBase&) = delete;

    VError GetError() const { return fError; }
    OsType GetComponent() const { return COMPONENT_FROM_VERROR(fError); }
    sLONG GetCode() const { return ERRCODE_FROM_VERROR(fError); }
    VNativeError GetNativeError() const { return fNativeError; }
    void SetNativeError(VNativeError inNativeError) { fNativeError = inNativeError; }

    // The parameter bag, created on first use.
    const VValueBag& GetBag() const;
    VValueBag& GetBag();
    // Sets one text parameter by name.
    void SetParameter(const char* inName, const VString& inValue);
    // The text of a parameter, empty when absent.
    void GetParameter(const char* inName, VString& outValue) const;

    sLONG GetTaskID() const { return fTaskID; }

    virtual void DebugDump(VString& outDump) const;
    // The code in a fixed form: "Error 600 (component 'qov ')", with the native code when there is one.
    virtual void GetErrorString(VString& outText) const;
    // The message of the component's localizer with the parameters substituted; for the toolbox's
    // own codes without a localizer, a built-in English text; empty otherwise.
    virtual void GetErrorDescription(VString& outText) const;
    virtual void GetActionDescription(VString& outText) const;
    virtual void GetLocation(VString& outText) const;
    virtual void GetTaskName(VString& outName, sLONG& outTaskID) const;
    // Error string, description and action, one per line, for logs.
    virtual void DumpToString(VString& outText) const;

    // Localizers by component signature. Registering again for a component replaces the former one.
    static void RegisterLocalizer(OsType inComponent, ILocalizer* inLocalizer);
    static void UnregisterLocalizer(OsType inComponent, ILocalizer* inLocalizer);
    static ILocalizer* GetLocalizer(OsType inComponent);

    // Tells the errors which task raises them: the task manager installs a provider of the current
    // task's id and name; until then errors carry the id 0 and no name.
    using TaskInfoProvider = void (*)(sLONG& outID, VString* outName);
    static void SetTaskInfoProvider(TaskInfoProvider inProvider);

protected:
    ~VErrorBase() override;

private:
    VError fError;
    VNativeError fNativeError;
    sLONG fTaskID = 0;
    mutable VValueBag* fBag = nullptr;
    std::unique_ptr<VString> fTaskName;
};

// Raising: each pushes a new error on the current task's error stack and answers its code (VE_OK
// pushes nothing). The parameter forms name their values "p1", "p2".
VError vThrowError(VError inError);
VError vThrowError(VError inError, const VString& inParam1);
VError vThrowError(VError inError, const VString& inParam1, const VString& inParam2);
// Pushes an error the caller made; the stack takes its own reference.
VError vThrowError(VErrorBase* inError);
// A system error (errno) as a toolbox error of the given code, with the native code kept.
VError vThrowNativeError(VError inError, VNativeError inNativeError);
// The same with the parameter "path".
VError vThrowErrorWithPath(VError inError, const VString& inPath, VNativeError inNativeError = VNE_OK);

// The code of the newest error of the current error context, VE_OK when it is empty.
VError vGetLastError();

}  // namespace qov
