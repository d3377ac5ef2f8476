#include "compiler/VListSyntaxAnalyser.h"

#include <algorithm>

#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

bool ListSyntaxIsBlank(uBYTE c)
{
    return c <= 32;
}

}  // namespace

std::string VListSyntaxAnalyser::ToLegacyBytes(const VString& inPrototype)
{
    // Printable ASCII is the same in the legacy code page: most prototypes need no converter.
    std::string bytes;
    bool ascii = true;
    for (const char16_t c : inPrototype.View())
        ascii = ascii && c >= 0x20 && c < 0x7F;
    if (ascii) {
        bytes.assign(inPrototype.View().begin(), inPrototype.View().end());
    } else if (!VTextConverters::Get().ConvertFromVString(inPrototype, VTC_MacOSAnsi, bytes)) {
        bytes.clear();
    }
    if (bytes.size() > kMaxPrototypeBytes)
        bytes.resize(kMaxPrototypeBytes);
    return bytes;
}

void VListSyntaxAnalyser::_SetText(const char* inBytes, VSize inLength)
{
    if (inBytes == nullptr)
        inLength = 0;
    fText.assign(inBytes == nullptr ? "" : inBytes, std::min(inLength, kMaxPrototypeBytes));
    size_t comment = fText.find("//");
    if (comment != std::string::npos)
        fText.resize(comment);
    fPos = 0;
    fEnd = fText.size();
}

void VListSyntaxAnalyser::_SetSyntaxRange(VSize inStart, VSize inEnd)
{
    fEnd = std::min(inEnd, fText.size());
    fPos = std::min(inStart, fEnd);
}

void VListSyntaxAnalyser::_ExtractCommandName(std::string& outName) const
{
    std::string text = fText.substr(0, std::min(fText.find(':'), fText.size()));
    while (!text.empty() && ListSyntaxIsBlank(uBYTE(text.back())))
        text.pop_back();

    // The result part ends with "<==", blanks allowed between the three characters.
    size_t start = 0;
    for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
        size_t i = lt + 1;
        int equals = 0;
        while (i < text.size() && equals < 2) {
            uBYTE c = uBYTE(text[i]);
            if (c == '=')
                ++equals;
            else if (!ListSyntaxIsBlank(c))
                break;
            ++i;
        }
        if (equals == 2) {
            start = i;
            break;
        }
    }
    while (start < text.size() && ListSyntaxIsBlank(uBYTE(text[start])))
        ++start;
    outName = text.substr(start);
}

void VListSyntaxAnalyser::ExtractCommandName(const VString& inPrototype, VString& outName)
{
    std::string bytes = ToLegacyBytes(inPrototype);
    _SetText(bytes.data(), bytes.size());
    std::string name;
    _ExtractCommandName(name);
    outName.Clear();
    if (!name.empty())
        outName.FromBlock(name.data(), name.size(), VTC_MacOSAnsi);
}

int VListSyntaxAnalyser::peekchar()
{
    while (fPos < fEnd && ListSyntaxIsBlank(uBYTE(fText[fPos])))
        ++fPos;
    return fPos < fEnd ? int(uBYTE(fText[fPos])) : -1;
}

int VListSyntaxAnalyser::nextchar()
{
    int c = peekchar();
    if (c >= 0)
        ++fPos;
    return c;
}

bool VListSyntaxAnalyser::readint(sLONG& outValue)
{
    outValue = 0;
    int c = peekchar();
    if (c < '0' || c > '9')
        return false;
    sLONG8 value = 0;
    while (fPos < fEnd && fText[fPos] >= '0' && fText[fPos] <= '9') {
        value = std::min<sLONG8>(value * 10 + (fText[fPos] - '0'), MaxLongInt);
        ++fPos;
    }
    outValue = sLONG(value);
    return true;
}

// A symbol is one byte, or one of the two-byte operators ">=", "<=", "+-" and "><" written without
// a blank inside.
int VListSyntaxAnalyser::_ReadSymbol()
{
    int c = nextchar();
    if (c < 0)
        return -1;
    int second = fPos < fEnd ? int(uBYTE(fText[fPos])) : -1;
    bool pair = (c == '>' && (second == '=' || second == '<')) || (c == '<' && second == '=') || (c == '+' && second == '-');
    if (!pair)
        return c;
    ++fPos;
    return (c << 8) | second;
}

// The graph of the argument syntax is built by one recursive descent, _NextToken, over this state:
// the node count (fNodes.size()), the nesting level L, and per level the link flag K, the pending
// alternative P (the node that replaces the level's nodes when the group is followed by "|"), the
// first node S of a repeated group and the level's result R (the node that follows the group).
//
// Each call reads one symbol, then recurses for what follows before it fills in the links of what
// it created, so every link names a node created later (or -1): the whole text has been read
// before any call returns. A call answers the node that follows what it read.
//
// The level state is an array shared by all calls, and a group that follows another at the same
// level reuses its slot; a call that needs its own level's values after recursing reads them
// before it recurses.
void VListSyntaxAnalyser::_BuildGraph()
{
    fNodes.clear();
    fLevels.assign(fEnd - fPos + 2, Level());
    fLevel = 0;
    fCalls = 0;
    fStopped = false;
    fMalformed = false;
    _NextToken(true, false);
    fWholeSyntaxRead = !fMalformed && peekchar() < 0;
}

