// The legacy toolbox's view of the application's resource chain.
#pragma once

#include "pelm/VResourceFile.h"

class VResourceChain;

// Every lookup goes to the chain; without a chain nothing is found.
class VZqResourceFile : public pelm::VResourceFile {
public:
    // Retains the chain (null allowed).
    explicit VZqResourceFile(VResourceChain* inChain);
    ~VZqResourceFile() override;
    VZqResourceFile(const VZqResourceFile&) = delete;
    VZqResourceFile& operator=(const VZqResourceFile&) = delete;

    Handle GetResource(qov::OsType inType, int16_t inID, uint8_t* outFlag) override;
    // A text that is exactly the decimal form of a 16-bit number ("128", not "0128") is an id;
    // any other text is a resource name.
    Handle GetResource(qov::OsType inType, const qov::VString& inName, uint8_t* outFlag) override;
    int16_t GetResourceID(qov::OsType inType, const qov::VString& inName) override;
    int16_t GetResourceID(qov::OsType inType, const char* inName) override;
    // The id of the named resource; -1 when absent, 0 without a chain.
    int16_t GetResourceID(qov::OsType inType, const unsigned char* inPascalName) override;
    int16_t GetResourceID(qov::OsType inType, int32_t inIndex) override;
    int16_t GetResourceID(Handle inResource) override;
    pelm::VArrayWord* GetResourceListIDs(qov::OsType inType) override;
    void ReleaseResource(Handle inResource) override;
    void GetResourceName(qov::VString& outName, qov::OsType inType, int16_t inID) override;
    void* LockResHandle(Handle inResource) override;
    void UnlockResHandle(Handle inResource) override {}
    int32_t GetResHandleSize(Handle inResource) override;
    Handle DetachResHandle(Handle inResource) override;
    Handle GetResource(qov::OsType inType, const unsigned char* inPascalName, uint8_t* outFlag) override;
    Handle GetResource(qov::OsType inType, const char* inName, uint8_t* outFlag) override;

private:
    VResourceChain* fChain;
};
