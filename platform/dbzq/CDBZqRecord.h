// An engine record: field values owned by the record and writable in place, stamps, save and locking.
#pragma once

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VValueSingle;
class VStream;
}  // namespace qov

class CDBZqRecord : public qov::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;
    virtual qov::sLONG GetTableNum() const = 0;
    virtual CDBZqBaseContext* GetContext() const = 0;
    // The record number (stable row id); kDBZq_NewRecordID until the first save (or until
    // ReserveRecordNumber).
    virtual qov::sLONG8 GetID() const = 0;
    virtual bool IsNew() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsModified() const = 0;
    virtual bool IsFieldModified(qov::sLONG inFieldNum) const = 0;
    // Marks a field changed (callers that write a value in place call it).
    virtual void Touch(qov::sLONG inFieldNum) = 0;
    // The record's own value of a field, of the field's kind; null for an unknown field. A null
    // field answers a value whose IsNull is true. The caller may change it, then calls Touch.
    virtual qov::VValueSingle* GetFieldValue(qov::sLONG inFieldNum, qov::VError* outErr = nullptr) = 0;
    // Copies a value (converted to the field's kind) into the field and touches it.
    virtual qov::VError SetFieldValue(qov::sLONG inFieldNum, const qov::VValueSingle& inValue) = 0;
    // A new value (the caller owns it) holding the field as the record was loaded or last saved,
    // before the changes made since; a null value for a new record. Subtable fields have no such
    // value (1154).
    virtual qov::VValueSingle* GetFieldOldValue(qov::sLONG inFieldNum, qov::VError* outErr = nullptr) = 0;
    virtual qov::VError SetNull(qov::sLONG inFieldNum) = 0;
    virtual bool IsNull(qov::sLONG inFieldNum) = 0;
    // A stamp that changes whenever the field's value is touched.
    virtual qov::sLONG GetFieldStamp(qov::sLONG inFieldNum) const = 0;
    // The count of saves of the record (0 for a new record).
    virtual qov::sLONG8 GetModificationStamp() const = 0;
    virtual qov::sLONG8 GetSequenceNumber() const = 0;
    // For a sub-record, a number that tells it apart from the other sub-records of its master
    // (kept while the master record lives); −1 for a record of a table.
    virtual qov::sLONG8 GetSubRecordID() const = 0;

    // Gives a new record its record number now, so that GetID answers it before the first save,
    // which then stores the record under that number. The record stays new. Refused (an error)
    // for a record that is not new; a second call changes nothing.
    virtual qov::VError ReserveRecordNumber() = 0;
    virtual qov::VError Save(qov::sLONG inFlags = 0) = 0;
    // Makes the record a new record of its table again, so that one record object can carry a bulk
    // load record after record: the next save inserts another record with its own number. Fields
    // go back to null, modified flags and the modification stamp to those of a new record, a new
    // sequence number is taken, the lock on the record saved before is given up and sub-records
    // are not carried over. Field stamps move on rather than back, so that a value cached by its
    // stamp is never taken for the new record's. Called after a save that succeeded; changes not
    // saved are dropped, as when the record is released. A read-only or detached record, and a
    // sub-record (its master owns it), are refused.
    virtual qov::VError ReadyForReuse() = 0;
    // A new record with the same values (not saved, new id).
    virtual CDBZqRecord* Clone(qov::VError* outErr) const = 0;
    // A copy of this record set aside on the program's record stack; it shares the record's lock.
    virtual CDBZqRecord* PushCopy(qov::VError* outErr) = 0;
    virtual void WillBeReplacedBy(CDBZqRecord* inCopy) = 0;
    virtual void DidPop() = 0;
    // Cuts the record from the engine: it stays readable but can no longer be saved.
    virtual void Detach(qov::sLONG inFlags = 0) = 0;

    virtual qov::VError WriteToStream(qov::VStream& ioStream) const = 0;
};
