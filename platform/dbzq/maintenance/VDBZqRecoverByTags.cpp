// The scan of a data file by record tags, and the recovery of the records found into the base's data file.
#include "platform/dbzq/maintenance/VDBZqRecoverByTags.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_set>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/maintenance/IDBZq_DataToolsIntf.h"
#include "platform/dbzq/maintenance/VDBZqPageReader.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

namespace dbzq {

using namespace qov;

namespace {

// Rows written per store transaction during a recovery: the log stays small on large tables.
constexpr sLONG8 kRecoverRowsPerCommit = 20000;

// Reports to the feedback and remembers when it asks to stop.
class RecoverReporter {
public:
    explicit RecoverReporter(IDBZq_DataToolsIntf* inFeedback) : fFeedback(inFeedback) {}

    bool Stopped() const { return fStop != VE_OK; }
    VError GetStop() const { return fStop; }

    void Problem(sLONG inType, VError inError, sLONG inLevel, const std::string& inText, sLONG inTable = 0,
                 sLONG8 inRecord = -1, sLONG inField = 0)
    {
        if (fFeedback == nullptr || Stopped())
            return;
        fStop = DBZqReportProblem(*fFeedback, inType, inError, inLevel, inText, inTable, inRecord, inField);
    }
    void Open(const char* inTitle, sLONG8 inMax)
    {
        if (fFeedback && !Stopped())
            fStop = fFeedback->OpenProgression(VString(inTitle), inMax);
        fOpened = fFeedback != nullptr;
    }
    void Progress(sLONG8 inCurrent, sLONG8 inMax)
    {
        if (fFeedback && !Stopped())
            fStop = fFeedback->Progress(inCurrent, inMax);
    }
    void Close()
    {
        if (fOpened)
            fFeedback->CloseProgression();
        fOpened = false;
    }
    ~RecoverReporter() { Close(); }

private:
    IDBZq_DataToolsIntf* fFeedback;
    VError fStop = VE_OK;
    bool fOpened = false;
};

uint8_t RecoverKindOf(const RawFileValue& inValue)
{
    switch (inValue.fKind) {
        case RawFileValue::kInteger: return kRecoverInteger;
        case RawFileValue::kReal: return kRecoverReal;
        case RawFileValue::kText: return kRecoverText;
        case RawFileValue::kBlob: return kRecoverBlob;
        default: return kRecoverNull;
    }
}

// The kinds of stored values a field's column may hold.
uint8_t RecoverAllowedKinds(const FieldDef& inField)
{
    switch (inField.GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT: return kRecoverNull | kRecoverInteger | kRecoverReal;   // integral reals are stored as integers
        case VK_STRING: return kRecoverNull | kRecoverText;
        case VK_BLOB: return kRecoverNull | kRecoverBlob;
        default: return kRecoverNull | kRecoverInteger;
    }
}

// The column names of a CREATE TABLE text: 0 for the stamp, M for "f<M>", -1 for anything else.
bool RecoverParseColumns(const std::string& inSQL, std::vector<sLONG>& outFields)
{
    outFields.clear();
    size_t open = inSQL.find('('), close = inSQL.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open)
        return false;
    std::string body = inSQL.substr(open + 1, close - open - 1);
    int depth = 0;
    size_t start = 0;
    auto take = [&](std::string part) {
        size_t b = part.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return;
        part = part.substr(b);
        size_t e = part.find_first_of(" \t\r\n");
        std::string name = part.substr(0, e);
        if (name.size() >= 2 && (name[0] == '"' || name[0] == '`' || name[0] == '['))
            name = name.substr(1, name.size() - 2);
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (upper == "CONSTRAINT" || upper == "PRIMARY" || upper == "UNIQUE" || upper == "CHECK" || upper == "FOREIGN")
            return;
        sLONG field = -1;
        if (name == "_zq_stamp")
            field = 0;
        else if (name.size() > 1 && name[0] == 'f' && name.size() < 10 &&
                 name.find_first_not_of("0123456789", 1) == std::string::npos)
            field = sLONG(std::stol(name.substr(1)));
        outFields.push_back(field);
    };
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            take(body.substr(start, i - start));
            start = i + 1;
        }
    }
    take(body.substr(start));
    return !outFields.empty();
}

