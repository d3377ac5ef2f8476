// The SQLite store: one database per structure or data file, WAL, generated SQL names, cached statements.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/store/IDBZqStore.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

namespace dbzq {

using namespace qov;

namespace {

constexpr const char* kSQLiteStoreMagicStructure = "zq-structure";
constexpr const char* kSQLiteStoreMagicData = "zq-data";
constexpr sLONG kSQLiteStoreVersion = 1;
// Rows per statement of a batched insert: each step costs about as much as a row, so that a batch
// of rows pays it once; more rows add parameters without saving more.
constexpr size_t kSQLiteStoreBatchRows = 32;

std::string SQLiteStoreTableName(sLONG inTable) { return "t" + std::to_string(inTable); }
std::string SQLiteStoreColumnName(sLONG inField) { return "f" + std::to_string(inField); }

const char* SQLiteStoreColumnDecl(const FieldDef& inField)
{
    switch (inField.GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT: return "REAL";
        case VK_STRING: return "TEXT COLLATE zq";
        case VK_BLOB: return "BLOB";
        default: return "INTEGER";
    }
}

int SQLiteStoreCollate(void* inArg, int inLen1, const void* inText1, int inLen2, const void* inText2, bool inDiacritical)
{
    auto* comparator = static_cast<const VDBZqComparator*>(inArg);
    return comparator->CompareTexts(static_cast<const UniChar*>(inText1), inLen1 / 2,
                                    static_cast<const UniChar*>(inText2), inLen2 / 2, inDiacritical);
}

int SQLiteStoreCollateZq(void* a, int l1, const void* t1, int l2, const void* t2)
{
    return SQLiteStoreCollate(a, l1, t1, l2, t2, false);
}

int SQLiteStoreCollateZqd(void* a, int l1, const void* t1, int l2, const void* t2)
{
    return SQLiteStoreCollate(a, l1, t1, l2, t2, true);
}

VString SQLiteStoreText16(sqlite3_value* inValue)
{
    const void* p = sqlite3_value_text16(inValue);
    int bytes = sqlite3_value_bytes16(inValue);
    return p ? VString(static_cast<const UniChar*>(p), VIndex(bytes / 2)) : VString();
}

// zq_like(text, pattern, diacritical): the collation's wildcard comparison; NULL for a NULL text.
void SQLiteStoreLikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* comparator = static_cast<const VDBZqComparator*>(sqlite3_user_data(ctx));
    bool diacritical = sqlite3_value_int(argv[2]) != 0;
    sqlite3_result_int(ctx, comparator->EqualLike(SQLiteStoreText16(argv[0]), SQLiteStoreText16(argv[1]), diacritical));
}

void SQLiteStoreKeywordFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* comparator = static_cast<const VDBZqComparator*>(sqlite3_user_data(ctx));
    bool diacritical = sqlite3_value_int(argv[2]) != 0;
    sqlite3_result_int(ctx,
                       comparator->ContainsKeyword(SQLiteStoreText16(argv[0]), SQLiteStoreText16(argv[1]), diacritical));
}

// zq_sum(x) and zq_sum_squares(x): the values that are not null added one at a time as doubles,
// in the order the rows come. SQLite's own sum() keeps extra precision, so that its result can
// differ in the last digits from the same sum made value by value elsewhere in the engine.
template <bool kSquares>
void SQLiteStoreSumStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, sizeof(double)));
    if (sum == nullptr) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    double value = sqlite3_value_double(argv[0]);
    *sum += kSquares ? value * value : value;
}

// zq_collect(rowid, list): appends each row's number to the std::vector<sLONG8> bound as a pointer
// of type kSQLiteStoreIDsPointer (nothing else can bind one).
constexpr const char* kSQLiteStoreIDsPointer = "zq_ids";

void SQLiteStoreCollectStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* ids = static_cast<std::vector<sLONG8>*>(sqlite3_value_pointer(argv[1], kSQLiteStoreIDsPointer));
    if (ids == nullptr) {
        sqlite3_result_error(ctx, "zq_collect without its list", -1);
        return;
    }
    try {
        ids->push_back(sqlite3_value_int64(argv[0]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

void SQLiteStoreCollectFinal(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

void SQLiteStoreSumFinal(sqlite3_context* ctx)
{
    auto* sum = static_cast<double*>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_double(ctx, sum ? *sum : 0.0);
}

// Reads the first 100 bytes of a file that claims to be SQLite and tells whether it can be one of
// ours: the SQLite header, and a size that holds every page the header counts (a truncated copy
// fails). A file with a write-ahead log beside it may legitimately be shorter; the log is checked
// by SQLite itself. The file is read through the process's own descriptor of it (no other is
// opened, see SQLiteStoreSharedFile).
VError SQLiteStoreCheckHeader(const std::string& inPath, int inFD)
{
    unsigned char header[100];
    struct stat info {};
    ssize_t got = ::pread(inFD, header, sizeof(header), 0);
    if (::fstat(inFD, &info) != 0)
        return VE_DBZQ_CANNOT_OPEN_FILE;
    long size = long(info.st_size);
    if (got != ssize_t(sizeof(header)) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return VE_DBZQ_NOT_AN_ENGINE_FILE;
    uLONG pageSize = (uLONG(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    uLONG pageCount = (uLONG(header[28]) << 24) | (uLONG(header[29]) << 16) | (uLONG(header[30]) << 8) | header[31];
    uLONG changeCounter = (uLONG(header[24]) << 24) | (uLONG(header[25]) << 16) | (uLONG(header[26]) << 8) | header[27];
    uLONG validFor = (uLONG(header[92]) << 24) | (uLONG(header[93]) << 16) | (uLONG(header[94]) << 8) | header[95];
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return VE_DBZQ_NOT_AN_ENGINE_FILE;
    struct stat walInfo {};
    bool hasWal = ::stat((inPath + "-wal").c_str(), &walInfo) == 0 && walInfo.st_size > 0;
    if (!hasWal && validFor == changeCounter && pageCount > 0 && size_t(size) < size_t(pageCount) * pageSize)
        return VE_DBZQ_NOT_AN_ENGINE_FILE;
    if (size % long(pageSize) != 0 && !hasWal)
        return VE_DBZQ_NOT_AN_ENGINE_FILE;
    return VE_OK;
}

}  // namespace

// An engine file this process has open, shared by every store of the process open on it (by
// device and inode). The file is opened once, on a descriptor kept until the last of those stores
// closes: POSIX record locks belong to the process and the file, so that closing any other
// descriptor of the file would drop the locks SQLite holds on it for every connection of the
// process. Whoever writes holds, for the process, a lock that keeps other processes from writing:
// record locks, ids and sequence numbers live in the process, and a second writing process would
// hand out the same ones. The lock belongs to the descriptor (an open-file-description lock): no
// other descriptor's close can drop it.
struct SQLiteStoreSharedFile {
    dev_t fDevice = 0;
    ino_t fInode = 0;
    int fFD = -1;                 // writable when a writer ever asked for it
    std::vector<int> fOldFDs;     // read-only descriptors replaced by a writable one, closed at the end
    bool fWritable = false;
    int fUsers = 0;
    int fWriters = 0;
    // The next record number and the next sequence number of each table, while writers use the
    // file; a number not checked against the file since it was last refreshed is checked again.
    struct Counter {
        sLONG8 fNext = 0;
        bool fChecked = false;
    };
    std::mutex fNumbersMutex;
    std::map<sLONG, Counter> fNextIDs, fNextSequences;
};

namespace {

// The byte whose lock marks the writer: past the bytes SQLite locks (from 1 GiB, 512 of them).
constexpr off_t kSQLiteStoreWriterByte = off_t(0x40000000) + 512;

class SQLiteStoreOpenFiles {
public:
    static SQLiteStoreOpenFiles& Get()
    {
        static SQLiteStoreOpenFiles* sFiles = new SQLiteStoreOpenFiles;   // lives as long as the process
        return *sFiles;
    }

    // The shared file for a store that opens the path, for writing or not, its header checked
    // first when asked; null with the error (VE_DBZQ_FILE_BUSY when another process writes the
    // file).
    std::shared_ptr<SQLiteStoreSharedFile> Acquire(const std::string& inPath, bool inWrite, bool inCheckHeader,
                                                   VError& outErr)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        outErr = VE_OK;
        struct stat info {};
        if (::stat(inPath.c_str(), &info) != 0) {
            outErr = VE_DBZQ_CANNOT_OPEN_FILE;
            return nullptr;
        }
        auto key = std::make_pair(info.st_dev, info.st_ino);
        std::shared_ptr<SQLiteStoreSharedFile> file;
        if (auto it = fFiles.find(key); it != fFiles.end())
            file = it->second;
        bool added = !file;
        if (added) {
            file = std::make_shared<SQLiteStoreSharedFile>();
            file->fDevice = info.st_dev;
            file->fInode = info.st_ino;
        }
        if (file->fFD < 0 || (inWrite && !file->fWritable)) {
            int fd = ::open(inPath.c_str(), O_RDWR | O_CLOEXEC);
            bool writable = fd >= 0;
            if (fd < 0 && !inWrite && file->fFD < 0)
                fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat opened {};
            if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
                ::close(fd);   // another file took the name meanwhile: none of ours
                fd = -1;
            }
            if (fd < 0) {
                outErr = VE_DBZQ_CANNOT_OPEN_FILE;
                return nullptr;
            }
            if (file->fFD >= 0)
                file->fOldFDs.push_back(file->fFD);
            file->fFD = fd;
            file->fWritable = writable;
        }
        if (inCheckHeader)
            outErr = SQLiteStoreCheckHeader(inPath, file->fFD);
        if (outErr == VE_OK && inWrite && file->fWriters == 0) {
            struct flock writer {};
            writer.l_type = F_WRLCK;
            writer.l_whence = SEEK_SET;
            writer.l_start = kSQLiteStoreWriterByte;
            writer.l_len = 1;
            if (::fcntl(file->fFD, F_OFD_SETLK, &writer) == 0) {
                // Another process may have written the file since the numbers were read.
                std::lock_guard<std::mutex> numbers(file->fNumbersMutex);
                file->fNextIDs.clear();
                file->fNextSequences.clear();
            } else {
                outErr = errno == EAGAIN || errno == EACCES ? VE_DBZQ_FILE_BUSY : VE_DBZQ_CANNOT_OPEN_FILE;
            }
        }
        if (outErr != VE_OK) {
            if (added)
                _CloseAll(*file);
            return nullptr;
        }
        ++file->fUsers;
        if (inWrite)
            ++file->fWriters;
        if (added)
            fFiles.emplace(key, file);
        return file;
    }

    void Release(const std::shared_ptr<SQLiteStoreSharedFile>& inFile, bool inWrite)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (inWrite && --inFile->fWriters == 0) {
            struct flock writer {};
            writer.l_type = F_UNLCK;
            writer.l_whence = SEEK_SET;
            writer.l_start = kSQLiteStoreWriterByte;
            writer.l_len = 1;
            ::fcntl(inFile->fFD, F_OFD_SETLK, &writer);
        }
        if (--inFile->fUsers > 0)
            return;
        // No connection of the process is open on the file any more: nothing of SQLite's is held.
        _CloseAll(*inFile);
        fFiles.erase(std::make_pair(inFile->fDevice, inFile->fInode));
    }

private:
    static void _CloseAll(SQLiteStoreSharedFile& ioFile)
    {
        for (int fd : ioFile.fOldFDs)
            ::close(fd);
        ioFile.fOldFDs.clear();
        if (ioFile.fFD >= 0)
            ::close(ioFile.fFD);
        ioFile.fFD = -1;
    }

    std::mutex fMutex;
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<SQLiteStoreSharedFile>> fFiles;
};

// UTF-16 to UTF-8 into a buffer kept from row to row: binding UTF-16 to a UTF-8 database makes
// SQLite allocate a converted copy of every text, which a bulk load pays a million times. A lone
// surrogate becomes U+FFFD.
void SQLiteStoreToUTF8(const UniChar* inText, size_t inLength, std::string& outUTF8)
{
    outUTF8.resize(inLength * 3);
    char* out = outUTF8.data();
    for (size_t i = 0; i < inLength; ++i) {
        uint32_t c = inText[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < inLength && inText[i + 1] >= 0xDC00 && inText[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(inText[++i]) - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    outUTF8.resize(size_t(out - outUTF8.data()));
}

// Whether the fields in use of the table are the listed ones, in that order.
bool SQLiteStoreSameFields(const std::vector<sLONG>& inFields, const TableDef& inTable)
{
    size_t i = 0;
    for (const FieldDef& f : inTable.fFields) {
        if (f.fDeleted)
            continue;
        if (i >= inFields.size() || inFields[i] != f.fNum)
            return false;
        ++i;
    }
    return i == inFields.size();
}

}  // namespace

class StSQLiteStatement;

class VDBZqSQLiteStore : public IDBZqStore {
public:
    explicit VDBZqSQLiteStore(const VDBZqComparator* inComparator) : fComparator(inComparator) {}
    ~VDBZqSQLiteStore() override { Close(); }

    VError Open(const VFile& inFile, FileKind inKind, bool inCreate, bool inReadWrite) override;
    void SetVersionCheck(VersionCheck inCheck) override { fVersionCheck = inCheck; }
    VError GetVersion(sLONG& outMajor, sLONG& outMinor) override;
    void Close() override;
    bool IsOpen() const override { return fDB != nullptr; }
    VError Begin() override { return _Exec("BEGIN IMMEDIATE"); }
    VError Commit() override
    {
        // Indexes set aside for a bulk insert are back before anything is committed.
        if (VError err = EndBulkInsert(); err != VE_OK)
            return err;
        return _Exec("COMMIT");
    }
    VError Rollback() override
    {
        fSetAsideIndexes.clear();   // the rollback brings them back
        return _Exec("ROLLBACK");
    }
    VError Checkpoint() override { return fReadWrite ? _Exec("PRAGMA wal_checkpoint(PASSIVE)") : VE_OK; }
    VError SetCacheSize(sLONG8 inBytes) override
    {
        // A negative cache_size counts KiB, whatever the page size.
        return _Exec(("PRAGMA cache_size=-" + std::to_string(std::max<sLONG8>(inBytes / 1024, 1))).c_str());
    }
    VError ListStoredTables(std::vector<StoredTable>& outTables) override;
    VError GetCacheSize(sLONG8& outBytes) override
    {
        sLONG8 cache = 0, page = 0;
        VError err = _PragmaInteger("cache_size", cache);
        if (err == VE_OK)
            err = _PragmaInteger("page_size", page);
        outBytes = cache < 0 ? -cache * 1024 : cache * page;
        return err;
    }
    VError HoldCheckpoints(bool inHold) override
    {
        if (!fReadWrite)
            return VE_OK;
        if (inHold) {
            VError err = _Exec("PRAGMA wal_autocheckpoint=0");
            // A checkpoint that a reader keeps from finishing leaves the main file incomplete.
            int rc = err == VE_OK ? sqlite3_wal_checkpoint_v2(fDB, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr)
                                  : SQLITE_OK;
            if (err == VE_OK && rc != SQLITE_OK) {
                err = _Fail(rc, "checkpoint");
                _Exec("PRAGMA wal_autocheckpoint=1000");
            }
            return err;
        }
        VError err = _Exec("PRAGMA wal_autocheckpoint=1000");
        return err == VE_OK ? _Exec("PRAGMA wal_checkpoint(PASSIVE)") : err;
    }
    VError GetMeta(const char* inKey, std::vector<uBYTE>& outValue, bool& outFound) override;
    VError SetMeta(const char* inKey, const void* inData, VSize inSize) override;
    VError PrepareStructureTables(const VDBZqStructure& inStructure) override;
    VError CreateKeyIndex(const TableDef& inTable, const std::vector<sLONG>& inFields, bool inUnique) override;
    VError FindKeyIDs(const TableDef& inTable, const std::vector<sLONG>& inFields,
                      const std::vector<const VValueSingle*>& inValues, std::vector<sLONG8>& outIDs,
                      sLONG8 inLimit) override;
    VError CheckKeyValues(const TableDef& inTable, const std::vector<sLONG>& inFields, bool& outHasNull,
                          bool& outHasDuplicate) override;
    VError SyncSchema(const VDBZqStructure& inStructure) override;
    VError InsertRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp) override;
    VError UpdateRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp) override;
    VError InsertPackedRow(const TableDef& inTable, sLONG8 inID, const uBYTE* inRow, sLONG8 inStamp) override;
    VError UpdatePackedRow(const TableDef& inTable, sLONG8 inID, const uBYTE* inRow, sLONG8 inStamp) override;
    VError InsertPackedRows(const TableDef& inTable, const sLONG8* inIDs, const uBYTE* const* inRows,
                            const sLONG8* inStamps, size_t inCount) override;
    VError BeginBulkInsert(const TableDef& inTable, sLONG8 inNewRows) override;
    VError EndBulkInsert() override;
    VError DeleteRow(const TableDef& inTable, sLONG8 inID) override;
    VError DeleteAllRows(const TableDef& inTable) override;
    VError LoadRow(const TableDef& inTable, sLONG8 inID, RowValues& outRow, sLONG8& outStamp, bool& outFound) override;
    VError LoadRows(const TableDef& inTable, const std::vector<sLONG8>& inIDs,
                    const std::function<void(sLONG8, RowValues&, sLONG8)>& inEach) override;
    VError ScanRows(const TableDef& inTable, const std::function<bool(sLONG8, RowValues&)>& inEach) override;
    VError ScanColumn(const TableDef& inTable, const FieldDef& inField,
                      const std::function<void(sLONG8, VValueSingle&)>& inEach) override;
    VError AllIDs(const TableDef& inTable, std::vector<sLONG8>& outIDs) override;
    VError SumColumn(const TableDef& inTable, const FieldDef& inField, int inParts, sLONG8& outCount, double& outSum,
                     double& outSumSquares) override;
    sLONG8 CountRows(const TableDef& inTable) override;
    sLONG8 MaxID(const TableDef& inTable) override;
    VError FindIDs(const TableDef& inTable, const FieldDef& inField, const VValueSingle& inValue,
                   std::vector<sLONG8>& outIDs, sLONG8 inLimit) override;
    VError IDsInKeyOrder(const TableDef& inTable, const FieldDef& inField, bool inAscending,
                         std::vector<sLONG8>& outIDs) override;
    VError GetSequence(sLONG inTable, sLONG8& outNext) override;
    VError SetSequence(sLONG inTable, sLONG8 inNext) override;
    sLONG8 AllocateRecordNumber(sLONG inTable) override;
    sLONG8 PeekSequenceNumber(sLONG inTable) override;
    sLONG8 TakeSequenceNumber(sLONG inTable) override;
    void ResetSequenceNumber(sLONG inTable, sLONG8 inNext) override;
    void RefreshNumbers() override;
    bool CanRunQuery(const TableDef& inTable, const QueryNode& inTree) override;
    VError RunQuery(const TableDef& inTable, const QueryNode& inTree, std::vector<sLONG8>& outIDs) override;

private:
    friend class StSQLiteStatement;

    VError _Exec(const char* inSQL);
    sqlite3_stmt* _Prepare(const std::string& inSQL, VError& outErr);
    VError _PragmaInteger(const char* inName, sLONG8& outValue);
    VError _Fail(int inCode, const char* inWhat = nullptr);
    VError _Step(sqlite3_stmt* inStmt);   // one step that must end with SQLITE_DONE
    // Runs a statement whose rows are record numbers, in order, into outIDs.
    VError _CollectIDs(StSQLiteStatement& ioStatement, std::vector<sLONG8>& outIDs);
    void _Bind(sqlite3_stmt* inStmt, int inIndex, const VValueSingle* inValue);
    void _ReadColumn(sqlite3_stmt* inStmt, int inColumn, VValueSingle& ioValue);
    // The fields in use of a row, from column inFirst on, into a row made empty first.
    void _ReadRow(sqlite3_stmt* inStmt, int inFirst, const TableDef& inTable, RowValues& outRow);
    std::string _RowColumns(const TableDef& inTable) const;
    // A row given as values or packed (one of the two), bound from parameter inFirst on: one per
    // field in use, in field order.
    struct RowSource {
        const RowValues* fValues = nullptr;
        const uBYTE* fPacked = nullptr;
    };
    void _BindRow(sqlite3_stmt* inStmt, int inFirst, const TableDef& inTable, const RowSource& inRow);
    VError _InsertRow(const TableDef& inTable, sLONG8 inID, const RowSource& inRow, sLONG8 inStamp);
    VError _UpdateRow(const TableDef& inTable, sLONG8 inID, const RowSource& inRow, sLONG8 inStamp);
    bool _TermToSQL(const TableDef& inTable, const QueryTerm& inTerm, std::string& ioSQL,
                    std::vector<const VValueSingle*>& ioParams);
    bool _NodeToSQL(const TableDef& inTable, const QueryNode& inNode, std::string& ioSQL,
                    std::vector<const VValueSingle*>& ioParams);

    // Takes the process's share of the file (see SQLiteStoreSharedFile), its header checked first
    // when asked.
    VError _ShareFile(const std::string& inPath, bool inWrite, bool inCheckHeader);
    // A table's counter, checked against the file when it was not since the last refresh; called
    // under the shared file's fNumbersMutex.
    SQLiteStoreSharedFile::Counter& _Counter(std::map<sLONG, SQLiteStoreSharedFile::Counter>& ioCounters,
                                             sLONG inTable, bool inSequence);

    const VDBZqComparator* fComparator;
    std::shared_ptr<SQLiteStoreSharedFile> fShared;
    bool fSharedForWriting = false;
    sqlite3* fDB = nullptr;
    bool fReadWrite = false;
    VersionCheck fVersionCheck = kSameVersion;
    std::unordered_map<std::string, sqlite3_stmt*> fStatements;
    // The insert statement of each table, with the fields it was made for (those in use, in order):
    // a structure change that keeps the field count still changes the columns.
    struct InsertStatement {
        std::vector<sLONG> fFields;
        sqlite3_stmt* fStmt = nullptr;   // owned by fStatements
    };
    std::unordered_map<sLONG, InsertStatement> fInsertStatements;
    std::unordered_map<sLONG, InsertStatement> fBatchInsertStatements;   // kSQLiteStoreBatchRows rows each
    // Indexes dropped for a bulk insert in the open transaction: name and creating statement.
    std::vector<std::pair<std::string, std::string>> fSetAsideIndexes;
    std::vector<std::string> fTextBuffers;   // per parameter of a row write, the UTF-8 of its text
};

IDBZqStore* NewSQLiteStore(const VDBZqComparator* inComparator) { return new VDBZqSQLiteStore(inComparator); }

int VDBZqSharedFileReader::Open(const std::string& inPath)
{
    Close();
    VError err = VE_OK;
    fFile = SQLiteStoreOpenFiles::Get().Acquire(inPath, false, false, err);
    return fFile ? fFile->fFD : -1;
}

void VDBZqSharedFileReader::Close()
{
    if (fFile)
        SQLiteStoreOpenFiles::Get().Release(fFile, false);
    fFile.reset();
}

// One statement for the length of a scope: the store's cached statement for its text, or one of
// its own (finalised at the end) for a walk whose callback may use the cached ones. The caller
// binds and steps; whatever path leaves the scope, the statement is reset and its parameters
// cleared, so that a cached statement never holds a read open or a pointer to a caller's bytes.
// The first failure becomes the store's error and is kept.
class StSQLiteStatement {
public:
    enum Kind { kCached, kOwn };

    StSQLiteStatement(VDBZqSQLiteStore& inStore, const std::string& inSQL, Kind inKind = kCached)
        : fStore(inStore), fOwn(inKind == kOwn)
    {
        if (!fOwn) {
            fStmt = inStore._Prepare(inSQL, fErr);
            return;
        }
        int rc = sqlite3_prepare_v2(inStore.fDB, inSQL.c_str(), int(inSQL.size()), &fStmt, nullptr);
        if (rc != SQLITE_OK) {
            fErr = inStore._Fail(rc, inSQL.c_str());
            fStmt = nullptr;
        }
    }
    ~StSQLiteStatement()
    {
        if (fStmt == nullptr)
            return;
        if (fOwn) {
            sqlite3_finalize(fStmt);
        } else {
            sqlite3_reset(fStmt);
            sqlite3_clear_bindings(fStmt);
        }
    }
    StSQLiteStatement(const StSQLiteStatement&) = delete;
    StSQLiteStatement& operator=(const StSQLiteStatement&) = delete;

    bool IsValid() const { return fStmt != nullptr; }
    VError GetError() const { return fErr; }
    sqlite3_stmt* Get() const { return fStmt; }

    void Bind(int inIndex, sLONG8 inValue) { sqlite3_bind_int64(fStmt, inIndex, inValue); }
    // The text and bytes must outlive the statement's use in this scope.
    void BindText(int inIndex, const char* inText) { sqlite3_bind_text(fStmt, inIndex, inText, -1, SQLITE_STATIC); }
    void BindBlob(int inIndex, const void* inData, VSize inSize)
    {
        sqlite3_bind_blob(fStmt, inIndex, inData ? inData : "", int(inSize), SQLITE_STATIC);
    }
    void Bind(int inIndex, const VValueSingle* inValue) { fStore._Bind(fStmt, inIndex, inValue); }

    // Steps to the next row: true while there is one; false at the end, or on a failure (then in
    // GetError).
    bool Next()
    {
        if (fStmt == nullptr || fEnded)
            return false;
        int rc = sqlite3_step(fStmt);
        if (rc == SQLITE_ROW)
            return true;
        fEnded = true;
        if (rc != SQLITE_DONE && fErr == VE_OK)
            fErr = fStore._Fail(sqlite3_extended_errcode(fStore.fDB));
        return false;
    }
    // Runs the statement to its end, rows unread: VE_OK or the failure.
    VError Run()
    {
        while (Next()) {
        }
        return fErr;
    }
    // The first column of the first row, or inDefault when there is no row.
    sLONG8 FirstInteger(sLONG8 inDefault)
    {
        return Next() ? sqlite3_column_int64(fStmt, 0) : inDefault;
    }

private:
    VDBZqSQLiteStore& fStore;
    sqlite3_stmt* fStmt = nullptr;
    bool fOwn;
    bool fEnded = false;
    VError fErr = VE_OK;
};

VError VDBZqSQLiteStore::_CollectIDs(StSQLiteStatement& ioStatement, std::vector<sLONG8>& outIDs)
{
    outIDs.clear();
    while (ioStatement.Next())
        outIDs.push_back(sqlite3_column_int64(ioStatement.Get(), 0));
    return ioStatement.GetError();
}

VError VDBZqSQLiteStore::_Fail(int inCode, const char* inWhat)
{
    int primary = inCode & 0xFF;
    VError err = VE_DBZQ_STORE_FAILED;
    if (inCode == SQLITE_CONSTRAINT_UNIQUE || inCode == SQLITE_CONSTRAINT_PRIMARYKEY)
        err = VE_DBZQ_DUPLICATED_KEY;
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        err = VE_DBZQ_FILE_BUSY;
    else if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        err = VE_DBZQ_NOT_AN_ENGINE_FILE;
    else if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_PERM)
        err = VE_DBZQ_CANNOT_OPEN_FILE;
    VString message(fDB ? sqlite3_errmsg(fDB) : sqlite3_errstr(inCode));
    if (inWhat)
        return vThrowError(err, message, VString(inWhat));
    return vThrowError(err, message);
}

VError VDBZqSQLiteStore::_Exec(const char* inSQL)
{
    char* message = nullptr;
    int rc = sqlite3_exec(fDB, inSQL, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK ? VE_OK : _Fail(rc, inSQL);
}

sqlite3_stmt* VDBZqSQLiteStore::_Prepare(const std::string& inSQL, VError& outErr)
{
    outErr = VE_OK;
    auto it = fStatements.find(inSQL);
    if (it != fStatements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(fDB, inSQL.c_str(), int(inSQL.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        outErr = _Fail(rc, inSQL.c_str());
        return nullptr;
    }
    fStatements.emplace(inSQL, stmt);
    return stmt;
}

VError VDBZqSQLiteStore::_PragmaInteger(const char* inName, sLONG8& outValue)
{
    StSQLiteStatement stmt(*this, std::string("PRAGMA ") + inName);
    outValue = stmt.FirstInteger(0);
    return stmt.GetError();
}

VError VDBZqSQLiteStore::_Step(sqlite3_stmt* inStmt)
{
    int rc = sqlite3_step(inStmt);
    VError err = rc == SQLITE_DONE || rc == SQLITE_ROW ? VE_OK : _Fail(sqlite3_extended_errcode(fDB));
    sqlite3_reset(inStmt);
    return err;
}

VError VDBZqSQLiteStore::Open(const VFile& inFile, FileKind inKind, bool inCreate, bool inReadWrite)
{
    Close();
    const std::string& path = inFile.GetPath().GetPosixUTF8();
    // SQLite takes an empty name for a private temporary database, deleted at close: whatever
    // was written there would be lost without a word.
    if (path.empty())
        return vThrowError(inCreate ? VE_DBZQ_CANNOT_CREATE_FILE : VE_DBZQ_CANNOT_OPEN_FILE, VString("no file name"));
    const char* magic = inKind == kStructureFile ? kSQLiteStoreMagicStructure : kSQLiteStoreMagicData;
    if (inCreate) {
        if (inFile.Exists())
            return vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, inFile.GetPath().GetPath());
    } else {
        if (!inFile.Exists())
            return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, inFile.GetPath().GetPath());
        if (VError err = _ShareFile(path, inReadWrite, true); err != VE_OK) {
            Close();
            return vThrowError(err, inFile.GetPath().GetPath());
        }
    }
    int flags = SQLITE_OPEN_NOMUTEX | (inReadWrite || inCreate ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    if (inCreate)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &fDB, flags, nullptr);
    if (rc != SQLITE_OK) {
        VError err = _Fail(rc, path.c_str());
        Close();
        return err;
    }
    if (inCreate) {
        // SQLite made the file: it is shared (and its writer marked) from now on.
        if (VError err = _ShareFile(path, true, false); err != VE_OK) {
            Close();
            inFile.Delete();
            return vThrowError(err, inFile.GetPath().GetPath());
        }
    }
    fReadWrite = inReadWrite || inCreate;
    sqlite3_extended_result_codes(fDB, 1);
    sqlite3_busy_timeout(fDB, 2000);
    sqlite3_create_collation_v2(fDB, "zq", SQLITE_UTF16, const_cast<VDBZqComparator*>(fComparator),
                                SQLiteStoreCollateZq, nullptr);
    sqlite3_create_collation_v2(fDB, "zqd", SQLITE_UTF16, const_cast<VDBZqComparator*>(fComparator),
                                SQLiteStoreCollateZqd, nullptr);
    int fnFlags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(fDB, "zq_like", 3, fnFlags, const_cast<VDBZqComparator*>(fComparator),
                               SQLiteStoreLikeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(fDB, "zq_keyword", 3, fnFlags, const_cast<VDBZqComparator*>(fComparator),
                               SQLiteStoreKeywordFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(fDB, "zq_collect", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, SQLiteStoreCollectStep,
                               SQLiteStoreCollectFinal, nullptr);
    sqlite3_create_function_v2(fDB, "zq_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               SQLiteStoreSumStep<false>, SQLiteStoreSumFinal, nullptr);
    sqlite3_create_function_v2(fDB, "zq_sum_squares", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               SQLiteStoreSumStep<true>, SQLiteStoreSumFinal, nullptr);

    if (!inCreate) {
        // Read the identity before anything may write: a foreign file is closed untouched.
        // A file without the table is not ours: its failure to prepare is no error to report.
        bool found = false;
        VError err = VE_OK;
        {
            StErrorContextInstaller quiet(false, true);
            StSQLiteStatement identity(*this, "SELECT value FROM zq_meta WHERE key = 'magic'", StSQLiteStatement::kOwn);
            if (identity.Next()) {
                const unsigned char* text = sqlite3_column_text(identity.Get(), 0);
                found = text && std::strcmp(reinterpret_cast<const char*>(text), magic) == 0;
            }
        }
        if (found) {
            StSQLiteStatement version(*this, "SELECT value FROM zq_meta WHERE key = 'version'", StSQLiteStatement::kOwn);
            const sLONG8 found = version.FirstInteger(0);
            if (found != kSQLiteStoreVersion && fVersionCheck != kAnyVersion &&
                !(fVersionCheck == kUpToNextVersion && found == kSQLiteStoreVersion + 1))
                err = VE_DBZQ_STRUCTURE_MISMATCH;
        } else {
            err = VE_DBZQ_NOT_AN_ENGINE_FILE;
        }
        if (err != VE_OK) {
            Close();
            return vThrowError(err, inFile.GetPath().GetPath());
        }
    }
    VError err = VE_OK;
    if (fReadWrite) {
        err = _Exec("PRAGMA journal_mode=WAL");
        if (err == VE_OK)
            err = _Exec("PRAGMA synchronous=FULL");
    }
    if (err == VE_OK)
        err = _Exec("PRAGMA cache_size=-65536");
    if (err == VE_OK && inCreate) {
        err = _Exec("CREATE TABLE zq_meta(key TEXT PRIMARY KEY, value)");
        if (err == VE_OK) {
            std::string sql = std::string("INSERT INTO zq_meta VALUES('magic','") + magic + "'),('version'," +
                              std::to_string(kSQLiteStoreVersion) + ")";
            err = _Exec(sql.c_str());
        }
        // A structure file holds tables of its own (the resources) beside its description.
        if (err == VE_OK)
            err = _Exec("CREATE TABLE zq_sequences(table_num INTEGER PRIMARY KEY, next INTEGER)");
    }
    if (err != VE_OK) {
        Close();
        if (inCreate)
            inFile.Delete();
    }
    return err;
}

void VDBZqSQLiteStore::Close()
{
    for (auto& [sql, stmt] : fStatements)
        sqlite3_finalize(stmt);
    fStatements.clear();
    fInsertStatements.clear();
    fBatchInsertStatements.clear();
    fSetAsideIndexes.clear();   // an open transaction is rolled back by the close
    if (fDB) {
        sqlite3_close_v2(fDB);
        fDB = nullptr;
    }
    // After the connection: the last store of the process to close the file closes its descriptor.
    if (fShared) {
        SQLiteStoreOpenFiles::Get().Release(fShared, fSharedForWriting);
        fShared.reset();
    }
}

VError VDBZqSQLiteStore::_ShareFile(const std::string& inPath, bool inWrite, bool inCheckHeader)
{
    VError err = VE_OK;
    fShared = SQLiteStoreOpenFiles::Get().Acquire(inPath, inWrite, inCheckHeader, err);
    fSharedForWriting = inWrite;
    return err;
}

SQLiteStoreSharedFile::Counter& VDBZqSQLiteStore::_Counter(std::map<sLONG, SQLiteStoreSharedFile::Counter>& ioCounters,
                                                          sLONG inTable, bool inSequence)
{
    SQLiteStoreSharedFile::Counter& counter = ioCounters[inTable];
    if (!counter.fChecked) {
        sLONG8 next = 1;
        if (inSequence) {
            GetSequence(inTable, next);
        } else {
            StSQLiteStatement stmt(*this, "SELECT max(rowid) FROM " + SQLiteStoreTableName(inTable));
            next = stmt.FirstInteger(0) + 1;
        }
        counter.fNext = std::max(counter.fNext, next);
        counter.fChecked = true;
    }
    return counter;
}

sLONG8 VDBZqSQLiteStore::AllocateRecordNumber(sLONG inTable)
{
    if (!fShared)
        return 1;
    std::lock_guard<std::mutex> lock(fShared->fNumbersMutex);
    return _Counter(fShared->fNextIDs, inTable, false).fNext++;
}

sLONG8 VDBZqSQLiteStore::PeekSequenceNumber(sLONG inTable)
{
    if (!fShared)
        return 1;
    std::lock_guard<std::mutex> lock(fShared->fNumbersMutex);
    return _Counter(fShared->fNextSequences, inTable, true).fNext;
}

sLONG8 VDBZqSQLiteStore::TakeSequenceNumber(sLONG inTable)
{
    if (!fShared)
        return 1;
    std::lock_guard<std::mutex> lock(fShared->fNumbersMutex);
    return _Counter(fShared->fNextSequences, inTable, true).fNext++;
}

void VDBZqSQLiteStore::ResetSequenceNumber(sLONG inTable, sLONG8 inNext)
{
    if (!fShared)
        return;
    std::lock_guard<std::mutex> lock(fShared->fNumbersMutex);
    SQLiteStoreSharedFile::Counter& counter = fShared->fNextSequences[inTable];
    counter.fNext = inNext;
    counter.fChecked = true;
}

void VDBZqSQLiteStore::RefreshNumbers()
{
    if (!fShared)
        return;
    std::lock_guard<std::mutex> lock(fShared->fNumbersMutex);
    for (auto* counters : {&fShared->fNextIDs, &fShared->fNextSequences})
        for (auto& [table, counter] : *counters)
            counter.fChecked = false;
}

VError VDBZqSQLiteStore::GetVersion(sLONG& outMajor, sLONG& outMinor)
{
    outMajor = outMinor = 0;
    for (auto [key, value] : {std::pair<const char*, sLONG*>{"version", &outMajor}, {"minor_version", &outMinor}}) {
        StSQLiteStatement stmt(*this, "SELECT value FROM zq_meta WHERE key = ?");
        if (!stmt.IsValid())
            return stmt.GetError();
        stmt.BindText(1, key);
        if (stmt.Next())
            *value = sLONG(sqlite3_column_int64(stmt.Get(), 0));
        if (VError err = stmt.GetError(); err != VE_OK)
            return err;
    }
    return VE_OK;
}

sLONG GetSQLiteStoreVersion() { return kSQLiteStoreVersion; }

VError VDBZqSQLiteStore::GetMeta(const char* inKey, std::vector<uBYTE>& outValue, bool& outFound)
{
    StSQLiteStatement stmt(*this, "SELECT value FROM zq_meta WHERE key = ?");
    outFound = false;
    outValue.clear();
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.BindText(1, inKey);
    if (stmt.Next()) {
        outFound = true;
        const auto* p = static_cast<const uBYTE*>(sqlite3_column_blob(stmt.Get(), 0));
        if (p)
            outValue.assign(p, p + sqlite3_column_bytes(stmt.Get(), 0));
    }
    return stmt.GetError();
}

namespace {

// The number of a generated name ("t12", "f3"), 0 when the name is not one of that prefix.
sLONG GeneratedNameNumber(const char* inName, char inPrefix)
{
    if (inName == nullptr || inName[0] != inPrefix || inName[1] < '1' || inName[1] > '9')
        return 0;
    sLONG number = 0;
    for (const char* c = inName + 1; *c != 0; ++c) {
        if (*c < '0' || *c > '9' || number > 3276)
            return 0;
        number = number * 10 + (*c - '0');
    }
    return number <= 32767 ? number : 0;
}

}  // namespace

VError VDBZqSQLiteStore::ListStoredTables(std::vector<StoredTable>& outTables)
{
    outTables.clear();
    {
        StSQLiteStatement list(*this, "SELECT name FROM sqlite_master WHERE type = 'table'", StSQLiteStatement::kOwn);
        while (list.Next())
            if (sLONG table = GeneratedNameNumber(reinterpret_cast<const char*>(sqlite3_column_text(list.Get(), 0)), 't'))
                outTables.push_back({table, {}});
        if (VError err = list.GetError(); err != VE_OK)
            return err;
    }
    std::sort(outTables.begin(), outTables.end(),
              [](const StoredTable& a, const StoredTable& b) { return a.fTable < b.fTable; });
    for (StoredTable& table : outTables) {
        StSQLiteStatement info(*this, "PRAGMA table_info(" + SQLiteStoreTableName(table.fTable) + ")",
                               StSQLiteStatement::kOwn);
        while (info.Next()) {
            const sLONG field = GeneratedNameNumber(reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 1)), 'f');
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 2));
            if (field != 0)
                table.fColumns.push_back({field, type != nullptr ? type : ""});
        }
        if (VError err = info.GetError(); err != VE_OK)
            return err;
        std::sort(table.fColumns.begin(), table.fColumns.end(),
                  [](const StoredColumn& a, const StoredColumn& b) { return a.fField < b.fField; });
    }
    return VE_OK;
}

VError VDBZqSQLiteStore::SetMeta(const char* inKey, const void* inData, VSize inSize)
{
    StSQLiteStatement stmt(*this, "INSERT OR REPLACE INTO zq_meta VALUES(?, ?)");
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.BindText(1, inKey);
    stmt.BindBlob(2, inData, inSize);
    return stmt.Run();
}

VError VDBZqSQLiteStore::PrepareStructureTables(const VDBZqStructure& inStructure)
{
    VError err = VE_OK;
    auto hasTable = [&](const std::string& inName) {
        StSQLiteStatement stmt(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        stmt.BindText(1, inName.c_str());
        bool found = stmt.Next();
        if (err == VE_OK)
            err = stmt.GetError();
        return found;
    };
    const TableDef* resources = inStructure.GetTable(1);
    if (resources == nullptr)
        return VE_OK;
    std::string table = SQLiteStoreTableName(resources->fNum);
    // The rows of a first-layout resource table, in native order (field 4), stamp 0.
    std::string copy = "(_zq_stamp, f1, f2, f3, f4, f5, f7) SELECT 1, type, id, data, 1, 0, name FROM zq_resources"
                       " ORDER BY type, id";
    if (!fReadWrite) {
        // Read-only, a first-layout file is not converted: its resources are seen through a
        // temporary copy in the new layout, which goes with the connection.
        if (!hasTable("zq_resources") || hasTable(table) || err != VE_OK)
            return err;
        std::string columns = "_zq_stamp INTEGER";
        for (const FieldDef& f : resources->fFields)
            if (!f.fDeleted)
                columns += ", " + SQLiteStoreColumnName(f.fNum) + " " + SQLiteStoreColumnDecl(f);
        err = _Exec(("CREATE TEMP TABLE " + table + "(" + columns + ")").c_str());
        if (err == VE_OK)
            err = _Exec(("INSERT INTO temp." + table + copy).c_str());
        return err;
    }
    err = _Exec("CREATE TABLE IF NOT EXISTS zq_sequences(table_num INTEGER PRIMARY KEY, next INTEGER)");
    if (err == VE_OK)
        err = SyncSchema(inStructure);
    if (err != VE_OK || !hasTable("zq_resources"))
        return err;
    // A file of the first layout kept its resources in a table of its own: they move into the
    // resource table in one transaction.
    err = _Exec("SAVEPOINT zq_convert");
    if (err == VE_OK)
        err = _Exec(("INSERT INTO " + table + copy).c_str());
    if (err == VE_OK)
        err = _Exec("DROP TABLE zq_resources");
    if (err == VE_OK)
        err = _Exec("RELEASE zq_convert");
    else
        sqlite3_exec(fDB, "ROLLBACK TO zq_convert; RELEASE zq_convert", nullptr, nullptr, nullptr);
    return err;
}

// Index names come from the table and field numbers, never from the caller's name.
static std::string SQLiteStoreKeyIndexName(const TableDef& inTable, const std::vector<sLONG>& inFields)
{
    std::string name = "xk" + std::to_string(inTable.fNum);
    for (sLONG f : inFields)
        name += "_" + std::to_string(f);
    return name;
}

VError VDBZqSQLiteStore::CreateKeyIndex(const TableDef& inTable, const std::vector<sLONG>& inFields, bool inUnique)
{
    if (!fReadWrite)
        return VE_OK;
    std::string columns;
    for (sLONG f : inFields)
        columns += (columns.empty() ? "" : ", ") + SQLiteStoreColumnName(f);
    std::string name = SQLiteStoreKeyIndexName(inTable, inFields);
    // An index of the other uniqueness is replaced; all or nothing, so that duplicate keys leave
    // the table as it was and the caller learns that the unique index could not be built.
    VError err = _Exec("SAVEPOINT zq_keyindex");
    if (err == VE_OK)
        err = _Exec(("DROP INDEX IF EXISTS " + name).c_str());
    if (err == VE_OK)
        err = _Exec((std::string(inUnique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + name + " ON " +
                     SQLiteStoreTableName(inTable.fNum) + "(" + columns + ")").c_str());
    if (err == VE_OK)
        err = _Exec("RELEASE zq_keyindex");
    else
        sqlite3_exec(fDB, "ROLLBACK TO zq_keyindex; RELEASE zq_keyindex", nullptr, nullptr, nullptr);
    return err;
}

VError VDBZqSQLiteStore::FindKeyIDs(const TableDef& inTable, const std::vector<sLONG>& inFields,
                                    const std::vector<const VValueSingle*>& inValues, std::vector<sLONG8>& outIDs,
                                    sLONG8 inLimit)
{
    std::string sql = "SELECT rowid FROM " + SQLiteStoreTableName(inTable.fNum) + " WHERE ";
    for (size_t i = 0; i < inFields.size(); ++i)
        sql += (i ? " AND " : "") + SQLiteStoreColumnName(inFields[i]) + " = ?";
    sql += " ORDER BY rowid";
    if (inLimit > 0)
        sql += " LIMIT " + std::to_string(inLimit);
    StSQLiteStatement stmt(*this, sql);
    for (size_t i = 0; stmt.IsValid() && i < inValues.size() && i < inFields.size(); ++i)
        stmt.Bind(int(i + 1), inValues[i]);
    return _CollectIDs(stmt, outIDs);
}

VError VDBZqSQLiteStore::CheckKeyValues(const TableDef& inTable, const std::vector<sLONG>& inFields, bool& outHasNull,
                                        bool& outHasDuplicate)
{
    outHasNull = outHasDuplicate = false;
    if (inFields.empty())
        return VE_OK;
    std::string columns, nulls;
    for (sLONG f : inFields) {
        columns += (columns.empty() ? "" : ", ") + SQLiteStoreColumnName(f);
        nulls += (nulls.empty() ? "" : " OR ") + SQLiteStoreColumnName(f) + " IS NULL";
    }
    const std::string table = SQLiteStoreTableName(inTable.fNum);
    // A table the data file does not hold yet (opened read-only since the table was added) has no rows.
    StSQLiteStatement exists(*this, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
    if (exists.FirstInteger(0) == 0)
        return exists.GetError();
    StSQLiteStatement nullRows(*this, "SELECT 1 FROM " + table + " WHERE " + nulls + " LIMIT 1");
    outHasNull = nullRows.FirstInteger(0) != 0;
    if (VError err = nullRows.GetError(); err != VE_OK)
        return err;
    // Rows with a null in the key are not grouped together: nulls are reported on their own.
    StSQLiteStatement equalRows(*this, "SELECT 1 FROM " + table + " WHERE NOT (" + nulls + ") GROUP BY " + columns +
                                               " HAVING count(*) > 1 LIMIT 1");
    outHasDuplicate = equalRows.FirstInteger(0) != 0;
    return equalRows.GetError();
}

VError VDBZqSQLiteStore::SyncSchema(const VDBZqStructure& inStructure)
{
    if (!fReadWrite)
        return VE_OK;
    VError err = VE_OK;
    for (sLONG n = 1; n <= inStructure.CountTables() && err == VE_OK; ++n) {
        const TableDef* table = inStructure.GetTable(n);
        if (table == nullptr)
            continue;
        std::string name = SQLiteStoreTableName(n);
        err = _Exec(("CREATE TABLE IF NOT EXISTS " + name + "(_zq_stamp INTEGER)").c_str());
        // Columns that the table lacks are added (a field added to the structure).
        std::vector<bool> present(size_t(table->CountFields()) + 1, false);
        if (err == VE_OK) {
            StSQLiteStatement info(*this, "PRAGMA table_info(" + name + ")", StSQLiteStatement::kOwn);
            while (info.Next()) {
                const char* col = reinterpret_cast<const char*>(sqlite3_column_text(info.Get(), 1));
                if (col && col[0] == 'f') {
                    long m = std::strtol(col + 1, nullptr, 10);
                    if (m >= 1 && m <= table->CountFields())
                        present[size_t(m)] = true;
                }
            }
            err = info.GetError();
        }
        for (const FieldDef& f : table->fFields) {
            if (err != VE_OK || f.fDeleted)
                continue;
            if (!present[size_t(f.fNum)])
                err = _Exec(("ALTER TABLE " + name + " ADD COLUMN " + SQLiteStoreColumnName(f.fNum) + " " +
                             SQLiteStoreColumnDecl(f)).c_str());
            if (err == VE_OK && f.fIndexed) {
                std::string index = "x" + std::to_string(n) + "_" + std::to_string(f.fNum);
                std::string create = std::string(f.fIndexUnique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") +
                                     " IF NOT EXISTS " + index + " ON " + name + "(" +
                                     SQLiteStoreColumnName(f.fNum) + ")";
                // An index that exists with the other uniqueness is built again: left as it is, a
                // unique index would go unenforced or a plain one would refuse equal keys. The
                // rebuild is all or nothing, so that duplicates leave the old index in place.
                int existing = -1;   // -1 none, else whether it is unique
                {
                    StSQLiteStatement list(*this, "PRAGMA index_list(" + name + ")", StSQLiteStatement::kOwn);
                    while (list.Next()) {
                        const char* idx = reinterpret_cast<const char*>(sqlite3_column_text(list.Get(), 1));
                        if (idx && index == idx)
                            existing = sqlite3_column_int(list.Get(), 2) != 0 ? 1 : 0;
                    }
                    err = list.GetError();
                }
                if (err != VE_OK)
                    continue;
                if (existing >= 0 && existing != (f.fIndexUnique ? 1 : 0)) {
                    err = _Exec("SAVEPOINT zq_reindex");
                    if (err == VE_OK)
                        err = _Exec(("DROP INDEX " + index).c_str());
                    if (err == VE_OK)
                        err = _Exec(create.c_str());
                    if (err == VE_OK)
                        err = _Exec("RELEASE zq_reindex");
                    else {
                        sqlite3_exec(fDB, "ROLLBACK TO zq_reindex; RELEASE zq_reindex", nullptr, nullptr, nullptr);
                    }
                } else {
                    err = _Exec(create.c_str());
                }
            }
        }
        if (err == VE_OK)
            err = _Exec(("INSERT OR IGNORE INTO zq_sequences VALUES(" + std::to_string(n) + ", 1)").c_str());
    }
    return err;
}

void VDBZqSQLiteStore::_Bind(sqlite3_stmt* inStmt, int inIndex, const VValueSingle* inValue)
{
    if (inValue == nullptr || inValue->IsNull()) {
        sqlite3_bind_null(inStmt, inIndex);
        return;
    }
    switch (inValue->GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT: sqlite3_bind_double(inStmt, inIndex, inValue->GetReal()); break;
        case VK_STRING: {
            auto* s = static_cast<const VString*>(inValue);
            sqlite3_bind_text16(inStmt, inIndex, s->GetCPointer(), int(s->GetLength() * 2), SQLITE_STATIC);
            break;
        }
        case VK_BLOB: {
            auto* b = dynamic_cast<const VBlobWithPtr*>(inValue);
            if (b)
                sqlite3_bind_blob(inStmt, inIndex, b->GetDataPtr() ? b->GetDataPtr() : "", int(b->GetSize()),
                                  SQLITE_STATIC);
            else {
                auto* blob = static_cast<const VBlob*>(inValue);
                std::vector<uBYTE> bytes(blob->GetSize());
                blob->GetData(bytes.data(), bytes.size());
                sqlite3_bind_blob(inStmt, inIndex, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case VK_TIME: sqlite3_bind_int64(inStmt, inIndex, static_cast<const VTime*>(inValue)->GetMilliseconds()); break;
        case VK_DURATION:
            sqlite3_bind_int64(inStmt, inIndex, static_cast<const VDuration*>(inValue)->ConvertToMilliseconds());
            break;
        default: sqlite3_bind_int64(inStmt, inIndex, inValue->GetLong8()); break;
    }
}

void VDBZqSQLiteStore::_ReadColumn(sqlite3_stmt* inStmt, int inColumn, VValueSingle& ioValue)
{
    if (sqlite3_column_type(inStmt, inColumn) == SQLITE_NULL) {
        ioValue.SetNull(true);
        return;
    }
    switch (ioValue.GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT: ioValue.FromReal(sqlite3_column_double(inStmt, inColumn)); break;
        case VK_STRING: {
            // Texts are kept as UTF-8: one of ASCII only is widened here, which costs less than
            // the library's own conversion; any other goes through the library.
            const unsigned char* utf8 = sqlite3_column_text(inStmt, inColumn);
            const int length = sqlite3_column_bytes(inStmt, inColumn);
            bool ascii = utf8 != nullptr;
            for (int i = 0; ascii && i < length; ++i)
                ascii = utf8[i] < 0x80;
            if (ascii) {
                // Straight into the value's own buffer, which it keeps from row to row.
                auto& text = static_cast<VString&>(ioValue);
                text.Clear();   // keeps a buffer of its own, lets go of a shared one
                UniChar* units = length > 0 ? text.GetCPointerForWrite(VIndex(length)) : nullptr;
                if (units != nullptr) {
                    for (int i = 0; i < length; ++i)
                        units[i] = UniChar(utf8[i]);
                    text.Validate(VIndex(length));
                }
            } else {
                const void* p = sqlite3_column_text16(inStmt, inColumn);
                int bytes = sqlite3_column_bytes16(inStmt, inColumn);
                static_cast<VString&>(ioValue).FromUniChars(static_cast<const UniChar*>(p), VIndex(bytes / 2));
            }
            ioValue.SetNull(false);
            break;
        }
        case VK_BLOB: {
            const void* p = sqlite3_column_blob(inStmt, inColumn);
            int bytes = sqlite3_column_bytes(inStmt, inColumn);
            static_cast<VBlob&>(ioValue).SetData(p, VSize(bytes));
            ioValue.SetNull(false);
            break;
        }
        case VK_TIME: static_cast<VTime&>(ioValue).FromMilliseconds(sqlite3_column_int64(inStmt, inColumn)); break;
        case VK_DURATION:
            static_cast<VDuration&>(ioValue).FromNbMilliseconds(sqlite3_column_int64(inStmt, inColumn));
            break;
        case VK_BOOLEAN: ioValue.FromBoolean(sqlite3_column_int64(inStmt, inColumn) != 0); break;
        default: ioValue.FromLong8(sqlite3_column_int64(inStmt, inColumn)); break;
    }
}

void VDBZqSQLiteStore::_ReadRow(sqlite3_stmt* inStmt, int inFirst, const TableDef& inTable, RowValues& outRow)
{
    // Every value is set below: the row's value objects are only made fit, not emptied first.
    outRow.resize(inTable.fFields.size());
    int col = inFirst;
    for (const FieldDef& f : inTable.fFields) {
        VValueSingle& value = FieldValueSlot(f, outRow[size_t(f.fNum - 1)]);
        if (f.fDeleted)
            value.SetNull(true);
        else
            _ReadColumn(inStmt, col++, value);
    }
}

std::string VDBZqSQLiteStore::_RowColumns(const TableDef& inTable) const
{
    std::string cols;
    for (const FieldDef& f : inTable.fFields)
        if (!f.fDeleted)
            cols += ", " + SQLiteStoreColumnName(f.fNum);
    return cols;
}

void VDBZqSQLiteStore::_BindRow(sqlite3_stmt* inStmt, int inFirst, const TableDef& inTable, const RowSource& inRow)
{
    int index = inFirst;
    if (inRow.fValues) {
        const RowValues& values = *inRow.fValues;
        for (const FieldDef& f : inTable.fFields)
            if (!f.fDeleted)
                _Bind(inStmt, index++, size_t(f.fNum - 1) < values.size() ? values[size_t(f.fNum - 1)].get() : nullptr);
        return;
    }
    // The packed values come in field order: walk them beside the fields. The bytes outlive the step.
    // The text buffers are all there before the first is bound: growing the list would move the
    // short texts held inside its strings under the parameters already bound.
    if (fTextBuffers.size() < size_t(inFirst) + inTable.fFields.size())
        fTextBuffers.resize(size_t(inFirst) + inTable.fFields.size());
    PackedRowReader reader(inRow.fPacked);
    PackedValue value;
    for (const FieldDef& f : inTable.fFields) {
        if (!reader.Next(value))
            value = PackedValue();
        if (f.fDeleted)
            continue;
        switch (value.fTag) {
            case PackedValue::kInteger: sqlite3_bind_int64(inStmt, index, value.fInteger); break;
            case PackedValue::kReal: sqlite3_bind_double(inStmt, index, value.fReal); break;
            case PackedValue::kText: {
                std::string& utf8 = fTextBuffers[size_t(index)];
                SQLiteStoreToUTF8(static_cast<const UniChar*>(value.fData), value.fSize, utf8);
                sqlite3_bind_text(inStmt, index, utf8.data(), int(utf8.size()), SQLITE_STATIC);
                break;
            }
            case PackedValue::kBlob:
                sqlite3_bind_blob(inStmt, index, value.fSize ? value.fData : "", int(value.fSize), SQLITE_STATIC);
                break;
            default: sqlite3_bind_null(inStmt, index); break;
        }
        ++index;
    }
}

VError VDBZqSQLiteStore::_InsertRow(const TableDef& inTable, sLONG8 inID, const RowSource& inRow, sLONG8 inStamp)
{
    // Inserts are the hot path of bulk loads: their statement is found by table, not by its text.
    VError err;
    auto cached = fInsertStatements.find(inTable.fNum);
    sqlite3_stmt* stmt = nullptr;
    if (cached != fInsertStatements.end() && SQLiteStoreSameFields(cached->second.fFields, inTable)) {
        stmt = cached->second.fStmt;
        sqlite3_reset(stmt);
    } else {
        std::string cols = "rowid, _zq_stamp" + _RowColumns(inTable);
        std::string marks = "?, ?";
        for (const FieldDef& f : inTable.fFields)
            if (!f.fDeleted)
                marks += ", ?";
        std::string sql = "INSERT INTO " + SQLiteStoreTableName(inTable.fNum) + "(" + cols + ") VALUES(" + marks + ")";
        stmt = _Prepare(sql, err);
        if (!stmt)
            return err;
        InsertStatement& entry = fInsertStatements[inTable.fNum];
        entry.fFields.clear();
        for (const FieldDef& f : inTable.fFields)
            if (!f.fDeleted)
                entry.fFields.push_back(f.fNum);
        entry.fStmt = stmt;
    }
    // Every parameter is bound again below: no need to clear the previous row's.
    sqlite3_bind_int64(stmt, 1, inID);
    sqlite3_bind_int64(stmt, 2, inStamp);
    _BindRow(stmt, 3, inTable, inRow);
    return _Step(stmt);
}

VError VDBZqSQLiteStore::_UpdateRow(const TableDef& inTable, sLONG8 inID, const RowSource& inRow, sLONG8 inStamp)
{
    std::string sql = "UPDATE " + SQLiteStoreTableName(inTable.fNum) + " SET _zq_stamp = ?";
    int count = 0;
    for (const FieldDef& f : inTable.fFields)
        if (!f.fDeleted) {
            sql += ", " + SQLiteStoreColumnName(f.fNum) + " = ?";
            ++count;
        }
    sql += " WHERE rowid = ?";
    VError err;
    {
        StSQLiteStatement stmt(*this, sql);
        if (!stmt.IsValid())
            return stmt.GetError();
        stmt.Bind(1, inStamp);
        _BindRow(stmt.Get(), 2, inTable, inRow);
        stmt.Bind(count + 2, inID);
        err = stmt.Run();
    }
    // A row the store lacks (written by a transaction after it was deleted) is inserted.
    if (err == VE_OK && sqlite3_changes(fDB) == 0)
        err = _InsertRow(inTable, inID, inRow, inStamp);
    return err;
}

VError VDBZqSQLiteStore::InsertPackedRows(const TableDef& inTable, const sLONG8* inIDs, const uBYTE* const* inRows,
                                          const sLONG8* inStamps, size_t inCount)
{
    size_t columns = 2;   // rowid and stamp
    for (const FieldDef& f : inTable.fFields)
        columns += f.fDeleted ? 0 : 1;
    size_t done = 0;
    // A table of very many fields would pass the parameter limit: its rows go one by one.
    if (columns * kSQLiteStoreBatchRows <= 32000 && inCount >= kSQLiteStoreBatchRows) {
        VError err;
        auto cached = fBatchInsertStatements.find(inTable.fNum);
        sqlite3_stmt* stmt = nullptr;
        if (cached != fBatchInsertStatements.end() && SQLiteStoreSameFields(cached->second.fFields, inTable)) {
            stmt = cached->second.fStmt;
        } else {
            std::string row = "(?";
            for (size_t c = 1; c < columns; ++c)
                row += ",?";
            row += ")";
            std::string sql = "INSERT INTO " + SQLiteStoreTableName(inTable.fNum) + "(rowid, _zq_stamp" +
                              _RowColumns(inTable) + ") VALUES" + row;
            for (size_t r = 1; r < kSQLiteStoreBatchRows; ++r)
                sql += "," + row;
            stmt = _Prepare(sql, err);
            if (!stmt)
                return err;
            InsertStatement& entry = fBatchInsertStatements[inTable.fNum];
            entry.fFields.clear();
            for (const FieldDef& f : inTable.fFields)
                if (!f.fDeleted)
                    entry.fFields.push_back(f.fNum);
            entry.fStmt = stmt;
        }
        // Every text buffer of the batch exists before the first is bound (see _BindRow).
        size_t parameters = columns * kSQLiteStoreBatchRows;
        if (fTextBuffers.size() < parameters + inTable.fFields.size() + 1)
            fTextBuffers.resize(parameters + inTable.fFields.size() + 1);
        for (; inCount - done >= kSQLiteStoreBatchRows; done += kSQLiteStoreBatchRows) {
            sqlite3_reset(stmt);
            for (size_t r = 0; r < kSQLiteStoreBatchRows; ++r) {
                int first = int(r * columns) + 1;
                sqlite3_bind_int64(stmt, first, inIDs[done + r]);
                sqlite3_bind_int64(stmt, first + 1, inStamps[done + r]);
                _BindRow(stmt, first + 2, inTable, RowSource{nullptr, inRows[done + r]});
            }
            if (err = _Step(stmt); err != VE_OK)
                return err;
        }
    }
    for (; done < inCount; ++done)
        if (VError err = _InsertRow(inTable, inIDs[done], RowSource{nullptr, inRows[done]}, inStamps[done]); err != VE_OK)
            return err;
    return VE_OK;
}

VError VDBZqSQLiteStore::InsertRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp)
{
    return _InsertRow(inTable, inID, RowSource{&inRow, nullptr}, inStamp);
}

VError VDBZqSQLiteStore::UpdateRow(const TableDef& inTable, sLONG8 inID, const RowValues& inRow, sLONG8 inStamp)
{
    return _UpdateRow(inTable, inID, RowSource{&inRow, nullptr}, inStamp);
}

VError VDBZqSQLiteStore::InsertPackedRow(const TableDef& inTable, sLONG8 inID, const uBYTE* inRow, sLONG8 inStamp)
{
    return _InsertRow(inTable, inID, RowSource{nullptr, inRow}, inStamp);
}

VError VDBZqSQLiteStore::UpdatePackedRow(const TableDef& inTable, sLONG8 inID, const uBYTE* inRow, sLONG8 inStamp)
{
    return _UpdateRow(inTable, inID, RowSource{nullptr, inRow}, inStamp);
}

VError VDBZqSQLiteStore::BeginBulkInsert(const TableDef& inTable, sLONG8 inNewRows)
{
    // Sorting the keys once and writing the index in order beats finding each key's place in it,
    // as soon as the new rows are the greater part; below a few thousand rows it makes no
    // difference worth a change of schema. The highest record number bounds the rows held.
    constexpr sLONG8 kMinimumRows = 4096;
    if (!fReadWrite || inNewRows < kMinimumRows || sqlite3_get_autocommit(fDB) != 0 || MaxID(inTable) > inNewRows)
        return VE_OK;
    std::vector<std::pair<std::string, std::string>> indexes;
    VError err;
    {
        StSQLiteStatement stmt(*this, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL");
        if (!stmt.IsValid())
            return stmt.GetError();
        std::string table = SQLiteStoreTableName(inTable.fNum);
        stmt.BindText(1, table.c_str());
        while (stmt.Next())
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(stmt.Get(), 1)));
        err = stmt.GetError();
    }
    for (const auto& index : indexes) {
        if (err != VE_OK)
            break;
        // The names are the generated x<table>_<field>: quoting is only a precaution.
        std::string quoted = "\"";
        for (char c : index.first)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += "\"";
        err = _Exec(("DROP INDEX " + quoted).c_str());
        if (err == VE_OK)
            fSetAsideIndexes.push_back(index);
    }
    return err;
}

VError VDBZqSQLiteStore::EndBulkInsert()
{
    // An index that fails to build stays listed, so that no commit can pass without it.
    while (!fSetAsideIndexes.empty()) {
        if (VError err = _Exec(fSetAsideIndexes.front().second.c_str()); err != VE_OK)
            return err;
        fSetAsideIndexes.erase(fSetAsideIndexes.begin());
    }
    return VE_OK;
}

VError VDBZqSQLiteStore::DeleteRow(const TableDef& inTable, sLONG8 inID)
{
    StSQLiteStatement stmt(*this, "DELETE FROM " + SQLiteStoreTableName(inTable.fNum) + " WHERE rowid = ?");
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.Bind(1, inID);
    return stmt.Run();
}

VError VDBZqSQLiteStore::DeleteAllRows(const TableDef& inTable)
{
    return _Exec(("DELETE FROM " + SQLiteStoreTableName(inTable.fNum)).c_str());
}

VError VDBZqSQLiteStore::LoadRow(const TableDef& inTable, sLONG8 inID, RowValues& outRow, sLONG8& outStamp,
                                 bool& outFound)
{
    StSQLiteStatement stmt(*this, "SELECT _zq_stamp" + _RowColumns(inTable) + " FROM " +
                                      SQLiteStoreTableName(inTable.fNum) + " WHERE rowid = ?");
    outFound = false;
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.Bind(1, inID);
    if (stmt.Next()) {
        outFound = true;
        outStamp = sqlite3_column_int64(stmt.Get(), 0);
        _ReadRow(stmt.Get(), 1, inTable, outRow);
    }
    return stmt.GetError();
}

VError VDBZqSQLiteStore::LoadRows(const TableDef& inTable, const std::vector<sLONG8>& inIDs,
                                  const std::function<void(sLONG8, RowValues&, sLONG8)>& inEach)
{
    // Batches of a fixed size reuse one cached statement; the last batch repeats its final number
    // to fill the places it does not need. A batch of consecutive numbers (the records of a table
    // in their order, the common case) is read as a range, one walk of the table instead of a
    // search for each number.
    constexpr size_t kBatch = 100;
    if (inIDs.empty())
        return VE_OK;
    const std::string select =
        "SELECT rowid, _zq_stamp" + _RowColumns(inTable) + " FROM " + SQLiteStoreTableName(inTable.fNum) + " WHERE rowid ";
    std::string sql = select + "IN (?";
    for (size_t i = 1; i < kBatch; ++i)
        sql += ",?";
    sql += ")";
    const std::string range = select + "BETWEEN ? AND ?";
    VError err = VE_OK;
    RowValues row;
    for (size_t start = 0; start < inIDs.size() && err == VE_OK; start += kBatch) {
        const size_t count = std::min(kBatch, inIDs.size() - start);
        bool consecutive = true;
        for (size_t i = 1; i < count && consecutive; ++i)
            consecutive = inIDs[start + i] == inIDs[start + i - 1] + 1;
        StSQLiteStatement stmt(*this, consecutive ? range : sql);
        if (!stmt.IsValid())
            return stmt.GetError();
        if (consecutive) {
            stmt.Bind(1, inIDs[start]);
            stmt.Bind(2, inIDs[start + count - 1]);
        } else {
            for (size_t i = 0; i < kBatch; ++i)
                stmt.Bind(int(i + 1), inIDs[std::min(start + i, inIDs.size() - 1)]);
        }
        while (stmt.Next()) {
            _ReadRow(stmt.Get(), 2, inTable, row);
            inEach(sqlite3_column_int64(stmt.Get(), 0), row, sqlite3_column_int64(stmt.Get(), 1));
        }
        err = stmt.GetError();
    }
    return err;
}

VError VDBZqSQLiteStore::ScanRows(const TableDef& inTable, const std::function<bool(sLONG8, RowValues&)>& inEach)
{
    // A statement of its own: the callback may use the cached ones.
    StSQLiteStatement stmt(*this, "SELECT rowid" + _RowColumns(inTable) + " FROM " + SQLiteStoreTableName(inTable.fNum) +
                                      " ORDER BY rowid",
                           StSQLiteStatement::kOwn);
    RowValues row;
    while (stmt.Next()) {
        _ReadRow(stmt.Get(), 1, inTable, row);
        if (!inEach(sqlite3_column_int64(stmt.Get(), 0), row))
            break;
    }
    return stmt.GetError();
}

VError VDBZqSQLiteStore::ScanColumn(const TableDef& inTable, const FieldDef& inField,
                                    const std::function<void(sLONG8, VValueSingle&)>& inEach)
{
    // The table itself, not an index of the field that holds the same values in another order.
    StSQLiteStatement stmt(*this, "SELECT rowid, " + SQLiteStoreColumnName(inField.fNum) + " FROM " +
                                      SQLiteStoreTableName(inTable.fNum) + " NOT INDEXED ORDER BY rowid",
                           StSQLiteStatement::kOwn);
    std::unique_ptr<VValueSingle> value(NewFieldValue(inField));
    while (stmt.Next()) {
        _ReadColumn(stmt.Get(), 1, *value);
        inEach(sqlite3_column_int64(stmt.Get(), 0), *value);
    }
    return stmt.GetError();
}

VError VDBZqSQLiteStore::AllIDs(const TableDef& inTable, std::vector<sLONG8>& outIDs)
{
    // Every record number of a table (a selection of all records) is the hot case: the numbers
    // are gathered by an aggregate inside one step rather than one step each, which costs more
    // than reading them. Left to itself, SQLite would read them from the smallest index and sort
    // them; the table gives them in order.
    outIDs.clear();
    // A table without gaps (count = last - first + 1, the common case) holds every number from
    // the first to the last: counting its rows walks its pages, not each row.
    {
        // Each in a query of its own, which the library answers without reading every row.
        const std::string table = SQLiteStoreTableName(inTable.fNum);
        StSQLiteStatement bounds(*this, "SELECT (SELECT count(*) FROM " + table + "), (SELECT min(rowid) FROM " + table +
                                            "), (SELECT max(rowid) FROM " + table + ")");
        if (!bounds.IsValid())
            return bounds.GetError();
        if (bounds.Next()) {
            const sLONG8 count = sqlite3_column_int64(bounds.Get(), 0);
            const sLONG8 first = sqlite3_column_int64(bounds.Get(), 1);
            const sLONG8 last = sqlite3_column_int64(bounds.Get(), 2);
            if (count == 0)
                return VE_OK;
            if (last - first + 1 == count) {
                outIDs.resize(size_t(count));
                std::iota(outIDs.begin(), outIDs.end(), first);
                return VE_OK;
            }
        } else if (bounds.GetError() != VE_OK) {
            return bounds.GetError();
        }
    }
    StSQLiteStatement stmt(*this, "SELECT zq_collect(rowid, ?1) FROM " + SQLiteStoreTableName(inTable.fNum) + " NOT INDEXED");
    if (!stmt.IsValid())
        return stmt.GetError();
    sqlite3_bind_pointer(stmt.Get(), 1, &outIDs, kSQLiteStoreIDsPointer, nullptr);
    VError err = stmt.Run();
    if (err != VE_OK)
        outIDs.clear();
    else if (!std::is_sorted(outIDs.begin(), outIDs.end()))
        std::sort(outIDs.begin(), outIDs.end());
    return err;
}

VError VDBZqSQLiteStore::SumColumn(const TableDef& inTable, const FieldDef& inField, int inParts, sLONG8& outCount,
                                   double& outSum, double& outSumSquares)
{
    std::string col = SQLiteStoreColumnName(inField.fNum);
    std::string parts = ((inParts & kSumCount) ? "count(" + col + ")" : "0") + ", " +
                        ((inParts & kSumValues) ? "zq_sum(" + col + ")" : "0") + ", " +
                        ((inParts & kSumSquares) ? "zq_sum_squares(" + col + ")" : "0");
    StSQLiteStatement stmt(*this, "SELECT " + parts + " FROM " + SQLiteStoreTableName(inTable.fNum) + " NOT INDEXED");
    outCount = 0;
    outSum = outSumSquares = 0;
    if (stmt.Next()) {
        outCount = sqlite3_column_int64(stmt.Get(), 0);
        outSum = sqlite3_column_double(stmt.Get(), 1);
        outSumSquares = sqlite3_column_double(stmt.Get(), 2);
    }
    return stmt.GetError();
}

sLONG8 VDBZqSQLiteStore::CountRows(const TableDef& inTable)
{
    StSQLiteStatement stmt(*this, "SELECT count(*) FROM " + SQLiteStoreTableName(inTable.fNum));
    return stmt.FirstInteger(0);
}

sLONG8 VDBZqSQLiteStore::MaxID(const TableDef& inTable)
{
    StSQLiteStatement stmt(*this, "SELECT max(rowid) FROM " + SQLiteStoreTableName(inTable.fNum));
    return stmt.FirstInteger(0);
}

VError VDBZqSQLiteStore::FindIDs(const TableDef& inTable, const FieldDef& inField, const VValueSingle& inValue,
                                 std::vector<sLONG8>& outIDs, sLONG8 inLimit)
{
    std::string sql = "SELECT rowid FROM " + SQLiteStoreTableName(inTable.fNum) + " WHERE " +
                      SQLiteStoreColumnName(inField.fNum) + " = ? ORDER BY rowid";
    if (inLimit > 0)
        sql += " LIMIT " + std::to_string(inLimit);
    StSQLiteStatement stmt(*this, sql);
    if (stmt.IsValid())
        stmt.Bind(1, &inValue);
    return _CollectIDs(stmt, outIDs);
}

VError VDBZqSQLiteStore::IDsInKeyOrder(const TableDef& inTable, const FieldDef& inField, bool inAscending,
                                       std::vector<sLONG8>& outIDs)
{
    std::string col = SQLiteStoreColumnName(inField.fNum);
    StSQLiteStatement stmt(*this, "SELECT rowid FROM " + SQLiteStoreTableName(inTable.fNum) + " ORDER BY " + col +
                                      (inAscending ? " ASC" : " DESC") + ", rowid");
    return _CollectIDs(stmt, outIDs);
}

VError VDBZqSQLiteStore::GetSequence(sLONG inTable, sLONG8& outNext)
{
    StSQLiteStatement stmt(*this, "SELECT next FROM zq_sequences WHERE table_num = ?");
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.Bind(1, inTable);
    outNext = stmt.FirstInteger(1);
    return stmt.GetError();
}

VError VDBZqSQLiteStore::SetSequence(sLONG inTable, sLONG8 inNext)
{
    StSQLiteStatement stmt(*this, "INSERT OR REPLACE INTO zq_sequences VALUES(?, ?)");
    if (!stmt.IsValid())
        return stmt.GetError();
    stmt.Bind(1, inTable);
    stmt.Bind(2, inNext);
    return stmt.Run();
}

bool VDBZqSQLiteStore::_TermToSQL(const TableDef& inTable, const QueryTerm& inTerm, std::string& ioSQL,
                                  std::vector<const VValueSingle*>& ioParams)
{
    if (inTerm.fKind != QueryTerm::kCriterion || inTerm.fTable != inTable.fNum)
        return false;
    const FieldDef* field = inTable.GetField(inTerm.fField);
    if (field == nullptr)
        return false;
    std::string col = SQLiteStoreColumnName(field->fNum);
    uWORD kind = field->GetValueKind();
    bool text = kind == VK_STRING;
    const char* collate = text && inTerm.fDiacritical ? " COLLATE zqd" : "";
    const char* diacritical = inTerm.fDiacritical ? "1" : "0";
    switch (inTerm.fComparison) {
        case DBZq_IsNull: ioSQL += col + " IS NULL"; return true;
        case DBZq_IsNotNull: ioSQL += col + " IS NOT NULL"; return true;
        default: break;
    }
    if (kind == VK_BLOB || inTerm.fValue == nullptr)
        return false;
    if (inTerm.fValue->IsNull()) {
        ioSQL += "0";   // a comparison with a null value holds for no record
        return true;
    }
    const char* op = nullptr;
    switch (inTerm.fComparison) {
        case DBZq_Equal: op = " = "; break;
        case DBZq_NotEqual: op = " <> "; break;
        case DBZq_EqualLike:
        case DBZq_NotEqualLike: {
            bool like = false;
            if (text) {
                auto* pattern = static_cast<const VString*>(inTerm.fValue.get());
                like = pattern->FindUniChar(fComparator->GetWildChar()) > 0;
            }
            if (like) {
                ioSQL += std::string(inTerm.fComparison == DBZq_EqualLike ? "" : "NOT ") + "zq_like(" + col + ", ?, " +
                         diacritical + ")";
                ioParams.push_back(inTerm.fValue.get());
                return true;
            }
            op = inTerm.fComparison == DBZq_EqualLike ? " = " : " <> ";
            break;
        }
        case DBZq_Greater: op = " > "; break;
        case DBZq_GreaterOrEqual: op = " >= "; break;
        case DBZq_Lower: op = " < "; break;
        case DBZq_LowerOrEqual: op = " <= "; break;
        case DBZq_ContainsKeyword:
            if (!text)
                return false;
            ioSQL += "zq_keyword(" + col + ", ?, " + diacritical + ")";
            ioParams.push_back(inTerm.fValue.get());
            return true;
        default: return false;
    }
    ioSQL += col + collate + op + "?";
    ioParams.push_back(inTerm.fValue.get());
    return true;
}

bool VDBZqSQLiteStore::_NodeToSQL(const TableDef& inTable, const QueryNode& inNode, std::string& ioSQL,
                                  std::vector<const VValueSingle*>& ioParams)
{
    if (inNode.fOp == QueryNode::kTerm)
        return _TermToSQL(inTable, *inNode.fTerm, ioSQL, ioParams);
    ioSQL += "(";
    if (!_NodeToSQL(inTable, *inNode.fLeft, ioSQL, ioParams))
        return false;
    // A comparison on a null column gives NULL: under NOT it must still count as false.
    ioSQL += inNode.fOp == QueryNode::kAnd ? ") AND (" : (inNode.fOp == QueryNode::kOr ? ") OR (" : ") AND NOT coalesce((");
    if (!_NodeToSQL(inTable, *inNode.fRight, ioSQL, ioParams))
        return false;
    ioSQL += inNode.fOp == QueryNode::kExcept ? "), 0)" : ")";
    return true;
}

bool VDBZqSQLiteStore::CanRunQuery(const TableDef& inTable, const QueryNode& inTree)
{
    std::string sql;
    std::vector<const VValueSingle*> params;
    return _NodeToSQL(inTable, inTree, sql, params);
}

VError VDBZqSQLiteStore::RunQuery(const TableDef& inTable, const QueryNode& inTree, std::vector<sLONG8>& outIDs)
{
    std::string where;
    std::vector<const VValueSingle*> params;
    if (!_NodeToSQL(inTable, inTree, where, params))
        return vThrowError(VE_DBZQ_BAD_QUERY);
    StSQLiteStatement stmt(*this, "SELECT rowid FROM " + SQLiteStoreTableName(inTable.fNum) + " WHERE " + where +
                                      " ORDER BY rowid");
    for (size_t i = 0; stmt.IsValid() && i < params.size(); ++i)
        stmt.Bind(int(i + 1), params[i]);
    return _CollectIDs(stmt, outIDs);
}

}  // namespace dbzq
