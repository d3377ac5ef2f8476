// The table proxies follow the engine's structure: new tables get their form lists and owner in
// the parameters record, a table that cannot be installed is tried again, a removed table's forms
// become project forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/database/tests/OneTableDatabase.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormList_resource.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/values/VUUID.h"
#include "resources/resman/CPseudoResManager.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class TableSync : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_tablesync_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fDatabase = CreateAndOpenOneTableDatabase(fFolder / "Base.zqs");
        ASSERT_NE(fDatabase, nullptr);
        fResources = fDatabase->GetMethods()->GetResourceManager();
        fContainer = fResources->GetDBRes();
        ASSERT_NE(fContainer, nullptr);
        VXMLParser::Init();
    }
    void TearDown() override
    {
        VXMLParser::DeInit();
        if (fDatabase != nullptr)
            fDatabase->Release();
        fs::remove_all(fFolder);
    }

    // A sound parameters record describing table 1 with that form list and trigger.
    void WriteRecord(sLONG inProjectList, sLONG inTableList, sLONG inTrigger)
    {
        Handle record = nouvhandle(ZqParam::kMinSize, 0);
        ZqParam::SetMagic(record, ZqParam::kMagic);
        ZqParam::SetVersion(record, 24);
        ZqParam::SetProjectFormListID(record, inProjectList);
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 1, inTrigger, inTableList));
        ASSERT_EQ(fContainer->AddResData(*record, GetHandleSize(record), ZqParam::kType, 0, nullptr, nullptr, true), 0);
        effhandle(record);
    }
    Handle ReadRecord()
    {
        fParameters = std::make_unique<VZqParameters>(fResources, fDatabase->GetDBZqBase(), true);
        fParameters->ReloadParam();
        return fParameters->GetParam();
    }
    void AddEngineTable(int inNumber, const char* inName)
    {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        const std::string xml = std::string("<base name=\"B\"><table name=\"") + inName + "\" id=\"" +
                                std::to_string(inNumber) + "\"><field name=\"G\" id=\"1\" type=\"10\"/></table></base>";
        ASSERT_EQ(LoadBagFromXML(VString(xml), VString("base"), *bag), VE_OK);
        ASSERT_EQ(fDatabase->GetDBZqBase()->UpdateFromDescription(*bag), VE_OK);
    }
    sLONG SourceStamp() { return sLONG(VZqParameters(fResources, fDatabase->GetDBZqBase(), true).GetSourceCodeStamp()); }

    fs::path fFolder;
    VZqDatabase_application* fDatabase = nullptr;
    CPseudoResManager* fResources = nullptr;
    CPseudoResContainer* fContainer = nullptr;
    std::unique_ptr<VZqParameters> fParameters;
};

}  // namespace

