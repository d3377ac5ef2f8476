// The settings of structures of earlier releases converted to the current keys, compared with
// golden files (ZQ_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "maintenance/ZqSettingsConversion.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class SettingsConversion : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_settingsconv_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        fFile = new VFile(VString((fFolder / "Old.zqs").string()), FPS_POSIX);
        fEngine = CDBZqManager::RetainManager(nullptr);
        ASSERT_NE(fEngine, nullptr);
        fBase = fEngine->CreateBase(*fFile, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(fBase, nullptr);
        fContainer = fManager.OpenDBZq(fFile, fBase, false);
        ASSERT_NE(fContainer, nullptr);
    }
    void TearDown() override
    {
        if (fContainer != nullptr)
            fContainer->Close(false);
        if (fBase != nullptr) {
            fBase->Close();
            fBase->Release();
        }
        if (fEngine != nullptr)
            fEngine->Release();
        fFile->Release();
        fs::remove_all(fFolder);
    }
    void Put(const char (&inType)[5], sLONG inID, const std::vector<uint8_t>& inBytes)
    {
        const OsType type = FourCC(inType);
        ASSERT_EQ(fContainer->AddResData(inBytes.data(), sLONG(inBytes.size()), type, inID, nullptr, nullptr, true), 0);
    }
    void PutLong(const char (&inType)[5], sLONG inID, sLONG inValue)
    {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &inValue, 4);
        Put(inType, inID, bytes);
    }
    // The settings the conversion wrote, as XML, against the golden file of that name.
    void ExpectGolden(VPreferences& inPreferences, const char* inName)
    {
        VString xml;
        inPreferences.DumpXML(xml);
        const fs::path golden = fs::path(ZQ_MAINTENANCE_GOLDEN_DIR) / inName;
        if (const char* update = std::getenv("ZQ_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
            std::ofstream(golden) << xml.ToUTF8();
        std::ifstream in(golden);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(xml.ToUTF8(), expected.str()) << inName;
    }

    fs::path fFolder;
    VFile* fFile = nullptr;
    CDBZqManager* fEngine = nullptr;
    CDBZqBase* fBase = nullptr;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
};

}  // namespace

