// The engine's one storage interface: SQLite today, another server-grade store may implement it later.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbzq/engine/VDBZqQueryTree.h"
#include "platform/dbzq/engine/VDBZqStructure.h"
#include "platform/dbzq/engine/VDBZqValues.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VFile;
}

namespace dbzq {

/*
** FILES OF THE ENGINE (version 1)
**
** A structure file and a data file are each one SQLite database in WAL mode (the -wal and -shm
** files beside them belong to them). Text is stored as UTF-8 (the database encoding SQLite gives
** a new file); the collations compare it as UTF-16.
**
** Both files hold:
**   zq_meta(key TEXT PRIMARY KEY, value)   "magic" = "zq-structure" or "zq-data", "version" = 1
**                                          ("minor_version", absent here, reads as 0),
**                                          "uuid" (the file's UUID, 32 hex digits), and for a
**                                          data file "structure_uuid" and "extra" (the extra
**                                          properties as a value bag stream, BLOB).
** A structure file also holds, in zq_meta, "description" (the structure description bag in its
** stream form, BLOB) and "dialect" (the collation dialect, 4 bytes native order). Its own tables
** (the structure base: table 1 "Resources", see VDBZqStructureBase.cpp) are kept as a data file
** keeps its tables, below. Files of the first layout held instead
**   zq_resources(type INTEGER, id INTEGER, name TEXT, stamp INTEGER, data BLOB, PRIMARY KEY(type, id))
** whose rows move into "Resources" (field 4 true, stamp 0) the first time the file is opened
** for writing, the old table being dropped.
** Both files hold:
**   zq_sequences(table_num INTEGER PRIMARY KEY, next INTEGER)   the next sequence number per table
**   t<N>(rowid = record number, _zq_stamp INTEGER, f<M> …)      one table per engine table N, one
**                                          column per field M: INTEGER for booleans, integers,
**                                          dates and times (milliseconds), REAL for reals and
**                                          floats, TEXT COLLATE zq for strings, texts and objects
**                                          (JSON text), BLOB for blobs and pictures; NULL is null.
**   x<N>_<M>                                the index of field M of table N.
**   xk<N>_<M1>_<M2>…                        an index on fields M1, M2 … of table N, asked for by
**                                          the program (CDBZqBase::CreateIndexOn…Field).
** A subtable field (type 15) holds in its INTEGER column the key of its sub-records, NULL while the
** record has none; the key is the master's record number when its first sub-records are saved.
** The sub-records are rows of the table the subtable's relation starts from: its source field
** (type 16) holds the key. They are ordinary rows; files without subtables are unchanged.
** The collation "zq" is the base's ICU collation ignoring case and accents; "zqd" keeps them.
** Names of SQL tables and columns are generated from numbers: no user text reaches SQL text.
**
** WRITERS
**
** One process at a time writes a file: record locks, record numbers and sequence numbers are kept
** by the process that writes. While a store of a process has the file open for writing, the
** process holds an open-file-description write lock on the byte 1 GiB + 512 of the file (past the
** bytes SQLite locks); another process asking to write is refused (VE_DBZQ_FILE_BUSY), readers
** are not. Within the process, every store open on the file shares one descriptor of it (the
** process never opens or closes another, which would drop SQLite's locks) and one counter per
** table for record numbers and for sequence numbers.
*/

class IDBZqStore {
public:
    enum FileKind { kStructureFile, kDataFile };

    virtual ~IDBZqStore() = default;

    // Opens (or creates) the file. Opening checks the magic and version and never writes to a
    // file that fails the check. For writing, refused with VE_DBZQ_FILE_BUSY while another
    // process writes the file.
    virtual qov::VError Open(const qov::VFile& inFile, FileKind inKind, bool inCreate, bool inReadWrite) = 0;
    // Which file versions the next Open accepts besides the engine's own: none (the default), the
    // next one, or any (a file only read for its version or properties).
    enum VersionCheck { kSameVersion, kUpToNextVersion, kAnyVersion };
    virtual void SetVersionCheck(VersionCheck inCheck) = 0;
    // The version of the open file: "version" and "minor_version" (0 when absent) of zq_meta.
    virtual qov::VError GetVersion(qov::sLONG& outMajor, qov::sLONG& outMinor) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual qov::VError Begin() = 0;
    virtual qov::VError Commit() = 0;
    virtual qov::VError Rollback() = 0;
    virtual qov::VError Checkpoint() = 0;
    // The page cache of the open file, in bytes.
    virtual qov::VError SetCacheSize(qov::sLONG8 inBytes) = 0;
    virtual qov::VError GetCacheSize(qov::sLONG8& outBytes) = 0;
    // While held, the main file does not change: everything it held is written in first, then
    // changes stay in the write-ahead log until the release brings them in.
    virtual qov::VError HoldCheckpoints(bool inHold) = 0;

