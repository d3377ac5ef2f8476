// The in-process pasteboard.
#include "platform/fenestra/VScrap.h"

namespace qov {

VScrap* VScrap::GetPublicScrap()
{
    static VScrap* sPublic = new VScrap;
    return sPublic;
}

VScrap* VScrap::Create()
{
    return new VScrap;
}

const VString& VScrap::TextKind()
{
    static const VString sKind("public.utf8-plain-text");
    return sKind;
}

void VScrap::Clear()
{
    std::lock_guard<std::mutex> lock(fLock);
    fData.clear();
    ++fChangeCount;
}

void VScrap::PutData(const VString& inKind, const void* inData, size_t inSize)
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto* bytes = static_cast<const uint8_t*>(inData);
    fData[inKind.ToUTF8()].assign(bytes, bytes + inSize);
    ++fChangeCount;
}

void VScrap::PutText(const VString& inText)
{
    const std::string text = inText.ToUTF8();
    PutData(TextKind(), text.data(), text.size());
}

bool VScrap::GetData(const VString& inKind, std::vector<uint8_t>& outData) const
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto found = fData.find(inKind.ToUTF8());
    if (found == fData.end()) {
        outData.clear();
        return false;
    }
    outData = found->second;
    return true;
}

bool VScrap::GetText(VString& outText) const
{
    std::vector<uint8_t> bytes;
    outText.Clear();
    if (!GetData(TextKind(), bytes))
        return false;
    outText.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

bool VScrap::HasData(const VString& inKind) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fData.count(inKind.ToUTF8()) != 0;
}

std::vector<VString> VScrap::GetKinds() const
{
    std::lock_guard<std::mutex> lock(fLock);
    std::vector<VString> kinds;
    for (const auto& [kind, data] : fData)
        kinds.emplace_back(kind.c_str());
    return kinds;
}

uint32_t VScrap::GetChangeCount() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fChangeCount;
}

}  // namespace qov
