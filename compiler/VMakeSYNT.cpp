#include "compiler/VMakeSYNT.h"

#include <cstring>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

using namespace qov;

namespace {

void SYNTPutWord(uBYTE* inDest, uWORD inValue)
{
    std::memcpy(inDest, &inValue, sizeof(inValue));
}

uWORD SYNTGetWord(const uBYTE* inSource)
{
    uWORD value;
    std::memcpy(&value, inSource, sizeof(value));
    return value;
}

}  // namespace

uBYTE VMakeSYNT::GetKind(uWORD inSymbol)
{
    switch (inSymbol) {
        case 'X': return 0;
        case 'L': case 'l': return 1;
        case 'R': return 2;
        case 'a': return 3;
        case 'A': return 4;
        case 'B': return 6;
        case 'T': return 7;
        case 'o': return 8;
        case 'U': return 9;
        case 'e': return 10;
        case 'E': return 11;
        case 'j': return 12;
        case 'p': return 13;
        case 'V': return 14;
        case 'C': return 15;
        case 'Y': return 16;
        case 'F': return 17;
        case 'f': return 18;
        case '$': return 19;
        case 'W': return 20;
        case 'y': return 21;
        case 'v': return 22;
        case '*': return 23;
        case '>': return 24;
        case '<': return 25;
        case PrototypeSymbolPair('>', '='): case 0xB3: return 26;
        case PrototypeSymbolPair('<', '='): case 0xB2: return 27;
        case '#': return 28;
        case '&': return 29;
        case '!': return 30;
        case '=': return 31;
        case PrototypeSymbolPair('+', '-'): case '+': case 0xB1: return 32;
        case PrototypeSymbolPair('>', '<'): case 0xC7: return 33;
        case 'Z': return 34;
        case '%': case 0xA4: return 35;
        default: return 5;  // S, D, u and any other byte
    }
}

void VMakeSYNT::CompilePrototype(const VString& inPrototype, VMemoryBuffer& outSYNT, VString& outName, sLONG& outNumber)
{
    std::string bytes = ToLegacyBytes(inPrototype);
    CompilePrototype(bytes.data(), bytes.size(), outSYNT, outName, outNumber);
}

void VMakeSYNT::CompilePrototype(const char* inBytes, VSize inLength, VMemoryBuffer& outSYNT, VString& outName,
                                 sLONG& outNumber)
{
    _SetText(inBytes, inLength);
    const std::string& text = _GetText();

    std::string name;
    _ExtractCommandName(name);
    outName.Clear();
    if (!name.empty() && name[0] != '@')
        outName.FromBlock(name.data(), name.size(), VTC_MacOSAnsi);

    // After the first ":" the number; the arguments follow the next ":" when there is a number,
    // else the first one, and stop at any further ":".
    outNumber = 0;
    size_t start = text.size();
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        _SetSyntaxRange(colon + 1, text.size());
        if (readint(outNumber)) {
            size_t second = text.find(':', _GetPosition());
            start = second == std::string::npos ? text.size() : second + 1;
        } else {
            start = colon + 1;
        }
    }
    size_t end = text.find(':', start);
    _SetSyntaxRange(start, end == std::string::npos ? text.size() : end);
    _BuildGraph();

    const std::vector<VPrototypeNode>& nodes = GetNodes();
    std::vector<uBYTE> block(kHeaderSize + kNodeSize * nodes.size(), 0);
    SYNTPutWord(block.data(), uWORD(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const VPrototypeNode& node = nodes[i];
        uBYTE* p = block.data() + kHeaderSize + kNodeSize * i;
        p[0] = GetKind(node.fSymbol);
        SYNTPutWord(p + 2, uWORD(node.fAlternative));
        p[4] = node.fOptional ? 1 : 0;
        p[5] = node.fGroupPosition;
        p[6] = node.fQuoted ? 0 : 1;
        SYNTPutWord(p + 8, uWORD(node.fNext));
        SYNTPutWord(p + 10, uWORD(node.fGroupLink));
    }
    outSYNT.SetData(block.data(), block.size());
}

sLONG VSYNTView::GetHeaderCount() const
{
    return fSize < VMakeSYNT::kHeaderSize ? 0 : sLONG(SYNTGetWord(fData));
}

sLONG VSYNTView::GetNodeCount() const
{
    if (fSize < VMakeSYNT::kHeaderSize)
        return 0;
    VSize held = (fSize - VMakeSYNT::kHeaderSize) / VMakeSYNT::kNodeSize;
    sLONG count = GetHeaderCount();
    return VSize(count) < held ? count : sLONG(held);
}

bool VSYNTView::GetNode(sLONG inIndex, Node& outNode) const
{
    if (inIndex < 1 || inIndex > GetNodeCount())
        return false;
    const uBYTE* p = fData + VMakeSYNT::kHeaderSize + VMakeSYNT::kNodeSize * VSize(inIndex - 1);
    outNode.fKind = p[0];
    outNode.fAlternative = sWORD(SYNTGetWord(p + 2));
    outNode.fOptional = p[4] != 0;
    outNode.fGroupPosition = p[5];
    outNode.fQuoted = p[6] == 0;
    outNode.fNext = sWORD(SYNTGetWord(p + 8));
    outNode.fGroupLink = SYNTGetWord(p + 10);
    return true;
}
