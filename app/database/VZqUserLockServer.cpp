// Design lock requests of clients.
#include "app/database/VZqUserLockServer.h"

#include "platform/fundo/bags/VValueBag.h"

using namespace qov;

namespace {

constexpr sLONG kStatusGranted = 0;
constexpr sLONG kStatusHeld = -1;
constexpr sLONG kStatusRefused = -2;

// The locker of a request as the session says it is.
VValueBag* MakeSessionLocker(const VZqServerSession& inSession, const VValueBag& inRequest)
{
    VValueBag* locker = new VValueBag;
    locker->SetString(LockerBagKey::userZq_name, inSession.fUserName);
    locker->SetString(LockerBagKey::user_name, inSession.fLoginName);
    locker->SetString(LockerBagKey::host_name, inSession.fHostName);
    VString taskName;
    sLONG taskID = 0;
    if (const VValueBag* claimed = inRequest.GetUniqueElement(LockInfoBagKey::locker)) {
        claimed->GetString(LockerBagKey::task_name, taskName);
        claimed->GetLong(LockerBagKey::task_id, taskID);
    }
    locker->SetString(LockerBagKey::task_name, taskName);
    locker->SetLong(LockerBagKey::task_id, taskID);
    return locker;
}

}  // namespace

VZqUserLockServer::VZqUserLockServer(VZqUserLockManager* inManager) : fManager(RetainRefCountable(inManager)) {}

VZqUserLockServer::~VZqUserLockServer()
{
    ReleaseRefCountable(&fManager);
}

void VZqUserLockServer::Register(VZqServerDispatcher& ioDispatcher)
{
    ioDispatcher.SetHandler(kZqRequestAcquireUserLock, this);
    ioDispatcher.SetHandler(kZqRequestRelinquishUserLock, this);
}

VError VZqUserLockServer::HandleRequest(const VZqServerSession& inSession, int16_t inNumber, VStream& inBody,
                                        VStream& outReply)
{
    if (inNumber == kZqRequestAcquireUserLock)
        return _Acquire(inSession, inBody, outReply);
    if (inNumber == kZqRequestRelinquishUserLock)
        return _Relinquish(inSession, inBody, outReply);
    return kErrUnknownRequest;
}

VError VZqUserLockServer::_Acquire(const VZqServerSession& inSession, VStream& inBody, VStream& outReply)
{
    const bool acquire = inBody.GetByte() != 0;
    VRefPtr<VValueBag> request(new VValueBag, false);
    VError err = inBody.GetError();
    if (err == VE_OK)
        err = request->ReadFromStream(&inBody);
    if (err != VE_OK)
        return err;
    // A request that names no locker stays without one, and is refused like any malformed one.
    if (request->GetElementsCount(LockInfoBagKey::locker) == 1) {
        VValueBag* locker = MakeSessionLocker(inSession, *request);
        request->ReplaceElement(LockInfoBagKey::locker, locker);
        locker->Release();
    }

    VValueBag* holder = nullptr;
    VUUID id;
    const bool granted = acquire ? fManager->DoAcquire(*request, &holder, id) : fManager->DoCanAcquire(*request, &holder, id);
    const sLONG status = granted ? kStatusGranted : (holder != nullptr ? kStatusHeld : kStatusRefused);
    sLONG message = 0;
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (acquire && granted)
            fSessionLocks[inSession.fID].insert(id);
        message = ++fMessageNumber;
    }
    outReply.PutLong(status);
    id.WriteToStream(&outReply);
    if (status == kStatusHeld)
        holder->WriteToStream(&outReply);
    outReply.PutLong(message);
    ReleaseRefCountable(&holder);
    return VE_OK;
}

VError VZqUserLockServer::_Relinquish(const VZqServerSession& inSession, VStream& inBody, VStream& outReply)
{
    VUUID id;
    VError err = id.ReadFromStream(&inBody);
    if (err != VE_OK)
        return err;
    bool own = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        auto session = fSessionLocks.find(inSession.fID);
        if (session != fSessionLocks.end() && session->second.erase(id) != 0)
            own = true;
    }
    const bool released = own && fManager->DoRelinquish(id);
    outReply.PutLong(released ? 0 : -1);
    return VE_OK;
}

void VZqUserLockServer::SessionClosed(const VZqServerSession& inSession)
{
    VZqUUIDSet ids;
    {
        std::lock_guard<std::mutex> lock(fLock);
        auto session = fSessionLocks.find(inSession.fID);
        if (session == fSessionLocks.end())
            return;
        ids = std::move(session->second);
        fSessionLocks.erase(session);
    }
    fManager->Relinquish(ids);
}
