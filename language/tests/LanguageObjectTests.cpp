// The language object started from a small resources folder: localised and English names, themes,
// name lookups, keywords, help lines and the vocabulary the tokeniser reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/VMakeGRAM.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqMemberVocabulary.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VSmartConstants.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/IZqLanguageVocabulary.h"
#include "language/vocabulary/VZqKeywords.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/markon/localization/VLocalizationManager.h"

namespace {

namespace fs = std::filesystem;

// Line n describes command n; line 2 stays empty.
const char* const kLanguageObjectPrototypes =
    "S <== Zeta Command : 2 : a\n"
    "\n"
    "Beta Command : 2\n"
    "_Hidden Thing : 1\n"
    "Loose Thing : 9\n"
    "L <== Alpha Count : 1 : L\n"
    "Named Only\n";

struct LanguageObjectUnit {
    int id;
    std::string text;
};

std::string LanguageObjectGroup(const char* restype, int resname, const std::vector<LanguageObjectUnit>& units)
{
    std::string out = "<group";
    if (restype != nullptr)
        out += std::string(" restype=\"") + restype + "\"";
    out += " resname=\"" + std::to_string(resname) + "\">\n";
    for (const auto& unit : units)
        out += "<trans-unit id=\"" + std::to_string(unit.id) + "\"><source>" + unit.text + "</source></trans-unit>\n";
    return out + "</group>\n";
}

class LanguageObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() /
                  ("zq-language-object-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        std::ofstream(fFolder / "gram.zqsyntax") << kLanguageObjectPrototypes;
        VLegacyLanguage::SetDebugMessageProc(&LanguageObject::IgnoreDebug);
    }
    void TearDown() override
    {
        VLegacyLanguage::SetDebugMessageProc(nullptr);
        fs::remove_all(fFolder);
    }
    static void IgnoreDebug(const char*) {}

    // A localization folder for a language: theme names, localised names, keywords (16 unless
    // fewer are asked for) and help lines.
    void WriteLocalization(const char* lproj, const char* language, int keywordCount = 16, bool themes = true)
    {
        std::vector<LanguageObjectUnit> keywords;
        for (int n = 1; n <= keywordCount; ++n)
            keywords.push_back({n, std::string("Kw") + std::to_string(n)});
        std::string body;
        if (themes)
            body += LanguageObjectGroup("x-STR#", 4, {{1, "Language"}, {2, "Math"}, {3, "Unused"}});
        body += LanguageObjectGroup("x-STR#", 8,
                                    {{1, "Alpha Zulu"}, {2, ""}, {3, "Beta Befehl"}, {4, ""}, {5, ""}, {6, ""}, {7, ""}});
        body += LanguageObjectGroup("x-STR#", 34, keywords);
        body += "<trans-unit resname=\"cmd1\"><source>Zeta Befehl ( text ) -&gt; text</source></trans-unit>\n"
                "<trans-unit resname=\"cmd3\"><source>Beta Befehl {x}</source></trans-unit>\n"
                "<trans-unit resname=\"cmd6\"><source>(n) counts</source></trans-unit>\n"
                "<trans-unit resname=\"cmd7\"><source>no brackets</source></trans-unit>\n";
        fs::create_directories(fFolder / lproj);
        std::ofstream(fFolder / lproj / "language.xlf")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff version=\"1.2\">\n<file original=\"t\" source-language=\""
            << language << "\" datatype=\"plaintext\"><body>\n"
            << body << "</body></file></xliff>\n";
    }
    qov::VRefPtr<qov::VLocalizationManager> Manager(qov::DialectCode dialect)
    {
        qov::VRefPtr<qov::VLocalizationManager> manager(new qov::VLocalizationManager(dialect), false);
        qov::VRefPtr<qov::VFolder> folder(new qov::VFolder(qov::VString(Folder().c_str()) + qov::VString("/"),
                                                           qov::FPS_POSIX),
                                          false);
        manager->LoadDefaultLocalizationFolders(folder.Get());
        return manager;
    }
    std::string Folder() const { return fFolder.string(); }
    static std::string Name(const VLegacyLanguage& language, int32_t number)
    {
        qov::VString name;
        language.GetCommandName(number, name);
        return name.ToUTF8();
    }

