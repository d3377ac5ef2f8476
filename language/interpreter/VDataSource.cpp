// Data sources over value cells, variables, parameters and fields, and the sources of command
// arguments.
#include "language/interpreter/VDataSource.h"

#include <algorithm>
#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayValues.h"
#include "language/values/CVToVValue.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSON.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace {

champvar DataSourceEmpty(uint8_t kind)
{
    champvar value;
    std::memset(&value, 0, sizeof value);
    value.typ = kind;
    return value;
}

// Disposes a value read from a source when it leaves scope.
struct StDataSourceValue {
    champvar fValue = DataSourceEmpty(kCV_Undefined);
    ~StDataSourceValue() { DisposeCV(fValue); }
};

uint32_t DataSourceJSONOptions(uint32_t sourceOptions)
{
    return ConvertSVOOptions(sourceOptions) | kCVJSON_DatesAsText;
}

// Reads the source's value and hands it to the conversion (null for an undefined value): the
// read's error as it is, else 0 when the conversion succeeds and -2 when the value is of a kind it
// cannot take. A failed read leaves the caller's result untouched.
template <class Convert>
int16_t DataSourceRead(VDataSource& source, Convert&& convert)
{
    StDataSourceValue v;
    if (const int16_t status = source.GetValue(v.fValue); status != 0)
        return status;
    return convert(v.fValue.typ == kCV_Undefined ? nullptr : &v.fValue) ? int16_t(0) : int16_t(-2);
}

}  // namespace

// --- Typed access, through GetValue and SetValue

uint8_t VDataSource::GetValueKind()
{
    StDataSourceValue v;
    return GetValue(v.fValue) == 0 ? v.fValue.typ : uint8_t(kCV_Undefined);
}

int16_t VDataSource::_SetOwned(champvar& value)
{
    const int16_t status = SetValue(value, kSetValueMove | kSetValueConvert);
    if (status != 0)
        DisposeCV(value);
    return status;
}

int16_t VDataSource::GetLong(int32_t& result)
{
    return DataSourceRead(*this, [&](const champvar* value) {
        result = 0;
        return value == nullptr || CVToLong(*value, result, false);
    });
}

int16_t VDataSource::SetLong(int32_t number)
{
    champvar value = DataSourceEmpty(kCV_LongInt);
    value.longint = number;
    return _SetOwned(value);
}

int16_t VDataSource::GetReal(double& result)
{
    return DataSourceRead(*this, [&](const champvar* value) {
        result = 0;
        return value == nullptr || CVToReal(*value, result, false);
    });
}

int16_t VDataSource::SetReal(double number)
{
    champvar value = DataSourceEmpty(kCV_Real);
    value.real = number;
    return _SetOwned(value);
}

int16_t VDataSource::GetBool(bool& result)
{
    return DataSourceRead(*this, [&](const champvar* value) {
        result = false;
        return value == nullptr || CVToBool(*value, result, true);
    });
}

int16_t VDataSource::SetBool(bool flag)
{
    champvar value = DataSourceEmpty(kCV_Boolean);
    value.boolean = flag ? 1 : 0;
    return _SetOwned(value);
}

int16_t VDataSource::GetString(qov::VString& text)
{
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Undefined) {
        text.Clear();
        return 0;
    }
    return CVToString(v.fValue, text) ? int16_t(0) : int16_t(-2);
}

int16_t VDataSource::SetString(const qov::VString& text)
{
    champvar value = DataSourceEmpty(kCV_Undefined);
    if (VStringToCV(text, value) != 0)
        return -3;
    return _SetOwned(value);
}

int16_t VDataSource::GetDate(datum& date)
{
    date = datum{0, 0, 0};
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Date)
        date = v.fValue.date;
    else if (v.fValue.typ != kCV_Undefined)
        return -2;
    return 0;
}

int16_t VDataSource::SetDate(const datum& date)
{
    champvar value = DataSourceEmpty(kCV_Date);
    value.date = date;
    return _SetOwned(value);
}

