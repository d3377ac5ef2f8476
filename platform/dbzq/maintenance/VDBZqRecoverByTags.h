// Recovering the records of a damaged data file by their tags: the scan's findings and the recovery information.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/values/VUUID.h"

/*
** HOW RECORDS ARE TAGGED
**
** The scan reads the data file with our own page reader (VDBZqPageReader.h) and never through
** SQLite, so that a file whose trees, schema or indexes are damaged still gives up every record
** whose table leaf page survives. A record's tag is the engine table its SQL table t<N> stands for.
**   1. When page 1 holds a readable schema, each "t<N>" it names is walked from its root page
**      (interior pages followed, every page visited once): the leaf pages reached hold the records
**      of data table N. The columns of t<N> are read from its CREATE text ("_zq_stamp", "f<M>").
**      The other tables of the file (zq_meta, zq_sequences, the schema itself) are walked too, only
**      to know their pages.
**   2. Every other table leaf page that is neither on the freelist nor a pointer-map page is an
**      orphan (its interior page or its schema entry is lost). Its records must start with an
**      integer stamp; pages that do not (the schema's, zq_meta's, zq_sequences') are not records.
**      The page's shape (the most columns of its records and the kinds each column holds) is
**      compared with each structure table: the stamp, then one column per field in use (in the
**      order of t<N>'s columns when known, else in field order). A null fits every column, an
**      integer fits integer and real fields, a real real fields, a text text fields, a blob blob
**      fields. A table whose column count equals the page's is preferred over one with more
**      columns (records written before a field was added). When exactly one table fits, the page
**      belongs to data table N of that table.
**   3. Pages that fit no table or several are grouped by column count; each group is a data table
**      numbered after every table number known, claimed by no structure table: it is listed as a
**      "missing_datatable" (with its column count and the kinds seen per column) for the user to
**      assign.
** A data table numbered N whose structure table N no longer exists is a missing data table too.
** A cell that fails a bounds check (its payload, its record header or its overflow chain) is
** skipped and reported; the records of its page still count.
**
** Committed pages still in the file's write-ahead log count as the file's (see VDBZqPageReader.h).
** The recovery information keeps what the scan found (the file, the size and modification time of
** the file and of its log, and the pages of each data table); the recovery reads the same pages
** again and refuses a file that changed in between.
*/

class CDBZqRecoverInfo;

// Values of a "missing_datatable" element besides "datatable_num" and "records_count".
namespace DBZqRecoverKeys {
inline const qov::StPackedDictionaryKey columns_count("columns_count");   // long: most columns in a record, stamp included
inline const qov::StPackedDictionaryKey column("column");                 // element per column
inline const qov::StPackedDictionaryKey column_num("column_num");         // long: 0 for the stamp
inline const qov::StPackedDictionaryKey kinds("kinds");                   // text: "null", "integer", "real", "text", "blob" seen, separated by "|"
}  // namespace DBZqRecoverKeys

namespace dbzq {

class VDBZqStructure;

// Kinds of values seen in a column, as bits.
enum RecoverKindBits : uint8_t {
    kRecoverNull = 1,
    kRecoverInteger = 2,
    kRecoverReal = 4,
    kRecoverText = 8,
    kRecoverBlob = 16
};

struct RecoverDataTable {
    qov::sLONG fNum = 0;        // the data table's number ("datatable_num")
    qov::sLONG fTableNum = 0;   // the structure table that claims it, 0 for none
    // Per column of t<N> as its schema gives it: 0 the stamp, M field M, -1 a column of no field.
    // Empty when the schema entry was not read: then the columns follow the receiving table's fields.
    std::vector<qov::sLONG> fColumnFields;
    std::vector<uint32_t> fPages;   // its table leaf pages, ascending
    qov::sLONG8 fRecords = 0;
    std::vector<uint8_t> fKinds;    // per column, the RecoverKindBits seen
};

// Scans the file for the structure's records (the file is only read); fills the information.
qov::VError RecoverScanDataFile(const VDBZqStructure& inStructure, const std::string& inPath,
                                IDBZq_DataToolsIntf* inFeedback, CDBZqRecoverInfo& ioInfo);
// The scan result bag: "datatable" and "missing_datatable" elements.
void RecoverWriteScanResult(const VDBZqStructure& inStructure, const CDBZqRecoverInfo& inInfo, qov::VValueBag& outResult);

}  // namespace dbzq

class CDBZqRecoverInfo : public qov::IRefCountable {
public:
    qov::VUUID fStructureUUID;
    std::string fPath;
    // Size and modification time (nanoseconds) of the file and of its write-ahead log (-1: none).
    qov::sLONG8 fFileSize = 0, fModified = 0, fLogSize = -1, fLogModified = -1;
    std::vector<dbzq::RecoverDataTable> fTables;   // by data table number

    const dbzq::RecoverDataTable* FindTable(qov::sLONG inNum) const
    {
        for (const auto& t : fTables)
            if (t.fNum == inNum)
                return &t;
        return nullptr;
    }
};
