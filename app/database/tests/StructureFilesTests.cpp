// New structures from definitions with their default resources, the data file a structure
// remembers, the backup path records and the 'rmax' values behind selectors 21 and 27.
#include <gtest/gtest.h>

#include "app/database/tests/TempFolderTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqDBParam.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "app/prefs/keys/SettingsDeploymentKeys.h"
#include "app/database/ZqStructureFiles.h"
#include "network/VZqRequest.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "web/VWebSettings.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

const char* const kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop">
	<table name="Items" id="1">
		<field name="Label" id="1" type="10" limiting_length="40"><field_extra enumeration_id="3"/></field>
	</table>
</base>
)";

std::string ReadAll(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StructureFilesTest : public TempFolderTest {
protected:
    StructureFilesTest() : TempFolderTest("zq_structure_files_") {}
    // The bytes of a resource of a structure file, empty when it has none.
    std::string Resource(const std::string& inStructure, OsType inType, sLONG inID) const
    {
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->OpenBase(*File(inStructure), 0, false, &err);
        engine->Release();
        if (base == nullptr)
            return "";
        std::string bytes;
        {
            CPseudoResManager manager;
            CPseudoResDBZq* container = manager.OpenDBZq(File(inStructure).Get(), base, true);
            sWORD resErr = 0;
            if (Handle data = container != nullptr ? container->GetRes(inType, inID, &resErr) : nullptr)
                bytes.assign(*data, size_t(GetHandleSize(data)));
            if (container != nullptr)
                container->Close(true);
        }
        base->Close();
        base->Release();
        return bytes;
    }
    DialectCode DialectOf(const std::string& inStructure) const
    {
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->OpenBase(*File(inStructure), 0, false, &err);
        engine->Release();
        DialectCode dialect = DC_NONE;
        if (base != nullptr) {
            dialect = base->GetIntlMgr()->GetCollationDialectCode();
            base->Close();
            base->Release();
        }
        return dialect;
    }
    VUUID UUIDOf(const std::string& inStructure) const
    {
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->OpenBase(*File(inStructure), 0, false, &err);
        engine->Release();
        VUUID uuid;
        if (base != nullptr) {
            base->GetUUID(uuid);
            base->Close();
            base->Release();
        }
        return uuid;
    }

};

TEST_F(StructureFilesTest, DefinitionsGiveStructuresWithTheirUUIDAndDefaultResources)
{
    std::ofstream(fFolder / "def.xml") << kDefinition;
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("a.zqs"), File("def.xml").Get(), nullptr, 0));
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("b.zqs"), File("def.xml").Get(), nullptr, 0));
    const VUUID a = UUIDOf("a.zqs"), b = UUIDOf("b.zqs");
    EXPECT_FALSE(a.IsNullUUID());
    EXPECT_NE(std::string(reinterpret_cast<const char*>(a.GetBytes()), 16),
              std::string(reinterpret_cast<const char*>(b.GetBytes()), 16));

    std::string withUUID = kDefinition;
    withUUID.replace(withUUID.find("<base name=\"Shop\">"), 18,
                     "<base name=\"Shop\" uuid=\"0123456789ABCDEF0123456789ABCDEF\">");
    std::ofstream(fFolder / "def2.xml") << withUUID;
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("c.zqs"), File("def2.xml").Get(), nullptr, 0));
    VString text;
    UUIDOf("c.zqs").GetString(text);
    EXPECT_EQ(text.ToUTF8(), "0123456789ABCDEF0123456789ABCDEF");

    // The default parameters record, byte for byte.
    const std::string param = Resource("a.zqs", FourCC("PRZq"), 0);
    ASSERT_EQ(param.size(), 94u);
    std::string expected(94, '\0');
    expected[0] = char(4444 & 0xFF);
    expected[1] = char(4444 >> 8);
    expected[4] = 24;
    expected[8] = 24;
    expected[60] = char(8080 & 0xFF);
    expected[61] = char(8080 >> 8);
    for (int offset : {64, 65, 78, 79, 80, 81, 87})
        expected[size_t(offset)] = 1;
    EXPECT_EQ(param, expected);
    EXPECT_EQ(Resource("a.zqs", FourCC("LIBA"), 0), std::string(4, '\0'));
    EXPECT_EQ(Resource("a.zqs", FourCC("OLGV"), 0), std::string(3, '\0'));
    EXPECT_EQ(Resource("a.zqs", FourCC("LiHe"), 0), std::string(1, '\0'));
    EXPECT_FALSE(Resource("a.zqs", FourCC("TPZq"), 0).empty());

    // The definition's collation gives the structure its language.
    std::string french = kDefinition;
    french.replace(french.find("<base name=\"Shop\">"), 18, "<base name=\"Shop\" collation_locale=\"fr-CA\">");
    std::ofstream(fFolder / "def3.xml") << french;
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("e.zqs"), File("def3.xml").Get(), nullptr, 0));
    EXPECT_EQ(DialectOf("e.zqs"), DialectCode(3084));

    // Without a definition: an empty structure with the same resources.
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("d.zqs"), nullptr, nullptr, 0));
    EXPECT_EQ(Resource("d.zqs", FourCC("PRZq"), 0), expected);
}