    virtual qov::VError GetMeta(const char* inKey, std::vector<qov::uBYTE>& outValue, bool& outFound) = 0;
    // The engine tables the file holds (t<N>) in ascending number, each with its columns (f<M>)
    // in ascending number and their declared SQL types: what is left of a structure that is lost.
    struct StoredColumn {
        sLONG fField;
        std::string fDeclaredType;
    };
    struct StoredTable {
        sLONG fTable;
        std::vector<StoredColumn> fColumns;
    };
    virtual qov::VError ListStoredTables(std::vector<StoredTable>& outTables) = 0;
    virtual qov::VError SetMeta(const char* inKey, const void* inData, qov::VSize inSize) = 0;

    // Structure file opened for its own tables (writable): the sequence table, the tables of the
    // structure base (SyncSchema), and the rows of a first-layout resource table moved into its
    // table 1.
    virtual qov::VError PrepareStructureTables(const VDBZqStructure& inStructure) = 0;
    // An index on several fields (or one), kept by the file itself. Refused, and the table left
    // as it was, when a unique index meets equal keys.
    virtual qov::VError CreateKeyIndex(const TableDef& inTable, const std::vector<sLONG>& inFields, bool inUnique) = 0;
    // Records whose fields all equal the values, in record-number order (at most inLimit, 0: all).
    virtual qov::VError FindKeyIDs(const TableDef& inTable, const std::vector<sLONG>& inFields,
                                   const std::vector<const qov::VValueSingle*>& inValues, std::vector<sLONG8>& outIDs,
                                   sLONG8 inLimit) = 0;
    // Whether a stored row holds null in one of the fields, and whether two stored rows hold equal
    // values (as the columns compare them) in all of them.
    virtual qov::VError CheckKeyValues(const TableDef& inTable, const std::vector<sLONG>& inFields, bool& outHasNull,
                                       bool& outHasDuplicate) = 0;

