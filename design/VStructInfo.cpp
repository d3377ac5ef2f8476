#include "design/VStructInfo.h"

#include "network/VZqRequest.h"
#include "platform/fundo/streams/VStream.h"

bool VStructInfo::Send(int32_t inAction, int32_t inID, int32_t inGroupID, int32_t inTableID, int32_t inParameter)
{
    if (VZqRequest::HasConnectionFailedFatally())
        return false;
    StZqRequest request(kZqRequestStructureChange);
    if (request.Get() == nullptr)
        return false;
    qov::VStream* out = request->GetOutputStream();
    for (int32_t value : {inAction, inID, inGroupID, inTableID, inParameter})
        out->PutLong(value);
    return request->Send() == qov::VE_OK;
}
