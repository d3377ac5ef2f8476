#include "platform/fundo/values/VValueSingle.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VXMLNumbers.h"

namespace qov {

// ---------------------------------------------------------------------------------------------
// VValue

void VValue::SetNull(bool inSet)
{
    _SetNullFlag(inSet);
    if (inSet)
        DoClear();
}

// ---------------------------------------------------------------------------------------------
// VValueSingle: defaults that convert through the closest type each kind does answer.

bool VValueSingle::GetBoolean() const { return GetLong8() != 0; }
uBYTE VValueSingle::GetByte() const { return uBYTE(GetLong8()); }
sWORD VValueSingle::GetWord() const { return sWORD(GetLong8()); }
sLONG VValueSingle::GetLong() const { return sLONG(GetLong8()); }
sLONG8 VValueSingle::GetLong8() const { return XMLNumbers::RealToLong8(GetReal()); }
Real VValueSingle::GetReal() const { return 0; }

void VValueSingle::GetString(VString& outString) const
{
    outString.Clear();
}

void VValueSingle::GetTime(VTime& outTime) const { outTime.FromValue(*this); }
void VValueSingle::GetDuration(VDuration& outDuration) const { outDuration.FromValue(*this); }
void VValueSingle::GetVUUID(VUUID& outUUID) const { outUUID.FromValue(*this); }

void VValueSingle::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    GetString(outString);
}

void VValueSingle::FromBoolean(bool inValue) { FromLong8(inValue ? 1 : 0); }
void VValueSingle::FromByte(uBYTE inValue) { FromLong8(inValue); }
void VValueSingle::FromWord(sWORD inValue) { FromLong8(inValue); }
void VValueSingle::FromLong(sLONG inValue) { FromLong8(inValue); }
void VValueSingle::FromLong8(sLONG8 inValue) { FromReal(Real(inValue)); }
void VValueSingle::FromReal(Real inValue) { _SetNullFlag(false); }
void VValueSingle::FromString(const VString& inString) { _SetNullFlag(false); }
void VValueSingle::FromTime(const VTime& inTime) { FromLong8(inTime.GetMilliseconds()); }
void VValueSingle::FromDuration(const VDuration& inDuration) { FromLong8(inDuration.ConvertToMilliseconds()); }

void VValueSingle::FromVUUID(const VUUID& inUUID)
{
    VString text;
    inUUID.GetString(text);
    FromString(text);
}

bool VValueSingle::FromXMLString(const VString& inString)
{
    FromString(inString);
    return true;
}

void VValueSingle::FromValue(const VValueSingle& inValue)
{
    if (&inValue == this)
        return;
    if (inValue.IsNull()) {
        SetNull(true);
        return;
    }
    switch (inValue.GetValueKind()) {
        case VK_BOOLEAN:
            FromBoolean(inValue.GetBoolean());
            break;
        case VK_BYTE:
            FromByte(inValue.GetByte());
            break;
        case VK_WORD:
            FromWord(inValue.GetWord());
            break;
        case VK_LONG:
        case VK_SUBTABLE_KEY:
            FromLong(inValue.GetLong());
            break;
        case VK_LONG8:
            FromLong8(inValue.GetLong8());
            break;
        case VK_REAL:
        case VK_FLOAT:
            FromReal(inValue.GetReal());
            break;
        case VK_TIME:
            FromTime(static_cast<const VTime&>(inValue));
            break;
        case VK_DURATION:
            FromDuration(static_cast<const VDuration&>(inValue));
            break;
        case VK_STRING:
            FromString(static_cast<const VString&>(inValue));
            break;
        case VK_UUID:
            FromVUUID(static_cast<const VUUID&>(inValue));
            break;
        case VK_EMPTY:
            SetNull(true);
            break;
        default: {
            VString text;
            inValue.GetString(text);
            FromString(text);
            break;
        }
    }
}

namespace {

bool ValueIsNumberKind(ValueKind inKind)
{
    switch (inKind) {
        case VK_BOOLEAN:
        case VK_BYTE:
        case VK_WORD:
        case VK_LONG:
        case VK_LONG8:
        case VK_REAL:
        case VK_FLOAT:
        case VK_TIME:
        case VK_DURATION:
        case VK_SUBTABLE_KEY:
            return true;
        default:
            return false;
    }
}

bool ValueIsIntegerKind(ValueKind inKind)
{
    return ValueIsNumberKind(inKind) && inKind != VK_REAL && inKind != VK_FLOAT;
}

template <class T>
CompareResult ValueCompareNative(T a, T b)
{
    if (a < b)
        return CR_SMALLER;
    if (b < a)
        return CR_BIGGER;
    return CR_EQUAL;
}

CompareResult ValueCompareReals(Real a, Real b)
{
    // NaN sorts before every number and equals itself, so that sorting stays a total order.
    bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? CR_EQUAL : (aNaN ? CR_SMALLER : CR_BIGGER);
    return ValueCompareNative(a, b);
}

}  // namespace

