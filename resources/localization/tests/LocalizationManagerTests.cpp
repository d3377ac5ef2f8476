// The localization manager: references, the "STR#" fallback, dialects, localized files, and the
// program's own texts in resources/en.lproj.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/localization/VXLIFFDocumentCache.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/localization/tests/LocalizationTestSupport.h"

using qov::VString;

namespace {

qov::VRefPtr<qov::VFolder> TestFolder(const std::string& path)
{
    return qov::VRefPtr<qov::VFolder>(new qov::VFolder(VString(path.c_str()), qov::FPS_POSIX), false);
}

// Sets an environment variable for the life of the object (the others named are unset).
class StLanguageEnvironment {
public:
    explicit StLanguageEnvironment(const char* language)
    {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            fSaved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (language != nullptr)
            setenv("LANGUAGE", language, 1);
    }
    ~StLanguageEnvironment()
    {
        for (auto& [name, value] : fSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

class LocalizationManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteResourceFile(fScratch.Path("app.rsrc"),
                                      {{'STR#', 15000, MakeStringList({"r1", "r2", "r3"})},
                                       {'STR#', 700, MakeStringList({"x1", "x2"})},
                                       {'STR#', 808, MakeStringList({"only"})}}));
        const ResFileRefNum file = OpenResFileAtPath(fScratch.Path("app.rsrc"), fsRdPerm);
        ASSERT_NE(file, -1);
        fChain = qov::VRefPtr<VResourceChain>(new VResourceChain, false);
        fChain->AddRef(file, true);
        fManager = qov::VRefPtr<VZqLocalizationManager>(
                VZqLocalizationManager::Create(fChain.Get(), 1033, fApp.Get()), false);
        ASSERT_NE(fManager.Get(), nullptr);
    }
    void TearDown() override { VZqLocalizationManager::SetApplicationManager(nullptr); }

    VString Localize(const char* text, const std::vector<VString>* url = nullptr, bool* outFound = nullptr)
    {
        VString out("untouched");
        const bool found = fManager->LocalizeString(VString(text), url, nullptr, out);
        if (outFound != nullptr)
            *outFound = found;
        return out;
    }

