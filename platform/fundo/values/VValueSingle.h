// Typed single values: the base classes VValue and VValueSingle, value kinds, and the scalar kinds.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VString;
class VStream;
class VTime;
class VDuration;
class VUUID;
class VValueSingle;

// The kind numbers are part of stored forms and of what the system maps language kinds to: never renumber.
enum ValueKind : uWORD {
    VK_EMPTY = 0,
    VK_BOOLEAN = 1,
    VK_BYTE = 2,
    VK_WORD = 3,
    VK_LONG = 4,
    VK_LONG8 = 5,
    VK_REAL = 6,
    VK_FLOAT = 7,
    VK_TIME = 8,
    VK_DURATION = 9,
    VK_STRING = 10,
    VK_BLOB = 11,
    VK_IMAGE = 12,
    VK_UUID = 13,
    VK_SUBTABLE_KEY = 16,  // a long that names a sub-record: read and written as a long
    VK_OBJECT = 21,        // a value that holds a JSON object
    VK_UNDEFINED = 0xFFFF
};
using VValueKind = ValueKind;

// Options of the XML text forms.
enum XMLStringOptions : uLONG {
    XSO_Default = 0,
    XSO_Time_NoTimezone = 1,   // a time without its trailing "Z"
    XSO_Time_DateOnly = 2,     // a time as its date alone, "YYYY-MM-DD"
    XSO_Time_NoMilliseconds = 4,
    XSO_Duration_ISO = 8       // a duration as "PnDTnHnMn.nnnS" instead of milliseconds
};

// Errors of the value classes.
constexpr VError VE_VALUE_KIND_MISMATCH = MAKE_VERROR(kCOMPONENT_TOOLBOX, 300);
constexpr VError VE_VALUE_STREAM_BAD_DATA = MAKE_VERROR(kCOMPONENT_TOOLBOX, 301);
constexpr VError VE_VALUE_CANNOT_CONVERT = MAKE_VERROR(kCOMPONENT_TOOLBOX, 302);

// A value that may be null. Null is a flag beside the content: a null long still holds a number
// (0 after SetNull), so readers that ignore the flag see a neutral content.
class VValue : public VObject {
public:
    VValue() = default;
    VValue(const VValue&) = default;
    VValue& operator=(const VValue&) = default;
    ~VValue() override = default;

    virtual ValueKind GetValueKind() const = 0;
    // The kind the value really stores, for kinds that stand for another (a sub-record key is a long).
    virtual ValueKind GetTrueValueKind() const { return GetValueKind(); }
    virtual bool IsVValueSingle() const { return false; }

    virtual bool IsNull() const { return fIsNull; }
    // Marks the value null (clearing its content to the kind's neutral content) or not null.
    virtual void SetNull(bool inSet = true);
    void Clear() { SetNull(false); DoClear(); }

    virtual VValue* Clone() const = 0;

    // Stream form of the content alone (no kind, no null flag). A reader sets the value not null.
    virtual VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) = 0;
    virtual VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const = 0;

protected:
    // Resets the content to the kind's neutral value (0, empty, the null UUID ...).
    virtual void DoClear() {}
    void _SetNullFlag(bool inSet) { fIsNull = inSet; }

private:
    bool fIsNull = false;
};

// A value of one scalar kind. Every kind answers every getter: a getter converts the content to the
// asked type (a text "586" reads as the long 586; a real reads as a text in its shortest exact form);
// a content that does not convert gives the type's neutral value. Every setter converts the other way.
class VValueSingle : public VValue {
public:
    VValueSingle() = default;
    VValueSingle(const VValueSingle&) = default;
    VValueSingle& operator=(const VValueSingle&) = default;
    ~VValueSingle() override = default;

    bool IsVValueSingle() const override { return true; }
    VValueSingle* Clone() const override = 0;

    // Readers with conversion.
    virtual bool GetBoolean() const;
    virtual uBYTE GetByte() const;
    virtual sWORD GetWord() const;
    virtual sLONG GetLong() const;
    virtual sLONG8 GetLong8() const;
    virtual Real GetReal() const;
    virtual SmallReal GetFloat() const { return SmallReal(GetReal()); }
    virtual void GetString(VString& outString) const;
    virtual void GetTime(VTime& outTime) const;
    virtual void GetDuration(VDuration& outDuration) const;
    virtual void GetVUUID(VUUID& outUUID) const;
    // The value's XML attribute text (reals in their shortest exact form, times as "2024-03-01T10:20:30.000Z").
    virtual void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const;

