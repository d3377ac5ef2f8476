// The execution form of a tokenised formula: its tokens read once, by position, with real constants
// converted, so that the evaluator does not decode the stored tokens at each pass. The token form
// stays the formula; this is only kept beside it and made again when the formula's tokens change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/Operators.h"
#include "language/syntax/Formula.h"
#include "platform/fundo/strings/VString.h"

// The keywords that open or close a method's blocks: the evaluator reads past them.
inline bool ZqIsFlowKeyword(uint8_t kind)
{
    return (kind >= tantque && kind <= endcase) || (kind >= pour && kind <= jusqua) || kind == tokenForEach ||
           kind == tokenEndForEach;
}

// An operator token of an expression: where an operand is expected, "-" negates the operand and
// "*" is passed over (any other operator there is an error: false); after an operand it becomes
// the pending operator.
inline bool ZqReadOperator(uint8_t op, uint8_t& pending, bool& negate, bool& expectOperand)
{
    if (!expectOperand) {
        pending = op;
        expectOperand = true;
    } else if (op == kOperMinus) {
        negate = !negate;
    } else if (op != kOperMultiply) {
        return false;
    }
    return true;
}

// The value of a constant token that is a number, a date or a time; false for a text constant (its
// value depends on the context's Unicode mode) and any other token.
bool ZqConstantNumber(const champoper& token, champvar& value);

struct ZqCompiledExpression;

// One operand of a compiled expression, with what combines it with the value accumulated before it.
struct ZqCompiledOperand {
    enum : uint8_t {
        kNumber,         // a number, a date or a time constant, made once
        kText,           // a text constant (its value depends on the context)
        kNamedConstant,  // a constant of the language, by name
        kVariable,       // a local, process or interprocess variable read whole
        kElement,        // an element of an array or a byte of a BLOB variable, one index
        kParameter,      // $n read whole
        kGroup,          // an expression in parentheses
        kCall,           // a command or a project method, with its arguments in parentheses
    };
    uint8_t kind = kNumber;
    uint8_t oper = 0;     // the operator in effect when it was read
    bool negate = false;  // an odd number of "-" before it
    int16_t start = 0;    // the position just after its first token
    int16_t end = 0;      // the position after its last token (for a call, where its arguments end)
    int32_t parameter = 0;
    const champoper* token = nullptr;              // its first token, a record of the form
    const ZqCompiledExpression* inner = nullptr;   // the group's expression, or the element's index
    champvar number;  // for a text constant, its value as a Unicode text (one reference)
};

// An expression as the evaluator reads it from one position: its operands in order, and the token
// that ends it. Only expressions whose tokens are all of the kinds above, operators and comments
// are compiled; the evaluator reads every other one from its tokens. A call reads its own
// arguments: where it ends up elsewhere than its parentheses end, the evaluator reads the rest of
// the expression from its tokens.
struct ZqCompiledExpression {
    ZqCompiledExpression() = default;
    ZqCompiledExpression(const ZqCompiledExpression&) = delete;
    ZqCompiledExpression& operator=(const ZqCompiledExpression&) = delete;
    ~ZqCompiledExpression();
    std::vector<ZqCompiledOperand> operands;
    int16_t start = 0;    // the position of its first token
    uint8_t stopKind = plusrien;
    int16_t stopAt = -1;  // the position of the token that ends it; -1 past the last token
    int16_t end = 0;      // the position after that token
};

// An assignment "variable := expression" or "variable{index} := expression" whose index and right
// side are compiled and whose right side ends the line; found by the position just after the
// variable's token.
struct ZqCompiledAssignment {
    const ZqCompiledExpression* index = nullptr;  // none for the variable itself
    const ZqCompiledExpression* value = nullptr;  // starts just after ":="
    // Whether the right side starts with the variable and "+": the statement's in-place update
    // may take it.
    bool mayUpdateInPlace = false;
    // Whether the right side is only the variable, "+" and one constant or variable: the in-place
    // update takes it whatever the variable holds; otherwise only when the variable holds a text.
    bool numberUpdate = false;
};

class ZqFormulaForm {
public:
    // The form of a formula, found among this thread's forms when the formula still holds the
    // tokens it was made from, else made; null for a formula without tokens. The caller holds one
    // reference.
    static ZqFormulaForm* Get(calcrec formula);

    ZqFormulaForm(const ZqFormulaForm&) = delete;
    ZqFormulaForm& operator=(const ZqFormulaForm&) = delete;

    void Retain() { ++fRefs; }
    void Release()
    {
        if (--fRefs == 0)
            delete this;
    }

