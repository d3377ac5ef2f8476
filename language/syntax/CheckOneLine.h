// Checking a stored formula before use, the first parameter of a call, and plug-in references.
#pragma once

#include <cstdint>
#include <map>

#include "language/syntax/Formula.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;
class VDBZqTableProxy;

// Result codes of the line check.
enum : int16_t {
    kLineSound = 0,
    kLineUnreadable = 32700,
    kLineBadCommand = 32701,
    kLineBadKind = 32702,
    kLineBadOperator = 32703,
    kLineBadConstant = 32704,
    kLineBadField = 32705,
    kLineBadParameter = 32706,
    kLineMissing = 32707,
};

// Checks one formula. Field references are checked against a structure only where one is
// reachable; names holding ".", "[" or "]" are added to names with the line number.
int16_t checkoneline(VZqDatabase* database, VDBZqTableProxy* table, calcrec formula,
                     std::map<qov::VString, int32_t>* names, int32_t line);

// The tokens of the first parameter of the first call from start; null when there are none.
calcrec ExtractFirstFunctionCallParameterFormula(calcrec formula, int16_t start);

// Codes the text of a plug-in reference into the 5-byte payload (length byte included); true
// when the text names a constant ("k" before ";").
bool calctoeknextname(uint8_t* payload, const qov::VString& text);
// The text of a plug-in reference: a plain name as it is, a coded one as its quoted numbers while
// its plug-in is not loaded.
void calcexternname(qov::VString& text, const uint8_t* payload);
// A name payload of 5 bytes that begins with 2 is a coded reference.
bool IsCodedPluginReference(const uint8_t* payload);
