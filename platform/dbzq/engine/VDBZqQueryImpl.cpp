// Queries (built term by term, run in the store when it can express them, else record by record),
// their options and results, sorting criteria with the stable sort, and column formulas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/dbzq/engine/VDBZqStringQueryParser.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/strings/VString.h"

namespace dbzq {

using namespace qov;

namespace {

// The value at a path inside an object field's JSON text: a text, a real or a boolean; a null value
// when the path leads nowhere or to null.
VValueSingle* QueryJSONPathValue(const VValueSingle* inJSON, const std::vector<VString>& inPath)
{
    if (inJSON == nullptr || inJSON->IsNull()) {
        auto* none = new VString;
        none->SetNull(true);
        return none;
    }
    VString text;
    inJSON->GetString(text);
    nlohmann::json doc = nlohmann::json::parse(text.ToUTF8(), nullptr, false);
    const nlohmann::json* node = &doc;
    for (const VString& component : inPath) {
        std::string key = component.ToUTF8();
        if (node->is_object() && node->contains(key))
            node = &(*node)[key];
        else if (node->is_array() && !key.empty() && std::all_of(key.begin(), key.end(), ::isdigit) &&
                 std::stoul(key) < node->size())
            node = &(*node)[std::stoul(key)];
        else {
            node = nullptr;
            break;
        }
    }
    if (node == nullptr || node->is_null() || node->is_discarded() || node->is_object() || node->is_array()) {
        auto* none = new VString;
        none->SetNull(true);
        return none;
    }
    if (node->is_boolean())
        return new VBoolean(node->get<bool>());
    if (node->is_number())
        return new VReal(node->get<double>());
    return new VString(node->get<std::string>());
}

class VDBZqQueryImpl : public CDBZqQuery {
public:
    struct Token {
        enum Kind { kTerm, kConjunction, kOpen, kClose };
        Kind fKind;
        std::unique_ptr<QueryTerm> fTerm;
        DBZq_Conjunction fConjunction = DBZq_And;
    };

    explicit VDBZqQueryImpl(VDBZqTableImpl* inTable) : fTable(RetainRefCountable(inTable)) {}

    bool AddCriterion(CDBZqField* inField, DBZq_Comparison inComparison, const VValueSingle& inValue,
                      sLONG inOptions) override
    {
        auto term = _NewFieldTerm(inField, inComparison, inOptions);
        if (!term)
            return false;
        const FieldDef& def = AsField(inField)->GetDef();
        if (inComparison == DBZq_ContainsKeyword) {
            auto* word = new VString;
            inValue.GetString(*word);
            term->fValue.reset(word);
        } else {
            term->fValue.reset(NewFieldValue(def));
            if (inComparison != DBZq_IsNull && inComparison != DBZq_IsNotNull && !inValue.IsNull()) {
                term->fValue->FromValue(inValue);
                term->fValue->SetNull(false);
            }
        }
        return _Push(std::move(term));
    }

    bool AddAttributeCriterion(CDBZqField* inField, const std::vector<VString>& inPath, DBZq_Comparison inComparison,
                               const VValueSingle& inValue, sLONG inOptions) override
    {
        auto term = _NewFieldTerm(inField, inComparison, inOptions);
        if (!term || AsField(inField)->GetDef().fType != DBZq_Type_Object)
            return false;
        term->fKind = QueryTerm::kAttribute;
        term->fPath = inPath;
        term->fValue.reset(inValue.Clone());
        return _Push(std::move(term));
    }

    bool AddCriterionWithArray(CDBZqField* inField, DBZq_Comparison inComparison, DBZqArrayOfValues* inValues,
                               sLONG inOptions) override
    {
        auto term = _NewFieldTerm(inField, inComparison, inOptions);
        if (!term || inValues == nullptr)
            return false;
        term->fKind = QueryTerm::kArray;
        inValues->Retain();
        term->fArray = inValues;
        return _Push(std::move(term));
    }

    bool AddJoin(CDBZqField* inField, DBZq_Comparison inComparison, CDBZqField* inOtherField, sLONG inOptions) override
    {
        auto term = _NewFieldTerm(inField, inComparison, inOptions);
        VDBZqFieldImpl* other = AsField(inOtherField);
        if (!term || other == nullptr || other->GetTableImpl()->GetBaseImpl() != fTable->GetBaseImpl() ||
            other->GetTableImpl()->GetNum() == term->fTable)
            return false;
        term->fKind = QueryTerm::kJoin;
        term->fOtherTable = other->GetTableImpl()->GetNum();
        term->fOtherField = other->GetPosNum();
        return _Push(std::move(term));
    }

    bool AddExpression(DBZqLanguageExpression* inExpression, sLONG inOtherTable) override
    {
        if (inExpression == nullptr)
            return false;
        auto term = std::make_unique<QueryTerm>();
        term->fKind = QueryTerm::kExpression;
        term->fTable = fTable->GetNum();
        inExpression->Retain();
        term->fExpression = inExpression;
        term->fExpressionTable = inOtherTable;
        return _Push(std::move(term));
    }

    bool AddConjunction(DBZq_Conjunction inConjunction) override
    {
        if (inConjunction < DBZq_And || inConjunction > DBZq_Except)
            return false;
        Token t{Token::kConjunction, nullptr, inConjunction};
        fTokens.push_back(std::move(t));
        return true;
    }

    bool OpenParenthesis() override
    {
        fTokens.push_back(Token{Token::kOpen, nullptr});
        return true;
    }

    bool CloseParenthesis() override
    {
        fTokens.push_back(Token{Token::kClose, nullptr});
        return true;
    }

    bool IsEmpty() const override { return fTokens.empty(); }

    VError ParseString(const VString& inText, VString& outErrorText, sLONG inOptions, CDBZqStringQueryParser* inParser,
                       void* inReserved) override
    {
        outErrorText.Clear();
        auto* parser = dynamic_cast<VDBZqStringQueryParser*>(inParser);
        if (parser == nullptr || parser->GetTableImpl()->GetBaseImpl() != fTable->GetBaseImpl())
            return vThrowError(VE_DBZQ_BAD_QUERY);
        return parser->Parse(inText, this, outErrorText);
    }

