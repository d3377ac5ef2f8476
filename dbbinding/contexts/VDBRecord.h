// The current record of a table context as the language reads and writes it, and the null record.
#pragma once

#include <cstdint>

#include "dbbinding/contexts/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VObject.h"

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
namespace qov {
class VString;
class VValueSingle;
}  // namespace qov

// Data-source results of field operations.
enum EDataSourceError : int16_t {
    eDSNoError = 0,
    eDSNoValue = -1,
    eDSWrongKind = -2,
    eDSMemoryFull = -3,
    eDSFailed = -4,
    eDSBadArgument = -5,
    eDSReadOnly = -6,
    eDSIndexOutOfRange = -7,
};
// The value is handed over: the record frees it whether or not it stores it.
constexpr uint32_t eDSFlag_GiveValue = 0x002;

// Fields are read and written by number. The table context owns its null record and retains its
// current record; a record does not retain its table context back.
class VDBRecord : public qov::VObject, public qov::IRefCountable {
public:
    explicit VDBRecord(VDBTableContext* tableContext) : fTableContext(tableContext) {}

    VDBTableContext* GetTableContext() const { return fTableContext; }

    virtual VDBRecord* Clone() const = 0;
    virtual int32_t GetRecordNumber() const = 0;
    virtual bool IsFieldModified(int16_t field) const = 0;
    virtual void SetFieldModified(int16_t field) = 0;
    virtual bool IsAnyFieldModified() const = 0;
    virtual bool IsFieldModifiedInCycle(int16_t field) const = 0;
    virtual void SetFieldModifiedInCycle(int16_t field, bool modified) = 0;
    virtual void ClearAllFieldsModifiedInCycle() = 0;
    virtual bool IsNewRecord() const = 0;
    virtual bool IsOrWasNewRecord() const = 0;
    virtual void ClearIsOrWasNewRecord() = 0;
    virtual void SetIsOrWasNewRecord() = 0;
    virtual bool IsValueMissingForMandatoryField(int16_t field) const = 0;
    virtual int32_t GetFieldModificationStamp(int16_t field) const = 0;
    virtual void TouchField(int16_t field) {}
    virtual int16_t GetFieldValue(int16_t field, bool flag, champvar* value) const = 0;
    virtual int16_t SetFieldValue(int16_t field, const champvar& value, uint32_t flags) = 0;
    // owned: whether the caller must delete the value it receives.
    virtual int16_t GetFieldVValue(int16_t field, bool flag, const qov::VValueSingle** value, bool* owned) const = 0;
    virtual int16_t SetFieldVValue(int16_t field, const qov::VValueSingle* value, uint32_t flags) = 0;
    virtual int16_t GetFieldString(int16_t field, bool flag, qov::VString& text) const;
    virtual int16_t SetFieldString(int16_t field, const qov::VString& text);
    virtual int16_t GetFieldIndexedValue(int16_t field, int32_t index, champvar* value, bool inUTF16) const = 0;
    virtual int16_t SetFieldIndexedValue(int16_t field, int32_t index, const champvar& value, bool inUTF16) = 0;
    virtual int16_t GetFieldStringLength(int16_t field, int32_t* length, bool inUTF16) const = 0;
    virtual int16_t GetFieldBlobSize(int16_t field, uint32_t* size) const = 0;
    virtual int16_t SetFieldBlobSize(int16_t field, uint32_t size, bool fill, char fillByte) = 0;
    virtual int16_t SetFieldBlobData(int16_t field, const void* bytes, uint32_t length) = 0;
    virtual bool ReserveRecordNumber() = 0;
    virtual void NullifyAllFields() = 0;
    virtual CDBZqRecord* GetDBZqRecord() const = 0;

protected:
    // A field number is valid from 1 to the table's field count, for a field that exists.
    bool _IsValidField(int16_t field) const;
    // The language kind of the field (alpha as text, integer as long integer) and its length.
    uint8_t _GetFieldKind(int16_t field, int16_t* length) const;

    VDBTableContext* fTableContext;
};

// Stands for no record: reads give the empty value of the field's kind, writes are discarded.
class VDBRecord_null : public VDBRecord {
public:
    using VDBRecord::VDBRecord;

    VDBRecord* Clone() const override;
    int32_t GetRecordNumber() const override { return -1; }
    bool IsFieldModified(int16_t) const override { return false; }
    void SetFieldModified(int16_t) override {}
    bool IsAnyFieldModified() const override { return false; }
    bool IsFieldModifiedInCycle(int16_t) const override { return false; }
    void SetFieldModifiedInCycle(int16_t, bool) override {}
    void ClearAllFieldsModifiedInCycle() override {}
    bool IsNewRecord() const override { return false; }
    bool IsOrWasNewRecord() const override { return false; }
    void ClearIsOrWasNewRecord() override {}
    void SetIsOrWasNewRecord() override {}
    bool IsValueMissingForMandatoryField(int16_t) const override { return false; }
    int32_t GetFieldModificationStamp(int16_t) const override { return 0; }
    int16_t GetFieldValue(int16_t field, bool flag, champvar* value) const override;
    int16_t SetFieldValue(int16_t field, const champvar& value, uint32_t flags) override;
    int16_t GetFieldVValue(int16_t field, bool flag, const qov::VValueSingle** value, bool* owned) const override;
    int16_t SetFieldVValue(int16_t field, const qov::VValueSingle* value, uint32_t flags) override;
    int16_t GetFieldIndexedValue(int16_t field, int32_t index, champvar* value, bool inUTF16) const override;
    int16_t SetFieldIndexedValue(int16_t, int32_t, const champvar&, bool) override { return eDSReadOnly; }
    int16_t GetFieldStringLength(int16_t field, int32_t* length, bool inUTF16) const override;
    int16_t GetFieldBlobSize(int16_t field, uint32_t* size) const override;
    int16_t SetFieldBlobSize(int16_t, uint32_t, bool, char) override { return eDSReadOnly; }
    int16_t SetFieldBlobData(int16_t, const void*, uint32_t) override { return eDSReadOnly; }
    bool ReserveRecordNumber() override { return false; }
    void NullifyAllFields() override {}
    CDBZqRecord* GetDBZqRecord() const override { return nullptr; }
};
