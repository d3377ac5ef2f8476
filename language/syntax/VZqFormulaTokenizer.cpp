// Tokenising expression texts for the formula cache.
#include "language/syntax/VZqFormulaTokenizer.h"

#include "language/syntax/CParser.h"

calcrec VZqFormulaTokenizer::Tokenize(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& text,
                                      bool restricted, uint8_t virtualStructureMode)
{
    CParser parser(true, database, virtualStructureMode != 0, nullptr, 0);
    parser.SetRestrictedMethods(restricted);
    ACommandEnabler* enabler = nullptr;
    if (restricted)
        enabler = fRestrictedEnabler != nullptr ? fRestrictedEnabler : &fNoCommands;
    if (parser.Parse(table, text, false, enabler) != 0)
        return nullptr;
    int16_t message = 0;
    // Text the parser could not read (a refused command among it) is no expression.
    if (parser.CountTokens() == 0 || (parser.CheckLineError(message) && message == 8))
        return nullptr;
    return parser.GetBuilder().Create();
}

void VZqFormulaTokenizer::GetTableName(VDBZqTableProxy*, qov::VString& name)
{
    // Table names come from the structure, which expression keys do not reach yet.
    name.Clear();
}
