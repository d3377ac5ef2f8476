// The reader of query texts: a lexer, a recursive-descent parser into a list of query steps, and
// the steps replayed on the engine query once the whole text has been read.
#include "platform/dbzq/engine/VDBZqStringQueryParser.h"

#include <charconv>
#include <deque>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/values/VTime.h"

namespace dbzq {

using namespace qov;

namespace {

struct StringQueryToken {
    enum Kind { kEnd, kName, kQuotedName, kText, kNumber, kOperator, kOpen, kClose, kOpenList, kCloseList, kComma, kDot };
    Kind fKind = kEnd;
    VString fText;    // name, text value (escapes resolved), number or operator as written
    VIndex fPos = 1;  // 1-based position of the first character
};

// A step replayed on the query: a criterion (plain or on an attribute), a conjunction or a parenthesis.
struct StringQueryStep {
    enum Kind { kCriterion, kAttribute, kConjunction, kOpen, kClose };
    Kind fKind = kCriterion;
    VRefPtr<CDBZqField> fField;
    std::vector<VString> fPath;
    DBZq_Comparison fComparison = DBZq_Equal;
    std::unique_ptr<VValueSingle> fValue;
    DBZq_Conjunction fConjunction = DBZq_And;
};

// Thrown inside the parser only, caught by Parse: the message already carries the position.
struct StringQuerySyntaxError {
    VString fMessage;
};

bool StringQueryIsBlank(UniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x00A0 || c == 0x2028 || c == 0x2029 ||
           c == 0x3000;
}

// Names are made of ASCII letters, digits and "_", and of any character beyond ASCII that is not
// a blank: letters of every script, so field names such as "Zoë" or "Größe" need no quoting.
bool StringQueryIsNameChar(UniChar c)
{
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0x80 && !StringQueryIsBlank(c));
}

bool StringQueryIsDigit(UniChar c) { return c >= '0' && c <= '9'; }

VString StringQueryAt(const char* inWhat, VIndex inPos)
{
    VString message(inWhat);
    message += " at ";
    message.AppendLong(sLONG(inPos));
    return message;
}

[[noreturn]] void StringQueryFail(const char* inWhat, VIndex inPos) { throw StringQuerySyntaxError{StringQueryAt(inWhat, inPos)}; }

[[noreturn]] void StringQueryFailNamed(const char* inWhat, const VString& inName, const char* inAfter, VIndex inPos)
{
    VString message(inWhat);
    message += " \"";
    message += inName;
    message += "\"";
    message += inAfter;
    message += " at ";
    message.AppendLong(sLONG(inPos));
    throw StringQuerySyntaxError{message};
}

class StringQueryLexer {
public:
    explicit StringQueryLexer(const VString& inText) : fText(inText.GetCPointer()), fLength(inText.GetLength()) {}

    // The next token; tokens are read as the parser asks, so the first fault of the text is the
    // one reported.
    StringQueryToken Next()
    {
        StringQueryToken t = _Next();
        fLastKind = t.fKind;
        return t;
    }

private:
    UniChar _At(VIndex i) const { return i < fLength ? fText[i] : 0; }

    // A run of name characters from the current position.
    StringQueryToken _Name(StringQueryToken& t)
    {
        VIndex start = fPos;
        while (fPos < fLength && StringQueryIsNameChar(fText[fPos]))
            ++fPos;
        t.fKind = StringQueryToken::kName;
        t.fText.FromUniChars(fText + start, fPos - start);
        return t;
    }

