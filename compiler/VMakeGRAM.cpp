#include "compiler/VMakeGRAM.h"

#include <cstring>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

using namespace qov;

namespace {

constexpr uBYTE kGRAMNone = 255;
constexpr uWORD kGRAMFormulaType = 34;

void GRAMPutWord(uBYTE* inDest, uWORD inValue)
{
    std::memcpy(inDest, &inValue, sizeof(inValue));
}

uWORD GRAMGetWord(const uBYTE* inSource)
{
    uWORD value;
    std::memcpy(&value, inSource, sizeof(value));
    return value;
}

// One node as the description stores it, for the can-be-last pass.
struct GRAMPackedNode {
    uWORD fType;
    uBYTE fAlternative;
    uBYTE fNext;
    uWORD fGroupLink;
    uBYTE fFlags;
};

// Whether the argument list may end once the walk reaches node k, passing over nodes that may be
// left out, taking alternatives and skipping repeated groups. A link that names no node (none, 0,
// or beyond the count; GRAM's 255 and 0xAAAA included) is the end of the list, and so is a
// formula argument.
//
// 1. From node i, look at its next node m, at m's alternative and, when m opens a repeated group,
//    at the node after that group.
// 2. At a node k: the end is reached when k names no node or is a formula; otherwise k can be
//    passed to its next when it may be omitted or is the only node of a repeated group, to its
//    alternative when it has one, to the node after its group when it is a group's first node.
// 3. Nodes are visited once, so a cycle of links cannot keep the walk going.
class GRAMCanEndWalker {
public:
    explicit GRAMCanEndWalker(const std::vector<GRAMPackedNode>& inNodes) : fNodes(inNodes), fSeen(inNodes.size() + 1, false) {}

    bool CanEndAfter(sLONG inIndex)
    {
        std::fill(fSeen.begin(), fSeen.end(), false);
        sLONG m = fNodes[inIndex - 1].fNext;
        if (_IsEnd(m))
            return true;
        const GRAMPackedNode& next = fNodes[m - 1];
        if (next.fAlternative != kGRAMNone && _Reaches(next.fAlternative))
            return true;
        if ((next.fFlags & VMakeGRAM::kFlagFirstOfRepeatedGroup) && _Reaches(_AfterGroup(next)))
            return true;
        return _Reaches(m);
    }

private:
    bool _NamesNode(sLONG k) const { return k >= 1 && k <= sLONG(fNodes.size()); }
    bool _IsEnd(sLONG k) const { return !_NamesNode(k) || fNodes[k - 1].fType == kGRAMFormulaType; }
    static sLONG _AfterGroup(const GRAMPackedNode& inNode)
    {
        // The only node of a group links to itself; what follows the group is its next.
        return (inNode.fFlags & 3) == 3 ? sLONG(inNode.fNext) : sLONG(inNode.fGroupLink);
    }

    bool _Reaches(sLONG k)
    {
        if (_IsEnd(k))
            return true;
        if (fSeen[k])
            return false;
        fSeen[k] = true;
        const GRAMPackedNode& node = fNodes[k - 1];
        uBYTE position = node.fFlags & 3;
        if (((node.fFlags & VMakeGRAM::kFlagOptional) || position == 3) && _Reaches(node.fNext))
            return true;
        if (node.fAlternative != kGRAMNone && _Reaches(node.fAlternative))
            return true;
        if (position == 1 && _Reaches(node.fGroupLink))
            return true;
        return false;
    }

    const std::vector<GRAMPackedNode>& fNodes;
    std::vector<bool> fSeen;
};

}  // namespace

uWORD VMakeGRAM::GetType(uWORD inSymbol)
{
    switch (inSymbol) {
        case 'X': return 34;
        case 'L': return 6;
        case 'l': return 4;
        case 'R': return 3;
        case 'a': case 'S': return 14;
        case 'A': return 11;
        case 'B': return 10;
        case 'T': return 8;
        case 'o': return 56;
        case 'U': return 17;
        case 'e': case 'E': return 36;
        case 'j': return 57;
        case 'p': return 16;
        case 'V': case '$': case 'v': return 37;
        case 'C': return 21;
        case 'Y': case 'y': return 38;
        case 'F': case 'f': return 23;
        case 'W': return 32;
        case '*': return 39;
        case '>': return 40;
        case '<': return 41;
        case PrototypeSymbolPair('>', '='): return 42;
        case PrototypeSymbolPair('<', '='): return 43;
        case '#': return 44;
        case '&': return 45;
        case '!': return 46;
        case '=': return 47;
        case PrototypeSymbolPair('+', '-'): return 48;
        case PrototypeSymbolPair('>', '<'): return 49;
        case 'Z': return 50;
        case '%': return 54;
        case 'D': return 15;
        case 'u': return 33;
        default: return 0;  // "+" and any other byte
    }
}

