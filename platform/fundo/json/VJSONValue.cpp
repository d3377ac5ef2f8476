// JSON values: storage, readings with conversion, comparison.
#include "platform/fundo/json/VJSONValue.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONImporter.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONText.h"
#include "platform/fundo/json/VJSONWriter.h"
#include "platform/fundo/values/VTime.h"

namespace qov {

const VString VJSONValue::sUndefinedString("undefined");
const VString VJSONValue::sNullString("null");
const VString VJSONValue::sTrueString("true");
const VString VJSONValue::sFalseString("false");

namespace {

const VString& JSONValueEmptyString()
{
    static const VString sEmpty;
    return sEmpty;
}

}  // namespace

VJSONValue::VJSONValue(JSONType inType) : fType(inType)
{
    switch (inType) {
        case JSON_object: fObject = nullptr; break;
        case JSON_array: fArray = nullptr; break;
        case JSON_date: fDate = 0; break;
        case JSON_null:
        case JSON_false:
        case JSON_true:
        case JSON_string:
        case JSON_number:
        case JSON_undefined: break;
        default: fType = JSON_undefined; break;
    }
}

VJSONValue::VJSONValue(const VString& inString) : fType(JSON_string), fString(inString) {}

VJSONValue::VJSONValue(const char* inUTF8) : fType(JSON_string), fString(inUTF8) {}

VJSONValue::VJSONValue(Real inNumber) : fType(JSON_number), fNumber(inNumber) {}

VJSONValue::VJSONValue(VJSONObject* inObject) : fType(JSON_object), fObject(RetainRefCountable(inObject)) {}

VJSONValue::VJSONValue(VJSONArray* inArray) : fType(JSON_array), fArray(RetainRefCountable(inArray)) {}

VJSONValue::VJSONValue(const VJSONValue& inOther)
{
    _CopyFrom(inOther);
}

static_assert(sizeof(void*) <= sizeof(Real), "the payload union is copied as 8 bytes");

VJSONValue::VJSONValue(VJSONValue&& inOther) noexcept : fType(inOther.fType), fString(std::move(inOther.fString))
{
    // The payload is copied as bytes whatever its member; a reference moves with it.
    std::memcpy(&fNumber, &inOther.fNumber, sizeof(Real));
    inOther.fType = JSON_undefined;
}

VJSONValue& VJSONValue::operator=(const VJSONValue& inOther)
{
    if (this != &inOther) {
        // Retain before releasing: the other value may live inside what this one releases.
        VJSONValue copy(inOther);
        *this = std::move(copy);
    }
    return *this;
}

VJSONValue& VJSONValue::operator=(VJSONValue&& inOther) noexcept
{
    if (this != &inOther) {
        JSONType type = inOther.fType;
        Real bits;
        std::memcpy(&bits, &inOther.fNumber, sizeof(Real));
        VString text(std::move(inOther.fString));
        inOther.fType = JSON_undefined;
        // Releasing may destroy the object that holds inOther: nothing of it is read after this.
        _Release();
        fType = type;
        std::memcpy(&fNumber, &bits, sizeof(Real));
        fString = std::move(text);
    }
    return *this;
}

VJSONValue::~VJSONValue()
{
    _Release();
}

void VJSONValue::_Release()
{
    JSONType type = fType;
    fType = JSON_undefined;
    if (type == JSON_object) {
        VJSONObject* object = std::exchange(fObject, nullptr);
        if (object)
            object->Release();
    } else if (type == JSON_array) {
        VJSONArray* array = std::exchange(fArray, nullptr);
        if (array)
            array->Release();
    }
    if (!fString.IsEmpty())
        fString.Clear();
}

void VJSONValue::_CopyFrom(const VJSONValue& inOther)
{
    fType = inOther.fType;
    switch (fType) {
        case JSON_object: fObject = RetainRefCountable(inOther.fObject); break;
        case JSON_array: fArray = RetainRefCountable(inOther.fArray); break;
        case JSON_string: fString = inOther.fString; break;
        default: fNumber = inOther.fNumber; break;
    }
}

VJSONValue VJSONValue::MakeDate(sLONG8 inMilliseconds)
{
    VJSONValue value;
    value.SetDate(inMilliseconds);
    return value;
}

void VJSONValue::SetUndefined()
{
    _Release();
}

void VJSONValue::SetNull()
{
    _Release();
    fType = JSON_null;
}

void VJSONValue::SetBool(bool inValue)
{
    _Release();
    fType = inValue ? JSON_true : JSON_false;
}

void VJSONValue::SetNumber(Real inNumber)
{
    _Release();
    fType = JSON_number;
    fNumber = inNumber;
}

void VJSONValue::SetString(const VString& inString)
{
    VString copy(inString);   // inString may be this value's own text
    _Release();
    fType = JSON_string;
    fString = std::move(copy);
}

void VJSONValue::SetObject(VJSONObject* inObject)
{
    RetainRefCountable(inObject);
    _Release();
    fType = JSON_object;
    fObject = inObject;
}

void VJSONValue::SetArray(VJSONArray* inArray)
{
    RetainRefCountable(inArray);
    _Release();
    fType = JSON_array;
    fArray = inArray;
}

void VJSONValue::SetDate(sLONG8 inMilliseconds)
{
    _Release();
    fType = JSON_date;
    fDate = inMilliseconds;
}

void VJSONValue::SetTime(const VTime& inTime)
{
    SetDate(inTime.GetMilliseconds());
}

bool VJSONValue::GetBool() const
{
    switch (fType) {
        case JSON_true: return true;
        case JSON_number: return fNumber != 0 && !std::isnan(fNumber);
        case JSON_string: return !fString.IsEmpty();
        case JSON_object: return fObject != nullptr;
        case JSON_array: return fArray != nullptr;
        case JSON_date: return true;
        default: return false;
    }
}

Real VJSONValue::GetNumber() const
{
    switch (fType) {
        case JSON_number: return fNumber;
        case JSON_true: return 1;
        case JSON_string: return fString.GetReal();
        case JSON_date: return Real(fDate);
        default: return 0;
    }
}

sLONG VJSONValue::GetLong() const
{
    Real number = std::trunc(GetNumber());
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        return 0;
    return sLONG(number);
}

sLONG8 VJSONValue::GetLong8() const
{
    if (fType == JSON_date)
        return fDate;
    Real number = std::trunc(GetNumber());
    // 2^63 itself does not fit; the comparison with the exact double 2^63 excludes it and NaN.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        return 0;
    return sLONG8(number);
}

void VJSONValue::GetString(VString& outString) const
{
    outString.Clear();
    switch (fType) {
        case JSON_string: outString = fString; break;
        case JSON_number: VJSONWriter::AppendNumber(fNumber, outString); break;
        case JSON_true: outString = sTrueString; break;
        case JSON_false: outString = sFalseString; break;
        case JSON_null: outString = sNullString; break;
        case JSON_date: VJSONWriter::AppendDate(fDate, JSON_Default, outString); break;
        case JSON_object:
        case JSON_array: {
            // A text form is asked for, not a check: a failure (cycle, depth) gives the empty text.
            StErrorContextInstaller quiet(false, true);
            VJSONWriter writer(JSON_WithQuotes);
            writer.StringifyValue(*this, outString);
            break;
        }
        default: break;
    }
}

VString VJSONValue::GetString() const
{
    VString text;
    GetString(text);
    return text;
}

const VString& VJSONValue::GetStringRef() const
{
    return fType == JSON_string ? fString : JSONValueEmptyString();
}

sLONG8 VJSONValue::GetDate() const
{
    return fType == JSON_date ? fDate : 0;
}

bool VJSONValue::GetTime(VTime& outTime) const
{
    if (fType != JSON_date)
        return false;
    outTime.FromMilliseconds(fDate);
    return true;
}

VJSONObject* VJSONValue::GetObject() const
{
    return fType == JSON_object ? fObject : nullptr;
}

VJSONArray* VJSONValue::GetArray() const
{
    return fType == JSON_array ? fArray : nullptr;
}

VJSONValue VJSONValue::GetProperty(const VString& inName) const
{
    VJSONObject* object = GetObject();
    return object != nullptr ? object->GetProperty(inName) : VJSONValue();
}

bool VJSONValue::SetProperty(const VString& inName, const VJSONValue& inValue) const
{
    VJSONObject* object = GetObject();
    return object != nullptr && object->SetProperty(inName, inValue);
}

namespace {

// Rank of a type in the order of values of different types.
int JSONValueRank(JSONType inType)
{
    switch (inType) {
        case JSON_undefined: return 0;
        case JSON_null: return 1;
        case JSON_false:
        case JSON_true: return 2;
        case JSON_number: return 3;
        case JSON_string: return 4;
        case JSON_date: return 5;
        case JSON_object: return 6;
        case JSON_array: return 7;
        default: return 8;
    }
}

sLONG JSONValueCompareNumbers(Real a, Real b, const VCompareOptions& inOptions)
{
    const Real epsilon = inOptions.GetEpsilon() > 0 ? inOptions.GetEpsilon() : 1e-6;
    if (std::fabs(a - b) < epsilon)
        return 0;
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    // NaN: after every number, equal to itself, so that sorting stays a total order.
    return std::isnan(a) ? (std::isnan(b) ? 0 : 1) : -1;
}

struct JSONDeepEqualState {
    const VCompareOptions& fOptions;
    int fDepth = 0;
};

bool JSONValueDeepEqual(const VJSONValue& a, const VJSONValue& b, JSONDeepEqualState& state);

bool JSONObjectDeepEqual(const VJSONObject* a, const VJSONObject* b, JSONDeepEqualState& state)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetImpl() != b->GetImpl())
        return false;
    std::vector<VString> namesA, namesB;
    a->GetPropertyNames(namesA);
    b->GetPropertyNames(namesB);
    if (namesA.size() != namesB.size())
        return false;
    for (const VString& name : namesA) {
        if (!b->HasProperty(name))
            return false;
        if (!JSONValueDeepEqual(a->GetProperty(name), b->GetProperty(name), state))
            return false;
    }
    return true;
}