    StringQueryToken _Next()
    {
        while (fPos < fLength && StringQueryIsBlank(fText[fPos]))
            ++fPos;
        StringQueryToken t;
        t.fPos = fPos + 1;
        if (fPos >= fLength)
            return t;
        UniChar c = fText[fPos];
        // After a dot comes an attribute name, digits included ("tags.1" is the second element).
        if (fLastKind == StringQueryToken::kDot && StringQueryIsNameChar(c)) {
            return _Name(t);
        }
        bool afterName = fLastKind == StringQueryToken::kName || fLastKind == StringQueryToken::kQuotedName;
        auto single = [&](StringQueryToken::Kind inKind) {
            t.fKind = inKind;
            t.fText.AppendUniChar(c);
            ++fPos;
            return std::move(t);
        };
        switch (c) {
            case '(': return single(StringQueryToken::kOpen);
            case ')': return single(StringQueryToken::kClose);
            case '[': return single(StringQueryToken::kOpenList);
            case ']': return single(StringQueryToken::kCloseList);
            case ',': return single(StringQueryToken::kComma);
            case '.':
                if (afterName || !StringQueryIsDigit(_At(fPos + 1)))
                    return single(StringQueryToken::kDot);
                return _Number(t);
            case '\'':
            case '"': return _Quoted(t, c, StringQueryToken::kText, "unclosed quote");
            case '`': return _Quoted(t, c, StringQueryToken::kQuotedName, "unclosed name");
            case '-':
                if (StringQueryIsDigit(_At(fPos + 1)) || (_At(fPos + 1) == '.' && StringQueryIsDigit(_At(fPos + 2))))
                    return _Number(t);
                break;
            default: break;
        }
        if (StringQueryIsDigit(c))
            return _Number(t);
        if (StringQueryIsNameChar(c)) {
            return _Name(t);
        }
        // Operators: the two-character ones first.
        static const char* const sOperators[] = {"==", "!=", "<=", ">=", "&&", "||", "=", "#", "<", ">", "%"};
        for (const char* op : sOperators) {
            size_t len = std::char_traits<char>::length(op);
            bool match = true;
            for (size_t i = 0; i < len && match; ++i)
                match = _At(fPos + VIndex(i)) == UniChar(op[i]);
            if (match) {
                t.fKind = StringQueryToken::kOperator;
                t.fText = VString(op);
                fPos += VIndex(len);
                return t;
            }
        }
        VString ch;
        ch.AppendUniChar(c);
        StringQueryFailNamed("unexpected character", ch, "", fPos + 1);
    }

    StringQueryToken _Quoted(StringQueryToken& t, UniChar inQuote, StringQueryToken::Kind inKind, const char* inUnclosed)
    {
        VIndex open = fPos;
        ++fPos;
        for (;;) {
            if (fPos >= fLength)
                StringQueryFail(inUnclosed, open + 1);
            UniChar c = fText[fPos++];
            if (c == inQuote)
                break;
            // Only the quotes and the backslash are escaped; any other backslash stays as written
            // (a path such as 'C:\data' needs no doubling).
            if (c == '\\' && (_At(fPos) == '\'' || _At(fPos) == '"' || _At(fPos) == '\\' || _At(fPos) == '`')) {
                t.fText.AppendUniChar(fText[fPos++]);
                continue;
            }
            t.fText.AppendUniChar(c);
        }
        t.fKind = inKind;
        if (inKind == StringQueryToken::kQuotedName && t.fText.GetLength() == 0)
            StringQueryFail("expected a field name", open + 1);
        return std::move(t);
    }

    StringQueryToken _Number(StringQueryToken& t)
    {
        VIndex start = fPos;
        if (_At(fPos) == '-')
            ++fPos;
        while (StringQueryIsDigit(_At(fPos)))
            ++fPos;
        if (_At(fPos) == '.') {
            ++fPos;
            while (StringQueryIsDigit(_At(fPos)))
                ++fPos;
        }
        if (_At(fPos) == 'e' || _At(fPos) == 'E') {
            VIndex mark = fPos++;
            if (_At(fPos) == '+' || _At(fPos) == '-')
                ++fPos;
            if (!StringQueryIsDigit(_At(fPos)))
                fPos = mark;   // not an exponent: the "e" starts whatever follows
            while (StringQueryIsDigit(_At(fPos)))
                ++fPos;
        }
        // "12abc" is neither a number nor a name.
        if (fPos < fLength && StringQueryIsNameChar(fText[fPos]))
            StringQueryFail("bad number", start + 1);
        t.fKind = StringQueryToken::kNumber;
        t.fText.FromUniChars(fText + start, fPos - start);
        return std::move(t);
    }

