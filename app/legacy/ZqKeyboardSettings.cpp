// The keyboard mapping records and the keyboard settings handle.
#include "app/legacy/ZqKeyboardSettings.h"

#include <cstring>

#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/files/VFile.h"

using namespace qov;

namespace {

const char* const kFieldNames[] = {"DialectCode", "DialectName", "MappingMode", "KeyboardID", "KeyboardName",
                                   "InputSourceID"};
const char* const kModeNames[] = {"None", "By Name", "By ID"};

// Offsets of the handle and of an entry.
constexpr size_t kVersionOffset = 0, kSwitchingOffset = 4, kSyncOffset = 8, kCountOffset = 12,
                 kEntrySizeOffset = 16, kEntriesOffset = 20;
constexpr size_t kNameOffset = 0, kKeyboardIDOffset = 510, kDialectCodeOffset = 514, kDialectNameOffset = 518,
                 kModeOffset = 1028, kInputSourceOffset = 1030;

template <class T>
void Put(char* ioBlock, size_t inOffset, T inValue)
{
    std::memcpy(ioBlock + inOffset, &inValue, sizeof(T));
}

// The text as UTF-16 in a field of kTextFieldSize bytes, cut so that its terminating zero fits.
void PutText(char* ioBlock, size_t inOffset, const VString& inText)
{
    constexpr size_t maxUnits = ZqKeyboardSettings::kTextFieldSize / 2 - 1;
    std::u16string text = inText.ToU16String();
    size_t units = std::min(text.size(), maxUnits);
    std::memcpy(ioBlock + inOffset, text.data(), units * 2);
    std::memset(ioBlock + inOffset + units * 2, 0, ZqKeyboardSettings::kTextFieldSize - units * 2);
}

}  // namespace

void VXmlKeyboardMapping::GetFieldName(uLONG inIndex, VString& outName)
{
    if (inIndex >= 1 && inIndex <= 6)
        outName = VString(kFieldNames[inIndex - 1]);
}

void VXmlKeyboardMapping::GetFieldValue(uLONG inIndex, VString& outValue)
{
    outValue.Clear();
    switch (inIndex) {
        case 1: outValue.AppendLong(fDialectCode); break;
        case 2: outValue = fDialectName; break;
        case 3: outValue = VString(kModeNames[fMappingMode >= kNone && fMappingMode <= kByID ? int(fMappingMode) : 0]); break;
        case 4: outValue.AppendLong(fKeyboardID); break;
        case 5: outValue = fKeyboardName; break;
        case 6: outValue = fInputSourceID; break;
        default: break;
    }
}

void VXmlKeyboardMapping::SetFieldValue(uLONG inIndex, VString& inValue)
{
    switch (inIndex) {
        case 1: fDialectCode = inValue.GetLong(); break;
        case 2: fDialectName = inValue; break;
        case 3:
            if (inValue.EqualToString(VString(kModeNames[kByName])))
                fMappingMode = kByName;
            else if (inValue.EqualToString(VString(kModeNames[kByID])))
                fMappingMode = kByID;
            else
                fMappingMode = kNone;
            break;
        case 4: fKeyboardID = inValue.GetLong(); break;
        case 5: fKeyboardName = inValue; break;
        case 6: fInputSourceID = inValue; break;
        default: break;
    }
}

namespace ZqKeyboardSettings {

Handle Create(VFile* inMappingFile)
{
    Handle handle = nouvhandle(kHandleSize, 0);
    if (handle == nullptr)
        return nullptr;
    Put<int32_t>(*handle, kVersionOffset, -1);
    Put<int32_t>(*handle, kSwitchingOffset, 1);
    Put<int32_t>(*handle, kSyncOffset, -1);
    if (inMappingFile == nullptr || !inMappingFile->Exists())
        return handle;

    VXmlPrefsFile file(inMappingFile, kNamespace);
    if (!file.InitFromXmlFile(0))
        return handle;
    VXmlKeyboardMapping prototype;
    std::vector<std::unique_ptr<VXmlComplexNode>> records;
    file.GetNodeArrayComplexNode(VString("/KeyboardMapping/Mapping"), VString("Keyboard"), prototype, &records);
    Handle entries = records.empty() ? nullptr : nouvhandle(int32_t(records.size()) * kEntrySize, 0);
    if (entries != nullptr) {
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& record = static_cast<const VXmlKeyboardMapping&>(*records[i]);
            char* entry = *entries + i * kEntrySize;
            PutText(entry, kNameOffset, record.fKeyboardName);
            Put<int32_t>(entry, kKeyboardIDOffset, record.fKeyboardID);
            Put<int32_t>(entry, kDialectCodeOffset, record.fDialectCode);
            PutText(entry, kDialectNameOffset, record.fDialectName);
            Put<int16_t>(entry, kModeOffset, record.fMappingMode);
            PutText(entry, kInputSourceOffset, record.fInputSourceID);
        }
        Put<int32_t>(*handle, kCountOffset, int32_t(records.size()));
        Put<int32_t>(*handle, kEntrySizeOffset, kEntrySize);
        Put<Handle>(*handle, kEntriesOffset, entries);
    }
    long value = 0;
    if (file.GetNodeLong(VString("/KeyboardMapping/Version"), &value))
        Put<int32_t>(*handle, kVersionOffset, int32_t(value));
    if (file.GetNodeLong(VString("/KeyboardMapping/Enable_Keyboard_Switching"), &value))
        Put<int32_t>(*handle, kSwitchingOffset, int32_t(value));
    if (file.GetNodeLong(VString("/KeyboardMapping/KeyBoardSync"), &value))
        Put<int32_t>(*handle, kSyncOffset, int32_t(value));
    return handle;
}

void Dispose(Handle inHandle)
{
    if (inHandle == nullptr)
        return;
    Handle entries = nullptr;
    std::memcpy(&entries, *inHandle + kEntriesOffset, sizeof(entries));
    if (entries != nullptr)
        effhandle(entries);
    effhandle(inHandle);
}

}  // namespace ZqKeyboardSettings
