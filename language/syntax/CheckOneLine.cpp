// Checking a stored formula, the first parameter of a call, and plug-in references.
#include "language/syntax/CheckOneLine.h"

#include <cstring>

#include "language/syntax/VZqFormulaBuilder.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/values/VZqPointer.h"

int16_t checkoneline(VZqDatabase*, VDBZqTableProxy* table, calcrec formula, std::map<qov::VString, int32_t>* names,
                     int32_t line)
{
    IZqLanguageVocabulary* language = GetZqLanguageVocabulary();
    const int32_t commandCount = language != nullptr ? language->GetCommandCount() : 0;
    VZqTokenWalk walk(formula);
    for (champoper token;;) {
        if (!walk.Next(token))
            return kLineSound;
        if (uint16_t(walk.GetPosition()) > 32767)
            return kLineUnreadable;
        switch (token.kind) {
            case operation:
                if (token.At(2) > 24) return kLineBadOperator;
                break;
            case fonction:
                if (token.GetWord(2) > commandCount) return kLineBadCommand;
                break;
            case constante:
                switch (token.At(2)) {
                    case 0: case 1: case 4: case 9: case 11: case 24: case 25: break;
                    default: return kLineBadConstant;
                }
                break;
            case parametre:
                if (token.GetWord(2) < -1) return kLineBadParameter;
                break;
            case xcritere: {
                const int16_t field = token.GetWord(2), tableNo = token.GetWord(4), path = token.GetWord(6);
                if (field < 0 || tableNo < 0 || path < 0)
                    return kLineBadField;
                if (path > 5)
                    return kLineSound;
                // A table number must name a table of the structure, and a field one of its
                // fields; without a structure no table is known.
                IZqPointerStructure* structure = VZqPointer::GetStructure();
                if (tableNo != 0) {
                    if (structure == nullptr || !structure->TableExists(tableNo))
                        return kLineBadField;
                    if (path == 0 && field > structure->GetFieldCount(tableNo))
                        return kLineBadField;
                } else if (table != nullptr) {
                    return kLineBadField;
                }
                break;
            }
            case variab: case localvar: case globglobvar:
                if (names != nullptr) {
                    qov::VString name;
                    TokenStringToVString(&token.At(2), name);
                    const std::u16string_view v = name.View();
                    if (v.find(u'.') != v.npos || v.find(u'[') != v.npos || v.find(u']') != v.npos) {
                        qov::VString key(token.kind == localvar ? "$" : token.kind == globglobvar ? "<>" : "");
                        key += name;
                        names->emplace(key, line);
                    }
                }
                break;
            default:
                if (token.kind > 50) return kLineBadKind;
                break;
        }
    }
}

calcrec ExtractFirstFunctionCallParameterFormula(calcrec formula, int16_t start)
{
    VZqFormulaBuilder builder;
    VZqTokenWalk walk(formula, start);
    int depth = 0;
    bool copied = false;
    for (champoper token; walk.Next(token);) {
        if (depth == 0) {
            if (token.kind == pareng)
                depth = 1;
            continue;
        }
        if (depth == 1 && (token.kind == parend || token.kind == virgule))
            break;
        if (token.kind == pareng) ++depth;
        if (token.kind == parend) --depth;
        builder.Put(token);
        copied = true;
    }
    return copied ? builder.Create() : nullptr;
}

namespace {
int16_t CheckLineWord(std::u16string_view text)
{
    qov::VString v(text);
    return v.GetWord();
}
}  // namespace

bool calctoeknextname(uint8_t* payload, const qov::VString& vtext)
{
    const std::u16string_view text = vtext.View();
    int16_t plugin = 0, index = 0;
    bool constant = false;
    const size_t semicolon = text.find(u';');
    if (semicolon == text.npos) {
        plugin = CheckLineWord(text);
    } else {
        index = CheckLineWord(text.substr(semicolon + 1));
        const size_t k = text.find(u'k');
        if (k != text.npos && k < semicolon) {
            constant = true;
            plugin = CheckLineWord(text.substr(k + 1, semicolon - k - 1));
        } else {
            plugin = CheckLineWord(text.substr(0, semicolon));
        }
    }
    payload[0] = 5;
    payload[1] = 2;
    std::memcpy(payload + 2, &plugin, 2);
    std::memcpy(payload + 4, &index, 2);
    return constant;
}

bool IsCodedPluginReference(const uint8_t* payload)
{
    return payload[0] == 5 && payload[1] == 2;
}

void calcexternname(qov::VString& text, const uint8_t* payload)
{
    if (!IsCodedPluginReference(payload)) {
        TokenStringToVString(payload, text);
        return;
    }
    // No plug-in is loaded in this program yet: the reference keeps its quoted numeric form.
    int16_t plugin, index;
    std::memcpy(&plugin, payload + 2, 2);
    std::memcpy(&index, payload + 4, 2);
    text.Clear();
    text.AppendUniChar(0x2018);
    text.AppendLong(plugin);
    text.AppendChar(';');
    text.AppendLong(index);
    text.AppendUniChar(0x2018);
}
