// Writing tokenised formulas back as method text.
#include "language/syntax/CTokens2Text.h"

#include <cstring>

#include "language/syntax/CheckOneLine.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/Dates.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/text/NumberText.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/values/VTime.h"

namespace {
const char* const kDetokOperators[25] = {"+", "-", "/", "*", "<", ">", "=", "#", "&", "|", "^", "<=", ">=",
                                         "\xC2\xB1", "*+", "*/", "\\", "%", "^|", "~", ">>", "<<", "?+", "?-", "??"};

bool DetokIsKeyword(uint8_t kind)
{
    return (kind >= tantque && kind <= endcase) || (kind >= pour && kind <= jusqua) || kind == tokenForEach ||
           kind == tokenEndForEach || kind == tokenUse || kind == tokenEndUse;
}

bool DetokEnglish()
{
    IZqLanguageVocabulary* language = GetZqLanguageVocabulary();
    return language == nullptr || language->IsEnglish();
}

void DetokTwoDigits(qov::VString& text, int32_t value)
{
    if (value >= 0 && value <= 9)
        text.AppendChar('0');
    text.AppendLong(value);
}
}  // namespace

CTokens2Text::CTokens2Text(calcrec formula, VDBZqTableProxy* table, bool, bool numericForms, bool multiLine)
    : fFormula(formula), fTable(table)
{
    if (numericForms)
        fFlags |= kNumericForms;
    if (multiLine)
        fFlags |= kMultiLine;
    champoper first;
    int16_t position = 0;
    getchamp(fFormula, &first, position);
    fFirstKind = first.kind;
}

void CTokens2Text::SetVirtualStructMode(bool on)
{
    fFlags = on ? uint8_t(fFlags | kVirtualStructure) : uint8_t(fFlags & ~kVirtualStructure);
}

void CTokens2Text::GetText(qov::VString& text)
{
    if (!fComputed)
        Compute();
    text = fLinePrefix;
    text += fBody;
}

void CTokens2Text::Compute()
{
    fBody.Clear();
    fFlags &= uint8_t(~kCommentPrefixWritten);
    champoper previous{};
    previous.kind = lastTokenConst;
    VZqTokenWalk walk(fFormula);
    for (champoper token; walk.Next(token);) {
        ChampOperToString(token, previous);
        previous = token;
    }
    fComputed = true;
}

void CTokens2Text::ChampOperToString(const champoper& token, const champoper& previous)
{
    ChampOperToString(fTable, token, fBody, fFlags, &previous);
    if ((fFlags & kMultiLine) != 0 && (token.flags & 0x02) != 0 && !fLinePrefix.IsEmpty()) {
        fBody += fLinePrefix;
        fBody.AppendUniChar(fLinePrefix.GetUniChar(1));
    }
    if (token.kind == comment)
        fFlags |= kCommentPrefixWritten;
}

void CTokens2Text::InsertString(const uint8_t* tokenString, qov::VString& text)
{
    qov::VString piece;
    TokenStringToVString(tokenString, piece);
    text += piece;
}

void CTokens2Text::FormatConstantString(const uint8_t* tokenString, qov::VString& text)
{
    qov::VString value;
    TokenStringToVString(tokenString, value);
    qov::VString out;
    out.AppendChar('"');
    for (qov::UniChar c : value.View()) {
        if (out.GetLength() > 294)
            break;
        switch (c) {
            case 9: out += "\\t"; break;
            case 10: out += "\\n"; break;
            case 13: out += "\\r"; break;
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            default:
                if (c < 32) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\x";
                    out.AppendChar(hex[c >> 4]);
                    out.AppendChar(hex[c & 15]);
                } else {
                    out.AppendUniChar(c);
                }
        }
    }
    out.AppendChar('"');
    text += out;
}

