// A loaded resource in a container's map: its handle and flags, keyed by (type, id).
#pragma once

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"

struct CMapKeyRes {
    qov::OsType fType = 0;
    qov::sLONG fID = 0;
    bool operator<(const CMapKeyRes& inOther) const
    {
        return fType != inOther.fType ? fType < inOther.fType : fID < inOther.fID;
    }
};

class CResEntry : public qov::VObject {
public:
    CResEntry(qov::OsType inType, qov::sLONG inID, Handle inData) : fType(inType), fID(inID), fData(inData) {}

    // With a size, the handle is resized (made when missing) and the bytes copied: the memory
    // error of the handle routines is answered as is. With size 0 an existing handle becomes
    // empty. 0 otherwise.
    qov::sWORD SetData(const void* inData, qov::sLONG inSize);

    qov::OsType fType;
    qov::sLONG fID;
    Handle fData;               // owned by the container
    bool fPurgeable = false;
    bool fWasPurgeable = false;   // reported by WasPurgeable; no container of ours sets it
    bool fLoaded = true;          // the handle holds the current data
};