// The data table number of an SQL table name "t<N>", or 0.
sLONG RecoverTableNumber(const std::string& inName)
{
    if (inName.size() < 2 || inName.size() > 8 || inName[0] != 't' ||
        inName.find_first_not_of("0123456789", 1) != std::string::npos)
        return 0;
    return sLONG(std::stol(inName.substr(1)));
}

// Positional columns of a table: the stamp, then its fields in use in number order (the order the
// store adds their columns in).
std::vector<sLONG> RecoverPositionalColumns(const TableDef& inTable)
{
    std::vector<sLONG> columns{0};
    for (const FieldDef& f : inTable.fFields)
        if (!f.fDeleted)
            columns.push_back(f.fNum);
    return columns;
}

struct RecoverPageShape {
    size_t fColumns = 0;
    std::vector<uint8_t> fKinds;
    sLONG8 fGood = 0;
    uint32_t fBad = 0;
    bool fStamped = true;   // every record starts with an integer
};

void RecoverAddShape(const RawFileRecord& inRecord, std::vector<uint8_t>& ioKinds)
{
    if (ioKinds.size() < inRecord.fValues.size())
        ioKinds.resize(inRecord.fValues.size(), 0);
    for (size_t c = 0; c < inRecord.fValues.size(); ++c)
        ioKinds[c] |= RecoverKindOf(inRecord.fValues[c]);
}

// Whether a page of that shape fits a table with those columns (see the header).
bool RecoverShapeFits(const RecoverPageShape& inShape, const std::vector<sLONG>& inColumns, const TableDef& inTable)
{
    if (inShape.fColumns == 0 || inShape.fColumns > inColumns.size())
        return false;
    for (size_t c = 0; c < inShape.fColumns; ++c) {
        uint8_t allowed;
        if (inColumns[c] == 0)
            allowed = kRecoverInteger;
        else if (const FieldDef* f = inTable.GetField(inColumns[c]))
            allowed = RecoverAllowedKinds(*f);
        else
            allowed = 0xFF;
        if ((inShape.fKinds[c] & ~allowed) != 0)
            return false;
    }
    return true;
}

std::string RecoverKindsText(uint8_t inKinds)
{
    static const char* kNames[] = {"null", "integer", "real", "text", "blob"};
    std::string out;
    for (int b = 0; b < 5; ++b)
        if (inKinds & (1 << b)) {
            if (!out.empty())
                out += "|";
            out += kNames[b];
        }
    return out;
}

// Converts a stored value to the field's kind; false when it does not fit (ioValue stays null).
bool RecoverConvert(const RawFileValue& inValue, const FieldDef& inField, VValueSingle& ioValue)
{
    ioValue.SetNull(true);
    if (inValue.fKind == RawFileValue::kNull)
        return true;
    uWORD kind = inField.GetValueKind();
    switch (kind) {
        case VK_BOOLEAN:
            if (inValue.fKind != RawFileValue::kInteger || (inValue.fInteger != 0 && inValue.fInteger != 1))
                return false;
            ioValue.FromBoolean(inValue.fInteger != 0);
            break;
        case VK_WORD:
        case VK_LONG:
        case VK_LONG8: {
            if (inValue.fKind != RawFileValue::kInteger)
                return false;
            int64_t v = inValue.fInteger;
            if ((kind == VK_WORD && (v < -32768 || v > 32767)) || (kind == VK_LONG && (v < INT32_MIN || v > INT32_MAX)))
                return false;
            ioValue.FromLong8(v);
            break;
        }
        case VK_TIME:
            if (inValue.fKind != RawFileValue::kInteger)
                return false;
            static_cast<VTime&>(ioValue).FromMilliseconds(inValue.fInteger);
            break;
        case VK_DURATION:
            if (inValue.fKind != RawFileValue::kInteger)
                return false;
            static_cast<VDuration&>(ioValue).FromNbMilliseconds(inValue.fInteger);
            break;
        case VK_REAL:
        case VK_FLOAT: {
            double v;
            if (inValue.fKind == RawFileValue::kInteger)
                v = double(inValue.fInteger);
            else if (inValue.fKind == RawFileValue::kReal)
                v = inValue.fReal;
            else
                return false;
            if (kind == VK_FLOAT && std::isfinite(v) && std::fabs(v) > FLT_MAX)
                return false;
            ioValue.FromReal(v);
            break;
        }
        case VK_STRING:
            if (inValue.fKind != RawFileValue::kText || !inValue.fTextValid)
                return false;
            static_cast<VString&>(ioValue).FromUTF8(inValue.fBytes);
            break;
        case VK_BLOB:
            if (inValue.fKind != RawFileValue::kBlob)
                return false;
            static_cast<VBlob&>(ioValue).SetData(inValue.fBytes.data(), VSize(inValue.fBytes.size()));
            break;
        default: return false;
    }
    ioValue.SetNull(false);
    return true;
}

