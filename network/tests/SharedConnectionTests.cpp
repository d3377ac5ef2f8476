// The shared connection is not closed under a thread that holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "network/VZqSharedConnection.h"
#include "network/tests/CountingConnection.h"

using namespace qov;

TEST(SharedConnection, CloseWaitsForTheHolder)
{
    std::atomic<int> alive{0};
    VZqSharedConnection shared;
    shared.Set(std::make_unique<CountingConnection>(&alive));
    IZqServerConnection* held = shared.Retain();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        shared.CloseAndDelete();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed);   // still in use: not freed
    EXPECT_EQ(alive, 1);
    VPtrStream reply;
    EXPECT_EQ(held->Send(1, nullptr, 0, reply), VE_OK);
    shared.Release(held);
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(shared.HasConnection());
    IZqServerConnection* none = shared.Retain();   // no connection left: null, and a pairing Release
    EXPECT_EQ(none, nullptr);
    shared.Release(none);
}