    void GetDescription(VString& outText) const override
    {
        outText.Clear();
        for (const Token& t : fTokens) {
            switch (t.fKind) {
                case Token::kOpen: outText += "("; break;
                case Token::kClose: outText += ")"; break;
                case Token::kConjunction:
                    outText += t.fConjunction == DBZq_And ? " & " : (t.fConjunction == DBZq_Or ? " | " : " # ");
                    break;
                case Token::kTerm: {
                    const QueryTerm& term = *t.fTerm;
                    outText += "[";
                    outText.AppendLong(term.fTable);
                    outText += "]";
                    outText.AppendLong(term.fField);
                    outText += " op";
                    outText.AppendLong(term.fComparison);
                    if (term.fValue) {
                        VString v;
                        term.fValue->GetString(v);
                        outText += " ";
                        outText += v;
                    }
                    break;
                }
            }
        }
    }

    // Builds the tree; false for an unbalanced or malformed sequence.
    bool BuildTree(std::unique_ptr<QueryNode>& outTree) const
    {
        size_t pos = 0;
        if (fTokens.empty())
            return true;
        if (!_ParseSequence(pos, outTree) || pos != fTokens.size())
            return false;
        return true;
    }

    VDBZqTableImpl* GetTableImpl() const { return fTable; }

protected:
    ~VDBZqQueryImpl() override { ReleaseRefCountable(&fTable); }

private:
    std::unique_ptr<QueryTerm> _NewFieldTerm(CDBZqField* inField, DBZq_Comparison inComparison, sLONG inOptions)
    {
        VDBZqFieldImpl* field = AsField(inField);
        if (field == nullptr || field->GetTableImpl()->GetBaseImpl() != fTable->GetBaseImpl())
            return nullptr;
        switch (inComparison) {
            case DBZq_Equal: case DBZq_NotEqual: case DBZq_EqualLike: case DBZq_NotEqualLike: case DBZq_Greater:
            case DBZq_GreaterOrEqual: case DBZq_Lower: case DBZq_LowerOrEqual: case DBZq_ContainsKeyword:
            case DBZq_IsNull: case DBZq_IsNotNull: break;
            default: return nullptr;
        }
        auto term = std::make_unique<QueryTerm>();
        term->fTable = field->GetTableImpl()->GetNum();
        term->fField = field->GetPosNum();
        term->fComparison = inComparison;
        term->fDiacritical = (inOptions & 2) != 0;
        return term;
    }

    bool _Push(std::unique_ptr<QueryTerm> inTerm)
    {
        fTokens.push_back(Token{Token::kTerm, std::move(inTerm)});
        return true;
    }

    bool _ParsePrimary(size_t& ioPos, std::unique_ptr<QueryNode>& outNode) const
    {
        if (ioPos >= fTokens.size())
            return false;
        const Token& t = fTokens[ioPos];
        if (t.fKind == Token::kTerm) {
            outNode = std::make_unique<QueryNode>();
            outNode->fTerm = t.fTerm.get();
            ++ioPos;
            return true;
        }
        if (t.fKind == Token::kOpen) {
            ++ioPos;
            if (!_ParseSequence(ioPos, outNode))
                return false;
            if (ioPos >= fTokens.size() || fTokens[ioPos].fKind != Token::kClose)
                return false;
            ++ioPos;
            return true;
        }
        return false;
    }

    bool _ParseSequence(size_t& ioPos, std::unique_ptr<QueryNode>& outNode) const
    {
        // A leading conjunction (a first query line with OR or EXCEPT) applies to nothing: skip it.
        while (ioPos < fTokens.size() && fTokens[ioPos].fKind == Token::kConjunction)
            ++ioPos;
        if (!_ParsePrimary(ioPos, outNode))
            return false;
        while (ioPos < fTokens.size() && fTokens[ioPos].fKind != Token::kClose) {
            DBZq_Conjunction conj = DBZq_And;   // two terms without a conjunction are joined by AND
            if (fTokens[ioPos].fKind == Token::kConjunction)
                conj = fTokens[ioPos++].fConjunction;
            std::unique_ptr<QueryNode> right;
            if (!_ParsePrimary(ioPos, right))
                return false;
            auto node = std::make_unique<QueryNode>();
            node->fOp = conj == DBZq_And ? QueryNode::kAnd : (conj == DBZq_Or ? QueryNode::kOr : QueryNode::kExcept);
            node->fLeft = std::move(outNode);
            node->fRight = std::move(right);
            outNode = std::move(node);
        }
        return true;
    }

    VDBZqTableImpl* fTable;   // one reference
    std::vector<Token> fTokens;
};

class VDBZqQueryOptionsImpl : public CDBZqQueryOptions {
public:
    void SetFilter(CDBZqSelection* inFilter) override { fFilter = inFilter; }
    void SetLimit(sLONG8 inLimit) override { fLimit = inLimit; }
    void SetLockMode(DBZq_LockMode inMode) override { fLockMode = inMode; }
    void SetReadWrite(bool inReadWrite) override { fReadWrite = inReadWrite; }
    void SetLockFlag(bool inWantLockedSet) override { fLockFlag = inWantLockedSet; }
    void SetDestination(DBZq_Destination inDestination) override { fDestination = inDestination; }
    void SetFirstRecordWanted(bool inWanted) override { fFirstRecordWanted = inWanted; }

    VRefPtr<CDBZqSelection> fFilter;
    sLONG8 fLimit = 0;
    DBZq_LockMode fLockMode = DBZq_NoLock;
    bool fReadWrite = true;
    bool fLockFlag = false;
    DBZq_Destination fDestination = DBZq_ToSelection;
    bool fFirstRecordWanted = false;
};

class VDBZqQueryResultImpl : public CDBZqQueryResult {
public:
    CDBZqSelection* GetSelection() const override { return fSelection.Get(); }
    CDBZqSet* GetSet() const override { return fSet.Get(); }
    sLONG8 GetCount() const override { return fCount; }
    CDBZqSet* GetLockedSet() const override { return fLockedSet.Get(); }
    CDBZqRecord* GetFirstRecord() const override { return fFirstRecord.Get(); }