// The size and modification time of the file and of its log: the recovery must read what the scan read.
struct RecoverStamp {
    sLONG8 fSize = 0, fModified = 0, fLogSize = -1, fLogModified = -1;
    bool operator==(const RecoverStamp&) const = default;
};

bool RecoverFileStamp(const std::string& inPath, RecoverStamp& outStamp)
{
    struct stat st {};
    if (::stat(inPath.c_str(), &st) != 0)
        return false;
    outStamp.fSize = st.st_size;
    outStamp.fModified = sLONG8(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (::stat((inPath + "-wal").c_str(), &st) == 0) {
        outStamp.fLogSize = st.st_size;
        outStamp.fLogModified = sLONG8(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return true;
}

}  // namespace

VError RecoverScanDataFile(const VDBZqStructure& inStructure, const std::string& inPath,
                           IDBZq_DataToolsIntf* inFeedback, CDBZqRecoverInfo& ioInfo)
{
    ioInfo.fTables.clear();
    ioInfo.fPath = inPath;
    ioInfo.fStructureUUID = inStructure.GetUUID();
    RecoverStamp stamp;
    if (!RecoverFileStamp(inPath, stamp))
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, VString(inPath.c_str()));
    ioInfo.fFileSize = stamp.fSize;
    ioInfo.fModified = stamp.fModified;
    ioInfo.fLogSize = stamp.fLogSize;
    ioInfo.fLogModified = stamp.fLogModified;
    VDBZqPageReader reader;
    VError err = reader.Open(inPath);
    if (err != VE_OK)
        return err;

    RecoverReporter report(inFeedback);
    const uint32_t count = reader.CountPages();
    report.Open("Scanning the data file", count);
    if (!reader.HeaderIsSound())
        report.Problem(DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Warning,
                       "The file's header is damaged: pages of " + std::to_string(reader.GetPageSize()) +
                           " bytes are assumed.");

    // Owner of each page: 0 none yet, N > 0 data table N, -1 another table of the file.
    std::vector<sLONG> owner(size_t(count) + 1, 0);
    std::vector<bool> unused;
    reader.MarkUnusedPages(unused);
    std::map<sLONG, RecoverDataTable> tables;
    std::map<std::string, RawFileValue> meta;   // zq_meta as far as it could be read
    std::vector<uint8_t> bytes;
    sLONG8 visited = 0;

    auto noteMeta = [&](const RawFileRecord& inRecord) {
        if (inRecord.fValues.size() == 2 && inRecord.fValues[0].fKind == RawFileValue::kText)
            meta[inRecord.fValues[0].fBytes] = inRecord.fValues[1];
    };
    // Walks a table tree from its root, every page once; answers the pages that could not be read.
    auto walk = [&](uint32_t inRoot, sLONG inOwner, const std::function<void(uint32_t)>& inLeaf) {
        uint32_t damaged = 0;
        std::vector<uint32_t> stack{inRoot}, children;
        while (!stack.empty() && !report.Stopped()) {
            uint32_t page = stack.back();
            stack.pop_back();
            if (page < 1 || page > count) {
                ++damaged;
                continue;
            }
            if (owner[page] != 0)
                continue;
            if (!reader.ReadPage(page, bytes)) {
                ++damaged;
                continue;
            }
            VDBZqPageReader::PageKind kind = reader.GetPageKind(page, bytes);
            if (kind == VDBZqPageReader::kTableInterior && reader.GetChildren(page, bytes, children)) {
                owner[page] = inOwner;
                stack.insert(stack.end(), children.rbegin(), children.rend());
            } else if (kind == VDBZqPageReader::kTableLeaf) {
                owner[page] = inOwner;
                inLeaf(page);
            } else
                ++damaged;
            if (++visited % 256 == 0)
                report.Progress(std::min<sLONG8>(visited, count), count);
        }
        return damaged;
    };
    // Counts the records of a leaf page for a data table and notes their shape.
    auto addLeaf = [&](RecoverDataTable& ioTable, uint32_t inPage) {
        uint32_t bad = 0;
        reader.ReadLeafCells(inPage, bytes, [&](RawFileRecord& r) {
            ++ioTable.fRecords;
            RecoverAddShape(r, ioTable.fKinds);
        }, bad);
        ioTable.fPages.push_back(inPage);
        if (bad > 0)
            report.Problem(DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Warning,
                           std::to_string(bad) + " record(s) of page " + std::to_string(inPage) +
                               " cannot be read.", ioTable.fNum);
    };

    // 1. The schema, from page 1, and the trees it names.
    struct SchemaEntry {
        std::string fName, fSQL;
        int64_t fRoot;
    };
    std::vector<SchemaEntry> schema;
    uint32_t schemaDamage = walk(1, -1, [&](uint32_t inPage) {
        uint32_t bad = 0;
        reader.ReadLeafCells(inPage, bytes, [&](RawFileRecord& r) {
            const auto& v = r.fValues;
            if (v.size() >= 5 && v[0].fKind == RawFileValue::kText && v[0].fBytes == "table" &&
                v[1].fKind == RawFileValue::kText && v[3].fKind == RawFileValue::kInteger)
                schema.push_back({v[1].fBytes, v[4].fKind == RawFileValue::kText ? v[4].fBytes : std::string(),
                                  v[3].fInteger});
        }, bad);
    });
    if (schemaDamage > 0 || schema.empty())
        report.Problem(DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Warning,
                       "The file's schema cannot be read whole: data tables are also recognised by the shape of "
                       "their records.");
    for (const SchemaEntry& entry : schema) {
        if (report.Stopped())
            break;
        sLONG num = RecoverTableNumber(entry.fName);
        uint32_t root = (entry.fRoot >= 1 && entry.fRoot <= count) ? uint32_t(entry.fRoot) : 0;
        if (num > 0) {
            RecoverDataTable& table = tables[num];
            table.fNum = num;
            table.fTableNum = inStructure.GetTable(num) ? num : 0;
            RecoverParseColumns(entry.fSQL, table.fColumnFields);
            uint32_t damaged = walk(root, num, [&](uint32_t inPage) { addLeaf(table, inPage); });
            if (damaged > 0)
                report.Problem(DBZq_Problem_FileDamaged, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Warning,
                               std::to_string(damaged) + " page(s) of the tree of data table " + std::to_string(num) +
                                   " cannot be read.", num);
        } else {
            bool isMeta = entry.fName == "zq_meta";
            walk(root, -1, [&](uint32_t inPage) {
                uint32_t bad = 0;
                if (isMeta)
                    reader.ReadLeafCells(inPage, bytes, noteMeta, bad);
            });
        }
    }

    // 2. Orphan table leaf pages, tagged by their shape.
    sLONG nextMissing = std::max<sLONG>(inStructure.CountTables(), tables.empty() ? 0 : tables.rbegin()->first) + 1;
    std::map<size_t, sLONG> missingByColumns;
    std::vector<std::pair<sLONG, std::vector<sLONG>>> candidates;   // structure tables and their columns
    for (sLONG t = 1; t <= inStructure.CountTables(); ++t)
        if (const TableDef* def = inStructure.GetTable(t)) {
            auto known = tables.find(t);
            bool named = known != tables.end() && !known->second.fColumnFields.empty();
            candidates.emplace_back(t, named ? known->second.fColumnFields : RecoverPositionalColumns(*def));
        }
    for (uint32_t page = 2; page <= count && !report.Stopped(); ++page) {
        if (page % 256 == 0 || page == count)
            report.Progress(page, count);
        if (owner[page] != 0 || unused[page] || !reader.ReadPage(page, bytes) ||
            reader.GetPageKind(page, bytes) != VDBZqPageReader::kTableLeaf)
            continue;
        RecoverPageShape shape;
        std::vector<RawFileRecord> metaRows;
        reader.ReadLeafCells(page, bytes, [&](RawFileRecord& r) {
            ++shape.fGood;
            shape.fColumns = std::max(shape.fColumns, r.fValues.size());
            RecoverAddShape(r, shape.fKinds);
            if (r.fValues.empty() || r.fValues[0].fKind != RawFileValue::kInteger)
                shape.fStamped = false;
            noteMeta(r);
        }, shape.fBad);
        if (shape.fGood == 0 || !shape.fStamped) {
            if (shape.fGood == 0 && shape.fBad > 0)
                report.Problem(DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Warning,
                               "The records of page " + std::to_string(page) + " cannot be read.");
            continue;
        }
        sLONG exact = 0, looser = 0, exactCount = 0, looserCount = 0;
        for (const auto& [t, columns] : candidates)
            if (RecoverShapeFits(shape, columns, *inStructure.GetTable(t))) {
                if (columns.size() == shape.fColumns) {
                    exact = t;
                    ++exactCount;
                } else {
                    looser = t;
                    ++looserCount;
                }
            }
        sLONG num = exactCount == 1 ? exact : (exactCount == 0 && looserCount == 1 ? looser : 0);
        if (num == 0) {
            auto it = missingByColumns.find(shape.fColumns);
            num = it != missingByColumns.end() ? it->second : (missingByColumns[shape.fColumns] = nextMissing++);
        }
        RecoverDataTable& table = tables[num];
        if (table.fNum == 0) {
            table.fNum = num;
            table.fTableNum = inStructure.GetTable(num) ? num : 0;
        }
        owner[page] = num;
        addLeaf(table, page);
    }
    report.Close();
    if (report.Stopped())
        return report.GetStop();

    // 3. The file's identity, as far as its own table tells it.
    auto magic = meta.find("magic");
    if (magic != meta.end() && magic->second.fBytes != "zq-data")
        return vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, VString(inPath.c_str()));
    auto structure = meta.find("structure_uuid");
    if (structure != meta.end() && structure->second.fKind == RawFileValue::kBlob &&
        (structure->second.fBytes.size() != VUUID::kSize ||
         std::memcmp(structure->second.fBytes.data(), inStructure.GetUUID().GetBytes(), VUUID::kSize) != 0))
        return vThrowError(VE_DBZQ_STRUCTURE_MISMATCH, VString(inPath.c_str()));
    if (magic == meta.end()) {
        if (tables.empty())
            return vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, VString(inPath.c_str()));
        report.Problem(DBZq_Problem_FileIdentity, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_Warning,
                       "The file does not tell what it is: its records are taken as this structure's.");
    }
    for (auto& [num, table] : tables) {
        std::sort(table.fPages.begin(), table.fPages.end());
        ioInfo.fTables.push_back(std::move(table));
    }
    return report.Stopped() ? report.GetStop() : VE_OK;
}

