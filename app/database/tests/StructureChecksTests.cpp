// Orphans of tables that no longer exist: their entries cleared, their triggers made project methods
// under names of their own, and names that stay unique within the legacy length.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/database/ZqParameters.h"
#include "app/database/ZqStructureChecks.h"
#include "app/database/tests/TestStructure.h"
#include "platform/carbon/LegacyHandles.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

TEST(StructureChecks, EntriesOfMissingTablesBecomeOrphans)
{
    Handle record = nouvhandle(ZqParam::kMinSize, 0);
    ASSERT_NE(record, nullptr);
    ZqParam::SetMagic(record, ZqParam::kMagic);
    ASSERT_TRUE(ZqParam::SetTableCount(record, 12));
    for (sWORD table = 1; table <= 12; ++table)
        ASSERT_TRUE(ZqParam::SetTableIDs(record, table, 100 + table, 200 + table));
    ZqParam::SetTableIDs(record, 12, 0, 212);   // a table with a form list and no trigger

    // The engine has 10 tables, table 4 among them deleted.
    ZqOrphans orphans;
    ASSERT_TRUE(CollectOrphanTableEntries(record, 10, [](sWORD inTable) { return inTable != 4; }, orphans));
    EXPECT_EQ(ZqParam::GetTableCount(record), 10);
    EXPECT_EQ(orphans.fTriggers, (std::vector<sLONG>{104, 111}));
    EXPECT_EQ(orphans.fFormLists, (std::vector<sLONG>{204, 211, 212}));
    EXPECT_EQ(ZqParam::GetTriggerID(record, 4), 0);
    EXPECT_EQ(ZqParam::GetTableFormListID(record, 4), 0);
    EXPECT_EQ(ZqParam::GetTriggerID(record, 3), 103);   // existing tables keep theirs
    effhandle(&record);
}

TEST(StructureChecks, UniqueNamesFitTheLegacyLength)
{
    struct Case {
        const char* base;
        std::set<std::string> taken;
        const char* expected;
    } cases[] = {
        {"___Orphan___Input", {}, "___Orphan___Input"},
        {"___Orphan___Input", {"___Orphan___Input"}, "___Orphan___Input_1"},
        {"___Orphan___Input", {"___Orphan___Input", "___Orphan___Input_1"}, "___Orphan___Input_2"},
        // Long names are shortened before their suffix, so two of them stay apart.
        {"___Orphan___AVeryLongFormNameIndeed", {}, "___Orphan___AVeryLongFormNameIn"},
        {"___Orphan___AVeryLongFormNameIndeed", {"___Orphan___AVeryLongFormNameIn"}, "___Orphan___AVeryLongFormName_1"},
    };
    for (const Case& c : cases) {
        const VString name = MakeUniqueLegacyName(VString(c.base), [&](const VString& inName) {
            return c.taken.count(inName.ToUTF8()) > 0;
        });
        EXPECT_EQ(name.ToUTF8(), c.expected) << c.base;
        EXPECT_LE(name.GetLength(), kZqLegacyNameLength);
    }
    EXPECT_EQ(MakeOrphanFormName(VString("Input"), [](const VString&) { return false; }).ToUTF8(), "___Orphan___Input");
}

namespace {

class OrphanTriggers : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_orphans_"));
        fList.reset(LoadEmptyProjectMethodList(*this, fOwner, 1));
        ASSERT_NE(fList, nullptr);
    }
    void TearDown() override
    {
        fList.reset();
        DisposeStructure();
    }

    TestMethodListOwner fOwner;
    std::unique_ptr<VMethodList_resource> fList;
};

}  // namespace

TEST_F(OrphanTriggers, BecomeProjectMethodsUnderFreeNames)
{
    ZqOrphans orphans;
    orphans.fTriggers = {501, 502};
    ASSERT_TRUE(AdoptOrphanTriggers(*fList, orphans));
    EXPECT_TRUE(orphans.fTriggers.empty());
    EXPECT_EQ(fList->GetMethodIDFromName(VString("___Orphan___Trigger")), 501);
    EXPECT_EQ(fList->GetMethodIDFromName(VString("___Orphan___Trigger_1")), 502);
}
