// Settings services: window positions, the flush delay text, the compatibility list, the
// structure's settings resource and the legacy shortcuts record.
//
// The golden files data/DBSt.bin and data/shortcuts.bin pin the settings resource and the legacy
// shortcuts record. After a deliberate change, regenerate them with
//   ZQ_REGENERATE_GOLDEN=1 ctest --test-dir build -R SettingsGolden
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/prefs/keys/IUPrefsKeys.h"
#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsInterfaceMiscKeys.h"
#include "app/prefs/keys/SettingsShorcutsKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/pictor/VGraphicTypes.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

using Bytes = std::vector<char>;

std::filesystem::path SettingsDataFolder()
{
    if (const char* resources = std::getenv("RESOURCES_PATH"))
        return std::filesystem::path(resources);
    return std::filesystem::path(__FILE__).parent_path() / "data";
}

void SettingsCheckGolden(const char* inName, const Bytes& inBytes)
{
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream out(std::filesystem::path(__FILE__).parent_path() / "data" / inName, std::ios::binary);
        out.write(inBytes.data(), std::streamsize(inBytes.size()));
        return;
    }
    std::ifstream in(SettingsDataFolder() / inName, std::ios::binary);
    Bytes golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(golden.empty()) << "missing golden file " << inName;
    EXPECT_EQ(inBytes, golden) << inName;
}

VRefPtr<VPreferences> NewPrefs()
{
    return VRefPtr<VPreferences>(VPreferences::Create(), false);
}

sLONG WindowCount(VPreferences* inPrefs)
{
    VRefPtr<VValueBag> windows(inPrefs->RetainBag(VString("internal_prefs_zq/windows")), false);
    return windows ? sLONG(windows->GetElementsCount(IUPrefs::WindowsPos::window)) : 0;
}

TEST(SettingsWindowsPos, SavedTwiceUnderOneNameLeavesOneElement)
{
    auto prefs = NewPrefs();
    IUPrefs::WindowsPos::Set(prefs.Get(), VString("Explorer"), VRect(10, 20, 300, 200), false, 0, 0);
    IUPrefs::WindowsPos::Set(prefs.Get(), VString("Other"), VRect(1, 2, 3, 4), false, 0, 0);
    IUPrefs::WindowsPos::Set(prefs.Get(), VString("Explorer"), VRect(15, 25, 400, 250), true, 10.7f, 20.2f);
    EXPECT_EQ(WindowCount(prefs.Get()), 2);

    VRect rect;
    bool maximized = false;
    float x = -1, y = -1;
    ASSERT_TRUE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("Explorer"), rect, &maximized, &x, &y));
    EXPECT_EQ(rect, VRect(15, 25, 400, 250));
    EXPECT_TRUE(maximized);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 20.0f);

    // Stored as whole numbers.
    VRefPtr<VValueBag> windows(prefs->RetainBag(VString("internal_prefs_zq/windows")), false);
    const VValueBag* saved = windows->GetNthElement(IUPrefs::WindowsPos::window, 1);
    EXPECT_EQ(saved->GetAttribute(IUPrefs::WindowsPos::maximized_x)->GetValueKind(), VK_LONG);

    ASSERT_TRUE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("Other"), rect, &maximized, &x, &y));
    EXPECT_EQ(rect, VRect(1, 2, 3, 4));
    EXPECT_FALSE(maximized);
    EXPECT_EQ(x, 0.0f);
}

TEST(SettingsWindowsPos, MissingPrefsOrWindowReadNothing)
{
    VRect rect(1, 1, 1, 1);
    EXPECT_FALSE(IUPrefs::WindowsPos::Get(nullptr, VString("A"), rect, nullptr, nullptr, nullptr));
    IUPrefs::WindowsPos::Set(nullptr, VString("A"), rect, false, 0, 0);   // no crash, nothing to do
    auto prefs = NewPrefs();
    EXPECT_FALSE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("A"), rect, nullptr, nullptr, nullptr));
    IUPrefs::WindowsPos::Set(prefs.Get(), VString("B"), rect, false, 0, 0);
    EXPECT_FALSE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("A"), rect, nullptr, nullptr, nullptr));
    EXPECT_TRUE(IUPrefs::WindowsPos::Get(prefs.Get(), VString("B"), rect, nullptr, nullptr, nullptr));
}

