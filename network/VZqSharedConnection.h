// The connection that the processes of a remote database share for short exchanges. A user takes
// it with Retain, which holds the connection's lock until Release: the connection cannot be closed
// under a process that yields while it uses it.
#pragma once

#include <memory>
#include "network/VZqRequest.h"
#include "platform/fundo/sync/VCriticalSection.h"

class VZqSharedConnection {
public:
    VZqSharedConnection() = default;
    ~VZqSharedConnection() { CloseAndDelete(); }
    VZqSharedConnection(const VZqSharedConnection&) = delete;
    VZqSharedConnection& operator=(const VZqSharedConnection&) = delete;

    // Installs the connection (owned), closing any previous one first.
    void Set(std::unique_ptr<IZqServerConnection> inConnection);
    // Takes the lock and answers the connection (null when there is none; the lock is taken all
    // the same). Every Retain is paired with a Release of what it answered.
    IZqServerConnection* Retain();
    void Release(IZqServerConnection* inConnection);
    // Waits until no process holds the connection, then closes and deletes it.
    void CloseAndDelete();
    bool HasConnection();

private:
    qov::VCriticalSection fLock;   // a task's lock: fibers of one thread exclude each other too
    std::unique_ptr<IZqServerConnection> fConnection;
};
