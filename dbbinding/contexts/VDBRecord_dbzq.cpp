// Field access through an engine record, by field number, as language or toolbox values.
#include "dbbinding/contexts/VDBRecord_dbzq.h"

#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/values/CVToVValue.h"
#include "language/values/IndexedChars.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

VDBRecord_dbzq::VDBRecord_dbzq(VDBTableContext* tableContext, CDBZqRecord* record)
    : VDBRecord(tableContext), fRecord(record), fIsOrWasNew(record->IsNew())
{
    fRecord->Retain();
}

VDBRecord_dbzq::~VDBRecord_dbzq()
{
    if (fRecord != nullptr)
        fRecord->Release();
}

void VDBRecord_dbzq::DropEngineRecord()
{
    if (fRecord != nullptr)
        fRecord->Release();
    fRecord = nullptr;
}

void VDBRecord_dbzq::Renew(CDBZqRecord* record)
{
    record->Retain();
    DropEngineRecord();
    fRecord = record;
    fIsOrWasNew = record->IsNew();
    fModifiedInCycle.Clear();
}

VDBRecord* VDBRecord_dbzq::Clone() const
{
    qov::VError err = qov::VE_OK;
    CDBZqRecord* copy = fRecord->Clone(&err);
    if (copy == nullptr)
        return nullptr;
    auto* clone = new VDBRecord_dbzq(fTableContext, copy);
    copy->Release();
    return clone;
}

int32_t VDBRecord_dbzq::GetRecordNumber() const
{
    // Record numbers are the engine's record ids.
    return int32_t(fRecord->GetID());
}

bool VDBRecord_dbzq::ReserveRecordNumber()
{
    return fRecord->IsNew() && fRecord->ReserveRecordNumber() == qov::VE_OK;
}

bool VDBRecord_dbzq::IsFieldModified(int16_t field) const { return fRecord->IsFieldModified(field); }
bool VDBRecord_dbzq::IsAnyFieldModified() const { return fRecord->IsModified(); }
bool VDBRecord_dbzq::IsNewRecord() const { return fRecord->IsNew(); }
int32_t VDBRecord_dbzq::GetFieldModificationStamp(int16_t field) const { return fRecord->GetFieldStamp(field); }
void VDBRecord_dbzq::TouchField(int16_t field) { fRecord->Touch(field); }

void VDBRecord_dbzq::SetFieldModified(int16_t field)
{
    if (_IsValidField(field))
        _Mark(field);
}

void VDBRecord_dbzq::SetFieldModifiedInCycle(int16_t field, bool modified)
{
    if (modified)
        fModifiedInCycle.Add(field);
    else
        fModifiedInCycle.Remove(field);
}

bool VDBRecord_dbzq::FieldSet::Has(int16_t field) const
{
    if (field < 0)
        return false;
    if (field < kInPlace)
        return (fFirst[field / 64] >> (field % 64)) & 1;
    const size_t word = size_t(field - kInPlace) / 64;
    return word < fMore.size() && ((fMore[word] >> ((field - kInPlace) % 64)) & 1);
}

void VDBRecord_dbzq::FieldSet::Add(int16_t field)
{
    if (field < 0)
        return;
    if (field < kInPlace) {
        fFirst[field / 64] |= uint64_t(1) << (field % 64);
        return;
    }
    const size_t word = size_t(field - kInPlace) / 64;
    if (word >= fMore.size())
        fMore.resize(word + 1, 0);
    fMore[word] |= uint64_t(1) << ((field - kInPlace) % 64);
}

void VDBRecord_dbzq::FieldSet::Remove(int16_t field)
{
    if (field < 0)
        return;
    if (field < kInPlace) {
        fFirst[field / 64] &= ~(uint64_t(1) << (field % 64));
        return;
    }
    const size_t word = size_t(field - kInPlace) / 64;
    if (word < fMore.size())
        fMore[word] &= ~(uint64_t(1) << ((field - kInPlace) % 64));
}

void VDBRecord_dbzq::FieldSet::Clear()
{
    for (uint64_t& bits : fFirst)
        bits = 0;
    fMore.clear();
}