    VRefPtr<CDBZqSelection> fSelection;
    VRefPtr<CDBZqSet> fSet;
    VRefPtr<CDBZqSet> fLockedSet;
    VRefPtr<CDBZqRecord> fFirstRecord;
    sLONG8 fCount = 0;
};

class VDBZqSortingCriteriaImpl : public CDBZqSortingCriteria {
public:
    struct Criterion {
        VRefPtr<VDBZqFieldImpl> fField;
        std::vector<VString> fPath;
        DBZqLanguageExpression* fExpression = nullptr;   // one reference
        bool fAscending = true;
    };

    explicit VDBZqSortingCriteriaImpl(VDBZqTableImpl* inTable) : fTable(inTable) {}

    bool AddFieldCriterion(CDBZqField* inField, const VString* inAttributePath, bool inAscending) override
    {
        VDBZqFieldImpl* field = AsField(inField);
        if (field == nullptr || field->GetTableImpl() != fTable)
            return false;
        Criterion c;
        c.fField = field;
        c.fAscending = inAscending;
        if (inAttributePath && !inAttributePath->IsEmpty())
            SplitAttributePath(*inAttributePath, c.fPath);
        fCriteria.push_back(std::move(c));
        return true;
    }

    bool AddExpressionCriterion(DBZqLanguageExpression* inExpression, const VString* inAttributePath,
                                bool inAscending) override
    {
        if (inExpression == nullptr)
            return false;
        Criterion c;
        inExpression->Retain();
        c.fExpression = inExpression;
        c.fAscending = inAscending;
        if (inAttributePath && !inAttributePath->IsEmpty())
            SplitAttributePath(*inAttributePath, c.fPath);
        fCriteria.push_back(std::move(c));
        return true;
    }

    sLONG Count() const override { return sLONG(fCriteria.size()); }

    std::vector<Criterion> fCriteria;

protected:
    ~VDBZqSortingCriteriaImpl() override
    {
        for (Criterion& c : fCriteria)
            if (c.fExpression)
                c.fExpression->Release();
    }

private:
    VDBZqTableImpl* fTable;   // not retained: criteria never outlive their table's base in practice
};

// Evaluates a query tree against one row of the query's table.
class VDBZqRowEvaluator {
public:
    VDBZqRowEvaluator(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, const QueryNode* inTree)
        : fTable(inTable), fBase(inTable->GetBaseImpl()), fContext(inContext), fTree(inTree),
          fCmp(inTable->GetBaseImpl()->GetComparator())
    {
    }

    VError Evaluate(sLONG8 inID, const RowValues& inRow, bool& outMatch)
    {
        fID = inID;
        fRow = &inRow;
        fRecord.Clear();
        fErr = VE_OK;
        outMatch = _Node(*fTree);
        return fErr;
    }

private:
    bool _Node(const QueryNode& inNode)
    {
        switch (inNode.fOp) {
            case QueryNode::kTerm: return _Term(*inNode.fTerm);
            case QueryNode::kAnd: return _Node(*inNode.fLeft) && _Node(*inNode.fRight);
            case QueryNode::kOr: return _Node(*inNode.fLeft) || _Node(*inNode.fRight);
            case QueryNode::kExcept: return _Node(*inNode.fLeft) && !_Node(*inNode.fRight);
        }
        return false;
    }

    bool _MatchValue(const QueryTerm& inTerm, const VValueSingle* inValue)
    {
        switch (inTerm.fKind) {
            case QueryTerm::kAttribute: {
                std::unique_ptr<VValueSingle> attr(QueryJSONPathValue(inValue, inTerm.fPath));
                return fCmp.Match(attr.get(), inTerm.fComparison, *inTerm.fValue, inTerm.fDiacritical);
            }
            case QueryTerm::kArray: {
                if (inValue == nullptr || inValue->IsNull())
                    return inTerm.fComparison == DBZq_NotEqual || inTerm.fComparison == DBZq_NotEqualLike ? false : false;
                VCompareOptions options;
                options.SetIntlManager(fCmp.GetIntlMgr());
                options.SetDiacritical(inTerm.fDiacritical);
                options.SetLike(inTerm.fComparison == DBZq_EqualLike || inTerm.fComparison == DBZq_NotEqualLike);
                bool found = inTerm.fArray->Find(*const_cast<VValueSingle*>(inValue), options);
                return (inTerm.fComparison == DBZq_NotEqual || inTerm.fComparison == DBZq_NotEqualLike) ? !found : found;
            }
            default: return fCmp.Match(inValue, inTerm.fComparison, *inTerm.fValue, inTerm.fDiacritical);
        }
    }

    bool _Term(const QueryTerm& inTerm)
    {
        if (inTerm.fKind == QueryTerm::kExpression)
            return _Expression(inTerm);
        if (inTerm.fKind == QueryTerm::kJoin)
            return _Join(inTerm);
        if (inTerm.fTable == fTable->GetNum())
            return _MatchValue(inTerm, (*fRow)[size_t(inTerm.fField - 1)].get());
        // A criterion on another table holds when a related record satisfies it.
        std::vector<sLONG8> related;
        if (!_RelatedIDs(inTerm.fTable, related))
            return false;
        const TableDef* other = fBase->GetStructure().GetTable(inTerm.fTable);
        for (sLONG8 id : related) {
            RowValues row;
            sLONG8 stamp;
            bool found = false;
            if (fBase->ReadRow(fContext, *other, id, row, stamp, found) == VE_OK && found &&
                _MatchValue(inTerm, row[size_t(inTerm.fField - 1)].get()))
                return true;
        }
        return false;
    }

    // The records of another table linked to the current row, through a relation in either direction.
    bool _RelatedIDs(sLONG inOtherTable, std::vector<sLONG8>& outIDs)
    {
        const VDBZqStructure& structure = fBase->GetStructure();
        for (const RelationDef& r : structure.GetRelations()) {
            sLONG here = 0, there = 0;
            if (r.fSourceTable == fTable->GetNum() && r.fDestTable == inOtherTable) {
                here = r.fSourceField;
                there = r.fDestField;
            } else if (r.fDestTable == fTable->GetNum() && r.fSourceTable == inOtherTable) {
                here = r.fDestField;
                there = r.fSourceField;
            } else {
                continue;
            }
            const VValueSingle* key = (*fRow)[size_t(here - 1)].get();
            if (key->IsNull())
                return true;
            const TableDef* other = structure.GetTable(inOtherTable);
            const FieldDef* otherField = other->GetField(there);
            std::unique_ptr<VValueSingle> value(NewFieldValue(*otherField));
            value->FromValue(*key);
            value->SetNull(false);
            fErr = fBase->FindIDs(fContext, *other, *otherField, *value, outIDs);
            return fErr == VE_OK;
        }
        return false;
    }