    fs::path fFolder;
};

TEST_F(LanguageObject, LocalisedNamesThemesAndHiddenCommands)
{
    WriteLocalization("fr.lproj", "fr");
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(Manager(1036).Get(), false, Folder()));
    EXPECT_FALSE(language.IsEnglish());
    EXPECT_EQ(language.GetLanguageDialect(), 1036);

    // Localised names replace the file's; an empty localised entry keeps the file's name.
    EXPECT_EQ(Name(language, 1), "Alpha Zulu");
    EXPECT_EQ(Name(language, 3), "Beta Befehl");
    EXPECT_EQ(Name(language, 6), "Alpha Count");
    EXPECT_EQ(Name(language, 2), "");
    EXPECT_EQ(language.GetCommand(2), nullptr);
    EXPECT_EQ(language.FindCommandByName(qov::VString("beta befehl")), 3);
    EXPECT_EQ(language.FindCommandByName(qov::VString("Beta Command")), 0);

    // Both compiled forms of a line; none for an empty line.
    VMakeGRAM grammar;
    qov::VMemoryBuffer compiled;
    grammar.CompilePrototype(qov::VString("S <== Zeta Command : 2 : a"), compiled);
    const uint8_t* bytes = static_cast<const uint8_t*>(compiled.GetDataPtr());
    ASSERT_GT(compiled.GetDataSize(), 0u);
    EXPECT_EQ(language.GetCommandCompilerPrototype(1), std::vector<uint8_t>(bytes, bytes + compiled.GetDataSize()));
    EXPECT_EQ(language.GetCommandPrototype(1)->entries.size(), 1u);
    EXPECT_TRUE(language.GetCommandCompilerPrototype(2).empty());
    EXPECT_EQ(language.GetCommandPrototype(2), nullptr);

    EXPECT_TRUE(language.IsHidden(4));
    EXPECT_TRUE(language.IsHidden(2));
    EXPECT_TRUE(language.IsHidden(1452));  // a private command
    EXPECT_FALSE(language.IsHidden(7));

    // Themes by name, commands by name inside each; the empty theme is left out and the commands
    // of theme 0 or of an unknown theme are gathered under their own heading.
    std::vector<std::pair<std::string, std::vector<int32_t>>> themes;
    for (int32_t n = 1; n <= language.CountThemas(); ++n) {
        qov::VString name;
        std::vector<int32_t> numbers;
        language.GetNthThemaName(n, name);
        language.GetNthThemaCommands(n, numbers);
        themes.emplace_back(name.ToUTF8(), numbers);
    }
    const std::vector<std::pair<std::string, std::vector<int32_t>>> expected = {
        {"!! COMMANDS WITH NO THEME !!", {5, 7}}, {"Language", {6}}, {"Math", {1, 3}}};
    EXPECT_EQ(themes, expected);
    qov::VString themeName;
    language.GetThemaNameByID(3, themeName);
    EXPECT_EQ(themeName.ToUTF8(), "Unused");
    language.GetNthThemaName(99, themeName);
    EXPECT_TRUE(themeName.IsEmpty());
}

