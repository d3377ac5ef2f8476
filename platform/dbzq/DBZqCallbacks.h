// Interfaces the program implements for the engine: expressions, arrays of values, collections, triggers, application services.
#pragma once

#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VStream;
class VString;
class VValueSingle;
class VCompareOptions;
class VIntlMgr;
}  // namespace qov

// A language expression evaluated by the engine for each record of a query or sort. The engine
// calls it on the fiber or thread that runs the query for that base context.
class DBZqLanguageExpression {
public:
    virtual qov::sLONG Retain(const char* inDebugInfo = nullptr) const = 0;
    virtual qov::sLONG Release(const char* inDebugInfo = nullptr) const = 0;
    // A new value owned by the caller, or null with ioErr set.
    virtual qov::VValueSingle* Execute(CDBZqBaseContext* inContext, void*& ioCallerData, CDBZqRecord* inRecord,
                                       qov::VError& outErr, std::vector<CachedRelatedRecord>* inCachedRecords) = 0;
    virtual bool ExecuteForQuery(CDBZqBaseContext* inContext, void*& ioCallerData, CDBZqRecord* inRecord,
                                 qov::VError& outErr) = 0;
    virtual qov::VError GetDescription(qov::VString& outText) = 0;
    // May answer 'dbmg' 1091 when the expression cannot travel in a stream.
    virtual qov::VError PutInto(qov::VStream& ioStream) = 0;
    virtual void ResetSelectionsAndRecords(CDBZqBaseContext* inContext, void*& ioCallerData, qov::sLONG inTableNum,
                                           qov::VError& outErr, std::vector<CachedRelatedRecord>* inCachedRecords) = 0;

protected:
    virtual ~DBZqLanguageExpression() = default;
};

// A sorted array of values handed to a query (a field equal to any of the values).
class DBZqArrayOfValues {
public:
    virtual qov::sLONG Retain(const char* inDebugInfo = nullptr) const = 0;
    virtual qov::sLONG Release(const char* inDebugInfo = nullptr) const = 0;
    virtual bool Find(qov::VValueSingle& inValue, const qov::VCompareOptions& inOptions) = 0;
    virtual bool FindWithDataPtr(void* inData, const qov::VCompareOptions& inOptions) = 0;
    virtual const void* GetFirstPtr() = 0;
    virtual qov::sLONG Count() = 0;
    virtual qov::VError PutInto(qov::VStream& ioStream) = 0;
    virtual qov::OsType GetSignature() = 0;
    virtual bool IsAllNull() = 0;
    virtual bool AtLeastOneNull() = 0;
    virtual bool CanBeUsedWithIndex(qov::VIntlMgr* inIntlMgr) = 0;
    virtual void SetIntlManager(qov::VIntlMgr* inIntlMgr) = 0;

protected:
    virtual ~DBZqArrayOfValues() = default;
};

// Columns of language arrays, each tied to a field, that the engine fills from or reads into a
// selection. Columns and elements count from 1.
class DBZqCollectionManager {
public:
    virtual qov::sLONG Retain(const char* inDebugInfo = nullptr) const = 0;
    virtual qov::sLONG Release(const char* inDebugInfo = nullptr) const = 0;
    virtual qov::VError SetCollectionSize(qov::sLONG inSize, bool inFlag = true) = 0;
    virtual qov::sLONG GetCollectionSize() = 0;
    virtual qov::sLONG GetNumberOfColumns() = 0;
    virtual bool AcceptRawData() = 0;
    virtual CDBZqField* GetColumnRef(qov::sLONG inColumn) = 0;
    virtual qov::VError SetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle& inValue) = 0;
    virtual qov::VError GetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const qov::VValueSingle*& outValue,
                                      bool* outDisposeIt) = 0;
    virtual qov::VError AddOneElement(qov::sLONG inColumn, const qov::VValueSingle& inValue) = 0;
    virtual qov::OsType GetSignature() = 0;
    virtual qov::VError PutInto(qov::VStream& ioStream) = 0;

protected:
    virtual ~DBZqCollectionManager() = default;
};

// Runs the program's triggers before a record is saved or deleted; a non-zero answer refuses it.
class DBZqTriggerManager {
public:
    virtual ~DBZqTriggerManager() = default;
    virtual qov::VError CallTrigger(DBZq_TriggerType inType, CDBZqRecord* inRecord, CDBZqBaseContext* inContext) = 0;
    virtual bool IsTriggerExisting(DBZq_TriggerType inType, qov::sLONG inTableNum) = 0;
};

// Progress of a long engine operation; answering true to Increment stops the operation ('dbmg' 1093).
class IDBZq_Progress {
public:
    virtual ~IDBZq_Progress() = default;
    virtual void BeginSession(qov::sLONG8 inMax, const qov::VString& inTitle) = 0;
    virtual bool Progress(qov::sLONG8 inCurrent) = 0;   // true: the user asked to stop
    virtual void EndSession() = 0;
};

// Services the application gives the engine. The engine uses those it needs and never owns the object.
class IDBZq_ApplicationIntf {
public:
    virtual ~IDBZq_ApplicationIntf() = default;
    virtual IDBZq_Progress* CreateProgressIndicatorNoUi() = 0;
    virtual IDBZq_Progress* CreateProgressIndicatorWithUI() = 0;
    virtual CDBZqBase* GetMainBase() = 0;
    virtual bool WithObjectSyntax() = 0;
};

// Creators the program registers so that the engine can rebuild its objects from a stream.
using DBZqArrayOfValuesCreator = DBZqArrayOfValues* (*)(qov::sLONG inKind, qov::VStream* inStream, qov::VError& outErr);
using DBZqLanguageExpressionCreator = DBZqLanguageExpression* (*)(qov::VStream* inStream, qov::VError& outErr);
