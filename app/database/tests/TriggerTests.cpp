// The trigger of a table runs when the engine saves or deletes one of its records in a process of
// the database, and refuses the operation when it answers something other than 0.
#include <gtest/gtest.h>

#include <vector>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/tests/MethodTokens.h"
#include "app/database/tests/TempFolderTest.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/LanguageValue.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

constexpr sLONG kTriggerID = 900;
const uint8_t kSaved[] = "\x06vSaved";
const uint8_t kRefuse[] = "\x07vRefuse";

class Triggers : public TempFolderTest, protected HeadlessDialogRun {
protected:
    Triggers() : TempFolderTest("zq_triggers_") {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", fFolder.string().c_str(), 1);
        StartHeadlessRun();
        // Table T runs its trigger on saving a new record and on deleting one, not on saving an
        // existing one.
        VXMLParser::Init();
        VRefPtr<VValueBag> description(new VValueBag, false);
        ASSERT_EQ(LoadBagFromXML(VString("<base name=\"B\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" "
                                         "type=\"10\" limiting_length=\"20\"/><table_extra trigger_insert=\"true\" "
                                         "trigger_delete=\"true\"/></table></base>"),
                                 VString("base"), *description),
                  VE_OK);
        VXMLParser::DeInit();
        ASSERT_EQ(VZqDatabase_application::CreateFiles(*description, *File("B.zqs"), *File("B.zqd")), VE_OK);
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(VString((fFolder / "B.zqs").string()));
        parameters->SetDataPath(VString((fFolder / "B.zqd").string()));
        parameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
        fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
        ASSERT_NE(fDatabase, nullptr);
        ASSERT_NE(fDatabase->GetParam(), nullptr);
        ASSERT_TRUE(fDatabase->Init_LanguageContexts(GetCurrentZqTask()));
        fContext = fDatabase->GetProcessLanguageContext();
        ASSERT_NE(fContext, nullptr);
        SetLong(kSaved, 0);
        SetLong(kRefuse, 0);
    }
    void TearDown() override
    {
        fTable = nullptr;
        fBaseContext = nullptr;
        fEngineContext = nullptr;
        if (fDatabase != nullptr) {
            fDatabase->DeInit_LanguageContexts(GetCurrentZqTask());
            fDatabase->Release();
        }
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        StopHeadlessRun();
        ::unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }
    // Stores the trigger's code in the structure and names it in table 1's entry.
    void PutTrigger(const char* text)
    {
        std::vector<uint8_t> packed;
        ASSERT_NO_FATAL_FAILURE(PackMethodText(text, packed));
        ASSERT_FALSE(packed.empty());
        CPseudoResContainer* container = fDatabase->GetMethods()->GetResourceManager()->GetDBRes();
        ASSERT_EQ(container->AddResData(packed.data(), sLONG(packed.size()), kMethodTokensType, kTriggerID, nullptr,
                                        nullptr, true),
                  0);
        Handle param = fDatabase->GetParam();
        ASSERT_TRUE(ZqParam::SetTableIDs(param, 1, kTriggerID, ZqParam::GetTableFormListID(param, 1)));
    }
    void SetLong(const uint8_t* name, int32_t value)
    {
        champvar v;
        v.typ = kCV_LongInt;
        v.flags = 0;
        v.longint = value;
        ASSERT_EQ(fContext->SetVariable(1, name, 0, &v, 0), 0);
    }
    int32_t GetLong(const uint8_t* name)
    {
        const champvar* v = fContext->GetVariableValue(1, name, 0);
        if (v == nullptr)
            return -1;
        return v->typ == kCV_LongInt ? v->longint : v->typ == kCV_Real ? int32_t(v->real) : -1;
    }

    // Table 1 as the engine gives it to a context of its own.
    void OpenTable()
    {
        CDBZqBase* base = fDatabase->GetDBZqBase();
        fEngineContext = VRefPtr<CDBZqContext>(fDatabase->GetDBZqManager()->NewContext(nullptr, false), false);
        ASSERT_TRUE(fEngineContext);
        fBaseContext = VRefPtr<CDBZqBaseContext>(fEngineContext->NewBaseContext(base), false);
        fTable = VRefPtr<CDBZqTable>(base->RetainTable(1), false);
        ASSERT_TRUE(fTable);
    }

