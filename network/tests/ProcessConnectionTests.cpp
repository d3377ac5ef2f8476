// A process's connection: the process that owns it, its peer's address, and its end with the
// process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "network/VZqRequest.h"
#include "network/VZqServerRequests.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// Counts the sessions the server was told are gone.
class SessionCounter : public IZqServerRequestHandler {
public:
    qov::VError HandleRequest(const VZqServerSession&, int16_t, qov::VStream&, qov::VStream& outReply) override
    {
        outReply.PutLong(1);
        return qov::VE_OK;
    }
    void SessionClosed(const VZqServerSession& inSession) override
    {
        ++fClosed;
        fLastAddress = inSession.fPeerAddress.ToUTF8();
    }
    std::atomic<int> fClosed{0};
    std::string fLastAddress;
};

// A served database whose clients log in as "db" sessions, counting the sessions that end.
struct CountingServer {
    CountingServer()
    {
        fDispatcher.SetHandler(5, &fCounter);
        fSession.fAuthenticated = true;
        fSession.fDatabaseID = "db";
    }
    VZqServerDispatcher fDispatcher{qov::VString("db")};
    SessionCounter fCounter;
    VZqServerSession fSession;
};

struct Seen : public qov::VObject, public qov::IRefCountable {
    std::atomic<int32_t> fOwner{-1};
    std::string fAddress;
    std::atomic<bool> fDone{false};
};

VZqLoopbackConnection* sConnection = nullptr;

void UseTheConnection(VZqTask* inProcess, qov::IRefCountable* inParameter)
{
    auto* seen = static_cast<Seen*>(inParameter);
    VZqRequest::SetProcessConnection(sConnection);
    seen->fOwner = sConnection->GetOwnerProcess();
    qov::VString address;
    inProcess->GetClientIP(address);
    seen->fAddress = address.ToUTF8();
    seen->fDone = true;
}

template <class Predicate>
bool WaitFor(Predicate inPredicate)
{
    for (int n = 0; n < 500; ++n) {
        if (inPredicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProcessConnection, TheOwningProcessIsWrittenInItAndItsEndClosesIt)
{
    CountingServer server;
    VZqServerSession& session = server.fSession;
    VZqServerDispatcher& dispatcher = server.fDispatcher;
    SessionCounter& counter = server.fCounter;
    session.fPeerAddress = "192.168.0.7";
    VZqLoopbackConnection connection(dispatcher, session);
    sConnection = &connection;

    qov::VRefPtr<Seen> seen(new Seen, qov::VRefPtr<Seen>::AdoptTag{});
    qov::VRefPtr<VZqTask> process(
            VZqTaskManager::Get()->CreateTask(&UseTheConnection, 0, qov::VString("client"), 4,
                                              kZqTaskPreemptive | kZqTaskWaitForStart, nullptr,
                                              seen.Get()),
            qov::VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    ASSERT_TRUE(WaitFor([&] { return process->GetTask()->IsDead(); }));
    ASSERT_TRUE(seen->fDone.load());
    EXPECT_EQ(seen->fOwner.load(), process->GetNumber());
    EXPECT_EQ(seen->fAddress, "192.168.0.7");
    // The process ended: the server let go of its session once, and the connection is gone for it.
    EXPECT_EQ(counter.fClosed.load(), 1);
    EXPECT_EQ(counter.fLastAddress, "192.168.0.7");
    EXPECT_TRUE(connection.IsClosed());
    EXPECT_EQ(process->GetClientConnection(), nullptr);
    qov::VPtrStream reply;
    EXPECT_EQ(connection.Send(5, nullptr, 0, reply), kErrNoServerConnection);
    closecomm(&connection);
    EXPECT_EQ(counter.fClosed.load(), 1);
    sConnection = nullptr;
}

TEST(ProcessConnection, WithoutAConnectionThereIsNoAddressAndNothingToClose)
{
    qov::VString address("x");
    GetIpClient(nullptr, address);
    EXPECT_TRUE(address.IsEmpty());
    closecomm(nullptr);
    VZqServerDispatcher dispatcher{qov::VString("db")};
    VZqLoopbackConnection connection(dispatcher, VZqServerSession());
    GetIpClient(&connection, address);
    EXPECT_TRUE(address.IsEmpty());
    EXPECT_EQ(connection.GetOwnerProcess(), 0);
}

// At the program's end the connections processes took and still have are closed, once; one that
// went before is not reached.
TEST(ProcessConnection, TheNetworkLayersEndClosesTheConnectionsLeftOpen)
{
    CountingServer server;
    VZqServerSession& session = server.fSession;
    VZqServerDispatcher& dispatcher = server.fDispatcher;
    SessionCounter& counter = server.fCounter;
    VZqLoopbackConnection left(dispatcher, session);
    VZqLoopbackConnection closed(dispatcher, session);
    {
        VZqLoopbackConnection gone(dispatcher, session);
        VZqRequest::SetProcessConnection(&gone);
        VZqRequest::SetProcessConnection(nullptr);
    }
    VZqRequest::SetProcessConnection(&closed);
    closecomm(&closed);
    VZqRequest::SetProcessConnection(&left);
    VZqRequest::SetProcessConnection(nullptr);
    EXPECT_EQ(counter.fClosed.load(), 1);
    deinitcomm();
    EXPECT_TRUE(left.IsClosed());
    EXPECT_EQ(counter.fClosed.load(), 2);
    deinitcomm();
    EXPECT_EQ(counter.fClosed.load(), 2);
}

}  // namespace
