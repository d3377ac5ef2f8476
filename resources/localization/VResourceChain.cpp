// The resource chain over the classic resource file reader.
#include "resources/localization/VResourceChain.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/carbon/LegacyHandles.h"

namespace {

constexpr ResType kStringListType = 'STR#';

// Saves the current resource file and holds the manager's lock until it is restored.
class StResourceFileSaver {
public:
    StResourceFileSaver() : fLock(ResourceManagerMutex()), fSaved(::CurResFile()) {}
    ~StResourceFileSaver()
    {
        if (fSaved != -1)
            ::UseResFile(fSaved);
    }

private:
    std::lock_guard<std::recursive_mutex> fLock;
    ResFileRefNum fSaved;
};

}  // namespace

template <class Lookup>
Handle VResourceChain::_FirstNewestFirst(Lookup lookup)
{
    StResourceFileSaver saver;
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
        ::UseResFile(it->fFileRef);
        if (Handle h = lookup())
            return h;
    }
    return nullptr;
}

VResourceChain::~VResourceChain()
{
    std::lock_guard lock(ResourceManagerMutex());
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
        ::UpdateResFile(it->fFileRef);
        if (it->fCloseOnRemoval)
            ::CloseResFile(it->fFileRef);
    }
}

void VResourceChain::AddRef(int16_t fileRef, bool closeOnRemoval)
{
    if (fileRef == -1 || GoodRef(fileRef))
        return;
    fEntries.push_back(Entry{fileRef, closeOnRemoval});
}

bool VResourceChain::GoodRef(int16_t fileRef, bool* outCloseOnRemoval) const
{
    for (const Entry& e : fEntries) {
        if (e.fFileRef == fileRef) {
            if (outCloseOnRemoval != nullptr)
                *outCloseOnRemoval = e.fCloseOnRemoval;
            return true;
        }
    }
    return false;
}

void VResourceChain::CloseResFile(int16_t fileRef)
{
    const auto found = std::find_if(fEntries.begin(), fEntries.end(), [&](const Entry& e) { return e.fFileRef == fileRef; });
    if (found == fEntries.end())
        return;
    std::lock_guard lock(ResourceManagerMutex());
    ::UpdateResFile(fileRef);
    if (found->fCloseOnRemoval)
        ::CloseResFile(fileRef);
    fEntries.erase(found);
}

int16_t VResourceChain::CountTypes()
{
    StResourceFileSaver saver;
    int16_t total = 0;
    for (const Entry& e : fEntries) {
        ::UseResFile(e.fFileRef);
        total = int16_t(total + ::Count1Types());
    }
    return total;
}

void VResourceChain::GetIndType(ResType* outType, int16_t n)
{
    StResourceFileSaver saver;
    int16_t total = 0;
    for (const Entry& e : fEntries) {
        ::UseResFile(e.fFileRef);
        const int16_t count = ::Count1Types();
        if (int16_t(total + count) >= n) {
            ::Get1IndType(outType, int16_t(n - total));
            return;
        }
        total = int16_t(total + count);
    }
}

int16_t VResourceChain::CountResources(ResType type)
{
    StResourceFileSaver saver;
    int16_t total = 0;
    for (const Entry& e : fEntries) {
        ::UseResFile(e.fFileRef);
        total = int16_t(total + ::Count1Resources(type));
    }
    return total;
}

Handle VResourceChain::GetResource(ResType type, int16_t id)
{
    return _FirstNewestFirst([&] { return ::Get1Resource(type, id); });
}

Handle VResourceChain::GetIndResource(ResType type, int16_t n)
{
    StResourceFileSaver saver;
    int16_t total = 0;
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it) {
        ::UseResFile(it->fFileRef);
        const int16_t count = ::Count1Resources(type);
        if (int16_t(total + count) >= n) {
            if (Handle h = ::Get1IndResource(type, int16_t(n - total)))
                return h;
        }
        total = int16_t(total + count);
    }
    return nullptr;
}

Handle VResourceChain::GetNamedResource(ResType type, const unsigned char* name)
{
    return _FirstNewestFirst([&] { return ::Get1NamedResource(type, name); });
}

int16_t VResourceChain::GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName)
{
    std::lock_guard lock(ResourceManagerMutex());
    ::GetResInfo(resource, outID, outType, outName);
    return ::ResError();
}

void VResourceChain::ReleaseResource(Handle resource)
{
    ::ReleaseResource(resource);
}

