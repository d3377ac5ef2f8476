// Server address texts and records: host and port, IPv6 in brackets, "^" for TLS.
#include <gtest/gtest.h>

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
