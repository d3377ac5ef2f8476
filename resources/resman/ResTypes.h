// Result codes of the resource containers and the four-character codes they treat apart.
#pragma once

#include <cstdint>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"

// Every container operation answers one of these (0 is success).
enum ResResult : int16_t {
    kResOK = 0,
    kResErrStore = -1,        // the store failed, or the container does not offer the operation
    kResErrBadMap = -2,       // unreadable legacy map
    kResErrNoOwner = -3,      // no container holds the handle or the resource
    kResErrNoFile = -4,       // empty chain, or read-only flush
    kResErrNotFound = -5,     // no such resource in the container
    kResErrNullData = -6,     // the resource's stored data is null
    kResErrReadOnly = -8,     // the container is read-only
    kResErrNoUniqueID = -9,   // no free id
    kResErrIO = -36,          // input or output error
    kResErrMemory = -108      // not enough memory
};

// '????': GetIndTyp out of range. '!!!!': the type of an unknown handle.
constexpr qov::OsType kResNoType = qov::FourCC("????");
constexpr qov::OsType kResUnknownHandleType = qov::FourCC("!!!!");
// Container kinds: the database's own, a custom file, a legacy file.
constexpr qov::OsType kResKindDatabase = qov::FourCC("BAS5");
constexpr qov::OsType kResKindCustom = qov::FourCC("AlDB");
constexpr qov::OsType kResKindLegacy = qov::FourCC("None");

// Actions of CPseudoResContainer::ActionRes.
enum ResAction : qov::sLONG {
    kResActionLock = 1,
    kResActionUnlock = 2,
    kResActionPurgeable = 3,
    kResActionNotPurgeable = 4,
    kResActionDetach = 5,
    kResActionWrite = 6
};

// Changes announced to listeners (id 0 for "all of the type removed").
enum ResChange : int16_t {
    kResChangeWritten = 1,
    kResChangeRenamed = 2,
    kResChangeAdded = 3,
    kResChangeRemoved = 4,
    kResChangeTypeRemoved = 5
};

// Byte-swaps the data of one resource of a type between big-endian and native order (incoming:
// read from a store or a peer; otherwise about to be written or sent); true when it was swapped.
using ResSwapProc = bool (*)(bool inIncoming, qov::OsType inType, qov::sLONG inSize, void* ioData);