    StScratchFolder fScratch;
    qov::VRefPtr<qov::VFolder> fApp = TestFolder(ZQ_LOCALIZATION_DATA "app/");
    qov::VRefPtr<VResourceChain> fChain;
    qov::VRefPtr<VZqLocalizationManager> fManager;
};

TEST_F(LocalizationManager, References)
{
    struct Case {
        const char* text;
        const char* expected;
        bool found;
    } cases[] = {
        {":15000,3", "three", true},           // the XLIFF list comes before the resource file
        {":15000, 3 ", "three", true},
        {":700,2", "x2", true},                // only in the resource file
        {":700,3", ":700,3", false},           // the list has 2 entries
        {":0,3", ":0,3", false},
        {":15000,0", ":15000,0", false},
        {":15000", ":15000", false},
        {":abc,2", ":abc,2", false},
        {":<>vGroup,<>vItem", ":<>vGroup,<>vItem", false},   // no context: the variables read as 0
        {":xliff:", ":xliff:", false},
        {":xliff:greeting", "Hello", true},
        {":XLIFF:greeting", "Hello", true},
        {":xliff:a,b", "comma key", true},     // not a list reference: the key holds the comma
        {":xliff:nokey", ":xliff:nokey", false},
        {"plain", "plain", false},
    };
    for (const Case& c : cases) {
        bool found = !c.found;
        EXPECT_EQ(Localize(c.text, nullptr, &found).ToUTF8(), c.expected) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
        VString inPlace(c.text);   // the text localized in place
        fManager->LocalizeString(inPlace, nullptr, nullptr, inPlace);
        EXPECT_EQ(inPlace.ToUTF8(), c.expected) << c.text;
    }
}

TEST_F(LocalizationManager, FormObjectKeys)
{
    const std::vector<VString> projectForm{VString("OK"), VString("Login")};
    const std::vector<VString> tableForm{VString("OK"), VString("Input"), VString("[Table_1]")};
    const std::vector<VString> oneElement{VString("OK")};
    const std::vector<VString> noFormName{VString("OK"), VString("")};
    EXPECT_EQ(Localize("any text", &projectForm).ToUTF8(), "Sign in");
    EXPECT_EQ(Localize("", &projectForm).ToUTF8(), "Sign in");
    EXPECT_EQ(Localize("any text", &tableForm).ToUTF8(), "Save");
    EXPECT_EQ(Localize("any text", &oneElement).ToUTF8(), "any text");
    EXPECT_EQ(Localize("any text", &noFormName).ToUTF8(), "any text");
    EXPECT_EQ(Localize(":xliff:nokey", &projectForm).ToUTF8(), ":xliff:nokey");   // a key reference is not a form key
}

TEST_F(LocalizationManager, ShortFormsAndMisses)
{
    VZqLocalizationManager::SetApplicationManager(fManager.Get());
    VString out;
    EXPECT_EQ(LocalizeZqString("greeting", out).ToUTF8(), "Hello");
    EXPECT_EQ(LocalizeZqString("nokey", out).ToUTF8(), ":xliff:nokey");
    out.Clear();
    EXPECT_EQ(LocalizeZqString(808, 2, out).ToUTF8(), "STR# 808,2");
    EXPECT_EQ(LocalizeZqString(808, 1, out).ToUTF8(), "only");

    std::vector<VString> group;
    EXPECT_TRUE(fManager->GetOrderedStringsOfGroup(700, group));
    ASSERT_EQ(group.size(), 2u);
    EXPECT_TRUE(fManager->LocalizeGroupOfStringsWithAStrSharpID(700, group));
    EXPECT_EQ(group[1].ToUTF8(), "x2");

    VString message;
    LocalizeZqString("message", message);
    VString number("12"), component("xmlc");
    FormatLocalizedParameter(message, "errNum", number);
    FormatLocalizedParameter(message, "component", component);
    FormatLocalizedParameter(message, nullptr, component);
    EXPECT_EQ(message.ToUTF8(), "Error 12 in xmlc");
}

TEST_F(LocalizationManager, Dialects)
{
    EXPECT_EQ(VZqLocalizationManager::Create(nullptr, qov::DC_NONE, fApp.Get()), nullptr);
    EXPECT_TRUE(fManager->SetDialect(1036));
    EXPECT_EQ(fManager->GetDialect(), 1036u);
    EXPECT_EQ(Localize(":xliff:greeting").ToUTF8(), "Bonjour");
    EXPECT_EQ(Localize(":15000,1").ToUTF8(), "one");   // the main localizer still answers
    EXPECT_FALSE(fManager->SetDialect(1031));           // no German folder: the French override stays
    EXPECT_EQ(fManager->GetDialect(), 1036u);
    EXPECT_TRUE(fManager->SetDialect(1033));
    EXPECT_EQ(fManager->GetDialect(), 1033u);
    EXPECT_EQ(Localize(":xliff:greeting").ToUTF8(), "Hello");

    qov::VRefPtr<VZqLocalizationManager> same(fManager->RetainLocalizationManagerForDialect(1033), false);
    EXPECT_EQ(same.Get(), fManager.Get());
    qov::VRefPtr<VZqLocalizationManager> french(fManager->RetainLocalizationManagerForDialect(1036), false);
    ASSERT_NE(french.Get(), nullptr);
    VString out;
    EXPECT_FALSE(french->LocalizeString(VString(":700,1"), nullptr, nullptr, out));   // no resource chain
}

TEST_F(LocalizationManager, DetectedLanguages)
{
    qov::VRefPtr<qov::VFolder> frenchOnly = TestFolder(ZQ_LOCALIZATION_DATA "french-only/");
    qov::VRefPtr<qov::VFolder> none = TestFolder(fScratch.Path("none/"));
    qov::DialectCode dialect = 0;
    {
        StLanguageEnvironment german("de");
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(frenchOnly.Get(), qov::DC_NONE, &dialect));
        EXPECT_EQ(dialect, 1036u);
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(none.Get(), qov::DC_NONE, &dialect));
        EXPECT_EQ(dialect, 1031u);
        EXPECT_TRUE(VZqLocalizationManager::DetectDatabaseLanguage(fApp.Get(), 1036, &dialect));
        EXPECT_EQ(dialect, 1036u);
        EXPECT_TRUE(VZqLocalizationManager::DetectOSLanguage(&dialect, nullptr));
        EXPECT_EQ(dialect, 1031u);
        dialect = 7;
        EXPECT_FALSE(VZqLocalizationManager::DetectOSLanguage(&dialect, fApp.Get()));
        EXPECT_EQ(dialect, 7u);
    }
    {
        StLanguageEnvironment french(nullptr);
        setenv("LANG", "fr_CA.UTF-8", 1);
        EXPECT_TRUE(VZqLocalizationManager::DetectOSLanguage(&dialect, nullptr));
        EXPECT_EQ(dialect, 3084u);   // French (Canada)
        VZqLocalizationManager::SetApplicationResourcesFolder(fApp.Get());
        EXPECT_TRUE(VZqLocalizationManager::DetectApplicationLanguage(&dialect));
        EXPECT_EQ(dialect, 1036u);   // fr.lproj serves French (Canada)
        setenv("LANG", "C", 1);
        EXPECT_TRUE(VZqLocalizationManager::DetectApplicationLanguage(&dialect));
        EXPECT_EQ(dialect, 1033u);   // nothing preferred: English
        VZqLocalizationManager::SetApplicationResourcesFolder(none.Get());
        EXPECT_FALSE(VZqLocalizationManager::DetectApplicationLanguage(&dialect));
        EXPECT_EQ(dialect, qov::DC_NONE);
        VZqLocalizationManager::SetApplicationResourcesFolder(nullptr);
    }
}

