// The argument record of a command call, and the helpers through which commands read their
// arguments and return their results.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

class calcblock;
class VDBLanguageContext;
namespace qov {
class VJSONArray;
class VString;
}

// A cell is a value (marker byte 1 not 1) or a reference token (marker 1).
struct runtimezqLink {
    champvar* fResult = nullptr;
    calcblock* fBlock = nullptr;
    void** fArgs = nullptr;
    int32_t fCount = 0;
    int32_t fCommand = 0;
    int16_t fPosition = 0;

    VDBLanguageContext* GetContext() const;
};

constexpr uint8_t kArgMarkerReference = 1;
constexpr uint8_t kArgMarkerWritable = 4;

// Raises language error n on the link's block.
void zsyntax(int16_t number, runtimezqLink& link);
// Turns a data-source status into a language error; true only for 0.
bool ReportDataSourceError(calcblock* block, int16_t status, uint8_t kind, int16_t messageIndex);

// Argument n (1-based) as a value: references are read. False (error raised) for a missing
// argument.
bool GetArgumentValue(runtimezqLink& link, int32_t n, champvar& value);
bool IsReferenceArgument(const runtimezqLink& link, int32_t n);
bool IsOperatorArgument(const runtimezqLink& link, int32_t n, uint8_t op);

int32_t GetLongParam(runtimezqLink& link, int32_t n);
int16_t GetShortParam(runtimezqLink& link, int32_t n);
double GetRealParam(runtimezqLink& link, int32_t n);
bool GetBoolParam(runtimezqLink& link, int32_t n);
void GetStringParam(runtimezqLink& link, int32_t n, qov::VString& text);

// Writes through a reference argument (variable or parameter); a value argument raises 45.
bool SetLongParam(runtimezqLink& link, int32_t n, int32_t value);
bool SetRealParam(runtimezqLink& link, int32_t n, double value);
bool SetStringParam(runtimezqLink& link, int32_t n, const qov::VString& text);
bool SetValueParam(runtimezqLink& link, int32_t n, const champvar& value);

// Results: a result cell that already has a kind (not 5 or 12) receives the value converted.
void returnLong(runtimezqLink& link, int32_t value);
void returnReal(runtimezqLink& link, double value);
void returnBool(runtimezqLink& link, bool value);
void returnString(runtimezqLink& link, const qov::VString& text);
void ReturnValue(runtimezqLink& link, const champvar& value);

// Runs the command of a filled link through the block's language context.
int16_t runtimezq(runtimezqLink& link);

// --- Dates, times, legacy texts, collections, binary objects and character sets
// (RuntimeZqLinkText.cpp).

// Argument n as a date (zeroed when absent) and as a time in seconds (0 when absent).
void GetDateParam(runtimezqLink& link, int32_t n, datum& date);
int32_t GetTimeParam(runtimezqLink& link, int32_t n);

bool SetDateParam(runtimezqLink& link, int32_t n, const datum& date);
// A binary object of length bytes (none: an empty one) into the variable of argument n.
bool SetBlobParam(runtimezqLink& link, int32_t n, const void* bytes, int32_t length);

void returnDate(runtimezqLink& link, const datum& date);
void returnTime(runtimezqLink& link, int32_t seconds);
// A legacy text result; adopt hands the handle over, otherwise it is copied.
void returnMacTextHandle(runtimezqLink& link, Handle handle, bool adopt);
// A collection result; the result takes its own reference.
void returnJSONArray(runtimezqLink& link, qov::VJSONArray* array);

// The process variable OK: 1 for true, 0 for false.
bool SetOKVariable(runtimezqLink& link, bool ok);

// A character-set argument: a number is a MIB enum number, or the toolbox's own number of a set;
// a text is a set name. 0 when unknown.
int32_t GetCharsetParameter(runtimezqLink& link, int32_t n);
// For the Unicode sets 1 to 4 and 7 only: a byte-order mark at the start of the bytes switches the
// set to the one it names. Returns the mark's size in bytes (0 when none).
int32_t GetBOMSizeIfUnicodeAndAdjustCharSet(int32_t& charSet, const void* bytes, int32_t length);

// --- Reference arguments, pointers, objects and optional arguments.

class VZqPointer;
namespace qov {
class VJSONObject;
}
struct champoper;

// The token of a reference argument (variable, parameter, field or operator), none for a value.
const champoper* GetReferenceToken(const runtimezqLink& link, int32_t n);
// The stored value of a variable or parameter argument, for commands that change it in place
// (arrays above all, which are not copied for that); none for any other argument and for a
// variable that does not exist yet. Call TouchReferenceArgument after a change.
champvar* GetReferenceArgumentStorage(runtimezqLink& link, int32_t n);
// Marks the variable of argument n as changed.
void TouchReferenceArgument(runtimezqLink& link, int32_t n);
// Replaces the whole value of a variable or parameter argument, whatever its kind (the value is
// taken over); raises 45 for an argument that cannot be written.
bool ReplaceReferenceArgument(runtimezqLink& link, int32_t n, champvar& value);

