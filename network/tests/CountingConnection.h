// A server connection that sends nothing and counts the connections alive.
#pragma once

#include <atomic>

#include "network/VZqRequest.h"

class CountingConnection : public IZqServerConnection {
public:
    explicit CountingConnection(std::atomic<int>* ioAlive) : fAlive(ioAlive) { ++*fAlive; }
    ~CountingConnection() override { --*fAlive; }
    qov::VError Send(int16_t, const void*, qov::VSize, qov::VPtrStream&) override { return qov::VE_OK; }
    std::atomic<int>* fAlive;
};