    const UniChar* fText;
    VIndex fLength;
    VIndex fPos = 0;
    StringQueryToken::Kind fLastKind = StringQueryToken::kEnd;
};

class StringQueryReader {
public:
    StringQueryReader(VDBZqTableImpl* inTable, const VString& inText, std::vector<StringQueryStep>& outSteps)
        : fTable(inTable), fLexer(inText), fSteps(outSteps)
    {
    }

    void Read()
    {
        if (_Peek().fKind == StringQueryToken::kEnd)
            StringQueryFail("empty query", 1);
        _Expression(0);
        const StringQueryToken& t = _Peek();
        if (t.fKind == StringQueryToken::kClose)
            StringQueryFail("unexpected \")\"", t.fPos);
        if (t.fKind != StringQueryToken::kEnd)
            StringQueryFail("expected \"and\", \"or\" or \"except\"", t.fPos);
    }

private:
    // Tokens live in a deque so that references to earlier ones stay valid while more are read.
    const StringQueryToken& _Peek()
    {
        while (fTokens.size() <= fPos) {
            if (!fTokens.empty() && fTokens.back().fKind == StringQueryToken::kEnd)
                return fTokens.back();
            fTokens.push_back(fLexer.Next());
        }
        return fTokens[fPos];
    }
    const StringQueryToken& _Take()
    {
        const StringQueryToken& t = _Peek();
        if (t.fKind != StringQueryToken::kEnd)
            ++fPos;
        return t;
    }

    static bool _EqualsNoCase(const VString& inText, const char* inWord)
    {
        VIndex len = inText.GetLength();
        const UniChar* p = inText.GetCPointer();
        VIndex i = 0;
        for (; inWord[i] != 0; ++i) {
            if (i >= len)
                return false;
            UniChar c = p[i];
            if (c >= 'A' && c <= 'Z')
                c = UniChar(c - 'A' + 'a');
            if (c != UniChar(inWord[i]))
                return false;
        }
        return i == len;
    }

    void _Push(StringQueryStep::Kind inKind, DBZq_Conjunction inConjunction = DBZq_And)
    {
        StringQueryStep step;
        step.fKind = inKind;
        step.fConjunction = inConjunction;
        fSteps.push_back(std::move(step));
    }

    // Wraps the steps from inStart on in parentheses, so that an AND group reads the same however
    // the query groups its conjunctions.
    void _Wrap(size_t inStart)
    {
        StringQueryStep open;
        open.fKind = StringQueryStep::kOpen;
        fSteps.insert(fSteps.begin() + std::ptrdiff_t(inStart), std::move(open));
        _Push(StringQueryStep::kClose);
    }

    bool _TakeOr(DBZq_Conjunction& outConjunction)
    {
        const StringQueryToken& t = _Peek();
        if ((t.fKind == StringQueryToken::kOperator && t.fText.EqualToStringRaw(VString("||"))) ||
            (t.fKind == StringQueryToken::kName && _EqualsNoCase(t.fText, "or")))
            outConjunction = DBZq_Or;
        else if (t.fKind == StringQueryToken::kName && _EqualsNoCase(t.fText, "except"))
            outConjunction = DBZq_Except;
        else
            return false;
        _Take();
        return true;
    }

    bool _TakeAnd()
    {
        const StringQueryToken& t = _Peek();
        if ((t.fKind == StringQueryToken::kOperator && t.fText.EqualToStringRaw(VString("&&"))) ||
            (t.fKind == StringQueryToken::kName && _EqualsNoCase(t.fText, "and"))) {
            _Take();
            return true;
        }
        return false;
    }