    VZqDatabase_application* fDatabase = nullptr;
    VDBLanguageContext* fContext = nullptr;
    VRefPtr<CDBZqContext> fEngineContext;
    VRefPtr<CDBZqBaseContext> fBaseContext;
    VRefPtr<CDBZqTable> fTable;
};

}  // namespace

TEST_F(Triggers, SavingAndDeletingRunTheTriggerOfTheirEventsAndANonZeroAnswerRefuses)
{
    PutTrigger("vSaved:=vSaved+1\r$0:=vRefuse");
    VDBZqTableProxy* table = fDatabase->GetCritHandle(1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), kTriggerID);
    const struct {
        uint8_t event;
        bool defined;
    } events[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}};
    for (const auto& e : events)
        EXPECT_EQ(fDatabase->IsTriggerDefined(table, e.event), e.defined) << int(e.event);

    ASSERT_NO_FATAL_FAILURE(OpenTable());
    CDBZqTable* engineTable = fTable.Get();
    CDBZqBaseContext* baseContext = fBaseContext.Get();
    VError err = VE_OK;
    VRefPtr<CDBZqRecord> record(engineTable->NewRecord(&err, baseContext), false);
    ASSERT_TRUE(record);
    record->SetFieldValue(1, VString("one"));
    ASSERT_EQ(record->Save(), VE_OK);
    EXPECT_EQ(GetLong(kSaved), 1);
    // Saving it again is the update event, which the table does not ask for.
    record->SetFieldValue(1, VString("two"));
    ASSERT_EQ(record->Save(), VE_OK);
    EXPECT_EQ(GetLong(kSaved), 1);

    // A trigger answering 1 refuses the new record: nothing is added.
    SetLong(kRefuse, 1);
    {
        StErrorContextInstaller quiet(false);
        VRefPtr<CDBZqRecord> refused(engineTable->NewRecord(&err, baseContext), false);
        refused->SetFieldValue(1, VString("three"));
        EXPECT_NE(refused->Save(), VE_OK);
    }
    EXPECT_EQ(GetLong(kSaved), 2);
    EXPECT_EQ(engineTable->CountRecords(baseContext), 1);
    // ... and the delete of the one there.
    const sLONG8 id = record->GetID();
    record = nullptr;
    {
        StErrorContextInstaller quiet(false);
        EXPECT_NE(engineTable->DeleteRecord(id, baseContext), VE_OK);
    }
    EXPECT_EQ(GetLong(kSaved), 3);
    EXPECT_EQ(engineTable->CountRecords(baseContext), 1);
    SetLong(kRefuse, 0);
    EXPECT_EQ(engineTable->DeleteRecord(id, baseContext), VE_OK);
    EXPECT_EQ(GetLong(kSaved), 4);
    EXPECT_EQ(engineTable->CountRecords(baseContext), 0);

    // Run directly for an event the table does not ask for: the pending error is cleared and
    // nothing runs.
    fContext->SetError(12);
    EXPECT_EQ(fDatabase->ExecuteTrigger(fContext, table, 2, -1, nullptr), 0);
    EXPECT_EQ(fContext->GetError(), 0);
    EXPECT_EQ(GetLong(kSaved), 4);
    // With every trigger disabled, the engine's saves run none.
    fDatabase->EnableAllTriggers(false);
    VRefPtr<CDBZqRecord> quiet(engineTable->NewRecord(&err, baseContext), false);
    quiet->SetFieldValue(1, VString("four"));
    ASSERT_EQ(quiet->Save(), VE_OK);
    EXPECT_EQ(GetLong(kSaved), 4);
    fDatabase->EnableAllTriggers(true);
}