void RecoverWriteScanResult(const VDBZqStructure& inStructure, const CDBZqRecoverInfo& inInfo, VValueBag& outResult)
{
    for (const RecoverDataTable& table : inInfo.fTables) {
        VValueBag* element = new VValueBag;
        element->SetLong(DBZqBagKeys::datatable_num, table.fNum);
        element->SetLong(DBZqBagKeys::records_count, sLONG(std::min<sLONG8>(table.fRecords, MaxLongInt)));
        element->SetLong(DBZqBagKeys::table_num, table.fTableNum);
        if (const TableDef* def = inStructure.GetTable(table.fTableNum))
            element->SetString(DBZqBagKeys::table_name, def->fName);
        outResult.AddElement(DBZqBagKeys::datatable, element);
        element->Release();
        if (table.fTableNum != 0)
            continue;
        VValueBag* missing = new VValueBag;
        missing->SetLong(DBZqBagKeys::datatable_num, table.fNum);
        missing->SetLong(DBZqBagKeys::records_count, sLONG(std::min<sLONG8>(table.fRecords, MaxLongInt)));
        missing->SetLong(DBZqRecoverKeys::columns_count, sLONG(table.fKinds.size()));
        for (size_t c = 0; c < table.fKinds.size(); ++c) {
            VValueBag* column = new VValueBag;
            column->SetLong(DBZqRecoverKeys::column_num, sLONG(c));
            column->SetString(DBZqRecoverKeys::kinds, VString(RecoverKindsText(table.fKinds[c]).c_str()));
            missing->AddElement(DBZqRecoverKeys::column, column);
            column->Release();
        }
        outResult.AddElement(DBZqBagKeys::missing_datatable, missing);
        missing->Release();
    }
}