void CTokens2Text::FormatConstantData(const champoper& token, qov::VString& text)
{
    const bool english = DetokEnglish();
    switch (token.At(2)) {
        case 0:
            FormatConstantString((token.Bytes() + 4), text);
            break;
        case 1: {
            qov::VString number;
            strreel(nullptr, token.GetReal(), number, english);
            text += number;
            break;
        }
        case 4: {
            const datum date{token.GetWord(4), token.GetWord(6), token.GetWord(8)};
            text.AppendChar('!');
            if (english) {
                DetokTwoDigits(text, date.year);
                text.AppendChar('-');
                DetokTwoDigits(text, date.month);
                text.AppendChar('-');
                DetokTwoDigits(text, date.day);
            } else {
                qov::VString written;
                FormatZqDate(date, 0, 7, written);
                text += written;
            }
            text.AppendChar('!');
            break;
        }
        case 9: {
            const int32_t value = token.GetLong(4);
            if (token.At(3) == 1) {
                qov::VString hex;
                hex.FromHexLong(int64_t(uint32_t(value)));
                text += hex;
            } else {
                text.AppendLong(value);
            }
            break;
        }
        case 11: {
            const int32_t seconds = token.GetLong(4);
            text.AppendChar('?');
            if (english) {
                int64_t magnitude = seconds;
                if (magnitude < 0) {
                    text.AppendChar('-');
                    magnitude = -magnitude;
                }
                const int64_t hours = magnitude / 3600;
                if (hours < 10)
                    text.AppendChar('0');
                text.AppendLong8(hours);
                text.AppendChar(':');
                DetokTwoDigits(text, int32_t(magnitude / 60 % 60));
                text.AppendChar(':');
                DetokTwoDigits(text, int32_t(magnitude % 60));
            } else {
                qov::VString written;
                qov::VDuration duration;
                duration.FromNbSeconds(seconds);
                FormatVDuration(duration, 1, written);
                text += written;
            }
            text.AppendChar('?');
            break;
        }
        case 24:
            FormatConstantString((token.Bytes() + 6), text);
            break;
        case 25: {
            int64_t value;
            std::memcpy(&value, (token.Bytes() + 4), 8);
            text.AppendLong8(value);
            break;
        }
        default:
            break;
    }
}

// A field token as "[Table]Field" (the table alone for field 0 or a field that does not exist);
// with the numeric forms, ":number" follows the table's and the field's names. Tokens of table 0
// (a field of the method's own table) and of tables the structure does not hold write nothing.
void GetFieldNameWithCy(const champoper& token, qov::VString& text, uint8_t flags)
{
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    const int16_t table = token.GetWord(4), field = token.GetWord(2);
    if (structure == nullptr || table <= 0 || !structure->TableExists(table))
        return;
    qov::VString name;
    structure->GetTableName(table, name);
    text.AppendChar('[');
    text += name;
    const bool numeric = (flags & CTokens2Text::kNumericForms) != 0 && token.GetWord(6) == 0;
    if (numeric) {
        text.AppendChar(':');
        text.AppendLong(table);
    }
    text.AppendChar(']');
    if (field >= 1 && field <= structure->GetFieldCount(table) && structure->GetFieldName(table, field, name)) {
        text += name;
        if (numeric) {
            text.AppendChar(':');
            text.AppendLong(field);
        }
    }
}