TEST_F(Triggers, ATableWithoutTriggerMethodRunsNothing)
{
    // The flags alone do not make a trigger.
    VDBZqTableProxy* table = fDatabase->GetCritHandle(1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), 0);
    EXPECT_FALSE(fDatabase->IsTriggerDefined(table, 1));
    ASSERT_NO_FATAL_FAILURE(OpenTable());
    CDBZqTable* engineTable = fTable.Get();
    CDBZqBaseContext* baseContext = fBaseContext.Get();
    VError err = VE_OK;
    VRefPtr<CDBZqRecord> record(engineTable->NewRecord(&err, baseContext), false);
    record->SetFieldValue(1, VString("one"));
    EXPECT_EQ(record->Save(), VE_OK);
    EXPECT_EQ(GetLong(kSaved), 0);
}

TEST_F(Triggers, TheDesignEnvironmentRepairsAndDeletesATableTrigger)
{
    VDBZqTableProxy* table = fDatabase->GetCritHandle(1);
    ASSERT_NE(table, nullptr);
    CPseudoResContainer* container = fDatabase->GetMethods()->GetResourceManager()->GetDBRes();
    // No trigger is made from tokens: the table stays without one.
    EXPECT_EQ(fDatabase->CreateTriggerMethod(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(fDatabase->CreateTriggerMethod(table, nullptr, nullptr), 0);
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), 0);
    int32_t deletedID = -1;
    EXPECT_FALSE(fDatabase->DeleteTrigger(table, nullptr, &deletedID));
    EXPECT_EQ(deletedID, 0);

    // A trigger's code whose id the record lost is given back to its table.
    std::vector<uint8_t> packed;
    ASSERT_NO_FATAL_FAILURE(PackMethodText("vSaved:=vSaved+10", packed));
    ASSERT_EQ(container->AddResData(packed.data(), sLONG(packed.size()), kMethodTokensType, kTriggerID, nullptr,
                                    nullptr, true),
              0);
    EXPECT_FALSE(fDatabase->RepairTriggerMethodID(nullptr, kTriggerID));
    ASSERT_TRUE(fDatabase->RepairTriggerMethodID(table, kTriggerID));
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), kTriggerID);
    EXPECT_EQ(fDatabase->CreateTriggerMethod(table, nullptr, nullptr), kTriggerID);
    // Written: the structure's record names it.
    sWORD err = 0;
    Handle stored = container->GetRes(ZqParam::kType, 0, &err);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(ZqParam::GetTriggerID(stored, 1), kTriggerID);
    EXPECT_EQ(fDatabase->ExecuteTrigger(fContext, table, 1, -1, nullptr), 0);
    EXPECT_EQ(GetLong(kSaved), 10);

    // While another design user edits the method, nothing is deleted and no id is reported, but
    // compiled code is no longer valid.
    VZqParameters parameters(fDatabase->GetMethods()->GetResourceManager(), fDatabase->GetDBZqBase(), true);
    const uLONG stampBefore = parameters.GetSourceCodeStamp();
    VZqUserLock* held = fDatabase->GetUserLockManager()->AcquireMultipleObjects(
            "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", VString(), 0, nullptr,
            {{VZqUserLock::kMethod, kTriggerID}});
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(fDatabase->DeleteTrigger(table, nullptr, &deletedID));
    EXPECT_EQ(deletedID, 0);
    EXPECT_TRUE(container->FindID(kMethodTokensType, kTriggerID));
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), kTriggerID);
    EXPECT_NE(parameters.GetSourceCodeStamp(), stampBefore);
    VZqUserLockManager::Release(held);

    // Deleted: its code goes, its id is cleared, and nothing runs any more.
    ASSERT_TRUE(fDatabase->DeleteTrigger(table, nullptr, &deletedID));
    EXPECT_EQ(deletedID, kTriggerID);
    EXPECT_FALSE(container->FindID(kMethodTokensType, kTriggerID));
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), 0);
    EXPECT_EQ(ZqParam::GetTriggerID(container->GetRes(ZqParam::kType, 0, &err), 1), 0);
    EXPECT_EQ(fDatabase->ExecuteTrigger(fContext, table, 1, -1, nullptr), 0);
    EXPECT_EQ(GetLong(kSaved), 10);
    EXPECT_FALSE(fDatabase->DeleteTrigger(table, nullptr, &deletedID));
    EXPECT_EQ(deletedID, 0);
}
