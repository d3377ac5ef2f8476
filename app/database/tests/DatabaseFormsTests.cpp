// The forms of an open database on real structure files: the lists of the tables and of the
// project, a form found by its id, a form deleted with its resources, forms moved between tables,
// all as they read again once the database is reopened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/database/tests/NamingTexts.h"
#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/TestStructure.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormInfo.h"
#include "forms/context/VFormList_resource.h"
#include "language/text/LegacyInterface.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

constexpr OsType kForm = FourCC("FOZq"), kLayout = FourCC("LAYc"), kHelp = FourCC("FOHE"), kPrint = FourCC("PSZq"),
                 kTokens = FourCC("CCZq"), kTokensHelp = FourCC("CCHE");

class DatabaseForms : public testing::Test, protected TestStructure, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_dbforms_"));
        ::setenv("XDG_CONFIG_HOME", (fFolder / "home").string().c_str(), 1);
        StartHeadlessRun();
        SetZqStringLocalizer(&fTexts);
        ASSERT_TRUE(VXMLParser::Init());
        UpdateStructure(fBase, 1, "First");
        ASSERT_TRUE(SetNewBasePrefs(fContainer));
        CloseStructureAccess();
        Reopen();
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        VXMLParser::DeInit();
        SetZqStringLocalizer(nullptr);
        StopHeadlessRun();
        ::unsetenv("XDG_CONFIG_HOME");
        DisposeStructure();
    }
    // Adds a table of that number to the engine's structure.
    static void UpdateStructure(CDBZqBase* inBase, int inNumber, const char* inName)
    {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        const std::string xml = std::string("<base name=\"B\"><table name=\"") + inName + "\" id=\"" +
                                std::to_string(inNumber) + "\"><field name=\"G\" id=\"1\" type=\"10\"/></table></base>";
        ASSERT_EQ(LoadBagFromXML(VString(xml), VString("base"), *bag), VE_OK);
        ASSERT_EQ(inBase->UpdateFromDescription(*bag), VE_OK);
    }
    void AddTable(int inNumber, const char* inName)
    {
        UpdateStructure(fDatabase->GetDBZqBase(), inNumber, inName);
        fDatabase->SynchronizeFromDBZqStructure(false);
        ASSERT_NE(TableList(int16_t(inNumber)), nullptr);
    }
    // Opens the database as the application does (again, after closing it).
    void Reopen()
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(VString((fFolder / "Base.zqs").string()));
        parameters->SetDataPath(VString((fFolder / "Base.zqd").string()));
        parameters->SetDataFileOpeningMode(fs::exists(fFolder / "Base.zqd") ? VDatabaseStartupParameters::kDataOpenExisting
                                                                             : VDatabaseStartupParameters::kDataCreate);
        fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
        ASSERT_NE(fDatabase, nullptr);
        ASSERT_NE(TableList(1), nullptr);
    }
    CPseudoResContainer* Resources() { return fDatabase->GetStructureResources(); }
    VFormList_resource* TableList(int16_t inTable) { return fDatabase->GetTableFormList(fDatabase->GetCritHandle(inTable)); }
    // A form of the list with its stored description and companions, its method's tokens when it
    // has a method.
    void AddForm(VFormList_resource* inList, const char* inName, sLONG inID, sLONG inMethodID)
    {
        ASSERT_NE(inList, nullptr);
        ASSERT_TRUE(inList->AddForm(VString(inName), inID, inMethodID));
        const std::string json = std::string("{\"name\": \"") + inName + "\", \"objects\": []}";
        ASSERT_EQ(Resources()->AddResData(json.data(), sLONG(json.size()), kForm, inID, nullptr, nullptr, true), 0);
        for (OsType type : {kLayout, kHelp, kPrint})
            ASSERT_EQ(Resources()->AddResData("x", 1, type, inID, nullptr, nullptr, true), 0);
        if (inMethodID != 0)
            for (OsType type : {kTokens, kTokensHelp})
                ASSERT_EQ(Resources()->AddResData("t", 1, type, inMethodID, nullptr, nullptr, true), 0);
    }
    static std::vector<std::string> Names(const VFormList_resource* inList)
    {
        std::vector<std::string> names;
        if (inList != nullptr)
            for (const auto& form : inList->GetForms())
                names.push_back(form.fName.ToUTF8() + "=" + std::to_string(form.fID));
        return names;
    }
    uLONG SourceStamp()
    {
        return VZqParameters(fDatabase->GetMethods()->GetResourceManager(), fDatabase->GetDBZqBase(), true).GetSourceCodeStamp();
    }
    bool Stored(OsType inType, sLONG inID) { return Resources()->FindID(inType, inID); }

    DialogForms fForms;
    VZqDatabase_application* fDatabase = nullptr;
    NamingTexts fTexts;
};

}  // namespace