TEST_F(LocalizationManager, LoadedFilesAndTheirChanges)
{
    const std::string path = fScratch.Path("extra.xlf");
    auto write = [&](const char* text) {
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"x\" "
                               "source-language=\"en\"><body><trans-unit id=\"1\" resname=\"extra\"><source>"
                            << text << "</source></trans-unit></body></file></xliff>\n";
    };
    write("first");
    qov::VRefPtr<qov::VFile> file(new qov::VFile(VString(path.c_str()), qov::FPS_POSIX), false);
    EXPECT_FALSE(fManager->LoadFile(nullptr, false));
    ASSERT_TRUE(fManager->LoadFile(file.Get(), false));
    EXPECT_EQ(Localize(":xliff:extra").ToUTF8(), "first");
    write("second, a little longer");
    EXPECT_TRUE(fManager->UpdateIfNeeded());
    EXPECT_EQ(Localize(":xliff:extra").ToUTF8(), "second, a little longer");
}

// A localized file is looked up below the resources folder only: no ".." and no absolute path
// may lead out of it.
TEST_F(LocalizationManager, LocalizationFilesStayInTheResourcesFolder)
{
    qov::VRefPtr<qov::VFile> notes(fManager->RetainLocalizationFile(VString("notes.txt")), false);
    ASSERT_NE(notes.Get(), nullptr);
    VString path;
    notes->GetPath(path, qov::FPS_POSIX);
    EXPECT_NE(path.ToUTF8().find("/app/en.lproj/notes.txt"), std::string::npos);
    qov::VRefPtr<qov::VFile> direct(fManager->RetainLocalizationFile(VString("fr.lproj/texts.xlf")), false);
    EXPECT_NE(direct.Get(), nullptr);   // a file of that name directly under the resources folder

    const std::string outside = ZQ_LOCALIZATION_DATA "outside.txt";
    for (const std::string& name : {std::string("../../outside.txt"), std::string("../outside.txt"),
                                    std::string("en.lproj/../../outside.txt"), outside, std::string("..")}) {
        qov::VRefPtr<qov::VFile> file(fManager->RetainLocalizationFile(VString(name.c_str())), false);
        EXPECT_EQ(file.Get(), nullptr) << name;
    }
}