int16_t VDataSource::GetTime(int32_t& seconds)
{
    seconds = 0;
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Time)
        seconds = v.fValue.time;
    else if (v.fValue.typ != kCV_Undefined && !CVToLong(v.fValue, seconds, false))
        return -2;
    return 0;
}

int16_t VDataSource::SetTime(int32_t seconds)
{
    champvar value = DataSourceEmpty(kCV_Time);
    value.time = seconds;
    return _SetOwned(value);
}

int16_t VDataSource::GetVPicture(qov::VPicture& picture)
{
    picture.Clear();
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Picture || v.fValue.typ == kCV_Graph) {
        if (v.fValue.picture != nullptr)
            picture.FromVPicture_Retain(*v.fValue.picture);
        return 0;
    }
    return v.fValue.typ == kCV_Undefined ? int16_t(0) : int16_t(-2);
}

int16_t VDataSource::SetVPicture(const qov::VPicture& picture)
{
    champvar value = DataSourceEmpty(kCV_Picture);
    value.picture = qov::VPicture::FromVPicture_Retain(picture, false, false);
    if (value.picture == nullptr)
        return -3;
    return _SetOwned(value);
}

int16_t VDataSource::GetBlob(qov::VMemoryBuffer& buffer)
{
    buffer.Clear();
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Undefined)
        return 0;
    if (v.fValue.typ != kCV_Blob)
        return -2;
    if (v.fValue.blob.data == nullptr || v.fValue.blob.size == 0)
        return 0;
    return buffer.SetData(*v.fValue.blob.data, v.fValue.blob.size) ? int16_t(0) : int16_t(-3);
}

int16_t VDataSource::SetBlobData(const void* bytes, int32_t length)
{
    champvar value = DataSourceEmpty(kCV_Blob);
    if (bytes != nullptr && length > 0) {
        value.blob.data = nouvhandle(length);
        if (value.blob.data == nullptr)
            return -3;
        std::memcpy(*value.blob.data, bytes, size_t(length));
        value.blob.size = uint32_t(length);
    }
    return _SetOwned(value);
}

int16_t VDataSource::GetPointer(qov::VRefPtr<VZqPointer>& pointer)
{
    pointer = nullptr;
    return DataSourceRead(*this, [&](const champvar* value) {
        if (value == nullptr)
            return true;
        VZqPointer* found = nullptr;
        if (!CVToPointer(*value, found))
            return false;
        pointer = qov::VRefPtr<VZqPointer>::AdoptRef(found);
        return true;
    });
}

int16_t VDataSource::SetPointer(VZqPointer* pointer)
{
    champvar value = DataSourceEmpty(kCV_Pointer);
    value.pointer = qov::RetainRefCountable(pointer);
    return _SetOwned(value);
}

int16_t VDataSource::RetainJSONObject(qov::VJSONObject*& object)
{
    object = nullptr;
    return DataSourceRead(*this, [&](const champvar* value) {
        if (value == nullptr)
            return true;
        if (value->typ != kCV_Object)
            return false;
        object = qov::RetainRefCountable(value->object);
        return true;
    });
}

int16_t VDataSource::SetJSONObject(qov::VJSONObject* object)
{
    champvar value = DataSourceEmpty(kCV_Object);
    value.object = qov::RetainRefCountable(object);
    return _SetOwned(value);
}

int16_t VDataSource::RetainJSONArray(qov::VJSONArray*& array)
{
    array = nullptr;
    return DataSourceRead(*this, [&](const champvar* value) {
        if (value == nullptr)
            return true;
        if (value->typ != kCV_Collection)
            return false;
        array = qov::RetainRefCountable(value->collection);
        return true;
    });
}

int16_t VDataSource::SetJSONArray(qov::VJSONArray* array)
{
    champvar value = DataSourceEmpty(kCV_Collection);
    value.collection = qov::RetainRefCountable(array);
    return _SetOwned(value);
}

int16_t VDataSource::GetJSONValue(qov::VJSONValue& json)
{
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    return CVToVJSONValue(v.fValue, json, DataSourceJSONOptions(fOptions));
}