TEST_F(DatabaseForms, TheTablesAndTheProjectListTheirFormsAndAFormIsFoundByItsID)
{
    AddForm(TableList(1), "Input", 101, 0);
    AddForm(TableList(1), "Output", 102, 0);
    EXPECT_EQ(fDatabase->GetProjectFormList(false), nullptr);   // none yet
    VFormList_resource* project = fDatabase->GetProjectFormList(true);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(fDatabase->GetProjectFormList(false), project);
    AddForm(project, "Home", 201, 0);
    EXPECT_EQ(fDatabase->GetTableFormList(nullptr), nullptr);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "open" : "reopened");
        EXPECT_EQ(Names(TableList(1)), (std::vector<std::string>{"Input=101", "Output=102"}));
        EXPECT_EQ(Names(fDatabase->GetProjectFormList(false)), (std::vector<std::string>{"Home=201"}));
        struct Case {
            sLONG id;
            const char* name;
            int16_t table;
        } cases[] = {{102, "Output", 1}, {201, "Home", 0}, {999, nullptr, 0}};
        for (const Case& c : cases) {
            VRefPtr<VFormInfo> info(fDatabase->DoRetainFormInfoByID(c.id), VRefPtr<VFormInfo>::AdoptTag{});
            ASSERT_EQ(bool(info), c.name != nullptr) << c.id;
            if (!info)
                continue;
            EXPECT_EQ(info->GetName().ToUTF8(), c.name);
            EXPECT_EQ(info->GetTableNumber(), c.table);
            EXPECT_EQ(info->GetFormID(), c.id);
            EXPECT_EQ(info->GetLegacyRecord().size(), VFormList_resource::kEntrySize);
        }
        if (round == 0)
            Reopen();
    }
}

TEST_F(DatabaseForms, DeletingAFormRemovesItsEntryAndResourcesForGood)
{
    AddForm(TableList(1), "Input", 101, 501);
    AddForm(TableList(1), "Output", 102, 502);
    AddForm(fDatabase->GetProjectFormList(true), "Home", 201, 0);
    const uLONG stamp = SourceStamp();

    EXPECT_TRUE(fDatabase->DeleteForm(fDatabase->GetCritHandle(1), 101));
    EXPECT_NE(SourceStamp(), stamp);   // compiled code outdated
    // A form is deleted from the list it is in only.
    EXPECT_FALSE(fDatabase->DeleteForm(fDatabase->GetCritHandle(1), 101));
    EXPECT_FALSE(fDatabase->DeleteForm(nullptr, 102));
    EXPECT_TRUE(fDatabase->DeleteForm(nullptr, 201));

    Reopen();
    EXPECT_EQ(Names(TableList(1)), (std::vector<std::string>{"Output=102"}));
    EXPECT_EQ(Names(fDatabase->GetProjectFormList(false)), std::vector<std::string>{});
    for (OsType type : {kForm, kLayout, kHelp, kPrint}) {
        EXPECT_FALSE(Stored(type, 101));
        EXPECT_FALSE(Stored(type, 201));
        EXPECT_TRUE(Stored(type, 102));
    }
    for (OsType type : {kTokens, kTokensHelp}) {
        EXPECT_FALSE(Stored(type, 501));
        EXPECT_TRUE(Stored(type, 502));
    }
    VRefPtr<VFormInfo> gone(fDatabase->DoRetainFormInfoByID(101), VRefPtr<VFormInfo>::AdoptTag{});
    EXPECT_FALSE(gone);
}

