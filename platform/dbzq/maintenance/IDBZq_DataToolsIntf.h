// The feedback the maintenance tools give the engine while it checks or compacts a file: problems, progress, naming rules.
#pragma once

#include <string>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VString;
}

// Keys of the bag handed to AddProblem.
namespace DBZqProblemKeys {
inline const qov::StPackedDictionaryKey ProblemType("ProblemType");           // long, DBZq_ProblemType
inline const qov::StPackedDictionaryKey ErrorNumber("ErrorNumber");           // long, the engine error's number
inline const qov::StPackedDictionaryKey ErrorLevel("ErrorLevel");             // long, DBZq_ProblemLevel
inline const qov::StPackedDictionaryKey ErrorText("ErrorText");               // text
inline const qov::StPackedDictionaryKey ProblemTypeText("ProblemTypeText");   // text
inline const qov::StPackedDictionaryKey TableNumber("TableNumber");           // long, when the problem has a table
inline const qov::StPackedDictionaryKey RecordNumber("RecordNumber");         // long8, when it has a record
inline const qov::StPackedDictionaryKey FieldNumber("FieldNumber");           // long, when it has a field
}  // namespace DBZqProblemKeys

enum DBZq_ProblemLevel : qov::sLONG { DBZq_Problem_Error = 2, DBZq_Problem_Warning = 3 };

enum DBZq_ProblemType : qov::sLONG {
    DBZq_Problem_FileDamaged = 1,        // the store's own pages or trees
    DBZq_Problem_FileIdentity = 2,       // what the file says it is, and of which structure
    DBZq_Problem_TableMissing = 3,       // a table of the structure has no place in the data
    DBZq_Problem_ColumnMissing = 4,      // a field of the structure has no place in the data
    DBZq_Problem_RecordDamaged = 5,      // a value of the wrong kind, a bad record number or stamp
    DBZq_Problem_NullNotAllowed = 6,     // a never-null field holds null
    DBZq_Problem_DuplicatedKey = 7,      // a unique field holds one value twice
    DBZq_Problem_IndexMissing = 8,       // an indexed field without its index
    DBZq_Problem_IndexDamaged = 9,       // an index that does not match its records
    DBZq_Problem_SequenceBehind = 10,    // a table's next sequence number below a number in use
    DBZq_Problem_NameWithDot = 11        // a table or field name with a dot, where dots are not accepted
};

class IDBZq_DataToolsIntf {
public:
    virtual ~IDBZq_DataToolsIntf() = default;
    // A problem found (bag keys above). A non-zero answer stops the operation with that error.
    virtual qov::VError AddProblem(const qov::VValueBag& inProblem) = 0;
    virtual qov::VError OpenProgression(const qov::VString& inTitle, qov::sLONG8 inMaxValue) = 0;
    virtual qov::VError CloseProgression() = 0;
    // A non-zero answer stops the operation with that error.
    virtual qov::VError Progress(qov::sLONG8 inCurrentValue, qov::sLONG8 inMaxValue) = 0;
    virtual qov::VError SetProgressTitle(const qov::VString& inTitle) = 0;
    virtual bool AcceptDotsInTableAndFieldNames() = 0;
};

// Hands one problem to the feedback as its bag and answers the feedback's answer (non-zero: stop).
// The table, record and field go into the bag only when given (above 0, from 0, above 0).
qov::VError DBZqReportProblem(IDBZq_DataToolsIntf& inFeedback, qov::sLONG inType, qov::VError inError,
                              qov::sLONG inLevel, const std::string& inText, qov::sLONG inTable = 0,
                              qov::sLONG8 inRecord = -1, qov::sLONG inField = 0);