int16_t VDataSource::SetJSONValue(const qov::VJSONValue& json, uint8_t kind)
{
    champvar value = DataSourceEmpty(kCV_Undefined);
    int16_t status;
    if (kind == kCV_Undefined || kind == kCV_Variant) {
        status = VJSONValueToCV_uninitialized(json, value, DataSourceJSONOptions(fOptions));
    } else {
        status = BuildEmptyCV(kind, 0, value);
        if (status == 0) {
            bool owns = false;
            status = VJSONValueToCV(json, value, DataSourceJSONOptions(fOptions), owns);
        }
    }
    if (status != 0) {
        DisposeCV(value);
        return status;
    }
    return _SetOwned(value);
}

int16_t VDataSource::GetMacPString(uint8_t* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return -2;
    buffer[0] = 0;
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Undefined)
        return 0;
    return CVToMacPString(v.fValue, buffer, size, true) ? int16_t(0) : int16_t(-2);
}

int16_t VDataSource::SetMacPString(const uint8_t* string)
{
    return SetMacString(string != nullptr ? string + 1 : nullptr, string != nullptr ? string[0] : 0);
}

int16_t VDataSource::SetMacString(const void* bytes, int32_t length)
{
    qov::VString text;
    if (bytes != nullptr && length > 0 && !MacStringToVString(static_cast<const uint8_t*>(bytes), length, text))
        return -3;
    return SetString(text);
}

int16_t VDataSource::GetMacTextHandle(Handle& handle)
{
    handle = nullptr;
    StDataSourceValue v;
    if (const int16_t status = GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ == kCV_Undefined)
        return 0;
    if (!CVToMacTextHandle(v.fValue, handle)) {
        handle = nullptr;
        return -2;
    }
    return 0;
}

int16_t VDataSource::SetMacTextHandle(Handle handle)
{
    const int32_t size = handle != nullptr && *handle != nullptr ? GetHandleSize(handle) : 0;
    const int16_t status = SetMacString(size > 0 ? static_cast<const void*>(*handle) : nullptr, size);
    effhandle(handle);
    return status;
}

// --- Value cells

int16_t VDataSource_value::GetValue(champvar& value)
{
    value = DataSourceEmpty(kCV_Undefined);
    if (!copycv(*fCell, value))
        return -3;
    value.flags = 0;
    return 0;
}

int16_t VDataSource_value::SetValue(champvar& value, uint32_t options)
{
    const bool mayChangeKind = fMayChangeKind || fCell->typ == kCV_Undefined || fCell->typ == kCV_Variant;
    return DataSourceSetValue(*fCell, value, mayChangeKind, options);
}

int16_t VDataSource_const_value::GetValue(champvar& value)
{
    value = DataSourceEmpty(kCV_Undefined);
    if (!copycv(*fCell, value))
        return -3;
    value.flags = 0;
    return 0;
}

int16_t VDataSource_const_value::SetValue(champvar&, uint32_t)
{
    return -6;
}

// --- Variables

VDataSource_variable::VDataSource_variable(VDBLanguageContext* context, const champoper& token, uint32_t options,
                                           uint32_t stackStamp)
    : VDataSource(options), fContext(context), fStack(stackStamp)
{
    fScope = token.kind == localvar ? 0 : (token.kind == globglobvar ? 2 : 1);
    const uint8_t* name = token.Bytes() + 2;
    std::memcpy(fName, name, size_t(name[0]) + 1);
}

int16_t VDataSource_variable::GetValue(champvar& value)
{
    value = DataSourceEmpty(kCV_Undefined);
    if (fContext == nullptr)
        return -1;
    champvar stored;
    fContext->GetVariable(fScope, fName, _Id(), stored);
    if (!copycv(stored, value))
        return -3;
    value.flags = 0;
    return 0;
}

int16_t VDataSource_variable::SetValue(champvar& value, uint32_t options)
{
    if (fContext == nullptr)
        return -1;
    return fContext->SetVariable(fScope, fName, _Id(), &value, options);
}

uint8_t VDataSource_variable::GetValueKind()
{
    const champvar* stored = fContext != nullptr ? fContext->GetVariableValue(fScope, fName, _Id()) : nullptr;
    return stored != nullptr ? stored->typ : uint8_t(kCV_Undefined);
}

