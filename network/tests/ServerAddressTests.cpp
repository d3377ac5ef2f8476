// Server address texts and records: host and port, IPv6 in brackets, "^" for TLS.
#include <gtest/gtest.h>

#include "network/VZqRequest.h"
#include "network/ZqNetworkLayer.h"
#include "network/ZqServerAddress.h"

using namespace qov;

TEST(ServerAddress, TextsAreReadAsHostPortAndTLS)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int32_t port;
        bool ssl;
    } cases[] = {
        {"192.168.0.7:19813", true, "192.168.0.7", 19813, false},
        {"^db.example:20000", true, "db.example", 20000, true},
        {"host", true, "host", -1, false},
        {"[::1]:19813", true, "::1", 19813, false},
        {"fe80::1", true, "fe80::1", -1, false},
        {"host:0", false, "", -1, false},
        {"host:70000", false, "", -1, false},
        {"host:12a", false, "", -1, false},
        {"^", false, "", -1, true},
        {"", false, "", -1, false},
    };
    for (const Case& c : cases) {
        ZqServerAddressText parsed;
        EXPECT_EQ(ParseServerAddressText(VString(c.text), parsed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parsed.fHost, c.host) << c.text;
            EXPECT_EQ(parsed.fPort, c.port) << c.text;
            EXPECT_EQ(parsed.fSSL, c.ssl) << c.text;
        }
    }
}

TEST(ServerAddress, RecordsAreResolvedCopiedAndFreed)
{
    char* record = nullptr;
    ASSERT_EQ(findAddrComm(VString("^localhost"), &record, false, 19813), 0);
    EXPECT_EQ(GetServerAddressPort(record), 19813);
    EXPECT_TRUE(GetServerAddressSSL(record));
    EXPECT_FALSE(GetServerAddressHost(record).empty());
    char* copy = record;
    DuplicateFindAddrPtr(&copy);
    EXPECT_NE(copy, record);
    EXPECT_EQ(GetServerAddressHost(copy), GetServerAddressHost(record));
    freefindAddrPtr(record);
    freefindAddrPtr(copy);
    freefindAddrPtr(nullptr);
    EXPECT_EQ(findAddrComm(VString("host:bad"), &record, false), kErrBadServerAddress);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(findAddrComm(VString("no-such-host.invalid"), &record, false), kErrServerNotFound);
}

// The server port set at start reaches the addresses that name no port; a bad port is refused and
// changes nothing; the layer's end and a new start put its defaults back.
TEST(NetworkLayer, TheServerPortAndTimeOutAreTheLayersAndANewStartResetsThem)
{
    deinitcomm();
    ASSERT_EQ(initcommcode(), 0);
    int32_t port = 0;
    EXPECT_EQ(GetServerPortNumber(&port), 0);
    EXPECT_EQ(port, kDefaultServerPort);

    ASSERT_EQ(SetServerPortNumber(20001), 0);
    for (int32_t bad : {0, -1, 65536})
        EXPECT_EQ(SetServerPortNumber(bad), kErrBadServerAddress) << bad;
    EXPECT_EQ(GetServerPortNumber(), 20001);
    char* record = nullptr;
    ASSERT_EQ(findAddrComm(VString("127.0.0.1"), &record, false), 0);
    EXPECT_EQ(GetServerAddressPort(record), 20001);
    freefindAddrPtr(record);
    ASSERT_EQ(findAddrComm(VString("127.0.0.1:19900"), &record, false), 0);   // a port named wins
    EXPECT_EQ(GetServerAddressPort(record), 19900);
    freefindAddrPtr(record);

    struct { int32_t seconds, milliseconds; } timeOuts[] = {{60, 60000}, {5, 5000}, {0, 1000}, {-3, 1000}};
    for (const auto& t : timeOuts) {
        NC_SetTimeOut(t.seconds);
        EXPECT_EQ(NC_GetTimeOutMilliseconds(), t.milliseconds) << t.seconds;
    }

    // Started already: nothing changes. After the layer's end, a start brings the defaults back.
    initcommcode();
    EXPECT_EQ(GetServerPortNumber(), 20001);
    deinitcomm();
    initcommcode();
    EXPECT_EQ(GetServerPortNumber(), kDefaultServerPort);
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), kDefaultNetworkTimeOutSeconds * 1000);
}