// Every list item and key the program reads must exist in the English resources.
TEST(ProgramTexts, EveryListAndKeyTheProgramReadsExists)
{
    qov::VRefPtr<qov::VFolder> resources = TestFolder(ZQ_RESOURCES_DIR);
    qov::VRefPtr<VZqLocalizationManager> manager(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()), false);
    ASSERT_NE(manager.Get(), nullptr);
    const std::vector<std::pair<long, std::vector<long>>> lists = {
        {149, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {50, {7, 8, 9}},
        {121, {3}},
        {29, {1, 7, 8, 33, 53, 54, 322}},
        {35, {1, 5}},
        {90, {1, 2, 9, 21, 28, 47, 54}},
        {91, {1, 5, 53, 54, 104, 110, 114, 129}},
        {92, {1, 6, 7, 8}},
        {94, {1}},
        {142, {3, 4, 5}},
        {143, {1, 9, 27, 50}},
        {159, {1}},
        {100, {11}},
        {872, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {22, {19, 20, 21, 22, 23, 24, 33, 34, 37, 38, 40, 41, 42, 43}},
        {852, {2, 4, 10, 11, 12, 13, 50, 52}},
        {9000, {5, 16, 17, 33, 37}},
        {519, {1, 16, 17}},
        {36, {2, 5, 9}},
        {56, {5, 6, 7}},
        {25, {5, 6, 20, 21}},
        {39, {7}},
        {58, {1}},
        {101, {9}},
        {138, {5, 7}},
        {144, {1}},
        {171, {1}},
        {175, {2}},
        {178, {1, 2}},
        {901, {2}},
        {2000, {5}},
    };
    for (const auto& [list, items] : lists) {
        for (long item : items) {
            VString text;
            EXPECT_TRUE(manager->LocalizeStrSharpCode(list, item, text)) << "list " << list << " item " << item;
            if (!(list == 149 && item == 7))
                EXPECT_FALSE(text.IsEmpty()) << "list " << list << " item " << item;
        }
    }
    std::vector<std::string> keys{"DateFormatLong", "DateFormatAbbreviated"};
    for (int month = 1; month <= 12; ++month) {
        keys.push_back("Month" + std::to_string(month));
        keys.push_back("MonthAbbreviated" + std::to_string(month));
    }
    for (const std::string& key : keys) {
        VString text;
        EXPECT_TRUE(manager->LocalizeStringWithKey(VString(key.c_str()), text) && !text.IsEmpty()) << key;
    }
    std::vector<VString> group;
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("DatabaseMethodNames"), group));
    EXPECT_EQ(group.size(), 16u);
    EXPECT_TRUE(manager->GetOrderedStringsOfGroup(VString("FieldType"), group));
    EXPECT_EQ(group.size(), 14u);
}

// Every number of the language's table of errors has its text: the key ":xliff:Error" and the
// number from 9001 on, its entry of list 90 when the table names one, else its entry of list 29
// (below 1000).
TEST(ProgramTexts, EveryLanguageErrorHasItsText)
{
    qov::VRefPtr<qov::VFolder> resources = TestFolder(ZQ_RESOURCES_DIR);
    qov::VRefPtr<VZqLocalizationManager> manager(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()), false);
    ASSERT_NE(manager.Get(), nullptr);
    struct Row {
        long number;
        const char* name;
        long entry;
    };
    const Row rows[] = {
#define ZQ_ERROR_ROW(number, name, entry) {number, #name, entry},
        ZQ_ENUMERATE_LANGUAGE_ERRORS(ZQ_ERROR_ROW)
#undef ZQ_ERROR_ROW
    };
    for (const Row& row : rows) {
        VString text;
        const long absolute = std::labs(row.number);
        bool found = false;
        if (absolute >= 9001) {
            found = manager->LocalizeString(VString((":xliff:Error" + std::to_string(row.number)).c_str()), nullptr, nullptr, text);
        } else if (row.entry != 0) {
            found = manager->LocalizeStrSharpCode(90, row.entry, text);
        } else if (row.number > 0 && row.number < 1000) {
            found = manager->LocalizeStrSharpCode(29, row.number, text);
        } else {
            continue;   // the others read as the generic text followed by the number
        }
        EXPECT_TRUE(found && !text.IsEmpty()) << row.name << " (" << row.number << ")";
    }
}

