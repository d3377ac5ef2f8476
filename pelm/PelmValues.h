// The legacy toolbox's values: the kinds, the single values and its strings (a code page or UTF-16).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundo/base/Types.h"

namespace qov {
class VString;
}

namespace pelm {

class VStream;

// Value kinds. 4 (big long) and 10 (image data) have no class here; 100 and above are arrays.
enum ValueKind : int32_t {
    VK_EMPTY = 0,
    VK_BOOLEAN = 1,
    VK_WORD = 2,
    VK_LONG = 3,
    VK_BIGLONG = 4,
    VK_REAL = 5,
    VK_HOUR = 6,
    VK_DATE = 7,
    VK_STRING = 8,
    VK_BLOB = 9,
    VK_IMAGE = 10,
    VK_LONG8 = 12,
    VK_ARRAY = 100,
    VK_PICTURE_CONTAINER = 110
};

// Legacy error codes of the values and streams.
constexpr int16_t kPelmNoErr = 0;
constexpr int16_t kPelmEndOfStream = -39;
constexpr int16_t kPelmMemFull = 100;

class VValue {
public:
    virtual ~VValue() = default;
    virtual int16_t ReadFromStream(VStream* ioStream) { return kPelmNoErr; }
    virtual int16_t WriteToStream(VStream* ioStream) const { return kPelmNoErr; }
    virtual VValue* Clone() const = 0;
    virtual bool CanBeEvaluated() const { return true; }
    virtual int32_t GetValueKind() const = 0;
    virtual void FromValue(const VValue& inValue) {}
    // -1, 0 or 1; values of other kinds are not ordered (-1000).
    virtual int32_t CompareTo(const VValue& inValue) const { return -1000; }
};

class VValueSingle : public VValue {};

class VEmpty : public VValueSingle {
public:
    VValue* Clone() const override { return new VEmpty; }
    int32_t GetValueKind() const override { return VK_EMPTY; }
};

// One class per number kind: the value and its kind.
template <class T, int32_t Kind>
class VNumberValue : public VValueSingle {
public:
    explicit VNumberValue(T inValue = T()) : fValue(inValue) {}
    VValue* Clone() const override { return new VNumberValue(fValue); }
    int32_t GetValueKind() const override { return Kind; }
    T Get() const { return fValue; }
    void Set(T inValue) { fValue = inValue; }
    int32_t CompareTo(const VValue& inValue) const override
    {
        if (inValue.GetValueKind() != Kind)
            return -1000;
        T other = static_cast<const VNumberValue&>(inValue).fValue;
        return fValue < other ? -1 : (other < fValue ? 1 : 0);
    }

private:
    T fValue;
};

using VBoolean = VNumberValue<bool, VK_BOOLEAN>;
using VWord = VNumberValue<int16_t, VK_WORD>;
using VLong = VNumberValue<int32_t, VK_LONG>;
using VLong8 = VNumberValue<int64_t, VK_LONG8>;
using VReal = VNumberValue<double, VK_REAL>;
using VHour = VNumberValue<int32_t, VK_HOUR>;   // seconds

// A date block: day, month and year, 16 bits each (all 0 for no date).
struct DateBlock {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;
};

class VDate : public VValueSingle {
public:
    VDate() = default;
    VDate(int16_t inDay, int16_t inMonth, int16_t inYear) : fDate{inDay, inMonth, inYear} {}
    VValue* Clone() const override { return new VDate(*this); }
    int32_t GetValueKind() const override { return VK_DATE; }
    const DateBlock& GetDate() const { return fDate; }
    void SetDate(const DateBlock& inDate) { fDate = inDate; }

private:
    DateBlock fDate;
};

// Character sets of legacy strings: a code page (Mac Roman, the default) or UTF-16.
constexpr int16_t kCharSetMacRoman = 0;
constexpr int16_t kCharSetUnicode = 2;

// A legacy string: bytes in a code page, or UTF-16 characters (character set 2).
class VString : public VValueSingle {
public:
    VString() = default;
    VValue* Clone() const override { return new VString(*this); }
    int32_t GetValueKind() const override { return VK_STRING; }
    int32_t CompareTo(const VValue& inValue) const override;

    int16_t GetCharSet() const { return fCharSet; }
    bool IsEmpty() const { return fBytes.empty() && fUnicode.empty(); }
    void Clear();
    // UTF-16 characters: the string becomes a Unicode one.
    void FromUniBlock(const char16_t* inText, size_t inLength);
    const std::u16string& GetUnicode() const { return fUnicode; }
    // Code-page bytes (Mac Roman).
    void FromCString(const char* inText);
    void FromBytes(const std::string& inBytes, int16_t inCharSet = kCharSetMacRoman);
    const std::string& GetBytes() const { return fBytes; }
    // A length-prefixed copy in Mac Roman, cut to 255 bytes.
    void ToPString(unsigned char* outText) const;
    void FromWord(int16_t inValue);
    int16_t GetWord() const;
    // The characters as UTF-16 whatever the set (code pages convert through the legacy converter).
    std::u16string ToUnicode() const;

protected:
    int16_t fCharSet = kCharSetMacRoman;
    std::string fBytes;
    std::u16string fUnicode;
};

// A legacy Unicode text: a string of character set 2, made from any legacy string.
class VText : public VString {
public:
    VText() { fCharSet = kCharSetUnicode; }
    explicit VText(const VString& inSource);
    VValue* Clone() const override { return new VText(*this); }
};

class VBlob : public VValueSingle {
public:
    VBlob() = default;
    VBlob(const void* inData, size_t inSize);
    VValue* Clone() const override { return new VBlob(*this); }
    int32_t GetValueKind() const override { return VK_BLOB; }
    const std::vector<uint8_t>& GetBytes() const { return fBytes; }
    void SetBytes(const void* inData, size_t inSize);

private:
    std::vector<uint8_t> fBytes;
};

}  // namespace pelm
