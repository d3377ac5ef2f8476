// The server's side of the design locks of its clients: requests 86 (acquire or test) and 87
// (relinquish) answered with the database's local lock manager.
#pragma once

#include <map>
#include <mutex>

#include "app/database/VZqUserLocks.h"
#include "network/VZqServerRequests.h"

// The holder of a lock is the client's session: the user, login and host its login established,
// whatever the request's "locker" says (only its process's name and id are kept). A client
// relinquishes only its own locks, and the locks of a session that ends go with it.
class VZqUserLockServer : public IZqServerRequestHandler {
public:
    // The local manager of the served database (retained).
    explicit VZqUserLockServer(VZqUserLockManager* inManager);
    ~VZqUserLockServer() override;
    VZqUserLockServer(const VZqUserLockServer&) = delete;
    VZqUserLockServer& operator=(const VZqUserLockServer&) = delete;

    // Makes the server answer requests 86 and 87 of the dispatcher.
    void Register(VZqServerDispatcher& ioDispatcher);

    qov::VError HandleRequest(const VZqServerSession& inSession, int16_t inNumber, qov::VStream& inBody,
                              qov::VStream& outReply) override;
    void SessionClosed(const VZqServerSession& inSession) override;

private:
    qov::VError _Acquire(const VZqServerSession& inSession, qov::VStream& inBody, qov::VStream& outReply);
    qov::VError _Relinquish(const VZqServerSession& inSession, qov::VStream& inBody, qov::VStream& outReply);

    VZqUserLockManager* fManager;
    std::mutex fLock;
    std::map<qov::VUUID, VZqUUIDSet, VZqUUIDLess> fSessionLocks;   // session id -> its lock ids
    qov::sLONG fMessageNumber = 0;
};
