// The XLIFF localization manager beyond the self-checks: ".lproj" folders by dialect, reloading a
// rewritten file, the replace option, error texts, group bags, and bad files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/xml/XMLErrors.h"

using namespace qov;

namespace fs = std::filesystem;

namespace {

std::string XLIFF(const char* inLanguage, const std::string& inBody)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\"><file original=\"t\" "
                       "source-language=\"en\" target-language=\"") +
           inLanguage + "\"><body>" + inBody + "</body></file></xliff>\n";
}

std::string Unit(const char* inResname, const char* inTarget)
{
    return std::string("<trans-unit id=\"x\" resname=\"") + inResname + "\"><source>s</source><target>" + inTarget +
           "</target></trans-unit>";
}

class LocalizationManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        fRoot = fs::temp_directory_path() / ("markon-loc-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
    }
    void TearDown() override { fs::remove_all(fRoot); }

    void Write(const fs::path& inRelative, const std::string& inText)
    {
        fs::create_directories((fRoot / inRelative).parent_path());
        std::ofstream(fRoot / inRelative) << inText;
    }
    VRefPtr<VFolder> Folder(const fs::path& inRelative = {})
    {
        return VRefPtr<VFolder>(new VFolder(VString(((fRoot / inRelative).string() + "/").c_str()), FPS_POSIX),
                                VRefPtr<VFolder>::AdoptTag{});
    }
    VRefPtr<VFile> File(const fs::path& inRelative)
    {
        return VRefPtr<VFile>(new VFile(VString((fRoot / inRelative).string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    }
    static VRefPtr<VLocalizationManager> Manager(DialectCode inDialect)
    {
        return VRefPtr<VLocalizationManager>(new VLocalizationManager(inDialect), VRefPtr<VLocalizationManager>::AdoptTag{});
    }
    static std::string Lookup(VLocalizationManager& inManager, const char* inKey)
    {
        VString text;
        return inManager.LocalizeStringWithKey(VString(inKey), text) ? text.ToUTF8() : std::string("<none>");
    }

    fs::path fRoot;
};

}  // namespace

TEST_F(LocalizationManagerTest, LoadsTheLprojFoldersOfItsDialectRegionFirst)
{
    Write("fr.lproj/a.xlf", XLIFF("fr", Unit("k", "France") + Unit("only_fr", "fr")));
    Write("fr-CA.lproj/a.xlf", XLIFF("fr-CA", Unit("k", "Canada")));
    Write("en.lproj/a.xlf", XLIFF("en", Unit("k", "English") + Unit("only_en", "en")));
    Write("de.lproj/a.xlf", XLIFF("de", Unit("k", "Deutsch")));

    struct Case {
        DialectCode dialect;
        const char* k;
        const char* onlyFr;
        const char* onlyEn;
    };
    const Case cases[] = {
        {3084, "Canada", "fr", "<none>"},    // French (Canada): its region folder wins, the language folder fills in
        {1036, "France", "fr", "<none>"},    // French (France): no fr-FR folder, so the language folder
        {1033, "English", "<none>", "en"},
        {1041, "<none>", "<none>", "<none>"},   // Japanese: no folder at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        VRefPtr<VLocalizationManager> manager = Manager(c.dialect);
        EXPECT_EQ(std::string(c.k) != "<none>", manager->LoadDefaultLocalizationFolders(Folder().Get()));
        EXPECT_EQ(c.k, Lookup(*manager, "k"));
        EXPECT_EQ(c.onlyFr, Lookup(*manager, "only_fr"));
        EXPECT_EQ(c.onlyEn, Lookup(*manager, "only_en"));
    }

    bool found = false;
    VRefPtr<VFile> file(VLocalizationManager::RetainLocalizationFile(Folder().Get(), VString("a.xlf"), 3084, &found),
                        VRefPtr<VFile>::AdoptTag{});
    ASSERT_TRUE(file);
    EXPECT_TRUE(found);
    VString path;
    file->GetPath(path, FPS_POSIX);
    EXPECT_NE(0, path.FindRawString(VString("fr-CA.lproj/a.xlf")));
    EXPECT_EQ(nullptr, VLocalizationManager::RetainLocalizationFile(Folder().Get(), VString("../x"), 1036));
}

TEST_F(LocalizationManagerTest, ReloadsRewrittenFilesAndKeepsLoadOrder)
{
    Write("one.xlf", XLIFF("fr", Unit("k", "first")));
    Write("two.xlf", XLIFF("fr", Unit("k", "second") + Unit("j", "two")));
    VRefPtr<VLocalizationManager> manager = Manager(1036);
    ASSERT_EQ(VE_OK, manager->LoadFile(File("one.xlf").Get(), false));
    ASSERT_EQ(VE_OK, manager->LoadFile(File("two.xlf").Get(), false));
    EXPECT_EQ("first", Lookup(*manager, "k"));
    EXPECT_TRUE(manager->UpdateIfNeeded());   // nothing changed
    EXPECT_EQ("first", Lookup(*manager, "k"));

    // A rewritten file is read again; the first file still keeps the key it shares.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Write("one.xlf", XLIFF("fr", Unit("k", "first, rewritten")));
    Write("two.xlf", XLIFF("fr", Unit("k", "second") + Unit("j", "two, rewritten")));
    EXPECT_TRUE(manager->UpdateIfNeeded());
    EXPECT_EQ("first, rewritten", Lookup(*manager, "k"));
    EXPECT_EQ("two, rewritten", Lookup(*manager, "j"));

    // A deleted file takes its strings with it.
    fs::remove(fRoot / "one.xlf");
    EXPECT_TRUE(manager->UpdateIfNeeded());
    EXPECT_EQ("second", Lookup(*manager, "k"));

    // The replace option lets a later file take keys over.
    VRefPtr<VLocalizationManager> replacing = Manager(1036);
    Write("three.xlf", XLIFF("fr", Unit("k", "third")));
    ASSERT_EQ(VE_OK, replacing->LoadFile(File("two.xlf").Get(), false));
    ASSERT_EQ(VE_OK, replacing->LoadFile(File("three.xlf").Get(), true));
    EXPECT_EQ("third", Lookup(*replacing, "k"));
}

TEST_F(LocalizationManagerTest, GroupsErrorsAndBadFiles)
{
    Write("g.xlf", XLIFF("fr", "<group resname=\"MyConstants\" restype=\"x-ZqK#\" qz:groupID=\"15001\">"
                               "<trans-unit id=\"1\" qz:value=\"3\"><source>A</source><target>Trois</target></trans-unit>"
                               "</group><group resname=\"15000\" restype=\"x-STR#\">"
                               "<trans-unit id=\"2\"><source>b</source><target>deux</target></trans-unit>"
                               "<trans-unit id=\"1\"><source>a</source><target>un</target></trans-unit></group>"
                               "<trans-unit id=\"e\" resname=\"ERR_xmlc_3\"><source>s</source>"
                               "<target>Erreur d'analyse</target></trans-unit>"));
    VRefPtr<VLocalizationManager> manager = Manager(1036);
    ASSERT_EQ(VE_OK, manager->LoadFile(File("g.xlf").Get(), false));

    std::vector<VRefPtr<VValueBag>> bags;
    ASSERT_TRUE(manager->RetainGroupBagsByRestype(VString("x-ZqK#"), bags));
    ASSERT_EQ(1u, bags.size());
    VString value;
    EXPECT_TRUE(bags[0]->GetString("qz:groupID", value));
    EXPECT_EQ("15001", value.ToUTF8());
    EXPECT_TRUE(bags[0]->GetNthElement("trans-unit", 1)->GetString("qz:value", value));
    EXPECT_EQ("3", value.ToUTF8());
    VRefPtr<VValueBag> byName(manager->RetainGroupBag(VString("MyConstants")), VRefPtr<VValueBag>::AdoptTag{});
    EXPECT_EQ(bags[0].Get(), byName.Get());

    std::vector<VString> strings;
    ASSERT_TRUE(manager->LocalizeGroupOfStringsWithAStrSharpID(15000, strings));
    ASSERT_EQ(2u, strings.size());
    EXPECT_EQ("un", strings[0].ToUTF8());
    EXPECT_EQ("deux", strings[1].ToUTF8());
    EXPECT_FALSE(manager->GetOrderedStringsOfGroup(VString("NoSuchGroup"), strings));
    EXPECT_TRUE(strings.empty());

    EXPECT_TRUE(manager->LocalizeErrorMessage(VE_XML_PARSE_ERROR, value));
    EXPECT_EQ("Erreur d'analyse", value.ToUTF8());
    EXPECT_FALSE(manager->LocalizeErrorMessage(VE_XML_INIT_FAILED, value));

    // A file that is not XML, or missing, fails without throwing and adds nothing.
    Write("bad.xlf", "<xliff><file target-language=\"fr\"><body>");
    StErrorContextInstaller errors(false);
    EXPECT_NE(VE_OK, manager->LoadFile(File("bad.xlf").Get(), false));
    EXPECT_NE(VE_OK, manager->LoadFile(File("missing.xlf").Get(), false));
    EXPECT_NE(VE_OK, manager->ScanAndLoadFolder(Folder("missing").Get(), false));
    EXPECT_EQ("<none>", Lookup(*manager, "anything"));
}

TEST_F(LocalizationManagerTest, InstalledAsTheProcessLocalizerItGivesErrorTexts)
{
    Write("e.xlf", XLIFF("fr", Unit("ERR_qov_600", "Le fichier \"{path}\" est introuvable.") +
                                   Unit("ERR_xmlc_3", "Erreur d'analyse")));
    VRefPtr<VLocalizationManager> manager = Manager(1036);
    ASSERT_EQ(VE_OK, manager->LoadFile(File("e.xlf").Get(), false));

    auto describe = [](VError inError) {
        VRefPtr<VErrorBase> error(new VErrorBase(inError), VRefPtr<VErrorBase>::AdoptTag{});
        error->SetParameter("path", VString("/tmp/x"));
        VString text;
        error->GetErrorDescription(text);
        return text.ToUTF8();
    };
    VProcess* process = VProcess::Get();
    ASSERT_EQ(nullptr, process->GetLocalizer());
    EXPECT_EQ("The file \"/tmp/x\" cannot be found.", describe(VE_FILE_NOT_FOUND));   // built-in text
    EXPECT_EQ("", describe(VE_XML_PARSE_ERROR));

    process->SetLocalizer(manager.Get());
    EXPECT_EQ(static_cast<ILocalizer*>(manager.Get()), process->GetLocalizer());
    EXPECT_EQ("Le fichier \"/tmp/x\" est introuvable.", describe(VE_FILE_NOT_FOUND));
    EXPECT_EQ("Erreur d'analyse", describe(VE_XML_PARSE_ERROR));
    // A code the localizer does not know keeps its built-in text.
    EXPECT_EQ("Access to \"/tmp/x\" is denied.", describe(VE_ACCESS_DENIED));

    process->SetLocalizer(nullptr);
    EXPECT_EQ("The file \"/tmp/x\" cannot be found.", describe(VE_FILE_NOT_FOUND));
}
