// Stored data paths, log names and the latest log, bags as XML files (with a DTD, through a style
// sheet), and structure definitions with their DTDs and refused entities.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/files/IZqFolderDatabase.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFolders.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class LogDatabase : public IZqFolderDatabase {
public:
    explicit LogDatabase(const fs::path& inStructure)
        : fStructure(new VFile(VString(inStructure.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{})
    {
    }
    VFile* GetStructureFile() const override { return fStructure.Get(); }
    VFile* GetDataFile() const override { return nullptr; }
    void GetName(VString& outName, bool) const override { outName = "Base"; }
    IZqFolderDatabase* GetHostDatabase() const override { return nullptr; }
    VFolder* RetainResourcesFolder() const override { return nullptr; }
    bool IsDialZq() const override { return false; }
    bool IsDialZqForPlugin() const override { return false; }
    bool IsHostDatabaseRemote() const override { return false; }

    VRefPtr<VFile> fStructure;
};

std::string ReadAll(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& inPath, const std::string& inText)
{
    std::ofstream(inPath, std::ios::binary) << inText;
}

std::string Posix(const VFile* inFile)
{
    if (inFile == nullptr)
        return "";
    VString path;
    inFile->GetPath(path, FPS_POSIX);
    return path.ToUTF8();
}

VFile* FileAt(const fs::path& inPath)
{
    return new VFile(VString(inPath.string()), FPS_POSIX);
}

class ZqDatabasePathsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fRoot = fs::temp_directory_path() / ("zq-paths-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
    }
    void TearDown() override { fs::remove_all(fRoot); }

    // The bag every XML test writes: attributes, a child list and text.
    static VRefPtr<VValueBag> SampleBag()
    {
        VRefPtr<VValueBag> bag(new VValueBag, false);
        bag->SetString(StPackedDictionaryKey("name"), VString("Base"));
        VValueBag* table = new VValueBag;
        table->SetLong(StPackedDictionaryKey("id"), 1);
        table->SetCData(VString("a < b"));
        bag->AddElement(StPackedDictionaryKey("table"), table);
        table->Release();
        return bag;
    }

    fs::path fRoot;
};

TEST_F(ZqDatabasePathsTest, StoredPathsResolveBesideTheStructure)
{
    VRefPtr<VFile> structure(FileAt(fRoot / "db" / "Base.ZqB"), false);
    const std::string expected = (fRoot / "db" / "Sub" / "f.ZqD").string();
    struct Case {
        const char* stored;
        std::string posix;   // empty: null
    } cases[] = {
        {":Sub:f.ZqD", expected},
        {"\\Sub\\f.ZqD", expected},
        {":f.ZqD", (fRoot / "db" / "f.ZqD").string()},
        {"", ""},
        {":Sub:", ""},   // a folder is no data file
    };
    for (const Case& c : cases) {
        VRefPtr<VFile> file(ResolveStoredRelativPath(*structure, VString(c.stored)), false);
        EXPECT_EQ(Posix(file.Get()), c.posix) << c.stored;
    }
    // Anything else is a full path in the system form.
    VString system;
    VFilePath(VString("/x/y/d.ZqD"), FPS_POSIX).GetPath(system, FPS_SYSTEM);
    VRefPtr<VFile> full(ResolveStoredRelativPath(*structure, system), false);
    EXPECT_EQ(Posix(full.Get()), "/x/y/d.ZqD");

    VString defaultPath;
    GetDefaultReadOnlyDataFilePath(*structure, defaultPath);
    VRefPtr<VFile> defaultFile(new VFile(defaultPath), false);
    EXPECT_EQ(Posix(defaultFile.Get()),
              (fRoot / "db" / "Default Data" / "Default.ZqD").string());
}