void VResourceChain::GetIndString(unsigned char* outEntry, int16_t listId, int16_t index)
{
    outEntry[0] = 0;
    std::lock_guard lock(ResourceManagerMutex());   // the list is read before another lookup can free it
    Handle list = GetResource(kStringListType, listId);
    if (list == nullptr || index <= 0)
        return;
    // A 16-bit count, then length-prefixed entries; a list shorter than its count is read only
    // as far as it goes.
    const int32_t size = GetHandleSize(list);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
    if (size < 2 || ((bytes[0] << 8) | bytes[1]) < index)
        return;
    int32_t at = 2;
    for (int16_t i = 1; i < index; ++i) {
        if (at >= size)
            return;
        at += 1 + bytes[at];
    }
    if (at >= size || at + 1 + bytes[at] > size)
        return;
    std::memcpy(outEntry, bytes + at, size_t(1 + bytes[at]));
}

int16_t VResourceChain::ChangedResource(Handle resource)
{
    std::lock_guard lock(ResourceManagerMutex());
    ::ChangedResource(resource);
    return ::ResError();
}

int16_t VResourceChain::WriteResource(Handle resource)
{
    std::lock_guard lock(ResourceManagerMutex());
    ::WriteResource(resource);
    return ::ResError();
}

int16_t VResourceChain::CountTypes(int16_t fileRef)
{
    if (!GoodRef(fileRef))
        return CountTypes();
    StResourceFileSaver saver;
    ::UseResFile(fileRef);
    return ::Count1Types();
}

int16_t VResourceChain::CountResources(int16_t fileRef, ResType type)
{
    if (!GoodRef(fileRef))
        return CountResources(type);
    StResourceFileSaver saver;
    ::UseResFile(fileRef);
    return ::Count1Resources(type);
}

void VResourceChain::GetIndType(int16_t fileRef, ResType* outType, int16_t n)
{
    if (!GoodRef(fileRef))
        return GetIndType(outType, n);
    StResourceFileSaver saver;
    ::UseResFile(fileRef);
    ::Get1IndType(outType, n);
}

Handle VResourceChain::GetResource(int16_t fileRef, ResType type, int16_t id)
{
    if (!GoodRef(fileRef))
        return GetResource(type, id);
    StResourceFileSaver saver;
    ::UseResFile(fileRef);
    return ::Get1Resource(type, id);
}

Handle VResourceChain::GetIndResource(int16_t fileRef, ResType type, int16_t n)
{
    if (!GoodRef(fileRef))
        return GetIndResource(type, n);
    StResourceFileSaver saver;
    ::UseResFile(fileRef);
    return ::Get1IndResource(type, n);
}

int16_t VResourceChain::_Resolve(int16_t fileRef) const
{
    if (fileRef == -1)
        return fEntries.empty() ? int16_t(0) : fEntries.back().fFileRef;
    return GoodRef(fileRef) ? fileRef : int16_t(0);
}

Handle VResourceChain::Get1Resource(int16_t fileRef, ResType type, int16_t id)
{
    const int16_t file = _Resolve(fileRef);
    if (file == 0)
        return nullptr;
    StResourceFileSaver saver;
    ::UseResFile(file);
    return ::Get1Resource(type, id);
}

int16_t VResourceChain::AddResource(int16_t fileRef, Handle data, ResType type, int16_t id, const unsigned char* name)
{
    StResourceFileSaver saver;
    if (const int16_t file = _Resolve(fileRef); file != 0) {
        ::UseResFile(file);
        ::AddResource(data, type, id, name);
    }
    return ::ResError();
}

int16_t VResourceChain::RemoveResource(int16_t fileRef, Handle resource)
{
    StResourceFileSaver saver;
    if (const int16_t file = _Resolve(fileRef); file != 0) {
        ::UseResFile(file);
        ::RemoveResource(resource);
    }
    return ::ResError();
}

// ---------------------------------------------------------------------------------------------

VMacResourceMgr* VMacResourceMgr::fMgr = nullptr;

VMacResourceMgr* VMacResourceMgr::Get()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { fMgr = new VMacResourceMgr; });   // kept for the life of the process
    return fMgr;
}

void VMacResourceMgr::UseResFile(int16_t fileRef) { ::UseResFile(fileRef); }
int16_t VMacResourceMgr::CurResFile() { return ::CurResFile(); }
void VMacResourceMgr::GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName)
{
    ::GetResInfo(resource, outID, outType, outName);
}
Handle VMacResourceMgr::Get1Resource(ResType type, int16_t id) { return ::Get1Resource(type, id); }
void VMacResourceMgr::ReleaseResource(Handle resource) { ::ReleaseResource(resource); }
int16_t VMacResourceMgr::ResError() { return ::ResError(); }
int16_t VMacResourceMgr::GetResAttrs(Handle resource) { return ::GetResAttrs(resource); }
void VMacResourceMgr::SetResLoad(bool load) { ::SetResLoad(load); }
