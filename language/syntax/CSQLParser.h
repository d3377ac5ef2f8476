// The parser of the lines inside an SQL block: SQL text, or the block-closing command.
#pragma once

#include "language/syntax/CParser.h"

class CSQLParser : public CParser {
public:
    using CParser::CParser;
    int16_t Parse(VDBZqTableProxy* table, const qov::VString& text, bool flag, ACommandEnabler* enabler) override;
    int16_t Parse(VDBZqTableProxy* table, const std::u16string& text, bool flag, ACommandEnabler* enabler) override;
};

// 37 (block opening) or 38 (block closing) with the name's length when the text's first non-blank
// characters are the name of command 948 or 949, compared ignoring case; false otherwise.
bool IsSQLIdentifier(IZqLanguageVocabulary* language, const std::u16string& text, uint8_t& kind, int32_t& length);
