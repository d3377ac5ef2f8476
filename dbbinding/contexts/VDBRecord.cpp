// Text access shared by every record kind, and the null record.
#include "dbbinding/contexts/VDBRecord.h"

#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/values/CVToVValue.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

bool VDBRecord::_IsValidField(int16_t field) const
{
    VDBZqTableProxy* table = fTableContext != nullptr ? fTableContext->GetTableProxy() : nullptr;
    return table != nullptr && table->FieldExists(field);
}

uint8_t VDBRecord::_GetFieldKind(int16_t field, int16_t* length) const
{
    uint8_t kind = VDBZqTableProxy::GetFieldKind(fTableContext->GetTableProxy(), field, length, false);
    if (kind == kCV_Integer)
        kind = kCV_LongInt;
    else if (kind == kCV_ShortString)
        kind = kCV_UnicodeText;
    return kind;
}

int16_t VDBRecord::GetFieldString(int16_t field, bool flag, qov::VString& text) const
{
    champvar value;
    value.typ = kCV_Undefined;
    value.flags = 0;
    const int16_t err = GetFieldValue(field, flag, &value);
    if (err != eDSNoError) {
        DisposeCV(value);
        return err;
    }
    const bool converted = CVToString(value, text);
    DisposeCV(value);
    if (!converted) {
        text.Clear();
        return eDSWrongKind;
    }
    return eDSNoError;
}

int16_t VDBRecord::SetFieldString(int16_t field, const qov::VString& text)
{
    champvar value;
    const int16_t err = VStringToCV(text, value);
    if (err != 0)
        return err;
    return SetFieldValue(field, value, eDSFlag_GiveValue);
}

VDBRecord* VDBRecord_null::Clone() const
{
    return fTableContext->RetainDefaultNullRecord();
}

int16_t VDBRecord_null::GetFieldValue(int16_t field, bool, champvar* value) const
{
    if (!_IsValidField(field)) {
        value->typ = kCV_Undefined;
        value->flags = 0;
        return eDSNoValue;
    }
    int16_t length = 0;
    const uint8_t kind = _GetFieldKind(field, &length);
    BuildEmptyCV(kind, length, *value);
    return eDSNoError;
}

int16_t VDBRecord_null::SetFieldValue(int16_t, const champvar& value, uint32_t flags)
{
    if ((flags & eDSFlag_GiveValue) != 0)
        DisposeCV(const_cast<champvar&>(value));
    return eDSNoError;
}

int16_t VDBRecord_null::GetFieldVValue(int16_t field, bool flag, const qov::VValueSingle** value, bool* owned) const
{
    *owned = true;
    *value = nullptr;
    champvar empty;
    const int16_t err = GetFieldValue(field, flag, &empty);
    if (err != eDSNoError)
        return err;
    qov::VValueSingle* converted = nullptr;
    const int16_t conversion = CVToVValue(empty, converted);
    DisposeCV(empty);
    *value = converted;
    return conversion;
}

int16_t VDBRecord_null::SetFieldVValue(int16_t, const qov::VValueSingle* value, uint32_t flags)
{
    if (value != nullptr && (flags & eDSFlag_GiveValue) != 0)
        delete value;
    return eDSNoError;
}

int16_t VDBRecord_null::GetFieldIndexedValue(int16_t field, int32_t, champvar* value, bool) const
{
    value->typ = kCV_Undefined;
    value->flags = 0;
    if (!_IsValidField(field))
        return eDSNoValue;
    const uint8_t kind = VDBZqTableProxy::GetFieldKind(fTableContext->GetTableProxy(), field, nullptr, false);
    return kind == kCV_ShortString || kind == kCV_Text || kind == kCV_Blob ? eDSIndexOutOfRange : eDSWrongKind;
}

int16_t VDBRecord_null::GetFieldStringLength(int16_t field, int32_t* length, bool) const
{
    *length = 0;
    if (!_IsValidField(field))
        return eDSNoValue;
    const uint8_t kind = VDBZqTableProxy::GetFieldKind(fTableContext->GetTableProxy(), field, nullptr, false);
    return kind == kCV_ShortString || kind == kCV_Text ? eDSNoError : eDSWrongKind;
}

int16_t VDBRecord_null::GetFieldBlobSize(int16_t field, uint32_t* size) const
{
    *size = 0;
    if (!_IsValidField(field))
        return eDSNoValue;
    const uint8_t kind = VDBZqTableProxy::GetFieldKind(fTableContext->GetTableProxy(), field, nullptr, false);
    return kind == kCV_Blob ? eDSNoError : eDSWrongKind;
}
