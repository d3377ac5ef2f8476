// The application's resource chain as the legacy toolbox's resource file.
#include "app/legacy/VZqResourceFile.h"

#include <cstring>
#include <string>

#include "pelm/PelmArrays.h"
#include "pelm/VMemoryMgr.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"
#include "resources/localization/VResourceChain.h"

using namespace qov;

namespace {

// The name as a length-prefixed Mac Roman text of at most 255 bytes.
void ToPascal(const VString& inName, unsigned char outName[256])
{
    std::string bytes;
    VTextConverters::Get().ConvertFromVString(inName, VTC_MacOSAnsi, bytes);
    size_t length = std::min<size_t>(bytes.size(), 255);
    outName[0] = static_cast<unsigned char>(length);
    std::memcpy(outName + 1, bytes.data(), length);
}

// The 16-bit number the text is exactly the decimal form of.
bool IsDecimalID(const VString& inText, int16_t& outID)
{
    std::string text = inText.ToUTF8();
    if (text.empty() || text.size() > 6)
        return false;
    int value = 0;
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        if (used != text.size())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    if (value < INT16_MIN || value > INT16_MAX || std::to_string(value) != text)
        return false;
    outID = int16_t(value);
    return true;
}

}  // namespace

VZqResourceFile::VZqResourceFile(VResourceChain* inChain) : fChain(RetainRefCountable(inChain)) {}

VZqResourceFile::~VZqResourceFile()
{
    ReleaseRefCountable(&fChain);
}

Handle VZqResourceFile::GetResource(OsType inType, int16_t inID, uint8_t* outFlag)
{
    if (outFlag)
        *outFlag = 0;
    return fChain ? fChain->GetResource(inType, inID) : nullptr;
}

Handle VZqResourceFile::GetResource(OsType inType, const VString& inName, uint8_t* outFlag)
{
    int16_t id = 0;
    if (!IsDecimalID(inName, id))
        id = GetResourceID(inType, inName);
    return GetResource(inType, id, outFlag);
}

int16_t VZqResourceFile::GetResourceID(OsType inType, const VString& inName)
{
    unsigned char name[256];
    ToPascal(inName, name);
    return GetResourceID(inType, name);
}

int16_t VZqResourceFile::GetResourceID(OsType inType, const char* inName)
{
    VString name(inName ? inName : "");
    if (name.GetLength() > 255)
        name.Truncate(255);
    return GetResourceID(inType, name);
}

int16_t VZqResourceFile::GetResourceID(OsType inType, const unsigned char* inPascalName)
{
    if (fChain == nullptr)
        return 0;
    Handle resource = fChain->GetNamedResource(inType, inPascalName);
    if (resource == nullptr)
        return -1;
    int16_t id = 0;
    fChain->GetResInfo(resource, &id, nullptr, nullptr);
    return id;
}

int16_t VZqResourceFile::GetResourceID(OsType inType, int32_t inIndex)
{
    if (fChain == nullptr)
        return 0;
    Handle resource = fChain->GetIndResource(inType, int16_t(inIndex));
    if (resource == nullptr)
        return -1;
    int16_t id = 0;
    fChain->GetResInfo(resource, &id, nullptr, nullptr);
    return id;
}

int16_t VZqResourceFile::GetResourceID(Handle inResource)
{
    if (fChain == nullptr)
        return 0;
    int16_t id = 0;
    fChain->GetResInfo(inResource, &id, nullptr, nullptr);
    return id;
}

pelm::VArrayWord* VZqResourceFile::GetResourceListIDs(OsType inType)
{
    if (fChain == nullptr)
        return nullptr;
    auto* ids = new pelm::VArrayWord;
    int16_t count = fChain->CountResources(inType);
    for (int16_t n = 1; n <= count; ++n)
        ids->Append(GetResourceID(inType, int32_t(n)));
    return ids;
}

void VZqResourceFile::ReleaseResource(Handle inResource)
{
    if (fChain)
        fChain->ReleaseResource(inResource);
}

void VZqResourceFile::GetResourceName(VString& outName, OsType inType, int16_t inID)
{
    outName.Clear();
    Handle resource = fChain ? fChain->GetResource(inType, inID) : nullptr;
    if (resource == nullptr)
        return;
    unsigned char name[256] = {0};
    fChain->GetResInfo(resource, nullptr, nullptr, name);
    VTextConverters::Get().ConvertToVString(name + 1, name[0], VTC_MacOSAnsi, outName);
}

void* VZqResourceFile::LockResHandle(Handle inResource)
{
    return inResource ? *inResource : nullptr;
}

int32_t VZqResourceFile::GetResHandleSize(Handle inResource)
{
    return GetHandleSize(inResource);
}

Handle VZqResourceFile::DetachResHandle(Handle inResource)
{
    if (inResource == nullptr || fChain == nullptr)
        return nullptr;
    Handle copy = pelm::VMemoryMgr::NewHandle(*inResource, GetHandleSize(inResource));
    fChain->ReleaseResource(inResource);
    return copy;
}

Handle VZqResourceFile::GetResource(OsType inType, const unsigned char* inPascalName, uint8_t* outFlag)
{
    return GetResource(inType, GetResourceID(inType, inPascalName), outFlag);
}

Handle VZqResourceFile::GetResource(OsType inType, const char* inName, uint8_t* outFlag)
{
    return GetResource(inType, GetResourceID(inType, inName), outFlag);
}
