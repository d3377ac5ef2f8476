// Checks of prototype lines for the prototype file's tests: read whole by both compilers, and the
// SYNT and GRAM descriptions describe the same graph.
#pragma once

#include <string>

#include "platform/fundo/base/Types.h"

namespace qov {
class VMemoryBuffer;
class VString;
}

class VPrototypeChecker {
public:
    // True when both compilers read the line's whole argument syntax (no early stop, every group
    // closed, every ";" and "|" followed by an argument), every argument is a known spelling
    // understood alike by both forms, and the two descriptions agree node by node. Otherwise
    // false, with the first problem in outProblem.
    static bool CheckLine(const qov::VString& inLine, std::string& outProblem);

    // True when a SYNT and a GRAM description have the same nodes: the same count, links (GRAM
    // keeps their low byte), group links, group positions and marks, and kinds that one spelling
    // gives in both forms.
    static bool DescriptionsAgree(const qov::VMemoryBuffer& inSYNT, const qov::VMemoryBuffer& inGRAM, std::string& outProblem);

    // Whether a spelling is one of the argument spellings both forms understand.
    static bool IsKnownSpelling(qov::uWORD inSymbol);
};
