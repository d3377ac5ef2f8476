// The language root: what the language contexts of one database share. An abstract base: a kind
// (the interpreted root in dbbinding/language/) holds the variables and methods the language runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VCriticalSection.h"

class VDebugLogger;
class VDebugger;
class VZqSemaphoreList;
class VZqVariables;
class IDBMethodResolver;
class VDBLanguageContext;
class VDBBaseContext;
class VZqDatabase;
namespace qov {
class VIntlMgr;
}

class VDBLanguageRoot : public qov::VObject, public qov::IRefCountable {
public:
    // withUnicodeLanguage: whether the database ran the language in Unicode mode when the root was
    // made; it does not change for the life of the root.
    explicit VDBLanguageRoot(bool withUnicodeLanguage, bool timesInMilliseconds = false);
    ~VDBLanguageRoot() override;

    // Roots are numbered from 1 in the order they are made, program-wide.
    uint32_t GetRootID() const { return fRootID; }

    // The root that wraps this one (the mode root a database hands out), none for that one; the
    // host database's root for a component's root. The state the roots of a database share (the
    // registry of contexts, the formula cache size) lives in the parent owner: the host of the
    // owner (or of this root), taken through the host's owner.
    VDBLanguageRoot* GetOwnerRoot() const { return fOwner; }
    void SetOwnerRoot(VDBLanguageRoot* owner) { fOwner = owner; }
    VDBLanguageRoot* GetParentRoot() const { return fParent; }
    void SetParentRoot(VDBLanguageRoot* parent) { fParent = parent; }
    VDBLanguageRoot* GetParentOwner();
    // The kinds a root is or wraps: itself, the root it wraps, or none.
    virtual VDBLanguageRoot* GetRoot_interpreted() { return nullptr; }
    virtual VDBLanguageRoot* GetRoot_compiled() { return nullptr; }

    // --- The contexts of the database by id. A context id is (root id AND 0x3FF) OR (n << 10),
    // n counting the contexts of the program on 22 bits: the low bits name the root. A context
    // registers itself when it is made and leaves when it goes.
    static uint32_t MakeContextID(uint32_t rootID, uint32_t n) { return (rootID & 0x3FF) | (n << 10); }
    void RegisterLanguageContext(VDBLanguageContext* context, uint32_t* outID);
    void UnregisterLanguageContext(VDBLanguageContext* context);
    // The context of an id for an asking context, with a reference the caller releases (null when
    // none may be had). By root, the first context of the root the id names; a preemptive asker
    // gets none that way. A preemptive asker reaches only contexts of its own process; another
    // asker only contexts that are not preemptive.
    VDBLanguageContext* RetainLanguageContextByID(const VDBLanguageContext* asker, uint32_t id, bool byRoot);
    // Where the program-wide context count stands (the next context takes the value after it).
    static uint32_t GetContextCounter();
    static void SetContextCounter(uint32_t value);

    // A language context over a base context (held by the context). A process's own context (no
    // parent) takes a copy of the international settings and their collator for the names of its
    // variables; a collation that orders letters apart from English (Czech, Turkish, Estonian,
    // Lithuanian) is replaced by the English one, so that names compare the same everywhere. The
    // context starts with its system variables. Null when the kind makes none or the settings are
    // missing.
    VDBLanguageContext* CreateContext(VDBBaseContext* base, VDBLanguageContext* parent, qov::VIntlMgr* intl);

    bool WithUnicode() const { return fUnicode != 0; }
    bool TimesInMilliseconds() const { return fTimesInMilliseconds; }

    // The tolerance of real comparisons, 1e-6 until the language changes it.
    virtual qov::Real GetEpsilon() const { return fEpsilon; }
    // Accepts values from 0 to 0.001; returns false and keeps the tolerance for any other.
    virtual bool SetEpsilon(qov::Real epsilon);

    // How many tokenised expression texts each process may keep (0, the default: none); one
    // setting for the roots of a database.
    int32_t GetFormulaCacheSize() { return GetParentOwner()->fFormulaCacheSize; }
    void SetFormulaCacheSize(int32_t size) { GetParentOwner()->fFormulaCacheSize = size < 0 ? 0 : size; }

    // The debug log of the database's commands (held by the parent owner), none while no one
    // asked for one.
    void SetDebugLogger(VDebugLogger* logger);
    VDebugLogger* GetDebugLogger() { return GetParentOwner()->fDebugLogger; }
    // The debugger of the database's processes (held by the parent owner, made on first use).
    VDebugger* GetDebugger();

    // Switches assertions for every context of the database family, and for the contexts made
    // after (their starting value).
    void SetAssertEnabledAllContexts(bool enabled);
    bool GetAssertEnabled() { return GetParentOwner()->fAssertions; }

    // The semaphores of the database family: the first list found on this root, its owner, the
    // owner's owner and so on (not retained for the caller); only mode roots make one. None while
    // no root of the chain has one.
    VZqSemaphoreList* GetSemaphoreList();

    // The inter-process variables of the database.
    virtual VZqVariables* GetInterprocessVariables() = 0;

    // The project methods of the database: tokenised lines by name (the root owns the lines).
    virtual void AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines) = 0;
    // The root's own methods first, then the resolver's.
    virtual const std::vector<Handle>* FindProjectMethod(const qov::VString& name) const = 0;
    // The resolver asked for methods the root does not hold (not owned; none to stop asking).
    virtual void SetMethodResolver(IDBMethodResolver* resolver);
    virtual IDBMethodResolver* GetMethodResolver() const { return fResolver; }
    // A method of the database its host and components may call: only the resolver's shared ones
    // (methods the root holds itself are the program's own and shared with none).
    const std::vector<Handle>* FindSharedProjectMethod(const qov::VString& name) const;
    // Links the code of the database's components to the root once they are loaded. Methods run
    // as lines are found by name at the call, so there is nothing to bind here; what callers kept
    // of names found before is found again.
    virtual bool LinkComponents(VZqDatabase* database);

    // The kind's context (a new reference), none when it cannot make one. A wrapping root makes
    // the contexts it wraps through this, without CreateContext's settings.
    virtual VDBLanguageContext* DoCreateContext(VDBBaseContext* base, VDBLanguageContext* parent) = 0;

protected:
    // Gives the root a semaphore list of its own (the mode roots, when they are made).
    void _CreateSemaphoreList();

private:
    // Whether a found context may be handed to the asker.
    static bool _MayReach(const VDBLanguageContext* asker, VDBLanguageContext* found);

    uint32_t fRootID;
    VDBLanguageRoot* fOwner = nullptr;
    VDBLanguageRoot* fParent = nullptr;
    qov::VCriticalSection fRegistryLock;
    std::map<uint32_t, VDBLanguageContext*> fContextsByID;                  // not retained
    std::multimap<uint32_t, VDBLanguageContext*> fContextsByRoot;            // by root id AND 0x3FF
    uint8_t fUnicode;
    bool fTimesInMilliseconds;
    qov::Real fEpsilon = 1e-6;
    int32_t fFormulaCacheSize = 0;
    IDBMethodResolver* fResolver = nullptr;
    VDebugLogger* fDebugLogger = nullptr;
    VDebugger* fDebugger = nullptr;  // held
    VZqSemaphoreList* fSemaphores = nullptr;  // held
    bool fAssertions = true;
};
