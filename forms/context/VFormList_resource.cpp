// Form lists read from and written to their resource.
#include "forms/context/VFormList_resource.h"

#include <algorithm>
#include <cstring>

#include "forms/context/VFormInfo.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

constexpr size_t kIDInEntry = 32;
constexpr size_t kMethodInEntry = 36;
constexpr size_t kDefaultInputInHeader = 4;
constexpr size_t kDefaultOutputInHeader = 8;

VFormList_resource::FormEntry EntryFromRecord(const uint8_t* inRecord)
{
    VFormList_resource::FormEntry form;
    form.fRecord.assign(inRecord, inRecord + VFormList_resource::kEntrySize);
    const size_t length = std::min<size_t>(inRecord[0], VFormList_resource::kMaxNameBytes);
    form.fName = VString(std::string(reinterpret_cast<const char*>(inRecord + 1), length));
    std::memcpy(&form.fID, inRecord + kIDInEntry, 4);
    std::memcpy(&form.fMethodID, inRecord + kMethodInEntry, 4);
    return form;
}

}  // namespace

void VFormList_resource::AppendEntry(std::vector<uint8_t>& ioList, const VString& inName, sLONG inID, sLONG inMethodID)
{
    const std::string bytes = inName.ToUTF8();
    // Cut at 31 bytes, never inside a character.
    size_t length = 0;
    for (size_t i = 0; i < bytes.size();) {
        size_t next = i + 1;
        while (next < bytes.size() && (uint8_t(bytes[next]) & 0xC0) == 0x80)
            ++next;
        if (next > kMaxNameBytes)
            break;
        length = next;
        i = next;
    }
    const size_t entry = ioList.size();
    ioList.resize(entry + kEntrySize, 0);
    ioList[entry] = uint8_t(length);
    std::memcpy(&ioList[entry + 1], bytes.data(), length);
    std::memcpy(&ioList[entry + kIDInEntry], &inID, 4);
    std::memcpy(&ioList[entry + kMethodInEntry], &inMethodID, 4);
}

bool VFormList_resource::ReadEntries(const void* inBytes, size_t inSize, std::vector<FormEntry>& outEntries)
{
    outEntries.clear();
    const auto* bytes = static_cast<const uint8_t*>(inBytes);
    sLONG count = 0;
    if (bytes == nullptr || inSize < kHeaderSize)
        return false;
    std::memcpy(&count, bytes, 4);
    if (count < 0 || inSize < kHeaderSize + size_t(count) * kEntrySize)
        return false;
    for (sLONG n = 0; n < count; ++n)
        outEntries.push_back(EntryFromRecord(bytes + kHeaderSize + size_t(n) * kEntrySize));
    return true;
}

VFormList_resource* VFormList_resource::LoadTableFormList(CPseudoResContainer* inResources, sLONG inID)
{
    if (inResources == nullptr || inID == 0)
        return nullptr;
    VBlobWithPtr blob;
    if (inResources->GetResBlob(kTableFormListType, inID, true, blob, nullptr) != 0)
        return nullptr;
    auto* list = new VFormList_resource(inResources, inID);
    if (!ReadEntries(blob.GetDataPtr(), blob.GetSize(), list->fForms)) {
        list->Release();
        return nullptr;
    }
    std::memcpy(list->fHeader, blob.GetDataPtr(), kHeaderSize);
    return list;
}

VFormList_resource* VFormList_resource::CreateNewTableFormList(CPseudoResContainer* inResources)
{
    if (inResources == nullptr)
        return nullptr;
    sWORD err = 0;
    const sLONG id = inResources->UniqueID32(kTableFormListType, &err);
    if (err != 0 || id == 0)
        return nullptr;
    const std::vector<uint8_t> empty(kHeaderSize + kEntrySize, 0);
    if (inResources->AddResData(empty.data(), sLONG(empty.size()), kTableFormListType, id, nullptr, nullptr, true) != 0)
        return nullptr;
    return new VFormList_resource(inResources, id);
}

sLONG VFormList_resource::GetFormIDFromName(const VString& inName) const
{
    for (const FormEntry& form : fForms)
        if (form.fName.EqualToString(inName, true))
            return form.fID;
    return 0;
}