TEST_F(DatabaseForms, MovedFormsKeepTheirEntriesAndANameTheTargetHasStays)
{
    AddTable(2, "Second");
    AddForm(TableList(1), "A", 101, 0);
    AddForm(TableList(1), "B", 102, 0);
    AddForm(TableList(1), "C", 103, 0);
    AddForm(TableList(2), "B", 202, 0);
    // A setting of form A the list does not read travels with it.
    std::vector<uint8_t> record = TableList(1)->GetForms()[0].fRecord;
    record[200] = 0x5A;
    ASSERT_TRUE(TableList(1)->Remove(101));
    ASSERT_TRUE(TableList(1)->AddFormWithLegacyInfo(101, record));

    EXPECT_TRUE(fDatabase->SetFormsTable({1, 1}, {101, 102}, 2));
    const std::string alert = "dialog attention mess0: [682/20]B";
    EXPECT_EQ(std::count(fTranscript.begin(), fTranscript.end(), alert), 1);

    // Forms already on the target move nowhere and nothing is said; a project form and a table
    // form go to the project.
    fTranscript.clear();
    EXPECT_FALSE(fDatabase->SetFormsTable({2, 2}, {202, 101}, 2));
    EXPECT_TRUE(fDatabase->SetFormsTable({1}, {103}, 0));
    EXPECT_TRUE(fTranscript.empty());

    Reopen();
    EXPECT_EQ(Names(TableList(1)), (std::vector<std::string>{"B=102"}));
    EXPECT_EQ(Names(TableList(2)), (std::vector<std::string>{"B=202", "A=101"}));
    EXPECT_EQ(Names(fDatabase->GetProjectFormList(false)), (std::vector<std::string>{"C=103"}));
    EXPECT_EQ(TableList(2)->GetForms()[1].fRecord[200], 0x5A);
    VRefPtr<VFormInfo> moved(fDatabase->DoRetainFormInfoByID(101), VRefPtr<VFormInfo>::AdoptTag{});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetTableNumber(), 2);
}

// Forms an older structure lists for conversion are looked at when the database opens: forms in
// the current layout and ids no list holds pass, the first form that does not read stays listed
// with those after it, until it reads.
TEST_F(DatabaseForms, TheFormsListedForConversionAreTakenUpAtOpening)
{
    constexpr OsType kToConvert = FourCC("FOV5");
    AddForm(TableList(1), "Current", 101, 0);
    AddForm(TableList(1), "Legacy", 102, 0);
    ASSERT_EQ(Resources()->AddResData("FORM\0\0\0\0", 8, kForm, 102, nullptr, nullptr, true), 0);
    const sLONG listed[] = {101, 999, 102, 101};
    ASSERT_EQ(Resources()->AddResData(listed, sizeof listed, kToConvert, 1, nullptr, nullptr, true), 0);
    auto stillListed = [this] {
        std::vector<sLONG> ids;
        VBlobWithPtr blob;
        if (Resources()->GetResBlob(kToConvert, 1, true, blob, nullptr) == 0)
            ids.assign(static_cast<const sLONG*>(blob.GetDataPtr()),
                       static_cast<const sLONG*>(blob.GetDataPtr()) + blob.GetSize() / sizeof(sLONG));
        return ids;
    };
    Reopen();
    EXPECT_EQ(stillListed(), (std::vector<sLONG>{102, 101}));

    const std::string json = "{\"name\": \"Legacy\", \"objects\": []}";
    ASSERT_EQ(Resources()->AddResData(json.data(), sLONG(json.size()), kForm, 102, nullptr, nullptr, true), 0);
    Reopen();
    EXPECT_TRUE(stillListed().empty());
    EXPECT_FALSE(Stored(kToConvert, 1));
}