// A start keeps the compiled prototypes beside the file; a later start takes them from there while
// they name the file's bytes, and compiles again when the file changed or the copy is damaged.
TEST_F(LanguageObject, CompiledPrototypesKeptBesideTheFile)
{
    WriteLocalization("fr.lproj", "fr");
    const fs::path copy = fFolder / ".gram.zqsyntax.copy";
    auto describe = [](const VLegacyLanguage& language) {
        std::string out;
        for (int32_t number = 1; number <= language.CountCommands(); ++number) {
            const VZqLanguageCommand* command = language.GetCommand(number);
            if (command == nullptr) {
                out += "-\n";
                continue;
            }
            out += command->fName.ToUTF8() + "|" + std::to_string(command->fTheme) + "|" +
                   std::string(1, command->fResult ? command->fResult : '.') + "|";
            for (const VZqPrototypeEntry& e : command->fPrototype.entries)
                out += std::to_string(e.type) + (e.optional ? "?" : "") + "," + std::to_string(e.alternative) + "," +
                       std::to_string(e.next) + "," + std::to_string(e.groupPosition) + "," +
                       std::to_string(e.groupLink) + ";";
            out += "|";
            for (uint8_t b : command->fCompilerPrototype)
                out += std::to_string(b) + ".";
            out += "\n";
        }
        return out;
    };
    auto start = [&] {
        VLegacyLanguage language;
        EXPECT_TRUE(language.Init(Manager(1036).Get(), false, Folder()));
        return describe(language);
    };
    const std::string compiled = start();
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(start(), compiled);

    // The copy is what a later start reads: a name changed in it (its header still names the
    // file) shows.
    std::string bytes;
    {
        std::ifstream in(copy, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string alpha("A\0l\0p\0h\0a\0 \0C\0", 14);
    const size_t at = bytes.find(alpha);
    ASSERT_NE(at, std::string::npos);
    std::string patched = bytes;
    patched[at] = 'E';
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << patched;
    {
        VLegacyLanguage language;
        ASSERT_TRUE(language.Init(Manager(1036).Get(), false, Folder()));
        EXPECT_EQ(Name(language, 6), "Elpha Count");
    }

    // A damaged copy is compiled again and replaced.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 1);
    EXPECT_EQ(start(), compiled);
    EXPECT_EQ(fs::file_size(copy), bytes.size());

    // A changed file is compiled again.
    std::string changed = kLanguageObjectPrototypes;
    changed.replace(changed.find("Loose Thing"), 11, "Loose Stuff");
    std::ofstream(fFolder / "gram.zqsyntax", std::ios::trunc) << changed;
    {
        VLegacyLanguage language;
        ASSERT_TRUE(language.Init(Manager(1036).Get(), false, Folder()));
        EXPECT_EQ(Name(language, 5), "Loose Stuff");
        EXPECT_EQ(Name(language, 6), "Alpha Count");
    }
}

TEST_F(LanguageObject, NameLookupsWithWildcards)
{
    WriteLocalization("fr.lproj", "fr");
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(Manager(1036).Get(), false, Folder()));
    // The first match in name order ("Alpha Count" before "Alpha Zulu"), not in number order.
    EXPECT_EQ(language.FindCommandByName(qov::VString("alpha@")), 6);
    EXPECT_EQ(language.FindCommandByName(qov::VString("@zulu")), 1);
    EXPECT_EQ(language.FindCommandByName(qov::VString("gamma@")), 0);

    std::vector<qov::VString> names;
    language.FindAllCommand(qov::VString("@"), false, names, false);
    EXPECT_EQ(names.size(), 3u);
    names.clear();
    language.FindAllCommand(qov::VString("@"), false, names, true);
    std::vector<std::string> all;
    for (const qov::VString& name : names)
        all.push_back(name.ToUTF8());
    // Number order; hidden and private commands never listed.
    EXPECT_EQ(all, (std::vector<std::string>{"Alpha Zulu", "Beta Befehl", "Loose Thing", "Alpha Count", "Named Only"}));
    names.clear();
    language.FindAllCommand(qov::VString("@"), true, names, true);
    EXPECT_TRUE(names.empty());  // inside SQL only the end of the block is offered, absent here
}

TEST_F(LanguageObject, KeywordsAndHelpLines)
{
    WriteLocalization("fr.lproj", "fr");
    VLegacyLanguage localised;
    ASSERT_TRUE(localised.Init(Manager(1036).Get(), false, Folder()));
    uint8_t code = 0;
    EXPECT_TRUE(localised.FindKeyword(qov::VString("Kw3"), &code));
    EXPECT_EQ(code, finsi);
    EXPECT_FALSE(localised.FindKeyword(qov::VString("End if"), nullptr));
    qov::VString text;
    localised.GetKeyword(tokenEndUse, text);
    EXPECT_EQ(text.ToUTF8(), "Kw16");
    localised.GetKeyword(22, text);
    EXPECT_TRUE(text.IsEmpty());
    std::vector<qov::VString> texts;
    localised.FindAllKeywords(qov::VString("Kw@"), texts, false);
    EXPECT_EQ(texts.size(), 3u);
    texts.clear();
    localised.FindAllKeywords(qov::VString("Kw@"), texts, true);
    EXPECT_EQ(texts.size(), 16u);

    // A localised object leaves help lines alone; an English one puts its own name in front.
    localised.GetCommandPrototypeHelp(1, text);
    EXPECT_EQ(text.ToUTF8(), "Zeta Befehl ( text ) -> text");
    VLegacyLanguage english;
    ASSERT_TRUE(english.Init(Manager(1036).Get(), true, Folder()));
    EXPECT_EQ(Name(english, 1), "Zeta Command");
    struct Case {
        int32_t number;
        const char* help;
    } cases[] = {{1, "Zeta Command( text ) -> text"}, {3, "Beta Command{x}"}, {6, "Alpha Count(n) counts"},
                 {7, "no brackets"}, {5, ""}};
    for (const Case& c : cases) {
        english.GetCommandPrototypeHelp(c.number, text);
        EXPECT_EQ(text.ToUTF8(), c.help) << c.number;
    }
}

TEST_F(LanguageObject, MissingResourcesFailTheStart)
{
    WriteLocalization("fr.lproj", "fr", 15);
    VLegacyLanguage fewKeywords;
    EXPECT_FALSE(fewKeywords.Init(Manager(1036).Get(), false, Folder()));
    fs::remove_all(fFolder / "fr.lproj");
    WriteLocalization("fr.lproj", "fr", 16, false);
    VLegacyLanguage noThemes;
    EXPECT_FALSE(noThemes.Init(Manager(1036).Get(), false, Folder()));
    fs::remove_all(fFolder / "fr.lproj");
    WriteLocalization("fr.lproj", "fr");
    fs::remove(fFolder / "gram.zqsyntax");
    VLegacyLanguage noPrototypes;
    EXPECT_FALSE(noPrototypes.Init(Manager(1036).Get(), false, Folder()));
}

TEST_F(LanguageObject, SmartConstantsFileIsOptional)
{
    WriteLocalization("en.lproj", "en");
    std::ofstream(fFolder / "smart constants.xml") << "<smartconstants><command topic='6'><param position='1' "
                                                      "type='table'/></command></smartconstants>";
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(Manager(1033).Get(), true, Folder()));
    qov::VString text("unchanged");
    language.GetConstants(nullptr, 6, 2, 0, 0, text);
    EXPECT_EQ(text.ToUTF8(), "unchanged");
    language.GetConstants(nullptr, 6, 1, 0, 0, text);
    EXPECT_EQ(text.ToUTF8(), "");
    // Plug-in numbers look in the plug-in's own table: none is hosted.
    text = qov::VString("unchanged");
    language.GetConstants(nullptr, 3 * 65536 + 6, 1, 0, 0, text);
    EXPECT_EQ(text.ToUTF8(), "unchanged");

    // A malformed file leaves the language without smart constants and the task without errors.
    std::ofstream(fFolder / "smart constants.xml") << "<smartconstants><command";
    VLegacyLanguage malformed;
    ASSERT_TRUE(malformed.Init(Manager(1033).Get(), true, Folder()));
    malformed.GetConstants(nullptr, 6, 1, 0, 0, text);
    EXPECT_EQ(text.ToUTF8(), "unchanged");
    EXPECT_TRUE(qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty());
}

