// Keys hashed once (StPackedDictionaryKey) and the packed dictionary of named values, with its stream form.
#pragma once

/*
** STREAM FORM OF A PACKED DICTIONARY ("packed dictionary, version 1")
**
** Written by VPackedDictionary_with_backstore<VPackedValue_VValueSingle>::WriteToStream and
** read by ReadFromStream. Persisted inside value bags (see VValueBag.h), which are stored in
** structure files, resources and pasteboards: this layout never changes. A new layout takes a new
** version number and the reader keeps reading version 1.
**
** Byte order: little-endian for every multi-byte number, whatever the machine. A reader also
** accepts the whole form written big-endian, recognised by the byte-reversed magic.
** Sizes below are in bytes; u8/u16/u32/u64 unsigned, i32/i64 signed, f32/f64 IEEE 754.
**
**   offset  size  content
**   0       4     magic: u32 0x56504B44 ('VPKD'), so the bytes on disk are "DKPV"
**   4       2     u16 version = 1
**   6       2     u16 flags: bit 0 = a hash table follows the entries; other bits 0
**   8       4     u32 entry count N (at most 1,000,000)
**   12      ...   N entries, in the dictionary's order (the order in which keys were first added)
**   then          when flag bit 0 is set: u32 slot count S (0 when N is 0, else the smallest power
**                 of two that is at least 8 and at least 2N), then S slots of u32 each: 0 for an
**                 empty slot, else 1 + the index of an entry. The table is what inserting the
**                 entries in order gives with linear probing from (hash & (S-1)).
**
** Entry:
**   0       4     u32 key hash: FNV-1a 32-bit of the key's UTF-8 bytes (see GetHashCode)
**   4       2     u16 key length K in bytes (0 to 65535)
**   6       K     key, UTF-8, no terminator
**   6+K     ...   value (below)
**
** Value (the same layout is used for every value in a value bag):
**   0       2     u16 value kind (ValueKind in VValueSingle.h)
**   2       1     u8 flags: bit 0 = null; other bits 0
**   3       ...   payload by kind:
**                 VK_EMPTY      nothing
**                 VK_BOOLEAN    u8 0 or 1
**                 VK_BYTE       u8
**                 VK_WORD       i16
**                 VK_LONG       i32          (also VK_SUBTABLE_KEY)
**                 VK_LONG8      i64
**                 VK_REAL       f64
**                 VK_FLOAT      f32
**                 VK_TIME       i64 milliseconds since 1970-01-01T00:00:00Z
**                 VK_DURATION   i64 milliseconds
**                 VK_STRING     u32 length L in UTF-16 code units, then L units of u16
**                 VK_BLOB       u32 size B, then B bytes
**                 VK_UUID       16 bytes, in the order of the identifier's text form
**                 other kinds   not written: the writer fails with VE_VALUE_KIND_MISMATCH
**
** The hash table is redundant: a reader rebuilds its own and refuses a stored table that differs
** from it slot for slot. Every length and count is checked
** against the bytes left before anything is allocated, so truncated or hostile bytes end in an
** error (VE_PACKED_DICTIONARY_BAD_DATA or the stream's error) and an empty dictionary.
*/

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;
class VStream;
class VValueSingle;

constexpr VError VE_PACKED_DICTIONARY_BAD_DATA = MAKE_VERROR(kCOMPONENT_TOOLBOX, 310);
constexpr VError VE_PACKED_DICTIONARY_BAD_VERSION = MAKE_VERROR(kCOMPONENT_TOOLBOX, 311);

// A dictionary key: UTF-8 text, its length in bytes, and its hash computed once. Built from a
// literal it points at the literal without copying (the literal must outlive the key, as static
// key objects do); built from a VString or a std::string it owns a copy.
class StPackedDictionaryKey {
public:
    // The literal forms are constexpr so that static key objects are built before any code runs,
    // whatever the order in which the program's static initialisers run.
    constexpr StPackedDictionaryKey() : fKey(""), fKeyLength(0), fHash(GetHashCode("", 0)) {}
    constexpr StPackedDictionaryKey(const char* inKey)              // NOLINT: literals convert
        : fKey(inKey ? inKey : ""), fKeyLength(_Length(inKey)), fHash(GetHashCode(fKey, fKeyLength)) {}
    constexpr StPackedDictionaryKey(const char* inKey, size_t inKeyLength)
        : fKey(inKey ? inKey : ""), fKeyLength(inKey ? inKeyLength : 0), fHash(GetHashCode(fKey, fKeyLength)) {}
    constexpr StPackedDictionaryKey(const char* inKey, size_t inKeyLength, uLONG inHash)
        : fKey(inKey), fKeyLength(inKeyLength), fHash(inHash) {}
    StPackedDictionaryKey(const VString& inKey);                    // NOLINT: owns a UTF-8 copy
    StPackedDictionaryKey(const std::string& inKey);                // NOLINT: owns a copy
    StPackedDictionaryKey(const StPackedDictionaryKey& inOther);
    StPackedDictionaryKey& operator=(const StPackedDictionaryKey& inOther);
    ~StPackedDictionaryKey() = default;

