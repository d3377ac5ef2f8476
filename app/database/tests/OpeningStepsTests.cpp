// What an opened database gets from its opening steps: its database method list, settings,
// user preferences, file-system names, components, common texts and form geometry files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "plugins/VZqPluginList.h"
#include "app/database/ZqStructureFiles.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "app/database/tests/TestStructure.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "commands/StructureFileCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/description/VZqFormDescription.h"
#include "language/syntax/VZqConstant.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "language/interpreter/ZqErrors.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class OpeningSteps : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_opening_"));
        fHome = fFolder / "home";
        fs::create_directories(fHome);
        ::setenv("XDG_CONFIG_HOME", fHome.string().c_str(), 1);
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        ::unsetenv("XDG_CONFIG_HOME");
        DisposeStructure();
    }
    // Closes the test's own access to the structure and opens it as the database.
    VZqDatabase_application* OpenDatabase(const fs::path& inData = fs::path())
    {
        CloseStructureAccess();
        VRefPtr<VFile> data;
        if (!inData.empty()) {
            fs::create_directories(inData.parent_path());
            data = VRefPtr<VFile>(new VFile(VString(inData.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
            CDBZqBase* base = fEngine->OpenBase(*fFile, 0, true, nullptr);
            if (base != nullptr) {
                base->CreateDataFile(*data, 0);
                base->Close();
                base->Release();
            }
        }
        VError err = VE_OK;
        fDatabase = VZqDatabase_application::Open(*fFile, data.Get(), &err);
        EXPECT_NE(fDatabase, nullptr) << ERRCODE_FROM_VERROR(err);
        return fDatabase;
    }
    // A structure file of its own at the path (its folders made).
    void MakeStructureAt(const fs::path& inPath)
    {
        fs::create_directories(inPath.parent_path());
        VRefPtr<VFile> file(new VFile(VString(inPath.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        CDBZqBase* base = fEngine->CreateBase(*file, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(base, nullptr) << inPath;
        {
            // A structure the program made: with its parameters record.
            CPseudoResManager resources;
            CPseudoResDBZq* container = resources.OpenDBZq(file.Get(), base, false);
            ASSERT_NE(container, nullptr);
            SetNewBasePrefs(container);
            container->Close(true);
        }
        base->Close();
        base->Release();
    }

    fs::path fHome;
    VZqDatabase_application* fDatabase = nullptr;
};

TEST_F(OpeningSteps, DatabaseMethodListFromItsResource)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;   // the resource, absent when empty
        std::vector<int32_t> slots;   // ids of slots 1, 2, ...
        int32_t lookedUp;
        int16_t index;
    };
    const std::vector<Case> cases = {
            {"no resource", {}, {0, 0}, 7, 0},
            {"six bytes give one slot", {7, 0, 0, 0, 9, 9}, {7, 0}, 7, 1},
            {"an id listed twice gives its first slot", {0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0}, {0, 5, 5, 0}, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (fDatabase != nullptr) {
            fDatabase->Release();
            fDatabase = nullptr;
            DisposeStructure();
            ASSERT_TRUE(CreateStructure("zq_opening_"));
        }
        if (!c.bytes.empty())
            ASSERT_EQ(fContainer->AddResData(c.bytes.data(), sLONG(c.bytes.size()), FourCC("DBPR"), 0, nullptr, nullptr,
                                             true), 0);
        ASSERT_NE(OpenDatabase(), nullptr);
        for (size_t slot = 0; slot < c.slots.size(); ++slot) {
            EXPECT_EQ(fDatabase->GetDatabaseMethodID(int16_t(slot + 1)), c.slots[slot]) << "slot " << slot + 1;
            EXPECT_EQ(fDatabase->IsDatabaseMethodDefined(int16_t(slot + 1)), c.slots[slot] != 0);
        }
        EXPECT_EQ(fDatabase->GetDatabaseMethodIndex(c.lookedUp), c.index);
        EXPECT_EQ(fDatabase->GetDatabaseMethodID(0), 0);
        EXPECT_EQ(fDatabase->GetDatabaseMethodID(17), 0);
    }
}

TEST_F(OpeningSteps, SettingsOfTheStructureWithTheUsersOverThem)
{
    // Without a settings resource every setting is at its default, and no user settings are made.
    ASSERT_NE(OpenDatabase(), nullptr);
    ASSERT_NE(fDatabase->GetSettings(), nullptr);
    EXPECT_EQ(fDatabase->GetSettings(), fDatabase->GetStructureSettings());
    EXPECT_FALSE(fDatabase->GetSettings()->GetValue(SettingsDatabaseMisc::allow_user_settings));
    EXPECT_FALSE(fs::exists(fFolder / "Preferences"));
    fDatabase->Release();
    fDatabase = nullptr;

    // A structure allowing user settings gets the user's file, which takes precedence.
    fBase = fEngine->OpenBase(*fFile, 0, true, nullptr);
    ASSERT_NE(fBase, nullptr);
    fContainer = fManager.OpenDBZq(fFile, fBase, false);
    ASSERT_NE(fContainer, nullptr);
    VRefPtr<VPreferences> structure(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    structure->SetValue(SettingsDatabaseMisc::allow_user_settings, true);
    structure->SetValue(SettingsDatabaseMisc::unicode_mode, false);
    VRefPtr<VValueBag> bag(structure->RetainOwnBag(), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(fContainer, *bag));
    ASSERT_NE(OpenDatabase(), nullptr);
    VPreferences* effective = fDatabase->GetSettings();
    ASSERT_NE(effective, nullptr);
    EXPECT_NE(effective, fDatabase->GetStructureSettings());
    EXPECT_FALSE(effective->GetValue(SettingsDatabaseMisc::unicode_mode));   // from the structure
    effective->SetValue(SettingsDatabaseMisc::unicode_mode, true);
    EXPECT_EQ(effective->Flush(true), VE_OK);
    EXPECT_TRUE(fs::exists(fFolder / "Preferences" / "settings.ZqSettings"));
    EXPECT_FALSE(fDatabase->GetStructureSettings()->GetValue(SettingsDatabaseMisc::unicode_mode));
}

TEST_F(OpeningSteps, UserPreferencesTakeTheOlderFileWhenOnlyItExists)
{
    const fs::path folder = fHome / "Zq" / "Base";
    fs::create_directories(folder);
    VRefPtr<VPreferences> older(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    {
        VRefPtr<VFile> file(new VFile(VString((folder / "preferences.ZqPreferences").string().c_str()), FPS_POSIX),
                            VRefPtr<VFile>::AdoptTag{});
        VRefPtr<VPreferences> written(VPreferences::Create(file.Get()), VRefPtr<VPreferences>::AdoptTag{});
        written->SetValue(SettingsDatabaseMisc::quicktime_support, true);
        ASSERT_EQ(written->Flush(true), VE_OK);
    }
    ASSERT_NE(OpenDatabase(), nullptr);
    ASSERT_NE(fDatabase->GetUserPreferences(), nullptr);
    EXPECT_TRUE(fs::exists(folder / "preferences v15.ZqPreferences"));
    EXPECT_TRUE(fDatabase->GetUserPreferences()->GetValue(SettingsDatabaseMisc::quicktime_support));
}

TEST_F(OpeningSteps, FileSystemNamesOnlyForTheFoldersTheDatabaseHas)
{
    ASSERT_NE(OpenDatabase(fFolder / "data" / "Base.zqd"), nullptr);
    auto path = [this](const char* name) {
        VRefPtr<VFolder> folder(fDatabase->RetainFileSystemFolder(VString(name)), VRefPtr<VFolder>::AdoptTag{});
        return folder ? fs::path(folder->GetPath().GetPath(FPS_POSIX).ToUTF8()).lexically_normal() : fs::path();
    };
    EXPECT_EQ(path("PROJECT"), (fFolder / "").lexically_normal());
    EXPECT_EQ(path("DATA"), (fFolder / "data" / "").lexically_normal());
    EXPECT_TRUE(path("RESOURCES").empty());   // no Resources folder beside the structure

    fDatabase->Release();
    fDatabase = nullptr;
    fs::create_directories(fFolder / "Resources");
    ASSERT_NE(OpenDatabase(), nullptr);
    EXPECT_EQ(path("RESOURCES"), (fFolder / "Resources" / "").lexically_normal());
    EXPECT_TRUE(path("DATA").empty());
}

TEST_F(OpeningSteps, APlugInsDialogsLoadTheComponentsOfItsInternalComponentsFolder)
{
    const fs::path bundle = fFolder / "Charts.bundle";
    const fs::path components = bundle / "Contents" / "Resources" / "Internal Components";
    MakeStructureAt(components / "Comp.ZqB");
    MakeStructureAt(components / "Comp.zqbase" / "Comp.ZqB");
    std::ofstream(components / "Broken.ZqB") << "not a structure";
    VZqPlugin plugIn(15001, VString("Charts"), VString(), true);
    plugIn.SetPath(VFilePath(VString((bundle.string() + "/").c_str()), FPS_POSIX));

    StErrorContextInstaller errors(true, true);
    VErrorContext* context = VErrorTaskContext::GetCurrent().GetLastContext();
    VRefPtr<VZqDatabase_dialzq> dialogs(VZqDatabase_dialzq::OpenForPlugin(&plugIn),
                                        VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(dialogs);
    ASSERT_EQ(dialogs->CountComponents(), 1);
    auto* component = static_cast<VZqDatabase_application*>(dialogs->GetComponent(1));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(dialogs->GetComponent(2), nullptr);
    VString name;
    component->GetName(name, false);
    EXPECT_EQ(name.ToUTF8(), "Comp");   // known as a component: without extension
    EXPECT_EQ(component->GetHostDatabase(), static_cast<IZqFolderDatabase*>(dialogs.Get()));
    EXPECT_EQ(dialogs->GetNthComponent(1), static_cast<IMethodListDatabase*>(component->GetMethods()));
    // A context of the dialogs has one of the component beside it.
    VRefPtr<VDBLanguageContext> language(dialogs->CreateLanguageContext(nullptr, nullptr),
                                         VRefPtr<VDBLanguageContext>::AdoptTag{});
    ASSERT_TRUE(language);
    VDBLanguageContext* beside = language->GetComponentContext(1);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->GetDatabase(), component);
    EXPECT_EQ(language->GetLanguageContextForDatabase(component), beside);
    // The broken file and the clashing package are told, the rest loads.
    ASSERT_EQ(context->GetErrorCount(), 2);
    EXPECT_EQ(context->GetErrorByIndex(1)->GetError(), MakeZqError(-10510));
    EXPECT_EQ(context->GetErrorByIndex(2)->GetError(), MAKE_VERROR(FourCC("zqcm"), 11));
    context->Flush();
}

TEST_F(OpeningSteps, ComponentsLoadOncePerNameAndRefuseClashes)
{
    const fs::path components = fFolder / "Components";
    MakeStructureAt(components / "Comp.ZqB");
    MakeStructureAt(components / "Comp.zqbase" / "Comp.ZqB");
    MakeStructureAt(components / "Tools.zqbase" / "Tools.ZqB");
    fs::create_directories(components / "Other.zqbase");   // a package without a structure
    std::ofstream(components / "Broken.ZqB") << "not a structure";
    ASSERT_NE(OpenDatabase(), nullptr);
    ASSERT_EQ(fDatabase->CountComponents(), 0);

    StErrorContextInstaller errors(true, true);
    VErrorContext* context = VErrorTaskContext::GetCurrent().GetLastContext();
    fDatabase->_LoadComponents(kZqFolder_DatabaseComponents);
    ASSERT_EQ(fDatabase->CountComponents(), 2);
    VString name;
    fDatabase->GetComponent(1)->GetName(name, false);
    EXPECT_EQ(name.ToUTF8(), "Comp");   // a component's name never has the extension
    EXPECT_EQ(fs::path(fDatabase->GetComponent(1)->GetStructureFile()->GetPath().GetPath(FPS_POSIX).ToUTF8()),
              components / "Comp.ZqB");   // the plain file is met first, the package refused
    fDatabase->GetComponent(2)->GetName(name, true);
    EXPECT_EQ(name.ToUTF8(), "Tools");
    ASSERT_EQ(context->GetErrorCount(), 2);
    VErrorBase* broken = context->GetErrorByIndex(1);
    EXPECT_EQ(broken->GetError(), MakeZqError(-10510));
    VString value;
    broken->GetBag().GetString("component_name", value);
    EXPECT_EQ(value.ToUTF8(), "Broken.ZqB");
    VErrorBase* clash = context->GetErrorByIndex(2);
    EXPECT_EQ(clash->GetError(), MAKE_VERROR(FourCC("zqcm"), 11));
    clash->GetBag().GetString("db_name", value);
    EXPECT_EQ(value.ToUTF8(), "Comp");
    context->Flush();

    // The same name from another folder kind is refused without an error; the database's own
    // structure counts as present; the same file again clashes with itself.
    VRefPtr<VFile> again(new VFile(VString((components / "Comp.ZqB").string().c_str()), FPS_POSIX),
                         VRefPtr<VFile>::AdoptTag{});
    EXPECT_FALSE(fDatabase->_LoadOneComponent(kZqFolder_ApplicationComponents, again.Get()));
    EXPECT_TRUE(context->IsEmpty());
    EXPECT_TRUE(fDatabase->_LoadOneComponent(kZqFolder_DatabaseComponents, fDatabase->GetStructureFile()));
    EXPECT_FALSE(fDatabase->_LoadOneComponent(kZqFolder_DatabaseComponents, again.Get()));
    EXPECT_EQ(context->GetErrorCount(), 1);
    EXPECT_EQ(fDatabase->CountComponents(), 2);

    fDatabase->_UnloadComponents();
    EXPECT_EQ(fDatabase->CountComponents(), 0);
}

TEST_F(OpeningSteps, GeometryFilesOfProjectAndTableForms)
{
    // The table "Invoices" of a structure description.
    fContainer->Close(true);
    fContainer = nullptr;
    fBase->Close();
    fBase->Release();
    fBase = nullptr;
    fs::remove(fFolder / "Base.zqs");
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    description->SetString(DBZqBagKeys::name, VString("Base"));
    VRefPtr<VValueBag> table(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    table->SetString(DBZqBagKeys::name, VString("Invoices"));
    description->AddElement(DBZqBagKeys::table, table.Get());
    fBase = fEngine->CreateBase(*fFile, 0, nullptr, description.Get(), nullptr);
    ASSERT_NE(fBase, nullptr);
    ASSERT_NE(OpenDatabase(), nullptr);

    const fs::path bounds = fHome / "Zq" / "Zq Window Bounds v17";
    struct Case {
        VDBZqTableProxy* table;
        const char* form;
        fs::path expected;
    };
    const Case cases[] = {
            {fDatabase->GetCritHandle(1), "Input", bounds / "[tableForm]Invoices" / "Input.json"},
            {nullptr, "A/B: list", bounds / "[projectForm]" / "A%2FB%3A list.json"},
    };
    for (const Case& c : cases) {
        VRefPtr<VFile> file(fDatabase->RetainUserGeometryFileForForm(c.table, VString(c.form)),
                            VRefPtr<VFile>::AdoptTag{});
        ASSERT_TRUE(file) << c.form;
        EXPECT_EQ(fs::path(file->GetPath().GetPath(FPS_POSIX).ToUTF8()), c.expected);
        EXPECT_FALSE(fs::exists(c.expected.parent_path()));   // the sub-folder is not made
    }
    EXPECT_TRUE(fs::is_directory(bounds));
}

TEST_F(OpeningSteps, CommonTextsOfTheApplicationReachTheDatabase)
{
    // The application's resources folder of this test program, with the English common texts.
    VRefPtr<VFolder> existing(RetainZqFolder(kZqFolder_ApplicationResources, false, nullptr),
                              VRefPtr<VFolder>::AdoptTag{});
    const bool made = !existing;
    VRefPtr<VFolder> resources(RetainZqFolder(kZqFolder_ApplicationResources, true, nullptr),
                               VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(resources);
    const fs::path language = fs::path(resources->GetPath().GetPath(FPS_POSIX).ToUTF8()) / "en.lproj";
    fs::create_directories(language);
    std::ofstream(language / "Commonen.xlf")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
               "<file original=\"Common\" source-language=\"en\" datatype=\"plaintext\"><body>\n"
               "<trans-unit id=\"1\" resname=\"common_greeting\"><source>Hello</source><target>Hello</target>"
               "</trans-unit>\n</body></file></xliff>\n";
    ASSERT_NE(OpenDatabase(), nullptr);
    VString text;
    ASSERT_NE(fDatabase->GetLocalizer(), nullptr);
    EXPECT_TRUE(fDatabase->GetLocalizer()->LocalizeStringWithKey(VString("common_greeting"), text));
    EXPECT_EQ(text.ToUTF8(), "Hello");
    if (made)
        fs::remove_all(fs::path(resources->GetPath().GetPath(FPS_POSIX).ToUTF8()).parent_path().parent_path());
    else
        fs::remove(language / "Commonen.xlf");
}

}  // namespace

namespace {

TEST_F(OpeningSteps, FormsLoadFromTheStructureForTheRuntime)
{
    const std::string json = R"({"name": "Input", "objects": [{"name": "bOK", "kind": "button", "action": "accept"}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 5, nullptr, nullptr, true), 0);
    const char layout[] = "FORM\0\0\0\1";
    ASSERT_EQ(fContainer->AddResData(layout, 8, FourCC("FOZq"), 6, nullptr, nullptr, true), 0);
    ASSERT_NE(OpenDatabase(), nullptr);
    struct Case {
        int32_t id;
        int16_t result;
    };
    for (const Case& c : {Case{5, 0}, Case{6, -5}, Case{7, -5}, Case{0, -5}}) {
        VZqFormDescription* form = reinterpret_cast<VZqFormDescription*>(1);
        EXPECT_EQ(fDatabase->LoadFormForRuntime(nullptr, c.id, 0, &form), c.result) << c.id;
        EXPECT_EQ(form != nullptr, c.result == 0) << c.id;
        if (form != nullptr) {
            EXPECT_EQ(form->GetName().ToUTF8(), "Input");
            form->Release();
        }
    }
}

}  // namespace

namespace {

TEST_F(OpeningSteps, ConstantsOfTheDatabaseTextsWhileItIsOpen)
{
    const fs::path language = fFolder / "Resources" / "en.lproj";
    fs::create_directories(language);
    std::ofstream(language / "constants.xlf")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"c\" "
               "source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>"
               "<group resname=\"Shop constants\" restype=\"x-ZqK#\" qz:groupID=\"15001\">"
               "<trans-unit id=\"1\" qz:value=\"42:L\"><source>Shop_Answer</source><target>Shop_Answer</target>"
               "</trans-unit></group></body></file></xliff>\n";
    ASSERT_NE(OpenDatabase(), nullptr);
    ASSERT_NE(fDatabase->GetConstants(), nullptr);
    const VValueSingle* value = VZqConstantsManager::Get()->GetValue(VString("Shop_Answer"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetLong(), 42);
    fDatabase->Release();
    fDatabase = nullptr;
    EXPECT_EQ(VZqConstantsManager::Get()->GetValue(VString("Shop_Answer")), nullptr);
}

}  // namespace

namespace {

TEST_F(OpeningSteps, AStructureOpenedToRebuildItselfSaysSo)
{
    ASSERT_NE(OpenDatabase(), nullptr);
    EXPECT_FALSE(fDatabase->IsStructureFileOpener());
    fDatabase->Release();
    fDatabase = nullptr;
    fBase = fEngine->OpenBase(*fFile, 0, true, nullptr);
    ASSERT_NE(fBase, nullptr);
    VRefPtr<VValueBag> properties(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    properties->SetBool(DBZqBagKeys::structure_opener, true);
    ASSERT_EQ(fBase->SetExtraProperties(properties.Get()), VE_OK);
    ASSERT_NE(OpenDatabase(), nullptr);
    EXPECT_TRUE(fDatabase->IsStructureFileOpener());
}

}  // namespace

namespace {

TEST_F(OpeningSteps, OnlyAStructureOpenerCanGenerateAStructureFromData)
{
    const VString patchName("$GENERATE STRUCTURE FROM DATA");
    ASSERT_NE(OpenDatabase(), nullptr);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(patchName), nullptr);
    fDatabase->Release();
    fDatabase = nullptr;
    CDBZqBase* base = fEngine->OpenBase(*fFile, 0, true, nullptr);
    ASSERT_NE(base, nullptr);
    VRefPtr<VValueBag> properties(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    properties->SetBool(DBZqBagKeys::structure_opener, true);
    ASSERT_EQ(base->SetExtraProperties(properties.Get()), VE_OK);
    base->Close();
    base->Release();
    ASSERT_NE(OpenDatabase(), nullptr);
    EXPECT_EQ(fDatabase->GetProjectMethodPatch(patchName), &do_RebuildMissingStructure);
}

}  // namespace
