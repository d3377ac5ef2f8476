// A connection between this program and a peer as a process record sees it: the process that owns
// it, the peer's address, and its end when the process ends.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

class IZqProcessConnection {
public:
    virtual ~IZqProcessConnection() = default;
    // The number of the process the connection belongs to, 0 while none took it.
    virtual void SetOwnerProcess(int32_t number) = 0;
    virtual int32_t GetOwnerProcess() const = 0;
    // The peer's IP address as text, empty when the connection does not know it.
    virtual qov::VString GetPeerAddress() const = 0;
    // Ends the connection; what the peer held through it is let go. Once is enough: later calls
    // do nothing.
    virtual void Close() = 0;
};
