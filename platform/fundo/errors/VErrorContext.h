// The task's error stack: error contexts, the per-task stack of installed contexts, and the installer.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/errors/VErrorBase.h"

namespace qov {

// An ordered list of errors, oldest first. A context installed on a task's stack also carries the
// installer's choices: whether its errors go on to the enclosing context when it is removed
// (keeping), whether they may be shown to the user (silent), and the codes it refuses outright.
class VErrorContext : public VObject, public IRefCountable {
public:
    explicit VErrorContext(bool inKeepingErrors = true, bool inSilent = false);
    // A copy of the errors (each error shared, not duplicated) and of the choices.
    VErrorContext(const VErrorContext& inOther);
    VErrorContext& operator=(const VErrorContext&) = delete;

    // Adds an error unless its code is filtered; answers whether it was kept.
    bool PushError(VErrorBase* inError);
    // Adds every error of another context, each through this context's filter.
    void PushErrorsFromContext(const VErrorContext* inContext);

    bool IsEmpty() const { return fErrors.empty(); }
    VIndex GetErrorCount() const { return VIndex(fErrors.size()); }
    // 1-based, oldest first; null outside.
    VErrorBase* GetErrorByIndex(VIndex inIndex) const;
    // The newest and the oldest error, or null.
    VErrorBase* GetLast() const { return fErrors.empty() ? nullptr : fErrors.back().Get(); }
    VErrorBase* GetFirst() const { return fErrors.empty() ? nullptr : fErrors.front().Get(); }
    VError GetLastError() const;
    bool HasError(VError inError) const;
    const std::vector<VRefPtr<VErrorBase>>& GetErrors() const { return fErrors; }
    // Removes every error.
    void Flush() { fErrors.clear(); }
    // Removes every error of one code.
    void RemoveErrorsOfCode(VError inError);

    bool IsKeepingErrors() const { return fKeeping; }
    void SetKeepingErrors(bool inKeeping) { fKeeping = inKeeping; }
    bool IsSilent() const { return fSilent; }
    void SetSilent(bool inSilent) { fSilent = inSilent; }

    void AddFilteredError(VError inError);
    bool IsFiltered(VError inError) const;
    // Back to the state of a new context with these choices: no error, no filtered code.
    void Reset(bool inKeepingErrors, bool inSilent);

private:
    std::vector<VRefPtr<VErrorBase>> fErrors;
    std::vector<VError> fFiltered;
    bool fKeeping;
    bool fSilent;
};

// The stack of error contexts of one task. It lives in the task's local storage, so it follows the
// task from fiber to fiber and thread to thread. Its bottom context is always there; errors raised
// with no installer around them stay on it until someone flushes it.
class VErrorTaskContext : public VObject {
public:
    VErrorTaskContext();
    ~VErrorTaskContext() override;

    // The running task's stack (created on first use).
    static VErrorTaskContext& GetCurrent();

    // The innermost context (never null).
    VErrorContext* GetLastContext() const { return fStack.back(); }
    VIndex GetContextCount() const { return VIndex(fStack.size()); }

    void PushContext(VErrorContext* inContext);   // takes its own reference
    // Removes the innermost installed context; the bottom context is never removed. Its errors go
    // to the context below when it keeps them.
    void PopContext(VErrorContext* inContext);

    // Puts an error in the innermost context; false when that context filters its code.
    bool PushError(VErrorBase* inError);
    VError GetLastError() const { return GetLastContext()->GetLastError(); }
    // True when the innermost context, or any context it will hand its errors to, is silent.
    bool IsSilent() const;
    // A new context holding the errors of the innermost one, for the caller to release.
    VErrorContext* RetainLastContextCopy() const;
    void FlushLastContext() { GetLastContext()->Flush(); }

    // Installers come and go by the hundred thousand (one around each engine call of a loop): the
    // task keeps one context no one else holds for the next installer instead of a new one.
    VErrorContext* RetainFreshContext(bool inKeepingErrors, bool inSilent);
    void ReleaseInstalledContext(VErrorContext* inContext);   // after PopContext
    // An installer's context goes on the stack with the installer's own reference, and comes off
    // it with that reference back to the installer: false when it was no longer there (removed by
    // PopContext, which released that reference).
    void PushInstalledContext(VErrorContext* inContext) { fStack.push_back(inContext); }
    bool PopInstalledContext(VErrorContext* inContext);

private:
    // Takes the context at inAt off the stack, its errors to the context below when it keeps them.
    void _Remove(std::vector<VErrorContext*>::iterator inAt);

    std::vector<VErrorContext*> fStack;   // each holds one reference
    VErrorContext* fSpare = nullptr;      // one reference
};

// Installs a fresh error context on the current task for the scope of the object.
// - keeping: on removal its errors go on to the enclosing context; otherwise they are dropped.
// - silent: its errors are not shown to the user.
// - filtered codes never enter it (and therefore never reach the enclosing contexts through it).
class StErrorContextInstaller {
public:
    explicit StErrorContextInstaller(bool inKeepingErrors = true, bool inSilentContext = false);
    // Keeps its errors, filters the given codes (VE_OK entries are ignored).
    explicit StErrorContextInstaller(VError inFiltered1, VError inFiltered2 = VE_OK, VError inFiltered3 = VE_OK,
                                     VError inFiltered4 = VE_OK, VError inFiltered5 = VE_OK);
    StErrorContextInstaller(std::initializer_list<VError> inFiltered, bool inKeepingErrors, bool inSilentContext = false);
    StErrorContextInstaller(const StErrorContextInstaller&) = delete;
    StErrorContextInstaller& operator=(const StErrorContextInstaller&) = delete;
    ~StErrorContextInstaller();

    VErrorContext* GetContext() const { return fContext; }
    VError GetLastError() const { return fContext->GetLastError(); }
    void Flush() { fContext->Flush(); }
    void AddFilteredError(VError inError) { fContext->AddFilteredError(inError); }
    // Changes the choice made at construction; a context that no longer keeps drops its errors.
    void SetKeepingErrors(bool inKeeping) { fContext->SetKeepingErrors(inKeeping); }
    void SetSilent(bool inSilent) { fContext->SetSilent(inSilent); }

private:
    void _Install(bool inKeepingErrors, bool inSilentContext, std::initializer_list<VError> inFiltered);

    VErrorContext* fContext = nullptr;
    VErrorTaskContext* fTaskContext = nullptr;
};

}  // namespace qov