namespace {

// One choice of the user: a data table's records into a table of the base.
struct RecoverChoice {
    const RecoverDataTable* fSource = nullptr;
    const TableDef* fDestination = nullptr;
    std::vector<sLONG> fColumns;   // per column: 0 stamp, M field M, -1 dropped
    std::vector<sLONG8> fIDs;      // the record numbers given, in reading order
};

// Visits the readable records of a data table, page by page, in the order the scan found them.
void RecoverEachRecord(const VDBZqPageReader& inReader, const RecoverDataTable& inTable,
                       const std::function<bool(RawFileRecord&)>& inEach)
{
    std::vector<uint8_t> bytes;
    bool go = true;
    for (uint32_t page : inTable.fPages) {
        if (!go || !inReader.ReadPage(page, bytes))
            continue;
        uint32_t bad = 0;
        inReader.ReadLeafCells(page, bytes, [&](RawFileRecord& r) {
            if (go)
                go = inEach(r);
        }, bad);
    }
}

VError RecoverInto(IDBZqStore& ioStore, const VDBZqStructure& inStructure, const VValueBag& inChoices,
                   const CDBZqRecoverInfo& inInfo, IDBZq_DataToolsIntf* inFeedback)
{
    VDBZqPageReader reader;
    VError err = reader.Open(inInfo.fPath);
    if (err != VE_OK)
        return err;
    RecoverStamp stamp, scanned{inInfo.fFileSize, inInfo.fModified, inInfo.fLogSize, inInfo.fLogModified};
    if (!RecoverFileStamp(inInfo.fPath, stamp) || !(stamp == scanned))
        return vThrowError(VE_DBZQ_RECOVER_INFO_INVALID, VString(inInfo.fPath.c_str()));

    RecoverReporter report(inFeedback);
    std::vector<RecoverChoice> choices;
    for (VIndex i = 1; i <= inChoices.GetElementsCount(DBZqBagKeys::matching_datatable); ++i) {
        const VValueBag* element = inChoices.GetNthElement(DBZqBagKeys::matching_datatable, i);
        sLONG tableNum = -1, dataNum = 0;
        element->GetLong(DBZqBagKeys::table_num, tableNum);
        element->GetLong(DBZqBagKeys::datatable_num, dataNum);
        if (tableNum <= 0)
            continue;
        RecoverChoice choice;
        choice.fSource = inInfo.FindTable(dataNum);
        choice.fDestination = inStructure.GetTable(tableNum);
        if (choice.fDestination == nullptr)
            return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
        if (choice.fSource == nullptr) {
            report.Problem(DBZq_Problem_TableMissing, VE_DBZQ_TABLE_NOT_IN_DATA, DBZq_Problem_Warning,
                           "The scan found no data table " + std::to_string(dataNum) + ".", tableNum);
            continue;
        }
        // A data table goes by its column names into its own table, else column by column.
        if (!choice.fSource->fColumnFields.empty() && choice.fSource->fNum == tableNum)
            choice.fColumns = choice.fSource->fColumnFields;
        else
            choice.fColumns = RecoverPositionalColumns(*choice.fDestination);
        choices.push_back(std::move(choice));
    }
    if (report.Stopped())
        return report.GetStop();

    sLONG8 total = 0;
    for (const RecoverChoice& c : choices)
        total += c.fSource->fRecords;

    // 1. Record numbers: each keeps its own unless the receiving table already has it (another data
    // table, a duplicate left by the damage, or a record there before); those get numbers after all.
    std::map<sLONG, std::unordered_set<sLONG8>> taken;
    std::map<sLONG, sLONG8> highest;
    for (RecoverChoice& c : choices) {
        sLONG dest = c.fDestination->fNum;
        if (taken.count(dest) == 0) {
            std::vector<sLONG8> existing;
            if ((err = ioStore.AllIDs(*c.fDestination, existing)) != VE_OK)
                return err;
            auto& set = taken[dest];
            set.insert(existing.begin(), existing.end());
            highest[dest] = existing.empty() ? 0 : *std::max_element(existing.begin(), existing.end());
        }
    }
    for (RecoverChoice& c : choices) {
        auto& set = taken[c.fDestination->fNum];
        sLONG8& high = highest[c.fDestination->fNum];
        RecoverEachRecord(reader, *c.fSource, [&](RawFileRecord& r) {
            sLONG8 id = r.fRowID;
            if (id >= 1 && set.insert(id).second) {
                high = std::max(high, id);
                c.fIDs.push_back(id);
            } else
                c.fIDs.push_back(0);
            return true;
        });
    }
    for (RecoverChoice& c : choices)
        for (sLONG8& id : c.fIDs)
            if (id == 0)
                id = ++highest[c.fDestination->fNum];

    // 2. The records, through the store, in batches of transactions.
    report.Open("Recovering records", total);
    std::map<sLONG, sLONG8> nextSequence;
    sLONG8 done = 0;
    if ((err = ioStore.Begin()) != VE_OK)
        return err;
    for (RecoverChoice& c : choices) {
        if (err != VE_OK || report.Stopped())
            break;
        const TableDef& dest = *c.fDestination;
        sLONG8& sequence = nextSequence[dest.fNum];
        sequence = std::max(sequence, highest[dest.fNum] + 1);
        size_t position = 0;
        bool droppedReported = false;
        RecoverEachRecord(reader, *c.fSource, [&](RawFileRecord& r) {
            if (position >= c.fIDs.size())
                return false;
            sLONG8 id = c.fIDs[position++];
            if (id != r.fRowID && r.fRowID >= 1)
                report.Problem(DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Warning,
                               "Record " + std::to_string(r.fRowID) + " of data table " +
                                   std::to_string(c.fSource->fNum) + " is recovered as record " + std::to_string(id) +
                                   ": its number is already taken.", dest.fNum, id);
            RowValues row;
            MakeEmptyRow(dest, row);
            sLONG8 stamp = 0;
            for (size_t col = 0; col < r.fValues.size(); ++col) {
                sLONG fieldNum = col < c.fColumns.size() ? c.fColumns[col] : -1;
                const RawFileValue& value = r.fValues[col];
                if (fieldNum == 0) {
                    stamp = value.fKind == RawFileValue::kInteger ? value.fInteger : 0;
                    continue;
                }
                const FieldDef* field = dest.GetField(fieldNum);
                if (field == nullptr) {
                    if (value.fKind != RawFileValue::kNull && !droppedReported) {
                        droppedReported = true;
                        report.Problem(DBZq_Problem_ColumnMissing, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Warning,
                                       "Values of data table " + std::to_string(c.fSource->fNum) +
                                           " have no field to go to in table " + dest.fName.ToUTF8() + ".",
                                       dest.fNum, id);
                    }
                    continue;
                }
                VValueSingle& target = *row[size_t(fieldNum - 1)];
                if (!RecoverConvert(value, *field, target))
                    report.Problem(DBZq_Problem_RecordDamaged, VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_Warning,
                                   "A value of field " + field->fName.ToUTF8() + " of record " + std::to_string(id) +
                                       " does not fit the field: it is left null.",
                                   dest.fNum, id, fieldNum);
                else if (field->fAutoSequence && !target.IsNull())
                    sequence = std::max(sequence, target.GetLong8() + 1);
            }
            VError insertErr;
            {
                StErrorContextInstaller quiet(false, true);
                insertErr = ioStore.InsertRow(dest, id, row, stamp);
            }
            if (insertErr == VE_DBZQ_DUPLICATED_KEY)
                report.Problem(DBZq_Problem_DuplicatedKey, VE_DBZQ_DUPLICATED_KEY, DBZq_Problem_Warning,
                               "Record " + std::to_string(id) + " holds a value already held in a unique field: "
                               "it is not recovered.", dest.fNum, id);
            else if (insertErr != VE_OK) {
                err = vThrowError(insertErr);
                return false;
            }
            if (++done % kRecoverRowsPerCommit == 0) {
                report.Progress(done, total);
                if ((err = ioStore.Commit()) == VE_OK)
                    err = ioStore.Begin();
            }
            return err == VE_OK && !report.Stopped();
        });
    }
    for (const auto& [tableNum, next] : nextSequence) {
        if (err != VE_OK || report.Stopped())
            break;
        sLONG8 current = 1;
        ioStore.GetSequence(tableNum, current);
        err = ioStore.SetSequence(tableNum, std::max(current, next));
    }
    if (err == VE_OK && report.Stopped())
        err = report.GetStop();
    if (err == VE_OK)
        err = ioStore.Commit();
    else
        ioStore.Rollback();
    return err;
}

}  // namespace