uint32_t VDataSource_variable::GetStamp()
{
    uint32_t stamp = 0;
    champvar stored;
    if (fContext != nullptr)
        fContext->GetVariable(fScope, fName, _Id(), stored, nullptr, nullptr, &stamp);
    return stamp;
}

void VDataSource_variable::CellChanged()
{
    if (fContext == nullptr)
        return;
    if (VZqAttributedValue* record = fContext->GetVariableRecord(fScope, fName, _Id()); record != nullptr)
        ++record->stamp;
}

champvar* VDataSource_variable::GetCell()
{
    return fContext != nullptr ? fContext->GetVariableValue(fScope, fName, _Id()) : nullptr;
}

// --- Parameters

champvar* VDataSource_parameter::_Cell() const
{
    if (fBlock == nullptr || fBlock->GetParams() == nullptr || fNumber < 1 || fNumber > fBlock->GetParamCount())
        return nullptr;
    return &fBlock->GetParams()[fNumber];
}

int16_t VDataSource_parameter::GetValue(champvar& value)
{
    value = DataSourceEmpty(kCV_Undefined);
    champvar* cell = _Cell();
    if (cell == nullptr)
        return -7;
    if (!copycv(*cell, value))
        return -3;
    value.flags = 0;
    return 0;
}

int16_t VDataSource_parameter::SetValue(champvar& value, uint32_t options)
{
    champvar* cell = _Cell();
    if (cell == nullptr)
        return -7;
    const int16_t status = DataSourceSetValue(*cell, value, true, options);
    cell->flags = 0;
    return status;
}

uint8_t VDataSource_parameter::GetValueKind()
{
    champvar* cell = _Cell();
    return cell != nullptr ? cell->typ : uint8_t(kCV_Undefined);
}

// --- Fields

int16_t VDataSource_field::GetValue(champvar& value)
{
    value = DataSourceEmpty(kCV_Undefined);
    movecrit(fTable, fField, value, fContext, false);
    return 0;
}

int16_t VDataSource_field::SetValue(champvar& value, uint32_t options)
{
    const int16_t status = SetFieldOfCurrentRecord(fTable, fField, value, 0, ZqIsUnicodeMode(fContext), fContext);
    if (status == 0 && (options & kSetValueMove) != 0)
        DisposeCV(value);
    return status;
}

// --- Binary objects

VDataSource_blob::VDataSource_blob(VDataSource* source) : fSource(qov::RetainRefCountable(source)) {}

VDataSource_blob::~VDataSource_blob()
{
    qov::ReleaseRefCountable(&fSource);
}

int16_t VDataSource_blob::GetBlob(Handle& handle)
{
    handle = nullptr;
    if (fSource == nullptr)
        return -1;
    qov::VMemoryBuffer buffer;
    if (const int16_t status = fSource->GetBlob(buffer); status != 0)
        return status;
    if (buffer.IsEmpty())
        return 0;
    handle = nouvhandle(int32_t(buffer.GetDataSize()));
    if (handle == nullptr)
        return -3;
    std::memcpy(*handle, buffer.GetDataPtr(), buffer.GetDataSize());
    return 0;
}

int16_t VDataSource_blob::SetBlob(Handle handle, bool adopt)
{
    const int32_t size = handle != nullptr && *handle != nullptr ? GetHandleSize(handle) : 0;
    const int16_t status = fSource == nullptr ? int16_t(-1)
                                              : fSource->SetBlobData(size > 0 ? *handle : nullptr, size);
    if (adopt)
        effhandle(handle);
    return status;
}

int16_t VDataSource_blob::Clear()
{
    return fSource == nullptr ? int16_t(-1) : fSource->SetBlobData(nullptr, 0);
}

uint8_t VDataSource_blob::GetValueKind()
{
    return fSource != nullptr ? fSource->GetValueKind() : uint8_t(kCV_Undefined);
}

// --- Arrays

VDataSource_array::VDataSource_array(VDataSource* source) : fSource(qov::RetainRefCountable(source)) {}

