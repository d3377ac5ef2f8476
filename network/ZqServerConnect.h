// Connecting a client to its database server: the address found, then a TCP connection, tried
// again while nothing accepts it. What is exchanged over it afterwards is not here.
#pragma once

#include <cstdint>
#include <memory>

#include "network/ZqServerAddress.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VProgressIndicator;
}

// A connected TCP stream to a server (closed when deleted).
class VZqServerSocket {
public:
    virtual ~VZqServerSocket() = default;
    virtual bool IsOpen() const = 0;
    // Whether the connection is to be made over TLS (an address given with "^", or a server that
    // asks for it).
    virtual bool UsesSSL() const = 0;
};

// How long the connection is tried: while nothing accepts it, again every inRetryMilliseconds for
// at most inTotalMilliseconds, or until the user stops the progress.
struct ZqConnectTiming {
    int32_t fTotalMilliseconds = 20000;
    int32_t fRetryMilliseconds = 500;
};

// Finds the address of inServerPath (a record already found is kept in ioAddress, which the
// caller owns and frees with freefindAddrPtr) and connects to it. 0 with the socket, the address
// error, or kErrServerNotFound (-10002) when nothing accepted the connection in time.
int16_t connectZqServer(const qov::VString& inServerPath, char** ioAddress, qov::VProgressIndicator* inProgress,
                        std::unique_ptr<VZqServerSocket>* outSocket, const ZqConnectTiming& inTiming = ZqConnectTiming());

// TLS for a connection to a server: always for an address given with "^" (the server's answer
// cannot turn it off), else as the server asks.
bool ZqServerUsesSSL(const char* inAddressRecord, bool inServerAsksSSL);