    void _Expression(sLONG inDepth)
    {
        size_t start = fSteps.size();
        bool multiple = _Group(inDepth) > 1;
        bool chained = false;
        DBZq_Conjunction conj;
        while (_TakeOr(conj)) {
            if (!chained && multiple)
                _Wrap(start);
            chained = true;
            _Push(StringQueryStep::kConjunction, conj);
            size_t groupStart = fSteps.size();
            if (_Group(inDepth) > 1)
                _Wrap(groupStart);
        }
    }

    size_t _Group(sLONG inDepth)
    {
        size_t count = 1;
        _Factor(inDepth);
        while (_TakeAnd()) {
            _Push(StringQueryStep::kConjunction, DBZq_And);
            _Factor(inDepth);
            ++count;
        }
        return count;
    }

    void _Factor(sLONG inDepth)
    {
        const StringQueryToken& t = _Peek();
        if (t.fKind == StringQueryToken::kOpen) {
            if (inDepth >= VDBZqStringQueryParser::kMaxDepth)
                StringQueryFail("too many nested parentheses", t.fPos);
            _Take();
            _Push(StringQueryStep::kOpen);
            _Expression(inDepth + 1);
            const StringQueryToken& close = _Peek();
            if (close.fKind != StringQueryToken::kClose)
                StringQueryFail("expected \")\"", close.fPos);
            _Take();
            _Push(StringQueryStep::kClose);
            return;
        }
        _Comparison();
    }

    // Reads the field (and attribute path) of a comparison.
    void _Path(VRefPtr<CDBZqField>& outField, std::vector<VString>& outPath, VIndex& outPos)
    {
        const StringQueryToken& first = _Take();
        if (first.fKind != StringQueryToken::kName && first.fKind != StringQueryToken::kQuotedName)
            StringQueryFail("expected a field name", first.fPos);
        outPos = first.fPos;
        sLONG num = fTable->FindField(first.fText, 0);
        if (num > 0)
            outField.Adopt(fTable->RetainNthField(num));
        if (!outField)
            StringQueryFailNamed("unknown field", first.fText, "", first.fPos);
        while (_Peek().fKind == StringQueryToken::kDot) {
            _Take();
            const StringQueryToken& part = _Take();
            if (part.fKind != StringQueryToken::kName && part.fKind != StringQueryToken::kQuotedName &&
                part.fKind != StringQueryToken::kNumber)
                StringQueryFail("expected an attribute name", part.fPos);
            if (outField->GetType() != DBZq_Type_Object)
                StringQueryFailNamed("field", first.fText, " has no attributes", part.fPos);
            outPath.push_back(part.fText);
        }
    }