    bool _Join(const QueryTerm& inTerm)
    {
        const VDBZqStructure& structure = fBase->GetStructure();
        // The join compares a field of this table with a field of the other (either may be named first).
        sLONG hereField = inTerm.fTable == fTable->GetNum() ? inTerm.fField : inTerm.fOtherField;
        sLONG otherTable = inTerm.fTable == fTable->GetNum() ? inTerm.fOtherTable : inTerm.fTable;
        sLONG otherField = inTerm.fTable == fTable->GetNum() ? inTerm.fOtherField : inTerm.fField;
        if (inTerm.fTable != fTable->GetNum() && inTerm.fOtherTable != fTable->GetNum())
            return false;
        const VValueSingle* key = (*fRow)[size_t(hereField - 1)].get();
        if (key->IsNull())
            return false;
        const TableDef* other = structure.GetTable(otherTable);
        const FieldDef* field = other ? other->GetField(otherField) : nullptr;
        if (field == nullptr)
            return false;
        if (inTerm.fComparison == DBZq_Equal || inTerm.fComparison == DBZq_EqualLike) {
            std::unique_ptr<VValueSingle> value(NewFieldValue(*field));
            value->FromValue(*key);
            value->SetNull(false);
            std::vector<sLONG8> ids;
            fErr = fBase->FindIDs(fContext, *other, *field, *value, ids);
            return !ids.empty();
        }
        bool found = false;
        fBase->ScanVisible(fContext, *other, [&](sLONG8, const RowValues& row) {
            found = fCmp.Match(key, inTerm.fComparison, *row[size_t(otherField - 1)], inTerm.fDiacritical);
            return !found;
        });
        return found;
    }

    bool _Expression(const QueryTerm& inTerm)
    {
        if (!fRecord) {
            // The expression reads a record of its own: a read-only copy of the row.
            auto* record = new VDBZqRecordImpl(fTable, fContext, fID, true, false);
            RowValues copy;
            CopyRow(*fRow, copy);
            record->SetLoaded(std::move(copy), 0);
            fRecord.Adopt(record);
        }
        void* callerData = nullptr;
        VError err = VE_OK;
        bool result = inTerm.fExpression->ExecuteForQuery(fContext, callerData, fRecord.Get(), err);
        if (err != VE_OK && fErr == VE_OK)
            fErr = err;
        return result && err == VE_OK;
    }

    VDBZqTableImpl* fTable;
    VDBZqBaseImpl* fBase;
    VDBZqBaseContextImpl* fContext;
    const QueryNode* fTree;
    const VDBZqComparator& fCmp;
    sLONG8 fID = 0;
    const RowValues* fRow = nullptr;
    VRefPtr<CDBZqRecord> fRecord;
    VError fErr = VE_OK;
};

class VDBZqColumnFormulaImpl : public CDBZqColumnFormula {
public:
    explicit VDBZqColumnFormulaImpl(VDBZqTableImpl* inTable) : fTable(RetainRefCountable(inTable)) {}

    bool AddFormula(CDBZqField* inField, DBZq_ColumnFormulaCode inCode, const VString* inAttributePath) override
    {
        VDBZqFieldImpl* field = AsField(inField);
        if (field == nullptr || field->GetTableImpl() != fTable || inCode < DBZq_Formula_SumSquares ||
            inCode > DBZq_Formula_Count)
            return false;
        Formula f;
        f.fField = field;
        f.fCode = inCode;
        // A path names nested attributes, dot-separated, as in sorts.
        if (inAttributePath && !inAttributePath->IsEmpty())
            SplitAttributePath(*inAttributePath, f.fPath);
        fFormulas.push_back(std::move(f));
        return true;
    }

