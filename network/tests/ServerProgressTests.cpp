// Stopping a server operation: only an authenticated session of the database, and only its
// administrator or the session that started the operation.
#include <gtest/gtest.h>

#include "network/VZqServerProgress.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/progress/VProgressIndicator.h"

using namespace qov;

namespace {

VZqServerSession Session(bool inAuthenticated, bool inAdministrator, const char* inDatabase = "/base")
{
    VZqServerSession session;
    session.fAuthenticated = inAuthenticated;
    session.fAdministrator = inAdministrator;
    session.fDatabaseID = VString(inDatabase);
    return session;
}

VError SendStop(VZqServerDispatcher& inServer, const VZqServerSession& inSession, const VUUID& inUUID)
{
    VZqLoopbackConnection connection(inServer, inSession);
    VZqRequest::SetProcessConnection(&connection);
    StZqRequest request(93);
    request->GetOutputStream()->PutData(inUUID.GetBytes(), VUUID::kSize);
    request->GetOutputStream()->PutLong(1);
    const VError err = request->Send();
    VZqRequest::SetProcessConnection(nullptr);
    VErrorTaskContext::GetCurrent().FlushLastContext();
    return err;
}

TEST(ServerProgress, OnlyTheStarterOrAnAdministratorStopsAnOperation)
{
    VZqServerDispatcher server(VString("/base"));
    VZqServerProgressHandler handler;
    server.SetHandler(93, &handler);
    const VZqServerSession starter = Session(true, false);

    struct Case {
        const char* what;
        VZqServerSession session;
        VError expected;
        bool stops;
    } cases[] = {
        {"not logged in", Session(false, true), kErrSessionRefused, false},
        {"another database's administrator", Session(true, true, "/other"), kErrSessionRefused, false},
        {"another user", Session(true, false), kErrRequestNotAllowed, false},
        {"the starter", starter, VE_OK, true},
        {"an administrator", Session(true, true), VE_OK, true},
    };
    for (const Case& c : cases) {
        VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, VRefPtr<VProgressIndicator>::AdoptTag{});
        handler.OperationStarted(indicator.Get(), starter);
        indicator->BeginSession(100);
        EXPECT_EQ(SendStop(server, c.session, indicator->GetUUID()), c.expected) << c.what;
        EXPECT_EQ(indicator->GetStopRequest() == 1, c.stops) << c.what;
        EXPECT_EQ(!indicator->Progress(5), c.stops) << c.what;
        handler.OperationEnded(indicator.Get());
        EXPECT_EQ(VProgressManager::RetainProgress(indicator->GetUUID()), nullptr);
    }
    // An operation that is over, or was never started, cannot be stopped.
    EXPECT_EQ(SendStop(server, Session(true, true), VUUID(true)), kErrRequestNotAllowed);
    server.SetHandler(93, nullptr);
}

}  // namespace
