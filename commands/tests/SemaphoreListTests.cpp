// The semaphores of a database: owners, clearing and the release of an ended process's.
#include <gtest/gtest.h>

#include "dbbinding/interface/VZqSemaphoreList.h"
#include "platform/fundo/strings/VString.h"

namespace {

TEST(SemaphoreList, AProcessReleasesOnlyItsOwn)
{
    VZqSemaphoreList* list = new VZqSemaphoreList;
    const qov::VString a("a"), b("b"), c("c");
    EXPECT_FALSE(list->Set(a, 1));
    EXPECT_TRUE(list->Set(a, 2));    // already set: process 1 keeps it
    EXPECT_FALSE(list->Clear(a, 2));
    EXPECT_FALSE(list->Set(b, 1));
    EXPECT_FALSE(list->Set(c, 2));

    list->AbortSemaphoresByOwner(1);
    EXPECT_FALSE(list->IsSet(a));
    EXPECT_FALSE(list->IsSet(b));
    EXPECT_TRUE(list->IsSet(c));
    EXPECT_TRUE(list->Clear(c, 2));
    EXPECT_FALSE(list->IsSet(c));
    list->Release();
}

}  // namespace
