// The method text parser and the scanners of the language's literals.
#include "language/syntax/CParser.h"

#include "plugins/VZqPluginList.h"

#include <cstring>

#include "language/syntax/CLex.h"
#include "language/syntax/CheckOneLine.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/Dates.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/text/NumberText.h"
#include "language/values/VZqPointer.h"

namespace {

// Two-character operators come back from the recogniser above every character code.
constexpr int kParserOper = 0x10000;

bool ParserIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0; }
bool ParserIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool ParserIsECMAIdStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'$' || c == u'_' ||
           (c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && c < 0x2000) || (c >= 0x3040 && c < 0xD800) ||
           c >= 0xF900;
}
bool ParserIsECMAIdContinue(char16_t c) { return ParserIsECMAIdStart(c) || ParserIsDigit(c); }

std::u16string ParserTrim(const std::u16string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && ParserIsBlank(s[b])) ++b;
    while (e > b && ParserIsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

qov::VString ParserV(const std::u16string& s) { return qov::VString(s.data(), qov::VIndex(s.size())); }

// Reads a range of decimal digits; anything else, or a value above 65,536, gives 0.
int16_t ParsePositiveInteger(const std::u16string& s, size_t first, size_t last)
{
    if (first >= last)
        return 0;
    int32_t value = 0;
    for (size_t k = first; k < last; ++k) {
        if (!ParserIsDigit(s[k]))
            return 0;
        value = value * 10 + (s[k] - u'0');
        if (value > 65536)
            return 0;
    }
    return int16_t(value);
}

// The text after the last ":" of a name when it is a number, else -1.
int32_t ParserNumberAfterColon(const std::u16string& text)
{
    const size_t colon = text.rfind(u':');
    if (colon == std::u16string::npos || colon + 1 == text.size())
        return -1;
    return ParsePositiveInteger(text, colon + 1, text.size());
}

// A table named by "name:number" (a number not above the last table) or by its name; 0 when none.
int16_t ParserFindTable(const std::u16string& inside)
{
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    if (structure == nullptr)
        return 0;
    const int32_t number = ParserNumberAfterColon(inside);
    if (number > 0 && number <= structure->GetLastTable())
        return int16_t(number);
    return inside.empty() ? int16_t(0) : structure->FindTableByName(ParserV(inside));
}

// "[Table]" or "[Table]Field" (either part may end with ":number"): the table and field numbers.
bool ParserGetFieldReference(const std::u16string& name, int16_t& table, int16_t& field)
{
    table = 0;
    field = 0;
    const size_t close = name.find(u']');
    table = ParserFindTable(name.substr(1, close - 1));
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    if (table <= 0 || structure == nullptr)
        return false;
    const std::u16string after = name.substr(close + 1);
    if (after.empty())
        return true;
    const int32_t number = ParserNumberAfterColon(after);
    if (number > 0 && number <= structure->GetFieldCount(table))
        field = int16_t(number);
    else
        field = structure->FindFieldByName(table, ParserV(after));
    return field > 0;
}

bool ParserEqualNoCase(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char16_t x = a[k], y = b[k];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

CParser::CParser(bool invisibleMethodsAllowed, VZqDatabase* database, bool virtualStructureMode,
                 IZqLanguageVocabulary* language, int overrideObjectSyntax)
    : fLanguage(language), fObjectSyntax(overrideObjectSyntax == 1), fOverrideObjectSyntax(overrideObjectSyntax),
      fDatabase(database), fVirtualStructureMode(virtualStructureMode),
      fInvisibleMethodsAllowed(invisibleMethodsAllowed)
{
}

CParser::~CParser() = default;

bool CParser::_IsEnglish() const
{
    const IZqLanguageVocabulary* language = fLanguage != nullptr ? fLanguage : GetZqLanguageVocabulary();
    return language == nullptr || language->IsEnglish();
}

qov::UniChar CParser::_DecimalSeparator() const
{
    return _IsEnglish() ? qov::UniChar('.') : GetSystemDecimalSeparator();
}

int CParser::_DigitValue(char16_t c) const
{
    for (char16_t base : {digit1, digit2, digit3})
        if (c >= base && c < base + 10)
            return c - base;
    return -1;
}

CToken* CParser::GetTokenByID(int32_t index) const
{
    return (index < 0 || index >= fTokens.Count()) ? nullptr : fTokens.Get(index);
}

void CParser::_Begin(VDBZqTableProxy* table, const std::u16string& text, ACommandEnabler* enabler)
{
    fEnabler = enabler;
    fTable = table;
    fTokens.Clear();
    fBuilder.Clear();
    fNormalized.clear();
    fError = 0;
    fText = text;
    // The lexer follows the parser's own override so that a forced syntax reads consistently.
    fLex = std::make_unique<CLex>(fText, fDatabase, fOverrideObjectSyntax);
    fTokenStart = 0;
}

void CParser::_End()
{
    fLex.reset();
}

int16_t CParser::Parse(VDBZqTableProxy* table, const qov::VString& text, bool flag, ACommandEnabler* enabler)
{
    return Parse(table, std::u16string(text.View()), flag, enabler);
}

int16_t CParser::Parse(VDBZqTableProxy* table, const std::u16string& text, bool, ACommandEnabler* enabler)
{
    _Begin(table, text, enabler);
    while (!fLex->AtEnd()) {
        fTokenStart = fLex->GetPosition();
        char16_t c;
        if (!fLex->NextTokenChar(c))
            break;
        const int code = _GetOperFromString(c);
        switch (code) {
            case kParserOper + 1: StoreSingleOper(assigne); continue;
            case kParserOper + 2: StoreOperation(14); continue;
            case kParserOper + 3: StoreOperation(15); continue;
            case kParserOper + 5: StoreOperation(11); continue;
            case kParserOper + 6: StoreOperation(12); continue;
            case kParserOper + 7: StoreOperation(18); continue;
            case kParserOper + 8: StoreOperation(20); continue;
            case kParserOper + 11: StoreOperation(21); continue;
            case kParserOper + 12: StoreOperation(22); continue;
            case kParserOper + 14: StoreOperation(23); continue;
            case kParserOper + 15: StoreOperation(24); continue;
            case kParserOper + 16: StoreOperation(16); continue;
            case kParserOper + 17: case u'`': _StoreSQLOrComment(comment); continue;
            case u'+': StoreOperation(0); continue;
            case u'-': StoreOperation(1); continue;
            case u'/': StoreOperation(2); continue;
            case u'*': StoreOperation(3); continue;
            case u'<': StoreOperation(4); continue;
            case u'>': StoreOperation(5); continue;
            case u'=': StoreOperation(6); continue;
            case u'#': StoreOperation(7); continue;
            case u'&': StoreOperation(8); continue;
            case u'|': StoreOperation(9); continue;
            case u'^': StoreOperation(10); continue;
            case 0x00B1: StoreOperation(13); continue;
            case u'%': StoreOperation(17); continue;
            case u'~': StoreOperation(19); continue;
            case u'(': case u')': case u'{': case u'}': case 0x00A7: case kLexDereference: {
                champoper token{};
                token.kind = code == u'(' ? pareng : code == u')' ? parend : code == u'{' ? leftbracket
                           : code == u'}' ? rightbracket : code == 0x00A7 ? spec1 : pointeur;
                StoreChampOper(token);
                continue;
            }
            case u';': StoreSingleOper(virgule); continue;
            case kLexStringLeft: StoreSingleOper(leftstring); continue;
            case kLexStringRight: StoreSingleOper(rightstring); continue;
            case u' ': case 0x00A0: case u'\t':
                fNormalized.push_back(code == u'\t' ? u' ' : char16_t(code));
                continue;
            case u'!': _StoreDateConstant(); continue;
            case u'"': _StoreStringConstant(); continue;
            case kLexTimeDelimiter: _StoreTimeConstant(); continue;
            case kLexPluginQuote: _StoreExternal(); continue;
            default: break;
        }
        if (fLex->WithObjectSyntax() && c == u'.') {
            _StoreObjectMember();
            continue;
        }
        if (fLex->WithObjectSyntax() && c == u']') {
            StoreSingleOper(tokenRightSubscript);
            continue;
        }
        std::u16string ecma;
        if (fLex->LastKind() == pointeur && fLex->AcceptTableOrSbscript() == 2 && _TryParseEcmaId(c, ecma)) {
            fLex->SetPosition(fLex->GetPosition() - 1);
            _StoreObjectMember();
            continue;
        }
        _StoreIdentifier(c);
    }
    _End();
    return fError;
}

int CParser::_GetOperFromString(char16_t c)
{
    char16_t next;
    fLex->GetChar(next, 0);
    auto take = [&](int code) {
        fLex->Forward(1);
        return kParserOper + code;
    };
    switch (c) {
        case u':': if (next == u'=') return take(1); break;
        case u'*':
            if (next == u'+') return take(2);
            if (next == u'/') return take(3);
            break;
        case u'<':
            if (next == u'=') return take(5);
            if (next == u'<') {
                char16_t after;
                fLex->GetChar(after, 1);
                if (after != 0 && after != u'>')
                    return take(11);
            }
            break;
        case u'>':
            if (next == u'=') return take(6);
            if (next == u'>') return take(8);
            break;
        case u'^': if (next == u'|') return take(7); break;
        case u'\\':
            if (next == u'\\') return take(11);
            return kParserOper + 16;
        case u'?':
            if (next == u'+') return take(12);
            if (next == u'-') return take(14);
            if (next == u'?') return take(15);
            break;
        case u'/': if (next == u'/') return take(17); break;
        default: break;
    }
    return c;
}

void CParser::StoreChampOper(const champoper& token)
{
    const int32_t end = fLex != nullptr ? fLex->GetPosition() : int32_t(fText.size());
    std::u16string text = fText.substr(size_t(fTokenStart), size_t(end > fTokenStart ? end - fTokenStart : 0));
    for (char16_t& ch : text)
        if (ch == u'\t')
            ch = u' ';
    auto record = std::make_unique<CToken>();
    record->fStart = int32_t(fNormalized.size());
    fNormalized += text;
    record->fEnd = int32_t(fNormalized.size());
    int32_t trimmed = record->fEnd;
    while (trimmed > record->fStart && ParserIsBlank(fNormalized[size_t(trimmed - 1)]))
        --trimmed;
    record->fTrimmedEnd = trimmed < record->fStart + 1 ? record->fStart + 1 : trimmed;
    record->fToken = token;
    fBuilder.Put(token);
    fTokens.Add(std::move(record));
    fTokenStart = end;
    if (token.kind != comment && fLex != nullptr)
        fLex->RecordKind(token.kind);
}

void CParser::StoreSingleOper(uint8_t kind)
{
    if (fLex != nullptr && fLex->WithObjectSyntax()) {
        switch (kind) {
            case leftstring: fLex->PushContext(CLex::kCharacterReference); break;
            case tokenLeftSubscript: fLex->PushContext(CLex::kSubscript); break;
            case rightstring: case tokenRightSubscript: fLex->PopContext(); break;
            case virgule: case assigne:
                if (fLex->HasContext() && fLex->InnermostContext() == CLex::kMember)
                    fLex->PopContext();
                break;
            default: break;
        }
    }
    champoper token{};
    token.kind = kind;
    StoreChampOper(token);
}

void CParser::StoreOperation(uint8_t code)
{
    if (fLex != nullptr && fLex->HasContext() && fLex->InnermostContext() == CLex::kMember)
        fLex->PopContext();
    champoper token{};
    token.kind = operation;
    token.At(2) = code;
    StoreChampOper(token);
}

// Splits the text's UTF-8 form into pieces of at most 251 bytes on character boundaries.
void CParser::StoreChampOperVString(uint8_t kind, const qov::VString& text, bool lineBreak)
{
    const std::string utf8 = text.ToUTF8();
    size_t offset = 0;
    bool first = true;
    do {
        size_t n = utf8.size() - offset;
        if (n > size_t(kParserStringPiece)) {
            n = size_t(kParserStringPiece);
            while (n > 0 && (uint8_t(utf8[offset + n]) & 0xC0) == 0x80)
                --n;
        }
        // The pieces after the first, and the "+" joining them, have no text of their own.
        if (!first && kind == constante)
            StoreOperation(0);
        champoper token{};
        token.kind = kind;
        const bool last = offset + n >= utf8.size();
        token.flags = (lineBreak && last) ? 0x02 : 0;
        token.At(4) = uint8_t(n);
        std::memcpy(&token.At(5), utf8.data() + offset, n);
        StoreChampOper(token);
        offset += n;
        first = false;
    } while (offset < utf8.size());
}

void CParser::StoreErrChar(const qov::VString& text, int32_t maxBytes)
{
    champoper token{};
    token.kind = errchar;
    VStringToTokenString(text, &token.At(4), maxBytes + 1);
    StoreChampOper(token);
}

void CParser::_StoreStringConstant()
{
    std::u16string value;
    char16_t c;
    while (fLex->NextChar(c)) {
        if (c == u'"')
            break;
        if (c == u'\\') {
            char16_t next;
            if (fLex->GetChar(next, 0) == 0) {
                value.push_back(u'\\');
                break;
            }
            const char16_t upper = (next >= u'a' && next <= u'z') ? char16_t(next - 32) : next;
            switch (upper) {
                case u'"': case u'\'': case u'?': value.push_back(next); fLex->Forward(1); continue;
                case u'N': value.push_back(10); fLex->Forward(1); continue;
                case u'R': value.push_back(13); fLex->Forward(1); continue;
                case u'T': value.push_back(9); fLex->Forward(1); continue;
                case u'\\': value.push_back(u'\\'); fLex->Forward(1); continue;
                default: value.push_back(u'\\'); continue;
            }
        }
        value.push_back(c);
    }
    StoreChampOperVString(constante, ParserV(value), false);
}

void CParser::_StoreDateConstant()
{
    std::u16string read;
    char16_t c;
    while (fLex->NextChar(c)) {
        if (c == u'!')
            break;
        read.push_back(c);
        if (!(c == u' ' || c == u'-' || c == u'.' || c == u'/' || _DigitValue(c) >= 0)) {
            StoreErrChar(ParserV(u"!" + read));
            return;
        }
    }
    datum date{0, 0, 0};
    bool done = false;
    if (_IsEnglish()) {
        int32_t parts[3] = {0, 0, 0};
        int count = 0;
        size_t k = 0;
        bool ok = true;
        while (ok && count < 3) {
            while (k < read.size() && read[k] == u' ') ++k;
            int digits = 0;
            int32_t value = 0;
            while (k < read.size() && _DigitValue(read[k]) >= 0) {
                if (value < 100000)
                    value = value * 10 + _DigitValue(read[k]);
                ++k;
                ++digits;
            }
            while (k < read.size() && read[k] == u' ') ++k;
            if (digits == 0) { ok = false; break; }
            parts[count++] = value;
            if (count < 3) {
                if (k < read.size() && read[k] == u'-') ++k;
                else ok = false;
            }
        }
        if (ok && count == 3 && k == read.size()) {
            const int32_t year = parts[0], month = parts[1], day = parts[2];
            if ((year != 0 || month != 0 || day != 0) && (month < 1 || month > 12 || day < 1 || day > 31)) {
                StoreErrChar(ParserV(u"!" + read + u"!"));
                return;
            }
            date = datum{int16_t(day), int16_t(month), int16_t(year > 32767 ? 32767 : year)};
            done = true;
        }
    }
    if (!done)
        EvalDate(ParserV(read), date);
    champoper token{};
    token.kind = constante;
    token.At(2) = 4;
    token.SetWord(4, date.day);
    token.SetWord(6, date.month);
    token.SetWord(8, date.year);
    StoreChampOper(token);
}

void CParser::_StoreTimeConstant()
{
    std::u16string read;
    char16_t c;
    while (fLex->NextChar(c)) {
        if (c == u'?')
            break;
        read.push_back(c);
        if (read.size() > 11 || !(c == u' ' || c == u':' || _DigitValue(c) >= 0)) {
            StoreErrChar(ParserV(u"?" + read));
            return;
        }
    }
    int32_t seconds = 0;
    if (_IsEnglish()) {
        int64_t runs[3] = {0, 0, 0};
        int run = 0;
        size_t k = 0;
        while (k < read.size() && run < 3) {
            while (k < read.size() && _DigitValue(read[k]) < 0) ++k;
            if (k >= read.size()) break;
            int64_t value = 0;
            while (k < read.size() && _DigitValue(read[k]) >= 0) {
                value = value * 10 + _DigitValue(read[k]);
                ++k;
            }
            runs[run++] = value;
        }
        const int64_t total = runs[0] * 3600 + runs[1] * 60 + runs[2];
        seconds = (runs[1] > 59 || runs[2] > 59 || total > INT32_MAX) ? 0 : int32_t(total);
    } else if (!EvalTime(ParserV(read), seconds)) {
        seconds = 0;
    }
    champoper token{};
    token.kind = constante;
    token.At(2) = 11;
    token.SetLong(4, seconds);
    StoreChampOper(token);
}

// A comment or SQL text takes the rest of the statement; for comments, an escape marks where a
// source line ended inside it.
void CParser::_StoreSQLOrComment(uint8_t kind)
{
    std::u16string piece;
    bool broke = false;
    char16_t c;
    while (fLex->NextChar(c)) {
        if (kind == comment && c == 27) {
            StoreChampOperVString(kind, ParserV(piece), true);
            piece.clear();
            broke = true;
            continue;
        }
        piece.push_back(c);
    }
    if (!piece.empty() || !broke)
        StoreChampOperVString(kind, ParserV(piece), false);
}

void CParser::_StoreExternal()
{
    std::u16string read;
    char16_t c;
    while (read.size() < 80 && fLex->NextChar(c)) {
        if (c == kLexPluginQuote)
            break;
        read.push_back(c);
    }
    champoper token{};
    const bool constant = calctoeknextname(&token.At(2), ParserV(read));
    token.kind = constant ? xconstant : externzq;
    StoreChampOper(token);
}

bool CParser::_TryParseEcmaId(char16_t c, std::u16string& name)
{
    name.clear();
    if (!ParserIsECMAIdStart(c))
        return false;
    const int32_t back = fLex->GetPosition();
    name.push_back(c);
    char16_t next;
    while (fLex->GetChar(next, 0) != 0 && ParserIsECMAIdContinue(next)) {
        name.push_back(next);
        fLex->Forward(1);
    }
    fLex->SetPosition(back);
    return true;
}

void CParser::_StoreObjectMember()
{
    std::u16string name;
    char16_t c;
    if (fLex->GetChar(c, 0) != 0 && ParserIsECMAIdStart(c)) {
        fLex->Forward(1);
        _TryParseEcmaId(c, name);
        fLex->Forward(int32_t(name.size()) - 1);
    }
    if (name.empty()) {
        StoreErrChar(qov::VString("."));
        return;
    }
    champoper token{};
    token.kind = tokenMember;
    VStringToTokenString(ParserV(name), &token.At(2), 256);
    StoreChampOper(token);
    fLex->PushContext(CLex::kMember);
    if (fLex->GetChar(c, 0) != 0 && c == u'[') {
        fTokenStart = fLex->GetPosition();
        fLex->Forward(1);
        char16_t second;
        if (fLex->GetChar(second, 0) != 0 && second == u'[') {
            fLex->Forward(1);
            StoreSingleOper(leftstring);
        } else {
            StoreSingleOper(tokenLeftSubscript);
        }
    }
}

// 1. prefix; 2. "[" with the object syntax; 3. characters up to a separator (numbers keep their
// exponent sign); 4. object syntax stops; 5. erroneous names; 6. trimmed name to a token;
// 7. a subscript closed by the "]" that ended the name.
void CParser::_StoreIdentifier(char16_t first)
{
    const bool local = first == u'$';
    const bool interprocess = first == kLexInterprocess;
    const qov::UniChar systemSeparator = GetSystemDecimalSeparator();
    const bool english = _IsEnglish();
    std::u16string name;
    bool number = false;
    int dots = 0;
    if (!local && !interprocess) {
        number = ParserIsDigit(first) || (english && first == u'.') || first == systemSeparator;
        if (number && (first == u'.' || first == systemSeparator)) {
            name.push_back(english ? u'.' : first);
            ++dots;
        } else {
            name.push_back(first);
        }
    }
    const bool objectSyntax = fLex->WithObjectSyntax();
    bool tableReference = false;
    bool erroneous = false;
    if (objectSyntax && first == u'[') {
        if (fLex->AcceptTableOrSbscript() == 2) {
            name.clear();
            StoreSingleOper(tokenLeftSubscript);
            return;
        }
        tableReference = true;
    }
    bool sawExponent = false;
    bool justExponent = false;
    char16_t ender = 0;
    for (;;) {
        char16_t c;
        if (fLex->GetChar(c, 0) == 0) {
            ender = 0;
            break;
        }
        const bool exponentSign = number && justExponent && (c == u'+' || c == u'-');
        if (!exponentSign) {
            bool stop = fLex->IsIdentifierSeparator(c, 1);
            if (objectSyntax && !stop) {
                if (c == u'.' && !number) stop = true;
                if (c == u']' && !tableReference) stop = true;
            }
            if (objectSyntax && c == u']' && tableReference) {
                // The "]" closing a table reference: the bracketed text must name a table.
                fLex->Forward(1);
                name.push_back(c);
                const size_t open = name.find(u'[');
                const std::u16string inside = open == std::u16string::npos ? u"" : name.substr(open + 1, name.size() - open - 2);
                if (ParserFindTable(inside) <= 0)
                    erroneous = true;
                tableReference = false;
                continue;
            }
            if (stop) {
                ender = c;
                break;
            }
        }
        fLex->Forward(1);
        justExponent = false;
        if (number) {
            if ((c == u'e' || c == u'E') && !sawExponent) {
                sawExponent = true;
                justExponent = true;
            } else if (c == systemSeparator || (english && c == u'.')) {
                if (++dots > 1)
                    erroneous = true;
                c = english ? u'.' : c;
            }
        }
        name.push_back(c);
    }
    if (erroneous && objectSyntax) {
        StoreErrChar(ParserV(name));
        return;
    }
    name = ParserTrim(name);
    champoper token{};
    if (local) {
        if (name.empty()) {
            token.kind = parametre;
            token.SetWord(2, ender == u'{' ? -1 : 0);
        } else if (name.find_first_not_of(u"0123456789") == std::u16string::npos) {
            token.kind = parametre;
            token.SetWord(2, ParsePositiveInteger(name, 0, name.size()));
        } else {
            token.kind = localvar;
            VStringToTokenString(ParserV(name.substr(0, 31)), &token.At(2), 256);
        }
        StoreChampOper(token);
    } else if (interprocess) {
        token.kind = globglobvar;
        VStringToTokenString(ParserV(name.substr(0, 31)), &token.At(2), 256);
        StoreChampOper(token);
    } else if (!name.empty()) {
        if (_GuessIdentifier(ParserV(name), token))
            StoreChampOper(token);
    }
    if (objectSyntax && ender == u']' && fLex->HasContext() && fLex->InnermostContext() == CLex::kSubscript) {
        fTokenStart = fLex->GetPosition();
        fLex->Forward(1);
        StoreSingleOper(tokenRightSubscript);
    }
}

namespace {

void ParserSetErrChar(champoper& token, const qov::VString& text, int32_t maxBytes)
{
    token = champoper{};
    token.kind = errchar;
    VStringToTokenString(text, &token.At(4), maxBytes + 1);
}
}  // namespace

// First match wins: subfield path, fields, the SQL block commands, numeric suffixes, commands,
// project methods and plug-ins (with a structure), keywords, constants, numbers, variables.
bool CParser::_GuessIdentifier(const qov::VString& vname, champoper& token)
{
    const std::u16string name(vname.View());
    IZqLanguageVocabulary* language = fLanguage != nullptr ? fLanguage : GetZqLanguageVocabulary();
    token = champoper{};
    if (name.find(u'\'') != std::u16string::npos) {
        // A subfield path needs a structure to resolve against; none is reachable here.
        ParserSetErrChar(token, vname, 255);
        return true;
    }
    if (name.find(u'[') != std::u16string::npos) {
        const size_t close = name.find(u']');
        int16_t table = 0, field = 0;
        if (name[0] != u'[' || close == std::u16string::npos)
            fError = 2;
        else if (ParserGetFieldReference(name, table, field)) {
            token.kind = xcritere;
            token.SetWord(2, field);
            token.SetWord(4, table);
            token.SetWord(6, 0);
            return true;
        }
        ParserSetErrChar(token, vname, 255);
        return true;
    }
    if (language != nullptr) {
        for (int16_t command : {int16_t(948), int16_t(949)}) {
            qov::VString sqlName;
            if (language->GetCommandName(command, sqlName) && !sqlName.IsEmpty() &&
                ParserEqualNoCase(name, std::u16string(sqlName.View()))) {
                token.kind = command == 948 ? beginSQL : endSQL;
                return true;
            }
        }
    }
    if (_ParseTokenInIdentifier(vname, token))
        return true;
    if (name.size() >= 256) {
        ParserSetErrChar(token, vname, 255);
        fError = 3;
        return true;
    }
    if (language != nullptr) {
        const int16_t command = language->FindCommandByName(vname);
        if (command > 0) {
            if (fEnabler != nullptr && !fEnabler->IsCmdEnabled(command)) {
                ParserSetErrChar(token, vname, 81);
                return true;
            }
            token.kind = fonction;
            token.SetWord(2, command);
            return true;
        }
        // A command of a plug-in, by its name.
        if (FindPluginCommandByName(vname) > 0) {
            token.kind = externzq;
            VStringToTokenString(vname, &token.At(2), 256);
            return true;
        }
        uint8_t keyword = 0;
        if (language->FindKeyword(vname, &keyword)) {
            token.kind = keyword;
            return true;
        }
    }
    if (VZqConstantsManager::Get()->BuildTokenFromName(vname, &token.At(2))) {
        token.kind = xconstant;
        return true;
    }
    const char16_t lead = name[0];
    if ((ParserIsDigit(lead) || lead == _DecimalSeparator()) && _ValidStringNumber(vname, true)) {
        token.kind = constante;
        if (name.size() > 2 && (name[1] == u'x' || name[1] == u'X')) {
            token.At(2) = 9;
            token.At(3) = 1;
            token.SetLong(4, vname.GetHexLong());
        } else {
            token.At(2) = 1;
            token.SetReal(EvalReal(vname, _DecimalSeparator()));
        }
        return true;
    }
    if (name.size() >= 32) {
        ParserSetErrChar(token, vname, 81);
        fError = 3;
        return true;
    }
    token.kind = variab;
    VStringToTokenString(vname, &token.At(2), 256);
    return true;
}

bool CParser::_ParseTokenInIdentifier(const qov::VString& vname, champoper& token)
{
    const std::u16string name(vname.View());
    const size_t colon = name.rfind(u':');
    if (colon == std::u16string::npos || colon + 1 >= name.size())
        return false;
    if (name[colon + 1] == u'C') {
        const int16_t number = ParsePositiveInteger(name, colon + 2, name.size());
        IZqLanguageVocabulary* language = fLanguage != nullptr ? fLanguage : GetZqLanguageVocabulary();
        const int32_t count = language != nullptr ? language->GetCommandCount() : 0;
        if (number < 1 || number > count)
            return false;
        if (fEnabler != nullptr && !fEnabler->IsCmdEnabled(number)) {
            ParserSetErrChar(token, vname, 81);
            return true;
        }
        token = champoper{};
        token.kind = fonction;
        token.SetWord(2, number);
        return true;
    }
    const int16_t index = ParsePositiveInteger(name, colon + 1, name.size());
    if (index <= 0 && !(colon + 2 == name.size() && name[colon + 1] == u'0'))
        return false;
    const size_t before = colon == 0 ? std::u16string::npos : name.rfind(u':', colon - 1);
    if (before == std::u16string::npos || before + 2 > colon)
        return false;
    const char16_t letter = name[before + 1];
    if (letter != u'P' && letter != u'K')
        return false;
    const int16_t plugin = ParsePositiveInteger(name, before + 2, colon);
    if (plugin <= 0)
        return false;
    token = champoper{};
    token.kind = letter == u'P' ? externzq : xconstant;
    token.At(2) = 5;
    token.At(3) = 2;
    std::memcpy(&token.At(4), &plugin, 2);
    std::memcpy(&token.At(6), &index, 2);
    return true;
}

bool CParser::_ValidStringNumber(const qov::VString& vtext, bool hexadecimal) const
{
    const std::u16string text(vtext.View());
    if (hexadecimal && text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        for (size_t k = 2; k < text.size(); ++k) {
            const char16_t c = text[k];
            if (!(ParserIsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
                return false;
        }
        return true;
    }
    const qov::UniChar separator = _DecimalSeparator();
    size_t k = 0;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) ++k;
    size_t intDigits = 0;
    while (k < text.size() && ParserIsDigit(text[k])) { ++k; ++intDigits; }
    size_t fracDigits = 0;
    if (k < text.size() && text[k] == separator) {
        ++k;
        while (k < text.size() && ParserIsDigit(text[k])) { ++k; ++fracDigits; }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (k < text.size() && (text[k] == u'e' || text[k] == u'E')) {
        if (intDigits == 0)
            return false;
        ++k;
        if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) ++k;
        size_t expDigits = 0;
        while (k < text.size() && ParserIsDigit(text[k])) { ++k; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    return k == text.size();
}

bool CParser::ValidIdentifier(const qov::VString& vtext)
{
    const std::u16string text(vtext.View());
    if (text.empty())
        return false;
    std::unique_ptr<CLex> saved = std::move(fLex);
    fLex = std::make_unique<CLex>(text, fDatabase, fOverrideObjectSyntax);
    char16_t c;
    fLex->NextTokenChar(c);
    const int code = _GetOperFromString(c);
    bool ok = true;
    if (code >= kParserOper) {
        const int op = code - kParserOper;
        ok = !(op >= 1 && op <= 17 && op != 10 && op != 13);
    } else {
        switch (c) {
            case u'[': case u']': case u'^': case u'`': case u'{': case u'|': case u'}': case u'~': case 0x00A0:
            case 0x00A7: case 0x00AD: case 0x00BB: case u' ': case u'!': case u'"': case u'#': case u'-':
            case u'/': case 0x2018: case 0x2020: case 0x2264: case 0x2265:
                ok = false;
                break;
            default:
                if ((c >= u'%' && c <= u'+') || (c >= u':' && c <= u'?'))
                    ok = false;
        }
    }
    while (ok) {
        char16_t next;
        if (fLex->GetChar(next, 0) == 0)
            break;
        if (fLex->IsIdentifierSeparator(next, 1))
            ok = false;
        fLex->Forward(1);
    }
    fLex = std::move(saved);
    return ok;
}

bool ValidIdentifier(const qov::VString& text)
{
    CParser parser(true, nullptr, false, nullptr, 0);
    return parser.ValidIdentifier(text);
}

uint8_t CParser::FirstOperKind() const
{
    return fTokens.Count() == 0 ? uint8_t(plusrien) : fTokens.Get(0)->fToken.kind;
}

int CParser::LevelChange(int which) const
{
    if (fTokens.Count() == 0)
        return 0;
    const uint8_t kind = FirstOperKind();
    if (which == 1) {
        switch (kind) {
            case fintant: case sinon: case finsi: case deuxpoint: case finpour: case jusqua: case endSQL:
            case tokenEndForEach:
                return -1;
            case endcase: return -2;
            default: return 0;
        }
    }
    switch (kind) {
        case tantque: case si: case sinon: case deuxpoint: case pour: case repeter: case beginSQL: case tokenForEach:
            return 1;
        case caseof: return 2;
        default: return 0;
    }
}

bool CParser::CanExpand() const
{
    switch (FirstOperKind()) {
        case tantque: case si: case sinon: case caseof: case deuxpoint: case pour: case repeter: case beginSQL:
        case tokenForEach:
            return true;
        default:
            return false;
    }
}

int32_t CParser::GetTokenByPos(int32_t position, bool inclusive) const
{
    for (int32_t k = fTokens.Count() - 1; k >= 0; --k) {
        const int32_t start = fTokens.Get(k)->fStart;
        if (start < position || (inclusive && start == position))
            return k;
    }
    return -1;
}

namespace {
bool ParserIsOpeningKeyword(uint8_t kind)
{
    return kind == tantque || kind == si || kind == deuxpoint || kind == pour || kind == jusqua || kind == tokenForEach;
}
bool ParserIsAloneKeyword(uint8_t kind)
{
    switch (kind) {
        case fintant: case sinon: case finsi: case caseof: case endcase: case finpour: case repeter:
        case tokenEndForEach: case tokenUse: case tokenEndUse:
            return true;
        default:
            return false;
    }
}
}  // namespace

// Walks the tokens counting brackets (a closing one without its opening one unbalances the line
// for good), unreadable text and misplaced keywords; the first applicable message wins.
bool CParser::CheckLineError(int16_t& message) const
{
    message = 0;
    int32_t counted = 0, parOpen = 0, parClose = 0, braOpen = 0, braClose = 0, strOpen = 0, strClose = 0;
    bool unreadable = false, misplaced = false, alone = false;
    auto close = [](int32_t& opened, int32_t& closed) {
        if (closed >= opened)
            opened = -99999;
        ++closed;
    };
    for (int32_t k = 0; k < fTokens.Count(); ++k) {
        const uint8_t kind = fTokens.Get(k)->fToken.kind;
        if (kind == comment)
            continue;
        const int32_t index = counted++;
        switch (kind) {
            case pareng: ++parOpen; break;
            case parend: close(parOpen, parClose); break;
            case leftbracket: ++braOpen; break;
            case rightbracket: close(braOpen, braClose); break;
            case leftstring: ++strOpen; break;
            case rightstring: close(strOpen, strClose); break;
            case errchar: unreadable = true; break;
            default: break;
        }
        if ((ParserIsOpeningKeyword(kind) || ParserIsAloneKeyword(kind)) && index != 0)
            misplaced = true;
        if (ParserIsAloneKeyword(kind))
            alone = true;
    }
    if (unreadable) message = 8;
    else if (alone && counted >= 3) message = 11;
    else if (misplaced) message = 12;
    else if (parOpen < parClose) message = 3;
    else if (parOpen > parClose) message = 4;
    else if (braOpen < braClose) message = 1;
    else if (braOpen > braClose) message = 2;
    else if (strOpen < strClose) message = 5;
    else if (strOpen > strClose) message = 6;
    return message != 0;
}

int32_t CParser::SetLineBreaks(const std::vector<int32_t>& breaks)
{
    int32_t doubled = 0;
    int32_t previous = -1;
    for (int32_t index : breaks) {
        if (index < 0 || index >= fTokens.Count())
            continue;
        fTokens.Get(index)->fToken.flags |= 0x02;
        if (index == previous)
            ++doubled;
        previous = index;
    }
    fBuilder.Clear();
    for (int32_t k = 0; k < fTokens.Count(); ++k)
        fBuilder.Put(fTokens.Get(k)->fToken);
    return doubled;
}