TEST_F(ZqDatabasePathsTest, TheDefaultSettingsFileIsMadeOnce)
{
    VRefPtr<VFile> first(RetainDefaultDBSettingsFile(), false);
    VRefPtr<VFile> second(RetainDefaultDBSettingsFile(), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    VString name;
    first->GetName(name);
    EXPECT_EQ(name.ToUTF8(), "default.ZqSettings");
    VRefPtr<VFolder> resources(RetainZqFolder(kZqFolder_ApplicationResources, false, nullptr), false);
    ASSERT_TRUE(resources);
    EXPECT_EQ(Posix(first.Get()), resources->GetPath().GetPosixUTF8() + "default.ZqSettings");
}

TEST_F(ZqDatabasePathsTest, LogNamesByKind)
{
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    struct Case {
        sLONG kind;
        bool stamped;
        const char* name;
        const char* extension;
    } cases[] = {
        {kZqLog_Verify, true, "Base_Verify_Log_2024-01-02 03-04-05", ".xml"},
        {kZqLog_Compact, false, "Base_Compact_Log", ".xml"},
        {kZqLog_Repair, false, "Base_Repair_Log", ".xml"},
        {kZqLog_DataConversion, true, "DataConversion_Log_2024-01-02 03-04-05", ".log"},
        {7, true, "_2024-01-02 03-04-05", ".xml"},
        {7, false, "", ".xml"},
    };
    for (const Case& c : cases) {
        VString name, extension;
        GetZqLogFileName(VString("Base"), c.kind, c.stamped ? &time : nullptr, name, extension);
        EXPECT_EQ(name.ToUTF8(), c.name) << c.kind;
        EXPECT_EQ(extension.ToUTF8(), c.extension) << c.kind;
    }

    // The file to write lies in the Logs folder beside the structure, which is made for it.
    LogDatabase database(fRoot / "Base.ZqB");
    VRefPtr<VFile> next(RetainNextZqLogFileForWrite(kZqLog_Compact, &database, false), false);
    EXPECT_EQ(Posix(next.Get()), (fRoot / "Logs" / "Base_Compact_Log.xml").string());
    EXPECT_TRUE(fs::is_directory(fRoot / "Logs"));
    EXPECT_FALSE(fs::exists(fRoot / "Logs" / "Base_Compact_Log.xml"));
    VRefPtr<VFile> stamped(RetainNextZqLogFileForWrite(kZqLog_Verify, *database.fStructure, true), false);
    EXPECT_EQ(Posix(stamped.Get()).rfind((fRoot / "Logs" / "Base_Verify_Log_").string(), 0), 0u);
}

TEST_F(ZqDatabasePathsTest, LatestReadableLogIsTheLaterStampUnlessThePlainOneIsNewer)
{
    LogDatabase database(fRoot / "Base.ZqB");
    EXPECT_EQ(RetainLatestReadableZqLogFile(kZqLog_Verify, &database), nullptr);

    const fs::path logs = fRoot / "Logs";
    fs::create_directories(logs);
    const auto now = fs::file_time_type::clock::now();
    WriteAll(logs / "Base_Verify_Log.xml", "plain");
    WriteAll(logs / "Base_Verify_Log_2023-12-31 23-59-59.xml", "older");
    WriteAll(logs / "Base_Verify_Log_2024-01-02 03-04-05.xml", "later");
    WriteAll(logs / "Base_Verify_Log_garbage.xml", "no stamp");
    WriteAll(logs / "Base_Compact_Log_2025-01-01 00-00-00.xml", "other kind");
    // The earlier-dated file was written last: the date in the name decides, not the file's time.
    fs::last_write_time(logs / "Base_Verify_Log.xml", now - std::chrono::hours(3));
    fs::last_write_time(logs / "Base_Verify_Log_2024-01-02 03-04-05.xml", now - std::chrono::hours(2));
    fs::last_write_time(logs / "Base_Verify_Log_2023-12-31 23-59-59.xml", now - std::chrono::hours(1));

    VRefPtr<VFile> latest(RetainLatestReadableZqLogFile(kZqLog_Verify, &database), false);
    EXPECT_EQ(Posix(latest.Get()), (logs / "Base_Verify_Log_2024-01-02 03-04-05.xml").string());

    fs::last_write_time(logs / "Base_Verify_Log.xml", now);
    latest.Adopt(RetainLatestReadableZqLogFile(kZqLog_Verify, &database));
    EXPECT_EQ(Posix(latest.Get()), (logs / "Base_Verify_Log.xml").string());

    // Only the plain repair log: it is the answer.
    WriteAll(logs / "Base_Repair_Log.xml", "plain");
    latest.Adopt(RetainLatestReadableZqLogFile(kZqLog_Repair, &database));
    EXPECT_EQ(Posix(latest.Get()), (logs / "Base_Repair_Log.xml").string());
}

TEST_F(ZqDatabasePathsTest, BagXMLFileMatchesTheGoldenFile)
{
    VRefPtr<VValueBag> bag = SampleBag();
    VRefPtr<VFile> file(FileAt(fRoot / "out.xml"), false);
    WriteAll(fRoot / "out.xml", std::string(4096, 'x'));   // an older, longer content goes entirely
    ASSERT_TRUE(SaveBagToXMLFile(*bag, VString("root"), VString("my.dtd"), file.Get()));
    const std::string golden = ReadAll(fs::path(std::getenv("RESOURCES_PATH")) / "bag_with_dtd.xml");
    EXPECT_EQ(ReadAll(fRoot / "out.xml"), golden);

    ASSERT_TRUE(SaveBagToXMLFile(*bag, VString("root"), VString(), file.Get()));
    const std::string withoutDTD = ReadAll(fRoot / "out.xml");
    EXPECT_EQ(withoutDTD.find("<!DOCTYPE"), std::string::npos);
    EXPECT_EQ(withoutDTD, golden.substr(0, golden.find('\n') + 1) + golden.substr(golden.find("<root")));

    EXPECT_FALSE(SaveBagToXMLFile(*bag, VString("root"), VString(), static_cast<const VFile*>(nullptr)));

    // In a file the user chooses; cancelling writes nothing.
    VFileDialog::PushAnswer(VString((fRoot / "chosen.xml").string()));
    ASSERT_TRUE(SaveBagToXMLFile(*bag, VString("root"), VString("my.dtd"), VString("Export")));
    EXPECT_EQ(ReadAll(fRoot / "chosen.xml"), golden);
    EXPECT_EQ(VFileDialog::GetShownDialogs().back().ToUTF8(), "public.xml: Export.xml");
    EXPECT_FALSE(SaveBagToXMLFile(*bag, VString("root"), VString(), VString("Export")));
    // What was written reads back as the same bag.
    VRefPtr<VValueBag> back(CreateBagFromXML(VString(withoutDTD), VString("root")), false);
    ASSERT_TRUE(back);
    VString name;
    EXPECT_TRUE(back->GetString(StPackedDictionaryKey("name"), name));
    EXPECT_EQ(name.ToUTF8(), "Base");
    EXPECT_EQ(back->GetElementsCount(StPackedDictionaryKey("table")), 1);
}

TEST_F(ZqDatabasePathsTest, XSLOutputAndDestinationsThatCannotBeWritten)
{
    VRefPtr<VValueBag> bag = SampleBag();
    WriteAll(fRoot / "names.xsl",
             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
             "<xsl:output method=\"text\"/>"
             "<xsl:template match=\"/root\">name=<xsl:value-of select=\"@name\"/>;tables=<xsl:value-of "
             "select=\"count(table)\"/></xsl:template></xsl:stylesheet>");
    VRefPtr<VFile> xsl(FileAt(fRoot / "names.xsl"), false);
    VRefPtr<VFile> out(FileAt(fRoot / "out.txt"), false);
    ASSERT_TRUE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), xsl.Get(), out.Get()));
    EXPECT_EQ(ReadAll(fRoot / "out.txt"), "name=Base;tables=1");

    // Without a style sheet the document itself is written.
    ASSERT_TRUE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), nullptr, out.Get()));
    EXPECT_EQ(ReadAll(fRoot / "out.txt").rfind("<?xml", 0), 0u);

    StErrorContextInstaller silent(false);
    VRefPtr<VFile> inMissingFolder(FileAt(fRoot / "missing" / "out.xml"), false);
    fs::create_directories(fRoot / "locked");
    fs::permissions(fRoot / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    VRefPtr<VFile> inLockedFolder(FileAt(fRoot / "locked" / "out.xml"), false);
    WriteAll(fRoot / "bad.xsl", "<xsl:stylesheet");
    VRefPtr<VFile> badXSL(FileAt(fRoot / "bad.xsl"), false);
    const bool rootUser = ::geteuid() == 0;
    EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), xsl.Get(), nullptr));
    EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), xsl.Get(), inMissingFolder.Get()));
    EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), nullptr, inMissingFolder.Get()));
    if (!rootUser)
        EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), nullptr, inLockedFolder.Get()));
    // A style sheet that cannot be read leaves the destination as it was.
    WriteAll(fRoot / "keep.txt", "kept");
    VRefPtr<VFile> keep(FileAt(fRoot / "keep.txt"), false);
    EXPECT_FALSE(SaveBagToXSLTransformedFile(*bag, VString("root"), VString(), badXSL.Get(), keep.Get()));
    EXPECT_EQ(ReadAll(fRoot / "keep.txt"), "kept");
    fs::permissions(fRoot / "locked", fs::perms::owner_all);
}