CompareResult VValueSingle::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    return ValueCompareReals(GetReal(), inValue.GetReal());
}

CompareResult VValueSingle::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
    if (IsNull() || inValue.IsNull()) {
        if (IsNull() && inValue.IsNull())
            return CR_EQUAL;
        return IsNull() ? CR_SMALLER : CR_BIGGER;
    }
    ValueKind kind = GetValueKind(), otherKind = inValue.GetValueKind();
    if (kind == otherKind)
        return CompareToSameKind(inValue, inDiacritical);
    if (kind == VK_STRING || otherKind == VK_STRING) {
        VString a, b;
        GetString(a);
        inValue.GetString(b);
        return a.CompareToString(b, inDiacritical);
    }
    if (ValueIsIntegerKind(kind) && ValueIsIntegerKind(otherKind))
        return ValueCompareNative(GetLong8(), inValue.GetLong8());
    if (ValueIsNumberKind(kind) && ValueIsNumberKind(otherKind))
        return ValueCompareReals(GetReal(), inValue.GetReal());
    return CR_UNRELEVANT;
}

VValueSingle* VValueSingle::NewValueFromValueKind(ValueKind inKind)
{
    switch (inKind) {
        case VK_EMPTY: return new VEmpty();
        case VK_BOOLEAN: return new VBoolean();
        case VK_BYTE: return new VByte();
        case VK_WORD: return new VWord();
        case VK_LONG:
        case VK_SUBTABLE_KEY: return new VLong();
        case VK_LONG8: return new VLong8();
        case VK_REAL: return new VReal();
        case VK_FLOAT: return new VFloat();
        case VK_TIME: return new VTime();
        case VK_DURATION: return new VDuration();
        case VK_STRING: return new VString();
        case VK_BLOB: return new VBlobWithPtr();
        case VK_UUID: return new VUUID();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// VEmpty

CompareResult VEmpty::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
    return inValue.IsNull() ? CR_EQUAL : CR_SMALLER;
}

void VEmpty::GetString(VString& outString) const
{
    outString.Clear();
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

template <class TARGET, class SOURCE>
TARGET ValueNarrow(SOURCE inValue)
{
    if constexpr (std::is_floating_point_v<SOURCE> && std::is_integral_v<TARGET>) {
        // Reals truncate toward zero and saturate; NaN reads as 0.
        if (std::isnan(inValue))
            return 0;
        if (inValue <= Real(std::numeric_limits<TARGET>::min()))
            return std::numeric_limits<TARGET>::min();
        if (inValue >= Real(std::numeric_limits<TARGET>::max()))
            return std::numeric_limits<TARGET>::max();
        return TARGET(inValue);
    } else {
        return TARGET(inValue);
    }
}

}  // namespace

template <class NATIVE, ValueKind KIND>
uBYTE VNumericValue<NATIVE, KIND>::GetByte() const { return ValueNarrow<uBYTE>(fValue); }
template <class NATIVE, ValueKind KIND>
sWORD VNumericValue<NATIVE, KIND>::GetWord() const { return ValueNarrow<sWORD>(fValue); }
template <class NATIVE, ValueKind KIND>
sLONG VNumericValue<NATIVE, KIND>::GetLong() const { return ValueNarrow<sLONG>(fValue); }
template <class NATIVE, ValueKind KIND>
sLONG8 VNumericValue<NATIVE, KIND>::GetLong8() const { return ValueNarrow<sLONG8>(fValue); }

template <class NATIVE, ValueKind KIND>
void VNumericValue<NATIVE, KIND>::GetString(VString& outString) const
{
    if constexpr (std::is_floating_point_v<NATIVE>) {
        XMLNumbers::RealToText(Real(fValue), std::is_same_v<NATIVE, SmallReal>, outString);
    } else if constexpr (std::is_same_v<NATIVE, uBYTE>) {
        outString.FromLong(sLONG(fValue));
    } else {
        outString.FromLong8(sLONG8(fValue));
    }
}

template <class NATIVE, ValueKind KIND>
void VNumericValue<NATIVE, KIND>::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    GetString(outString);
}

template <class NATIVE, ValueKind KIND>
void VNumericValue<NATIVE, KIND>::FromReal(Real inValue)
{
    Set(ValueNarrow<NATIVE>(inValue));
}

template <class NATIVE, ValueKind KIND>
void VNumericValue<NATIVE, KIND>::FromString(const VString& inString)
{
    if constexpr (std::is_floating_point_v<NATIVE>)
        Set(NATIVE(inString.GetReal()));
    else
        Set(NATIVE(inString.GetLong8()));
}

