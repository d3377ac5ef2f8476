// The parsed form of an engine query: terms, and the tree of conjunctions over them.
#pragma once

#include <memory>
#include <vector>

#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/dbzq/DBZqTypes.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

namespace dbzq {

struct QueryTerm {
    enum Kind { kCriterion, kAttribute, kArray, kJoin, kExpression };
    Kind fKind = kCriterion;
    qov::sLONG fTable = 0, fField = 0;
    DBZq_Comparison fComparison = DBZq_Equal;
    std::unique_ptr<qov::VValueSingle> fValue;   // of the field's kind (a text for keywords)
    bool fDiacritical = false;
    std::vector<qov::VString> fPath;
    DBZqArrayOfValues* fArray = nullptr;          // one reference
    qov::sLONG fOtherTable = 0, fOtherField = 0;  // joins
    DBZqLanguageExpression* fExpression = nullptr;   // one reference
    qov::sLONG fExpressionTable = 0;

    QueryTerm() = default;
    QueryTerm(const QueryTerm&) = delete;
    QueryTerm& operator=(const QueryTerm&) = delete;
    ~QueryTerm()
    {
        if (fArray)
            fArray->Release();
        if (fExpression)
            fExpression->Release();
    }
};

// Conjunctions are read left to right with no precedence between them (as the language reads its
// query lines); parentheses group. EXCEPT keeps what the left side holds and the right side does not.
struct QueryNode {
    enum Op { kTerm, kAnd, kOr, kExcept };
    Op fOp = kTerm;
    const QueryTerm* fTerm = nullptr;
    std::unique_ptr<QueryNode> fLeft, fRight;
};

}  // namespace dbzq