TEST(SettingsFlushDelay, TextFormsBothWays)
{
    struct Case {
        long ms;
        const char* text;
        long readBack;
    } cases[] = {
        {120000, "2", 120000}, {90000, "90s", 90000}, {1500, "1s", 1000}, {0, "0", 0}, {20000, "20s", 20000},
    };
    auto prefs = NewPrefs();
    for (const Case& c : cases) {
        SettingsCacheDBZq::SetFlushDelayMilliseconds(prefs.Get(), c.ms);
        VString stored;
        prefs->GetValue(SettingsCacheDBZq::flush_buffer_delay, stored);
        EXPECT_EQ(stored.ToUTF8(), c.text) << c.ms;
        EXPECT_EQ(SettingsCacheDBZq::GetFlushDelayMilliseconds(prefs.Get()), c.readBack) << c.ms;
    }
    // The default "20s"; an empty text is 0.
    EXPECT_EQ(SettingsCacheDBZq::GetFlushDelayMilliseconds(NewPrefs().Get()), 20000);
    EXPECT_EQ(SettingsCacheDBZq::FlushDelayFromText(VString("")), 0);
}

std::vector<std::string> ListedNames(sWORD inVersion, const VPreferences* inSettings, bool inRemote,
                                     std::vector<VString>* outPaths = nullptr)
{
    std::vector<VString> paths, names;
    std::vector<unsigned char> types;
    VSettingsAndCompatibilities::GetSettingsCompatibilities(inVersion, inSettings, inRemote, paths, names, types);
    EXPECT_EQ(paths.size(), names.size());
    EXPECT_EQ(types.size(), names.size());
    std::vector<std::string> result;
    for (size_t i = 0; i < names.size(); ++i)
        result.push_back(names[i].ToUTF8() + ":" + std::to_string(types[i]));
    if (outPaths)
        *outPaths = paths;
    return result;
}

TEST(SettingsCompatibilities, ListedByVersionOrByChangedValue)
{
    auto settings = NewPrefs();
    std::vector<VString> paths;
    auto at16 = ListedNames(16, settings.Get(), false, &paths);
    ASSERT_EQ(at16.size(), 15u);   // items 7 to 21
    EXPECT_EQ(at16.front(), "use_new_context_ref_mode:6");
    EXPECT_EQ(paths.front().ToUTF8(), "/preferences/com.zq/web/standalone_server/misc");
    EXPECT_EQ(at16.back(), "allow_json_dates:6");

    auto at20 = ListedNames(20, settings.Get(), false);
    EXPECT_EQ(at20, (std::vector<std::string>{"use_legacy_network_layer:6", "store_unicode_tokens:6",
                                              "accept_dot_syntax:6",
                                              "generate_applications_for_read_only_deployment:6",
                                              "allow_json_dates:6"}));
    EXPECT_EQ(ListedNames(24, settings.Get(), false),
              (std::vector<std::string>{"use_legacy_network_layer:6", "generate_applications_for_read_only_deployment:6"}));

    // A value that differs from its default is listed whatever the version.
    settings->SetValue(SettingsInterfaceMisc::platform, sLONG(2));
    settings->SetValue(SettingsDatabaseMisc::unicode_mode, false);
    EXPECT_EQ(ListedNames(24, settings.Get(), false),
              (std::vector<std::string>{"platform:9", "unicode_mode:6", "use_legacy_network_layer:6",
                                        "generate_applications_for_read_only_deployment:6"}));
    EXPECT_EQ(ListedNames(3, settings.Get(), false).size(), 21u);

    // A remote database lists the remote web server's keys.
    ListedNames(16, NewPrefs().Get(), true, &paths);
    EXPECT_EQ(paths.front().ToUTF8(), "/preferences/com.zq/web/remote/misc");

    EXPECT_TRUE(ListedNames(0, settings.Get(), false).empty());
    EXPECT_TRUE(ListedNames(16, nullptr, false).empty());
}