    // Data file.
    virtual qov::VError SyncSchema(const VDBZqStructure& inStructure) = 0;
    virtual qov::VError InsertRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp) = 0;
    virtual qov::VError UpdateRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp) = 0;
    // The same with the row in packed form (PackRow), as a transaction's work keeps it.
    virtual qov::VError InsertPackedRow(const TableDef& inTable, sLONG8 inID, const qov::uBYTE* inRow,
                                        sLONG8 inStamp) = 0;
    virtual qov::VError UpdatePackedRow(const TableDef& inTable, sLONG8 inID, const qov::uBYTE* inRow,
                                        sLONG8 inStamp) = 0;
    // Inserts several new rows (record numbers, packed rows and stamps, inCount of each) with as
    // few statements as possible. On an error none of them may be kept: the caller rolls back.
    virtual qov::VError InsertPackedRows(const TableDef& inTable, const sLONG8* inIDs, const qov::uBYTE* const* inRows,
                                         const sLONG8* inStamps, size_t inCount) = 0;
    // Many new rows are about to go into the table within the open store transaction. When they
    // outnumber the rows it holds, the store may set the table's indexes aside and build them again
    // once the rows are in (EndBulkInsert, or the commit at the latest): the same names, collations
    // and uniqueness. A unique index that cannot be built then fails with the duplicate-key error
    // and the transaction must be rolled back.
    virtual qov::VError BeginBulkInsert(const TableDef& inTable, sLONG8 inNewRows) = 0;
    virtual qov::VError EndBulkInsert() = 0;
    virtual qov::VError DeleteRow(const TableDef& inTable, sLONG8 inID) = 0;
    virtual qov::VError DeleteAllRows(const TableDef& inTable) = 0;
    virtual qov::VError LoadRow(const TableDef& inTable, sLONG8 inID, RowValues& outRow, sLONG8& outStamp,
                                bool& outFound) = 0;
    // Reads the rows of the given records with as few statements as possible; each row found is
    // handed to the callback (record number, values, stamp) in no particular order.
    virtual qov::VError LoadRows(const TableDef& inTable, const std::vector<sLONG8>& inIDs,
                                 const std::function<void(sLONG8, RowValues&, sLONG8)>& inEach) = 0;
    // Calls back for each row in record-number order until the callback answers false.
    virtual qov::VError ScanRows(const TableDef& inTable, const std::function<bool(sLONG8, RowValues&)>& inEach) = 0;
    // The values of one field, row by row in record-number order.
    virtual qov::VError ScanColumn(const TableDef& inTable, const FieldDef& inField,
                                   const std::function<void(sLONG8, qov::VValueSingle&)>& inEach) = 0;
    virtual qov::VError AllIDs(const TableDef& inTable, std::vector<sLONG8>& outIDs) = 0;
    // Over every row of a numeric field, in record-number order: how many values are not null,
    // their sum and the sum of their squares, each added one value at a time as a double (the
    // order and rounding of adding the values one by one as they are scanned). Only the results
    // asked for are computed (each costs a pass of its own over the values); the others are 0.
    enum SumParts { kSumCount = 1, kSumValues = 2, kSumSquares = 4 };
    virtual qov::VError SumColumn(const TableDef& inTable, const FieldDef& inField, int inParts, sLONG8& outCount,
                                  double& outSum, double& outSumSquares) = 0;
    virtual sLONG8 CountRows(const TableDef& inTable) = 0;
    virtual sLONG8 MaxID(const TableDef& inTable) = 0;
    // Records whose field equals the value under the collation (indexed when the field is).
    virtual qov::VError FindIDs(const TableDef& inTable, const FieldDef& inField, const qov::VValueSingle& inValue,
                                std::vector<sLONG8>& outIDs, sLONG8 inLimit = 0) = 0;
    virtual qov::VError IDsInKeyOrder(const TableDef& inTable, const FieldDef& inField, bool inAscending,
                                      std::vector<sLONG8>& outIDs) = 0;
    virtual qov::VError GetSequence(sLONG inTable, sLONG8& outNext) = 0;
    virtual qov::VError SetSequence(sLONG inTable, sLONG8 inNext) = 0;
    // The record numbers and sequence numbers handed out for the file's tables, one counter per
    // table shared by every store of the process open on the file, read from the file at first
    // use (the highest record number + 1, the stored next sequence number).
    virtual sLONG8 AllocateRecordNumber(sLONG inTable) = 0;
    virtual sLONG8 PeekSequenceNumber(sLONG inTable) = 0;
    virtual sLONG8 TakeSequenceNumber(sLONG inTable) = 0;
    // Gives the table's counter the next sequence number to hand out, forward or back (the
    // caller stores it in the file with SetSequence).
    virtual void ResetSequenceNumber(sLONG inTable, sLONG8 inNext) = 0;
    // Rows came in with numbers of their own (a journal integrated, records recovered): each
    // counter is checked against the file again at its next use, and never goes back.
    virtual void RefreshNumbers() = 0;

    // Whether the store can run the query tree itself, then its run (record numbers in order).
    virtual bool CanRunQuery(const TableDef& inTable, const QueryNode& inTree) = 0;
    virtual qov::VError RunQuery(const TableDef& inTable, const QueryNode& inTree, std::vector<sLONG8>& outIDs) = 0;
};

IDBZqStore* NewSQLiteStore(const VDBZqComparator* inComparator);
// The version of the files this engine writes ("version" of zq_meta; its minor version is 0).
qov::sLONG GetSQLiteStoreVersion();

struct SQLiteStoreSharedFile;

// A descriptor to read an engine file with, for readers beside the stores (the maintenance tools):
// the process's shared descriptor of the file (see WRITERS above), held for the reader's life, so
// that the reader never closes a descriptor of a file a store of the process has open.
class VDBZqSharedFileReader {
public:
    VDBZqSharedFileReader() = default;
    ~VDBZqSharedFileReader() { Close(); }
    VDBZqSharedFileReader(const VDBZqSharedFileReader&) = delete;
    VDBZqSharedFileReader& operator=(const VDBZqSharedFileReader&) = delete;

    // The descriptor (read with pread: others share its position), or -1 when the file cannot be
    // opened.
    int Open(const std::string& inPath);
    void Close();

private:
    std::shared_ptr<SQLiteStoreSharedFile> fFile;
};

}  // namespace dbzq
