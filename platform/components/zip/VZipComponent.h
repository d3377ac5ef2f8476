// The zip component on zlib.
#pragma once

#include "platform/components/zip/CZipComponent.h"

namespace qov {

class VZipComponent : public CZipComponent {
public:
    // The component creator registered for 'Zip '.
    static CComponent* Create(CType inType, CType inGroup);

    VError CompressMemoryBlock(const void* inData, VSize inSize, sLONG inLevel, VStream* outStream) override;
    VError ExpandMemoryBlock(const void* inData, VSize inSize, VStream* outStream) override;
};

}  // namespace qov