TEST_F(LanguageObject, EnglishObjectFallsBackOnFixedKeywords)
{
    // Only French resources: the English object takes the user's manager and the fixed keywords.
    WriteLocalization("fr.lproj", "fr");
    auto manager = Manager(1036);
    std::unique_ptr<VLegacyLanguage> english(VLegacyLanguage::CreateEnglishUS(manager.Get(), Folder()));
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->IsEnglish());
    EXPECT_EQ(english->GetLanguageDialect(), 1033);
    EXPECT_EQ(Name(*english, 1), "Zeta Command");
    uint8_t code = 0;
    EXPECT_TRUE(english->FindKeyword(qov::VString("End Use"), &code));
    EXPECT_EQ(code, tokenEndUse);
    EXPECT_FALSE(english->FindKeyword(qov::VString("Kw1"), nullptr));
    EXPECT_EQ(VLegacyLanguage::CreateEnglishUS(nullptr, Folder()), nullptr);
}

TEST_F(LanguageObject, InstalledObjectIsTheTokeniserVocabulary)
{
    WriteLocalization("en.lproj", "en");
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(Manager(1033).Get(), true, Folder()));
    VLegacyLanguage::Set(&language);
    IZqLanguageVocabulary* vocabulary = GetZqLanguageVocabulary();
    ASSERT_EQ(vocabulary, language.GetVocabulary());
    EXPECT_TRUE(vocabulary->IsEnglish());
    EXPECT_EQ(vocabulary->FindCommandByName(qov::VString("ALPHA COUNT")), 6);
    qov::VString text;
    EXPECT_TRUE(vocabulary->GetCommandName(3, text));
    EXPECT_EQ(text.ToUTF8(), "Beta Command");
    EXPECT_FALSE(vocabulary->GetCommandName(2, text));
    EXPECT_FALSE(vocabulary->GetKeyword(22, text));
    EXPECT_EQ(vocabulary->GetCommandCount(), language.CountCommands());
    VLegacyLanguage::Set(nullptr);
    EXPECT_EQ(GetZqLanguageVocabulary(), nullptr);
}

