// Names of the engine interface, for headers that only pass pointers.
#pragma once

class CDBZqManager;
class CDBZqContext;
class CDBZqBaseContext;
class CDBZqBase;
class CDBZqTable;
class CDBZqField;
class CDBZqIndex;
class CDBZqRecord;
class CDBZqSelection;
class CDBZqSet;
class CDBZqQuery;
class CDBZqQueryOptions;
class CDBZqQueryResult;
class CDBZqSortingCriteria;
class CDBZqRelation;
class CDBZqColumnFormula;
class CDBZqJournal;
class DBZqLanguageExpression;
class DBZqArrayOfValues;
class DBZqCollectionManager;
class DBZqTriggerManager;
class IDBZq_ApplicationIntf;
class IDBZq_Progress;
struct CachedRelatedRecord;
