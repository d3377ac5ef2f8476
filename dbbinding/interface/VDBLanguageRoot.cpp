// The language root: what every kind of root shares, and the registry of its contexts.
#include "dbbinding/interface/VDBLanguageRoot.h"

#include "compiler/VDebugLogger.h"
#include "compiler/VDebugger.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqSemaphoreList.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"

namespace {

std::atomic<uint32_t> sRootCounter{0};
// The counter part of a context id has 22 bits.
constexpr uint32_t kContextCounterMask = 0x3FFFFF;
std::atomic<uint32_t> sContextCounter{0};

}  // namespace

VDBLanguageRoot::VDBLanguageRoot(bool withUnicodeLanguage, bool timesInMilliseconds)
    : fRootID(++sRootCounter), fUnicode(withUnicodeLanguage ? 1 : 0), fTimesInMilliseconds(timesInMilliseconds)
{
}

VDBLanguageRoot::~VDBLanguageRoot()
{
    qov::ReleaseRefCountable(&fDebugLogger);
    qov::ReleaseRefCountable(&fDebugger);
    qov::ReleaseRefCountable(&fSemaphores);
}

void VDBLanguageRoot::_CreateSemaphoreList()
{
    if (fSemaphores == nullptr)
        fSemaphores = new VZqSemaphoreList;
}

void VDBLanguageRoot::SetAssertEnabledAllContexts(bool enabled)
{
    VDBLanguageRoot* shared = GetParentOwner();
    qov::StLocker lock(shared->fRegistryLock);
    for (const auto& [id, context] : shared->fContextsByID)
        context->SetAssertionsEnabled(enabled);
    shared->fAssertions = enabled;
}

VZqSemaphoreList* VDBLanguageRoot::GetSemaphoreList()
{
    for (VDBLanguageRoot* root = this; root != nullptr; root = root->fOwner)
        if (root->fSemaphores != nullptr)
            return root->fSemaphores;
    return nullptr;
}

void VDBLanguageRoot::SetDebugLogger(VDebugLogger* logger)
{
    qov::CopyRefCountable(&GetParentOwner()->fDebugLogger, logger);
}

VDebugger* VDBLanguageRoot::GetDebugger()
{
    VDBLanguageRoot* shared = GetParentOwner();
    qov::StLocker lock(shared->fRegistryLock);
    if (shared->fDebugger == nullptr)
        shared->fDebugger = new VDebugger;
    return shared->fDebugger;
}

VDBLanguageRoot* VDBLanguageRoot::GetParentOwner()
{
    VDBLanguageRoot* r = fOwner != nullptr ? fOwner : this;
    VDBLanguageRoot* p = r->fParent;
    VDBLanguageRoot* t = p != nullptr ? p->fOwner : r->fOwner;
    return t != nullptr ? t : p != nullptr ? p : r;
}

bool VDBLanguageRoot::SetEpsilon(qov::Real epsilon)
{
    // The negated test also refuses NaN.
    if (!(epsilon >= 0 && epsilon <= 0.001))
        return false;
    fEpsilon = epsilon;
    return true;
}

uint32_t VDBLanguageRoot::GetContextCounter() { return sContextCounter.load(); }
void VDBLanguageRoot::SetContextCounter(uint32_t value) { sContextCounter.store(value & kContextCounterMask); }

void VDBLanguageRoot::RegisterLanguageContext(VDBLanguageContext* context, uint32_t* outID)
{
    VDBLanguageRoot* shared = GetParentOwner();
    qov::StLocker lock(shared->fRegistryLock);
    auto& fContextsByID = shared->fContextsByID;
    auto& fContextsByRoot = shared->fContextsByRoot;
    // After 4,194,303 contexts the count starts again: an id still in use is passed over, so that
    // two live contexts never share one.
    uint32_t id = 0;
    for (;;) {
        const uint32_t n = ++sContextCounter & kContextCounterMask;
        if (n == 0)
            continue;
        id = MakeContextID(fRootID, n);
        if (fContextsByID.count(id) == 0)
            break;
    }
    fContextsByID[id] = context;
    fContextsByRoot.emplace(id & 0x3FF, context);
    *outID = id;
}