bool VFormList_resource::_Write(const std::vector<FormEntry>& inForms, const uint8_t* inHeader)
{
    if (fResources == nullptr || fID == 0)
        return false;
    std::vector<uint8_t> bytes(inHeader, inHeader + kHeaderSize);
    const sLONG count = sLONG(inForms.size());
    std::memcpy(bytes.data(), &count, 4);
    for (const FormEntry& form : inForms)
        bytes.insert(bytes.end(), form.fRecord.begin(), form.fRecord.end());
    if (fResources->AddResData(bytes.data(), sLONG(bytes.size()), kTableFormListType, fID, nullptr, nullptr, true) != 0)
        return false;
    fForms = inForms;
    std::memcpy(fHeader, bytes.data(), kHeaderSize);
    return true;
}

bool VFormList_resource::AddForm(const VString& inName, sLONG inID, sLONG inMethodID)
{
    std::vector<uint8_t> record;
    AppendEntry(record, inName, inID, inMethodID);
    std::vector<FormEntry> forms = fForms;
    forms.push_back(EntryFromRecord(record.data()));
    return _Write(forms, fHeader);
}

VFormInfo* VFormList_resource::RetainFormInfo(sLONG inID, int16_t inTable) const
{
    for (const FormEntry& form : fForms)
        if (form.fID == inID)
            return new VFormInfo(inTable, fID, form.fName, form.fID, form.fMethodID, form.fRecord);
    return nullptr;
}

bool VFormList_resource::AddFormWithLegacyInfo(sLONG inID, const std::vector<uint8_t>& inRecord)
{
    if (inRecord.size() != kEntrySize ||
        std::any_of(fForms.begin(), fForms.end(), [&](const FormEntry& form) { return form.fID == inID; }))
        return false;
    std::vector<uint8_t> record = inRecord;
    std::memcpy(record.data() + kIDInEntry, &inID, 4);
    std::vector<FormEntry> forms = fForms;
    forms.push_back(EntryFromRecord(record.data()));
    return _Write(forms, fHeader);
}

bool VFormList_resource::Remove(sLONG inID)
{
    std::vector<FormEntry> forms = fForms;
    const auto found = std::find_if(forms.begin(), forms.end(), [&](const FormEntry& form) { return form.fID == inID; });
    if (found == forms.end())
        return false;
    const sLONG removed = sLONG(found - forms.begin()) + 1;
    forms.erase(found);
    // The default forms keep pointing at the same entries; a removed default is none.
    uint8_t header[kHeaderSize];
    std::memcpy(header, fHeader, kHeaderSize);
    for (size_t offset : {kDefaultInputInHeader, kDefaultOutputInHeader}) {
        sLONG index = 0;
        std::memcpy(&index, header + offset, 4);
        if (index == removed)
            index = -1;
        else if (index > removed)
            --index;
        std::memcpy(header + offset, &index, 4);
    }
    return _Write(forms, header);
}

bool VFormList_resource::RepairMultipleRefToFOZqIdOne(bool inOneTaken)
{
    constexpr OsType kFormType = FourCC("FOZq");
    bool taken = inOneTaken;
    std::vector<FormEntry> forms = fForms;
    bool changed = false;
    for (FormEntry& form : forms) {
        if (form.fID != 1)
            continue;
        if (!taken) {
            taken = true;
            continue;
        }
        if (fResources == nullptr)
            break;
        sWORD err = 0;
        const sLONG id = fResources->UniqueID32(kFormType, &err);
        Handle data = id != 0 ? fResources->GetRes(kFormType, 1, &err) : nullptr;
        if (data == nullptr || fResources->AddResData(*data, GetHandleSize(data), kFormType, id, nullptr, nullptr, true) != 0)
            break;
        form.fID = id;
        std::memcpy(form.fRecord.data() + kIDInEntry, &id, 4);
        changed = true;
    }
    if (changed)
        _Write(forms, fHeader);
    return taken;
}

bool VFormList_resource::CombineWithAndDetach(VFormList_resource* inOther)
{
    if (inOther == nullptr || inOther == this)
        return false;
    std::vector<FormEntry> forms = fForms;
    forms.insert(forms.end(), inOther->fForms.begin(), inOther->fForms.end());
    if (!_Write(forms, fHeader))
        return false;
    inOther->fForms.clear();
    inOther->fResources = nullptr;
    inOther->fID = 0;
    return true;
}
