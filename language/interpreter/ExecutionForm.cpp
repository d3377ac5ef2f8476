// Execution forms of formulas, kept per thread by formula.
#include "language/interpreter/ExecutionForm.h"

#include <cstring>
#include <unordered_map>

#include "language/text/TokenStrings.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/Extended80.h"

namespace {

// The forms this thread made, by formula. A formula that was disposed of may leave its form here,
// and another formula may later get its address: a form is only used after its tokens were
// compared with the formula's. The table is emptied when it grows past its size (forms in use stay
// alive through their holders' references).
class FormTable {
public:
    ~FormTable() { Clear(); }
    ZqFormulaForm* Find(calcrec formula)
    {
        // The forms found last, by a hash of the formula's address, before the table itself.
        Recent& recent = fRecent[(reinterpret_cast<uintptr_t>(formula) >> 4) % kRecentCount];
        if (recent.formula == formula && recent.form->Matches(formula))
            return recent.form;
        const auto found = fForms.find(formula);
        if (found == fForms.end())
            return nullptr;
        if (found->second->Matches(formula)) {
            recent = Recent{formula, found->second};
            return found->second;
        }
        Forget(formula);
        found->second->Release();
        fForms.erase(found);
        return nullptr;
    }
    void Add(calcrec formula, ZqFormulaForm* form)
    {
        if (fForms.size() >= kMostForms)
            Clear();
        const auto [at, added] = fForms.emplace(formula, form);
        if (!added) {
            Forget(formula);
            at->second->Release();
            at->second = form;
        }
        form->Retain();
    }

private:
    static constexpr size_t kMostForms = 4096;
    static constexpr size_t kRecentCount = 64;
    struct Recent {
        calcrec formula = nullptr;
        ZqFormulaForm* form = nullptr;  // held by the table
    };
    void Forget(calcrec formula)
    {
        Recent& recent = fRecent[(reinterpret_cast<uintptr_t>(formula) >> 4) % kRecentCount];
        if (recent.formula == formula)
            recent = Recent{};
    }
    void Clear()
    {
        for (auto& [formula, form] : fForms)
            form->Release();
        fForms.clear();
        for (Recent& recent : fRecent)
            recent = Recent{};
    }
    std::unordered_map<calcrec, ZqFormulaForm*> fForms;
    Recent fRecent[kRecentCount];
};

thread_local FormTable gForms;

// The lines kept for the methods this thread ran, by the address of their lines. Lines that take
// the address of others later find kept lines that their tokens do not match.
class MethodTable {
public:
    ~MethodTable() { Clear(); }
    ZqMethodLines* Find(const std::vector<calcrec>* lines)
    {
        Recent& recent = fRecent[(reinterpret_cast<uintptr_t>(lines) >> 4) % kRecentCount];
        if (recent.lines == lines)
            return recent.kept;
        const auto found = fMethods.find(lines);
        if (found == fMethods.end())
            return nullptr;
        recent = Recent{lines, found->second};
        return found->second;
    }
    void Add(const std::vector<calcrec>* lines, ZqMethodLines* kept)
    {
        if (fMethods.size() >= kMostMethods)
            Clear();
        kept->Retain();
        fMethods.emplace(lines, kept);
    }

private:
    static constexpr size_t kMostMethods = 1024;
    static constexpr size_t kRecentCount = 16;
    struct Recent {
        const std::vector<calcrec>* lines = nullptr;
        ZqMethodLines* kept = nullptr;  // held by the table
    };
    void Clear()
    {
        for (auto& [lines, kept] : fMethods)
            kept->Release();
        fMethods.clear();
        for (Recent& recent : fRecent)
            recent = Recent{};
    }
    std::unordered_map<const std::vector<calcrec>*, ZqMethodLines*> fMethods;
    Recent fRecent[kRecentCount];
};

thread_local MethodTable gMethods;

}  // namespace

ZqFormulaForm* ZqFormulaForm::Get(calcrec formula)
{
    if (formula == nullptr || GetFormulaStreamLength(formula) <= 0)
        return nullptr;
    ZqFormulaForm* form = gForms.Find(formula);
    if (form != nullptr) {
        form->Retain();
        return form;
    }
    form = new ZqFormulaForm(formula);
    gForms.Add(formula, form);
    return form;
}

const qov::VString* ZqFormulaForm::NameOf(const champoper& token)
{
    if (fRecords.empty() || &token < fRecords.data() || &token >= fRecords.data() + fRecords.size())
        return nullptr;
    const size_t index = size_t(&token - fRecords.data());
    if (fNames.size() != fRecords.size())
        fNames.resize(fRecords.size());
    if (fNames[index] == nullptr) {
        fNames[index] = std::make_unique<qov::VString>();
        TokenStringToVString(token.Bytes() + 2, *fNames[index]);
    }
    return fNames[index].get();
}

