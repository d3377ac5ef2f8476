// The journal (log file) of a data file: every committed change appended before the data is committed.
#pragma once

/*
** JOURNAL FILE FORMAT (version 1). All numbers little-endian.
**
**   offset  size  content
**   0       8     magic "ZQJOURN1"
**   8       4     u32 version = 1
**   12      4     u32 flags = 0
**   16      16    the data link: the UUID of the data file the journal belongs to
**   32      ...   entries, back to back
**
** Entry:
**   4   u32 length L of the rest of the entry (after this field)
**   1   u8 operation: 1 record created, 2 record modified, 3 record deleted, 4 table truncated,
**                     10 commit (the entries since the previous commit form one transaction)
**   1   u8 reserved = 0
**   2   u16 table number (0 for a commit)
**   8   i64 operation number (global, increasing by one per entry; the data file remembers the last)
**   8   i64 time stamp, milliseconds since 1970-01-01 UTC
**   8   i64 record number (0 when none)
**   4   u32 value count N (0 except for operations 1 and 2)
**   ... N times: u16 field number, then the value in the toolbox value stream form with its kind
**       (VStream::PutValue, little-endian); null fields are left out.
** A reader stops at an entry whose length runs past the end of the file (a write cut short) and
** ignores operations after the last commit.
*/

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dbzq/engine/VDBZqValues.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/values/VUUID.h"

namespace qov {
class VFile;
}

namespace dbzq {

class VDBZqJournal {
public:
    enum Operation : qov::uBYTE { kCreate = 1, kModify = 2, kDelete = 3, kTruncate = 4, kCommit = 10 };

    struct Entry {
        Operation fOperation = kCommit;
        qov::sLONG fTable = 0;
        qov::sLONG8 fNumber = 0;
        qov::sLONG8 fTime = 0;
        qov::sLONG8 fRecord = 0;
        std::vector<std::pair<qov::sLONG, std::unique_ptr<qov::VValueSingle>>> fValues;
    };

    ~VDBZqJournal();

    // Opens an existing journal of the data link, or creates it. outLastNumber gets the number of
    // the last committed operation it holds (0 for a new one).
    static qov::VError Open(const qov::VFile& inFile, const qov::VUUID& inDataLink, bool inCheckLink,
                            std::unique_ptr<VDBZqJournal>& outJournal, qov::sLONG8& outLastNumber);
    // Reads every committed entry of a journal file.
    static qov::VError ReadEntries(const qov::VFile& inFile, qov::VUUID& outDataLink, std::vector<Entry>& outEntries);

    // Appends one entry; nothing reaches the disk before Sync.
    qov::VError Append(Operation inOperation, qov::sLONG inTable, qov::sLONG8 inNumber, qov::sLONG8 inRecord,
                       const RowValues* inRow);
    qov::VError Sync();   // writes and forces the appended entries to disk
    const std::string& GetPath() const { return fPath; }

private:
    std::string fPath;
    FILE* fFile = nullptr;
    std::vector<qov::uBYTE> fPending;
};

}  // namespace dbzq