sLONG VListSyntaxAnalyser::_NextToken(bool inLink, bool inRepeat)
{
    bool first = fCalls++ == 0;
    if (fStopped)
        return -1;
    int symbol = _ReadSymbol();
    if (symbol < 0) {
        // Only an empty argument syntax may end where an argument is expected.
        if (!first)
            fMalformed = true;
        return -1;
    }

    if (symbol == '(' || symbol == '{') {
        // Levels are bounded by the text's length: each one consumed a byte.
        fLevels[fLevel].fLink = inLink;
        ++fLevel;
        Level& level = fLevels[fLevel];
        level = Level();
        level.fLink = true;
        level.fPending = -1;
        level.fFirstNode = sLONG(fNodes.size()) + 1;
        level.fRepeated = symbol == '{';
        if (symbol == '{')
            level.fRepeatStart = sLONG(fNodes.size()) + 1;
        _NextToken(true, symbol == '{');
        sLONG result = fLevels[fLevel].fResult;
        --fLevel;
        return result;
    }

    if (symbol == ')' || symbol == '}')
        return _CloseGroup(inLink, symbol == '}');

    // An argument. A separator or a mark where an argument belongs still makes a node, as any other
    // byte does, but the line is not well formed.
    if (symbol == ';' || symbol == '|' || symbol == '\'' || (symbol < 256 && _IsQuoteMark(uBYTE(symbol))))
        fMalformed = true;
    fNodes.emplace_back();
    const sLONG self = sLONG(fNodes.size());
    {
        VPrototypeNode& node = fNodes[self - 1];
        node.fSymbol = uWORD(symbol);
        if (peekchar() == '\'') {
            nextchar();
            node.fOptional = true;
        }
        int mark = peekchar();
        if (mark >= 0 && _IsQuoteMark(uBYTE(mark))) {
            nextchar();
            node.fQuoted = true;
        }
        node.fGroupPosition = inRepeat ? 1 : 0;
    }

    int follow = peekchar();
    if (follow < 0) {
        if (fLevel > 0)
            fMalformed = true;  // a group left open
        return -1;
    }
    if (follow == ')' || follow == '}') {
        sLONG next = _NextToken(inLink, false);
        VPrototypeNode& node = fNodes[self - 1];
        node.fNext = next;
        node.fAlternative = inLink && fLevel > 0 ? fLevels[fLevel].fPending : -1;
        return next;
    }
    if (follow == ';') {
        nextchar();
        _NextToken(false, false);
        VPrototypeNode& node = fNodes[self - 1];
        node.fNext = self + 1;
        node.fAlternative = inLink && fLevel > 0 ? fLevels[fLevel].fPending : -1;
        return self + 1;
    }
    if (follow == '|') {
        nextchar();
        sLONG next = _NextToken(inLink, false);
        VPrototypeNode& node = fNodes[self - 1];
        node.fNext = next;
        node.fAlternative = self + 1;
        // An alternative that ends a repeated group makes this node end it too.
        if (self + 1 <= sLONG(fNodes.size())) {
            const VPrototypeNode& following = fNodes[self];
            sLONG v = following.fGroupLink;
            if (v > 0 && v != self && v != self + 1) {
                node.fGroupLink = v;
                node.fGroupPosition = following.fGroupPosition;
            }
        }
        return next;
    }
    _Stop();
    return -1;
}

sLONG VListSyntaxAnalyser::_CloseGroup(bool inLink, bool inRepeated)
{
    const sLONG last = sLONG(fNodes.size());
    // A close with no group open, a group closed by the other bracket, or an empty group would
    // make the links below name nodes outside the group (or node 0): the description ends here.
    if (fLevel == 0 || fLevels[fLevel].fRepeated != inRepeated || last < fLevels[fLevel].fFirstNode) {
        _Stop();
        return -1;
    }
    const sLONG repeatStart = fLevels[fLevel].fRepeatStart;
    if (inRepeated) {
        fNodes[last - 1].fGroupLink = repeatStart;
        fNodes[repeatStart - 1].fFirstOfRepeatedGroup = true;
    }

    sLONG result;
    int follow = peekchar();
    if (follow < 0) {
        fLevels[fLevel].fPending = -1;
        result = -1;
        if (fLevel != 1)
            fMalformed = true;  // an outer group left open
    } else if (follow == ')' || follow == '}') {
        --fLevel;
        result = _NextToken(inLink, false);
        ++fLevel;
        fLevels[fLevel].fPending = fLevels[fLevel - 1].fPending;
    } else if (follow == ';') {
        nextchar();
        --fLevel;
        _NextToken(false, false);
        ++fLevel;
        result = last + 1;
        fLevels[fLevel].fPending = -1;
    } else if (follow == '|') {
        nextchar();
        --fLevel;
        result = _NextToken(fLevels[fLevel].fLink, false);
        ++fLevel;
        fLevels[fLevel].fPending = last + 1;
    } else {
        // Not a symbol that may follow a group: nothing more is read.
        result = 0;
        fMalformed = true;
    }

    fLevels[fLevel].fResult = result;
    VPrototypeNode& node = fNodes[last - 1];
    node.fNext = result;
    if (inRepeated) {
        if (node.fGroupPosition == 1) {
            node.fGroupPosition = 3;
        } else {
            node.fGroupPosition = 2;
            fNodes[repeatStart - 1].fGroupLink = result;
        }
    }
    return result;
}
