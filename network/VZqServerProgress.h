// The server's operations that show their progress on a client, and the request that stops one:
// 93, the indicator's UUID (16 bytes) then a 32-bit stop value; no reply body.
#pragma once

#include <map>
#include <mutex>

#include "network/VZqServerRequests.h"

namespace qov {
class VProgressIndicator;
}

class VZqServerProgressHandler : public IZqServerRequestHandler {
public:
    static constexpr int16_t kStopRequest = 93;

    // An operation of a session reports through the indicator, which is registered under its UUID
    // until the operation ends.
    void OperationStarted(qov::VProgressIndicator* inIndicator, const VZqServerSession& inSession);
    void OperationEnded(qov::VProgressIndicator* inIndicator);

    // Only an administrator, or the session that started the operation, may stop it.
    qov::VError HandleRequest(const VZqServerSession& inSession, int16_t inNumber, qov::VStream& inBody,
                              qov::VStream& outReply) override;

private:
    struct UUIDLess {
        bool operator()(const qov::VUUID& a, const qov::VUUID& b) const;
    };
    std::mutex fLock;
    std::map<qov::VUUID, qov::VUUID, UUIDLess> fStarters;   // indicator -> session
};