// An early structure with no setting of its own gets the defaults of its release, and what the
// releases after it changed.
TEST_F(SettingsConversion, AnEarlyStructureWithoutSettingsTakesItsReleasesDefaults)
{
    VRefPtr<VPreferences> preferences(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    EXPECT_TRUE(ConvertSettings(fContainer, 12, 12, preferences.Get(), fContainer));
    ExpectGolden(*preferences, "settings-v12-empty.xml");
    EXPECT_TRUE(ConvertSettings(fContainer, 12, 12, nullptr, fContainer));   // nothing to write to
}

// A structure of version 17: the flags of its parameters record, its cache sizes, shortcuts,
// server settings and allowed addresses; a publication name that is the program's own former
// name is dropped.
TEST_F(SettingsConversion, TheSettingsOfAVersion17StructureReachTheirKeys)
{
    std::vector<uint8_t> header(94, 0);
    const sLONG ticks = 1200;   // 20 seconds
    std::memcpy(&header[44], &ticks, 4);
    const int16_t webPort = 8080, startup = 1;
    std::memcpy(&header[60], &webPort, 2);
    std::memcpy(&header[12], &startup, 2);
    header[62] = 0;      // no sorted list
    header[69] = 1;      // radio buttons not grouped by name
    header[70] = 1;      // users may change their password
    header[72] = 1;      // no list displayed
    header[76] = 1;      // web server published at startup
    header[82] = 1;      // unicode mode
    header[87] = 0x5;    // query by formula on the server, with joins
    Put("PRZq", 0, header);
    PutLong("mem!", -2, 200 << 20);
    PutLong("mem!", -3, 64 << 20);
    PutLong("mem!", -8, 0);   // not adaptive
    Put("LCKM", -1, {1});
    const int16_t scheduler[3] = {5, 20, 10};   // the stand-alone kind's
    std::vector<uint8_t> schedulerBytes(6);
    std::memcpy(schedulerBytes.data(), scheduler, 6);
    Put("schd", 1, schedulerBytes);
    const uint32_t keys[3] = {(1u << 24) | 0x2C, (1u << 28) | (1u << 25) | 0x0D, 0x1B};
    std::vector<uint8_t> shortcuts(12);
    std::memcpy(shortcuts.data(), keys, 12);
    Put("KEYS", -1, shortcuts);
    PutLong("RWDB", -1, 1);
    PutLong("SEpo", -1, 20000);
    PutLong("PUBL", -1, 0);
    Put("PRPG", -1, {1});
    Put("PBNM", -1, {9, 'Z', 'Q', ' ', 'S', 'E', 'R', 'V', 'E', 'R'});
    std::vector<uint8_t> table(3 * 34, 0);
    const char* addresses[] = {"192.168.1.*", "", "10.0.0.7"};
    for (int n = 0; n < 3; ++n) {
        table[size_t(n) * 34] = n == 2 ? '-' : '+';
        table[size_t(n) * 34 + 2] = uint8_t(std::strlen(addresses[n]));
        std::memcpy(&table[size_t(n) * 34 + 3], addresses[n], std::strlen(addresses[n]));
    }
    Put("ALDN", -1, table);

    VRefPtr<VPreferences> preferences(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    ASSERT_TRUE(ConvertSettings(fContainer, 17, 17, preferences.Get(), fContainer));
    ExpectGolden(*preferences, "settings-v17.xml");

    // A publication name of the database's own survives; an address table whose size is not a
    // whole number of records is left out entirely.
    Put("PBNM", -1, {5, 'S', 'a', 'l', 'e', 's'});
    table.push_back(0);
    Put("ALDN", -1, table);
    VRefPtr<VPreferences> again(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    ASSERT_TRUE(ConvertSettings(fContainer, 17, 17, again.Get(), fContainer));
    VString name;
    VRefPtr<VValueBag> allowDeny(again->RetainBag(VString("com.zq/server/ip_config/allow_deny_table")),
                                 VRefPtr<VValueBag>::AdoptTag{});
    EXPECT_FALSE(allowDeny);
    VString xml;
    again->DumpXML(xml);
    EXPECT_NE(xml.ToUTF8().find("publication_name=\"Sales\""), std::string::npos) << xml.ToUTF8();
}

// A structure of version 22 keeps its own settings: only what the releases after it changed is
// written, and a setting the structure holds already is not overwritten.
TEST_F(SettingsConversion, ALaterStructureGetsOnlyTheNewerReleasesDefaults)
{
    PutLong("RWDB", -1, 1);   // read by versions below 19 only
    VRefPtr<VPreferences> preferences(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    preferences->SetValue(SettingsDatabaseMisc::allow_json_dates, true);
    ASSERT_TRUE(ConvertSettings(fContainer, 22, 22, preferences.Get(), fContainer));
    ExpectGolden(*preferences, "settings-v22.xml");
    EXPECT_TRUE(preferences->GetValue(SettingsDatabaseMisc::allow_json_dates));
}

// The web servers of a version 18 structure: ticks to minutes and bytes to kilobytes toward zero,
// the remote server's remove-slash setting read from the local one's resource, the listening
// address, the default virtual hosts, a web service name and the comment template.
TEST_F(SettingsConversion, TheWebServersOfAVersion18StructureReachBothKeySets)
{
    PutLong("tim!", -1, 3599);
    PutLong("tim!", -101, 18000);
    PutLong("wpgc", -1, -2047);
    PutLong("wsla", -1, 1);
    PutLong("webl", -1, sLONG(0xC0A80001u));
    PutLong("wcpt", -101, 8081);
    Put("SOse", -1, {6, 'O', 'r', 'd', 'e', 'r', 's'});
    const std::u16string comment = u"By {user}";
    std::vector<uint8_t> template_(12 + comment.size() * 2, 0);
    const sLONG bytes = sLONG(comment.size() * 2);
    std::memcpy(&template_[8], &bytes, 4);
    std::memcpy(&template_[12], comment.data(), comment.size() * 2);
    Put("EHHI", -2, template_);
    PutLong("EHRT", -1, 1);
    // Virtual hosts: a plain folder name for the stand-alone server, a path with a colon for the
    // remote one.
    auto hosts = [this](sLONG inID, const char* inFolder) {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        for (const char* name : {"Other", "Default"}) {
            VRefPtr<VValueBag> host(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            host->SetString(StPackedDictionaryKey("DisplayName"), VString(name));
            host->SetString(StPackedDictionaryKey("WebFolder"), VString(inFolder));
            host->SetString(StPackedDictionaryKey("IndexFile"), VString("home.html"));
            bag->AddElement(StPackedDictionaryKey("WebVirtualHost"), host.Get());
        }
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(bag->WriteToStream(&stream), VE_OK);
        stream.CloseWriting();
        const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
        Put("vhos", inID, std::vector<uint8_t>(data, data + stream.GetDataSize()));
    };
    hosts(1, "Pages");
    hosts(101, "Disk:Web");

    VRefPtr<VPreferences> preferences(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    ASSERT_TRUE(ConvertSettings(fContainer, 18, 18, preferences.Get(), fContainer));
    ExpectGolden(*preferences, "settings-v18-web.xml");
}
