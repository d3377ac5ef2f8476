// The byte swap of a stored resource by its type.
#include "forms/legacy/SwapResource.h"

#include <cstring>

#include "resources/byteswap/ResTypeByteSwap.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

bool SwapResource(bool inIncoming, OsType inType, sLONG inSize, void* ioData)
{
    if (ioData == nullptr || inSize < 0)
        return false;
    switch (GetResSwapKind(inType)) {
        case EResSwapKind::kUnchanged:
            // No multi-byte field: the bytes read the same in both orders.
            return true;
        case EResSwapKind::kDelegated:
            // The method tokens, display formats, style sheets and the types described by the
            // form descriptions' structures have swappers of their own, not here yet: refusing
            // them reports data in the other order instead of misreading it.
            return false;
        case EResSwapKind::kByTable:
            break;
    }
    if (inType == kMethodListType) {
        // Only the current layout, marked -1 (the same in either order), is converted.
        int16_t marker = 0;
        if (inSize < 2)
            return false;
        std::memcpy(&marker, ioData, sizeof(marker));
        if (marker != kMethodListMarker)
            return false;
    }
    myAppByteSwapByResType(inIncoming, inType, 0, inSize, ioData);
    return true;
}

void InstallSwapResource() { CPseudoResContainer::SetDefaultSwapRoutine(SwapResource); }