void VDBRecord_dbzq::_Mark(int16_t field)
{
    fModifiedInCycle.Add(field);
    fRecord->Touch(field);
}

void VDBRecord_dbzq::NullifyAllFields()
{
    std::vector<int16_t> fields;
    if (fTableContext != nullptr && fTableContext->GetTableProxy() != nullptr)
        fTableContext->GetTableProxy()->GetValidFields(fields);
    for (int16_t field : fields) {
        fRecord->SetNull(field);
        fModifiedInCycle.Add(field);
    }
}

int16_t VDBRecord_dbzq::_GetFieldValue(int16_t field, qov::VValueSingle** outValue) const
{
    *outValue = nullptr;
    if (!_IsValidField(field))
        return eDSNoValue;
    *outValue = fRecord->GetFieldValue(field);
    return *outValue != nullptr ? eDSNoError : eDSFailed;
}

bool VDBRecord_dbzq::IsValueMissingForMandatoryField(int16_t field) const
{
    qov::VValueSingle* value = nullptr;
    if (_GetFieldValue(field, &value) != eDSNoError)
        return false;
    if (value->IsNull())
        return true;
    switch (value->GetValueKind()) {
        case qov::VK_WORD:
        case qov::VK_LONG: return value->GetLong() == 0;
        case qov::VK_REAL: return value->GetReal() == 0;
        case qov::VK_TIME: {
            qov::VString text;
            return static_cast<const qov::VTime*>(value)->IsNull();
        }
        case qov::VK_DURATION: return value->GetReal() == 0;
        case qov::VK_STRING: return static_cast<const qov::VString*>(value)->IsEmpty();
        case qov::VK_BLOB: return static_cast<const qov::VBlob*>(value)->IsEmpty();
        default: return false;
    }
}

int16_t VDBRecord_dbzq::_GetFieldValueOfKind(int16_t field, int kind, qov::VValueSingle** outValue) const
{
    const int16_t err = _GetFieldValue(field, outValue);
    if (err != eDSNoError)
        return err;
    return (*outValue)->GetValueKind() == kind ? int16_t(eDSNoError) : int16_t(eDSWrongKind);
}

int16_t VDBRecord_dbzq::_WriteConverted(int16_t field, const champvar& value, qov::VValueSingle& target)
{
    // A value that cannot become the field's kind is not written, and the caller is told so.
    int16_t length = 0;
    const uint8_t kind = _GetFieldKind(field, &length);
    champvar adjusted;
    if (!copycv_adjustetype_uninitialized(value, adjusted, kind, length, 0))
        return eDSWrongKind;
    const int16_t err = CVToVValue(adjusted, target);
    DisposeCV(adjusted);
    return err;
}

int16_t VDBRecord_dbzq::GetFieldValue(int16_t field, bool, champvar* result) const
{
    qov::VValueSingle* value = nullptr;
    const int16_t err = _GetFieldValue(field, &value);
    if (err != eDSNoError) {
        result->typ = kCV_Undefined;
        result->flags = 0;
        return err;
    }
    const int16_t conversion = VValueToCV(*value, *result);
    if (conversion != 0) {
        result->typ = kCV_Undefined;
        result->flags = 0;
    }
    return conversion;
}

int16_t VDBRecord_dbzq::SetFieldValue(int16_t field, const champvar& given, uint32_t flags)
{
    qov::VValueSingle* target = nullptr;
    int16_t err = _GetFieldValue(field, &target);
    if (err == eDSNoError) {
        err = CVToVValue(given, *target);
        if (err == eDSWrongKind)
            err = _WriteConverted(field, given, *target);
        // Only a value that reached the field marks it: a refused write leaves it as it was.
        if (err == eDSNoError)
            _Mark(field);
    }
    if ((flags & eDSFlag_GiveValue) != 0)
        DisposeCV(const_cast<champvar&>(given));
    return err;
}

