// The server side of client requests.
#include "network/VZqServerRequests.h"

#include <set>

#include "platform/fundo/errors/VErrorBase.h"

qov::VError VZqServerDispatcher::Dispatch(const VZqServerSession& inSession, int16_t inNumber, const void* inBody,
                                          qov::VSize inSize, qov::VPtrStream& outReply)
{
    outReply.SetNeedSwap(inSession.fOtherByteOrder);
    outReply.OpenWriting();
    qov::VError err = qov::VE_OK;
    if (!inSession.fAuthenticated || !inSession.fDatabaseID.EqualToStringRaw(fDatabaseID)) {
        err = kErrSessionRefused;
    } else {
        IZqServerRequestHandler* handler = nullptr;
        {
            std::lock_guard<std::mutex> lock(fLock);
            auto found = fHandlers.find(inNumber);
            if (found != fHandlers.end())
                handler = found->second;
        }
        if (handler == nullptr) {
            err = kErrUnknownRequest;
        } else {
            qov::VConstPtrStream body(inBody, inSize);
            body.SetNeedSwap(inSession.fOtherByteOrder);
            body.OpenReading();
            err = handler->HandleRequest(inSession, inNumber, body, outReply);
            body.CloseReading();
        }
    }
    outReply.CloseWriting();
    return err;
}

void VZqServerDispatcher::SetHandler(int16_t inNumber, IZqServerRequestHandler* inHandler)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (inHandler == nullptr)
        fHandlers.erase(inNumber);
    else
        fHandlers[inNumber] = inHandler;
}

void VZqServerDispatcher::CloseSession(const VZqServerSession& inSession)
{
    std::set<IZqServerRequestHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(fLock);
        for (auto& entry : fHandlers)
            handlers.insert(entry.second);
    }
    for (IZqServerRequestHandler* handler : handlers)
        handler->SessionClosed(inSession);
}

qov::VError VZqLoopbackConnection::Send(int16_t inNumber, const void* inBody, qov::VSize inSize,
                                        qov::VPtrStream& outReply)
{
    if (fClosed.load())
        return kErrNoServerConnection;
    return fServer.Dispatch(fSession, inNumber, inBody, inSize, outReply);
}

void VZqLoopbackConnection::Close()
{
    if (!fClosed.exchange(true))
        fServer.CloseSession(fSession);
}
