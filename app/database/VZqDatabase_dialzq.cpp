// The internal dialog database.
#include "app/database/VZqDatabase_dialzq.h"

#include <cstring>

#include "language/syntax/VZqTokens.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {
constexpr OsType kFormType = FourCC("FOZq");
constexpr size_t kMaxListedName = 31;
}  // namespace

VZqDatabase_dialzq::VZqDatabase_dialzq(CPseudoResContainer* inResources, const VString& inPlugInName)
    : fResources(inResources), fPlugInName(inPlugInName)
{
}

VZqDatabase_dialzq::~VZqDatabase_dialzq()
{
    for (auto& [id, tokens] : fTokens)
        if (tokens != nullptr)
            tokens->Release();
}

void VZqDatabase_dialzq::GetName(VString& outName) const
{
    outName = VString("dialzq");
    if (!fPlugInName.IsEmpty())
        outName = outName + VString("_") + fPlugInName;
}

void VZqDatabase_dialzq::GetID(VString& outID) const
{
    VString name;
    GetName(name);
    outID = VString("/") + name;
}

std::vector<uint8_t> VZqDatabase_dialzq::BuildFormsList() const
{
    std::vector<uint8_t> list(kFormsListHeaderSize, 0);
    std::vector<sLONG> ids;
    if (fResources == nullptr || fResources->GetResIDList(kFormType, ids) != 0)
        return list;
    uint32_t count = 0;
    for (sLONG id : ids) {
        VString name;
        if (fResources->GetResName(kFormType, id, name) != 0 || name.IsEmpty())
            continue;   // a form without a name is not listed
        std::string bytes = name.ToUTF8();
        // Cut at 31 characters, never inside a character.
        std::string cut;
        size_t characters = 0;
        for (size_t i = 0; i < bytes.size() && characters < kMaxListedName;) {
            size_t length = 1;
            while (i + length < bytes.size() && (uint8_t(bytes[i + length]) & 0xC0) == 0x80)
                ++length;
            if (cut.size() + length > kMaxListedName)
                break;   // the length byte counts bytes: a long character that no longer fits ends it
            cut.append(bytes, i, length);
            i += length;
            ++characters;
        }
        size_t entry = list.size();
        list.resize(entry + kFormsListEntrySize, 0);
        list[entry] = uint8_t(cut.size());
        std::memcpy(&list[entry + 1], cut.data(), cut.size());
        int32_t formID = id;
        int32_t methodID = fResources->FindID(kMethodTokensType, id) ? id : 0;
        std::memcpy(&list[entry + 32], &formID, 4);
        std::memcpy(&list[entry + 36], &methodID, 4);
        ++count;
    }
    std::memcpy(list.data(), &count, 4);
    return list;
}

VZqTokens* VZqDatabase_dialzq::LoadTokens(int32_t inID, int16_t* outError)
{
    int16_t ignored = 0;
    int16_t& error = outError != nullptr ? *outError : ignored;
    error = 0;
    if (auto cached = fTokens.find(inID); cached != fTokens.end()) {
        if (cached->second != nullptr)
            cached->second->Retain();
        return cached->second;
    }
    error = kErrorNotFound;
    if (inID == 0 || inID < -32767 || inID > 32767 || fResources == nullptr)
        return nullptr;
    VBlobWithPtr blob;
    bool foreignOrder = false;
    if (fResources->GetResBlob(kMethodTokensType, inID, true, blob, &foreignOrder) != 0 || foreignOrder)
        return nullptr;
    int16_t readError = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(blob.GetDataPtr(), int32_t(blob.GetSize()), &readError);
    if (tokens == nullptr)
        return nullptr;
    fTokens[inID] = tokens;
    tokens->Retain();
    error = 0;
    return tokens;
}