bool JSONArrayDeepEqual(const VJSONArray* a, const VJSONArray* b, JSONDeepEqualState& state)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetCount() != b->GetCount())
        return false;
    for (size_t i = 0; i < a->GetCount(); ++i) {
        if (!JSONValueDeepEqual(a->GetAt(i), b->GetAt(i), state))
            return false;
    }
    return true;
}

bool JSONValueDeepEqual(const VJSONValue& a, const VJSONValue& b, JSONDeepEqualState& state)
{
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
        case JSON_number: return JSONValueCompareNumbers(a.GetNumber(), b.GetNumber(), state.fOptions) == 0;
        case JSON_string: return state.fOptions.EqualStrings(a.GetStringRef(), b.GetStringRef());
        case JSON_date: return a.GetDate() == b.GetDate();
        case JSON_object:
        case JSON_array: {
            // Identical containers are equal without a walk; a cycle between different ones ends
            // at the depth limit, reported unequal.
            if (state.fDepth >= kJSONMaxDepth)
                return false;
            ++state.fDepth;
            bool equal = a.IsObject() ? JSONObjectDeepEqual(a.GetObject(), b.GetObject(), state)
                                      : JSONArrayDeepEqual(a.GetArray(), b.GetArray(), state);
            --state.fDepth;
            return equal;
        }
        default: return true;
    }
}

}  // namespace

