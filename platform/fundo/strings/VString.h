// The toolbox string: UTF-16 text in a shared, copy-on-write buffer, with collation-aware comparisons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fundo/base/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

class VStringBuffer;

// A UTF-16 text. Positions are 1-based, lengths count UTF-16 code units.
//
// Storage: one reference-counted buffer (VStringBuffer) that copies share. Any change first makes
// the buffer private to the changed string, so copies never see each other's edits; a string that
// already owns its buffer alone is changed in place, and appending grows the capacity
// geometrically so that a loop of appends stays linear. The characters are always followed by a
// zero unit, so GetCPointer() can be handed to code that wants a terminated UTF-16 string.
//
// Comparisons (EqualToString, CompareToString, BeginsWith, EndsWith, Find, Exchange and the "@"
// wildcard forms) follow the collation of the current task's dialect, not code units: with
// "diacritical" false, letter case and accents are ignored; with true they count. Characters the
// collation treats as absent (invisible format characters such as U+0602) are ignored in both
// modes. The …Raw forms compare code units.
class VString : public VValueSingle {
public:
    VString();
    VString(const VString& other);
    VString(VString&& other) noexcept;
    VString(const char* utf8);                     // 8-bit C string, read as UTF-8; null gives ""
    VString(const char* text, CharSet charSet);    // zero-terminated bytes in the given set
    VString(const UniChar* text);                  // zero-terminated UTF-16; null gives ""
    VString(const UniChar* text, VIndex length);   // length UTF-16 units
    VString(const void* bytes, VSize byteCount, CharSet charSet);
    explicit VString(std::u16string_view text);
    explicit VString(const std::string& utf8);
    ~VString() override;

    VString& operator=(const VString& other);
    VString& operator=(VString&& other) noexcept;
    VString& operator=(const char* utf8);
    VString& operator=(const UniChar* text);

    // --- Size and characters
    VIndex GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    void Clear();
    VIndex GetCapacity() const;
    // Makes room for at least `units` characters without changing the text. False on memory shortage.
    bool EnsureSize(VIndex units);
    const UniChar* GetCPointer() const;
    // The characters for writing: makes the buffer private and able to hold `minLength` units.
    // After writing, Validate(newLength) sets the length (and the terminating zero).
    UniChar* GetCPointerForWrite(VIndex minLength = 0);
    bool Validate(VIndex newLength);
    // The unit at a 1-based position; 0 outside the string.
    UniChar GetUniChar(VIndex pos) const;
    void SetUniChar(VIndex pos, UniChar c);
    UniChar operator[](VIndex index0) const { return GetUniChar(index0 + 1); }
    std::u16string_view View() const { return std::u16string_view(GetCPointer(), size_t(fLength)); }
    bool IsASCII() const;

    // --- The string as a value (kind VK_STRING). A null string is empty.
    ValueKind GetValueKind() const override { return VK_STRING; }
    VString* Clone() const override { return new VString(*this); }
    void SetNull(bool isNull = true) override;
    bool GetBoolean() const override;      // "true"/"1" (any case of "true") true; everything else false
    uBYTE GetByte() const override;
    sWORD GetWord() const override;
    sLONG GetLong() const override;
    sLONG8 GetLong8() const override;
    Real GetReal() const override;
    void GetString(VString& outString) const override { outString.FromString(*this); }
    void GetXMLString(VString& outString, XMLStringOptions options = XSO_Default) const override { outString.FromString(*this); }
    bool FromXMLString(const VString& text) override { FromString(text); return true; }
    void FromValue(const VValueSingle& value) override;
    CompareResult CompareToSameKind(const VValueSingle& value, bool diacritical = false) const override;
    bool EqualToSameKind(const VValueSingle& value, bool diacritical = false) const override;