    const char* GetKey() const { return fKey; }
    size_t GetKeyLength() const { return fKeyLength; }
    std::string_view GetView() const { return std::string_view(fKey, fKeyLength); }
    uLONG GetHash() const { return fHash; }
    void GetKeyString(VString& outKey) const;
    bool IsEmpty() const { return fKeyLength == 0; }

    bool Equal(const StPackedDictionaryKey& inOther) const
    {
        return fHash == inOther.fHash && GetView() == inOther.GetView();
    }
    bool operator==(const StPackedDictionaryKey& inOther) const { return Equal(inOther); }

    // FNV-1a, 32 bits, over the bytes. Stored in streams: never change it.
    static constexpr uLONG GetHashCode(const char* inKey, size_t inKeyLength)
    {
        uLONG hash = 2166136261u;
        for (size_t i = 0; i < inKeyLength; ++i) {
            hash ^= uBYTE(inKey[i]);
            hash *= 16777619u;
        }
        return hash;
    }

private:
    static constexpr size_t _Length(const char* inKey)
    {
        size_t length = 0;
        while (inKey && inKey[length])
            ++length;
        return length;
    }

    const char* fKey;
    size_t fKeyLength;
    std::unique_ptr<char[]> fOwnedCopy;   // set when the key owns its text; fKey then points into it
    uLONG fHash;
};

// How the dictionary keeps single values: one owned VValueSingle per entry, copied with Clone.
class VPackedValue_VValueSingle {
public:
    using value_type = VValueSingle;
    using stored_type = std::unique_ptr<VValueSingle>;

    static stored_type Copy(const VValueSingle& inValue);
    static VError Write(VStream* ioStream, const VValueSingle& inValue);
    // Reads one value; null and an error on bad data.
    static VError Read(VStream* ioStream, stored_type& outValue);
};

// An ordered dictionary: entries keep the order in which their keys were first added; lookups go
// through a hash table of entry indexes. Keys live one after another in one text buffer, the
// backstore, so a dictionary costs one allocation for all its keys.
template <class VALUE>
class VPackedDictionary_with_backstore {
public:
    using value_type = typename VALUE::value_type;
    using stored_type = typename VALUE::stored_type;

    VPackedDictionary_with_backstore() = default;
    VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& inOther);
    VPackedDictionary_with_backstore& operator=(const VPackedDictionary_with_backstore& inOther);
    VPackedDictionary_with_backstore(VPackedDictionary_with_backstore&&) noexcept = default;
    VPackedDictionary_with_backstore& operator=(VPackedDictionary_with_backstore&&) noexcept = default;
    ~VPackedDictionary_with_backstore() = default;

    VIndex GetCount() const { return VIndex(fEntries.size()); }
    bool IsEmpty() const { return fEntries.empty(); }
    void Clear();

    // The stored value, or null. The pointer stays valid until the entry is replaced or removed.
    const value_type* GetValue(const StPackedDictionaryKey& inKey) const;
    value_type* GetValue(const StPackedDictionaryKey& inKey);
    // Copies the stored value into outValue, converting to outValue's kind; false when absent.
    bool GetValue(const StPackedDictionaryKey& inKey, value_type& outValue) const;
    bool Exists(const StPackedDictionaryKey& inKey) const { return _Find(inKey) >= 0; }

    // Adds an entry with a copy of the value; a key already present gets its value replaced in place.
    void Append(const StPackedDictionaryKey& inKey, const value_type& inValue);
    // The same, adopting the value.
    void AppendAdopt(const StPackedDictionaryKey& inKey, stored_type inValue);
    void Replace(const StPackedDictionaryKey& inKey, const value_type& inValue) { Append(inKey, inValue); }
    bool Remove(const StPackedDictionaryKey& inKey);

    // Entries by position, 1-based.
    const value_type* GetNthValue(VIndex inIndex, StPackedDictionaryKey* outKey = nullptr) const;
    value_type* GetNthValue(VIndex inIndex, StPackedDictionaryKey* outKey = nullptr);
    std::string_view GetNthKey(VIndex inIndex) const;

    // Stream form (top of this header). ReadFromStream replaces the whole content; on error the
    // dictionary is left empty.
    VError WriteToStream(VStream* ioStream, bool inWithHashTable = true) const;
    VError ReadFromStream(VStream* ioStream);

    // Entries without their frame: count and entries only, as value bags embed them.
    VError WriteEntries(VStream* ioStream) const;
    VError ReadEntries(VStream* ioStream, uLONG inCount);

private:
    struct Entry {
        uLONG fKeyOffset;
        uLONG fKeyLength;
        uLONG fHash;
        stored_type fValue;
    };

    sLONG _Find(const StPackedDictionaryKey& inKey) const;
    std::string_view _KeyOf(const Entry& inEntry) const
    {
        return std::string_view(fBackstore.data() + inEntry.fKeyOffset, inEntry.fKeyLength);
    }
    void _RebuildIndex();
    void _IndexEntry(sLONG inEntryIndex);
    void _CompactBackstore();

    std::string fBackstore;
    std::vector<Entry> fEntries;
    std::vector<sLONG> fSlots;      // -1 empty, else entry index; size a power of two or 0
    size_t fDeadKeyBytes = 0;       // backstore bytes of removed keys
};

extern template class VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;

using VPackedVValueDictionary = VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;

}  // namespace qov