VDataSource_array::~VDataSource_array()
{
    qov::ReleaseRefCountable(&fSource);
}

int16_t VDataSource_array::ResizeForKind(int32_t count, int16_t kind, int16_t elementLength)
{
    if (fSource == nullptr)
        return -1;
    const bool recreate = (uint16_t(kind) >> 8) != 0;
    const uint8_t elementKind = uint8_t(kind & 0xFF);
    StDataSourceValue v;
    if (const int16_t status = fSource->GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ != kCV_Undefined && !IsArrayKind(v.fValue.typ))
        return -2;
    // Recreating makes an array of the asked kind whatever the variable held before.
    if (recreate && v.fValue.typ != kCV_Undefined && v.fValue.typ != GuessBestArrayKind(elementKind, elementLength)) {
        DisposeCV(v.fValue);
        v.fValue = DataSourceEmpty(kCV_Undefined);
    }
    if (const int16_t status = ResizeArrayCV(v.fValue, elementKind, elementLength, count, recreate); status != 0)
        return status;
    const int16_t status = fSource->SetValue(v.fValue, kSetValueMove);
    if (status == 0)
        v.fValue = DataSourceEmpty(kCV_Undefined);
    return status;
}

bool VDataSource_array::CompatibleKind(uint8_t kind)
{
    if (fSource == nullptr)
        return false;
    const uint8_t arrayKind = fSource->GetValueKind();
    return IsArrayKind(arrayKind) && CompatibleKindForArray(arrayKind, kind);
}

int16_t VDataSource_array::SetLongs(const int32_t* values, int32_t count, int32_t first, bool resize)
{
    if (fSource == nullptr)
        return -1;
    if (first < 1 || count < 0)
        return -7;
    StDataSourceValue v;
    if (const int16_t status = fSource->GetValue(v.fValue); status != 0)
        return status;
    if (v.fValue.typ != kCV_Undefined && !IsArrayKind(v.fValue.typ))
        return -2;
    const int32_t last = first + count - 1;
    if (v.fValue.typ == kCV_Undefined || resize || GetArraySize(v.fValue) < last) {
        const int32_t size = resize ? last : std::max(last, v.fValue.typ == kCV_Undefined ? 0 : GetArraySize(v.fValue));
        if (const int16_t status = ResizeArrayCV(v.fValue, kCV_LongInt, 0, size, false); status != 0)
            return status;
    }
    for (int32_t i = 0; i < count; ++i) {
        champvar element = DataSourceEmpty(kCV_LongInt);
        element.longint = values[i];
        if (const int16_t status = SetArrayCVElem(v.fValue, first + i, element); status != 0)
            return status;
    }
    const int16_t status = fSource->SetValue(v.fValue, kSetValueMove);
    if (status == 0)
        v.fValue = DataSourceEmpty(kCV_Undefined);
    return status;
}

// --- Sources on command arguments

VDataSource* CreateDataSource(runtimezqLink& link, int32_t n, bool readOnly)
{
    if (n < 1 || n > link.fCount || link.fArgs == nullptr)
        return nullptr;
    VDBLanguageContext* context = link.GetContext();
    const uint32_t options = 4;
    uint8_t* cell = static_cast<uint8_t*>(link.fArgs[n - 1]);
    if (cell[1] == kArgMarkerReference) {
        const champoper& token = *reinterpret_cast<const champoper*>(cell);
        switch (token.kind) {
            case xcritere: {
                int16_t table = 0;
                int16_t field = 0;
                const int16_t current = link.fBlock != nullptr ? link.fBlock->GetTableNumber() : int16_t(0);
                if (!GetFieldFromCy(current, token, table, field))
                    return nullptr;
                return new VDataSource_field(context, table, field, options);
            }
            case localvar: case variab: case globglobvar:
                return context != nullptr ? new VDataSource_variable(context, token, options) : nullptr;
            case parametre: {
                int32_t number = token.GetWord(2);
                if (number < 0)
                    number = -number;
                if (link.fBlock == nullptr || link.fBlock->GetParams() == nullptr || number > link.fBlock->GetParamCount())
                    return nullptr;
                return new VDataSource_parameter(link.fBlock, number, options);
            }
            default:
                return nullptr;
        }
    }
    champvar* value = reinterpret_cast<champvar*>(cell);
    if (readOnly)
        return new VDataSource_const_value(value, options);
    if (cell[1] != kArgMarkerWritable)
        return nullptr;
    value->flags = 0;  // tells the caller the cell may have been written
    return new VDataSource_value(value, true, options);
}