void VDBLanguageRoot::UnregisterLanguageContext(VDBLanguageContext* context)
{
    VDBLanguageRoot* shared = GetParentOwner();
    qov::StLocker lock(shared->fRegistryLock);
    auto& fContextsByID = shared->fContextsByID;
    auto& fContextsByRoot = shared->fContextsByRoot;
    const uint32_t id = context->GetContextID();
    if (const auto found = fContextsByID.find(id); found != fContextsByID.end() && found->second == context)
        fContextsByID.erase(found);
    auto [first, last] = fContextsByRoot.equal_range(id & 0x3FF);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == context) {
            fContextsByRoot.erase(entry);
            break;
        }
    }
}

bool VDBLanguageRoot::_MayReach(const VDBLanguageContext* asker, VDBLanguageContext* found)
{
    if (found == nullptr)
        return false;
    if (asker->IsPreemptive())
        return const_cast<VDBLanguageContext*>(asker)->GetParentOwner() == found->GetParentOwner();
    return !found->IsPreemptive();
}

VDBLanguageContext* VDBLanguageRoot::RetainLanguageContextByID(const VDBLanguageContext* asker, uint32_t id, bool byRoot)
{
    if (asker == nullptr)
        return nullptr;
    VDBLanguageRoot* shared = GetParentOwner();
    qov::StLocker lock(shared->fRegistryLock);
    auto& fContextsByID = shared->fContextsByID;
    auto& fContextsByRoot = shared->fContextsByRoot;
    VDBLanguageContext* found = nullptr;
    if (byRoot) {
        if (asker->IsPreemptive())
            return nullptr;
        // From the 1,025th root on, the low bits of a root id name several roots: the context
        // found must belong to the root the id names. That root is the one of the context with
        // exactly that id when it lives; otherwise the low bits must name a single root.
        const VDBLanguageRoot* root = nullptr;
        if (const auto exact = fContextsByID.find(id); exact != fContextsByID.end())
            root = exact->second->GetRoot();
        auto [first, last] = fContextsByRoot.equal_range(id & 0x3FF);
        for (auto entry = first; entry != last; ++entry) {
            const VDBLanguageRoot* candidate = entry->second->GetRoot();
            if (root == nullptr && found == nullptr) {
                found = entry->second;
            } else if (root == nullptr && candidate != found->GetRoot()) {
                return nullptr;  // the id does not tell which root it means
            } else if (root != nullptr && candidate == root) {
                found = entry->second;
                break;
            }
        }
    } else if (const auto exact = fContextsByID.find(id); exact != fContextsByID.end()) {
        found = exact->second;
    }
    // A context on its way out (its last reference gone) is no longer handed out.
    if (!_MayReach(asker, found) || !found->TryRetain())
        return nullptr;
    return found;
}

VDBLanguageContext* VDBLanguageRoot::CreateContext(VDBBaseContext* base, VDBLanguageContext* parent, qov::VIntlMgr* intl)
{
    VDBLanguageContext* context = DoCreateContext(base, parent);
    if (context == nullptr)
        return nullptr;
    if (parent == nullptr && intl != nullptr) {
        qov::VIntlMgr* own = intl->Clone();
        qov::VCollator* collator = nullptr;
        if (own != nullptr && own->GetCollator() != nullptr) {
            const qov::DialectCode dialect = own->GetCollator()->GetDialectCode();
            if (dialect == 1029 || dialect == 1055 || dialect == 1061 || dialect == 1063)
                collator = qov::VCollator::Create(qov::DialectCode(1033));
            else
                collator = qov::RetainRefCountable(own->GetCollator());
        }
        context->SetIntlSettings(own, collator);
        qov::ReleaseRefCountable(&collator);
        qov::ReleaseRefCountable(&own);
    }
    VDBLanguageContext* top = context->GetParentOwner();
    if (top->GetIntlMgr() == nullptr || top->GetNamesCollatorOfContext() == nullptr) {
        context->Release();
        return nullptr;
    }
    context->InitSystemVariables();
    return context;
}

void VDBLanguageRoot::SetMethodResolver(IDBMethodResolver* resolver)
{
    fResolver = resolver;
    IDBMethodResolver::MethodsChanged();
}

const std::vector<Handle>* VDBLanguageRoot::FindSharedProjectMethod(const qov::VString& name) const
{
    IDBMethodResolver* resolver = GetMethodResolver();
    return resolver != nullptr ? resolver->FindSharedMethod(name) : nullptr;
}

bool VDBLanguageRoot::LinkComponents(VZqDatabase* /*database*/)
{
    IDBMethodResolver::MethodsChanged();
    return true;
}