    // --- Setting the whole text
    void FromString(const VString& other) override;
    void FromCString(const char* utf8);
    void FromCString(const char* text, CharSet charSet);
    void FromUniCString(const UniChar* text);
    void FromUniChars(const UniChar* text, VIndex length);
    void FromUniChar(UniChar c);
    void FromUTF8(std::string_view utf8);
    void FromU16String(std::u16string_view text);
    // Decodes bytes of the given set. False (and the string unchanged) when the set is unknown or
    // the bytes do not decode.
    bool FromBlock(const void* bytes, VSize byteCount, CharSet charSet);
    void FromBoolean(bool value) override;
    void FromByte(uBYTE value) override;
    void FromWord(sWORD value) override;
    void FromLong(sLONG value) override;
    void FromLong8(sLONG8 value) override;
    void FromULong8(uLONG8 value);
    void FromReal(Real value) override;
    // Hexadecimal, upper-case digits; with the prefix "0x". Padded to 8 digits (16 when the value
    // needs more than 32 bits) unless `padded` is false.
    void FromHexLong(sLONG8 value, bool withPrefix = true, bool padded = true);

    // --- Reading back
    std::string ToUTF8() const;
    std::u16string ToU16String() const;
    // Encodes into at most `maxBytes` bytes at `dest`; returns the bytes written (no terminator).
    // Nothing is written when the set is unknown.
    VSize ToBlock(void* dest, VSize maxBytes, CharSet charSet, bool withTerminator = false) const;
    // Zero-terminated form in `dest` (size bytes, the terminator included); false when cut.
    bool ToCString(char* dest, VSize size, CharSet charSet = VTC_UTF_8) const;
    // Number readings (GetLong, GetLong8, GetWord, GetByte, GetReal above) take the number at the
    // start of the text, after blanks and tabs, and ignore what follows it; no number gives 0.
    // Integers saturate at their type's limits.
    sLONG GetHexLong() const;     // with or without "0x"/"$" prefix
    sLONG8 GetHexLong8() const;

    // --- Appending
    VString& AppendString(const VString& other);
    VString& AppendCString(const char* utf8);
    VString& AppendUniCString(const UniChar* text);
    VString& AppendUniChars(const UniChar* text, VIndex length);
    VString& AppendUniChar(UniChar c);
    VString& AppendChar(char c);      // one ASCII character
    VString& AppendLong(sLONG value);
    VString& AppendLong8(sLONG8 value);
    VString& AppendULong8(uLONG8 value);
    VString& AppendReal(Real value);
    bool AppendBlock(const void* bytes, VSize byteCount, CharSet charSet);
    VString& operator+=(const VString& other) { return AppendString(other); }
    VString& operator+=(const char* utf8) { return AppendCString(utf8); }
    VString& operator+=(UniChar c) { return AppendUniChar(c); }

    // --- Editing in place (positions 1-based; out-of-range parts are clipped)
    void Insert(const VString& text, VIndex pos);
    void Insert(UniChar c, VIndex pos);
    void Remove(VIndex pos, VIndex count);
    void Truncate(VIndex length);
    // Replaces `count` units from `pos` by `text`.
    void Replace(const VString& text, VIndex pos, VIndex count);
    // Keeps `count` units from `pos`.
    void SubString(VIndex pos, VIndex count);
    void GetSubString(VIndex pos, VIndex count, VString& out) const;
    VString GetSubString(VIndex pos, VIndex count) const;
    void ToUpperCase(bool stripDiacritics = false);
    void ToLowerCase(bool stripDiacritics = false);
    void Compose();      // canonical composition (NFC)
    void Decompose();    // canonical decomposition (NFD)
    void ConvertCarriageReturns(ECarriageReturnMode mode);
    // Removes white space (blanks, tabs, line ends and the other Unicode spaces, or the spaces of
    // `intlMgr`) at the start and/or the end; the counts removed go to the two outputs when given.
    // `nonBreakingIsSpace` makes U+00A0 count as white space too.
    void RemoveWhiteSpaces(bool leading = true, bool trailing = true, VIndex* outLeading = nullptr,
                           VIndex* outTrailing = nullptr, VIntlMgr* intlMgr = nullptr, bool nonBreakingIsSpace = false);
    void TrimeSpaces();  // blanks only (U+0020), both ends

    // --- Comparison (collation of the current task's dialect; see the class comment)
    bool EqualToString(const VString& other, bool diacritical = false) const;
    bool EqualToStringRaw(const VString& other) const;  // code units
    bool EqualToUSASCIICString(const char* ascii) const;  // code units against US-ASCII bytes
    CompareResult CompareToString(const VString& other, bool diacritical = false) const;
    CompareResult CompareToStringRaw(const VString& other) const;  // code units
    bool BeginsWith(const VString& prefix, bool diacritical = false) const;
    bool EndsWith(const VString& suffix, bool diacritical = false) const;
    // "@" in the pattern stands for any run of characters, the empty run included.
    bool EqualToString_Like(const VString& pattern, bool diacritical = false) const;
    CompareResult CompareToString_Like(const VString& pattern, bool diacritical = false) const;
    bool EqualToSameKind_Like(const VString& pattern, bool diacritical = false) const { return EqualToString_Like(pattern, diacritical); }