    VError Compute(CDBZqSelection* inSelection, CDBZqBaseContext* inContext, IDBZq_Progress* inProgress) override
    {
        if (inSelection == nullptr || inSelection->GetTableNum() != fTable->GetNum())
            return vThrowError(VE_INVALID_PARAMETER);
        std::vector<sLONG8> ids;
        bool idsRead = false;
        VDBZqBaseImpl* base = fTable->GetBaseImpl();
        const VDBZqComparator& cmp = base->GetComparator();
        // One pass over each field's values serves all its formulas; values are not copied, except
        // a minimum or maximum as it is found. On equal values the first in the selection wins.
        struct Accumulator {
            Real fSum = 0, fSumSquares = 0;
            sLONG8 fCount = 0;
            std::unique_ptr<VValueSingle> fMin, fMax;
            size_t fMinPos = 0, fMaxPos = 0;
        };
        std::vector<Accumulator> accumulators(fFormulas.size());
        std::map<sLONG, std::vector<size_t>> byField;
        for (size_t i = 0; i < fFormulas.size(); ++i)
            byField[fFormulas[i].fField->GetPosNum()].push_back(i);
        uLONG8 generation = 0;
        auto* selection = dynamic_cast<VDBZqSelectionImpl*>(inSelection);
        bool whole = selection && selection->GetWholeTableGeneration(generation);
        for (const auto& [fieldNum, list] : byField) {
            if (inSelection->IsEmpty())
                break;
            // Over a whole table the store adds the values itself, in the order and with the
            // rounding of the pass below, when nothing asks for more than sums and counts.
            if (int parts = whole ? _PartsSummedByStore(list) : 0; parts != 0) {
                bool done = false;
                sLONG8 count = 0;
                double sum = 0, sumSquares = 0;
                VError err = base->SumStoredColumn(AsBaseContext(inContext), fTable->GetDef(),
                                                   fFormulas[list[0]].fField->GetDef(), generation, parts, done, count,
                                                   sum, sumSquares);
                if (err != VE_OK)
                    return err;
                if (done) {
                    for (size_t i : list) {
                        accumulators[i].fCount = count;
                        accumulators[i].fSum = sum;
                        accumulators[i].fSumSquares = sumSquares;
                    }
                    continue;
                }
            }
            if (!idsRead) {
                inSelection->GetRecordIDs(ids);
                idsRead = true;
            }
            std::unique_ptr<VValueSingle> extracted;
            VError err = base->VisitColumn(
                AsBaseContext(inContext), fTable->GetDef(), fFormulas[list[0]].fField->GetDef(), ids,
                [&](size_t inPosition, const VValueSingle& inValue) {
                    for (size_t i : list) {
                        Formula& f = fFormulas[i];
                        Accumulator& a = accumulators[i];
                        const VValueSingle* value = &inValue;
                        if (!f.fPath.empty()) {
                            extracted.reset(QueryJSONPathValue(value, f.fPath));
                            value = extracted.get();
                        }
                        if (value->IsNull())
                            continue;
                        ++a.fCount;
                        Real r = value->GetReal();
                        a.fSum += r;
                        a.fSumSquares += r * r;
                        if (f.fCode == DBZq_Formula_Min) {
                            int c = a.fMin ? cmp.Compare(value, a.fMin.get()) : -1;
                            if (c < 0 || (c == 0 && inPosition < a.fMinPos)) {
                                a.fMin.reset(value->Clone());
                                a.fMinPos = inPosition;
                            }
                        } else if (f.fCode == DBZq_Formula_Max) {
                            int c = a.fMax ? cmp.Compare(value, a.fMax.get()) : 1;
                            if (c > 0 || (c == 0 && inPosition < a.fMaxPos)) {
                                a.fMax.reset(value->Clone());
                                a.fMaxPos = inPosition;
                            }
                        }
                    }
                });
            if (err != VE_OK)
                return err;
        }
        for (size_t i = 0; i < fFormulas.size(); ++i) {
            Formula& f = fFormulas[i];
            Accumulator& a = accumulators[i];
            Real sum = a.fSum, sumSquares = a.fSumSquares;
            sLONG8 count = a.fCount;
            const VValueSingle* minValue = a.fMin.get();
            const VValueSingle* maxValue = a.fMax.get();
            switch (f.fCode) {
                case DBZq_Formula_SumSquares: f.fResult.reset(new VReal(sumSquares)); break;
                case DBZq_Formula_Sum: f.fResult.reset(new VReal(sum)); break;
                case DBZq_Formula_Average:
                    f.fResult.reset(new VReal(count ? sum / Real(count) : 0));
                    if (count == 0)
                        f.fResult->SetNull(true);
                    break;
                case DBZq_Formula_Min:
                case DBZq_Formula_Max: {
                    const VValueSingle* pick = f.fCode == DBZq_Formula_Min ? minValue : maxValue;
                    if (pick)
                        f.fResult.reset(pick->Clone());
                    else {
                        f.fResult.reset(NewFieldValue(f.fField->GetDef()));
                        f.fResult->SetNull(true);
                    }
                    break;
                }
                case DBZq_Formula_Count: f.fResult.reset(new VLong8(count)); break;
            }
        }
        return VE_OK;
    }

    VValueSingle* GetResult(sLONG inIndex) const override
    {
        return inIndex >= 0 && inIndex < sLONG(fFormulas.size()) ? fFormulas[size_t(inIndex)].fResult.get() : nullptr;
    }

protected:
    ~VDBZqColumnFormulaImpl() override { ReleaseRefCountable(&fTable); }

    // What the store must compute (IDBZqStore::SumParts) for the formulas of one field when they
    // are sums, averages and counts of its own numbers; 0 when it cannot (a minimum or maximum
    // keeps the value itself, an attribute path reads inside an object).
    int _PartsSummedByStore(const std::vector<size_t>& inFormulas) const
    {
        int parts = 0;
        for (size_t i : inFormulas) {
            const Formula& f = fFormulas[i];
            if (!f.fPath.empty())
                return 0;
            switch (f.fField->GetDef().GetValueKind()) {
                case VK_BYTE:
                case VK_WORD:
                case VK_LONG:
                case VK_LONG8:
                case VK_REAL: break;
                default: return 0;
            }
            switch (f.fCode) {
                case DBZq_Formula_Count: parts |= IDBZqStore::kSumCount; break;
                case DBZq_Formula_Sum: parts |= IDBZqStore::kSumValues; break;
                case DBZq_Formula_Average: parts |= IDBZqStore::kSumCount | IDBZqStore::kSumValues; break;
                case DBZq_Formula_SumSquares: parts |= IDBZqStore::kSumSquares; break;
                default: return 0;
            }
        }
        return parts;
    }

private:
    struct Formula {
        VRefPtr<VDBZqFieldImpl> fField;
        DBZq_ColumnFormulaCode fCode = DBZq_Formula_Sum;
        std::vector<VString> fPath;
        std::unique_ptr<VValueSingle> fResult;
    };
    VDBZqTableImpl* fTable;
    std::vector<Formula> fFormulas;
};

}  // namespace

// The filter and limit that query options carry, for the engine's operations that take options
// (null and 0 for options of another engine).
CDBZqSelection* QueryOptionsFilter(CDBZqQueryOptions* inOptions, sLONG8* outLimit)
{
    auto* options = dynamic_cast<VDBZqQueryOptionsImpl*>(inOptions);
    if (outLimit)
        *outLimit = options ? options->fLimit : 0;
    return options ? options->fFilter.Get() : nullptr;
}

VValueSingle* ObjectPathValue(const VValueSingle* inJSON, const std::vector<VString>& inPath)
{
    return QueryJSONPathValue(inJSON, inPath);
}

void SplitAttributePath(const VString& inPath, std::vector<VString>& outPath)
{
    outPath.clear();
    VString current;
    for (VIndex i = 1; i <= inPath.GetLength(); ++i) {
        UniChar c = inPath.GetUniChar(i);
        if (c == '.') {
            outPath.push_back(current);
            current.Clear();
        } else {
            current.AppendUniChar(c);
        }
    }
    outPath.push_back(current);
}

static void QueryCollectPaths(const nlohmann::json& inNode, const std::string& inPrefix, std::vector<VString>& ioPaths)
{
    for (auto it = inNode.begin(); it != inNode.end(); ++it) {
        std::string path = inPrefix + it.key();
        ioPaths.emplace_back(path);
        if (it.value().is_object())
            QueryCollectPaths(it.value(), path + ".", ioPaths);
    }
}

void ObjectAttributePaths(const VValueSingle* inJSON, std::vector<VString>& ioPaths)
{
    if (inJSON == nullptr || inJSON->IsNull())
        return;
    VString text;
    inJSON->GetString(text);
    nlohmann::json doc = nlohmann::json::parse(text.ToUTF8(), nullptr, false);
    if (doc.is_object())
        QueryCollectPaths(doc, std::string(), ioPaths);
}

CDBZqQuery* VDBZqTableImpl::NewQuery() { return new VDBZqQueryImpl(this); }
CDBZqSortingCriteria* VDBZqTableImpl::NewSortingCriteria() { return new VDBZqSortingCriteriaImpl(this); }
CDBZqColumnFormula* VDBZqTableImpl::NewColumnFormulas() { return new VDBZqColumnFormulaImpl(this); }
CDBZqQueryOptions* VDBZqBaseImpl::NewQueryOptions() { return new VDBZqQueryOptionsImpl; }

CDBZqQueryResult* VDBZqTableImpl::NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLockedSet,
                                                 CDBZqRecord* inFirstRecord)
{
    auto* result = new VDBZqQueryResultImpl;
    result->fSelection = inSelection;
    result->fSet = inSet;
    result->fLockedSet = inLockedSet;
    result->fFirstRecord = inFirstRecord;
    result->fCount = inSelection ? inSelection->CountRecords() : (inSet ? inSet->Count() : 0);
    return result;
}