int16_t VDBRecord_dbzq::GetFieldVValue(int16_t field, bool, const qov::VValueSingle** value, bool* owned) const
{
    *owned = false;
    qov::VValueSingle* own = nullptr;
    const int16_t err = _GetFieldValue(field, &own);
    *value = own;
    return err;
}

int16_t VDBRecord_dbzq::SetFieldVValue(int16_t field, const qov::VValueSingle* given, uint32_t flags)
{
    if (given == nullptr)
        return eDSBadArgument;
    qov::VValueSingle* target = nullptr;
    int16_t err = _GetFieldValue(field, &target);
    if (err == eDSNoError) {
        if (given->GetValueKind() == target->GetValueKind()) {
            target->FromValue(*given);
            _Mark(field);
        } else {
            champvar value;
            err = VValueToCV(*given, value);
            if (err == eDSNoError) {
                err = _WriteConverted(field, value, *target);
                DisposeCV(value);
            }
            if (err == eDSNoError)
                _Mark(field);
        }
    }
    if ((flags & eDSFlag_GiveValue) != 0)
        delete given;
    return err;
}

int16_t VDBRecord_dbzq::GetFieldString(int16_t field, bool, qov::VString& text) const
{
    qov::VValueSingle* value = nullptr;
    const int16_t err = _GetFieldValue(field, &value);
    if (err != eDSNoError || value->GetValueKind() != qov::VK_STRING) {
        text.Clear();
        return err != eDSNoError ? err : int16_t(eDSWrongKind);
    }
    text = *static_cast<qov::VString*>(value);
    return eDSNoError;
}

int16_t VDBRecord_dbzq::SetFieldString(int16_t field, const qov::VString& text)
{
    qov::VValueSingle* value = nullptr;
    if (const int16_t err = _GetFieldValueOfKind(field, qov::VK_STRING, &value); err != eDSNoError)
        return err;
    value->FromValue(text);
    _Mark(field);
    return eDSNoError;
}

int16_t VDBRecord_dbzq::GetFieldStringLength(int16_t field, int32_t* length, bool inUTF16) const
{
    *length = 0;
    qov::VValueSingle* value = nullptr;
    if (const int16_t err = _GetFieldValueOfKind(field, qov::VK_STRING, &value); err != eDSNoError)
        return err;
    const auto* text = static_cast<const qov::VString*>(value);
    if (inUTF16) {
        *length = text->GetLength();
        return eDSNoError;
    }
    champvar converted;
    int16_t result = VStringToCV(*text, converted);
    if (result == 0)
        result = GetCVCharLength(converted, *length, true);
    DisposeCV(converted);
    return result;
}

int16_t VDBRecord_dbzq::GetFieldBlobSize(int16_t field, uint32_t* size) const
{
    *size = 0;
    qov::VValueSingle* value = nullptr;
    if (const int16_t err = _GetFieldValueOfKind(field, qov::VK_BLOB, &value); err != eDSNoError)
        return err;
    *size = uint32_t(static_cast<const qov::VBlob*>(value)->GetSize());
    return eDSNoError;
}

int16_t VDBRecord_dbzq::SetFieldBlobSize(int16_t field, uint32_t size, bool fill, char fillByte)
{
    qov::VValueSingle* value = nullptr;
    if (const int16_t err = _GetFieldValueOfKind(field, qov::VK_BLOB, &value); err != eDSNoError)
        return err;
    auto* blob = static_cast<qov::VBlob*>(value);
    const qov::VSize old = blob->GetSize();
    int16_t result = eDSNoError;
    if (blob->SetSize(size) != qov::VE_OK) {
        result = eDSMemoryFull;
    } else if (fill && size > old) {
        std::vector<char> bytes(size - old, fillByte);
        if (blob->PutData(bytes.data(), bytes.size(), old) != qov::VE_OK)
            result = eDSMemoryFull;
    }
    _Mark(field);
    return result;
}

