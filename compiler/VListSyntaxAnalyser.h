// The scanner and graph builder shared by the two command prototype compilers.
#pragma once

#include <string>
#include <vector>

#include "platform/fundo/base/Types.h"

namespace qov {
class VString;
}

// The symbol of a two-byte spelling (">=", "<=", "+-", "><").
constexpr qov::uWORD PrototypeSymbolPair(char inFirst, char inSecond)
{
    return qov::uWORD((qov::uBYTE(inFirst) << 8) | qov::uBYTE(inSecond));
}

// One argument node of a prototype, before a compiler packs it into its own layout. Links are
// 1-based node indexes; -1 means none. The group link is kept as the 16-bit value both layouts
// store (kUnsetGroupLink until a repeated group sets it).
struct VPrototypeNode {
    static constexpr qov::sLONG kUnsetGroupLink = qov::sWORD(0xAAAA);

    qov::uWORD fSymbol = 0;            // the spelling: one byte, or (first << 8) | second for ">=", "<=", "+-", "><"
    qov::sLONG fAlternative = -1;      // the node to try instead of this one
    qov::sLONG fNext = -1;             // the node that follows
    qov::sLONG fGroupLink = kUnsetGroupLink;
    qov::uBYTE fGroupPosition = 0;     // 0 none, 1 first, 2 last, 3 only node of a repeated group
    bool fOptional = false;            // followed by an apostrophe
    bool fQuoted = false;              // followed by a double quote
    bool fFirstOfRepeatedGroup = false;
};

// A prototype line is "[R <==] name : theme [: arguments]" in the legacy Mac code page, at most
// 255 bytes, with "//" starting a comment. The analyser holds the line's bytes and the scanning
// position over the argument syntax; its subclasses choose where that syntax starts and pack the
// graph that _BuildGraph() makes of it.
//
// The compilers never fail: a symbol the grammar does not expect ends the compilation with what
// was built so far. IsWholeSyntaxRead() tells afterwards whether that happened, for checkers of
// prototype files.
class VListSyntaxAnalyser {
public:
    static constexpr qov::VSize kMaxPrototypeBytes = 255;

    VListSyntaxAnalyser() = default;
    virtual ~VListSyntaxAnalyser() = default;
    VListSyntaxAnalyser(const VListSyntaxAnalyser&) = delete;
    VListSyntaxAnalyser& operator=(const VListSyntaxAnalyser&) = delete;

    // The command name: the text before the first ":" (comment dropped), after "<==" when the line
    // has a result part, blanks trimmed at both ends.
    void ExtractCommandName(const qov::VString& inPrototype, qov::VString& outName);

    // After a compilation: true when the argument syntax was read to its end, every group was
    // closed and not empty, and every ";" or "|" was followed by an argument (not by another
    // separator or a mark).
    bool IsWholeSyntaxRead() const { return fWholeSyntaxRead; }
    // The nodes of the last compilation.
    const std::vector<VPrototypeNode>& GetNodes() const { return fNodes; }

    // The line's bytes in the legacy Mac code page, cut at kMaxPrototypeBytes.
    static std::string ToLegacyBytes(const qov::VString& inPrototype);

protected:
    // Takes the line (cut at kMaxPrototypeBytes and at its first "//") and scans from its start.
    void _SetText(const char* inBytes, qov::VSize inLength);
    const std::string& _GetText() const { return fText; }
    // The argument syntax spans [inStart, inEnd) of the text.
    void _SetSyntaxRange(qov::VSize inStart, qov::VSize inEnd);
    qov::VSize _GetPosition() const { return fPos; }
    void _SetPosition(qov::VSize inPos) { fPos = inPos; }
    void _ExtractCommandName(std::string& outName) const;

    // Scanning primitives over the current range. Blanks (bytes up to 32) are skipped; -1 at the end.
    int peekchar();
    int nextchar();
    // Decimal digits after blanks; false when there are none. Saturates at MaxLongInt.
    bool readint(qov::sLONG& outValue);

    // Runs the graph procedure over the argument syntax from the current position.
    void _BuildGraph();

    // Whether this byte, after an argument, stands for the double-quote mark.
    virtual bool _IsQuoteMark(qov::uBYTE inByte) const { return inByte == '"'; }

private:
    int _ReadSymbol();
    qov::sLONG _NextToken(bool inLink, bool inRepeat);
    qov::sLONG _CloseGroup(bool inLink, bool inRepeated);
    void _Stop() { fStopped = true; fMalformed = true; }

    std::string fText;
    qov::VSize fPos = 0;
    qov::VSize fEnd = 0;

    // Graph state: one entry per nesting level.
    struct Level {
        bool fLink = true;           // the link flag of the level (K)
        qov::sLONG fPending = -1;    // the pending alternative (P)
        qov::sLONG fRepeatStart = 0; // the first node of the repeated group (S)
        qov::sLONG fResult = -1;     // the level's result (R)
        qov::sLONG fFirstNode = 0;   // the first node the group may create
        bool fRepeated = false;      // opened by "{"
    };
    std::vector<VPrototypeNode> fNodes;  // node i at fNodes[i - 1]
    std::vector<Level> fLevels;
    qov::sLONG fLevel = 0;
    qov::sLONG fCalls = 0;
    bool fStopped = false;
    bool fMalformed = false;
    bool fWholeSyntaxRead = false;
};