// The program's XLIFF files read from their parsed copies give what the parser gives: the same
// files, languages, keyed units and group bags (byte for byte in the bag stream form), so every
// table and text built from them is the same.
TEST(ProgramTexts, TheParsedCopiesOfTheProgramsXLIFFFilesGiveTheParsedContent)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(qov::VXMLParser::Init());
    const fs::path folder = fs::temp_directory_path() / ("zq-xlf-copies-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto bytesOf = [](const qov::VXLIFFContent& content) {
        std::string out;
        for (const qov::VXLIFFContent::File& file : content.fFiles) {
            out += "file " + file.fLanguage.ToUTF8() + (file.fHasBody ? " body\n" : "\n");
            for (const auto& [key, text] : file.fKeyedUnits)
                out += "unit " + key.ToUTF8() + "=" + text.ToUTF8() + "\n";
            for (const qov::VXLIFFGroup& group : file.fGroups) {
                qov::VPtrStream stream;
                stream.OpenWriting();
                EXPECT_EQ(group->WriteToStream(&stream), qov::VE_OK);
                stream.CloseWriting();
                out += "group " + std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize()) + "\n";
            }
        }
        return out;
    };
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(ZQ_RESOURCES_DIR) / "en.lproj")) {
        if (entry.path().extension() != ".xlf")
            continue;
        ++files;
        const fs::path copy = folder / entry.path().filename();
        fs::copy_file(entry.path(), copy);
        const VString path(copy.string().c_str());
        qov::VRefPtr<qov::VValueBag> document(new qov::VValueBag, false);
        qov::VRefPtr<qov::VFile> file(new qov::VFile(path, qov::FPS_POSIX), false);
        ASSERT_EQ(qov::LoadBagFromXMLFile(*file, VString("xliff"), *document), qov::VE_OK) << copy;
        qov::VXLIFFContent parsed;
        qov::GetXLIFFContent(*document, parsed);
        EXPECT_FALSE(parsed.fFiles.empty()) << copy;
        for (int pass = 0; pass < 2; ++pass) {   // the first makes the copy, the second reads it
            qov::VXLIFFContent loaded;
            ASSERT_EQ(qov::LoadXLIFFContent(path, loaded), qov::VE_OK) << copy;
            EXPECT_EQ(bytesOf(loaded), bytesOf(parsed)) << copy << " pass " << pass;
            EXPECT_TRUE(fs::exists(qov::XLIFFDocumentCopyPath(copy.string()))) << copy;
        }
    }
    EXPECT_GE(files, 4);
    fs::remove_all(folder);
    qov::VXMLParser::DeInit();
}

}  // namespace

// A localizer already loaded for the dialect is shared, not read again; one of another dialect is
// not taken, and the manager loads its own.
TEST(ProgramTexts, ManagerSharesALoadedLocalizerOfItsDialect)
{
    qov::VRefPtr<qov::VFolder> resources = TestFolder(ZQ_RESOURCES_DIR);
    qov::VRefPtr<qov::VLocalizationManager> english(new qov::VLocalizationManager(1033), false);
    ASSERT_TRUE(english->LoadDefaultLocalizationFolders(resources.Get()));
    qov::VRefPtr<VZqLocalizationManager> shared(VZqLocalizationManager::Create(nullptr, 1033, resources.Get(), english.Get()),
                                                false);
    ASSERT_NE(shared.Get(), nullptr);
    EXPECT_EQ(shared->GetMainLocalizer(), english.Get());
    qov::VRefPtr<VZqLocalizationManager> own(VZqLocalizationManager::Create(nullptr, 1033, resources.Get()), false);
    VString viaShared, viaOwn;
    EXPECT_TRUE(shared->LocalizeStrSharpCode(149, 1, viaShared));
    EXPECT_TRUE(own->LocalizeStrSharpCode(149, 1, viaOwn));
    EXPECT_EQ(viaShared.ToUTF8(), viaOwn.ToUTF8());
    EXPECT_FALSE(viaShared.IsEmpty());

    qov::VRefPtr<VZqLocalizationManager> french(VZqLocalizationManager::Create(nullptr, 1036, resources.Get(), english.Get()),
                                                false);
    ASSERT_NE(french.Get(), nullptr);
    EXPECT_NE(french->GetMainLocalizer(), english.Get());
    EXPECT_EQ(french->GetMainLocalizer()->GetDialectCode(), 1036);
}
