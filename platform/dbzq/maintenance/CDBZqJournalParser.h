// Reading a journal file for display and integration: the parser and its entries.
#pragma once

#include <vector>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VFile;
class VString;
class VTime;
class VUUID;
class VValueBag;
class VValueSingle;
}  // namespace qov

// One operation of a journal. Parts an operation does not carry answer false (or null).
class CDBZqJournalData : public qov::IRefCountable {
public:
    // 1 record created, 2 modified, 3 deleted, 4 transaction started, 5 committed, 6 rolled back,
    // 7 table truncated, 8 sequence number set.
    virtual qov::sLONG GetActionType() const = 0;
    virtual qov::sLONG8 GetTimeStamp() const = 0;   // milliseconds since 1970-01-01 UTC
    virtual void GetTime(qov::VTime& outTime) const = 0;
    virtual qov::sLONG8 GetGlobalOperationNumber() const = 0;
    // The context (process) that made the change, as 64 bits of its UUID, and the UUID itself.
    virtual bool GetContextID(qov::sLONG8& outID) const = 0;
    virtual bool GetContextUUID(qov::VUUID& outID) const = 0;
    virtual bool GetDataLen(qov::sLONG& outLength) const = 0;
    virtual bool GetRecordNumber(qov::sLONG8& outNumber) const = 0;
    virtual bool GetCountOrSeqNum(qov::sLONG8& outNumber) const = 0;   // the 64-bit number
    virtual bool GetTableID(qov::VUUID& outID) const = 0;
    // The bag holding DBZqBagKeys::user_name, or null (a new reference).
    virtual qov::VValueBag* RetainExtra() const = 0;
    // The field values carried: count and the value of the n-th carried field (1-based), not owned.
    virtual qov::sLONG CountFields() const = 0;
    virtual const qov::VValueSingle* GetNthFieldValue(qov::sLONG inIndex, qov::sLONG* outFieldNumber = nullptr) const = 0;
    // A list of values beside the fields; no operation this engine writes carries one.
    virtual qov::sLONG CountListValues() const = 0;
    virtual const qov::VValueSingle* GetNthListValue(qov::sLONG inIndex) const = 0;
};

class CDBZqJournalParser : public qov::IRefCountable {
public:
    // Reads the journal (progress from 0 to the file size when given); outCount gets the number of
    // whole operations. A journal cut short opens with the operations before the cut (IsTruncated).
    virtual qov::VError Init(const qov::VFile& inJournal, qov::sLONG8& outCount, IDBZq_Progress* inProgress) = 0;
    virtual bool IsTruncated() const = 0;
    // Operation by position, from 1; a new reference the caller releases.
    virtual qov::VError NextOperation(qov::sLONG8 inIndex, CDBZqJournalData** outOperation) = 0;
    // Whether the journal belongs to the data file of that journal identifier.
    virtual bool IsValid(const qov::VUUID& inDataLink) const = 0;
    // Ends the journal after that operation number: the file loses the later operations.
    virtual qov::VError SetEndOfJournal(qov::sLONG8 inOperation) = 0;
    virtual qov::sLONG8 GetLastOperationNumber() const = 0;
    virtual qov::VError DeInit() = 0;
};
