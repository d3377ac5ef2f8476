#include "platform/fundo/bags/VPackedDictionary.h"

#include <cstring>

#include "platform/fundo/bags/VValueStreamCodec.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

// ---------------------------------------------------------------------------------------------
// StPackedDictionaryKey

StPackedDictionaryKey::StPackedDictionaryKey(const std::string& inKey)
    : fKey(nullptr), fKeyLength(inKey.size())
{
    fOwnedCopy.reset(new char[fKeyLength + 1]);
    std::memcpy(fOwnedCopy.get(), inKey.data(), fKeyLength);
    fOwnedCopy[fKeyLength] = 0;
    fKey = fOwnedCopy.get();
    fHash = GetHashCode(fKey, fKeyLength);
}

StPackedDictionaryKey::StPackedDictionaryKey(const VString& inKey) : StPackedDictionaryKey(inKey.ToUTF8()) {}

StPackedDictionaryKey::StPackedDictionaryKey(const StPackedDictionaryKey& inOther)
    : fKey(inOther.fKey), fKeyLength(inOther.fKeyLength), fHash(inOther.fHash)
{
    if (inOther.fOwnedCopy) {
        fOwnedCopy.reset(new char[fKeyLength + 1]);
        std::memcpy(fOwnedCopy.get(), inOther.fKey, fKeyLength + 1);
        fKey = fOwnedCopy.get();
    }
}

StPackedDictionaryKey& StPackedDictionaryKey::operator=(const StPackedDictionaryKey& inOther)
{
    if (this != &inOther) {
        StPackedDictionaryKey copy(inOther);
        fOwnedCopy = std::move(copy.fOwnedCopy);
        fKey = fOwnedCopy ? fOwnedCopy.get() : inOther.fKey;
        fKeyLength = inOther.fKeyLength;
        fHash = inOther.fHash;
    }
    return *this;
}

void StPackedDictionaryKey::GetKeyString(VString& outKey) const
{
    outKey.FromUTF8(GetView());
}

// ---------------------------------------------------------------------------------------------
// VPackedValue_VValueSingle

VPackedValue_VValueSingle::stored_type VPackedValue_VValueSingle::Copy(const VValueSingle& inValue)
{
    return stored_type(inValue.Clone());
}

VError VPackedValue_VValueSingle::Write(VStream* ioStream, const VValueSingle& inValue)
{
    return ValueStreamCodec::WriteValue(ioStream, inValue);
}

VError VPackedValue_VValueSingle::Read(VStream* ioStream, stored_type& outValue)
{
    return ValueStreamCodec::ReadValue(ioStream, outValue);
}

// ---------------------------------------------------------------------------------------------
// VPackedDictionary_with_backstore

namespace {
constexpr uLONG kPackedDictMagic = 0x56504B44;   // 'VPKD'
constexpr uWORD kPackedDictVersion = 1;
constexpr uWORD kPackedDictFlagHashTable = 0x0001;
constexpr size_t kPackedDictMinEntrySize = 4 + 2 + 2 + 1;   // hash, key length, kind, flags
}  // namespace

template <class VALUE>
VPackedDictionary_with_backstore<VALUE>::VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& inOther)
{
    *this = inOther;
}

