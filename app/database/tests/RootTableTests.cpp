// The root table of a subtable.
#include <gtest/gtest.h>

#include "app/database/VZqDatabase_application.h"
#include "dbbinding/structure/VDBZqTableProxy.h"

// The root of a subtable is the table at the top of its owner chain, and only while a database
// application is open.
TEST(RootTable, TopOfTheOwnerChainWhileOpen)
{
    VDBZqTableProxy owners(static_cast<VZqDatabase*>(nullptr), nullptr);
    VDBZqTableProxy pets(static_cast<VZqDatabase*>(nullptr), nullptr);
    VDBZqTableProxy toys(static_cast<VZqDatabase*>(nullptr), nullptr);
    VDBZqTableProxy* petsOfOwners = pets._CreateSubTableProxy(&owners);
    ASSERT_NE(petsOfOwners, nullptr);
    VDBZqTableProxy* toysOfPets = toys._CreateSubTableProxy(petsOfOwners);
    ASSERT_NE(toysOfPets, nullptr);
    const uint8_t was = application.load();
    application.store(1);
    EXPECT_EQ(wFindRootTable(toysOfPets), &owners);
    EXPECT_EQ(wFindRootTable(petsOfOwners), &owners);
    EXPECT_EQ(wFindRootTable(&owners), &owners);
    EXPECT_EQ(wFindRootTable(nullptr), nullptr);
    application.store(0);
    EXPECT_EQ(wFindRootTable(toysOfPets), nullptr);
    application.store(was);
    delete toysOfPets;
    delete petsOfOwners;
}