void CTokens2Text::ChampOperToString(VDBZqTableProxy*, const champoper& token, qov::VString& text, uint8_t flags,
                                     const champoper* previous)
{
    IZqLanguageVocabulary* language = GetZqLanguageVocabulary();
    const bool multiLine = (flags & kMultiLine) != 0;
    switch (token.kind) {
        case operation: {
            const uint8_t code = token.At(2);
            if (code > 24)
                break;
            const bool blanks = code == 8 || code == 9 || code == 18 || (code >= 20 && code <= 24);
            if (blanks) text.AppendChar(' ');
            text += kDetokOperators[code];
            if (blanks) text.AppendChar(' ');
            break;
        }
        case fonction: {
            const int16_t number = token.GetWord(2);
            if (number < 1)
                break;
            qov::VString name;
            const bool named = language != nullptr && language->GetCommandName(number, name) && !name.IsEmpty();
            text += name;
            if ((flags & kNumericForms) != 0 || !named) {
                text += ":C";
                text.AppendLong(number);
            }
            break;
        }
        case constante: FormatConstantData(token, text); break;
        case xcritere: GetFieldNameWithCy(token, text, flags); break;
        case pareng: text.AppendChar('('); break;
        case parend: text.AppendChar(')'); break;
        case virgule: text.AppendChar(';'); break;
        case assigne: text += ":="; break;
        case variab: InsertString((token.Bytes() + 2), text); break;
        case xproc: InsertString((token.Bytes() + 2), text); text.AppendChar(' '); break;
        case spec1: text.AppendUniChar(0x00A7); break;
        case parametre:
            text.AppendChar('$');
            if (token.GetWord(2) != -1)
                text.AppendLong(token.GetWord(2));
            break;
        case externzq: {
            qov::VString name;
            calcexternname(name, (token.Bytes() + 2));
            text += name;
            if ((flags & kNumericForms) != 0 && IsCodedPluginReference((token.Bytes() + 2))) {
                int16_t plugin, index;
                std::memcpy(&plugin, (token.Bytes() + 4), 2);
                std::memcpy(&index, (token.Bytes() + 6), 2);
                text += ":P";
                text.AppendLong(plugin);
                text.AppendChar(':');
                text.AppendLong(index);
            }
            text.AppendChar(' ');
            break;
        }
        case comment: {
            if ((flags & kCommentPrefixWritten) == 0)
                text += "  //";
            qov::VString body;
            TokenStringToVString((token.Bytes() + 4), body);
            if (!multiLine) {
                if (body.GetLength() > 0 && body[0] == u'/')
                    text.AppendChar(' ');
                if (body.GetLength() > 0 && body[body.GetLength() - 1] == u'\\') {
                    if (token.At(4) >= 255)
                        body.Truncate(body.GetLength() - 1);
                    body.AppendChar(' ');
                }
            }
            text += body;
            break;
        }
        case leftbracket: text.AppendChar('{'); break;
        case rightbracket: text.AppendChar('}'); break;
        case localvar: text.AppendChar('$'); InsertString((token.Bytes() + 2), text); break;
        case errchar: case codeSQL: InsertString((token.Bytes() + 4), text); break;
        case pointeur: text += "->"; break;
        case leftstring: text += "[["; break;
        case rightstring: text += "]]"; break;
        case globglobvar: text += "<>"; InsertString((token.Bytes() + 2), text); break;
        case xconstant: {
            // Unknown constants come back as their stored name, or as the quoted coded form that
            // the parser reads back into the same reference.
            qov::VString name;
            const bool known = VZqConstantsManager::Get()->GetName((token.Bytes() + 2), name);
            text += name;
            // The numeric suffix is only written after a real name: after the quoted form it
            // would read back as a second constant.
            if (known && (flags & kNumericForms) != 0 && IsCodedPluginReference((token.Bytes() + 2))) {
                int16_t group, index;
                VZqConstant::ReadCodedToken((token.Bytes() + 2), group, index);
                text += ":K";
                text.AppendLong(group);
                text.AppendChar(':');
                text.AppendLong(index);
            }
            break;
        }
        case beginSQL: case endSQL: {
            qov::VString name;
            if (language != nullptr)
                language->GetCommandName(token.kind == beginSQL ? 948 : 949, name);
            text += name;
            break;
        }
        case tokenMember:
            if (previous == nullptr || previous->kind != pointeur)
                text.AppendChar('.');
            InsertString((token.Bytes() + 2), text);
            break;
        case tokenLeftSubscript: text.AppendChar('['); break;
        case tokenRightSubscript: text.AppendChar(']'); break;
        default:
            if (DetokIsKeyword(token.kind)) {
                if ((token.kind == tantque || token.kind == jusqua) && previous != nullptr && previous->kind == parend)
                    text.AppendChar(' ');
                qov::VString keyword;
                if (language != nullptr)
                    language->GetKeyword(token.kind, keyword);
                text += keyword;
                text.AppendChar(' ');
            }
            break;
    }
    if (multiLine && (token.flags & 0x02) != 0 && token.kind != plusrien) {
        text.AppendChar('\\');
        text.AppendUniChar(13);
    }
}

int CTokens2Text::Oper2Style(const champoper& token, const champoper* next, const champoper*)
{
    switch (token.kind) {
        case fonction: case beginSQL: case endSQL: return 5;
        case xcritere: return token.GetWord(4) == 0 ? 1 : 2;
        case variab: return 3;
        case xproc: return 4;
        case parametre: return 11;
        case externzq: return 7;
        case comment: return 9;
        case localvar: return 10;
        case errchar: return 8;
        case globglobvar: return 12;
        case xconstant: return 13;
        case codeSQL: return 14;
        case tokenMember: return (next != nullptr && next->kind == pareng) ? 16 : 15;
        default: return DetokIsKeyword(token.kind) ? 6 : 0;
    }
}
