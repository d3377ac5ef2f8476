// The raw data file: checks of the SQLite file and of our own tables, and compaction checked against the source.
#include "platform/dbzq/maintenance/VDBZqRawDataFile.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/maintenance/IDBZq_DataToolsIntf.h"
#include "platform/dbzq/maintenance/VDBZqJournalParser.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

namespace {

int RawCollate(void* inArg, int inLen1, const void* inText1, int inLen2, const void* inText2, bool inDiacritical)
{
    auto* comparator = static_cast<const VDBZqComparator*>(inArg);
    return comparator->CompareTexts(static_cast<const UniChar*>(inText1), inLen1 / 2,
                                    static_cast<const UniChar*>(inText2), inLen2 / 2, inDiacritical);
}
int RawCollateZq(void* a, int l1, const void* t1, int l2, const void* t2) { return RawCollate(a, l1, t1, l2, t2, false); }
int RawCollateZqd(void* a, int l1, const void* t1, int l2, const void* t2) { return RawCollate(a, l1, t1, l2, t2, true); }

// Opens an engine file with our collations, read-only unless asked otherwise.
int RawOpen(const std::string& inPath, const VDBZqComparator* inComparator, bool inWrite, sqlite3** outDB)
{
    *outDB = nullptr;
    if (inPath.empty())
        return SQLITE_CANTOPEN;   // an empty name would be a private temporary database
    int flags = SQLITE_OPEN_NOMUTEX | (inWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    int rc = sqlite3_open_v2(inPath.c_str(), outDB, flags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(*outDB, 1);
    sqlite3_busy_timeout(*outDB, 2000);
    void* arg = const_cast<VDBZqComparator*>(inComparator);
    sqlite3_create_collation_v2(*outDB, "zq", SQLITE_UTF16, arg, RawCollateZq, nullptr);
    sqlite3_create_collation_v2(*outDB, "zqd", SQLITE_UTF16, arg, RawCollateZqd, nullptr);
    return SQLITE_OK;
}

// One prepared statement, finalised on scope exit.
class StRawStatement {
public:
    StRawStatement(sqlite3* inDB, const std::string& inSQL)
    {
        if (inDB == nullptr || sqlite3_prepare_v2(inDB, inSQL.c_str(), int(inSQL.size()), &fStmt, nullptr) != SQLITE_OK)
            fStmt = nullptr;
    }
    ~StRawStatement() { sqlite3_finalize(fStmt); }
    StRawStatement(const StRawStatement&) = delete;
    StRawStatement& operator=(const StRawStatement&) = delete;
    bool IsOK() const { return fStmt != nullptr; }
    bool Row() { return fStmt && sqlite3_step(fStmt) == SQLITE_ROW; }
    sqlite3_stmt* Get() const { return fStmt; }
    std::string Text(int inColumn) const
    {
        const unsigned char* t = sqlite3_column_text(fStmt, inColumn);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }

private:
    sqlite3_stmt* fStmt = nullptr;
};

std::string RawTableName(sLONG inTable) { return "t" + std::to_string(inTable); }
std::string RawColumnName(sLONG inField) { return "f" + std::to_string(inField); }
std::string RawIndexName(sLONG inTable, sLONG inField)
{
    return "x" + std::to_string(inTable) + "_" + std::to_string(inField);
}

// The storage class a field's values must have (nulls aside).
int RawStorageClass(const FieldDef& inField)
{
    switch (inField.GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT: return SQLITE_FLOAT;
        case VK_STRING: return SQLITE_TEXT;
        case VK_BLOB: return SQLITE_BLOB;
        default: return SQLITE_INTEGER;
    }
}

const char* RawProblemTypeText(sLONG inType)
{
    switch (inType) {
        case DBZq_Problem_FileDamaged: return "Damaged file";
        case DBZq_Problem_FileIdentity: return "File identity";
        case DBZq_Problem_TableMissing: return "Missing table";
        case DBZq_Problem_ColumnMissing: return "Missing field";
        case DBZq_Problem_RecordDamaged: return "Damaged record";
        case DBZq_Problem_NullNotAllowed: return "Null value not allowed";
        case DBZq_Problem_DuplicatedKey: return "Duplicated value";
        case DBZq_Problem_IndexMissing: return "Missing index";
        case DBZq_Problem_IndexDamaged: return "Damaged index";
        case DBZq_Problem_SequenceBehind: return "Sequence number";
        case DBZq_Problem_NameWithDot: return "Name with a dot";
        default: return "Problem";
    }
}

// Collects what one check finds: the first problem's error, or the feedback's own when it stops us.
struct RawCheckOutcome {
    VError fFirst = VE_OK;
    VError fStop = VE_OK;
    bool Stopped() const { return fStop != VE_OK; }
    VError Result() const { return fStop != VE_OK ? fStop : fFirst; }
};

// The structure as the raw file sees it: the indexed fields numbered from 1.
struct RawIndexRef {
    sLONG fTable;
    sLONG fField;
};

class VDBZqRawDataFileImpl : public CDBZqRawDataFile {
public:
    VDBZqRawDataFileImpl(VDBZqBaseImpl* inBase, std::string inPath, bool inStructureMode)
        : fBase(inBase), fPath(std::move(inPath)), fStructureMode(inStructureMode)
    {
        fBase->Retain();
        const VDBZqStructure& s = fBase->GetStructure();
        for (sLONG t = 1; t <= s.CountTables(); ++t)
            if (const TableDef* table = s.GetTable(t))
                for (const FieldDef& f : table->fFields)
                    if (!f.fDeleted && f.fIndexed)
                        fIndexes.push_back({t, f.fNum});
    }

    VError Open()
    {
        int rc = RawOpen(fPath, &fBase->GetComparator(), false, &fDB);
        if (rc != SQLITE_OK)
            return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, VString(fPath.c_str()));
        // Read the identity first: a foreign file is refused before anything else reads it.
        StRawStatement magic(fDB, "SELECT value FROM zq_meta WHERE key = 'magic'");
        std::string expected = fStructureMode ? "zq-structure" : "zq-data";
        if (!magic.Row() || magic.Text(0) != expected)
            return vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, VString(fPath.c_str()));
        return VE_OK;
    }

    VError VerifyAll(IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckStruct_DataSegs(IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckStruct_Elems(IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckStruct_RecordsAndIndexes(IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckData(IDBZq_DataToolsIntf* inFeedback) override;
    VError CountTables(std::vector<sLONG>& outTables, IDBZq_DataToolsIntf* inFeedback) override;
    VError GetTableName(sLONG inTable, VString& outName, IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckTable(sLONG inTable, IDBZq_DataToolsIntf* inFeedback) override;
    VError GetTableIndexes(sLONG inTable, std::vector<sLONG>& outIndexes, IDBZq_DataToolsIntf* inFeedback) override;
    VError GetFieldInfo(sLONG inTable, sLONG inField, VString& outName, sLONG& outType, std::vector<sLONG>& outIndexes,
                        IDBZq_DataToolsIntf* inFeedback) override;
    VError GetIndexInfo(sLONG inIndex, VString& outName, sLONG& outTable, sLONG& outField,
                        IDBZq_DataToolsIntf* inFeedback) override;
    VError CheckData_OneIndex(sLONG inIndex, IDBZq_DataToolsIntf* inFeedback) override;
    bool CanBeCompacted(IDBZq_DataToolsIntf* inFeedback, VError* outErr) override;
    VError CompactInto(CDBZqBase* inDestination, IDBZq_DataToolsIntf* inFeedback, bool inStopOnProblem,
                       bool inKeepRecordNumbers, bool inWithData, bool inUnused) override;
    VIntlMgr* GetIntlMgr() const override { return fBase->GetIntlMgr(); }

    VError CompactTo(const std::string& inTarget, IDBZq_DataToolsIntf* inFeedback, bool inStopOnProblem,
                     bool inForgetJournal);

protected:
    ~VDBZqRawDataFileImpl() override
    {
        sqlite3_close_v2(fDB);
        fBase->Release();
    }

private:
    void _Problem(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback, sLONG inType, VError inError,
                  sLONG inLevel, const std::string& inText, sLONG inTable = 0, sLONG8 inRecord = -1, sLONG inField = 0);
    bool _Progress(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback, sLONG8 inCurrent, sLONG8 inMax);
    void _Integrity(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback, const char* inPragma,
                    const std::string& inOnlyAbout);
    bool _StructureMatches();
    bool _HasSQLObject(const char* inType, const std::string& inName);
    const TableDef* _Table(sLONG inTable) const { return fBase->GetStructure().GetTable(inTable); }
    VError _VerifyCopy(const std::string& inCopy, std::string& outWhy);

    VDBZqBaseImpl* fBase;   // one reference: structure and collation
    std::string fPath;
    bool fStructureMode;
    sqlite3* fDB = nullptr;
    std::vector<RawIndexRef> fIndexes;
};

void VDBZqRawDataFileImpl::_Problem(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback, sLONG inType,
                                    VError inError, sLONG inLevel, const std::string& inText, sLONG inTable,
                                    sLONG8 inRecord, sLONG inField)
{
    if (inLevel == DBZq_Problem_Error && ioOutcome.fFirst == VE_OK)
        ioOutcome.fFirst = inError;
    if (inFeedback == nullptr || ioOutcome.Stopped())
        return;
    ioOutcome.fStop = DBZqReportProblem(*inFeedback, inType, inError, inLevel, inText, inTable, inRecord, inField);
}

bool VDBZqRawDataFileImpl::_Progress(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback, sLONG8 inCurrent,
                                     sLONG8 inMax)
{
    if (inFeedback && !ioOutcome.Stopped())
        ioOutcome.fStop = inFeedback->Progress(inCurrent, inMax);
    return !ioOutcome.Stopped();
}

void VDBZqRawDataFileImpl::_Integrity(RawCheckOutcome& ioOutcome, IDBZq_DataToolsIntf* inFeedback,
                                      const char* inPragma, const std::string& inOnlyAbout)
{
    StRawStatement check(fDB, inPragma);
    if (!check.IsOK()) {
        _Problem(ioOutcome, inFeedback, DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                 sqlite3_errmsg(fDB));
        return;
    }
    while (!ioOutcome.Stopped()) {
        int rc = sqlite3_step(check.Get());
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                _Problem(ioOutcome, inFeedback, DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE,
                         DBZq_Problem_Error, sqlite3_errmsg(fDB));
            break;
        }
        std::string line = check.Text(0);
        if (line == "ok")
            continue;
        if (!inOnlyAbout.empty() && line.find(inOnlyAbout) == std::string::npos)
            continue;
        bool aboutIndex = line.find("index x") != std::string::npos;
        _Problem(ioOutcome, inFeedback, aboutIndex ? DBZq_Problem_IndexDamaged : DBZq_Problem_FileDamaged,
                 aboutIndex ? VE_DBZQ_INDEX_DAMAGED : VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error, line);
    }
}

bool VDBZqRawDataFileImpl::_HasSQLObject(const char* inType, const std::string& inName)
{
    StRawStatement q(fDB, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
    if (!q.IsOK())
        return false;
    sqlite3_bind_text(q.Get(), 1, inType, -1, SQLITE_STATIC);
    sqlite3_bind_text(q.Get(), 2, inName.c_str(), -1, SQLITE_STATIC);
    return q.Row();
}

bool VDBZqRawDataFileImpl::_StructureMatches()
{
    StRawStatement q(fDB, fStructureMode ? "SELECT value FROM zq_meta WHERE key = 'uuid'"
                                         : "SELECT value FROM zq_meta WHERE key = 'structure_uuid'");
    if (!q.Row() || sqlite3_column_bytes(q.Get(), 0) != int(VUUID::kSize))
        return false;
    VUUID id;
    fBase->GetUUID(id);
    return std::memcmp(sqlite3_column_blob(q.Get(), 0), id.GetBytes(), VUUID::kSize) == 0;
}

VError VDBZqRawDataFileImpl::CheckStruct_DataSegs(IDBZq_DataToolsIntf* inFeedback)
{
    RawCheckOutcome outcome;
    _Integrity(outcome, inFeedback, "PRAGMA quick_check", std::string());
    return outcome.Result();
}

VError VDBZqRawDataFileImpl::CheckStruct_Elems(IDBZq_DataToolsIntf* inFeedback)
{
    RawCheckOutcome outcome;
    StRawStatement version(fDB, "SELECT value FROM zq_meta WHERE key = 'version'");
    if (!version.Row() || sqlite3_column_int(version.Get(), 0) != 1)
        _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_STRUCTURE_MISMATCH, DBZq_Problem_Error,
                 "The file is of another version.");
    StRawStatement uuid(fDB, "SELECT value FROM zq_meta WHERE key = 'uuid'");
    if (!uuid.Row() || sqlite3_column_bytes(uuid.Get(), 0) != int(VUUID::kSize))
        _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                 "The file has no identifier.");
    if (!_StructureMatches())
        _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_STRUCTURE_MISMATCH, DBZq_Problem_Error,
                 fStructureMode ? "The structure file is not the one opened."
                                : "The data file belongs to another structure.");
    // Where the language reads "a.b" as a member access, a name with a dot cannot be written.
    if (inFeedback && !inFeedback->AcceptDotsInTableAndFieldNames()) {
        const VDBZqStructure& s = fBase->GetStructure();
        auto hasDot = [](const VString& inName) { return inName.ToUTF8().find('.') != std::string::npos; };
        for (sLONG t = 1; t <= s.CountTables() && !outcome.Stopped(); ++t) {
            const TableDef* table = s.GetTable(t);
            if (table == nullptr)
                continue;
            if (hasDot(table->fName))
                _Problem(outcome, inFeedback, DBZq_Problem_NameWithDot, VE_DBZQ_BAD_NAME, DBZq_Problem_Warning,
                         "The name of table " + table->fName.ToUTF8() + " holds a dot.", t);
            for (const FieldDef& f : table->fFields)
                if (!f.fDeleted && hasDot(f.fName))
                    _Problem(outcome, inFeedback, DBZq_Problem_NameWithDot, VE_DBZQ_BAD_NAME, DBZq_Problem_Warning,
                             "The name of field " + table->fName.ToUTF8() + "." + f.fName.ToUTF8() + " holds a dot.",
                             t, -1, f.fNum);
        }
    }
    if (fStructureMode) {
        StRawStatement description(fDB, "SELECT value FROM zq_meta WHERE key = 'description'");
        if (!description.Row() || sqlite3_column_type(description.Get(), 0) != SQLITE_BLOB)
            _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                     "The structure file holds no structure description.");
        // The resource table of the structure base ("Resources", table 1), or the first layout's.
        if (!_HasSQLObject("table", "t1") && !_HasSQLObject("table", "zq_resources"))
            _Problem(outcome, inFeedback, DBZq_Problem_TableMissing, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                     "The structure file has no resource table.");
        return outcome.Result();
    }
    if (!_HasSQLObject("table", "zq_sequences")) {
        _Problem(outcome, inFeedback, DBZq_Problem_TableMissing, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                 "The data file has no sequence table.");
        return outcome.Result();
    }
    // Every sequence row belongs to a table of the structure and counts from 1 at least.
    StRawStatement sequences(fDB, "SELECT table_num, next FROM zq_sequences ORDER BY table_num");
    while (!outcome.Stopped() && sequences.Row()) {
        sLONG table = sqlite3_column_int(sequences.Get(), 0);
        sLONG8 next = sqlite3_column_int64(sequences.Get(), 1);
        if (sqlite3_column_type(sequences.Get(), 1) != SQLITE_INTEGER || next < 1)
            _Problem(outcome, inFeedback, DBZq_Problem_SequenceBehind, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Error,
                     "The next sequence number of table " + std::to_string(table) + " is not valid.", table);
    }
    if (outcome.fFirst == VE_DBZQ_STRUCTURE_MISMATCH)
        return outcome.fStop != VE_OK ? outcome.fStop : VE_DBZQ_STRUCTURE_MISMATCH;
    return outcome.Result();
}

VError VDBZqRawDataFileImpl::CheckStruct_RecordsAndIndexes(IDBZq_DataToolsIntf* inFeedback)
{
    RawCheckOutcome outcome;
    if (!_StructureMatches()) {
        // The data cannot be read through a structure that is not its own.
        _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_STRUCTURE_MISMATCH, DBZq_Problem_Error,
                 "The data file belongs to another structure.");
        return outcome.fStop != VE_OK ? outcome.fStop : VE_DBZQ_STRUCTURE_MISMATCH;
    }
    if (!fStructureMode) {
        const VDBZqStructure& s = fBase->GetStructure();
        for (sLONG t = 1; t <= s.CountTables() && !outcome.Stopped(); ++t) {
            const TableDef* table = s.GetTable(t);
            if (table == nullptr)
                continue;
            std::string name = RawTableName(t);
            if (!_HasSQLObject("table", name)) {
                // The next read-write opening makes its place: a warning, not damage.
                _Problem(outcome, inFeedback, DBZq_Problem_TableMissing, VE_DBZQ_TABLE_NOT_IN_DATA,
                         DBZq_Problem_Warning, "The data file has no place yet for table " + table->fName.ToUTF8() + ".",
                         t);
                continue;
            }
            std::set<std::string> columns;
            StRawStatement info(fDB, "PRAGMA table_info(" + name + ")");
            while (info.Row())
                columns.insert(info.Text(1));
            for (const FieldDef& f : table->fFields) {
                if (f.fDeleted)
                    continue;
                if (!columns.count(RawColumnName(f.fNum)))
                    _Problem(outcome, inFeedback, DBZq_Problem_ColumnMissing, VE_DBZQ_TABLE_NOT_IN_DATA,
                             DBZq_Problem_Warning,
                             "The data file has no place yet for field " + table->fName.ToUTF8() + "." +
                                 f.fName.ToUTF8() + ".",
                             t, -1, f.fNum);
                else if (f.fIndexed && !_HasSQLObject("index", RawIndexName(t, f.fNum)))
                    _Problem(outcome, inFeedback, DBZq_Problem_IndexMissing, VE_DBZQ_INDEX_MISSING, DBZq_Problem_Error,
                             "The index of field " + table->fName.ToUTF8() + "." + f.fName.ToUTF8() + " is missing.",
                             t, -1, f.fNum);
            }
        }
    }
    if (!outcome.Stopped())
        _Integrity(outcome, inFeedback, "PRAGMA integrity_check", std::string());
    return outcome.Result();
}

VError VDBZqRawDataFileImpl::CheckData(IDBZq_DataToolsIntf* inFeedback)
{
    RawCheckOutcome outcome;
    if (fStructureMode)
        return VE_OK;
    const VDBZqStructure& s = fBase->GetStructure();
    for (sLONG t = 1; t <= s.CountTables() && !outcome.Stopped(); ++t) {
        const TableDef* table = s.GetTable(t);
        if (table == nullptr || !_HasSQLObject("table", RawTableName(t)))
            continue;
        std::string name = RawTableName(t);
        StRawStatement bad(fDB, "SELECT count(*) FROM " + name + " WHERE rowid < 1");
        if (bad.Row() && sqlite3_column_int64(bad.Get(), 0) > 0)
            _Problem(outcome, inFeedback, DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Error,
                     "Table " + table->fName.ToUTF8() + " holds records with numbers below 1.", t);
        // The next sequence number must lie beyond every number already given out.
        sLONG8 next = 1;
        StRawStatement seq(fDB, "SELECT next FROM zq_sequences WHERE table_num = " + std::to_string(t));
        if (seq.Row())
            next = sqlite3_column_int64(seq.Get(), 0);
        for (const FieldDef& f : table->fFields) {
            if (f.fDeleted || !f.fAutoSequence || RawStorageClass(f) != SQLITE_INTEGER)
                continue;
            StRawStatement max(fDB, "SELECT max(" + RawColumnName(f.fNum) + ") FROM " + name);
            if (max.Row() && sqlite3_column_type(max.Get(), 0) == SQLITE_INTEGER &&
                sqlite3_column_int64(max.Get(), 0) >= next)
                _Problem(outcome, inFeedback, DBZq_Problem_SequenceBehind, VE_DBZQ_SEQUENCE_BEHIND,
                         DBZq_Problem_Warning,
                         "The next sequence number of table " + table->fName.ToUTF8() + " is already in use.", t, -1,
                         f.fNum);
        }
        _Progress(outcome, inFeedback, t, s.CountTables());
    }
    return outcome.Result();
}

VError VDBZqRawDataFileImpl::VerifyAll(IDBZq_DataToolsIntf* inFeedback)
{
    // The feedback's answers are not the engine's own errors: one of them means stop at once.
    auto isStop = [](VError inErr) { return inErr != VE_OK && COMPONENT_FROM_VERROR(inErr) != kCOMPONENT_DBMG; };
    VError result = VE_OK;
    auto step = [&](const VString& inTitle, const std::function<VError()>& inCheck) {
        if (inFeedback)
            inFeedback->OpenProgression(inTitle, 0);
        VError err = inCheck();
        if (inFeedback)
            inFeedback->CloseProgression();
        if (err != VE_OK && err != VE_DBZQ_TABLE_NOT_IN_DATA && (result == VE_OK || isStop(err)))
            result = err;
        return err;
    };
    step(VString("Checking the file"), [&] { return CheckStruct_DataSegs(inFeedback); });
    if (isStop(result))
        return result;
    VError identity = step(VString("Checking the file's identity"), [&] { return CheckStruct_Elems(inFeedback); });
    if (isStop(result))
        return result;
    VError bond = step(VString("Checking records and indexes"),
                       [&] { return CheckStruct_RecordsAndIndexes(inFeedback); });
    if (isStop(result) || identity == VE_DBZQ_STRUCTURE_MISMATCH || bond == VE_DBZQ_STRUCTURE_MISMATCH ||
        fStructureMode)
        return result;
    step(VString("Checking the data"), [&] { return CheckData(inFeedback); });
    std::vector<sLONG> tables;
    CountTables(tables, inFeedback);
    for (sLONG t : tables) {
        if (isStop(result))
            return result;
        VString name;
        GetTableName(t, name, inFeedback);
        step(name, [&] { return CheckTable(t, inFeedback); });
    }
    for (sLONG i = 1; i <= sLONG(fIndexes.size()) && !isStop(result); ++i) {
        VString name;
        sLONG table, field;
        GetIndexInfo(i, name, table, field, inFeedback);
        step(name, [&] { return CheckData_OneIndex(i, inFeedback); });
    }
    return result;
}

VError VDBZqRawDataFileImpl::CountTables(std::vector<sLONG>& outTables, IDBZq_DataToolsIntf* inFeedback)
{
    outTables.clear();
    const VDBZqStructure& s = fBase->GetStructure();
    for (sLONG t = 1; t <= s.CountTables(); ++t)
        if (s.GetTable(t))
            outTables.push_back(t);
    return VE_OK;
}

VError VDBZqRawDataFileImpl::GetTableName(sLONG inTable, VString& outName, IDBZq_DataToolsIntf* inFeedback)
{
    const TableDef* table = _Table(inTable);
    if (table == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    outName = table->fName;
    return VE_OK;
}

VError VDBZqRawDataFileImpl::CheckTable(sLONG inTable, IDBZq_DataToolsIntf* inFeedback)
{
    const TableDef* table = _Table(inTable);
    if (table == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    if (fStructureMode || !_HasSQLObject("table", RawTableName(inTable)))
        return VE_DBZQ_TABLE_NOT_IN_DATA;
    RawCheckOutcome outcome;
    std::set<std::string> columns;
    {
        StRawStatement info(fDB, "PRAGMA table_info(" + RawTableName(inTable) + ")");
        while (info.Row())
            columns.insert(info.Text(1));
    }
    std::vector<const FieldDef*> fields;
    std::string sql = "SELECT rowid, _zq_stamp";
    for (const FieldDef& f : table->fFields)
        if (!f.fDeleted && columns.count(RawColumnName(f.fNum))) {
            fields.push_back(&f);
            sql += ", " + RawColumnName(f.fNum);
        }
    sql += " FROM " + RawTableName(inTable) + " ORDER BY rowid";
    sLONG8 total = 0;
    {
        StRawStatement count(fDB, "SELECT count(*) FROM " + RawTableName(inTable));
        if (count.Row())
            total = sqlite3_column_int64(count.Get(), 0);
    }
    StRawStatement rows(fDB, sql);
    if (!rows.IsOK())
        return vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, VString(sqlite3_errmsg(fDB)));
    std::string tableName = table->fName.ToUTF8();
    sLONG8 seen = 0;
    int rc = SQLITE_DONE;
    while (!outcome.Stopped() && (rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
        sLONG8 id = sqlite3_column_int64(rows.Get(), 0);
        if (sqlite3_column_type(rows.Get(), 1) != SQLITE_INTEGER)
            _Problem(outcome, inFeedback, DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Error,
                     "Record " + std::to_string(id) + " of table " + tableName + " has no valid stamp.", inTable, id);
        for (size_t i = 0; i < fields.size() && !outcome.Stopped(); ++i) {
            const FieldDef& f = *fields[i];
            int type = sqlite3_column_type(rows.Get(), int(i) + 2);
            if (type == SQLITE_NULL) {
                if (f.fNeverNull || f.fNotNull)
                    _Problem(outcome, inFeedback, DBZq_Problem_NullNotAllowed, VE_DBZQ_NULL_NOT_ALLOWED,
                             DBZq_Problem_Error,
                             "Field " + tableName + "." + f.fName.ToUTF8() + " of record " + std::to_string(id) +
                                 " is null.",
                             inTable, id, f.fNum);
                continue;
            }
            int expected = RawStorageClass(f);
            // A REAL column turns whole numbers into reals itself; anything else is damage.
            if (type != expected && !(expected == SQLITE_FLOAT && type == SQLITE_INTEGER))
                _Problem(outcome, inFeedback, DBZq_Problem_RecordDamaged, VE_DBZQ_WRONG_FIELD_KIND, DBZq_Problem_Error,
                         "Field " + tableName + "." + f.fName.ToUTF8() + " of record " + std::to_string(id) +
                             " holds a value of another kind.",
                         inTable, id, f.fNum);
        }
        if (++seen % 4096 == 0)
            _Progress(outcome, inFeedback, seen, total);
    }
    if (!outcome.Stopped() && rc != SQLITE_ROW && rc != SQLITE_DONE)
        _Problem(outcome, inFeedback, DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Error,
                 "Table " + tableName + " cannot be read to its end: " + sqlite3_errmsg(fDB), inTable);
    // Unique fields, as their index compares them.
    for (const FieldDef* f : fields) {
        if (outcome.Stopped())
            break;
        if (!f->fUnique)
            continue;
        std::string column = RawColumnName(f->fNum);
        StRawStatement dup(fDB, "SELECT " + column + ", count(*) FROM " + RawTableName(inTable) + " WHERE " + column +
                                    " IS NOT NULL GROUP BY " + column + " HAVING count(*) > 1");
        while (!outcome.Stopped() && dup.Row())
            _Problem(outcome, inFeedback, DBZq_Problem_DuplicatedKey, VE_DBZQ_DUPLICATED_KEY, DBZq_Problem_Error,
                     "Field " + tableName + "." + f->fName.ToUTF8() + " holds a value " +
                         std::to_string(sqlite3_column_int64(dup.Get(), 1)) + " times.",
                     inTable, -1, f->fNum);
    }
    _Progress(outcome, inFeedback, total, total);
    return outcome.Result();
}

VError VDBZqRawDataFileImpl::GetTableIndexes(sLONG inTable, std::vector<sLONG>& outIndexes,
                                             IDBZq_DataToolsIntf* inFeedback)
{
    outIndexes.clear();
    if (_Table(inTable) == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    for (size_t i = 0; i < fIndexes.size(); ++i)
        if (fIndexes[i].fTable == inTable)
            outIndexes.push_back(sLONG(i + 1));
    return VE_OK;
}

VError VDBZqRawDataFileImpl::GetFieldInfo(sLONG inTable, sLONG inField, VString& outName, sLONG& outType,
                                          std::vector<sLONG>& outIndexes, IDBZq_DataToolsIntf* inFeedback)
{
    outIndexes.clear();
    const TableDef* table = _Table(inTable);
    const FieldDef* field = table ? table->GetField(inField) : nullptr;
    if (field == nullptr)
        return vThrowError(table ? VE_DBZQ_UNKNOWN_FIELD : VE_DBZQ_UNKNOWN_TABLE);
    outName = field->fName;
    outType = field->fType;
    for (size_t i = 0; i < fIndexes.size(); ++i)
        if (fIndexes[i].fTable == inTable && fIndexes[i].fField == inField)
            outIndexes.push_back(sLONG(i + 1));
    return VE_OK;
}

VError VDBZqRawDataFileImpl::GetIndexInfo(sLONG inIndex, VString& outName, sLONG& outTable, sLONG& outField,
                                          IDBZq_DataToolsIntf* inFeedback)
{
    if (inIndex < 1 || inIndex > sLONG(fIndexes.size()))
        return vThrowError(VE_DBZQ_INDEX_MISSING);
    outTable = fIndexes[size_t(inIndex - 1)].fTable;
    outField = fIndexes[size_t(inIndex - 1)].fField;
    outName.Clear();
    for (const IndexDef& def : fBase->GetStructure().GetIndexes())
        if (def.fTable == outTable && def.fField == outField && !def.fName.IsEmpty())
            outName = def.fName;
    if (outName.IsEmpty()) {
        const TableDef* table = _Table(outTable);
        const FieldDef* field = table ? table->GetField(outField) : nullptr;
        if (table && field)
            outName = VString((table->fName.ToUTF8() + "." + field->fName.ToUTF8()).c_str());
    }
    return VE_OK;
}

VError VDBZqRawDataFileImpl::CheckData_OneIndex(sLONG inIndex, IDBZq_DataToolsIntf* inFeedback)
{
    if (inIndex < 1 || inIndex > sLONG(fIndexes.size()))
        return vThrowError(VE_DBZQ_INDEX_MISSING);
    if (fStructureMode)
        return VE_OK;
    const RawIndexRef& ref = fIndexes[size_t(inIndex - 1)];
    std::string table = RawTableName(ref.fTable), index = RawIndexName(ref.fTable, ref.fField);
    RawCheckOutcome outcome;
    if (!_HasSQLObject("table", table))
        return VE_DBZQ_TABLE_NOT_IN_DATA;
    if (!_HasSQLObject("index", index)) {
        _Problem(outcome, inFeedback, DBZq_Problem_IndexMissing, VE_DBZQ_INDEX_MISSING, DBZq_Problem_Error,
                 "Index " + std::to_string(inIndex) + " is missing.", ref.fTable, -1, ref.fField);
        return outcome.Result();
    }
    // The index holds one entry per record...
    sLONG8 inTable = -1, inIndexCount = -2;
    StRawStatement rows(fDB, "SELECT count(*) FROM " + table + " NOT INDEXED");
    if (rows.Row())
        inTable = sqlite3_column_int64(rows.Get(), 0);
    StRawStatement entries(fDB, "SELECT count(*) FROM " + table + " INDEXED BY " + index + " WHERE " +
                                    RawColumnName(ref.fField) + " IS NULL OR " + RawColumnName(ref.fField) +
                                    " IS NOT NULL");
    if (entries.Row())
        inIndexCount = sqlite3_column_int64(entries.Get(), 0);
    if (inTable != inIndexCount)
        _Problem(outcome, inFeedback, DBZq_Problem_IndexDamaged, VE_DBZQ_INDEX_DAMAGED, DBZq_Problem_Error,
                 "Index " + std::to_string(inIndex) + " holds " + std::to_string(inIndexCount) + " entries for " +
                     std::to_string(inTable) + " records.",
                 ref.fTable, -1, ref.fField);
    // ... and each entry is the value of its record.
    if (!outcome.Stopped())
        _Integrity(outcome, inFeedback, ("PRAGMA integrity_check(" + table + ")").c_str(), index);
    _Progress(outcome, inFeedback, 1, 1);
    return outcome.Result();
}

bool VDBZqRawDataFileImpl::CanBeCompacted(IDBZq_DataToolsIntf* inFeedback, VError* outErr)
{
    RawCheckOutcome outcome;
    if (!_StructureMatches())
        _Problem(outcome, inFeedback, DBZq_Problem_FileIdentity, VE_DBZQ_STRUCTURE_MISMATCH, DBZq_Problem_Error,
                 "The file does not belong to the structure opened.");
    if (!outcome.Stopped())
        _Integrity(outcome, inFeedback, "PRAGMA quick_check", std::string());
    if (outErr)
        *outErr = outcome.fStop;
    return outcome.Result() == VE_OK;
}

/*
** Checking a compacted copy against its source, before it may replace anything:
**   1. SQLite's own integrity check of the copy.
**   2. The same SQL objects (tables and indexes, with the same definitions) on both sides.
**   3. For every table, the rows in rowid order, compared value by value (kind and bytes): record
**      numbers, stamps, values, sequences and the engine's own tables all included.
*/
VError VDBZqRawDataFileImpl::_VerifyCopy(const std::string& inCopy, std::string& outWhy)
{
    sqlite3* copy = nullptr;
    VError err = VE_OK;
    if (RawOpen(inCopy, &fBase->GetComparator(), false, &copy) != SQLITE_OK) {
        sqlite3_close_v2(copy);
        outWhy = "the copy cannot be opened";
        return VE_DBZQ_COMPACT_MISMATCH;
    }
    {
        StRawStatement check(copy, "PRAGMA integrity_check");
        if (!check.Row() || check.Text(0) != "ok") {
            outWhy = "the copy fails the integrity check: " + check.Text(0);
            err = VE_DBZQ_COMPACT_MISMATCH;
        }
    }
    std::vector<std::string> tables;
    if (err == VE_OK) {
        const char* objects = "SELECT type, name, sql FROM sqlite_master ORDER BY type, name";
        StRawStatement a(fDB, objects), b(copy, objects);
        while (err == VE_OK) {
            bool ra = a.Row(), rb = b.Row();
            if (ra != rb || (ra && (a.Text(0) != b.Text(0) || a.Text(1) != b.Text(1) || a.Text(2) != b.Text(2)))) {
                outWhy = "the copy does not hold the same tables and indexes";
                err = VE_DBZQ_COMPACT_MISMATCH;
            }
            if (!ra)
                break;
            if (a.Text(0) == "table")
                tables.push_back(a.Text(1));
        }
    }
    for (const std::string& table : tables) {
        if (err != VE_OK)
            break;
        std::string sql = "SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid";
        StRawStatement a(fDB, sql), b(copy, sql);
        if (!a.IsOK() || !b.IsOK()) {
            outWhy = "table " + table + " cannot be read";
            err = VE_DBZQ_COMPACT_MISMATCH;
            break;
        }
        int columns = sqlite3_column_count(a.Get());
        while (err == VE_OK) {
            bool ra = a.Row(), rb = b.Row();
            if (ra != rb) {
                outWhy = "table " + table + " has another number of records";
                err = VE_DBZQ_COMPACT_MISMATCH;
                break;
            }
            if (!ra)
                break;
            for (int c = 0; c < columns; ++c) {
                int ta = sqlite3_column_type(a.Get(), c), tb = sqlite3_column_type(b.Get(), c);
                bool same = ta == tb;
                if (same && ta == SQLITE_INTEGER)
                    same = sqlite3_column_int64(a.Get(), c) == sqlite3_column_int64(b.Get(), c);
                else if (same && ta == SQLITE_FLOAT) {
                    double da = sqlite3_column_double(a.Get(), c), db = sqlite3_column_double(b.Get(), c);
                    same = std::memcmp(&da, &db, sizeof(double)) == 0;
                }
                else if (same && ta != SQLITE_NULL) {
                    const void* pa = sqlite3_column_blob(a.Get(), c);
                    const void* pb = sqlite3_column_blob(b.Get(), c);
                    int la = sqlite3_column_bytes(a.Get(), c), lb = sqlite3_column_bytes(b.Get(), c);
                    same = la == lb && (la == 0 || std::memcmp(pa, pb, size_t(la)) == 0);
                }
                if (!same) {
                    outWhy = "table " + table + " differs at record " + std::to_string(sqlite3_column_int64(a.Get(), 0));
                    err = VE_DBZQ_COMPACT_MISMATCH;
                    break;
                }
            }
        }
    }
    sqlite3_close_v2(copy);
    return err;
}

void RawRemoveFile(const std::string& inPath)
{
    ::unlink(inPath.c_str());
    ::unlink((inPath + "-wal").c_str());
    ::unlink((inPath + "-shm").c_str());
    ::unlink((inPath + "-journal").c_str());
}

// Moves a closed file aside (removing what was there before) so that a new one can take its
// place, and drops its write-ahead files, which belong to the old content.
bool RawSetAside(const std::string& inPath, const std::string& inAside)
{
    RawRemoveFile(inAside);
    if (::rename(inPath.c_str(), inAside.c_str()) != 0)
        return false;
    ::unlink((inPath + "-wal").c_str());
    ::unlink((inPath + "-shm").c_str());
    return true;
}

// The copy forgets its journal: no journal path, operation numbers from 0 again.
VError RawForgetJournal(const std::string& inCopy)
{
    sqlite3* db = nullptr;
    VError err = VE_OK;
    if (sqlite3_open_v2(inCopy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        err = VE_DBZQ_CANNOT_OPEN_FILE;
    if (err == VE_OK && sqlite3_exec(db, "DELETE FROM zq_meta WHERE key = 'journal_number'", nullptr, nullptr,
                                     nullptr) != SQLITE_OK)
        err = VE_DBZQ_STORE_FAILED;
    if (err == VE_OK) {
        StRawStatement extra(db, "SELECT value FROM zq_meta WHERE key = 'extra'");
        if (extra.Row() && sqlite3_column_type(extra.Get(), 0) == SQLITE_BLOB) {
            VConstPtrStream in(sqlite3_column_blob(extra.Get(), 0), VSize(sqlite3_column_bytes(extra.Get(), 0)));
            in.OpenReading();
            VValueBag* bag = new VValueBag;
            err = bag->ReadFromStream(&in);
            in.CloseReading();
            if (err == VE_OK) {
                bag->RemoveElements(LogFileBagKey::journal_file);
                VPtrStream out;
                out.OpenWriting();
                err = bag->WriteToStream(&out);
                out.CloseWriting();
                StRawStatement update(db, "UPDATE zq_meta SET value = ?1 WHERE key = 'extra'");
                if (err == VE_OK) {
                    sqlite3_bind_blob(update.Get(), 1, out.GetDataPtr(), int(out.GetDataSize()), SQLITE_TRANSIENT);
                    if (!update.IsOK() || sqlite3_step(update.Get()) != SQLITE_DONE)
                        err = VE_DBZQ_STORE_FAILED;
                }
            }
            bag->Release();
        }
    }
    // Back to a single file: the log is folded in and removed at close.
    sqlite3_close_v2(db);
    return err;
}

VError VDBZqRawDataFileImpl::CompactTo(const std::string& inTarget, IDBZq_DataToolsIntf* inFeedback,
                                       bool inStopOnProblem, bool inForgetJournal)
{
    VString targetText(inTarget.c_str());
    if (::access(inTarget.c_str(), F_OK) == 0)
        return vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, targetText);
    RawCheckOutcome outcome;
    if (inFeedback)
        inFeedback->OpenProgression(VString("Compacting"), 3);
    if (inStopOnProblem) {
        _Integrity(outcome, inFeedback, "PRAGMA quick_check", std::string());
        if (outcome.Result() != VE_OK) {
            if (inFeedback)
                inFeedback->CloseProgression();
            return outcome.fStop != VE_OK ? outcome.fStop : vThrowError(outcome.fFirst, VString(fPath.c_str()));
        }
    }
    // Built beside the target under another name: a failure leaves nothing at the target.
    std::string temp = inTarget + ".compacting";
    RawRemoveFile(temp);
    VError err = VE_OK;
    {
        StRawStatement vacuum(fDB, "VACUUM INTO ?1");
        if (vacuum.IsOK())
            sqlite3_bind_text(vacuum.Get(), 1, temp.c_str(), int(temp.size()), SQLITE_TRANSIENT);
        if (!vacuum.IsOK() || sqlite3_step(vacuum.Get()) != SQLITE_DONE)
            err = vThrowError(VE_DBZQ_STORE_FAILED, VString(sqlite3_errmsg(fDB)), targetText);
    }
    if (err == VE_OK && !_Progress(outcome, inFeedback, 1, 3))
        err = outcome.fStop;
    std::string why;
    if (err == VE_OK && (err = _VerifyCopy(temp, why)) != VE_OK)
        err = vThrowError(err, VString(why.c_str()), targetText);
    if (err == VE_OK && !_Progress(outcome, inFeedback, 2, 3))
        err = outcome.fStop;
    if (err == VE_OK && inForgetJournal && (err = RawForgetJournal(temp)) != VE_OK)
        err = vThrowError(err, targetText);
    if (err == VE_OK && ::rename(temp.c_str(), inTarget.c_str()) != 0)
        err = vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, targetText);
    if (err != VE_OK)
        RawRemoveFile(temp);
    else
        _Progress(outcome, inFeedback, 3, 3);
    if (inFeedback)
        inFeedback->CloseProgression();
    return err;
}

VError VDBZqRawDataFileImpl::CompactInto(CDBZqBase* inDestination, IDBZq_DataToolsIntf* inFeedback,
                                         bool inStopOnProblem, bool inKeepRecordNumbers, bool inWithData, bool inUnused)
{
    auto* dest = dynamic_cast<VDBZqBaseImpl*>(inDestination);
    if (dest == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    if (!fStructureMode && inWithData) {
        // The destination's new data file gives the place; it is replaced by the compacted copy, which
        // keeps its identity, its structure link and its journal.
        std::string target = dest->GetDataFilePath();
        if (target.empty())
            return vThrowError(VE_DBZQ_NO_DATA_FILE);
        dest->CloseDataFile();
        std::string aside = target + ".empty";
        if (!RawSetAside(target, aside))
            return vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, VString(target.c_str()));
        VError err = CompactTo(target, inFeedback, inStopOnProblem, false);
        if (err == VE_OK) {
            RawRemoveFile(aside);
        } else {
            // The destination gets its own empty data file back.
            ::rename(aside.c_str(), target.c_str());
            VFile* file = new VFile(VString(target.c_str()), FPS_POSIX);
            dest->OpenDataFile(*file, 0, true);
            file->Release();
        }
        return err;
    }
    // Structure: the destination's structure file is replaced by the compacted copy of ours.
    if (!fStructureMode)
        return vThrowError(VE_INVALID_PARAMETER);
    std::string target = dest->GetStructurePath().GetPosixUTF8();
    dest->Close();
    std::string aside = target + ".empty";
    if (!RawSetAside(target, aside))
        return vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, VString(target.c_str()));
    VError err = CompactTo(target, inFeedback, inStopOnProblem, false);
    if (err == VE_OK)
        RawRemoveFile(aside);
    else
        ::rename(aside.c_str(), target.c_str());
    return err;
}

}  // namespace

CDBZqRawDataFile* NewRawDataFile(VDBZqBaseImpl* inBase, const std::string& inDataPath, VError& outErr)
{
    bool structureMode = inDataPath.empty();
    std::string path = structureMode ? inBase->GetStructurePath().GetPosixUTF8() : inDataPath;
    if (::access(path.c_str(), R_OK) != 0) {
        outErr = vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, VString(path.c_str()));
        return nullptr;
    }
    auto* raw = new VDBZqRawDataFileImpl(inBase, path, structureMode);
    outErr = raw->Open();
    if (outErr != VE_OK) {
        raw->Release();
        return nullptr;
    }
    return raw;
}

VError CompactRawDataFileTo(CDBZqRawDataFile* inRaw, const std::string& inTarget, IDBZq_DataToolsIntf* inFeedback,
                            bool inStopOnProblem, bool inForgetJournal)
{
    auto* raw = dynamic_cast<VDBZqRawDataFileImpl*>(inRaw);
    if (raw == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    return raw->CompactTo(inTarget, inFeedback, inStopOnProblem, inForgetJournal);
}

// --- The manager's and the base's entries

CDBZqRawDataFile* VDBZqManagerImpl::OpenRawDataFile(const VFile& inStructureFile, const VFile* inDataFile,
                                                    IDBZq_DataToolsIntf* inFeedback, sLONG inMode, VError* outErr)
{
    VError err = VE_OK;
    CDBZqBase* base = OpenBase(inStructureFile, 0, false, &err);
    CDBZqRawDataFile* raw = nullptr;
    if (base) {
        raw = NewRawDataFile(static_cast<VDBZqBaseImpl*>(base), inDataFile ? inDataFile->GetPath().GetPosixUTF8()
                                                                           : std::string(), err);
        base->Release();
    }
    if (outErr)
        *outErr = err;
    return raw;
}

CDBZqJournalParser* VDBZqManagerImpl::NewJournalParser() { return new VDBZqJournalParserImpl; }

CDBZqRawDataFile* VDBZqBaseImpl::OpenRaw(IDBZq_DataToolsIntf* inFeedback, VError* outErr)
{
    std::string path = GetDataFilePath();
    VError err = VE_OK;
    CDBZqRawDataFile* raw = nullptr;
    if (path.empty())
        err = vThrowError(VE_DBZQ_NO_DATA_FILE);
    else {
        // What the store holds in its log is committed: the raw reader sees it through the log.
        raw = NewRawDataFile(this, path, err);
    }
    if (outErr)
        *outErr = err;
    return raw;
}

VError VDBZqBaseImpl::CompactInto(const VFile& inDataFile, IDBZq_DataToolsIntf* inFeedback, bool inWithJournal)
{
    VError err = VE_OK;
    CDBZqRawDataFile* raw = OpenRaw(inFeedback, &err);
    if (raw == nullptr)
        return err;
    err = CompactRawDataFileTo(raw, inDataFile.GetPath().GetPosixUTF8(), inFeedback, true, !inWithJournal);
    raw->Release();
    return err;
}

}  // namespace dbzq

qov::VError DBZqReportProblem(IDBZq_DataToolsIntf& inFeedback, qov::sLONG inType, qov::VError inError,
                              qov::sLONG inLevel, const std::string& inText, qov::sLONG inTable, qov::sLONG8 inRecord,
                              qov::sLONG inField)
{
    qov::VValueBag* bag = new qov::VValueBag;
    bag->SetLong(DBZqProblemKeys::ProblemType, inType);
    bag->SetLong(DBZqProblemKeys::ErrorNumber, qov::sLONG(qov::ERRCODE_FROM_VERROR(inError)));
    bag->SetLong(DBZqProblemKeys::ErrorLevel, inLevel);
    bag->SetString(DBZqProblemKeys::ErrorText, qov::VString(inText.c_str()));
    bag->SetString(DBZqProblemKeys::ProblemTypeText, qov::VString(dbzq::RawProblemTypeText(inType)));
    if (inTable > 0)
        bag->SetLong(DBZqProblemKeys::TableNumber, inTable);
    if (inRecord >= 0)
        bag->SetLong8(DBZqProblemKeys::RecordNumber, inRecord);
    if (inField > 0)
        bag->SetLong(DBZqProblemKeys::FieldNumber, inField);
    qov::VError answer = inFeedback.AddProblem(*bag);
    bag->Release();
    return answer;
}