// The store writes each conjunction as a parenthesised SQL expression, and SQLite's parser has a
// bounded stack (about a hundred nested levels): a long chain of criteria would fail to prepare.
// Such a query is read record by record instead.
static constexpr sLONG kQueryMaxStoreDepth = 40;

static sLONG QueryTreeDepth(const QueryNode& inNode)
{
    // Chains grow on the left; walk them iteratively and recurse only into right sides, which
    // parentheses made (their nesting is bounded by whoever built the query).
    sLONG depth = 0, deepest = 0;
    for (const QueryNode* node = &inNode; node != nullptr; node = node->fLeft.get()) {
        ++depth;
        if (node->fRight)
            deepest = std::max(deepest, depth + QueryTreeDepth(*node->fRight));
    }
    return std::max(depth, deepest);
}

CDBZqQueryResult* QueryResultFromIDs(VDBZqTableImpl* inTable, std::vector<sLONG8>&& inIDs, CDBZqQueryOptions* inOptions,
                                     CDBZqBaseContext* inContext, VError& outErr)
{
    auto* options = dynamic_cast<VDBZqQueryOptionsImpl*>(inOptions);
    VDBZqQueryOptionsImpl defaults;
    if (options == nullptr)
        options = &defaults;
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    const sLONG tableNum = inTable->GetNum();
    std::vector<sLONG8> ids = std::move(inIDs);
    VError err = VE_OK;
    if (options->fFilter) {
        if (options->fFilter->GetTableNum() != tableNum)
            err = vThrowError(VE_DBZQ_NOT_SAME_TABLE);
        else {
            std::vector<sLONG8> filter;
            options->fFilter->GetRecordIDs(filter);
            std::vector<sLONG8> kept;
            if (options->fDestination == DBZq_ToSelectionFiltered) {
                // Found records keep the order they have in the filter.
                std::vector<sLONG8> found(ids);
                std::sort(found.begin(), found.end());
                for (sLONG8 id : filter)
                    if (std::binary_search(found.begin(), found.end(), id))
                        kept.push_back(id);
            } else {
                // Found records keep their own order (record numbers for a query, keys for a scan).
                std::sort(filter.begin(), filter.end());
                for (sLONG8 id : ids)
                    if (std::binary_search(filter.begin(), filter.end(), id))
                        kept.push_back(id);
            }
            ids.swap(kept);
        }
    }
    if (err == VE_OK && options->fLimit > 0 && sLONG8(ids.size()) > options->fLimit)
        ids.resize(size_t(options->fLimit));

    auto* result = err == VE_OK ? new VDBZqQueryResultImpl : nullptr;
    if (result) {
        result->fCount = sLONG8(ids.size());
        if (options->fLockMode == DBZq_LockForWrite || options->fLockFlag) {
            CDBZqSet* locked = inTable->NewSet();
            for (sLONG8 id : ids) {
                VDBZqBaseContextImpl* holder = inTable->GetBaseImpl()->GetLockHolder(tableNum, id);
                if (holder && holder != context)
                    locked->Set(id, true);
            }
            result->fLockedSet.Adopt(locked);
        }
        if (options->fFirstRecordWanted && !ids.empty())
            result->fFirstRecord.Adopt(inTable->LoadRecord(ids.front(), options->fReadWrite, inContext, &err));
        switch (options->fDestination) {
            case DBZq_ToSet: {
                CDBZqSet* set = inTable->NewSet();
                for (sLONG8 id : ids)
                    set->Set(id, true);
                result->fSet.Adopt(set);
                break;
            }
            case DBZq_ToCount:
            case DBZq_ToCountFiltered: break;
            default: result->fSelection.Adopt(new VDBZqSelectionImpl(inTable, std::move(ids))); break;
        }
    }
    outErr = err;
    return result;
}