void LanguageObjectPush(qov::VJSONArray*, runtimezqLink&) {}

TEST_F(LanguageObject, CollectionMembersWithImplementationsAreRegistered)
{
    ZqRegisterArrayMemberImplementation("do_pushInArray", &LanguageObjectPush);
    WriteLocalization("en.lproj", "en");
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(Manager(1033).Get(), true, Folder()));
    const VZqArrayMemberFunction* push = language.GetArrayMemberFunction(qov::VString("push"));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->fProc, &LanguageObjectPush);
    // "E ; { E }": one value, then a repeatable group of one value.
    ASSERT_EQ(push->fPrototype.entries.size(), 2u);
    EXPECT_EQ(push->fPrototype.entries[0].type, 11);
    EXPECT_EQ(language.GetArrayMemberFunction(qov::VString("Push")), nullptr);  // names are case-sensitive
    // Members whose implementation is not built are not offered.
    EXPECT_EQ(language.GetArrayMemberFunction(qov::VString("pop")), nullptr);

    // A parameter list alone, or a whole line, give the same prototype.
    language.RegisterArrayMemberFunction(&LanguageObjectPush, "pushAgain", "E ; { E }");
    const VZqArrayMemberFunction* again = language.GetArrayMemberFunction(qov::VString("pushAgain"));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->fPrototype.entries.size(), push->fPrototype.entries.size());
    for (size_t i = 0; i < again->fPrototype.entries.size(); ++i) {
        EXPECT_EQ(again->fPrototype.entries[i].type, push->fPrototype.entries[i].type);
        EXPECT_EQ(again->fPrototype.entries[i].next, push->fPrototype.entries[i].next);
        EXPECT_EQ(again->fPrototype.entries[i].groupLink, push->fPrototype.entries[i].groupLink);
    }
}