ZqFieldResolution* ZqFormulaForm::FieldResolutionOf(const champoper& token)
{
    if (fRecords.empty() || &token < fRecords.data() || &token >= fRecords.data() + fRecords.size())
        return nullptr;
    if (fFields.size() != fRecords.size())
        fFields.resize(fRecords.size());
    return &fFields[size_t(&token - fRecords.data())];
}

bool ZqFormulaForm::Matches(calcrec formula) const
{
    return GetFormulaStreamLength(formula) == fLength &&
           std::memcmp(*formula + kFormulaHeaderSize, fStream.data(), size_t(fLength)) == 0;
}

// Reads the tokens as the evaluator's own reader does; where a token cannot be read, the positions
// from there on have no entry and the evaluator reads them itself.
ZqFormulaForm::ZqFormulaForm(calcrec formula) : fLength(GetFormulaStreamLength(formula))
{
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(*formula) + kFormulaHeaderSize;
    fStream.assign(stream, stream + fLength);
    fEntries.resize(size_t(fLength));
    int16_t count = 0;
    for (int32_t position = 0; position < fLength;) {
        const int16_t size = GetStoredTokenSize(fStream.data() + position, fLength - position);
        if (size <= 0)
            break;
        position += size;
        ++count;
    }
    fRecords.resize(size_t(count));
    int16_t index = 0;
    for (int32_t position = 0; index < count;) {
        const uint8_t* at = fStream.data() + position;
        const int16_t size = GetStoredTokenSize(at, fLength - position);
        champoper& record = fRecords[size_t(index)];
        if (at[0] == constante && at[2] == 1) {
            std::memcpy(record.Bytes(), at, 4);
            qov::extended80 x;
            std::memcpy(&x, at + 4, sizeof x);
            record.SetReal(x80tod(&x));
        } else {
            std::memcpy(record.Bytes(), at, size_t(size));
        }
        fEntries[size_t(position)].next = int16_t(position + size);
        fEntries[size_t(position)].record = index;
        position += size;
        ++index;
    }
}

ZqCompiledExpression::~ZqCompiledExpression()
{
    for (ZqCompiledOperand& operand : operands)
        if (operand.kind == ZqCompiledOperand::kText)
            DisposeCV(operand.number);
}

bool ZqConstantNumber(const champoper& token, champvar& value)
{
    value.flags = 0;
    switch (token.At(2)) {
        case 1:
            value.typ = kCV_Real;
            value.real = token.GetReal();
            return true;
        case 4:
            value.typ = kCV_Date;
            value.date.day = token.GetWord(4);
            value.date.month = token.GetWord(6);
            value.date.year = token.GetWord(8);
            return true;
        case 9:
            value.typ = kCV_LongInt;
            value.longint = token.GetLong(4);
            return true;
        case 11:
            value.typ = kCV_Time;
            value.time = token.GetLong(4);
            return true;
        case 25:
            value.typ = kCV_Long8;
            std::memcpy(&value.long8, token.Bytes() + 4, 8);
            return true;
        default:
            return false;
    }
}

namespace {

// Deeper groups are left to the evaluator, which checks its stack at each level.
constexpr int kMostCompiledDepth = 32;

bool EndsExpression(uint8_t kind)
{
    return kind == parend || kind == virgule || kind == plusrien || kind == rightbracket || kind == rightstring ||
           kind == tokenRightSubscript;
}

// What may follow an operand and work on it: a dereference, a member, a subscript, a character
// index.
bool IsPostfix(uint8_t kind)
{
    return kind == pointeur || kind == tokenMember || kind == tokenLeftSubscript || kind == leftstring;
}

}  // namespace

uint8_t ZqFormulaForm::KindAt(int16_t& at) const
{
    while (at >= 0 && at < fLength) {
        const int16_t next = fEntries[size_t(at)].next;
        if (next <= 0)
            return errchar;  // not read: never compiled over
        const uint8_t kind = fRecords[size_t(fEntries[size_t(at)].record)].kind;
        if (!ZqIsFlowKeyword(kind))
            return kind;
        at = next;
    }
    return plusrien;
}