TEST(SettingsShortcuts, RecordFromSettings)
{
    shortcuts record;
    std::memset(&record, 0xEE, sizeof(record));
    DataEntryShortCutsToOldShortcuts(nullptr, record);
    EXPECT_EQ(record.addSubform.zero, 0xEE);   // untouched without preferences

    auto prefs = NewPrefs();
    prefs->SetValue(SettingsShorcuts::CancelInputForm::key_code, sLONG(0x12345));   // kept to 16 bits
    prefs->SetValue(SettingsShorcuts::CancelInputForm::alt, true);
    prefs->SetValue(SettingsShorcuts::CancelInputForm::ctrl, true);
    DataEntryShortCutsToOldShortcuts(prefs.Get(), record);
    EXPECT_EQ(record.addSubform.keyCode, 11311);
    EXPECT_EQ(record.addSubform.flags, shortcuts::kCommand | shortcuts::kShift);
    EXPECT_EQ(record.acceptInputForm.flags, 0);
    EXPECT_EQ(record.cancelInputForm.keyCode, 0x2345);
    EXPECT_EQ(record.cancelInputForm.flags, shortcuts::kAlt | shortcuts::kCtrl);
    EXPECT_EQ(record.cancelInputForm.zero, 0);

    const char* bytes = reinterpret_cast<const char*>(&record);
    SettingsCheckGolden("shortcuts.bin", Bytes(bytes, bytes + sizeof(record)));
}

// A structure file of its own, with its resource container.
class SettingsStructure : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = std::filesystem::temp_directory_path() /
                  ("zq_settings_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        fFile = new VFile(VString((fFolder / "Base.zqs").string().c_str()), FPS_POSIX);
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = manager->CreateBase(*fFile, 0, nullptr, nullptr, &err);
        ASSERT_NE(base, nullptr);
        base->Close();
        base->Release();
        manager->Release();
        Open();
    }
    void TearDown() override
    {
        Close();
        fFile->Release();
        std::filesystem::remove_all(fFolder);
    }
    void Open() { fContainer = fManager.OpenDBZq(fFile, nullptr, false); }
    void Close()
    {
        if (fContainer)
            fContainer->Close(true);
        fContainer = nullptr;
    }

    std::filesystem::path fFolder;
    VFile* fFile = nullptr;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
};

TEST_F(SettingsStructure, NoSettingsResourceReadsAsEmptySettings)
{
    VRefPtr<VValueBag> bag(new VValueBag, false);
    bag->SetLong(StPackedDictionaryKey("leftover"), 1);
    EXPECT_TRUE(VDBSettingsDelegate::ReadPreferences(fContainer, *bag));
    EXPECT_TRUE(bag->IsEmpty());
    EXPECT_FALSE(VDBSettingsDelegate::ReadPreferences(nullptr, *bag));
    EXPECT_FALSE(VDBSettingsDelegate::WritePreferences(nullptr, *bag));
}

TEST_F(SettingsStructure, SettingsReachTheStructureAndReadBackAfterReopening)
{
    VRefPtr<VDBSettingsDelegate> delegate(new VDBSettingsDelegate(fContainer), false);
    VRefPtr<VPreferences> settings(VPreferences::Create(delegate.Get()), false);
    EXPECT_TRUE(settings->GetValue(SettingsDatabaseMisc::unicode_mode));
    settings->SetValue(SettingsDatabaseMisc::unicode_mode, false);
    settings->SetValue(SettingsInterfaceMisc::platform, sLONG(3));
    ASSERT_EQ(settings->Flush(), VE_OK);
    settings = nullptr;
    delegate = nullptr;

    Close();
    Open();
    VBlobWithPtr stored;
    ASSERT_EQ(fContainer->GetResBlob(VDBSettingsDelegate::kSettingsType, 0, true, stored, nullptr), kResOK);
    const char* bytes = static_cast<const char*>(stored.GetDataPtr());
    SettingsCheckGolden("DBSt.bin", Bytes(bytes, bytes + stored.GetSize()));

    delegate = VRefPtr<VDBSettingsDelegate>(new VDBSettingsDelegate(fContainer), false);
    settings = VRefPtr<VPreferences>(VPreferences::Create(delegate.Get()), false);
    EXPECT_FALSE(settings->GetValue(SettingsDatabaseMisc::unicode_mode));
    EXPECT_EQ(settings->GetValue(SettingsInterfaceMisc::platform), 3);
}

TEST_F(SettingsStructure, DamagedSettingsResourceIsRefused)
{
    const char garbage[] = "not a bag at all";
    ASSERT_EQ(fContainer->AddResData(garbage, sizeof(garbage), VDBSettingsDelegate::kSettingsType, 0, nullptr, nullptr,
                                     true),
              kResOK);
    VRefPtr<VDBSettingsDelegate> delegate(new VDBSettingsDelegate(fContainer), false);
    EXPECT_EQ(delegate->DoReadPreferences(), nullptr);
    VRefPtr<VValueBag> bag(new VValueBag, false);
    EXPECT_FALSE(VDBSettingsDelegate::ReadPreferences(fContainer, *bag));
}

}  // namespace
