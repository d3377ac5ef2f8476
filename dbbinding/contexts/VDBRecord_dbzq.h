// The record kind that wraps an engine record, with the fields changed in the current cycle.
#pragma once

#include <cstdint>
#include <vector>

#include "dbbinding/contexts/VDBRecord.h"

class VDBRecord_dbzq : public VDBRecord {
public:
    VDBRecord_dbzq(VDBTableContext* tableContext, CDBZqRecord* record);
    ~VDBRecord_dbzq() override;

    // For the table context that alone holds the object: lets go of its engine record (the object
    // is unusable until renewed), then stands for another one exactly as a new object would.
    void DropEngineRecord();
    void Renew(CDBZqRecord* record);

    VDBRecord* Clone() const override;
    int32_t GetRecordNumber() const override;
    bool IsFieldModified(int16_t field) const override;
    void SetFieldModified(int16_t field) override;
    bool IsAnyFieldModified() const override;
    bool IsFieldModifiedInCycle(int16_t field) const override { return fModifiedInCycle.Has(field); }
    void SetFieldModifiedInCycle(int16_t field, bool modified) override;
    void ClearAllFieldsModifiedInCycle() override { fModifiedInCycle.Clear(); }
    bool IsNewRecord() const override;
    bool IsOrWasNewRecord() const override { return fIsOrWasNew; }
    void ClearIsOrWasNewRecord() override { fIsOrWasNew = false; }
    void SetIsOrWasNewRecord() override { fIsOrWasNew = true; }
    bool IsValueMissingForMandatoryField(int16_t field) const override;
    int32_t GetFieldModificationStamp(int16_t field) const override;
    void TouchField(int16_t field) override;
    int16_t GetFieldValue(int16_t field, bool flag, champvar* value) const override;
    int16_t SetFieldValue(int16_t field, const champvar& value, uint32_t flags) override;
    int16_t GetFieldVValue(int16_t field, bool flag, const qov::VValueSingle** value, bool* owned) const override;
    int16_t SetFieldVValue(int16_t field, const qov::VValueSingle* value, uint32_t flags) override;
    int16_t GetFieldString(int16_t field, bool flag, qov::VString& text) const override;
    int16_t SetFieldString(int16_t field, const qov::VString& text) override;
    int16_t GetFieldIndexedValue(int16_t field, int32_t index, champvar* value, bool inUTF16) const override;
    int16_t SetFieldIndexedValue(int16_t field, int32_t index, const champvar& value, bool inUTF16) override;
    int16_t GetFieldStringLength(int16_t field, int32_t* length, bool inUTF16) const override;
    int16_t GetFieldBlobSize(int16_t field, uint32_t* size) const override;
    int16_t SetFieldBlobSize(int16_t field, uint32_t size, bool fill, char fillByte) override;
    int16_t SetFieldBlobData(int16_t field, const void* bytes, uint32_t length) override;
    bool ReserveRecordNumber() override;
    void NullifyAllFields() override;
    CDBZqRecord* GetDBZqRecord() const override { return fRecord; }

private:
    // The engine's own value of the field (owned by the record); −1 for an invalid field, −4 when
    // the engine gives none.
    int16_t _GetFieldValue(int16_t field, qov::VValueSingle** outValue) const;
    // The same, and −2 when it is not of the given toolbox kind.
    int16_t _GetFieldValueOfKind(int16_t field, int kind, qov::VValueSingle** outValue) const;
    // Writes a value converted to the field's kind and length; −2 when it cannot be converted.
    int16_t _WriteConverted(int16_t field, const champvar& value, qov::VValueSingle& target);
    void _Mark(int16_t field);

    // A set of field numbers as bits, those of the first fields in place: a record is made for
    // each record created or walked, and a set of its own per record would cost allocations.
    class FieldSet {
    public:
        bool Has(int16_t field) const;
        void Add(int16_t field);
        void Remove(int16_t field);
        void Clear();

    private:
        static constexpr int kInPlace = 128;
        uint64_t fFirst[kInPlace / 64] = {};
        std::vector<uint64_t> fMore;   // fields from kInPlace on
    };

    CDBZqRecord* fRecord;
    bool fIsOrWasNew;
    FieldSet fModifiedInCycle;
};
