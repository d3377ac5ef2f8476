// Preferences: defaults, the parent chain, HasAttribute, flushing only when changed, reloading,
// the change signal and the element operations.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/values/VValueSingle.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace fs = std::filesystem;

namespace {

const StBagKeyWithDefault<sLONG, VLong> kPortNumber("port_number", "com.zq/web/standalone_server/configuration", 80);
const StBagKeyWithDefault<bool, VBoolean> kPublish("publish_at_startup", "com.zq/web/standalone_server/configuration", false);
const StBagKeyWithDefault<VString, VString> kFontName("font_name", "com.zq/method_editor/general", VString("default_font"));
const StBagKeyWithDefault<sLONG, VLong> kRemoteIP("ip_address", "com.zq/web//configuration", 0);

VRefPtr<VPreferences> Adopt(VPreferences* inPreferences)
{
    return VRefPtr<VPreferences>(inPreferences, VRefPtr<VPreferences>::AdoptTag{});
}

class PreferencesFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("markon-prefs-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        fPath = fFolder / "Zq Preferences.ZqPreferences";
        fFile.Adopt(new VFile(VString(fPath.string().c_str()), FPS_POSIX));
    }
    void TearDown() override { fs::remove_all(fFolder); }

    fs::path fFolder;
    fs::path fPath;
    VRefPtr<VFile> fFile;
};

}  // namespace

TEST(Preferences, DefaultsThenParentThenOwnValue)
{
    VRefPtr<VPreferences> parent = Adopt(VPreferences::Create());
    VRefPtr<VPreferences> child = Adopt(VPreferences::Create());
    child->SetParent(parent.Get());

    // Nothing stored anywhere: the key's default, and no attribute at either level.
    EXPECT_EQ(80, child->GetValue(kPortNumber));
    EXPECT_FALSE(child->HasAttribute(kPortNumber, false));

    // A value only in the parent is found through the child, but it is not the child's own.
    parent->SetValue(kPortNumber, sLONG(8080));
    EXPECT_EQ(8080, child->GetValue(kPortNumber));
    EXPECT_TRUE(child->HasAttribute(kPortNumber, false));
    EXPECT_FALSE(child->HasAttribute(kPortNumber, true));

    // The child's own value wins, and storing the default in the child overrides the parent too.
    child->SetValue(kPortNumber, sLONG(80));
    EXPECT_EQ(80, child->GetValue(kPortNumber));
    EXPECT_TRUE(child->HasAttribute(kPortNumber, true));

    // "Only if changed": a value equal to what the parent gives is not kept in the child.
    child->SetValue(kPortNumber, sLONG(8080), true);
    EXPECT_FALSE(child->HasAttribute(kPortNumber, true));
    EXPECT_EQ(8080, child->GetValue(kPortNumber));

    VString font;
    EXPECT_FALSE(child->GetValue(kFontName, font));
    EXPECT_EQ("default_font", font.ToUTF8());
    child->SetValue(kFontName, VString("Mono"));
    EXPECT_TRUE(child->GetValue(kFontName, font));
    EXPECT_EQ("Mono", font.ToUTF8());

    // A parent chain never loops.
    parent->SetParent(child.Get());
    EXPECT_EQ(nullptr, parent->GetParent());
}

TEST(Preferences, KeysWithAnEmptyPathComponentReadBackWhatTheyWrote)
{
    const StBagKeyWithDefault<sLONG, VLong> remoteConfigIP("ip_address", "com.zq/web/remote/configuration", 0);
    VRefPtr<VPreferences> preferences = Adopt(VPreferences::Create());
    preferences->SetValue(kRemoteIP, sLONG(7));
    preferences->SetValue(remoteConfigIP, sLONG(9));
    EXPECT_EQ(7, preferences->GetValue(kRemoteIP));
    EXPECT_EQ(9, preferences->GetValue(remoteConfigIP));
}

