// The server side of the requests of a database's clients: the session a request arrives on, the
// handlers of the request numbers, and the loopback connection that runs them in this process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "network/VZqRequest.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VUUID.h"

// Answered to a session that is not logged in to the database the request is for.
constexpr qov::VError kErrSessionRefused = qov::MAKE_VERROR(qov::FourCC("ZqNT"), 2);
// Answered to a request number the server does not handle.
constexpr qov::VError kErrUnknownRequest = qov::MAKE_VERROR(qov::FourCC("ZqNT"), 3);
// Answered when the session's user may not do what the request asks.
constexpr qov::VError kErrRequestNotAllowed = qov::MAKE_VERROR(qov::FourCC("ZqNT"), 4);

// Who a client is, as its login established it: the server's only source of identity.
struct VZqServerSession {
    qov::VUUID fID{true};
    bool fAuthenticated = false;
    qov::VString fDatabaseID;   // the database the session logged in to
    qov::VString fUserName;     // the database user
    qov::VString fLoginName;    // the client machine's login name
    qov::VString fHostName;     // the client machine
    bool fAdministrator = false;
    bool fOtherByteOrder = false;   // the client's numbers are in the other byte order
    qov::VString fPeerAddress;      // the client's IP address as the server saw it
};

class IZqServerRequestHandler {
public:
    virtual ~IZqServerRequestHandler() = default;
    // Reads the request's body and writes the reply's; the error is the reply's error.
    virtual qov::VError HandleRequest(const VZqServerSession& inSession, int16_t inNumber, qov::VStream& inBody,
                                      qov::VStream& outReply) = 0;
    // The session is gone: what it held is let go.
    virtual void SessionClosed(const VZqServerSession&) {}
};

// The request handlers of one served database. Only authenticated sessions of that database are
// answered.
class VZqServerDispatcher {
public:
    explicit VZqServerDispatcher(const qov::VString& inDatabaseID) : fDatabaseID(inDatabaseID) {}

    // The handler (not owned) of a request number; null removes it.
    void SetHandler(int16_t inNumber, IZqServerRequestHandler* inHandler);
    qov::VError Dispatch(const VZqServerSession& inSession, int16_t inNumber, const void* inBody, qov::VSize inSize,
                         qov::VPtrStream& outReply);
    // Tells every handler once that the session is gone.
    void CloseSession(const VZqServerSession& inSession);

private:
    qov::VString fDatabaseID;
    std::mutex fLock;
    std::map<int16_t, IZqServerRequestHandler*> fHandlers;
};

// A client connection that hands its requests to a dispatcher of this process, on a session.
class VZqLoopbackConnection : public IZqServerConnection {
public:
    VZqLoopbackConnection(VZqServerDispatcher& inServer, const VZqServerSession& inSession)
        : fServer(inServer), fSession(inSession)
    {
    }
    qov::VError Send(int16_t inNumber, const void* inBody, qov::VSize inSize, qov::VPtrStream& outReply) override;
    bool PeerHasOtherByteOrder() const override { return fSession.fOtherByteOrder; }
    qov::VString GetPeerAddress() const override { return fSession.fPeerAddress; }
    // The server lets go of what the session held; requests sent afterwards find no connection.
    void Close() override;
    bool IsClosed() const { return fClosed.load(); }
    VZqServerSession& GetSession() { return fSession; }

private:
    VZqServerDispatcher& fServer;
    VZqServerSession fSession;
    std::atomic<bool> fClosed{false};
};