// The DTD folder of the test program: <bin>/<program>.bundle/Contents/Resources/DTDs.
class DefinitionTest : public ZqDatabasePathsTest {
protected:
    void SetUp() override
    {
        ZqDatabasePathsTest::SetUp();
        VRefPtr<VFolder> dtds(RetainZqFolder(kZqFolder_DTD, true, nullptr), false);
        ASSERT_TRUE(dtds);
        VString path;
        dtds->GetPath(path, FPS_POSIX);
        fDTDs = path.ToUTF8();
        // Named for this test process: the DTD folder is shared by every test of the program, and
        // ctest runs them side by side.
        fDTDName = "base_core_" + std::to_string(::getpid()) + ".dtd";
        WriteAll(fDTDs / fDTDName,
                 "<!ELEMENT base (table*)>\n<!ATTLIST base name CDATA #IMPLIED version CDATA \"7\">\n"
                 "<!ELEMENT table EMPTY>\n<!ATTLIST table name CDATA #IMPLIED>\n");
    }
    void TearDown() override
    {
        fs::remove(fDTDs / fDTDName);
        ZqDatabasePathsTest::TearDown();
    }

    VValueBag* Read(const std::string& inText)
    {
        WriteAll(fRoot / "def.xml", inText);
        VRefPtr<VFile> file(FileAt(fRoot / "def.xml"), false);
        return CreateBagFromFromXMLDefinitionFile(*file);
    }

