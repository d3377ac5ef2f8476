// The ordered chain of classic resource files of the application, a database, a component or a
// plug-in, and the process-wide wrapper of the resource manager calls.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VFilePath;
}

// Searches that switch the current resource file hold the resource manager's lock from the first
// switch to the restore, so that lookups from several processes (preemptive ones included) never
// see each other's current file.
class VResourceChain : public qov::VObject, public qov::IRefCountable {
public:
    VResourceChain() = default;

    // Appends a file (-1 ignored; a file already in the chain keeps its place and flag).
    void AddRef(int16_t fileRef, bool closeOnRemoval);
    bool GoodRef(int16_t fileRef, bool* outCloseOnRemoval = nullptr) const;
    // The file added last, -1 when the chain holds none.
    int16_t GetLastRef() const { return fEntries.empty() ? int16_t(-1) : fEntries.back().fFileRef; }
    // Writes a file of the chain, closes it when the chain owns it, and removes it from the chain.
    void CloseResFile(int16_t fileRef);

    int16_t CountTypes();
    void GetIndType(ResType* outType, int16_t n);
    int16_t CountResources(ResType type);
    Handle GetResource(ResType type, int16_t id);
    Handle GetIndResource(ResType type, int16_t n);
    Handle GetNamedResource(ResType type, const unsigned char* name);
    int16_t GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName);
    void ReleaseResource(Handle resource);
    // Entry index (from 1) of "STR#" listId as a length byte and the bytes; length 0 when missing.
    void GetIndString(unsigned char* outEntry, int16_t listId, int16_t index);
    int16_t ChangedResource(Handle resource);
    int16_t WriteResource(Handle resource);

    // One file of the chain; a file outside the chain answers for the whole chain.
    int16_t CountTypes(int16_t fileRef);
    int16_t CountResources(int16_t fileRef, ResType type);
    void GetIndType(int16_t fileRef, ResType* outType, int16_t n);
    Handle GetResource(int16_t fileRef, ResType type, int16_t id);
    Handle GetIndResource(int16_t fileRef, ResType type, int16_t n);

    // -1 is the most recently added file; another file must be in the chain.
    Handle Get1Resource(int16_t fileRef, ResType type, int16_t id);
    int16_t AddResource(int16_t fileRef, Handle data, ResType type, int16_t id, const unsigned char* name);
    int16_t RemoveResource(int16_t fileRef, Handle resource);

protected:
    ~VResourceChain() override;

private:
    struct Entry {
        int16_t fFileRef;
        bool fCloseOnRemoval;
    };
    // -1 for the last file, the file itself when in the chain, else 0 (none).
    int16_t _Resolve(int16_t fileRef) const;
    // The first handle a lookup finds, the most recently added file first.
    template <class Lookup>
    Handle _FirstNewestFirst(Lookup lookup);

    std::vector<Entry> fEntries;
};

// The resource manager calls that need one file directly, once per process.
class VMacResourceMgr : public qov::VObject {
public:
    static VMacResourceMgr* Get();

    void Init(const qov::VFilePath&) {}
    void UseResFile(int16_t fileRef);
    int16_t CurResFile();
    void GetResInfo(Handle resource, int16_t* outID, ResType* outType, unsigned char* outName);
    Handle Get1Resource(ResType type, int16_t id);
    void ReleaseResource(Handle resource);
    int16_t ResError();
    int16_t GetResAttrs(Handle resource);
    void SetResLoad(bool load);

private:
    VMacResourceMgr() = default;
    static VMacResourceMgr* fMgr;
};
