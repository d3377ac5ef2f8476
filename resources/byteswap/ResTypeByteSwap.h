// The byte order of legacy resources by their four-character type.
#pragma once

/*
** Legacy resources are stored big-endian. A type's layout says which of its bytes form 16-bit
** words, 32-bit longs or 8-byte floating-point values; the conversion reverses exactly those,
** in place, never past the resource's size. Counts that walk a resource (records, strings) are
** read in the machine's order: after the conversion when the data comes in, before it when the
** data goes out, so that the same walk serves both directions.
*/

#include "platform/fundo/base/Types.h"

// How a type's data converts.
enum class EResSwapKind {
    kUnchanged,    // no multi-byte field known: the data is the same in both orders
    kByTable,      // converted here
    kDelegated,    // its layout belongs to another swapper (method tokens, formats, style sheets,
                   // structure descriptions, the toolbox's own resources, masks)
};
EResSwapKind GetResSwapKind(qov::OsType inType);

// Converts the data of a resource of that type in place (inIncoming: from big-endian to native,
// else from native to big-endian). Types converted elsewhere are left as they are. Always 1.
qov::sLONG myAppByteSwapByResType(bool inIncoming, qov::OsType inType, qov::sLONG inID, qov::sLONG inSize,
                                  void* ioData);

// The layouts that need a walk. SwapBundle: a 16-bit count n, then n records of one long and two
// words. SwapMITM: two length-prefixed strings padded to even, 8 bytes left as they are, three
// words (the third a count n), n words. SwapMMBR: a word, a count n, then n entries of a word, a
// length-prefixed string padded to even, a count m and m words. The sizes bound every walk.
void SwapBundle(void* ioData, qov::sLONG inSize, bool inIncoming);
void SwapMITM(void* ioData, qov::sLONG inSize, bool inIncoming);
void SwapMMBR(void* ioData, qov::sLONG inSize, bool inIncoming);