TEST_F(StructureFilesTest, DefinitionsNamingOutsideEntitiesAreRefused)
{
    std::ofstream(fFolder / "secret.txt") << "secret";
    std::ofstream(fFolder / "def.xml") << "<!DOCTYPE base [<!ENTITY s SYSTEM \"file://" << (fFolder / "secret.txt").string()
                                       << "\">]><base name=\"&s;\"><table name=\"T\" id=\"1\"/></base>";
    StErrorContextInstaller silent(false);
    EXPECT_FALSE(CreateDatabaseStructureFromDefinition(*File("x.zqs"), File("def.xml").Get(), nullptr, 0));
    EXPECT_FALSE(fs::exists(fFolder / "x.zqs"));
    EXPECT_FALSE(CreateDatabaseStructureFromDefinition(*File("y.zqs"), File("none.xml").Get(), nullptr, 0));
}

TEST_F(StructureFilesTest, TheStructureRemembersItsDataFile)
{
    ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("s.zqs"), nullptr, nullptr, 0));
    VString path;
    sLONG type = -1;
    StErrorContextInstaller silent(false);
    EXPECT_EQ(GetStructPathToData(*File("s.zqs"), path, &type, nullptr, nullptr), MAKE_VERROR(FourCC("qov "), 401));
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(GetStructPathToData(*File("missing.ZqC"), path, &type, nullptr, nullptr),
              MAKE_VERROR(FourCC("qov "), 401));
    EXPECT_EQ(type, 1);   // a compiled structure file without properties

    CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
    VError err = VE_OK;
    CDBZqBase* base = engine->OpenBase(*File("s.zqs"), 0, true, &err);
    engine->Release();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(GetStructPathToData(base, path), MAKE_VERROR(FourCC("qov "), 401));
    SetStructPathToData(base, VString("Disk:Data:s.zqd"));
    EXPECT_EQ(GetStructPathToData(base, path), VE_OK);
    EXPECT_EQ(path.ToUTF8(), "Disk:Data:s.zqd");
    base->Close();
    base->Release();
    EXPECT_EQ(GetStructPathToData(nullptr, path), VE_OK);

    EXPECT_EQ(GetStructPathToData(*File("s.zqs"), path, &type, nullptr, nullptr), VE_OK);
    EXPECT_EQ(path.ToUTF8(), "Disk:Data:s.zqd");
    EXPECT_EQ(type, 0);
}

// The open application database of a new structure, for the backup paths and 'rmax'.
class OpenStructureTest : public StructureFilesTest {
protected:
    void SetUp() override
    {
        StructureFilesTest::SetUp();
        std::ofstream(fFolder / "def.xml") << kDefinition;
        ASSERT_TRUE(CreateDatabaseStructureFromDefinition(*File("s.zqs"), File("def.xml").Get(), nullptr, 0));
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->OpenBase(*File("s.zqs"), 0, true, &err);
        engine->Release();
        ASSERT_NE(base, nullptr);
        ASSERT_EQ(base->CreateDataFile(*File("s.zqd"), 0), VE_OK);
        base->Close();
        base->Release();
        fDatabase = VZqDatabase_application::Open(*File("s.zqs"), File("s.zqd").Get(), &err);
        ASSERT_NE(fDatabase, nullptr);
        VZqDatabase_application::SetApplicationDatabase(fDatabase);
        ASSERT_NE(GetApplicationStructureResources(), nullptr);
    }
    void TearDown() override
    {
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        ReleaseRefCountable(&fDatabase);
        StructureFilesTest::TearDown();
    }
    std::string Pref(OsType inType, sLONG inID, sLONG inSize)
    {
        std::string bytes(size_t(inSize), '\0');
        if (!GetPrefData(GetApplicationStructureResources(), inType, inID, bytes.data(), inSize))
            return "";
        return bytes;
    }

    VZqDatabase_application* fDatabase = nullptr;
};