    void _Comparison()
    {
        VRefPtr<CDBZqField> field;
        std::vector<VString> path;
        VIndex fieldPos = 1;
        _Path(field, path, fieldPos);

        const StringQueryToken& op = _Take();
        enum { kEq, kEqExact, kNe, kLt, kLe, kGt, kGe, kBegin, kKeyword, kIn } which;
        if (op.fKind == StringQueryToken::kOperator) {
            const VString& s = op.fText;
            if (s.EqualToStringRaw(VString("=")))
                which = kEq;
            else if (s.EqualToStringRaw(VString("==")))
                which = kEqExact;
            else if (s.EqualToStringRaw(VString("!=")) || s.EqualToStringRaw(VString("#")))
                which = kNe;
            else if (s.EqualToStringRaw(VString("<")))
                which = kLt;
            else if (s.EqualToStringRaw(VString("<=")))
                which = kLe;
            else if (s.EqualToStringRaw(VString(">")))
                which = kGt;
            else if (s.EqualToStringRaw(VString(">=")))
                which = kGe;
            else if (s.EqualToStringRaw(VString("%")))
                which = kKeyword;
            else
                StringQueryFail("expected an operator", op.fPos);
        } else if (op.fKind == StringQueryToken::kName && _EqualsNoCase(op.fText, "begin")) {
            which = kBegin;
        } else if (op.fKind == StringQueryToken::kName && _EqualsNoCase(op.fText, "in")) {
            which = kIn;
        } else {
            StringQueryFail("expected an operator", op.fPos);
        }

        DBZq_FieldType type = field->GetType();
        bool textField = type == DBZq_Type_String || type == DBZq_Type_Text;
        if ((which == kBegin || which == kKeyword) && path.empty() && !textField)
            StringQueryFail(which == kBegin ? "\"begin\" needs a text field" : "\"%\" needs a text field", op.fPos);

        if (which == kIn) {
            const StringQueryToken& open = _Take();
            if (open.fKind != StringQueryToken::kOpenList)
                StringQueryFail("expected \"[\"", open.fPos);
            // Equal to any value of the list: the criteria in parentheses joined by OR.
            _Push(StringQueryStep::kOpen);
            for (bool first = true;; first = false) {
                if (!first)
                    _Push(StringQueryStep::kConjunction, DBZq_Or);
                const StringQueryToken& v = _Take();
                if (v.fKind == StringQueryToken::kName && _EqualsNoCase(v.fText, "null"))
                    _AddNullCriterion(field, path, DBZq_IsNull, v.fPos);
                else
                    _AddCriterion(field, path, DBZq_EqualLike, v, false);
                const StringQueryToken& next = _Take();
                if (next.fKind == StringQueryToken::kCloseList)
                    break;
                if (next.fKind != StringQueryToken::kComma)
                    StringQueryFail("expected \",\" or \"]\"", next.fPos);
            }
            _Push(StringQueryStep::kClose);
            return;
        }

        const StringQueryToken& value = _Take();
        if (value.fKind == StringQueryToken::kName && _EqualsNoCase(value.fText, "null")) {
            if (which != kEq && which != kEqExact && which != kNe)
                StringQueryFail("null is only compared with \"=\" or \"!=\"", op.fPos);
            _AddNullCriterion(field, path, which == kNe ? DBZq_IsNotNull : DBZq_IsNull, value.fPos);
            return;
        }
        DBZq_Comparison comparison = DBZq_EqualLike;
        switch (which) {
            case kEq: comparison = DBZq_EqualLike; break;
            case kEqExact: comparison = DBZq_Equal; break;
            case kNe: comparison = DBZq_NotEqualLike; break;
            case kLt: comparison = DBZq_Lower; break;
            case kLe: comparison = DBZq_LowerOrEqual; break;
            case kGt: comparison = DBZq_Greater; break;
            case kGe: comparison = DBZq_GreaterOrEqual; break;
            case kBegin: comparison = DBZq_EqualLike; break;
            case kKeyword: comparison = DBZq_ContainsKeyword; break;
            case kIn: break;
        }
        _AddCriterion(field, path, comparison, value, which == kBegin);
    }

    void _CountComparison(VIndex inPos)
    {
        if (++fComparisons > VDBZqStringQueryParser::kMaxComparisons)
            StringQueryFail("too many comparisons", inPos);
    }

    void _AddNullCriterion(const VRefPtr<CDBZqField>& inField, const std::vector<VString>& inPath,
                           DBZq_Comparison inComparison, VIndex inPos)
    {
        _CountComparison(inPos);
        StringQueryStep step;
        step.fKind = inPath.empty() ? StringQueryStep::kCriterion : StringQueryStep::kAttribute;
        step.fField = inField;
        step.fPath = inPath;
        step.fComparison = inComparison;
        step.fValue = std::make_unique<VLong>(0);
        fSteps.push_back(std::move(step));
    }

