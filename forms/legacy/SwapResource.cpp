// The byte swap of a stored resource by its type.
#include "forms/legacy/SwapResource.h"

#include <cstring>

#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

bool SwapResource(bool inIncoming, OsType inType, sLONG inSize, void* ioData)
{
    if (ioData == nullptr)
        return false;
    if (inType == kMethodListType && inSize > 1) {
        // The marker -1 reads the same in either order.
        int16_t marker = 0;
        std::memcpy(&marker, ioData, sizeof(marker));
        if (marker == kMethodListMarker) {
            VMethodList_resource::ByteSwapResource(ioData, inSize, inIncoming);
            return true;
        }
    }
    // The layouts of the other types belong to the form descriptions and their swapper tables.
    return false;
}

void InstallSwapResource() { CPseudoResContainer::SetDefaultSwapRoutine(SwapResource); }