// The kind of argument n (a reference: its variable's kind, read in place); 5 when absent or not
// yet defined.
uint8_t GetParamKind(runtimezqLink& link, int32_t n);
// Whether the call already raised an error (on the task's error stack, or pending in the context):
// commands that read several arguments stop there.
bool IsErrorPending(runtimezqLink& link);
// Argument n as a pointer, retained (a legacy pointer is turned into one); null for nil, for an
// absent argument and, after the kind error, for an argument that is no pointer.
VZqPointer* RetainPointerParam(runtimezqLink& link, int32_t n);
// False and the output unchanged when argument n is absent or cannot be read as such; no error.
bool GetLongOptParam(runtimezqLink& link, int32_t n, int32_t& value);

// The result cell keeps its own reference.
void returnPointer(runtimezqLink& link, VZqPointer* pointer);
void returnJSONObject(runtimezqLink& link, qov::VJSONObject* object);

// --- Optional arguments, legacy strings and handles, binary objects, pictures, pointers, JSON,
// and the remaining result forms (RuntimeZqLinkParams.cpp).

namespace qov {
class VJSONValue;
class VMemoryBuffer;
class VPicture;
}

// Optional readers: false when the argument is absent (or not of a usable kind); no error then.
// A text argument only.
bool GetStringOptParam(runtimezqLink& link, int32_t n, qov::VString& text);
// A numeric argument only.
bool GetShortOptParam(runtimezqLink& link, int32_t n, int16_t& value);
bool GetRealOptParam(runtimezqLink& link, int32_t n, double& value);
// True for any given argument; only a boolean or numeric one changes the output.
bool GetBoolOptParam(runtimezqLink& link, int32_t n, bool& value);

// A length-prefixed legacy string into a buffer of size bytes; emptied and false when absent.
bool GetMacPStringParam(runtimezqLink& link, int32_t n, uint8_t* buffer, int32_t size);
// A new legacy text handle owned by the caller; none when absent or on error.
Handle GetTextParam(runtimezqLink& link, int32_t n);
// The picture of argument n shared into the output; cleared and false when absent or on error.
bool GetVPictureParam(runtimezqLink& link, int32_t n, qov::VPicture& picture);
// A new handle holding a copy of the binary object; none when absent, empty or on error.
Handle GetBlobParam(runtimezqLink& link, int32_t n);
// The bytes of the binary object into the buffer; false when absent or on error.
bool GetBlobParam(runtimezqLink& link, int32_t n, qov::VMemoryBuffer& buffer);
// The pointer of argument n; the output is released and emptied first.
void GetPointerParam(runtimezqLink& link, int32_t n, qov::VRefPtr<VZqPointer>& pointer);
// A deep copy of argument n; the output stays kind 5 when absent.
bool GetParamCV(runtimezqLink& link, int32_t n, champvar& value);
// Argument n as a JSON value; the output is untouched when absent.
void GetParamJSONValue(runtimezqLink& link, int32_t n, qov::VJSONValue& json);
// The object (kind 38) or collection (kind 42) of argument n, retained; any other kind raises 54
// unless silent.
qov::VJSONObject* RetainJSONObjectParam(runtimezqLink& link, int32_t n, bool silent);
qov::VJSONArray* RetainJSONArrayParam(runtimezqLink& link, int32_t n, bool silent);
// The line-ending mode named by a numeric argument (1 to 4; anything else: kept as they are).
qov::ECarriageReturnMode GetCarriageReturnModeParameter(runtimezqLink& link, int32_t n);

// Writers of output arguments: 45 when the argument cannot be written.
bool SetBoolParam(runtimezqLink& link, int32_t n, bool value);
bool SetTimeParam(runtimezqLink& link, int32_t n, int32_t seconds);
bool SetMacPStringParam(runtimezqLink& link, int32_t n, const uint8_t* string);
bool SetTextParamFromMacBytes(runtimezqLink& link, int32_t n, const void* bytes, int32_t length);
// A null or empty handle writes an empty text.
bool SetTextParamFromHandle(runtimezqLink& link, int32_t n, Handle handle);
bool SetPointerParam(runtimezqLink& link, int32_t n, VZqPointer* pointer);
bool SetVPictureParam(runtimezqLink& link, int32_t n, const qov::VPicture& picture);
// A binary object holding the bytes of the handle (none: an empty one).
bool SetBlobParam(runtimezqLink& link, int32_t n, Handle handle);

// Results.
void returnString(runtimezqLink& link, const qov::UniChar* units, int32_t length);
// A length-prefixed legacy string: a text in a Unicode database, else a fixed string of 255 bytes;
// a fixed-string result keeps at most its own maximum length.
void returnMacPString(runtimezqLink& link, const uint8_t* string);
void returnTablePointer(runtimezqLink& link, int16_t table);
void returnFieldPointer(runtimezqLink& link, int16_t table, int16_t field);
// The JSON value as a value of the given kind (texts as kind 33, legacy pointers as kind 40).
void returnJSONValue(runtimezqLink& link, const qov::VJSONValue& json, uint8_t kind);
// A window is returned as its number.
void returnWindowRef(runtimezqLink& link, int32_t windowNumber);