// Reads the tokens as the evaluator's expression loop does, and gives up wherever the loop would
// run code, raise an error of its own or apply anything to an operand.
const ZqCompiledExpression* ZqFormulaForm::Compile(int16_t position, int depth)
{
    if (fExpressionAt.empty())
        fExpressionAt.assign(size_t(fLength), 0);
    if (depth > kMostCompiledDepth || position < 0 || position >= fLength) {
        if (position >= 0 && position < fLength)
            fExpressionAt[size_t(position)] = -1;
        return nullptr;
    }
    const int32_t known = fExpressionAt[size_t(position)];
    if (known != 0)
        return known > 0 ? fExpressions[size_t(known - 1)].get() : nullptr;
    fExpressionAt[size_t(position)] = -1;  // until it is made
    auto expression = std::make_unique<ZqCompiledExpression>();
    expression->start = position;
    uint8_t pending = kOperMultiply;
    bool negate = false;
    bool expectOperand = true;
    int16_t at = position;
    for (;;) {
        const uint8_t kind = KindAt(at);
        if (at >= fLength) {
            expression->stopKind = plusrien;
            expression->stopAt = -1;
            expression->end = at;
            break;
        }
        const int16_t tokenAt = at;
        const champoper& token = fRecords[size_t(fEntries[size_t(at)].record)];
        at = fEntries[size_t(at)].next;
        if (kind == errchar)
            return nullptr;
        if (EndsExpression(kind)) {
            expression->stopKind = kind;
            expression->stopAt = tokenAt;
            expression->end = at;
            break;
        }
        if (kind == operation) {
            if (!ZqReadOperator(token.At(2), pending, negate, expectOperand))
                return nullptr;
            continue;
        }
        if (kind == comment)
            continue;
        ZqCompiledOperand operand;
        operand.oper = pending;
        operand.negate = negate;
        operand.start = at;
        operand.token = &token;
        int16_t after = at;
        switch (kind) {
            case constante:
                if (ZqConstantNumber(token, operand.number))
                    operand.kind = ZqCompiledOperand::kNumber;
                else if (token.At(2) == 0)
                    operand.kind = ZqCompiledOperand::kText;
                else
                    return nullptr;

                if (KindAt(after) == leftstring)
                    return nullptr;
                break;
            case xconstant:
                operand.kind = ZqCompiledOperand::kNamedConstant;
                if (KindAt(after) == leftstring)
                    return nullptr;
                break;
            case localvar: case variab: case globglobvar: {
                uint8_t next = KindAt(after);
                if (next == leftbracket) {
                    operand.kind = ZqCompiledOperand::kElement;
                    operand.inner = Compile(fEntries[size_t(after)].next, depth + 1);
                    if (operand.inner == nullptr || operand.inner->stopKind != rightbracket)
                        return nullptr;
                    after = operand.inner->end;
                    next = KindAt(after);
                    if (next == leftbracket)
                        return nullptr;
                } else {
                    operand.kind = ZqCompiledOperand::kVariable;
                }
                if (IsPostfix(next))
                    return nullptr;
                at = operand.inner != nullptr ? operand.inner->end : at;
                break;
            }
            case parametre: {
                const int16_t n = token.GetWord(2);
                if (n == -1)
                    return nullptr;
                operand.kind = ZqCompiledOperand::kParameter;
                operand.parameter = n < 0 ? -int32_t(n) : n;
                const uint8_t next = KindAt(after);
                if (next == leftbracket || IsPostfix(next))
                    return nullptr;
                break;
            }
            case pareng:
                operand.kind = ZqCompiledOperand::kGroup;
                operand.inner = Compile(at, depth + 1);
                if (operand.inner == nullptr || operand.inner->stopKind != parend)
                    return nullptr;
                at = operand.inner->end;
                after = at;
                if (IsPostfix(KindAt(after)))
                    return nullptr;
                break;
            case fonction: case xproc: {
                operand.kind = ZqCompiledOperand::kCall;
                if (KindAt(after) == pareng) {
                    // Its arguments end at the matching ")".
                    int depth = 0;
                    do {
                        if (after >= fLength || fEntries[size_t(after)].next <= 0)
                            return nullptr;
                        const uint8_t inner = fRecords[size_t(fEntries[size_t(after)].record)].kind;
                        depth += inner == pareng ? 1 : (inner == parend ? -1 : 0);
                        after = fEntries[size_t(after)].next;
                    } while (depth > 0);
                    at = after;
                }
                if (IsPostfix(KindAt(after)))
                    return nullptr;
                break;
            }
            default:
                return nullptr;
        }
        operand.end = at;
        if (operand.kind == ZqCompiledOperand::kText) {
            // Its value in Unicode mode, made once; the expression holds it from here on.
            qov::VString text;
            TokenStringToVString(token.Bytes() + 4, text);
            VStringToCV(text, operand.number);
            operand.number.flags = 0;
        }
        expression->operands.push_back(operand);
        pending = kOperMultiply;
        negate = false;
        expectOperand = false;
    }
    fExpressions.push_back(std::move(expression));
    fExpressionAt[size_t(position)] = int32_t(fExpressions.size());
    return fExpressions.back().get();
}