sLONG VJSONValue::CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const
{
    int rankA = JSONValueRank(fType), rankB = JSONValueRank(inOther.fType);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    switch (fType) {
        case JSON_false:
        case JSON_true: return fType == inOther.fType ? 0 : (fType == JSON_false ? -1 : 1);
        case JSON_number: return JSONValueCompareNumbers(fNumber, inOther.fNumber, inOptions);
        case JSON_string: {
            CompareResult result = inOptions.CompareStrings(fString, inOther.fString);
            return result == CR_SMALLER ? -1 : (result == CR_BIGGER ? 1 : 0);
        }
        case JSON_date: return fDate < inOther.fDate ? -1 : (fDate > inOther.fDate ? 1 : 0);
        case JSON_object:
        case JSON_array: {
            const void* a = fType == JSON_object ? static_cast<const void*>(fObject) : fArray;
            const void* b = fType == JSON_object ? static_cast<const void*>(inOther.fObject) : inOther.fArray;
            return a == b ? 0 : (std::less<const void*>()(a, b) ? -1 : 1);
        }
        default: return 0;
    }
}

bool VJSONValue::DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions) const
{
    JSONDeepEqualState state{inOptions};
    return JSONValueDeepEqual(*this, inOther, state);
}

VError VJSONValue::Stringify(VString& outText, uLONG inOptions) const
{
    VJSONWriter writer(inOptions);
    return writer.StringifyValue(*this, outText);
}

VError VJSONValue::ParseFromString(const VString& inText, uLONG inOptions)
{
    return VJSONImporter::ParseString(inText, *this, inOptions);
}

}  // namespace qov