TEST_F(PreferencesFileTest, FlushWritesOnlyChangesUnlessForced)
{
    VRefPtr<VPreferences> preferences = Adopt(VPreferences::Create(fFile.Get()));
    EXPECT_FALSE(fs::exists(fPath));   // a missing file reads as empty preferences

    // Nothing changed: Flush(false) creates no file; Flush(true) writes it anyway.
    EXPECT_EQ(VE_OK, preferences->Flush(false));
    EXPECT_FALSE(fs::exists(fPath));
    EXPECT_EQ(VE_OK, preferences->Flush(true));
    ASSERT_TRUE(fs::exists(fPath));

    // Tell rewrites apart by the inode: the atomic save puts a new file in place each time.
    struct stat before {};
    ::stat(fPath.c_str(), &before);
    EXPECT_EQ(VE_OK, preferences->Flush(false));
    struct stat unchanged {};
    ::stat(fPath.c_str(), &unchanged);
    EXPECT_EQ(before.st_ino, unchanged.st_ino);

    EXPECT_EQ(VE_OK, preferences->Flush(true));
    struct stat forced {};
    ::stat(fPath.c_str(), &forced);
    EXPECT_NE(before.st_ino, forced.st_ino);

    // A change is written by Flush(false), and only once.
    preferences->SetValue(kPortNumber, sLONG(8081));
    preferences->SetValue(kPublish, true);
    EXPECT_TRUE(preferences->IsModified());
    EXPECT_EQ(VE_OK, preferences->Flush(false));
    EXPECT_FALSE(preferences->IsModified());
    struct stat changed {};
    ::stat(fPath.c_str(), &changed);
    EXPECT_NE(forced.st_ino, changed.st_ino);

    // Setting the value it already has changes nothing.
    preferences->SetValue(kPortNumber, sLONG(8081));
    EXPECT_FALSE(preferences->IsModified());

    // A new object on the same file reads the values back, typed by the keys.
    VRefPtr<VPreferences> again = Adopt(VPreferences::Create(fFile.Get()));
    EXPECT_EQ(8081, again->GetValue(kPortNumber));
    EXPECT_TRUE(again->GetValue(kPublish));
}