    // --- Search (positions 1-based; 0 when not found)
    VIndex Find(const VString& text, VIndex start = 1, bool diacritical = false, VIndex* outMatchedLength = nullptr) const;
    VIndex FindRawString(const VString& text, VIndex start = 1) const;
    VIndex FindUniChar(UniChar c, VIndex start = 1, bool backwards = false) const;
    // Replaces, from `start`, at most `maxCount` occurrences of `find` by `replacement`, matched by
    // `collator` (the current task's when null). Returns the number of replacements.
    VIndex Exchange(const VString& find, const VString& replacement, VIndex start = 1, VIndex maxCount = MaxLongInt,
                    bool diacritical = false, VCollator* collator = nullptr);
    VIndex ExchangeRawString(const VString& find, const VString& replacement, VIndex start = 1, VIndex maxCount = MaxLongInt);

    // --- Splitting
    // Cuts at each occurrence of `divider`. `keepEmpty` keeps empty parts; `trimSpaces` removes
    // white space around each part (before the empty test); `exact` matches the divider code unit
    // by code unit (otherwise by collation, case and accents ignored). False when no part results.
    bool GetSubStrings(const VString& divider, std::vector<VString>& parts, bool keepEmpty = false,
                       bool trimSpaces = false, bool exact = true) const;
    bool GetSubStrings(UniChar divider, std::vector<VString>& parts, bool keepEmpty = false, bool trimSpaces = false) const;

    // --- Placeholders
    // Replaces each "{name}" by the text of the bag attribute `name` (nothing when absent).
    // Inserted values are not scanned again; "{{name}}" and braces around anything that is not a
    // name stay as they are. `emptyIfMissing` false leaves unknown placeholders untouched.
    void Format(const VValueBag* values, bool emptyIfMissing = true);
    void Format(const VValueBag& values, bool emptyIfMissing = true) { Format(&values, emptyIfMissing); }

    // --- Hashing: equal under EqualToString(…, false) gives equal hashes.
    uLONG GetHashValue() const;
    uLONG GetHashValueRaw() const;   // code units

    // --- Stream form: see the comment of WriteToStream in VString.cpp. Errors go to the stream.
    VError WriteToStream(VStream* stream, sLONG param = 0) const override;
    VError ReadFromStream(VStream* stream, sLONG param = 0) override;

    // Equality and order with literals use the comparisons with "diacritical" false.
    bool operator==(const VString& other) const { return EqualToString(other, false); }
    bool operator==(const char* utf8) const { return EqualToString(VString(utf8), false); }
    bool operator==(const UniChar* text) const { return EqualToString(VString(text), false); }
    bool operator<(const VString& other) const { return CompareToString(other, false) == CR_SMALLER; }

    // Internal access for VInlineString and the collator: the shared buffer, or null when empty.
    VStringBuffer* GetBuffer() const { return fBuffer; }
    void AdoptBuffer(VStringBuffer* buffer, VIndex length);  // takes one reference

private:
    bool _MakePrivate(VIndex minCapacity);
    bool _Grow(VIndex minCapacity);
    void _SetLength(VIndex length);
    void _Release();

protected:
    void DoClear() override { Clear(); }

private:
    VStringBuffer* fBuffer = nullptr;  // null: empty string
    VIndex fLength = 0;
};

VString operator+(const VString& a, const VString& b);

// Functors for ordered containers keyed by text.
struct VStringLess {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, false) == CR_SMALLER; }
};
struct VStringLess_strict {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, true) == CR_SMALLER; }
};
struct VStringHash {
    size_t operator()(const VString& s) const { return s.GetHashValue(); }
};

using VectorOfVString = std::vector<VString>;

}  // namespace qov

template <>
struct std::hash<qov::VString> {
    size_t operator()(const qov::VString& s) const { return s.GetHashValue(); }
};