    // Writers with conversion; each clears the null flag.
    virtual void FromBoolean(bool inValue);
    virtual void FromByte(uBYTE inValue);
    virtual void FromWord(sWORD inValue);
    virtual void FromLong(sLONG inValue);
    virtual void FromLong8(sLONG8 inValue);
    virtual void FromReal(Real inValue);
    virtual void FromFloat(SmallReal inValue) { FromReal(Real(inValue)); }
    virtual void FromString(const VString& inString);
    virtual void FromTime(const VTime& inTime);
    virtual void FromDuration(const VDuration& inDuration);
    virtual void FromVUUID(const VUUID& inUUID);
    // Reads an XML attribute text in this kind's XML form; false when the text does not fit the kind.
    virtual bool FromXMLString(const VString& inString);

    // Copies another value into this one, converting to this kind, null flag included.
    virtual void FromValue(const VValueSingle& inValue);
    // Copies this value into another one, converting to its kind.
    void GetValue(VValueSingle& outValue) const { outValue.FromValue(*this); }

    // Ordering. Values of one kind compare natively; otherwise both are converted to the wider of
    // the two (numbers as reals, anything against a text as text). Null sorts before any non-null.
    // inDiacritical: for texts, whether case and accents count.
    virtual CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const;
    // Both values must be of this kind. The default orders texts by collation and other kinds by their real.
    virtual CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const;
    virtual bool EqualTo(const VValueSingle& inValue, bool inDiacritical = false) const
    {
        return CompareTo(inValue, inDiacritical) == CR_EQUAL;
    }
    // Both values must be of this kind; nulls equal each other only.
    virtual bool EqualToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const
    {
        return CompareToSameKind(inValue, inDiacritical) == CR_EQUAL;
    }

    // Creates an empty (not null) value of the given kind; null for kinds without a class here.
    static VValueSingle* NewValueFromValueKind(ValueKind inKind);
};

// The value that holds nothing: always null, of kind VK_EMPTY.
class VEmpty : public VValueSingle {
public:
    VEmpty() { _SetNullFlag(true); }
    ValueKind GetValueKind() const override { return VK_EMPTY; }
    VEmpty* Clone() const override { return new VEmpty(); }
    void SetNull(bool) override { _SetNullFlag(true); }
    void FromValue(const VValueSingle&) override {}
    CompareResult CompareTo(const VValueSingle& inValue, bool inDiacritical = false) const override;
    CompareResult CompareToSameKind(const VValueSingle&, bool = false) const override { return CR_EQUAL; }
    VError ReadFromStream(VStream*, sLONG = 0) override { return VE_OK; }
    VError WriteToStream(VStream*, sLONG = 0) const override { return VE_OK; }
    void GetString(VString& outString) const override;
};

// The integer and real kinds share one shape: a native content with conversions to every type.
// The family template keeps them in one place; each kind is a named class so that dynamic_cast and
// the system's declarations see the names they expect.
template <class NATIVE, ValueKind KIND>
class VNumericValue : public VValueSingle {
public:
    using native_type = NATIVE;

    VNumericValue() = default;
    explicit VNumericValue(NATIVE inValue) : fValue(inValue) {}

    ValueKind GetValueKind() const override { return KIND; }

    NATIVE Get() const { return fValue; }
    void Set(NATIVE inValue) { fValue = inValue; _SetNullFlag(false); }

    bool GetBoolean() const override { return fValue != 0; }
    uBYTE GetByte() const override;
    sWORD GetWord() const override;
    sLONG GetLong() const override;
    sLONG8 GetLong8() const override;
    Real GetReal() const override { return Real(fValue); }
    void GetString(VString& outString) const override;
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override;