    fs::path fDTDs;
    std::string fDTDName;
};

TEST_F(DefinitionTest, DTDsUnderTheBaseComeFromTheDTDFolder)
{
    VRefPtr<VValueBag> bag(Read("<?xml version=\"1.0\"?>\n<!DOCTYPE base SYSTEM \"" + kZqDTDBaseURL.ToUTF8() + fDTDName +
                                "\">\n<base name=\"b\"><table name=\"t\"/></base>"),
                           false);
    ASSERT_TRUE(bag);
    VString version;
    EXPECT_TRUE(bag->GetString(StPackedDictionaryKey("version"), version));   // the DTD's default
    EXPECT_EQ(version.ToUTF8(), "7");
    EXPECT_EQ(bag->GetElementsCount(StPackedDictionaryKey("table")), 1);

    StErrorContextInstaller silent(false);
    VRefPtr<VFile> missing(FileAt(fRoot / "none.xml"), false);
    const size_t alerts = VAlert::GetShownAlerts().size();
    EXPECT_EQ(CreateBagFromFromXMLDefinitionFile(*missing), nullptr);
    EXPECT_EQ(VAlert::GetShownAlerts().size(), alerts);   // a missing file is no parse failure
    EXPECT_EQ(Read("<other/>"), nullptr);
    EXPECT_EQ(Read("<base>"), nullptr);
    ASSERT_EQ(VAlert::GetShownAlerts().size(), alerts + 2);
    EXPECT_NE(VAlert::GetShownAlerts().back().ToUTF8().find("XmlStruct_FailedToParseDefinition"), std::string::npos);
}

TEST_F(DefinitionTest, OutsideEntitiesAreRefused)
{
    WriteAll(fRoot / "secret.txt", "secret");
    const std::string secret = "file://" + (fRoot / "secret.txt").string();
    const std::string texts[] = {
        "<!DOCTYPE base [<!ENTITY s SYSTEM \"" + secret + "\">]><base name=\"&s;\"/>",
        "<!DOCTYPE base [<!ENTITY s SYSTEM \"" + secret + "\">]><base><table>&s;</table></base>",
        "<!DOCTYPE base SYSTEM \"" + secret + "\"><base/>",
        "<!DOCTYPE base SYSTEM \"http://127.0.0.1:9/base.dtd\"><base/>",
        "<!DOCTYPE base SYSTEM \"" + kZqDTDBaseURL.ToUTF8() + "../../../secret.txt\"><base/>",
        "<!DOCTYPE base [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><base/>",
    };
    StErrorContextInstaller silent(false);
    for (const std::string& text : texts)
        EXPECT_EQ(Read(text), nullptr) << text;
}

TEST_F(DefinitionTest, RandomBytesNeverCrashTheReader)
{
    std::mt19937 random(24);
    StErrorContextInstaller silent(false);
    const std::string seed = "<?xml version=\"1.0\"?><!DOCTYPE base SYSTEM \"" + kZqDTDBaseURL.ToUTF8() + fDTDName +
                             "\"><base name=\"b\"><table name=\"t\"/><table>x&amp;y</table></base>";
    for (int round = 0; round < 300; ++round) {
        std::string text = seed;
        const int edits = 1 + int(random() % 8);
        for (int n = 0; n < edits; ++n) {
            const size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0: text.insert(text.begin() + long(at), char(random() % 256)); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = char(random() % 256); break;
            }
        }
        if (round % 10 == 0) {   // pure noise too
            text.resize(random() % 200);
            for (char& c : text)
                c = char(random() % 256);
        }
        VRefPtr<VValueBag> bag(Read(text), false);
        VRefPtr<VValueBag> fromText(CreateBagFromXML(VString(text), VString("base")), false);
        (void)bag;
        (void)fromText;
    }
}

}  // namespace
