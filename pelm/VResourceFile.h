// The legacy toolbox's view of its host's resources: the base the host's resource file derives from.
#pragma once

#include <cstdint>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"

namespace qov {
class VString;
}

namespace pelm {

class VArrayWord;
class VString;

// Every lookup of the base finds nothing; the host's file answers what it holds. Flags given back
// by the lookups tell nothing today and are set to 0.
class VResourceFile {
public:
    virtual ~VResourceFile() = default;

    virtual Handle GetResource(qov::OsType inType, int16_t inID, uint8_t* outFlag) { return nullptr; }
    virtual Handle GetResource(qov::OsType inType, const qov::VString& inName, uint8_t* outFlag) { return nullptr; }
    virtual int16_t GetResourceID(qov::OsType inType, const qov::VString& inName) { return 0; }
    virtual int16_t GetResourceID(qov::OsType inType, const char* inName) { return 0; }
    virtual int16_t GetResourceID(qov::OsType inType, const unsigned char* inPascalName) { return 0; }
    virtual int16_t GetResourceID(qov::OsType inType, int32_t inIndex) { return 0; }
    virtual int16_t GetResourceID(Handle inResource) { return 0; }
    virtual void* GetKindsList() { return nullptr; }
    virtual int16_t GetUniqueID(qov::OsType inType) { return 0; }
    virtual void* GetResourceListNames(qov::OsType inType) { return nullptr; }
    // A new array (the caller deletes it) of the ids of the resources of the type; null for none.
    virtual VArrayWord* GetResourceListIDs(qov::OsType inType) { return nullptr; }
    virtual void ReleaseResource(Handle inResource) {}
    virtual void ReleaseResource(qov::OsType inType, int16_t inID) {}
    virtual Handle GetResourceByIndex(qov::OsType inType, int32_t inIndex, uint8_t* outFlag) { return nullptr; }
    virtual void GetResourceName(qov::VString& outName, Handle inResource) {}
    virtual void GetResourceName(qov::VString& outName, qov::OsType inType, int16_t inID) {}
    virtual bool IsValid() { return false; }
    virtual int32_t CountResources(qov::OsType inType) { return 0; }
    virtual void* LockResHandle(Handle inResource) { return nullptr; }
    virtual void UnlockResHandle(Handle inResource) {}
    virtual int32_t GetResHandleSize(Handle inResource) { return 0; }
    virtual int32_t SetResHandleSize(Handle inResource, int32_t inSize) { return 0; }
    // A copy of the resource's bytes in a new legacy handle; the resource is released.
    virtual Handle DetachResHandle(Handle inResource) { return nullptr; }
    virtual Handle GetResource(qov::OsType inType, const unsigned char* inPascalName, uint8_t* outFlag) { return nullptr; }
    virtual Handle GetResource(qov::OsType inType, const char* inName, uint8_t* outFlag) { return nullptr; }
    virtual int32_t GetResourceSize(qov::OsType inType, int16_t inID) { return 0; }
    virtual bool ResourceExists(qov::OsType inType, int16_t inID) { return false; }
    virtual int16_t GetCharSet() { return 0; }
};

}  // namespace pelm
