// A data file opened raw, without opening the database: the checks and the compaction of the maintenance tools.
#pragma once

#include <vector>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VIntlMgr;
class VString;
}  // namespace qov

class IDBZq_DataToolsIntf;

// Every operation reports what it finds to the feedback (AddProblem) and answers an error: the
// feedback's own error when it asked to stop, else the first problem's error, VE_OK when sound.
// Table numbers are the structure's; index numbers count from 1 over the indexed fields, table by
// table and field by field.
class CDBZqRawDataFile : public qov::IRefCountable {
public:
    // Every check below in one run.
    virtual qov::VError VerifyAll(IDBZq_DataToolsIntf* inFeedback) = 0;
    // The store's pages and trees.
    virtual qov::VError CheckStruct_DataSegs(IDBZq_DataToolsIntf* inFeedback) = 0;
    // The file's identity and the engine's own tables (VE_DBZQ_STRUCTURE_MISMATCH: another structure's).
    virtual qov::VError CheckStruct_Elems(IDBZq_DataToolsIntf* inFeedback) = 0;
    // Every table, field and index of the structure has its place, and indexes hold their records.
    virtual qov::VError CheckStruct_RecordsAndIndexes(IDBZq_DataToolsIntf* inFeedback) = 0;
    // Sequence numbers and record numbers of every table.
    virtual qov::VError CheckData(IDBZq_DataToolsIntf* inFeedback) = 0;

    virtual qov::VError CountTables(std::vector<qov::sLONG>& outTables, IDBZq_DataToolsIntf* inFeedback) = 0;
    virtual qov::VError GetTableName(qov::sLONG inTable, qov::VString& outName, IDBZq_DataToolsIntf* inFeedback) = 0;
    // Each record: values of the field's kind, never-null and unique fields respected.
    virtual qov::VError CheckTable(qov::sLONG inTable, IDBZq_DataToolsIntf* inFeedback) = 0;
    virtual qov::VError GetTableIndexes(qov::sLONG inTable, std::vector<qov::sLONG>& outIndexes,
                                        IDBZq_DataToolsIntf* inFeedback) = 0;
    virtual qov::VError GetFieldInfo(qov::sLONG inTable, qov::sLONG inField, qov::VString& outName,
                                     qov::sLONG& outType, std::vector<qov::sLONG>& outIndexes,
                                     IDBZq_DataToolsIntf* inFeedback) = 0;
    virtual qov::VError GetIndexInfo(qov::sLONG inIndex, qov::VString& outName, qov::sLONG& outTable,
                                     qov::sLONG& outField, IDBZq_DataToolsIntf* inFeedback) = 0;
    // The index holds exactly the records' values.
    virtual qov::VError CheckData_OneIndex(qov::sLONG inIndex, IDBZq_DataToolsIntf* inFeedback) = 0;

    // Whether the file can be compacted: sound pages and a known structure.
    virtual bool CanBeCompacted(IDBZq_DataToolsIntf* inFeedback, qov::VError* outErr = nullptr) = 0;
    // Rebuilds the file into the data file of a new base (created beforehand), or, without data,
    // the structure file into the new base's structure file. The result is checked against the
    // source before it takes the destination's place; on failure the destination is left as it was
    // and the source is never touched. inStopOnProblem: a problem found while copying stops it;
    // inKeepRecordNumbers: records keep their numbers (always so in this store); inUnused: no
    // meaning in this store.
    virtual qov::VError CompactInto(CDBZqBase* inDestination, IDBZq_DataToolsIntf* inFeedback, bool inStopOnProblem,
                                    bool inKeepRecordNumbers, bool inWithData, bool inUnused) = 0;

    virtual qov::VIntlMgr* GetIntlMgr() const = 0;
};
