// The byte swap of a stored resource by its type, the default swap routine of every resource container.
#pragma once

#include "platform/fundo/base/Types.h"

// Swaps in place the data of one resource between big-endian and native order (incoming: read
// from a store or a peer; otherwise about to be written or sent). True when it was swapped or has
// no multi-byte field; false when the type's layout is kept by a swapper not present here or the
// data does not fit it, so that data in the other order is reported rather than misread.
bool SwapResource(bool inIncoming, qov::OsType inType, qov::sLONG inSize, void* ioData);

// Makes SwapResource the swap routine of every resource container made from now on.
void InstallSwapResource();