VDataSource_blob_link::VDataSource_blob_link(runtimezqLink& link, int32_t n, bool readOnly)
    : VDataSource_blob(nullptr), fLink(link)
{
    fSource = CreateDataSource(link, n, readOnly);  // holds the creation reference
}

Handle VDataSource_blob_link::GetBlobAndReport()
{
    Handle handle = nullptr;
    const int16_t status = GetBlob(handle);
    if (!ReportDataSourceError(fLink.fBlock, status, kCV_Blob, 0)) {
        effhandle(handle);
        return nullptr;
    }
    return handle;
}

bool VDataSource_blob_link::SetBlobAndReport(Handle handle, bool adopt)
{
    if (fSource == nullptr) {
        if (adopt)
            effhandle(handle);
        zsyntax(kErrVariableExpected, fLink);
        return false;
    }
    return ReportDataSourceError(fLink.fBlock, SetBlob(handle, adopt), kCV_Blob, 0);
}

bool VDataSource_blob_link::IsValidAndReport(bool clear)
{
    if (GetValueKind() == kCV_Blob)
        return true;
    if (clear)
        return ReportDataSourceError(fLink.fBlock, Clear(), kCV_Blob, 0);
    return ReportDataSourceError(fLink.fBlock, kStatusNotConvertible, kCV_Blob, 0);
}

VDataSource_array_link::VDataSource_array_link(runtimezqLink& link, int32_t n)
    : VDataSource_array(nullptr), fLink(link)
{
    fSource = CreateDataSource(link, n, false);  // holds the creation reference
}

bool VDataSource_array_link::ResizeForKindAndReport(int32_t count, uint8_t kind, int16_t elementLength, bool recreate)
{
    return ResizeArrayForKindAndReport(*this, fLink.fBlock, count, kind, elementLength, recreate);
}

bool VDataSource_array_link::CompatibleKindAndReport(uint8_t kind)
{
    if (CompatibleKind(kind))
        return true;
    int16_t number = 52;
    if (kind == kCV_Real || kind == kCV_Integer || kind == kCV_LongInt)
        number = 73;
    else if (kind == kCV_LegacyPointerArray || kind == kCV_PointerArray)
        number = 72;
    ThrowErrorZq(fLink.fBlock, number);
    return false;
}

bool ResizeArrayForKindAndReport(VDataSource_array& array, calcblock* block, int32_t count, uint8_t kind,
                                 int16_t elementLength, bool recreate)
{
    if (kind == kCV_Text || kind == kCV_TextArray || kind == kCV_UnicodeText || kind == kCV_UnicodeTextArray) {
        VDBLanguageContext* context = block != nullptr ? block->GetLanguageContext() : nullptr;
        kind = ZqIsUnicodeMode(context) ? uint8_t(kCV_UnicodeTextArray) : uint8_t(kCV_TextArray);
    }
    const int16_t kindWithFlag = int16_t(uint16_t(kind) | (recreate ? 0x100 : 0));
    const int16_t status = array.ResizeForKind(count, kindWithFlag, elementLength);
    return ReportDataSourceError(block, status, GuessBestArrayKind(kind, elementLength), 62);
}

bool SetParam_ArrayLong(runtimezqLink& link, int32_t n, const std::vector<int32_t>& integers)
{
    if (n < 1 || n > link.fCount)
        return false;
    VDataSource_array_link array(link, n);
    if (!array.IsValid()) {
        zsyntax(kErrVariableExpected, link);
        return false;
    }
    const int16_t status = array.SetLongs(integers.data(), int32_t(integers.size()), 1, true);
    return ReportDataSourceError(link.fBlock, status, kCV_LongArray, 62);
}
