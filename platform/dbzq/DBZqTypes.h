// Numeric codes of the engine interface: field types, comparisons, conjunctions, destinations, formulas, states.
#pragma once

#include "platform/fundo/base/Types.h"

class CDBZqRecord;
class CDBZqSelection;

// Field types. Types 2, 4 and 16 all hold 32-bit integers.
enum DBZq_FieldType : qov::sLONG {
    DBZq_Type_Boolean = 1,
    DBZq_Type_Byte = 2,
    DBZq_Type_Word = 3,
    DBZq_Type_Long = 4,
    DBZq_Type_Long8 = 5,
    DBZq_Type_Real = 6,
    DBZq_Type_Float = 7,
    DBZq_Type_Time = 8,       // a date (and time of day), stored as milliseconds since 0001-01-01 UTC
    DBZq_Type_Duration = 9,   // a time of day or duration, stored as milliseconds
    DBZq_Type_String = 10,
    DBZq_Type_Picture = 12,
    DBZq_Type_UUID = 13,      // storage kind of a string field kept as a UUID
    DBZq_Type_Text = 14,
    DBZq_Type_SubTable = 15,
    DBZq_Type_SubTableKey = 16,
    DBZq_Type_Blob = 18,
    DBZq_Type_Object = 21
};

// Comparisons of query criteria.
enum DBZq_Comparison : qov::sLONG {
    DBZq_Equal = 1,
    DBZq_NotEqual = 2,
    DBZq_EqualLike = 13,       // the collation's wild character in a text stands for any run of characters
    DBZq_NotEqualLike = 14,
    DBZq_Greater = 15,
    DBZq_GreaterOrEqual = 16,
    DBZq_Lower = 17,
    DBZq_LowerOrEqual = 18,
    DBZq_ContainsKeyword = 19,
    DBZq_IsNull = 23,
    DBZq_IsNotNull = 24
};

enum DBZq_Conjunction : qov::sLONG { DBZq_And = 1, DBZq_Or = 2, DBZq_Except = 3 };

// Where a query's result goes.
enum DBZq_Destination : qov::sLONG {
    DBZq_ToSelection = 1,
    DBZq_ToSet = 2,
    DBZq_ToSelectionFiltered = 3,   // the result is combined with the filter (the current selection)
    DBZq_ToCount = 4,
    DBZq_ToCountFiltered = 6
};

// Lock modes of a query's records: 0 read only, 3 load for writing and lock.
enum DBZq_LockMode : qov::sLONG { DBZq_NoLock = 0, DBZq_LockForWrite = 3 };

// Codes of the column formulas.
enum DBZq_ColumnFormulaCode : qov::sLONG {
    DBZq_Formula_SumSquares = 0,
    DBZq_Formula_Sum = 1,
    DBZq_Formula_Average = 2,
    DBZq_Formula_Min = 3,
    DBZq_Formula_Max = 4,
    DBZq_Formula_Count = 5
};

// Automatic loading of a relation within a base context: 1 automatic, 2 manual, 3 as the structure
// says. The program converts its own states to these numbers (4 − s), so they must not move.
enum DBZq_Rel_AutoLoadState : qov::sLONG {
    DBZq_Rel_AutoLoad_Automatic = 1,
    DBZq_Rel_AutoLoad_Manual = 2,
    DBZq_Rel_AutoLoad_AsStructure = 3
};

// Which relations a table lists: all of them, or only those that load automatically in the
// context asked (its own states and forced switches considered).
enum DBZq_RelationSelector : qov::sLONG { DBZq_AllRelations = 0, DBZq_AutomaticRelations = 1 };

// Load state of a table when related records are loaded for a context, one byte per table
// number (at number − 1): read-write, read-only, or left out.
enum DBZq_TableLoadState : qov::uBYTE {
    DBZq_TableLoad_ReadOnly = 0,
    DBZq_TableLoad_ReadWrite = 1,
    DBZq_TableLoad_Excluded = 255
};

// What a trigger is called for.
enum DBZq_TriggerType : qov::sLONG {
    DBZq_Trigger_None = 0,
    DBZq_Trigger_SaveNew = 1,
    DBZq_Trigger_SaveExisting = 2,
    DBZq_Trigger_Delete = 3,
    DBZq_Trigger_Load = 4
};

// Names asked about by the manager's name check.
enum DBZq_NameKind : qov::sLONG { DBZq_Name_Table = 1, DBZq_Name_Field = 2, DBZq_Name_Relation = 3 };

// Reasons given to a flush (they only matter for logging).
enum DBZq_FlushReason : qov::sLONG {
    DBZq_Flush_Periodic = 201,
    DBZq_Flush_Backup = 203,
    DBZq_Flush_Close = 205,
    DBZq_Flush_Quit = 206
};

// Id of a record not saved yet.
constexpr qov::sLONG8 kDBZq_NewRecordID = -3;

// A record that the engine loaded along a relation, with the selection of its table. The engine
// fills vectors of them and each entry holds one reference to its record and its selection.
struct CachedRelatedRecord {
    qov::sWORD fTableNum = 0;
    CDBZqRecord* fRecord = nullptr;
    CDBZqSelection* fSelection = nullptr;
};