CDBZqQueryResult* VDBZqTableImpl::ExecuteQuery(CDBZqQuery* inQuery, CDBZqBaseContext* inContext,
                                               CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress, VError* outErr)
{
    auto* query = dynamic_cast<VDBZqQueryImpl*>(inQuery);
    auto* options = dynamic_cast<VDBZqQueryOptionsImpl*>(inOptions);
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    VDBZqQueryOptionsImpl defaults;
    if (options == nullptr)
        options = &defaults;
    VError err = fBase->CheckData();
    std::unique_ptr<QueryNode> tree;
    if (err == VE_OK && (query == nullptr || query->GetTableImpl() != this || !query->BuildTree(tree)))
        err = vThrowError(VE_DBZQ_BAD_QUERY);

    std::vector<sLONG8> ids;
    if (err == VE_OK) {
        if (!tree) {
            err = fBase->VisibleIDs(context, GetDef(), ids);
        } else {
            bool inStore = false;
            if (context == nullptr || !context->HasPending(fNum)) {
                std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
                inStore = QueryTreeDepth(*tree) <= kQueryMaxStoreDepth && fBase->GetDataStore()->CanRunQuery(GetDef(), *tree);
                if (inStore)
                    err = fBase->GetDataStore()->RunQuery(GetDef(), *tree, ids);
            }
            if (!inStore) {
                VDBZqRowEvaluator evaluator(this, context, tree.get());
                sLONG8 scanned = 0;
                if (inProgress)
                    inProgress->BeginSession(CountRecords(inContext), VString());
                VError scanErr = fBase->ScanVisible(context, GetDef(), [&](sLONG8 id, const RowValues& row) {
                    if (inProgress && (++scanned % 256) == 0 && inProgress->Progress(scanned)) {
                        err = vThrowError(VE_DBZQ_INTERRUPTED);
                        return false;
                    }
                    bool match = false;
                    VError e = evaluator.Evaluate(id, row, match);
                    if (e != VE_OK) {
                        err = e;
                        return false;
                    }
                    if (match)
                        ids.push_back(id);
                    return true;
                });
                if (inProgress)
                    inProgress->EndSession();
                if (err == VE_OK)
                    err = scanErr;
                std::sort(ids.begin(), ids.end());
            }
        }
    }
    CDBZqQueryResult* result = nullptr;
    if (err == VE_OK)
        result = QueryResultFromIDs(this, std::move(ids), options, inContext, err);
    if (outErr)
        *outErr = err;
    return result;
}

