// Server operations with progress, and their stop.
#include "network/VZqServerProgress.h"

#include <cstring>

#include "platform/fundo/progress/VProgressIndicator.h"

using namespace qov;

bool VZqServerProgressHandler::UUIDLess::operator()(const VUUID& a, const VUUID& b) const
{
    return std::memcmp(a.GetBytes(), b.GetBytes(), VUUID::kSize) < 0;
}

void VZqServerProgressHandler::OperationStarted(VProgressIndicator* inIndicator, const VZqServerSession& inSession)
{
    VProgressManager::Register(inIndicator);
    std::lock_guard<std::mutex> guard(fLock);
    fStarters[inIndicator->GetUUID()] = inSession.fID;
}

void VZqServerProgressHandler::OperationEnded(VProgressIndicator* inIndicator)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStarters.erase(inIndicator->GetUUID());
    }
    VProgressManager::Unregister(inIndicator->GetUUID());
}

VError VZqServerProgressHandler::HandleRequest(const VZqServerSession& inSession, int16_t inNumber, VStream& inBody,
                                               VStream&)
{
    if (inNumber != kStopRequest)
        return kErrUnknownRequest;
    uBYTE bytes[VUUID::kSize];
    sLONG value = 0;
    if (inBody.GetData(bytes, VUUID::kSize) != VE_OK || inBody.GetLong(value) != VE_OK)
        return VE_STREAM_EOF;
    VUUID uuid;
    uuid.FromBytes(bytes);
    {
        std::lock_guard<std::mutex> guard(fLock);
        auto found = fStarters.find(uuid);
        // An operation no session started here is not the client's to stop.
        if (found == fStarters.end())
            return kErrRequestNotAllowed;
        if (!inSession.fAdministrator && std::memcmp(found->second.GetBytes(), inSession.fID.GetBytes(), VUUID::kSize) != 0)
            return kErrRequestNotAllowed;
    }
    VRefPtr<VProgressIndicator> indicator(VProgressManager::RetainProgress(uuid), VRefPtr<VProgressIndicator>::AdoptTag{});
    if (indicator)
        indicator->SetStopRequest(value);
    return VE_OK;
}
