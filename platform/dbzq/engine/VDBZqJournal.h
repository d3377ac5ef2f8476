// The journal (log file) of a data file: every committed change, written ahead of the data's commit.
#pragma once

/*
** JOURNAL FILE FORMAT (version 2). All numbers little-endian.
**
**   offset  size  content
**   0       8     magic "ZQJOURN1"
**   8       4     u32 version = 2 (version 1 files are refused: they never left development)
**   12      4     u32 flags = 0
**   16      16    the data link: the UUID of the data file the journal belongs to
**   32      ...   entries, back to back
**
** Entry:
**   4   u32 length L of the rest of the entry (after this field), at least 20
**   1   u8 operation (Operation below)
**   1   u8 presence flags (EntryFlags below): which optional parts follow
**   2   u16 table number (0 when none)
**   8   i64 operation number: global, one more than the previous entry's
**   8   i64 time stamp, milliseconds since 1970-01-01 UTC
**   then, in this order, each part only when its flag is set:
**   16  context UUID (the base context's process that made the change)      kHasContext
**   16  table UUID                                                          kHasTable
**   8   i64 record number                                                   kHasRecord
**   8   i64 number: the table's next sequence number (operation 8)          kHasNumber
**   8   i64 the record's stamp after the change                             kHasStamp
**   4+n u32 size n, then a value bag in its stream form (little-endian)     kHasUserBag
**       holding "user_name"
**   4+n u32 size n, then u32 count N and N times: u16 field number, the     kHasValues
**       value with its kind (VStream::PutValue, little-endian); null fields
**       are left out. n is the entry's data size.
**
** The changes of one commit form a group: a "transaction started" entry, the changes, the
** sequence numbers of the tables that got new records, and a "transaction committed" entry; the
** group is written and forced to disk before the data file commits. When the data file then fails
** to commit, a "transaction rolled back" entry follows at once and cancels the group. A reader stops
** at an entry whose length runs past the end of the file (a write cut short); a group without its
** commit entry never reached the data.
*/

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbzq/engine/VDBZqValues.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/values/VUUID.h"

namespace qov {
class VFile;
class VValueBag;
}  // namespace qov

namespace dbzq {

class VDBZqJournal {
public:
    enum Operation : qov::uBYTE {
        kCreate = 1,
        kModify = 2,
        kDelete = 3,
        kStartTransaction = 4,
        kCommit = 5,
        kRollback = 6,
        kTruncate = 7,
        kSequence = 8
    };
    enum EntryFlags : qov::uBYTE {
        kHasContext = 0x01,
        kHasTable = 0x02,
        kHasRecord = 0x04,
        kHasNumber = 0x08,
        kHasStamp = 0x10,
        kHasUserBag = 0x20,
        kHasValues = 0x40
    };

    struct Entry {
        Operation fOperation = kCommit;
        qov::uBYTE fFlags = 0;
        qov::sLONG fTable = 0;
        qov::sLONG8 fNumber = 0;   // the operation number
        qov::sLONG8 fTime = 0;
        qov::VUUID fContext;
        qov::VUUID fTableUUID;
        qov::sLONG8 fRecord = 0;
        qov::sLONG8 fValue = 0;    // the 64-bit number
        qov::sLONG8 fStamp = 0;
        qov::VString fUserName;
        qov::sLONG fDataSize = 0;
        std::vector<std::pair<qov::sLONG, std::unique_ptr<qov::VValueSingle>>> fValues;
    };

    // What a journal file holds.
    struct Contents {
        qov::VUUID fDataLink;
        std::vector<Entry> fEntries;   // every whole entry, in file order
        bool fTruncated = false;       // bytes after the last whole entry (a write cut short)
        qov::sLONG8 fLastCommitted = 0;   // the operation number of the last commit that stands
        qov::sLONG8 fLastNumber = 0;      // the highest operation number written
    };

    ~VDBZqJournal();

    // Opens an existing journal of the data link, or creates it. inDataLast is the number of the
    // last operation the data file holds; outLastCommitted gets that of the journal (0 for a new one).
    static qov::VError Open(const qov::VFile& inFile, const qov::VUUID& inDataLink, bool inCheckLink,
                            qov::sLONG8 inDataLast, std::unique_ptr<VDBZqJournal>& outJournal,
                            qov::sLONG8& outLastCommitted);
    // Reads a journal file. A foreign or damaged header is VE_DBZQ_JOURNAL_BAD_FILE; a damaged
    // entry ends the reading as a cut-short write does.
    static qov::VError Read(const qov::VFile& inFile, Contents& outContents);
    // Cuts a journal file just after the entry with the operation number given (and the rollback
    // mark that may follow it): later operations are dropped.
    static qov::VError CutAfter(const qov::VFile& inFile, qov::sLONG8 inNumber);
    // The groups of committed changes that stand, each as positions in inEntries of its changes.
    static void CommittedGroups(const std::vector<Entry>& inEntries, std::vector<std::vector<size_t>>& outGroups,
                                std::vector<qov::sLONG8>& outCommitNumbers);

    // --- Writing: changes gather in a group until it is committed or abandoned.
    void AddRecord(Operation inOperation, const TableDef& inTable, qov::sLONG8 inRecord, const RowValues* inRow,
                   qov::sLONG8 inStamp);
    void AddTruncate(const TableDef& inTable);
    void AddSequence(const TableDef& inTable, qov::sLONG8 inNext);
    bool HasGroup() const { return !fGroup.empty(); }
    const std::vector<qov::sLONG>& GetGroupTables() const { return fGroupTables; }   // tables with new records
    // Writes the group between its start and commit entries and forces it to disk. outNumber gets the
    // commit's operation number (unchanged when there was nothing to write).
    qov::VError CommitGroup(const qov::VUUID* inContext, const qov::VString& inUserName, qov::sLONG8& outNumber);
    // Drops the group; once written, a rollback entry cancels it.
    qov::VError AbandonGroup();
    // The group reached the data: it can no longer be cancelled.
    void GroupDone();

    // Appends entries read from another journal, keeping their numbers (integration into a base that
    // journals). The numbers must follow the last one written.
    qov::VError AppendEntries(const std::vector<const Entry*>& inEntries);

    qov::VError Sync();   // forces what was written to disk
    const std::string& GetPath() const { return fPath; }
    const qov::VUUID& GetDataLink() const { return fDataLink; }
    qov::sLONG8 GetLastNumber() const { return fLastNumber; }

private:
    struct Pending {
        Operation fOperation;
        qov::sLONG fTable;
        qov::VUUID fTableUUID;
        qov::sLONG8 fRecord;
        qov::sLONG8 fValue;
        qov::sLONG8 fStamp;
        qov::uBYTE fFlags;
        std::vector<qov::uBYTE> fValues;   // count and values, already in stream form
    };

    qov::VError _Write(const std::vector<qov::uBYTE>& inBytes);

    std::string fPath;
    qov::VUUID fDataLink;
    FILE* fFile = nullptr;
    qov::sLONG8 fLastNumber = 0;
    long fGoodSize = 0;            // the size up to the last whole write
    std::vector<Pending> fGroup;
    std::vector<qov::sLONG> fGroupTables;
    bool fGroupWritten = false;
};

}  // namespace dbzq