    void FromBoolean(bool inValue) override { Set(NATIVE(inValue ? 1 : 0)); }
    void FromByte(uBYTE inValue) override { Set(NATIVE(inValue)); }
    void FromWord(sWORD inValue) override { Set(NATIVE(inValue)); }
    void FromLong(sLONG inValue) override { Set(NATIVE(inValue)); }
    void FromLong8(sLONG8 inValue) override { Set(NATIVE(inValue)); }
    void FromReal(Real inValue) override;
    void FromString(const VString& inString) override;
    bool FromXMLString(const VString& inString) override;
    void FromValue(const VValueSingle& inValue) override;

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;

protected:
    void DoClear() override { fValue = 0; }
    NATIVE fValue = 0;
};

extern template class VNumericValue<uBYTE, VK_BYTE>;
extern template class VNumericValue<sWORD, VK_WORD>;
extern template class VNumericValue<sLONG, VK_LONG>;
extern template class VNumericValue<sLONG8, VK_LONG8>;
extern template class VNumericValue<Real, VK_REAL>;
extern template class VNumericValue<SmallReal, VK_FLOAT>;

class VByte : public VNumericValue<uBYTE, VK_BYTE> {
public:
    VByte() = default;
    explicit VByte(uBYTE inValue) : VNumericValue(inValue) {}
    VByte* Clone() const override { return new VByte(*this); }
};

class VWord : public VNumericValue<sWORD, VK_WORD> {
public:
    VWord() = default;
    explicit VWord(sWORD inValue) : VNumericValue(inValue) {}
    VWord* Clone() const override { return new VWord(*this); }
};

class VLong : public VNumericValue<sLONG, VK_LONG> {
public:
    VLong() = default;
    explicit VLong(sLONG inValue) : VNumericValue(inValue) {}
    VLong* Clone() const override { return new VLong(*this); }
};

class VLong8 : public VNumericValue<sLONG8, VK_LONG8> {
public:
    VLong8() = default;
    explicit VLong8(sLONG8 inValue) : VNumericValue(inValue) {}
    VLong8* Clone() const override { return new VLong8(*this); }
};

class VReal : public VNumericValue<Real, VK_REAL> {
public:
    VReal() = default;
    explicit VReal(Real inValue) : VNumericValue(inValue) {}
    VReal* Clone() const override { return new VReal(*this); }

    // Shortest text that reads back as the same real; "NaN", "INF" and "-INF" for the special values.
    static void RealToXMLString(Real inValue, VString& outString);
    // Reads an XML real; false (and 0) when the text is no number or its exponent overflows.
    static bool XMLStringToReal(const VString& inString, Real& outValue);
};

class VFloat : public VNumericValue<SmallReal, VK_FLOAT> {
public:
    VFloat() = default;
    explicit VFloat(SmallReal inValue) : VNumericValue(inValue) {}
    VFloat* Clone() const override { return new VFloat(*this); }
};

class VBoolean : public VValueSingle {
public:
    VBoolean() = default;
    explicit VBoolean(bool inValue) : fValue(inValue) {}

    ValueKind GetValueKind() const override { return VK_BOOLEAN; }
    VBoolean* Clone() const override { return new VBoolean(*this); }

    bool Get() const { return fValue; }
    void Set(bool inValue) { fValue = inValue; _SetNullFlag(false); }

    bool GetBoolean() const override { return fValue; }
    uBYTE GetByte() const override { return fValue ? 1 : 0; }
    sWORD GetWord() const override { return fValue ? 1 : 0; }
    sLONG GetLong() const override { return fValue ? 1 : 0; }
    sLONG8 GetLong8() const override { return fValue ? 1 : 0; }
    Real GetReal() const override { return fValue ? 1 : 0; }
    void GetString(VString& outString) const override;
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override;

    void FromBoolean(bool inValue) override { Set(inValue); }
    void FromByte(uBYTE inValue) override { Set(inValue != 0); }
    void FromWord(sWORD inValue) override { Set(inValue != 0); }
    void FromLong(sLONG inValue) override { Set(inValue != 0); }
    void FromLong8(sLONG8 inValue) override { Set(inValue != 0); }
    void FromReal(Real inValue) override { Set(inValue != 0); }
    // "true" (any case) or a non-zero number is true.
    void FromString(const VString& inString) override;
    bool FromXMLString(const VString& inString) override;
    void FromValue(const VValueSingle& inValue) override;

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;

protected:
    void DoClear() override { fValue = false; }

private:
    bool fValue = false;
};

}  // namespace qov