TEST(SmartConstants, EntriesFallbacksAndNames)
{
    // Group 5: "b" at index 1, "a" at index 2, "c" at index 3.
    ZqConstantResource resource;
    resource.name = "Letters";
    resource.id = 5;
    resource.data = {0, 3};
    for (const char* text : {"b:1", "a:2", "c:3"}) {
        resource.data.push_back(uint8_t(std::strlen(text)));
        resource.data.insert(resource.data.end(), text, text + std::strlen(text));
    }
    const std::vector<ZqConstantResource> resources{resource};
    qov::VRefPtr<VZqConstantList> list(VZqConstantList::Create(nullptr, nullptr, &resources), false);
    ASSERT_NE(list.Get(), nullptr);
    VZqConstantsManager::Get()->Register(list.Get());

    std::unique_ptr<VSmartConstants> table(VSmartConstants::CreateFromText(qov::VString(
        "<smartconstants><item theme='5' constant='1'/>"
        "<command topic='10'><param position='1' theme='5'/>"
        "  <param position='2' previoustheme='5' previousconstant='2'><item theme='5' constant='3'/>"
        "    <item theme='5' constant='1'/><item theme='5' constant='9'/></param>"
        "  <param position='2' previoustheme='5' previousconstant='2'><item theme='5' constant='2'/></param>"
        "  <param position='3' previoustheme='5'><item theme='5' constant='2'/></param>"
        "  <param position='4' type='table'/></command>"
        "<wrapper><command topic='11'><param position='1' theme='5'/></command></wrapper>"
        "<command><param position='1' theme='5'/></command></smartconstants>")));
    ASSERT_NE(table, nullptr);
    struct Case {
        int32_t command, position, previousTheme, previousConstant;
        const char* text;  // null: nothing applies, the text stays
    } cases[] = {
        {10, 1, 0, 0, "a|b|c|"},    // the whole group, sorted
        {10, 1, 5, 7, "a|b|c|"},    // no exact key: the entry without previous constant
        {10, 2, 5, 2, "b|c|"},      // the first of two equal keys; a constant without name is left out
        {10, 2, 5, 1, nullptr},     // neither key
        {10, 3, 0, 0, "a|"},        // a previous theme alone files the entry as the fallback
        {10, 4, 0, 0, ""},          // tables: none without a database
        {11, 1, 0, 0, "a|b|c|"},    // a command inside another element
        {12, 1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        qov::VString text("unchanged");
        table->GetConstants(nullptr, c.command, c.position, c.previousTheme, c.previousConstant, text);
        EXPECT_EQ(text.ToUTF8(), c.text != nullptr ? c.text : "unchanged") << c.command << "/" << c.position;
    }
    EXPECT_EQ(table->Count(), 5u);  // the param of command 0 is not filed
    EXPECT_EQ(VSmartConstants::CreateFromText(qov::VString("<smartconstants><command")), nullptr);
    EXPECT_EQ(VSmartConstants::CreateFromFile("/nonexistent/smart constants.xml"), nullptr);
    VZqConstantsManager::UnloadConstants();
}

TEST(LanguageOperators, SpellingsAndLegacyCopies)
{
    VZqOperatorSpellings::Load();
    EXPECT_EQ(VZqOperatorSpellings::Get(VZqOperatorSpellings::kGlobGlob).ToUTF8(), "<>");
    EXPECT_EQ(VZqOperatorSpellings::Get(43).ToUTF8(), "<<");
    EXPECT_TRUE(VZqOperatorSpellings::Get(47).IsEmpty());
    const uint8_t* plusMinus = VZqOperatorSpellings::GetLegacy(24);
    ASSERT_NE(plusMinus, nullptr);
    EXPECT_EQ(plusMinus[0], 1);
    EXPECT_EQ(plusMinus[1], 0xB1);  // the plus-minus sign in the legacy code page
    const uint8_t* xorSign = VZqOperatorSpellings::GetLegacy(40);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(xorSign + 1), xorSign[0]), "^|");
    EXPECT_EQ(VZqOperatorSpellings::GetLegacy(0), nullptr);
}

}  // namespace
