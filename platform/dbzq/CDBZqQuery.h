// Engine queries with their options and results, sorting criteria, and column formulas.
#pragma once

#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
class VValueSingle;
}  // namespace qov

class CDBZqStringQueryParser;

// A query is a sequence of terms (criteria, joins, expressions), conjunctions and parentheses,
// read left to right with no precedence between conjunctions (as the language reads its query
// lines), parentheses first. Each Add…
// answers true when the term was taken; the query keeps its own copies and references.
class CDBZqQuery : public qov::IRefCountable {
public:
    virtual bool AddCriterion(CDBZqField* inField, DBZq_Comparison inComparison, const qov::VValueSingle& inValue,
                              qov::sLONG inOptions = 0) = 0;
    // A criterion on a value inside an object field, reached by the path's components.
    virtual bool AddAttributeCriterion(CDBZqField* inField, const std::vector<qov::VString>& inPath,
                                       DBZq_Comparison inComparison, const qov::VValueSingle& inValue,
                                       qov::sLONG inOptions = 0) = 0;
    // The field compared with any value of the array (equal: at least one matches; not equal: none does).
    virtual bool AddCriterionWithArray(CDBZqField* inField, DBZq_Comparison inComparison, DBZqArrayOfValues* inValues,
                                       qov::sLONG inOptions = 0) = 0;
    // Links the query's table to another table: a record is kept when a record of the other table
    // satisfies the comparison between the two fields (and the query's criteria on that table).
    virtual bool AddJoin(CDBZqField* inField, DBZq_Comparison inComparison, CDBZqField* inOtherField,
                         qov::sLONG inOptions = 0) = 0;
    // A language expression evaluated per record; inOtherTable names the table whose records it reads (0: none).
    virtual bool AddExpression(DBZqLanguageExpression* inExpression, qov::sLONG inOtherTable = 0) = 0;
    virtual bool AddConjunction(DBZq_Conjunction inConjunction) = 0;
    virtual bool OpenParenthesis() = 0;
    virtual bool CloseParenthesis() = 0;
    virtual bool IsEmpty() const = 0;
    // The query as text, for logs and tests.
    virtual void GetDescription(qov::VString& outText) const = 0;
    // Adds the terms of a query text read by a parser of a table of this query's base (grammar
    // in CDBZqStringQueryParser below). On an error nothing is added, outErrorText says what and
    // where ("unknown field \"Agee\" at 1"), and VE_DBZQ_BAD_QUERY_TEXT is returned. Options
    // and the reserved pointer are for later use: pass 0 and null.
    virtual qov::VError ParseString(const qov::VString& inText, qov::VString& outErrorText, qov::sLONG inOptions,
                                    CDBZqStringQueryParser* inParser, void* inReserved) = 0;
};

// Reads query texts for one table, resolving field names the way the base names fields (case and
// accents ignored). Positions in error texts count characters from 1.
//
//   query  := expr                              an empty text (or only blanks) is an error
//   expr   := group (("or" | "||" | "except") group)*     read left to right
//   group  := factor (("and" | "&&") factor)*            AND binds tighter than OR and EXCEPT
//   factor := "(" expr ")" | path op value | path "in" "[" value ("," value)* "]"
//   path   := name ("." name)*                  more than one name: an attribute of an object field
//                                                 (a number after a dot is an element of an array)
//   name   := letters, digits and "_" (any script), or a name between backquotes: `First name`
//   op     := "="  equal, "@" in a text standing for any characters; "= null" is null
//           | "==" equal, "@" taken literally
//           | "!=" | "#"  not equal ("@" a wildcard); "!= null" is not null
//           | "<" | "<=" | ">" | ">="
//           | "begin"  text begins with
//           | "%"  text contains the keyword
//   value  := 'text' | "text" (\' \" \\ escaped; other backslashes kept) | number (-12, 3.5, 1e3) | true | false | null
//
// Keywords are case-insensitive. "in" is equal to any value of the list. A value is converted to
// the field's kind and a value that does not fit the field is an error: a date field takes an
// ISO text ('2024-03-01' or '2024-03-01T10:00:00Z'), a duration field a number of milliseconds or
// an ISO duration. Parentheses nest at most 256 deep and a text holds at most 500 comparisons.
class CDBZqStringQueryParser : public qov::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;   // not retained
};

class CDBZqQueryOptions : public qov::IRefCountable {
public:
    // Only the records of the filter are searched (null: the whole table).
    virtual void SetFilter(CDBZqSelection* inFilter) = 0;
    virtual void SetLimit(qov::sLONG8 inLimit) = 0;   // 0: no limit
    virtual void SetLockMode(DBZq_LockMode inMode) = 0;
    virtual void SetReadWrite(bool inReadWrite) = 0;
    virtual void SetLockFlag(bool inWantLockedSet) = 0;
    virtual void SetDestination(DBZq_Destination inDestination) = 0;
    virtual void SetFirstRecordWanted(bool inWanted) = 0;
};

class CDBZqQueryResult : public qov::IRefCountable {
public:
    virtual CDBZqSelection* GetSelection() const = 0;   // not retained; null when another destination was asked
    virtual CDBZqSet* GetSet() const = 0;
    virtual qov::sLONG8 GetCount() const = 0;
    virtual CDBZqSet* GetLockedSet() const = 0;          // records that could not be locked
    virtual CDBZqRecord* GetFirstRecord() const = 0;
};

class CDBZqSortingCriteria : public qov::IRefCountable {
public:
    virtual bool AddFieldCriterion(CDBZqField* inField, const qov::VString* inAttributePath, bool inAscending) = 0;
    virtual bool AddExpressionCriterion(DBZqLanguageExpression* inExpression, const qov::VString* inAttributePath,
                                        bool inAscending) = 0;
    virtual qov::sLONG Count() const = 0;
};

// Several computations over a selection in one pass (codes: DBZq_ColumnFormulaCode).
class CDBZqColumnFormula : public qov::IRefCountable {
public:
    virtual bool AddFormula(CDBZqField* inField, DBZq_ColumnFormulaCode inCode,
                            const qov::VString* inAttributePath = nullptr) = 0;
    virtual qov::VError Compute(CDBZqSelection* inSelection, CDBZqBaseContext* inContext,
                                IDBZq_Progress* inProgress = nullptr) = 0;
    // The result of the n-th formula (0-based), owned by the object; null before Compute. An
    // average, minimum or maximum over no value is a null value.
    virtual qov::VValueSingle* GetResult(qov::sLONG inIndex) const = 0;
};
