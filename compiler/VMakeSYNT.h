// The SYNT compiler: a prototype line into the argument description the interpreter walks.
#pragma once

#include "compiler/VListSyntaxAnalyser.h"

namespace qov {
class VMemoryBuffer;
class VString;
}

// SYNT description. All 16-bit values are in the machine's byte order; links are 1-based node
// indexes, -1 (0xFFFF) meaning none.
//
//   offset  size  content
//   0       2     number of nodes n
//   2       2     0
//   4       12×n  the nodes, node i at 4 + 12 × (i − 1)
//
// Node:
//   0   1  argument kind (table below)
//   1   1  0
//   2   2  alternative: the node to try instead of this one (signed), -1 none
//   4   1  1 when the argument may be omitted (written with an apostrophe), else 0
//   5   1  position in a repeated group: 0 none, 1 first, 2 last, 3 only node
//   6   1  0 when written with a double quote (or the legacy byte 0xA1), else 1
//   7   1  0
//   8   2  next: the node that follows (signed), -1 at the end
//   10  2  group link: in the first node of a repeated group the node after the group, in its last
//          node the group's first node; 0xAAAA when unset
//
// Kinds by spelling: X 0, L l 1, R 2, a 3, A 4, B 6, T 7, o 8, U 9, e 10, E 11, j 12, p 13, V 14,
// C 15, Y 16, F 17, f 18, $ 19, W 20, y 21, v 22, * 23, > 24, < 25, >= 26, <= 27, # 28, & 29, ! 30,
// = 31, +- and + 32, >< 33, Z 34, % 35; S, D, u and every other byte 5. The legacy bytes 0xB3
// (>=), 0xB2 (<=), 0xB1 (+-), 0xC7 (><) and 0xA4 (%) count as those operators.
class VMakeSYNT : public VListSyntaxAnalyser {
public:
    static constexpr qov::VSize kHeaderSize = 4;
    static constexpr qov::VSize kNodeSize = 12;

    // Compiles one line; outName is the command name (empty when it begins with "@"), outNumber the
    // number after the first ":" (the theme; 0 when there is none). The description is copied into
    // outSYNT. The line is read in the legacy Mac code page, its first 255 bytes only.
    void CompilePrototype(const qov::VString& inPrototype, qov::VMemoryBuffer& outSYNT, qov::VString& outName,
                          qov::sLONG& outNumber);
    // The same for a line already in legacy bytes.
    void CompilePrototype(const char* inBytes, qov::VSize inLength, qov::VMemoryBuffer& outSYNT, qov::VString& outName,
                          qov::sLONG& outNumber);

    // The kind stored for a spelling (a VPrototypeNode symbol).
    static qov::uBYTE GetKind(qov::uWORD inSymbol);

protected:
    bool _IsQuoteMark(qov::uBYTE inByte) const override { return inByte == '"' || inByte == 0xA1; }
};

// Reads a SYNT description without trusting it: nodes past the block's end are not there.
class VSYNTView {
public:
    struct Node {
        qov::uBYTE fKind = 0;
        qov::sWORD fAlternative = -1;
        bool fOptional = false;
        qov::uBYTE fGroupPosition = 0;
        bool fQuoted = false;
        qov::sWORD fNext = -1;
        qov::uWORD fGroupLink = 0;
    };

    VSYNTView(const void* inData, qov::VSize inSize) : fData(static_cast<const qov::uBYTE*>(inData)), fSize(inData ? inSize : 0) {}

    // The node count of the header, 0 when the block is too short to hold a header.
    qov::sLONG GetHeaderCount() const;
    // The nodes the block really holds: the header's count, clipped to the block's size.
    qov::sLONG GetNodeCount() const;
    // Node i (1-based); false when the block does not hold it.
    bool GetNode(qov::sLONG inIndex, Node& outNode) const;

private:
    const qov::uBYTE* fData;
    qov::VSize fSize;
};
