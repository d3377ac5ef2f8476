#include "compiler/VPrototypeChecker.h"

#include "compiler/VMakeGRAM.h"
#include "compiler/VMakeSYNT.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

// The argument spellings of the prototype grammar. The legacy single-byte operators are left out:
// only the SYNT form understands them.
const uWORD kCheckerSpellings[] = {
    'X', 'L', 'l', 'R', 'a', 'S', 'A', 'B', 'T', 'o', 'U', 'e', 'E', 'j', 'p', 'V', 'C', 'Y', 'y', 'F', 'f', '$',
    'W', 'v', '*', '>', '<', PrototypeSymbolPair('>', '='), PrototypeSymbolPair('<', '='), '#', '&', '!', '=',
    PrototypeSymbolPair('+', '-'), '+', PrototypeSymbolPair('>', '<'), 'Z', '%', 'D', 'u',
};

bool CheckerKindMatchesType(uBYTE inKind, uWORD inType)
{
    for (uWORD spelling : kCheckerSpellings)
        if (VMakeSYNT::GetKind(spelling) == inKind && VMakeGRAM::GetType(spelling) == inType)
            return true;
    return false;
}

std::string CheckerNodeProblem(sLONG inIndex, const char* inWhat)
{
    return "node " + std::to_string(inIndex) + ": " + inWhat;
}

}  // namespace

bool VPrototypeChecker::IsKnownSpelling(uWORD inSymbol)
{
    for (uWORD spelling : kCheckerSpellings)
        if (spelling == inSymbol)
            return true;
    return false;
}

bool VPrototypeChecker::DescriptionsAgree(const VMemoryBuffer& inSYNT, const VMemoryBuffer& inGRAM, std::string& outProblem)
{
    VSYNTView synt(inSYNT.GetDataPtr(), inSYNT.GetDataSize());
    VGRAMView gram(inGRAM.GetDataPtr(), inGRAM.GetDataSize());
    if (synt.GetNodeCount() != synt.GetHeaderCount() || gram.GetNodeCount() != gram.GetHeaderCount()) {
        outProblem = "a description is shorter than its node count";
        return false;
    }
    if (synt.GetNodeCount() != gram.GetNodeCount()) {
        outProblem = "SYNT has " + std::to_string(synt.GetNodeCount()) + " nodes, GRAM " + std::to_string(gram.GetNodeCount());
        return false;
    }
    for (sLONG i = 1; i <= synt.GetNodeCount(); ++i) {
        VSYNTView::Node s;
        VGRAMView::Node g;
        synt.GetNode(i, s);
        gram.GetNode(i, g);
        if (!CheckerKindMatchesType(s.fKind, g.fType)) {
            outProblem = CheckerNodeProblem(i, "kind and type do not come from one spelling");
            return false;
        }
        if (uBYTE(s.fAlternative & 0xFF) != g.fAlternative || uBYTE(s.fNext & 0xFF) != g.fNext) {
            outProblem = CheckerNodeProblem(i, "links differ");
            return false;
        }
        if (s.fGroupLink != g.fGroupLink || s.fGroupPosition != (g.fFlags & 3)) {
            outProblem = CheckerNodeProblem(i, "repeated group differs");
            return false;
        }
        if (s.fOptional != ((g.fFlags & VMakeGRAM::kFlagOptional) != 0)
            || s.fQuoted != ((g.fFlags & VMakeGRAM::kFlagNotQuoted) == 0)) {
            outProblem = CheckerNodeProblem(i, "marks differ");
            return false;
        }
    }
    return true;
}

bool VPrototypeChecker::CheckLine(const VString& inLine, std::string& outProblem)
{
    outProblem.clear();
    VMakeSYNT syntCompiler;
    VMakeGRAM gramCompiler;
    VMemoryBuffer synt, gram;
    VString name;
    sLONG theme = 0;
    syntCompiler.CompilePrototype(inLine, synt, name, theme);
    gramCompiler.CompilePrototype(inLine, gram);
    if (!syntCompiler.IsWholeSyntaxRead()) {
        outProblem = "the SYNT compiler stops before the end of the arguments";
        return false;
    }
    if (!gramCompiler.IsWholeSyntaxRead()) {
        outProblem = "the GRAM compiler stops before the end of the arguments";
        return false;
    }
    const std::vector<VPrototypeNode>& nodes = syntCompiler.GetNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!IsKnownSpelling(nodes[i].fSymbol)) {
            outProblem = CheckerNodeProblem(sLONG(i + 1), "not an argument spelling");
            return false;
        }
    }
    return DescriptionsAgree(synt, gram, outProblem);
}