// --- The base's entries

VError VDBZqBaseImpl::ScanToRecoverAllRecords(const VFile& inDataFile, VValueBag& outResult,
                                              CDBZqRecoverInfo*& outRecoverInfo, IDBZq_DataToolsIntf* inFeedback)
{
    outRecoverInfo = nullptr;
    CDBZqRecoverInfo* info = new CDBZqRecoverInfo;
    VError err;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        err = RecoverScanDataFile(fStructure, inDataFile.GetPath().GetPosixUTF8(), inFeedback, *info);
        if (err == VE_OK)
            RecoverWriteScanResult(fStructure, *info, outResult);
    }
    if (err == VE_OK)
        outRecoverInfo = info;
    else
        info->Release();
    return err;
}

VError VDBZqBaseImpl::RecoverByTags(const VValueBag& inChoices, CDBZqRecoverInfo* inRecoverInfo,
                                    IDBZq_DataToolsIntf* inFeedback)
{
    if (inRecoverInfo == nullptr ||
        std::memcmp(inRecoverInfo->fStructureUUID.GetBytes(), fStructure.GetUUID().GetBytes(), VUUID::kSize) != 0)
        return vThrowError(VE_DBZQ_RECOVER_INFO_INVALID);
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    if (!fDataReadWrite)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, VString(fDataPath.c_str()));
    // The scanned file is only ever read: recovering into it would overwrite what is being read.
    struct stat source {}, target {};
    if (::stat(inRecoverInfo->fPath.c_str(), &source) == 0 && ::stat(fDataPath.c_str(), &target) == 0 &&
        source.st_dev == target.st_dev && source.st_ino == target.st_ino)
        return vThrowError(VE_DBZQ_RECOVER_INFO_INVALID, VString(fDataPath.c_str()));
    VError err = RecoverInto(*fData, fStructure, inChoices, *inRecoverInfo, inFeedback);
    // Numbers and sequences handed out from now on must come after the recovered records.
    fData->RefreshNumbers();
    ++fDataGeneration;
    return err;
}

void VDBZqBaseImpl::DisposeRecoverInfo(CDBZqRecoverInfo* inRecoverInfo)
{
    if (inRecoverInfo)
        inRecoverInfo->Release();
}

}  // namespace dbzq
