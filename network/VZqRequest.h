// A request of a process to the server: its parameters out, the reply in, over the process's own
// connection.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/tasks/IZqProcessConnection.h"

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/streams/VStream.h"

// Sent when the process has no connection to a server.
constexpr qov::VError kErrNoServerConnection = qov::MAKE_VERROR(qov::FourCC("ZqNT"), 1);

// The connection of a process to the server; the client side of the program implements it.
class IZqServerConnection : public IZqProcessConnection {
public:
    // A connection that goes leaves the connections the network layer would close at its end.
    ~IZqServerConnection() override;
    // The process that owns the connection, written by the process record when it takes it.
    void SetOwnerProcess(int32_t number) override { fOwnerProcess.store(number); }
    int32_t GetOwnerProcess() const override { return fOwnerProcess.load(); }
    // The peer's address; a connection that knows it says it.
    qov::VString GetPeerAddress() const override { return qov::VString(); }
    // Nothing to end for a connection that holds nothing at its peer.
    void Close() override {}
    // Sends a request's body and waits for the reply's body: the server's error, VE_OK when it
    // answered.
    virtual qov::VError Send(int16_t number, const void* body, qov::VSize size, qov::VPtrStream& reply) = 0;
    // Whether the server's numbers are in the other byte order: requests and replies are then
    // swapped.
    virtual bool PeerHasOtherByteOrder() const { return false; }

private:
    std::atomic<int32_t> fOwnerProcess{0};
};

// Closes a process's connection (none accepted).
void closecomm(IZqServerConnection* connection);
// The network layer's end, when the program quits: every connection a process took and that is
// still there is closed (the server lets go of what its sessions held).
void deinitcomm();
// The peer's IP address of a connection as text (empty without connection or address).
void GetIpClient(const IZqServerConnection* connection, qov::VString& outAddress);

class VZqRequest : public qov::VObject, public qov::IRefCountable {
public:
    // A request of that number on the current process's connection (a new reference).
    static VZqRequest* Create(int16_t number);

    qov::VStream* GetOutputStream() { return &fOutput; }
    qov::VStream* GetInputStream() { return &fInput; }
    // Sends the request and waits for the reply; without a connection to a server the request
    // fails with kErrNoServerConnection, pushed on the task's error stack.
    qov::VError Send();
    // The request's error as a language number: 0 when it succeeded, the language's own number
    // when the reply carries a language error, -108 for a memory failure, -1 for any other.
    int16_t GetErrorZq() const;

    // Set once the application database's connection to its server has failed for good: callers
    // that must not wait on a dead server ask this before sending.
    static bool HasConnectionFailedFatally();
    static void SetConnectionFailedFatally(bool failed);

    // The current process's connection to the server (not owned), none when it has none. Setting
    // it makes it the client connection of the current process record, which writes its number in
    // it and closes it when the process ends.
    static IZqServerConnection* GetProcessConnection();
    static void SetProcessConnection(IZqServerConnection* connection);

private:
    explicit VZqRequest(int16_t number);

    int16_t fNumber;
    qov::VPtrStream fOutput;
    qov::VPtrStream fInput;
    qov::VError fError = qov::VE_OK;
};

// A request for the time of a scope.
class StZqRequest {
public:
    explicit StZqRequest(int16_t number) : fRequest(VZqRequest::Create(number)) {}
    ~StZqRequest() { qov::ReleaseRefCountable(&fRequest); }
    StZqRequest(const StZqRequest&) = delete;
    StZqRequest& operator=(const StZqRequest&) = delete;

    VZqRequest* operator->() const { return fRequest; }
    VZqRequest* Get() const { return fRequest; }

private:
    VZqRequest* fRequest;
};