int16_t VDBRecord_dbzq::SetFieldBlobData(int16_t field, const void* bytes, uint32_t length)
{
    qov::VValueSingle* value = nullptr;
    if (const int16_t err = _GetFieldValueOfKind(field, qov::VK_BLOB, &value); err != eDSNoError)
        return err;
    auto* blob = static_cast<qov::VBlob*>(value);
    const bool done = blob->SetSize(length) == qov::VE_OK && (length == 0 || blob->PutData(bytes, length, 0) == qov::VE_OK);
    _Mark(field);
    return done ? eDSNoError : eDSMemoryFull;
}

int16_t VDBRecord_dbzq::GetFieldIndexedValue(int16_t field, int32_t index, champvar* result, bool inUTF16) const
{
    result->typ = kCV_Undefined;
    result->flags = 0;
    qov::VValueSingle* value = nullptr;
    const int16_t err = _GetFieldValue(field, &value);
    if (err != eDSNoError)
        return err;
    if (value->GetValueKind() == qov::VK_BLOB) {
        const auto* blob = static_cast<const qov::VBlob*>(value);
        result->typ = kCV_LongInt;
        result->longint = 0;
        if (index < 1 || qov::VSize(index) > blob->GetSize())
            return eDSIndexOutOfRange;
        uint8_t byte = 0;
        qov::VSize copied = 0;
        if (blob->GetData(&byte, 1, qov::VSize(index - 1), &copied) != qov::VE_OK || copied != 1)
            return eDSFailed;
        result->longint = byte;
        return eDSNoError;
    }
    if (value->GetValueKind() != qov::VK_STRING)
        return eDSWrongKind;
    const auto* text = static_cast<const qov::VString*>(value);
    if (inUTF16) {
        if (index < 1 || index > text->GetLength()) {
            BuildEmptyCV(kCV_UnicodeText, 0, *result);
            return eDSIndexOutOfRange;
        }
        qov::VString one;
        one.AppendUniChar(text->GetCPointer()[index - 1]);
        return VStringToCV(one, *result);
    }
    champvar converted;
    int16_t status = VStringToCV(*text, converted);
    if (status != 0) {
        BuildEmptyCV(kCV_UnicodeText, 0, *result);
        return eDSNoError;
    }
    status = GetCVIndexedChar(converted, index, *result, true);
    DisposeCV(converted);
    return status;
}

int16_t VDBRecord_dbzq::SetFieldIndexedValue(int16_t field, int32_t index, const champvar& given, bool inUTF16)
{
    qov::VValueSingle* value = nullptr;
    const int16_t err = _GetFieldValue(field, &value);
    if (err != eDSNoError)
        return err;
    if (value->GetValueKind() == qov::VK_BLOB) {
        auto* blob = static_cast<qov::VBlob*>(value);
        champvar number;
        if (!copycv_adjustetype_uninitialized(given, number, kCV_Integer, 0, 0))
            return eDSWrongKind;
        if (index < 1 || qov::VSize(index) > blob->GetSize())
            return eDSIndexOutOfRange;
        const uint8_t byte = uint8_t(number.integer);
        const bool written = blob->PutData(&byte, 1, qov::VSize(index - 1)) == qov::VE_OK;
        _Mark(field);
        return written ? eDSNoError : eDSFailed;
    }
    if (value->GetValueKind() != qov::VK_STRING)
        return eDSWrongKind;
    auto* text = static_cast<qov::VString*>(value);
    champvar converted;
    int16_t status = VStringToCV(*text, converted);
    if (status != 0)
        return status;
    if (inUTF16) {
        DisposeCV(converted);
        if (index < 1 || index > text->GetLength())
            return eDSIndexOutOfRange;
        qov::VString replacement;
        if (!CVToString(given, replacement))
            return eDSWrongKind;
        if (replacement.IsEmpty())
            return eDSIndexOutOfRange;
        std::u16string units(text->View());
        units[size_t(index - 1)] = replacement.GetCPointer()[0];
        text->FromValue(qov::VString(units));
        _Mark(field);
        return eDSNoError;
    }
    status = SetCVIndexedChar(converted, index, given, true);
    if (status == 0) {
        qov::VString changed;
        CVToString(converted, changed);
        text->FromValue(changed);
        _Mark(field);
    }
    DisposeCV(converted);
    return status;
}