VError SortRecordIDs(VDBZqTableImpl* inTable, CDBZqSortingCriteria* inCriteria, VDBZqBaseContextImpl* inContext,
                     std::vector<sLONG8>& ioIDs, IDBZq_Progress* inProgress)
{
    auto* criteria = dynamic_cast<VDBZqSortingCriteriaImpl*>(inCriteria);
    if (criteria == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    if (ioIDs.size() < 2 || criteria->fCriteria.empty())
        return VE_OK;
    VDBZqBaseImpl* base = inTable->GetBaseImpl();
    const VDBZqComparator& cmp = base->GetComparator();
    const size_t n = ioIDs.size();

    // 1. The key values of every record, one column per criterion.
    // 2. Texts get collation sort keys so that the sort compares bytes, not ICU calls.
    // 3. A stable sort of positions: equal keys keep the selection's order.
    // Text keys are packed in one buffer, and their first 16 bytes are kept as two big-endian
    // integers: most comparisons end there without touching the buffer.
    struct Column {
        std::vector<std::unique_ptr<VValueSingle>> fValues;
        std::string fKeyBytes;
        std::vector<size_t> fKeyOffsets;                 // per position, into fKeyBytes
        std::vector<uLONG> fKeyLengths;
        std::vector<std::pair<uint64_t, uint64_t>> fKeyPrefixes;
        std::vector<bool> fNull;
        bool fUseTextKeys = false;
        bool fAscending = true;
    };
    std::vector<Column> columns(criteria->fCriteria.size());
    VError err = VE_OK;
    // The key of one text, its head kept as two integers.
    auto addTextKey = [&](Column& ioColumn, size_t inPosition, const VValueSingle& inValue, std::string& ioKey) {
        ioColumn.fKeyOffsets[inPosition] = ioColumn.fKeyBytes.size();
        ioColumn.fNull[inPosition] = inValue.IsNull();
        ioKey.clear();
        if (!inValue.IsNull())
            cmp.GetTextSortKey(static_cast<const VString&>(inValue), false, ioKey);
        unsigned char head[16] = {};
        std::memcpy(head, ioKey.data(), std::min<size_t>(ioKey.size(), 16));
        uint64_t hi = 0, lo = 0;
        for (int b = 0; b < 8; ++b) {
            hi = (hi << 8) | head[b];
            lo = (lo << 8) | head[8 + b];
        }
        ioColumn.fKeyPrefixes[inPosition] = {hi, lo};
        ioColumn.fKeyLengths[inPosition] = uLONG(ioKey.size());
        ioColumn.fKeyBytes += ioKey;
    };
    auto prepareTextKeys = [&](Column& ioColumn) {
        ioColumn.fUseTextKeys = true;
        ioColumn.fKeyOffsets.resize(n);
        ioColumn.fKeyLengths.resize(n);
        ioColumn.fKeyPrefixes.resize(n);
        ioColumn.fNull.resize(n);
        ioColumn.fKeyBytes.reserve(n * 24);
    };
    for (size_t c = 0; c < criteria->fCriteria.size() && err == VE_OK; ++c) {
        const auto& criterion = criteria->fCriteria[c];
        Column& column = columns[c];
        column.fAscending = criterion.fAscending;
        if (criterion.fField && criterion.fPath.empty() && criterion.fField->GetDef().GetValueKind() == VK_STRING &&
            n > 64) {
            // A text field: keys straight from the values as they are read, no copy of each text.
            prepareTextKeys(column);
            std::string key;
            err = base->VisitColumn(inContext, inTable->GetDef(), criterion.fField->GetDef(), ioIDs,
                                    [&](size_t inPosition, const VValueSingle& inValue) {
                                        addTextKey(column, inPosition, inValue, key);
                                    });
            if (err != VE_OK)
                break;
            continue;
        } else if (criterion.fField) {
            err = base->ReadColumn(inContext, inTable->GetDef(), criterion.fField->GetDef(), ioIDs, column.fValues);
        } else {
            column.fValues.resize(n);
            for (size_t i = 0; i < n && err == VE_OK; ++i) {
                if (inProgress && (i % 256) == 0 && inProgress->Progress(sLONG8(i))) {
                    err = vThrowError(VE_DBZQ_INTERRUPTED);
                    break;
                }
                VRefPtr<CDBZqRecord> record(inTable->LoadRecord(ioIDs[i], false, inContext, &err), VRefPtr<CDBZqRecord>::AdoptTag{});
                if (!record)
                    break;
                void* callerData = nullptr;
                VError e = VE_OK;
                column.fValues[i].reset(criterion.fExpression->Execute(inContext, callerData, record.Get(), e, nullptr));
                if (e != VE_OK)
                    err = e;
                if (!column.fValues[i]) {
                    column.fValues[i].reset(new VString);
                    column.fValues[i]->SetNull(true);
                }
            }
        }
        if (err != VE_OK)
            break;
        if (!criterion.fPath.empty())
            for (auto& v : column.fValues)
                v.reset(QueryJSONPathValue(v.get(), criterion.fPath));
        bool allText = std::all_of(column.fValues.begin(), column.fValues.end(),
                                   [](const auto& v) { return v->IsNull() || v->GetValueKind() == VK_STRING; });
        if (allText && n > 64) {
            prepareTextKeys(column);
            std::string key;
            for (size_t i = 0; i < n; ++i)
                addTextKey(column, i, *column.fValues[i], key);
            // The values themselves are no longer needed: the keys order them.
            column.fValues.clear();
            column.fValues.shrink_to_fit();
        }
    }
    if (err != VE_OK)
        return err;
    if (columns.size() == 1 && columns[0].fUseTextKeys && columns[0].fKeyBytes.size() <= UINT32_MAX) {
        // One text criterion, the usual case: the entries themselves are sorted, so that a
        // comparison reads two neighbouring entries instead of four arrays at random places.
        const Column& column = columns[0];
        struct Entry {
            uint64_t fHi, fLo;   // the first 16 bytes of the key
            uLONG fOffset, fLength, fPosition;
            bool fNull;
        };
        std::vector<Entry> entries(n);
        for (size_t i = 0; i < n; ++i)
            entries[i] = {column.fKeyPrefixes[i].first, column.fKeyPrefixes[i].second, uLONG(column.fKeyOffsets[i]),
                          column.fKeyLengths[i], uLONG(i), column.fNull[i]};
        const char* keys = column.fKeyBytes.data();
        const bool ascending = column.fAscending;
        std::sort(entries.begin(), entries.end(), [keys, ascending](const Entry& a, const Entry& b) {
            int r;
            if (a.fNull || b.fNull)
                r = a.fNull == b.fNull ? 0 : (a.fNull ? -1 : 1);
            else if (a.fHi != b.fHi)
                r = a.fHi < b.fHi ? -1 : 1;
            else if (a.fLo != b.fLo)
                r = a.fLo < b.fLo ? -1 : 1;
            else
                r = std::string_view(keys + a.fOffset, a.fLength).compare(std::string_view(keys + b.fOffset, b.fLength));
            if (r != 0)
                return ascending ? r < 0 : r > 0;
            return a.fPosition < b.fPosition;
        });
        std::vector<sLONG8> sorted(n);
        for (size_t i = 0; i < n; ++i)
            sorted[i] = ioIDs[entries[i].fPosition];
        ioIDs.swap(sorted);
        return VE_OK;
    }
    std::vector<uLONG> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Ties are broken by the position in the selection, which makes the order total and the sort
    // stable without the cost of a stable sort.
    std::sort(order.begin(), order.end(), [&](uLONG a, uLONG b) {
        for (const Column& column : columns) {
            int r;
            if (column.fUseTextKeys) {
                bool nullA = column.fNull[a], nullB = column.fNull[b];
                if (nullA || nullB) {
                    r = nullA == nullB ? 0 : (nullA ? -1 : 1);
                } else if (column.fKeyPrefixes[a] != column.fKeyPrefixes[b]) {
                    r = column.fKeyPrefixes[a] < column.fKeyPrefixes[b] ? -1 : 1;
                } else {
                    std::string_view keyA(column.fKeyBytes.data() + column.fKeyOffsets[a], column.fKeyLengths[a]);
                    std::string_view keyB(column.fKeyBytes.data() + column.fKeyOffsets[b], column.fKeyLengths[b]);
                    r = keyA.compare(keyB);
                }
            } else {
                r = cmp.Compare(column.fValues[a].get(), column.fValues[b].get());
            }
            if (r != 0)
                return column.fAscending ? r < 0 : r > 0;
        }
        return a < b;
    });
    std::vector<sLONG8> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = ioIDs[order[i]];
    ioIDs.swap(sorted);
    return VE_OK;
}

VError SortRecordsInMemory(VDBZqTableImpl* inTable, CDBZqSortingCriteria* inCriteria, VDBZqBaseContextImpl* inContext,
                           const std::vector<CDBZqRecord*>& inRecords, std::vector<size_t>& outOrder)
{
    auto* criteria = dynamic_cast<VDBZqSortingCriteriaImpl*>(inCriteria);
    if (criteria == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    for (const auto& criterion : criteria->fCriteria)
        if (criterion.fField && criterion.fField->GetTableImpl() != inTable)
            return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
    const size_t n = inRecords.size();
    outOrder.resize(n);
    std::iota(outOrder.begin(), outOrder.end(), size_t(0));
    // The keys of each record, one column per criterion, taken from the records as they are now
    // (unsaved changes included).
    std::vector<std::vector<std::unique_ptr<VValueSingle>>> columns(criteria->fCriteria.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto& criterion = criteria->fCriteria[c];
        columns[c].resize(n);
        for (size_t i = 0; i < n; ++i) {
            std::unique_ptr<VValueSingle>& key = columns[c][i];
            if (criterion.fField) {
                VError err = VE_OK;
                VValueSingle* value = inRecords[i]->GetFieldValue(criterion.fField->GetPosNum(), &err);
                if (value == nullptr)
                    return err;
                key.reset(value->Clone());
            } else {
                void* callerData = nullptr;
                VError err = VE_OK;
                key.reset(criterion.fExpression->Execute(inContext, callerData, inRecords[i], err, nullptr));
                if (err != VE_OK)
                    return err;
            }
            if (key && !criterion.fPath.empty())
                key.reset(QueryJSONPathValue(key.get(), criterion.fPath));
            if (!key) {
                key.reset(new VString);
                key->SetNull(true);
            }
        }
    }
    const VDBZqComparator& cmp = inTable->GetBaseImpl()->GetComparator();
    std::stable_sort(outOrder.begin(), outOrder.end(), [&](size_t a, size_t b) {
        for (size_t c = 0; c < columns.size(); ++c) {
            int r = cmp.Compare(columns[c][a].get(), columns[c][b].get());
            if (r != 0)
                return criteria->fCriteria[c].fAscending ? r < 0 : r > 0;
        }
        return false;
    });
    return VE_OK;
}

}  // namespace dbzq
