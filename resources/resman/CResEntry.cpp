// A loaded resource in a container's map.
#include "resources/resman/CResEntry.h"

#include <cstring>

#include "platform/carbon/LegacyHandles.h"

using namespace qov;

sWORD CResEntry::SetData(const void* inData, sLONG inSize)
{
    if (inSize != 0) {
        if (fData == nullptr) {
            fData = nouvhandle(inSize);
            if (fData == nullptr)
                return erreure.load();
        } else if (sWORD err = sethsize(fData, inSize); err != noErr) {
            return err;
        }
        std::memcpy(*fData, inData, size_t(inSize));
    } else if (fData) {
        sethsize(fData, 0);
    }
    return 0;
}