template <class VALUE>
VPackedDictionary_with_backstore<VALUE>& VPackedDictionary_with_backstore<VALUE>::operator=(
    const VPackedDictionary_with_backstore& inOther)
{
    if (this == &inOther)
        return *this;
    Clear();
    fBackstore.reserve(inOther.fBackstore.size() - inOther.fDeadKeyBytes);
    fEntries.reserve(inOther.fEntries.size());
    for (const Entry& entry : inOther.fEntries) {
        std::string_view key = inOther._KeyOf(entry);
        Entry copy{uLONG(fBackstore.size()), entry.fKeyLength, entry.fHash, entry.fValue ? VALUE::Copy(*entry.fValue) : nullptr};
        fBackstore.append(key.data(), key.size());
        fEntries.push_back(std::move(copy));
    }
    _RebuildIndex();
    return *this;
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::Clear()
{
    fEntries.clear();
    fBackstore.clear();
    fSlots.clear();
    fDeadKeyBytes = 0;
}

template <class VALUE>
sLONG VPackedDictionary_with_backstore<VALUE>::_Find(const StPackedDictionaryKey& inKey) const
{
    if (fSlots.empty())
        return -1;
    size_t mask = fSlots.size() - 1;
    for (size_t slot = inKey.GetHash() & mask;; slot = (slot + 1) & mask) {
        sLONG index = fSlots[slot];
        if (index < 0)
            return -1;
        const Entry& entry = fEntries[size_t(index)];
        if (entry.fHash == inKey.GetHash() && _KeyOf(entry) == inKey.GetView())
            return index;
    }
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::_IndexEntry(sLONG inEntryIndex)
{
    size_t mask = fSlots.size() - 1;
    size_t slot = fEntries[size_t(inEntryIndex)].fHash & mask;
    while (fSlots[slot] >= 0)
        slot = (slot + 1) & mask;
    fSlots[slot] = inEntryIndex;
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::_RebuildIndex()
{
    // Load factor at most one half keeps probe chains short and guarantees a free slot.
    size_t size = 8;
    while (size < fEntries.size() * 2)
        size *= 2;
    fSlots.assign(fEntries.empty() ? 0 : size, -1);
    for (size_t i = 0; i < fEntries.size(); ++i)
        _IndexEntry(sLONG(i));
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::_CompactBackstore()
{
    std::string packed;
    packed.reserve(fBackstore.size() - fDeadKeyBytes);
    for (Entry& entry : fEntries) {
        uLONG offset = uLONG(packed.size());
        packed.append(_KeyOf(entry));
        entry.fKeyOffset = offset;
    }
    fBackstore.swap(packed);
    fDeadKeyBytes = 0;
}

template <class VALUE>
auto VPackedDictionary_with_backstore<VALUE>::GetValue(const StPackedDictionaryKey& inKey) const -> const value_type*
{
    sLONG index = _Find(inKey);
    return index < 0 ? nullptr : fEntries[size_t(index)].fValue.get();
}

template <class VALUE>
auto VPackedDictionary_with_backstore<VALUE>::GetValue(const StPackedDictionaryKey& inKey) -> value_type*
{
    sLONG index = _Find(inKey);
    return index < 0 ? nullptr : fEntries[size_t(index)].fValue.get();
}

template <class VALUE>
bool VPackedDictionary_with_backstore<VALUE>::GetValue(const StPackedDictionaryKey& inKey, value_type& outValue) const
{
    const value_type* value = GetValue(inKey);
    if (value == nullptr)
        return false;
    outValue.FromValue(*value);
    return true;
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::Append(const StPackedDictionaryKey& inKey, const value_type& inValue)
{
    AppendAdopt(inKey, VALUE::Copy(inValue));
}

template <class VALUE>
void VPackedDictionary_with_backstore<VALUE>::AppendAdopt(const StPackedDictionaryKey& inKey, stored_type inValue)
{
    sLONG index = _Find(inKey);
    if (index >= 0) {
        fEntries[size_t(index)].fValue = std::move(inValue);
        return;
    }
    Entry entry{uLONG(fBackstore.size()), uLONG(inKey.GetKeyLength()), inKey.GetHash(), std::move(inValue)};
    fBackstore.append(inKey.GetView());
    fEntries.push_back(std::move(entry));
    if (fEntries.size() * 2 > fSlots.size())
        _RebuildIndex();
    else
        _IndexEntry(sLONG(fEntries.size() - 1));
}

template <class VALUE>
bool VPackedDictionary_with_backstore<VALUE>::Remove(const StPackedDictionaryKey& inKey)
{
    sLONG index = _Find(inKey);
    if (index < 0)
        return false;
    fDeadKeyBytes += fEntries[size_t(index)].fKeyLength;
    fEntries.erase(fEntries.begin() + index);
    if (fDeadKeyBytes > 256 && fDeadKeyBytes * 2 > fBackstore.size())
        _CompactBackstore();
    _RebuildIndex();
    return true;
}

template <class VALUE>
auto VPackedDictionary_with_backstore<VALUE>::GetNthValue(VIndex inIndex, StPackedDictionaryKey* outKey) const
    -> const value_type*
{
    if (inIndex < 1 || size_t(inIndex) > fEntries.size())
        return nullptr;
    const Entry& entry = fEntries[size_t(inIndex - 1)];
    if (outKey)
        *outKey = StPackedDictionaryKey(std::string(_KeyOf(entry)));
    return entry.fValue.get();
}

template <class VALUE>
auto VPackedDictionary_with_backstore<VALUE>::GetNthValue(VIndex inIndex, StPackedDictionaryKey* outKey) -> value_type*
{
    return const_cast<value_type*>(static_cast<const VPackedDictionary_with_backstore*>(this)->GetNthValue(inIndex, outKey));
}

template <class VALUE>
std::string_view VPackedDictionary_with_backstore<VALUE>::GetNthKey(VIndex inIndex) const
{
    if (inIndex < 1 || size_t(inIndex) > fEntries.size())
        return std::string_view();
    return _KeyOf(fEntries[size_t(inIndex - 1)]);
}

template <class VALUE>
VError VPackedDictionary_with_backstore<VALUE>::WriteEntries(VStream* ioStream) const
{
    ioStream->PutLong(sLONG(fEntries.size()));
    for (const Entry& entry : fEntries) {
        if (entry.fKeyLength > 0xFFFF)
            return ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
        ioStream->PutLong(sLONG(entry.fHash));
        ioStream->PutWord(sWORD(uWORD(entry.fKeyLength)));
        std::string_view key = _KeyOf(entry);
        ioStream->PutData(key.data(), key.size());
        VError err = VALUE::Write(ioStream, *entry.fValue);
        if (err != VE_OK)
            return err;
    }
    return ioStream->GetError();
}

template <class VALUE>
VError VPackedDictionary_with_backstore<VALUE>::ReadEntries(VStream* ioStream, uLONG inCount)
{
    Clear();
    if (inCount > ValueStreamCodec::kMaxCount || sLONG8(inCount) * sLONG8(kPackedDictMinEntrySize) > ioStream->GetAvailableSize())
        return ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
    fEntries.reserve(inCount);
    std::string key;
    for (uLONG i = 0; i < inCount; ++i) {
        uLONG hash = uLONG(ioStream->GetLong());
        uWORD length = uWORD(ioStream->GetWord());
        if (ioStream->GetError() != VE_OK)
            break;
        if (sLONG8(length) > ioStream->GetAvailableSize()) {
            ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
            break;
        }
        key.resize(length);
        if (ioStream->GetData(key.data(), length) != VE_OK)
            break;
        StPackedDictionaryKey dictKey(key.data(), key.size());
        // The stored hash is checked so that damaged keys cannot hide behind a wrong hash.
        if (dictKey.GetHash() != hash || _Find(dictKey) >= 0) {
            ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
            break;
        }
        stored_type value;
        if (VALUE::Read(ioStream, value) != VE_OK)
            break;
        AppendAdopt(dictKey, std::move(value));
    }
    VError err = ioStream->GetError();
    if (err != VE_OK)
        Clear();
    return err;
}

template <class VALUE>
VError VPackedDictionary_with_backstore<VALUE>::WriteToStream(VStream* ioStream, bool inWithHashTable) const
{
    if (ioStream == nullptr)
        return VE_INVALID_PARAMETER;
    ValueStreamCodec::StLittleEndian byteOrder(ioStream);
    ioStream->PutLong(sLONG(kPackedDictMagic));
    ioStream->PutWord(sWORD(kPackedDictVersion));
    ioStream->PutWord(sWORD(inWithHashTable ? kPackedDictFlagHashTable : 0));
    VError err = WriteEntries(ioStream);
    if (err == VE_OK && inWithHashTable) {
        // The table is written as the reader would rebuild it: one slot per power-of-two position,
        // 0 for empty, else 1 + the entry's index.
        ioStream->PutLong(sLONG(fSlots.size()));
        for (sLONG slot : fSlots)
            ioStream->PutLong(slot + 1);
        err = ioStream->GetError();
    }
    return err;
}

template <class VALUE>
VError VPackedDictionary_with_backstore<VALUE>::ReadFromStream(VStream* ioStream)
{
    Clear();
    if (ioStream == nullptr)
        return VE_INVALID_PARAMETER;
    ValueStreamCodec::StLittleEndian byteOrder(ioStream);
    uWORD version = 0, flags = 0;
    if (VError headError = ValueStreamCodec::ReadHead(ioStream, kPackedDictMagic, VE_PACKED_DICTIONARY_BAD_DATA, version, flags))
        return headError;
    if (version != kPackedDictVersion)
        return ioStream->SetError(VE_PACKED_DICTIONARY_BAD_VERSION);
    if ((flags & ~kPackedDictFlagHashTable) != 0)
        return ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
    uLONG count = uLONG(ioStream->GetLong());
    VError err = ioStream->GetError();
    if (err == VE_OK)
        err = ReadEntries(ioStream, count);
    if (err == VE_OK && (flags & kPackedDictFlagHashTable)) {
        uLONG slotCount = uLONG(ioStream->GetLong());
        bool good = ioStream->GetError() == VE_OK && slotCount == fSlots.size() &&
                    sLONG8(slotCount) * 4 <= ioStream->GetAvailableSize();
        // Our own table is rebuilt the same way, so the stored one must match it slot for slot.
        for (uLONG i = 0; good && i < slotCount; ++i)
            good = ioStream->GetLong() == fSlots[i] + 1 && ioStream->GetError() == VE_OK;
        if (!good)
            err = ioStream->GetError() != VE_OK ? ioStream->GetError() : ioStream->SetError(VE_PACKED_DICTIONARY_BAD_DATA);
    }
    if (err != VE_OK)
        Clear();
    return err;
}

template class VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;

}  // namespace qov
