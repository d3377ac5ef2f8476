// One JSON value: undefined, null, a boolean, a number, a text, a date, an object or an array.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/json/Forward.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VTime;

// The numbers are what the system maps to its own value kinds: never renumber.
enum JSONType : sLONG {
    JSON_null = 0,
    JSON_false = 1,
    JSON_true = 2,
    JSON_string = 3,
    JSON_number = 4,
    JSON_object = 5,
    JSON_array = 6,
    JSON_undefined = 7,
    JSON_date = 8
};

// Options of the JSON text writer (bits).
enum : uLONG {
    JSON_Default = 0,
    // Texts are written as quoted, escaped JSON strings. Without it a text that is the whole value
    // is written as it is (for showing a value to a person); texts inside objects and arrays are
    // always quoted.
    JSON_WithQuotes = 0x001,
    // Line breaks and one tab per level of nesting; ": " between a name and its value.
    JSON_PrettyFormatting = 0x008,
    // Dates in local time with their offset ("2024-03-01T11:20:30.000+01:00") instead of UTC.
    JSON_DatesInLocalTime = 0x080,
    // Dates as their day alone ("2024-03-01"), in UTC or, with the bit above, local time.
    JSON_DatesAsDateOnly = 0x200
};

// Options of the JSON text reader (bits). Other bits are ignored.
enum : uLONG {
    JSON_ImportDefault = 0,
    // "//" and "/* */" comments are skipped as white space.
    JSON_AllowComments = 0x001,
    // The result object gets a property (VJSONImporter::sNameOfThePropertyWithPathsAndLines) that
    // tells, for the path of each value, the line it stands on.
    JSON_WithPathsAndLines = 0x008,
    // Texts that are a date ("2024-03-01") or a date-time with a zone ("…T10:20:30Z",
    // "…T10:20:30.5+01:00") are read as dates.
    JSON_ParseDateStrings = 0x080
};

// A value. Objects and arrays are held by reference (one reference per value): copying a value
// shares them, and VJSONCloner makes deep copies. A default value is undefined. A value of type
// object or array may hold no object at all (written as null).
class VJSONValue {
public:
    VJSONValue() = default;
    // The type's neutral value: false, 0, an empty text, the date 0, no object, no array.
    explicit VJSONValue(JSONType inType);
    explicit VJSONValue(const VString& inString);
    explicit VJSONValue(const char* inUTF8);
    explicit VJSONValue(Real inNumber);
    // A bool would silently become the number 0 or 1: booleans are made with MakeBool.
    VJSONValue(bool) = delete;
    explicit VJSONValue(VJSONObject* inObject);   // retained
    explicit VJSONValue(VJSONArray* inArray);     // retained
    VJSONValue(const VJSONValue& inOther);
    VJSONValue(VJSONValue&& inOther) noexcept;
    VJSONValue& operator=(const VJSONValue& inOther);
    VJSONValue& operator=(VJSONValue&& inOther) noexcept;
    ~VJSONValue();

    static VJSONValue MakeBool(bool inValue) { return VJSONValue(inValue ? JSON_true : JSON_false); }
    static VJSONValue MakeNull() { return VJSONValue(JSON_null); }
    static VJSONValue MakeDate(sLONG8 inMilliseconds);

    JSONType GetType() const { return fType; }
    bool IsUndefined() const { return fType == JSON_undefined; }
    bool IsNull() const { return fType == JSON_null; }
    bool IsBool() const { return fType == JSON_true || fType == JSON_false; }
    bool IsTrue() const { return fType == JSON_true; }
    bool IsFalse() const { return fType == JSON_false; }
    bool IsString() const { return fType == JSON_string; }
    bool IsNumber() const { return fType == JSON_number; }
    bool IsObject() const { return fType == JSON_object; }
    bool IsArray() const { return fType == JSON_array; }
    bool IsDate() const { return fType == JSON_date; }

    void SetUndefined();
    void SetNull();
    void SetBool(bool inValue);
    void SetNumber(Real inNumber);
    void SetString(const VString& inString);
    void SetObject(VJSONObject* inObject);   // retained; the type is object even for none
    void SetArray(VJSONArray* inArray);      // retained; the type is array even for none
    // A date: a point in time in milliseconds since 1970-01-01T00:00:00Z.
    void SetDate(sLONG8 inMilliseconds);
    void SetTime(const VTime& inTime);

    // Readings with conversion, as a script reads them: numbers from texts and booleans, booleans
    // from anything (0, NaN, "", null and undefined are false), texts from anything (GetString).
    bool GetBool() const;
    Real GetNumber() const;
    sLONG GetLong() const;      // truncated toward zero, 0 outside the 32-bit range
    sLONG8 GetLong8() const;    // truncated toward zero, 0 outside the 64-bit range
    // The text form: a text itself; numbers in their shortest exact form; "true", "false", "null";
    // the empty text for undefined; a date in its JSON form; objects and arrays as compact JSON.
    void GetString(VString& outString) const;
    VString GetString() const;
    // The text of a value of type string (empty for other types), without copying.
    const VString& GetStringRef() const;
    sLONG8 GetDate() const;     // the date's milliseconds; 0 for other types
    bool GetTime(VTime& outTime) const;   // false (and the time left alone) when not a date

    VJSONObject* GetObject() const;   // not retained; null when not an object
    VJSONArray* GetArray() const;     // not retained; null when not an array

    // Property of an object value; undefined for other values and absent properties.
    VJSONValue GetProperty(const VString& inName) const;
    // Sets the property of an object value; false for other values or when the object refuses.
    bool SetProperty(const VString& inName, const VJSONValue& inValue) const;

    // Order of two values: -1, 0 or 1. Types rank undefined < null < booleans (false < true) <
    // numbers < texts < dates < objects < arrays. Numbers closer than the options' epsilon (1e-6
    // when it is 0) are equal; texts compare under the options (collation of their international
    // settings, or of the current task; diacritical, like with "@" in the other value as a
    // wildcard, begins-with); dates by time. Objects and arrays of the same type compare by
    // identity: equal when they are the same, otherwise by address, which orders but says nothing
    // about contents.
    sLONG CompareTo(const VJSONValue& inOther, const VCompareOptions& inOptions = VCompareOptions()) const;
    // Same types and equal contents, recursively: objects with the same property names (in any
    // order) and deep-equal values, arrays element by element. Numbers and texts as above, dates by
    // time. Structures deeper than kJSONMaxDepth (and cycles) are reported unequal.
    bool DeepEqualTo(const VJSONValue& inOther, const VCompareOptions& inOptions = VCompareOptions()) const;

    // JSON text (writer options above). Errors are also raised on the task's error stack.
    VError Stringify(VString& outText, uLONG inOptions = JSON_WithQuotes) const;
    // Replaces this value by the parse of a JSON text (reader options above). On failure the
    // value is undefined and the error (with its position) raised.
    VError ParseFromString(const VString& inText, uLONG inOptions = JSON_ImportDefault);

    // The writer's words for the constant values.
    static const VString sUndefinedString;   // "undefined"
    static const VString sNullString;        // "null"
    static const VString sTrueString;        // "true"
    static const VString sFalseString;       // "false"

private:
    void _Release();
    void _CopyFrom(const VJSONValue& inOther);

    JSONType fType = JSON_undefined;
    union {
        Real fNumber = 0;
        sLONG8 fDate;
        VJSONObject* fObject;
        VJSONArray* fArray;
    };
    VString fString;
};

}  // namespace qov