    void _AddCriterion(const VRefPtr<CDBZqField>& inField, const std::vector<VString>& inPath,
                       DBZq_Comparison inComparison, const StringQueryToken& inValue, bool inBeginsWith)
    {
        _CountComparison(inValue.fPos);
        StringQueryStep step;
        step.fKind = inPath.empty() ? StringQueryStep::kCriterion : StringQueryStep::kAttribute;
        step.fField = inField;
        step.fPath = inPath;
        step.fComparison = inComparison;
        bool textOnly = inBeginsWith || inComparison == DBZq_ContainsKeyword;
        if (textOnly) {
            if (inValue.fKind != StringQueryToken::kText)
                StringQueryFail("expected a text", inValue.fPos);
            auto text = std::make_unique<VString>(inValue.fText);
            if (inBeginsWith)
                text->AppendUniChar(fTable->GetBaseImpl()->GetComparator().GetWildChar());
            step.fValue = std::move(text);
        } else if (inPath.empty()) {
            step.fValue = _FieldValue(inField->GetType(), inValue);
        } else {
            step.fValue = _AttributeValue(inValue);
        }
        fSteps.push_back(std::move(step));
    }

    static bool _IsBoolean(const StringQueryToken& t, bool& outValue)
    {
        if (t.fKind != StringQueryToken::kName)
            return false;
        if (_EqualsNoCase(t.fText, "true"))
            outValue = true;
        else if (_EqualsNoCase(t.fText, "false"))
            outValue = false;
        else
            return false;
        return true;
    }

    // The whole token as a number of the given type: a 64-bit integer refuses a real and one beyond
    // its range; a real takes any number.
    template <class T>
    static bool _Number(const StringQueryToken& t, T& outValue)
    {
        if (t.fKind != StringQueryToken::kNumber)
            return false;
        std::string s = t.fText.ToUTF8();
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), outValue);
        return ec == std::errc() && end == s.data() + s.size();
    }
    static bool _Integer(const StringQueryToken& t, sLONG8& outValue) { return _Number(t, outValue); }
    static bool _Real(const StringQueryToken& t, Real& outValue) { return _Number(t, outValue); }

    static void _ExpectValue(const StringQueryToken& t)
    {
        bool b;
        if (t.fKind != StringQueryToken::kText && t.fKind != StringQueryToken::kNumber && !_IsBoolean(t, b))
            StringQueryFail("expected a value", t.fPos);
    }

    // A value of the field's kind: what does not fit the field is refused rather than converted
    // into something else (a text compared with a number field would silently read as 0).
    std::unique_ptr<VValueSingle> _FieldValue(DBZq_FieldType inType, const StringQueryToken& t) const
    {
        _ExpectValue(t);
        switch (inType) {
            case DBZq_Type_Boolean: {
                bool b;
                sLONG8 n;
                if (_IsBoolean(t, b))
                    return std::make_unique<VBoolean>(b);
                if (_Integer(t, n) && (n == 0 || n == 1))
                    return std::make_unique<VBoolean>(n == 1);
                StringQueryFail("expected true or false", t.fPos);
            }
            case DBZq_Type_Byte:
            case DBZq_Type_Word:
            case DBZq_Type_Long:
            case DBZq_Type_Long8:
            case DBZq_Type_SubTableKey: {
                sLONG8 n;
                if (!_Integer(t, n))
                    StringQueryFail("expected an integer", t.fPos);
                if (inType == DBZq_Type_Long8)
                    return std::make_unique<VLong8>(n);
                // The query converts the value to the field's kind: a number beyond its range
                // would wrap around and compare as another number.
                sLONG8 low = inType == DBZq_Type_Word ? -32768 : -2147483648LL;
                sLONG8 high = inType == DBZq_Type_Word ? 32767 : 2147483647LL;
                if (n < low || n > high)
                    StringQueryFail("number out of range", t.fPos);
                return std::make_unique<VLong>(sLONG(n));
            }
            case DBZq_Type_Real:
            case DBZq_Type_Float: {
                Real r;
                if (!_Real(t, r))
                    StringQueryFail("expected a number", t.fPos);
                return std::make_unique<VReal>(r);
            }
            case DBZq_Type_Time: {
                auto date = std::make_unique<VTime>();
                if (t.fKind != StringQueryToken::kText || !date->FromXMLString(t.fText))
                    StringQueryFail("expected a date", t.fPos);
                return date;
            }
            case DBZq_Type_Duration: {
                auto duration = std::make_unique<VDuration>();
                sLONG8 n;
                if (_Integer(t, n))
                    duration->FromNbMilliseconds(n);
                else if (t.fKind != StringQueryToken::kText || !duration->FromXMLString(t.fText))
                    StringQueryFail("expected a duration", t.fPos);
                return duration;
            }
            case DBZq_Type_String:
            case DBZq_Type_Text:
            case DBZq_Type_UUID: {
                bool b;
                if (_IsBoolean(t, b))
                    StringQueryFail("expected a text", t.fPos);
                // A number given to a text field is compared as written ("007" stays "007").
                return std::make_unique<VString>(t.fText);
            }
            default: StringQueryFail("this field is only compared with null", t.fPos);
        }
    }

    // Attributes of objects hold JSON values: texts, numbers (reals) and booleans.
    static std::unique_ptr<VValueSingle> _AttributeValue(const StringQueryToken& t)
    {
        _ExpectValue(t);
        bool b;
        Real r;
        if (_IsBoolean(t, b))
            return std::make_unique<VBoolean>(b);
        if (t.fKind == StringQueryToken::kNumber) {
            if (!_Real(t, r))
                StringQueryFail("bad number", t.fPos);
            return std::make_unique<VReal>(r);
        }
        return std::make_unique<VString>(t.fText);
    }

    VDBZqTableImpl* fTable;
    StringQueryLexer fLexer;
    std::deque<StringQueryToken> fTokens;
    std::vector<StringQueryStep>& fSteps;
    size_t fPos = 0;
    sLONG fComparisons = 0;
};

}  // namespace