// The result part is read from the first symbols: a letter then "<", or "a", one or two digits,
// then "<".
void VMakeGRAM::_ReadResult(uWORD& outType, uWORD& outLength)
{
    outType = 2;
    outLength = 0;
    _SetSyntaxRange(0, _GetText().size());
    int letter = nextchar();
    if (letter < 0)
        return;
    const std::string& text = _GetText();
    if (letter == 'a') {
        VSize pos = _GetPosition();
        uWORD length = 0;
        int digits = 0;
        while (digits < 2 && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            length = uWORD(length * 10 + (text[pos] - '0'));
            ++pos;
            ++digits;
        }
        if (digits > 0) {
            _SetPosition(pos);
            if (peekchar() == '<') {
                outType = 13;
                outLength = length;
            }
            return;
        }
    }
    if (peekchar() == '<')
        outType = letter == 'L' ? 4 : GetType(uWORD(letter));
}

void VMakeGRAM::CompilePrototype(const VString& inPrototype, VMemoryBuffer& outGRAM)
{
    std::string bytes = ToLegacyBytes(inPrototype);
    CompilePrototype(bytes.data(), bytes.size(), outGRAM);
}

void VMakeGRAM::CompilePrototype(const char* inBytes, VSize inLength, VMemoryBuffer& outGRAM)
{
    _SetText(inBytes, inLength);
    const std::string& text = _GetText();

    uWORD resultType, resultLength;
    _ReadResult(resultType, resultLength);

    // The arguments follow the last ":", unless what follows it is a number (the theme).
    size_t lastColon = text.rfind(':');
    size_t start = text.size();
    if (lastColon != std::string::npos) {
        _SetSyntaxRange(lastColon + 1, text.size());
        int c = peekchar();
        if (c < '0' || c > '9')
            start = lastColon + 1;
    }
    _SetSyntaxRange(start, text.size());
    _BuildGraph();

    const std::vector<VPrototypeNode>& nodes = GetNodes();
    std::vector<GRAMPackedNode> packed;
    packed.reserve(nodes.size());
    for (const VPrototypeNode& node : nodes) {
        GRAMPackedNode p;
        p.fType = GetType(node.fSymbol);
        // Links are kept in one byte: their low byte, so that none (-1) is 255.
        p.fAlternative = uBYTE(node.fAlternative & 0xFF);
        p.fNext = uBYTE(node.fNext & 0xFF);
        p.fGroupLink = uWORD(node.fGroupLink);
        p.fFlags = uBYTE(node.fGroupPosition & 3);
        if (node.fFirstOfRepeatedGroup)
            p.fFlags |= kFlagFirstOfRepeatedGroup;
        if (!node.fQuoted)
            p.fFlags |= kFlagNotQuoted;
        if (node.fOptional)
            p.fFlags |= kFlagOptional;
        packed.push_back(p);
    }
    GRAMCanEndWalker walker(packed);
    for (sLONG i = 1; i < sLONG(packed.size()); ++i)
        if (!walker.CanEndAfter(i))
            packed[i - 1].fFlags |= kFlagCannotEnd;

    std::vector<uBYTE> block(kHeaderSize + kNodeSize * packed.size(), 0);
    GRAMPutWord(block.data(), uWORD(packed.size()));
    GRAMPutWord(block.data() + 2, resultType);
    GRAMPutWord(block.data() + 4, resultLength);
    for (size_t i = 0; i < packed.size(); ++i) {
        uBYTE* p = block.data() + kHeaderSize + kNodeSize * i;
        GRAMPutWord(p, packed[i].fType);
        p[2] = packed[i].fAlternative;
        p[3] = packed[i].fNext;
        GRAMPutWord(p + 4, packed[i].fGroupLink);
        p[6] = packed[i].fFlags;
    }
    outGRAM.SetData(block.data(), block.size());
}

sLONG VGRAMView::GetHeaderCount() const
{
    return fSize < VMakeGRAM::kHeaderSize ? 0 : sLONG(GRAMGetWord(fData));
}

sLONG VGRAMView::GetNodeCount() const
{
    if (fSize < VMakeGRAM::kHeaderSize)
        return 0;
    VSize held = (fSize - VMakeGRAM::kHeaderSize) / VMakeGRAM::kNodeSize;
    sLONG count = GetHeaderCount();
    return VSize(count) < held ? count : sLONG(held);
}

uWORD VGRAMView::GetResultType() const
{
    return fSize < VMakeGRAM::kHeaderSize ? 0 : GRAMGetWord(fData + 2);
}

uWORD VGRAMView::GetResultLength() const
{
    return fSize < VMakeGRAM::kHeaderSize ? 0 : GRAMGetWord(fData + 4);
}

bool VGRAMView::GetNode(sLONG inIndex, Node& outNode) const
{
    if (inIndex < 1 || inIndex > GetNodeCount())
        return false;
    const uBYTE* p = fData + VMakeGRAM::kHeaderSize + VMakeGRAM::kNodeSize * VSize(inIndex - 1);
    outNode.fType = GRAMGetWord(p);
    outNode.fAlternative = p[2];
    outNode.fNext = p[3];
    outNode.fGroupLink = GRAMGetWord(p + 4);
    outNode.fFlags = p[6];
    return true;
}