TEST_F(OpenStructureTest, BackupPathRecords)
{
    VString path;
    DataPref_GetBackupXMLPrefPath(path);
    EXPECT_TRUE(path.IsEmpty());
    DataPref_SetBackupXMLPrefPath(VString("Disk:Backups:réglages.xml"));
    std::string record(255, '\0');
    const std::string macRoman = "Disk:Backups:r\x8eglages.xml";   // "é" is 0x8E in Mac Roman
    record[0] = char(macRoman.size());
    record.replace(1, macRoman.size(), macRoman);
    EXPECT_EQ(Pref(FourCC("BXPP"), 1, 255), record);
    DataPref_GetBackupXMLPrefPath(path);
    EXPECT_EQ(path.ToUTF8(), "Disk:Backups:réglages.xml");

    // A long path is cut to 254 bytes.
    DataPref_SetBackupXMLPrefPath(VString(std::string(300, 'p')));
    DataPref_GetBackupXMLPrefPath(path);
    EXPECT_EQ(path.ToUTF8(), std::string(254, 'p'));

    // The last backup's path is read the same way; a short record reads as empty.
    ASSERT_TRUE(SetPrefData(GetApplicationStructureResources(), FourCC("LBKP"), 1, record.data(), 255));
    DataPref_GetLastBackupPath(path);
    EXPECT_EQ(path.ToUTF8(), "Disk:Backups:réglages.xml");
    ASSERT_TRUE(SetPrefData(GetApplicationStructureResources(), FourCC("LBKP"), 1, record.data(), 200));
    DataPref_GetLastBackupPath(path);
    EXPECT_TRUE(path.IsEmpty());

    // The data file the application's structure remembers.
    VString dataPath;
    EXPECT_EQ(GetStructPathToData(dataPath), MAKE_VERROR(FourCC("qov "), 401));
    SetStructPathToData(fDatabase->GetDBZqBase(), VString("Disk:s.zqd"));
    EXPECT_EQ(GetStructPathToData(dataPath), VE_OK);
    EXPECT_EQ(dataPath.ToUTF8(), "Disk:s.zqd");

    // Nothing is written once the connection to the server has failed.
    VZqRequest::SetConnectionFailedFatally(true);
    DataPref_SetBackupXMLPrefPath(VString("Other"));
    VZqRequest::SetConnectionFailedFatally(false);
    DataPref_GetBackupXMLPrefPath(path);
    EXPECT_EQ(path.ToUTF8(), std::string(254, 'p'));
}

TEST_F(OpenStructureTest, ReadOnlyDeploymentIsAStructureSetting)
{
    ASSERT_TRUE(fDatabase->_Init_Settings());
    bool invalid = true;
    EXPECT_EQ(GetSetDBParam(1, 20000, true, 1, &invalid, nullptr, fDatabase, nullptr), 0);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(GetSetDBParam(1, 20000, false, 0, &invalid, nullptr, fDatabase, nullptr), 1);
    EXPECT_TRUE(fDatabase->GetStructureSettings()->GetValue(
        SettingsDeployment::generate_applications_for_read_only_deployment));

    // With the settings held by someone else: refused.
    VZqUserLock* other = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetSetDBParam(1, 20000, true, 0, &invalid, nullptr, fDatabase, nullptr), 0);
    EXPECT_TRUE(invalid);
    VZqUserLockManager::Release(other);
    EXPECT_EQ(GetSetDBParam(1, 20000, false, 0, &invalid, nullptr, fDatabase, nullptr), 1);
}

TEST_F(OpenStructureTest, MaximumIncomingDataSizeIsStoredInRmax)
{
    bool invalid = true;
    EXPECT_EQ(GetSetDBParam(1, 21, false, 0, &invalid, nullptr, fDatabase, nullptr), 2147483647);
    EXPECT_EQ(GetSetDBParam(1, 21, true, 5, &invalid, nullptr, fDatabase, nullptr), 100000);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(Pref(FourCC("rmax"), -101, 4), std::string("\xA0\x86\x01\x00", 4));   // 100000, little-endian
    EXPECT_EQ(GetSetDBParam(1, 21, true, 250000, &invalid, nullptr, fDatabase, nullptr), 250000);
    EXPECT_EQ(GetSetDBParam(1, 21, false, 0, &invalid, nullptr, fDatabase, nullptr), 250000);

    VWebSettings& web = VWebServer::Get().GetSettings();
    const sLONG before = web.GetMaxIncomingDataSize();
    EXPECT_EQ(GetSetDBParam(1, 27, true, 50, &invalid, nullptr, fDatabase, nullptr), before);
    EXPECT_EQ(web.GetMaxIncomingDataSize(), 100000);
    EXPECT_EQ(Pref(FourCC("rmax"), -1, 4), std::string("\xA0\x86\x01\x00", 4));
    web.SetMaxIncomingDataSize(before);
}

}  // namespace