template <class NATIVE, ValueKind KIND>
bool VNumericValue<NATIVE, KIND>::FromXMLString(const VString& inString)
{
    std::string text = inString.ToUTF8();
    if constexpr (std::is_floating_point_v<NATIVE>) {
        Real value = 0;
        if (!XMLNumbers::ParseReal(text, true, value))
            return false;
        Set(NATIVE(value));
    } else {
        sLONG8 value = 0;
        if (!XMLNumbers::ParseInteger(text, value) || value < sLONG8(std::numeric_limits<NATIVE>::min()) ||
            value > sLONG8(std::numeric_limits<NATIVE>::max()))
            return false;
        Set(NATIVE(value));
    }
    return true;
}

template <class NATIVE, ValueKind KIND>
void VNumericValue<NATIVE, KIND>::FromValue(const VValueSingle& inValue)
{
    if (&inValue == this)
        return;
    if (!inValue.IsNull() && inValue.GetValueKind() == KIND) {
        Set(static_cast<const VNumericValue&>(inValue).fValue);
        return;
    }
    VValueSingle::FromValue(inValue);
}

template <class NATIVE, ValueKind KIND>
CompareResult VNumericValue<NATIVE, KIND>::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    const VNumericValue& other = static_cast<const VNumericValue&>(inValue);
    if constexpr (std::is_floating_point_v<NATIVE>)
        return ValueCompareReals(Real(fValue), Real(other.fValue));
    else
        return ValueCompareNative(fValue, other.fValue);
}

template <class NATIVE, ValueKind KIND>
VError VNumericValue<NATIVE, KIND>::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    if constexpr (std::is_same_v<NATIVE, uBYTE>)
        return ioStream->PutByte(fValue);
    else if constexpr (std::is_same_v<NATIVE, sWORD>)
        return ioStream->PutWord(fValue);
    else if constexpr (std::is_same_v<NATIVE, sLONG>)
        return ioStream->PutLong(fValue);
    else if constexpr (std::is_same_v<NATIVE, sLONG8>)
        return ioStream->PutLong8(fValue);
    else if constexpr (std::is_same_v<NATIVE, Real>)
        return ioStream->PutReal(fValue);
    else
        return ioStream->PutSmallReal(fValue);
}

template <class NATIVE, ValueKind KIND>
VError VNumericValue<NATIVE, KIND>::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    NATIVE value;
    if constexpr (std::is_same_v<NATIVE, uBYTE>)
        value = ioStream->GetByte();
    else if constexpr (std::is_same_v<NATIVE, sWORD>)
        value = ioStream->GetWord();
    else if constexpr (std::is_same_v<NATIVE, sLONG>)
        value = ioStream->GetLong();
    else if constexpr (std::is_same_v<NATIVE, sLONG8>)
        value = ioStream->GetLong8();
    else if constexpr (std::is_same_v<NATIVE, Real>)
        value = ioStream->GetReal();
    else
        value = ioStream->GetSmallReal();
    VError err = ioStream->GetError();
    if (err == VE_OK)
        Set(value);
    return err;
}

template class VNumericValue<uBYTE, VK_BYTE>;
template class VNumericValue<sWORD, VK_WORD>;
template class VNumericValue<sLONG, VK_LONG>;
template class VNumericValue<sLONG8, VK_LONG8>;
template class VNumericValue<Real, VK_REAL>;
template class VNumericValue<SmallReal, VK_FLOAT>;

void VReal::RealToXMLString(Real inValue, VString& outString)
{
    XMLNumbers::RealToText(inValue, false, outString);
}

bool VReal::XMLStringToReal(const VString& inString, Real& outValue)
{
    outValue = 0;
    return XMLNumbers::ParseReal(inString.ToUTF8(), true, outValue);
}

// ---------------------------------------------------------------------------------------------
// VBoolean

void VBoolean::GetString(VString& outString) const
{
    outString = fValue ? "true" : "false";
}

void VBoolean::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    GetString(outString);
}

void VBoolean::FromString(const VString& inString)
{
    Set(inString.GetBoolean() || inString.GetReal() != 0);
}

bool VBoolean::FromXMLString(const VString& inString)
{
    std::string text = inString.ToUTF8();
    std::string_view trimmed = XMLNumbers::TrimBlanks(text);
    if (trimmed == "true" || trimmed == "1") {
        Set(true);
        return true;
    }
    if (trimmed == "false" || trimmed == "0") {
        Set(false);
        return true;
    }
    return false;
}

void VBoolean::FromValue(const VValueSingle& inValue)
{
    if (&inValue == this)
        return;
    if (!inValue.IsNull() && inValue.GetValueKind() == VK_BOOLEAN) {
        Set(static_cast<const VBoolean&>(inValue).fValue);
        return;
    }
    VValueSingle::FromValue(inValue);
}

CompareResult VBoolean::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    return ValueCompareNative(int(fValue), int(static_cast<const VBoolean&>(inValue).fValue));
}

VError VBoolean::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    return ioStream->PutByte(fValue ? 1 : 0);
}

VError VBoolean::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    uBYTE b = ioStream->GetByte();
    VError err = ioStream->GetError();
    if (err == VE_OK)
        Set(b != 0);
    return err;
}

}  // namespace qov