TEST_F(PreferencesFileTest, DefaultsFileIsTheParentAndIsNeverWritten)
{
    fs::path defaultsPath = fFolder / "default.ZqPreferences";
    std::ofstream(defaultsPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><com.zq><web><standalone_server>"
                                   "<configuration port_number=\"8000\"/></standalone_server></web></com.zq></preferences>\n";
    auto defaultsTime = fs::last_write_time(defaultsPath);
    VRefPtr<VFile> defaults(new VFile(VString(defaultsPath.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});

    VRefPtr<VPreferences> preferences = Adopt(VPreferences::Create(fFile.Get(), defaults.Get()));
    EXPECT_EQ(8000, preferences->GetValue(kPortNumber));
    EXPECT_FALSE(preferences->HasAttribute(kPortNumber, true));
    preferences->SetValue(kPortNumber, sLONG(9000));
    EXPECT_EQ(VE_OK, preferences->Flush(true));
    EXPECT_EQ(9000, preferences->GetValue(kPortNumber));
    EXPECT_EQ(defaultsTime, fs::last_write_time(defaultsPath));
}

TEST(Preferences, TheDefaultPreferencesFileIsFoundInTheProgramResources)
{
    // The test program's own Resources folder, made for the test and removed after it.
    VRefPtr<VFolder> resources(VProcess::Get()->RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(resources);
    VString resourcesPath;
    resources->GetPath(resourcesPath, FPS_POSIX);
    fs::path bundle = fs::path(resourcesPath.ToUTF8()).parent_path().parent_path().parent_path();
    ASSERT_EQ(".bundle", bundle.extension().string());
    ASSERT_FALSE(fs::exists(bundle));
    struct Cleanup {
        fs::path fPath;
        ~Cleanup() { fs::remove_all(fPath); }
    } cleanup{bundle};

    EXPECT_EQ(nullptr, VPreferences::RetainDefaultPreferencesFile(VString("ZqPreferences")));   // ships none
    fs::create_directories(resourcesPath.ToUTF8());
    std::ofstream(resourcesPath.ToUTF8() + "Default Preferences.ZqPreferences")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><com.zq><web><standalone_server>"
           "<configuration port_number=\"8080\"/></standalone_server></web></com.zq></preferences>\n";
    for (const char* extension : {"ZqPreferences", ".ZqPreferences"}) {
        SCOPED_TRACE(extension);
        VRefPtr<VFile> defaults(VPreferences::RetainDefaultPreferencesFile(VString(extension)), VRefPtr<VFile>::AdoptTag{});
        ASSERT_TRUE(defaults);
        VRefPtr<VPreferences> preferences = Adopt(VPreferences::Create(nullptr, defaults.Get()));
        EXPECT_EQ(8080, preferences->GetValue(kPortNumber));
    }
    EXPECT_EQ(nullptr, VPreferences::RetainDefaultPreferencesFile(VString("other")));
}

TEST_F(PreferencesFileTest, UpdateFollowsTheFileAndSignalsListeners)
{
    VRefPtr<VPreferences> writer = Adopt(VPreferences::Create(fFile.Get()));
    writer->SetValue(kPortNumber, sLONG(1));
    ASSERT_EQ(VE_OK, writer->Flush());

    VRefPtr<VPreferences> reader = Adopt(VPreferences::Create(fFile.Get()));
    int signals = 0;
    sLONG listener = reader->AddChangeListener([&](VPreferences* p) {
        EXPECT_EQ(reader.Get(), p);
        ++signals;
    });
    EXPECT_FALSE(reader->UpdateIfNecessary());   // nothing changed since it read the file
    EXPECT_EQ(0, signals);

    // File times can be coarse: make sure the rewrite is seen as a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writer->SetValue(kPortNumber, sLONG(2));
    ASSERT_EQ(VE_OK, writer->Flush());
    EXPECT_TRUE(reader->UpdateIfNecessary());
    EXPECT_EQ(2, reader->GetValue(kPortNumber));
    EXPECT_EQ(1, signals);

    // Update drops unsaved changes and signals again; a removed listener hears nothing more.
    reader->SetValue(kPortNumber, sLONG(3));
    EXPECT_EQ(VE_OK, reader->Update());
    EXPECT_EQ(2, reader->GetValue(kPortNumber));
    EXPECT_EQ(2, signals);
    reader->RemoveChangeListener(listener);
    reader->TellPrefsHaveChanged();
    EXPECT_EQ(2, signals);
}

TEST(Preferences, ElementOperations)
{
    VRefPtr<VPreferences> preferences = Adopt(VPreferences::Create());
    const VString windows("internal_prefs_zq/windows");
    EXPECT_EQ(nullptr, preferences->RetainBag(windows, false));

    auto window = [](const char* name, sLONG left) {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        bag->SetString("name", VString(name));
        bag->SetLong("left", left);
        return bag;
    };
    preferences->AddOrReplaceSubElement(windows, VString("window"), VString("name"), VString("a"), *window("a", 1));
    preferences->AddOrReplaceSubElement(windows, VString("window"), VString("name"), VString("b"), *window("b", 2));
    preferences->AddOrReplaceSubElement(windows, VString("window"), VString("name"), VString("a"), *window("a", 3));
    EXPECT_FALSE(preferences->AddOrReplaceSubElement(windows, VString("window"), VString("name"), VString("c"),
                                                     *window("c", 4), true));

    VRefPtr<VValueBag> bag(preferences->RetainBag(windows, false), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(bag);
    ASSERT_EQ(2, bag->GetElementsCount("window"));
    sLONG left = 0;
    EXPECT_TRUE(bag->GetNthElement("window", 1)->GetLong("left", left));
    EXPECT_EQ(3, left);

    preferences->AddElementForPath(VString("internal_prefs_zq/backup"), VString("completion"), *window("x", 5));
    preferences->ReplaceBag(VString("internal_prefs_zq/backup"), nullptr);
    VRefPtr<VValueBag> backup(preferences->RetainBag(VString("internal_prefs_zq/backup"), false), VRefPtr<VValueBag>::AdoptTag{});
    EXPECT_FALSE(backup);
}