    int16_t GetLength() const { return fLength; }
    // The position after the token that starts at position; 0 where no token was read there.
    int16_t NextAt(int16_t position) const { return fEntries[size_t(position)].next; }
    // The token that starts at position in its record form (a real constant's value as a double).
    const champoper& RecordAt(int16_t position) const { return fRecords[size_t(fEntries[size_t(position)].record)]; }
    // Whether the formula holds the tokens the form was made from.
    bool Matches(calcrec formula) const;
    // The name a token of the form carries (a method's, a member's), made once; none for a token
    // that is not one of the form's records.
    const qov::VString* NameOf(const champoper& token);
    // What is kept of the table and field a field token of the form designates; none for a token
    // that is not one of the form's records.
    ZqFieldResolution* FieldResolutionOf(const champoper& token);
    // The compiled form of the expression that starts at position, made the first time it is
    // asked; none where the expression holds anything the compiled form does not take.
    const ZqCompiledExpression* ExpressionAt(int16_t position)
    {
        if (position < 0 || position >= fLength)
            return nullptr;
        if (fExpressionAt.empty())
            fExpressionAt.assign(size_t(fLength), 0);
        const int32_t known = fExpressionAt[size_t(position)];
        if (known > 0)
            return fExpressions[size_t(known - 1)].get();
        return known == 0 ? Compile(position, 0) : nullptr;
    }

    // The compiled form of the assignment whose target variable's token ends at position (made
    // the first time it is asked); none where the statement is any other.
    const ZqCompiledAssignment* AssignmentAt(int16_t position)
    {
        if (position < 0 || position >= fLength)
            return nullptr;
        if (position != fAssignmentTried) {
            fAssignmentTried = position;
            fAssignmentMade = CompileAssignment(position);
        }
        return fAssignmentMade ? &fAssignment : nullptr;
    }

private:
    const ZqCompiledExpression* Compile(int16_t position, int depth);
    bool CompileAssignment(int16_t position);
    // The kind of the token at position, keywords passed over; its position in at.
    uint8_t KindAt(int16_t& at) const;

    explicit ZqFormulaForm(calcrec formula);
    ~ZqFormulaForm() = default;

    struct Entry {
        int16_t next = 0;
        int16_t record = 0;
    };
    uint32_t fRefs = 1;
    int16_t fLength = 0;
    std::vector<uint8_t> fStream;   // the tokens it was made from
    std::vector<Entry> fEntries;    // by position in the stream
    std::vector<champoper> fRecords;
    std::vector<std::unique_ptr<qov::VString>> fNames;  // by record, made when asked
    std::vector<ZqFieldResolution> fFields;             // by record, made when asked
    // By start position: 0 not tried yet, -1 not compiled, else 1 + the index of its expression.
    std::vector<int32_t> fExpressionAt;
    std::vector<std::unique_ptr<ZqCompiledExpression>> fExpressions;
    // The assignment of the last position asked (a line is one statement).
    int16_t fAssignmentTried = -1;
    bool fAssignmentMade = false;
    ZqCompiledAssignment fAssignment;
};

// What the runs of a method learnt of its lines, kept for its next runs on this thread: each line's
// form, the kind of its first token, its statement form and its update shape (never the records
// of its variables, which belong to one run). What was learnt of a line is only taken back after
// the line's tokens were compared with its form's, so that an edited line is learnt again.
class ZqMethodLines {
public:
    // The lines kept for a method (found by the address of its lines), made empty the first time;
    // the caller holds one reference.
    static ZqMethodLines* Get(const std::vector<calcrec>* lines);

    ZqMethodLines(const ZqMethodLines&) = delete;
    ZqMethodLines& operator=(const ZqMethodLines&) = delete;

    void Retain() { ++fRefs; }
    void Release()
    {
        if (--fRefs == 0)
            delete this;
    }

    // Gives a run's record of a line (index from 0) that the run has not read yet what was learnt
    // of the line, when its tokens are those it was learnt from; false, with nothing given,
    // otherwise.
    bool Recall(size_t index, calcrec line, ZqLineShape& shape) const;
    // Keeps what a run's record of a line holds (its form, first kind, statement form and update
    // shape), once the run knows the line's first kind.
    void Learn(size_t index, const ZqLineShape& shape);

private:
    explicit ZqMethodLines(size_t count) : fLines(count) {}
    ~ZqMethodLines();
    void Resize(size_t count);

    struct Line {
        ZqFormulaForm* form = nullptr;  // one reference; none for a line without tokens
        bool known = false;
        ZqLineTraits traits;
    };
    uint32_t fRefs = 1;
    std::vector<Line> fLines;
};
