// Connecting to a server on this machine: at once, after a retry, or -10002 when nothing listens.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <chrono>
#include <thread>

#include "network/ZqServerConnect.h"

using namespace qov;
namespace asio = boost::asio;

namespace {

// A free port of this machine (nothing listens on it once the probe is closed).
uint16_t FreePort()
{
    asio::io_context context;
    asio::ip::tcp::acceptor probe(context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

}  // namespace

TEST(ServerConnect, ConnectsToAListeningServer)
{
    asio::io_context context;
    asio::ip::tcp::acceptor server(context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    const std::string address = "^127.0.0.1:" + std::to_string(server.local_endpoint().port());
    char* record = nullptr;
    std::unique_ptr<VZqServerSocket> socket;
    EXPECT_EQ(connectZqServer(VString(address), &record, nullptr, &socket), 0);
    ASSERT_TRUE(socket);
    EXPECT_TRUE(socket->IsOpen());
    EXPECT_TRUE(socket->UsesSSL());
    freefindAddrPtr(record);
}

TEST(ServerConnect, RetriesUntilTheServerListensOrTheTimeIsOver)
{
    const uint16_t port = FreePort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Nothing listens: -10002 once the time is over.
    char* record = nullptr;
    std::unique_ptr<VZqServerSocket> socket;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connectZqServer(VString(address), &record, nullptr, &socket, ZqConnectTiming{1200, 200}), kErrServerNotFound);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_FALSE(socket);

    // A server that starts listening meanwhile is reached by a later attempt.
    std::thread late([port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        asio::io_context context;
        asio::ip::tcp::acceptor server(context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
        asio::ip::tcp::socket peer(context);
        server.accept(peer);
    });
    EXPECT_EQ(connectZqServer(VString(address), &record, nullptr, &socket, ZqConnectTiming{5000, 100}), 0);
    late.join();
    EXPECT_TRUE(socket);
    freefindAddrPtr(record);

    char* none = nullptr;
    EXPECT_EQ(connectZqServer(VString("no-such-host.invalid"), &none, nullptr, &socket), kErrServerNotFound);
}

TEST(ServerConnect, AnAddressWithACaretKeepsTLS)
{
    char* caret = nullptr;
    char* plain = nullptr;
    ASSERT_EQ(findAddrComm(VString("^127.0.0.1"), &caret, false), 0);
    ASSERT_EQ(findAddrComm(VString("127.0.0.1"), &plain, false), 0);
    EXPECT_TRUE(ZqServerUsesSSL(caret, false));   // the server's "use_ssl" false does not turn it off
    EXPECT_TRUE(ZqServerUsesSSL(plain, true));
    EXPECT_FALSE(ZqServerUsesSSL(plain, false));
    freefindAddrPtr(caret);
    freefindAddrPtr(plain);
}