TEST_F(TableSync, NewTablesGetFormListsAndAFailedOneIsTriedAgain)
{
    WriteRecord(0, 0, 0);
    VDBZqTableProxy* first = fDatabase->GetCritHandle(1);
    bool changed = true;
    fDatabase->SynchronizeFromDBZqStructure(false, &changed);
    EXPECT_FALSE(changed);
    fDatabase->SynchronizeFromDBZqStructure(true, &changed);   // re-read, though nothing changed
    EXPECT_FALSE(changed);
    EXPECT_EQ(fDatabase->GetCritHandle(1), first);
    const sLONG sourceStamp = SourceStamp();

    // Table 2's entry names a list that is not there: no proxy, and the stamp stays behind.
    Handle record = ReadRecord();
    ASSERT_TRUE(ZqParam::SetTableIDs(record, 2, 0, 999));
    fParameters->_WriteParam();
    const int32_t before = fDatabase->GetStructureStamp();
    AddEngineTable(2, "Second");
    fDatabase->SynchronizeFromDBZqStructure(false, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(fDatabase->GetCritHandle(2), nullptr);
    EXPECT_EQ(fDatabase->GetStructureStamp(), before);

    // Once the list exists the next synchronisation installs the table, without being forced.
    VRefPtr<VFormList_resource> made(VFormList_resource::CreateNewTableFormList(fContainer), VRefPtr<VFormList_resource>::AdoptTag{});
    ASSERT_TRUE(made);
    std::vector<uint8_t> empty(VFormList_resource::kHeaderSize + VFormList_resource::kEntrySize, 0);
    ASSERT_EQ(fContainer->AddResData(empty.data(), sLONG(empty.size()), VFormList_resource::kTableFormListType, 999, nullptr,
                                     nullptr, true), 0);
    fDatabase->SynchronizeFromDBZqStructure(false, &changed);
    ASSERT_NE(fDatabase->GetCritHandle(2), nullptr);
    auto* second = dynamic_cast<VFormList_resource*>(fDatabase->GetCritHandle(2)->GetFormList());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetResourceID(), 999);
    EXPECT_EQ(fDatabase->GetStructureStamp(), fDatabase->GetDBZqBase()->GetStructureStamp());

    // A table the record does not describe: the record grows, the owner is the user (1 without
    // login), a new empty list is made.
    AddEngineTable(5, "Fifth");
    fDatabase->SynchronizeFromDBZqStructure(false, &changed);
    VDBZqTableProxy* fifth = fDatabase->GetCritHandle(5);
    ASSERT_NE(fifth, nullptr);
    record = ReadRecord();
    EXPECT_EQ(ZqParam::GetTableCount(record), 5);
    EXPECT_EQ(GetHandleSize(record), ZqParam::kMinSize + 5 * ZqParam::kTableEntrySize);
    EXPECT_EQ(ZqParam::GetTableOwnerID(record, 5), 1);
    auto* fifthList = dynamic_cast<VFormList_resource*>(fifth->GetFormList());
    ASSERT_NE(fifthList, nullptr);
    EXPECT_EQ(ZqParam::GetTableFormListID(record, 5), fifthList->GetResourceID());
    EXPECT_EQ(fContainer->GetResSize(VFormList_resource::kTableFormListType, fifthList->GetResourceID()), 294);
    EXPECT_EQ(fDatabase->GetCritHandle(4), nullptr);
    // Only added tables: compiled code stays valid.
    EXPECT_EQ(SourceStamp(), sourceStamp);
}

TEST_F(TableSync, ARemovedTablesFormsBecomeProjectFormsAndItsTriggerGoes)
{
    VRefPtr<VFormList_resource> project(VFormList_resource::CreateNewTableFormList(fContainer), VRefPtr<VFormList_resource>::AdoptTag{});
    VRefPtr<VFormList_resource> table(VFormList_resource::CreateNewTableFormList(fContainer), VRefPtr<VFormList_resource>::AdoptTag{});
    ASSERT_TRUE(project && table);
    ASSERT_TRUE(project->AddForm(VString("About"), 3, 0));
    ASSERT_TRUE(table->AddForm(VString("Input"), 5, 51));
    const char tokens[] = "tokens";
    ASSERT_EQ(fContainer->AddResData(tokens, 6, FourCC("CCZq"), 77, nullptr, nullptr, true), 0);
    WriteRecord(project->GetResourceID(), table->GetResourceID(), 77);
    // The table's proxy as an opening installs it, with its list.
    fDatabase->GetCritHandle(1)->SetFormList(table.Get());

    VUUID id;
    CDBZqTable* engineTable = fDatabase->GetCritHandle(1)->RetainDBZqTable();
    engineTable->GetUUID(id);
    engineTable->Release();
    std::vector<VRefPtr<IRefCountable>> toRelease;
    fDatabase->_RemoveTable(id, &toRelease);

    EXPECT_EQ(fDatabase->GetCritHandle(1), nullptr);
    VRefPtr<VFormList_resource> reloaded(VFormList_resource::LoadTableFormList(fContainer, project->GetResourceID()),
                                         VRefPtr<VFormList_resource>::AdoptTag{});
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->GetForms().size(), 2u);
    EXPECT_EQ(reloaded->GetFormIDFromName(VString("Input")), 5);
    EXPECT_EQ(reloaded->GetForms()[1].fMethodID, 51);
    EXPECT_FALSE(fContainer->FindID(VFormList_resource::kTableFormListType, table->GetResourceID()));
    EXPECT_FALSE(fContainer->FindID(FourCC("CCZq"), 77));
    Handle record = ReadRecord();
    EXPECT_EQ(ZqParam::GetTableFormListID(record, 1), 0);
    EXPECT_EQ(ZqParam::GetTriggerID(record, 1), 0);
    // Removing it again finds nothing.
    fDatabase->_RemoveTable(id, &toRelease);
}