VDBZqStringQueryParser::VDBZqStringQueryParser(VDBZqTableImpl* inTable) : fTable(RetainRefCountable(inTable)) {}

VDBZqStringQueryParser::~VDBZqStringQueryParser() { ReleaseRefCountable(&fTable); }

CDBZqTable* VDBZqStringQueryParser::GetTable() const { return fTable; }

VError VDBZqStringQueryParser::Parse(const VString& inText, CDBZqQuery* ioQuery, VString& outErrorText) const
{
    outErrorText.Clear();
    std::vector<StringQueryStep> steps;
    try {
        StringQueryReader(fTable, inText, steps).Read();
    } catch (const StringQuerySyntaxError& e) {
        outErrorText = e.fMessage;
        return vThrowError(VE_DBZQ_BAD_QUERY_TEXT, outErrorText);
    } catch (const std::bad_alloc&) {
        outErrorText = VString("query text too large");
        return vThrowError(VE_DBZQ_BAD_QUERY_TEXT, outErrorText);
    }
    bool taken = true;
    for (StringQueryStep& step : steps) {
        switch (step.fKind) {
            case StringQueryStep::kCriterion:
                taken = ioQuery->AddCriterion(step.fField.Get(), step.fComparison, *step.fValue, 0);
                break;
            case StringQueryStep::kAttribute:
                taken = ioQuery->AddAttributeCriterion(step.fField.Get(), step.fPath, step.fComparison, *step.fValue, 0);
                break;
            case StringQueryStep::kConjunction: taken = ioQuery->AddConjunction(step.fConjunction); break;
            case StringQueryStep::kOpen: taken = ioQuery->OpenParenthesis(); break;
            case StringQueryStep::kClose: taken = ioQuery->CloseParenthesis(); break;
        }
        if (!taken)
            break;
    }
    if (!taken) {
        // Every step was checked while reading: a refusal here is a fault of the query, not of the text.
        outErrorText = VString("the query refused a term");
        return vThrowError(VE_DBZQ_BAD_QUERY);
    }
    return VE_OK;
}

CDBZqStringQueryParser* VDBZqTableImpl::RetainStringQueryParser() { return new VDBZqStringQueryParser(this); }

}  // namespace dbzq
