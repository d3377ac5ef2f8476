// The command line, the cache size, the preference files and the resource folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/ZqCacheSize.h"
#include "app/core/ZqCommandLine.h"
#include "app/core/ZqKeyboardMapping.h"
#include "app/core/ZqPreferenceFiles.h"
#include "resources/localization/ZqResourceFolders.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundoipc/cmdline/VCommandLineParser.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

struct ParseOutcome {
    sLONG result;
    VZqStartupOptions options;
    std::string output;
};

ParseOutcome Parse(std::vector<const char*> inArguments)
{
    inArguments.insert(inArguments.begin(), "Zq");
    VCommandLineParser parser(int(inArguments.size()), inArguments.data());
    ParseOutcome outcome;
    parser.SetOutputHandler([&](bool, const VString& inText) { outcome.output += inText.ToUTF8(); });
    outcome.result = ParseZqCommandLine(parser, VString("17.0"), outcome.options);
    return outcome;
}

fs::path TempFolder()
{
    fs::path folder = fs::temp_directory_path() / ("zq-core-" + std::to_string(::getpid()) + "-" +
                                                   testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

VRefPtr<VFolder> FolderAt(const fs::path& inPath)
{
    return VRefPtr<VFolder>(new VFolder(VString(inPath.string() + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
}

}  // namespace

TEST(CommandLine, PositionalsAndOptions)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* structure;
        const char* data;
    };
    const Case cases[] = {
        {{"a.ZqB", "b.ZqD"}, "a.ZqB", "b.ZqD"},
        {{"a", "b", "c"}, "a", ""},
        {{"--data", "y", "p"}, "p", "y"},
        {{"-s", "x.ZqB", "-d", "y.ZqD"}, "x.ZqB", "y.ZqD"},
        {{"--structure", "x", "p", "q"}, "p", "q"},
    };
    for (const Case& c : cases) {
        ParseOutcome outcome = Parse(c.arguments);
        EXPECT_EQ(outcome.result, eCommandLine_Continue);
        EXPECT_EQ(outcome.options.fStructure.ToUTF8(), c.structure) << c.arguments[0];
        EXPECT_EQ(outcome.options.fData.ToUTF8(), c.data) << c.arguments[0];
    }
    ParseOutcome dialog = Parse({"--custom-dialog", "Welcome", "--custom-dialog-param=x"});
    EXPECT_EQ(dialog.result, eCommandLine_Continue);
    EXPECT_EQ(dialog.options.fCustomDialog.ToUTF8(), "Welcome");
    EXPECT_EQ(dialog.options.fCustomDialogParam.ToUTF8(), "x");
    EXPECT_EQ(Parse({"--bogus"}).result, eCommandLine_Error);
}

TEST(CommandLine, VersionAndHelpStopAfterPrinting)
{
    ParseOutcome version = Parse({"--version", "a.ZqB"});
    EXPECT_EQ(version.result, eCommandLine_Stop);
    EXPECT_EQ(version.output, "17.0\n");
    EXPECT_TRUE(version.options.fStructure.IsEmpty());

    ParseOutcome help = Parse({"--help"});
    EXPECT_EQ(help.result, eCommandLine_Stop);
    std::vector<std::string> lines;
    std::string line;
    for (char c : help.output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    ASSERT_EQ(lines.size(), 8u) << help.output;
    EXPECT_EQ(lines[0], "Zq");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_NE(lines[3].find("-s, --structure"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("-d, --data"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("--version"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Help:");
    EXPECT_EQ(help.output.find("custom-dialog"), std::string::npos);
}

TEST(CacheSize, Bounds)
{
    constexpr sLONG8 MB = 1024 * 1024;
    constexpr uLONG8 GB = 1024ULL * 1024 * 1024;
    struct Case {
        sLONG8 maximum, minimum, reserved;
        sLONG percentage;
        uLONG engineMinimum;
        uLONG8 physical;
        uLONG expected;
    };
    const Case cases[] = {
        {0, 100 * MB, 512 * MB, 50, 4 * MB, 16 * GB, uLONG(100 * MB)},             // maximum 0: the low bound
        {0, 1 * MB, 0, 50, 4 * MB, 16 * GB, uLONG(4 * MB)},                        // the engine's smallest size
        {400 * MB, 100 * MB, 32 * GB, 50, 4 * MB, 16 * GB, uLONG(100 * MB)},       // memory below the reserve
        {400 * MB, 100 * MB, 0, 50, 4 * MB, 400 * MB, uLONG(200 * MB)},            // half of what is left
        {10000 * MB, 100 * MB, 0, 100, 4 * MB, 3000000000ULL, 2500000000U},        // 3,000,000,000 computed
        {400 * MB, 100 * MB, 0, 100, 4 * MB, 16 * GB, uLONG(400 * MB)},            // clamped to the maximum
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeDatabaseBestCacheSize(c.maximum, c.minimum, c.reserved, c.percentage, c.engineMinimum, c.physical),
                  c.expected)
            << c.maximum << " " << c.physical;
    EXPECT_GT(GetPhysicalMemorySize(), 0u);
}

TEST(PreferenceFiles, OlderVersionIsCopiedAndKept)
{
    fs::path folder = TempFolder();
    const std::string bytes = "<?xml version=\"1.0\"?>\n<preferences><a b=\"1\"/></preferences>\n";
    std::ofstream(folder / "Zq Preferences v14.ZqPreferences", std::ios::binary) << bytes;
    std::ofstream(folder / "Zq Preferences v13.ZqPreferences", std::ios::binary) << "older";
    std::ofstream(folder / "ZqShortcutsv13.xml", std::ios::binary) << "<s/>";
    fs::create_directories(folder / "Favorites v16" / "Local");
    std::ofstream(folder / "Favorites v16" / "Local" / "base.ZqLink") << "<database_shortcut/>";
    MigrateZqPreferenceFiles(*FolderAt(folder));
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(folder / "Zq Preferences v17.ZqPreferences"), bytes);
    EXPECT_TRUE(fs::exists(folder / "Zq Preferences v14.ZqPreferences"));
    EXPECT_EQ(read(folder / "Zq Shortcuts v17.xml"), "<s/>");
    EXPECT_TRUE(fs::exists(folder / "Favorites v17" / "Local" / "base.ZqLink"));
    // A current file is never replaced.
    std::ofstream(folder / "Zq Preferences v17.ZqPreferences", std::ios::binary) << "mine";
    MigrateZqPreferenceFiles(*FolderAt(folder));
    EXPECT_EQ(read(folder / "Zq Preferences v17.ZqPreferences"), "mine");
    fs::remove_all(folder);
}

TEST(ResourceFolders, ChainOrder)
{
    fs::path folder = TempFolder();
    for (const char* name : {"b.rsrc", "a.zqxr", "Localized.rsrc", "Compatibility.rsrc", "notes.txt"})
        std::ofstream(folder / name) << "x";
    std::vector<VRefPtr<VFile>> files;
    CollectResourceFolderFiles(*FolderAt(folder), files);
    std::vector<std::string> names;
    for (const auto& file : files) {
        VString name;
        file->GetName(name);
        names.push_back(name.ToUTF8());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.zqxr", "b.rsrc"}));
    fs::remove_all(folder);
}

// The keyboard mapping file: entries without a dialect code are skipped, the mode is read by name,
// and a file that gives no entry (or no file) installs the default mapping.
TEST(KeyboardMapping, EntriesSwitchingAndTheDefault)
{
    VXMLParser::Init();
    fs::path folder = TempFolder();
    auto load = [&](const char* inXML) {
        std::ofstream(folder / "KeyboardMapping.xml") << inXML;
        VRefPtr<VFile> file(new VFile(VString((folder / "KeyboardMapping.xml").string()), FPS_POSIX),
                            VRefPtr<VFile>::AdoptTag{});
        VZqKeyboardManager manager;
        manager.LoadMappingFile(file.Get());
        return manager;
    };
    VZqKeyboardManager mapped = load(
            "<KeyboardMapping><Enable_Keyboard_Switching>1</Enable_Keyboard_Switching><Mapping>"
            "<Keyboard><DialectCode>1036</DialectCode><DialectName>French</DialectName><MappingMode>By Name</MappingMode>"
            "<InputSourceID>fr</InputSourceID><KeyboardID>7</KeyboardID><KeyboardName>Fr</KeyboardName></Keyboard>"
            "<Keyboard><DialectName>none</DialectName></Keyboard>"
            "<Keyboard><DialectCode>1031</DialectCode><MappingMode>By ID</MappingMode></Keyboard>"
            "</Mapping></KeyboardMapping>");
    EXPECT_TRUE(mapped.IsKeyboardSwitchingEnabled());
    EXPECT_FALSE(mapped.IsDefaultMapping());
    ASSERT_EQ(mapped.GetMapping().size(), 2u);
    const VZqKeyboardRecord& french = mapped.GetMapping()[0];
    EXPECT_EQ(french.fDialectCode, 1036);
    EXPECT_EQ(french.fMappingMode, VZqKeyboardRecord::kModeByName);
    EXPECT_EQ(french.fInputSourceID.ToUTF8(), "fr");
    EXPECT_EQ(french.fKeyboardID, 7);
    EXPECT_EQ(french.fKeyboardName.ToUTF8(), "Fr");
    EXPECT_EQ(mapped.GetMapping()[1].fMappingMode, VZqKeyboardRecord::kModeByID);

    VZqKeyboardManager unnamed = load("<KeyboardMapping><Mapping><Keyboard><DialectName>x</DialectName></Keyboard>"
                                      "</Mapping></KeyboardMapping>");
    EXPECT_TRUE(unnamed.IsDefaultMapping());
    EXPECT_TRUE(unnamed.GetMapping().empty());
    VZqKeyboardManager missing;
    missing.LoadMappingFile(nullptr);
    EXPECT_TRUE(missing.IsDefaultMapping());

    // The dialect the legacy toolbox is forced to: the element's name in any case; none is -2.
    EXPECT_EQ(mapped.GetForcedDialect(), -2);
    EXPECT_EQ(missing.GetForcedDialect(), -2);
    EXPECT_EQ(load("<KeyboardMapping><forcedialect> 1041 </forcedialect></KeyboardMapping>").GetForcedDialect(), 1041);
    EXPECT_EQ(load("<KeyboardMapping><ForceDialect/></KeyboardMapping>").GetForcedDialect(), -2);
    fs::remove_all(folder);
}