bool ZqFormulaForm::CompileAssignment(int16_t position)
{
    fAssignment = ZqCompiledAssignment();
    int16_t at = position;
    uint8_t kind = KindAt(at);
    if (kind == leftbracket) {
        fAssignment.index = Compile(fEntries[size_t(at)].next, 1);
        if (fAssignment.index == nullptr || fAssignment.index->stopKind != rightbracket)
            return false;
        at = fAssignment.index->end;
        kind = KindAt(at);
    }
    if (kind != assigne)
        return false;
    const int16_t valueAt = fEntries[size_t(at)].next;
    fAssignment.value = Compile(valueAt, 1);
    if (fAssignment.value == nullptr || fAssignment.value->stopKind != plusrien)
        return false;
    // The target is the token just before position.
    const champoper* target = nullptr;
    for (int16_t before = 0; before < position; before = fEntries[size_t(before)].next) {
        if (fEntries[size_t(before)].next <= 0)
            return false;
        if (fEntries[size_t(before)].next == position)
            target = &fRecords[size_t(fEntries[size_t(before)].record)];
    }
    if (target == nullptr)
        return false;
    if (fAssignment.index == nullptr && valueAt < fLength && fEntries[size_t(valueAt)].next > 0) {
        const int16_t afterSame = fEntries[size_t(valueAt)].next;
        const champoper& same = fRecords[size_t(fEntries[size_t(valueAt)].record)];
        fAssignment.mayUpdateInPlace =
            SameVariableToken(same, *target) && afterSame < fLength && fEntries[size_t(afterSame)].next > 0 &&
            fRecords[size_t(fEntries[size_t(afterSame)].record)].kind == operation &&
            fRecords[size_t(fEntries[size_t(afterSame)].record)].At(2) == kOperPlus;
        const std::vector<ZqCompiledOperand>& operands = fAssignment.value->operands;
        fAssignment.numberUpdate = fAssignment.mayUpdateInPlace && operands.size() == 2 &&
                                   (operands[1].kind == ZqCompiledOperand::kVariable ||
                                    operands[1].kind == ZqCompiledOperand::kNumber ||
                                    operands[1].kind == ZqCompiledOperand::kText);
    }
    return true;
}

ZqMethodLines* ZqMethodLines::Get(const std::vector<calcrec>* lines)
{
    if (lines == nullptr)
        return nullptr;
    ZqMethodLines* kept = gMethods.Find(lines);
    if (kept == nullptr) {
        kept = new ZqMethodLines(lines->size());
        gMethods.Add(lines, kept);
        return kept;
    }
    kept->Retain();
    if (kept->fLines.size() != lines->size())
        kept->Resize(lines->size());
    return kept;
}

ZqMethodLines::~ZqMethodLines()
{
    Resize(0);
}

void ZqMethodLines::Resize(size_t count)
{
    for (Line& line : fLines)
        if (line.form != nullptr)
            line.form->Release();
    fLines.assign(count, Line());
}

bool ZqMethodLines::Recall(size_t index, calcrec line, ZqLineShape& shape) const
{
    if (index >= fLines.size() || shape.form != nullptr)
        return false;
    const Line& kept = fLines[index];
    if (!kept.known)
        return false;
    // A line without tokens has no form: what was learnt of it holds while it has none.
    if (kept.form != nullptr ? !kept.form->Matches(line) : GetFormulaStreamLength(line) > 0)
        return false;
    if (kept.form != nullptr)
        kept.form->Retain();
    shape.form = kept.form;
    shape.firstKnown = true;
    static_cast<ZqLineTraits&>(shape) = kept.traits;
    return true;
}

void ZqMethodLines::Learn(size_t index, const ZqLineShape& shape)
{
    if (index >= fLines.size() || !shape.firstKnown || (shape.form == nullptr && shape.firstKind != plusrien))
        return;
    Line& kept = fLines[index];
    if (shape.form != kept.form) {
        if (shape.form != nullptr)
            shape.form->Retain();
        if (kept.form != nullptr)
            kept.form->Release();
        kept.form = shape.form;
    }
    kept.known = true;
    kept.traits = shape;
}
