// The GRAM compiler: a prototype line into the compact argument graph handed to the compiler.
#pragma once

#include "compiler/VListSyntaxAnalyser.h"

namespace qov {
class VMemoryBuffer;
class VString;
}

// GRAM description. All 16-bit values are in the machine's byte order.
//
//   offset  size  content
//   0       2     number of nodes n
//   2       2     result type: 2 without a result part, 4 for "L", 13 for "a" with a length, else
//                 the type of the result letter (table below)
//   4       2     result length: the digits after "a", else 0
//   6       8×n   the nodes, node i at 6 + 8 × (i − 1)
//
// Node:
//   0   2  argument type (table below)
//   2   1  alternative: the node to try instead of this one, 255 when none
//   3   1  next: the node that follows, 255 at the end
//   4   2  group link: in the first node of a repeated group the node after the group, in its
//          last node the group's first node; 0xAAAA when unset
//   6   1  flags: bits 0-1 position in a repeated group (0 none, 1 first, 2 last, 3 only node);
//          bit 4 first node of a repeated group; bit 5 the argument list cannot end right after
//          this node; bit 6 clear when written with a double quote, set otherwise; bit 7 set when
//          written with an apostrophe (may be omitted); bits 2 and 3 zero
//   7   1  0
//
// Types by spelling: X 34, L 6, l 4, R 3, a S 14, A 11, B 10, T 8, o 56, U 17, e E 36, j 57, p 16,
// V $ v 37, C 21, Y y 38, F f 23, W 32, * 39, > 40, < 41, >= 42, <= 43, # 44, & 45, ! 46, = 47,
// +- 48, >< 49, Z 50, % 54, D 15, u 33; "+" and every other byte 0. Legacy single-byte operators
// are other bytes here, and the legacy quote byte 0xA1 ends the argument list.
class VMakeGRAM : public VListSyntaxAnalyser {
public:
    static constexpr qov::VSize kHeaderSize = 6;
    static constexpr qov::VSize kNodeSize = 8;

    enum : qov::uBYTE {
        kFlagFirstOfRepeatedGroup = 0x10,
        kFlagCannotEnd = 0x20,
        kFlagNotQuoted = 0x40,
        kFlagOptional = 0x80,
    };

    // Compiles one line into outGRAM (the description is copied in). The line is read in the
    // legacy Mac code page, its first 255 bytes only.
    void CompilePrototype(const qov::VString& inPrototype, qov::VMemoryBuffer& outGRAM);
    // The same for a line already in legacy bytes.
    void CompilePrototype(const char* inBytes, qov::VSize inLength, qov::VMemoryBuffer& outGRAM);

    // The type stored for a spelling (a VPrototypeNode symbol).
    static qov::uWORD GetType(qov::uWORD inSymbol);

private:
    void _ReadResult(qov::uWORD& outType, qov::uWORD& outLength);
};

// Reads a GRAM description without trusting it: nodes past the block's end are not there.
class VGRAMView {
public:
    struct Node {
        qov::uWORD fType = 0;
        qov::uBYTE fAlternative = 255;
        qov::uBYTE fNext = 255;
        qov::uWORD fGroupLink = 0;
        qov::uBYTE fFlags = 0;
    };

    VGRAMView(const void* inData, qov::VSize inSize) : fData(static_cast<const qov::uBYTE*>(inData)), fSize(inData ? inSize : 0) {}

    qov::sLONG GetHeaderCount() const;
    qov::sLONG GetNodeCount() const;
    qov::uWORD GetResultType() const;
    qov::uWORD GetResultLength() const;
    bool GetNode(qov::sLONG inIndex, Node& outNode) const;

private:
    const qov::uBYTE* fData;
    qov::VSize fSize;
};
