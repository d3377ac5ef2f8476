// Character-set converters between bytes and UTF-16, and the table of known character sets.
#pragma once

#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VString;

// Decodes bytes of one character set. A converter keeps the state of a stateful encoding between
// calls (Reset() drops it); a byte sequence cut at the end of a call is kept for the next one.
class VToUnicodeConverter : public VObject, public IRefCountable {
public:
    virtual bool IsValid() const = 0;
    CharSet GetCharSet() const { return fCharSet; }
    // Decodes at most sourceBytes bytes into at most maxUnits units. Outputs: the bytes used and
    // the units written. False on a decoding error (bad bytes are replaced by U+FFFD, so only a
    // broken converter fails).
    virtual bool Convert(const void* source, VSize sourceBytes, VSize* outConsumedBytes, UniChar* dest, VIndex maxUnits,
                         VIndex* outProducedUnits) = 0;
    // Decodes all the bytes and appends the text to `out`.
    virtual bool ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out);
    // Bytes of the smallest character (1, 2 or 4).
    virtual VSize GetCharSize() const;
    virtual void Reset() = 0;

protected:
    explicit VToUnicodeConverter(CharSet charSet) : fCharSet(charSet) {}

private:
    CharSet fCharSet;
};

// Encodes UTF-16 into one character set. Characters the set lacks become its substitution byte.
class VFromUnicodeConverter : public VObject, public IRefCountable {
public:
    virtual bool IsValid() const = 0;
    CharSet GetCharSet() const { return fCharSet; }
    // Encodes at most `count` units into at most maxBytes bytes; outputs the units used and the
    // bytes written. Stops before a character that does not fit.
    virtual bool Convert(const UniChar* source, VIndex count, VIndex* outConsumedUnits, void* dest, VSize maxBytes,
                         VSize* outProducedBytes) = 0;
    // Encodes all the units, appending the bytes to `ioBytes` (which grows as needed).
    virtual bool ConvertRealloc(const UniChar* source, VIndex count, std::string& ioBytes) = 0;
    virtual VSize GetCharSize() const;
    virtual void Reset() = 0;

protected:
    explicit VFromUnicodeConverter(CharSet charSet) : fCharSet(charSet) {}

private:
    CharSet fCharSet;
};

// The process-wide table of character sets: names (IANA names and their aliases), MIB enum
// numbers, and converters.
class VTextConverters {
public:
    static VTextConverters& Get();

    // New converters (a reference for the caller), or null for an unknown set.
    VToUnicodeConverter* RetainToUnicodeConverter(CharSet charSet);
    VFromUnicodeConverter* RetainFromUnicodeConverter(CharSet charSet);

    // Whole-block conversions. ConvertFromVString first applies the line-end mode.
    bool ConvertToVString(const void* source, VSize sourceBytes, CharSet charSet, VString& outText);
    bool ConvertFromVString(const VString& text, CharSet charSet, std::string& outBytes,
                            ECarriageReturnMode lineEnds = eCRM_NONE);

    // Names are matched without regard to case, "-" or "_" ("utf8" finds UTF-8). Unknown gives VTC_UNKNOWN.
    CharSet GetCharSetFromName(const VString& name) const;
    bool GetNameFromCharSet(CharSet charSet, VString& outName) const;
    CharSet GetCharSetFromMIBEnum(sLONG mib) const;
    sLONG GetMIBEnumFromCharSet(CharSet charSet) const;  // 0 when the set has none
    // Every set this build can convert, in number order, with its name.
    void EnumCharSets(std::vector<CharSet>& outSets, std::vector<VString>* outNames = nullptr) const;
    // The names of the sets offered for web pages.
    void EnumWebCharsets(std::vector<VString>& outNames) const;

    static bool IsKnownCharSet(CharSet charSet);
    static bool IsUnicodeCharSet(CharSet charSet);
    // Bytes of a code unit of the set, which is also the size of its terminating zero.
    static VSize GetCharSetUnitSize(CharSet charSet);
    // The size of a byte-order mark at the start of the bytes, 0 when none; outCharSet names it.
    static VSize DetectBOM(const void* bytes, VSize byteCount, CharSet* outCharSet);

private:
    VTextConverters() = default;
};

// Converts texts to bytes of one set for code that wants a byte pointer; the pointer stays valid
// until the next conversion or the helper's end.
template <class T = char>
class StStringConverter {
public:
    StStringConverter(CharSet charSet, ECarriageReturnMode lineEnds = eCRM_NONE) : fCharSet(charSet), fLineEnds(lineEnds) {}
    StStringConverter(const VString& text, CharSet charSet, ECarriageReturnMode lineEnds = eCRM_NONE)
        : fCharSet(charSet), fLineEnds(lineEnds)
    {
        ConvertString(text);
    }

    bool ConvertString(const VString& text)
    {
        fBytes.clear();
        fOK = VTextConverters::Get().ConvertFromVString(text, fCharSet, fBytes, fLineEnds);
        fBytes.append(sizeof(T) > VTextConverters::GetCharSetUnitSize(fCharSet) ? sizeof(T) : VTextConverters::GetCharSetUnitSize(fCharSet), '\0');
        return fOK;
    }
    bool IsOK() const { return fOK; }
    // The bytes, zero-terminated; GetSize() does not count the terminator.
    const T* GetCPointer() const { return reinterpret_cast<const T*>(fBytes.data()); }
    VSize GetSize() const { return fBytes.size() - (sizeof(T) > VTextConverters::GetCharSetUnitSize(fCharSet) ? sizeof(T) : VTextConverters::GetCharSetUnitSize(fCharSet)); }
    VSize GetLength() const { return GetSize() / sizeof(T); }

private:
    CharSet fCharSet;
    ECarriageReturnMode fLineEnds;
    std::string fBytes;
    bool fOK = false;
};

}  // namespace qov
