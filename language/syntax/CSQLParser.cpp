// The parser of the lines inside an SQL block.
#include "language/syntax/CSQLParser.h"

#include "language/syntax/CLex.h"
#include "language/text/IZqLanguageVocabulary.h"

namespace {
bool SQLParserPrefixNoCase(const std::u16string& text, size_t at, std::u16string_view name)
{
    if (name.empty() || text.size() - at < name.size())
        return false;
    for (size_t k = 0; k < name.size(); ++k) {
        char16_t x = text[at + k], y = name[k];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
}  // namespace

bool IsSQLIdentifier(IZqLanguageVocabulary* language, const std::u16string& text, uint8_t& kind, int32_t& length)
{
    if (language == nullptr)
        return false;
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    for (int16_t command : {int16_t(948), int16_t(949)}) {
        qov::VString name;
        if (language->GetCommandName(command, name) && SQLParserPrefixNoCase(text, at, name.View())) {
            kind = command == 948 ? 37 : 38;
            length = int32_t(name.GetLength());
            return true;
        }
    }
    return false;
}

int16_t CSQLParser::Parse(VDBZqTableProxy* table, const qov::VString& text, bool flag, ACommandEnabler* enabler)
{
    return Parse(table, std::u16string(text.View()), flag, enabler);
}

int16_t CSQLParser::Parse(VDBZqTableProxy* table, const std::u16string& text, bool, ACommandEnabler* enabler)
{
    _Begin(table, text, enabler);
    IZqLanguageVocabulary* language = fLanguage != nullptr ? fLanguage : GetZqLanguageVocabulary();
    uint8_t kind = 0;
    int32_t length = 0;
    if (IsSQLIdentifier(language, text, kind, length) && kind == endSQL) {
        size_t at = 0;
        while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        fLex->SetPosition(int32_t(at) + length);
        StoreSingleOper(endSQL);
    } else {
        _StoreSQLOrComment(codeSQL);
    }
    _End();
    return fError;
}
