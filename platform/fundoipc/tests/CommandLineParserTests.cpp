// Command-line parsing: the option forms, positional arguments, results, help and messages.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/fundoipc/cmdline/VCommandLineParser.h"

using namespace qov;

namespace {

// The options of the main program, plus a number as the updater declares one.
struct ParsedOptions {
    VString structure, data, dialog, dialogParam;
    sLONG pid = -1;
    bool version = false;
    VectorOfVString positionals;
    std::string output, errors;
};

ECommandLineResult ParseWith(const std::vector<const char*>& inArguments, ParsedOptions& out)
{
    VectorOfVString arguments;
    for (const char* argument : inArguments)
        arguments.emplace_back(argument);
    VCommandLineParser parser(arguments, VString("Zq"));
    parser.SetOutputHandler([&out](bool isError, const VString& text) { (isError ? out.errors : out.output) += text.ToUTF8(); });
    parser.AddDescription(VString("Zq\n\n\n"));
    parser.AddOption(out.structure, VString("structure"), 's', VString("path"), VString("Structure file"));
    parser.AddOption(out.data, VString("data"), 'd', VString("path"), VString("Data file"));
    parser.AddOption(out.dialog, VString("custom-dialog"), 0, VString("name"), VString("dialog to show on startup"));
    parser.AddOption(out.dialogParam, VString("custom-dialog-param"), 0, VString("text"),
                     VString("param to pass to custom dialog"));
    parser.AddOption(out.pid, VString("pid"), 0, VString("id"), VString("Wait for the caller's pid"));
    parser.AddPositionals(out.positionals, VString("file"), VString("Files to open"));
    parser.AddDescription(VString("\nHelp:\n"));
    parser.AddFlag(out.version, VString("version"), 0, VString("Print the version and exits"));
    EXPECT_TRUE(parser.AddOptionFlags(VString("custom-dialog"), eCLOption_HiddenFromHelp));
    EXPECT_TRUE(parser.AddOptionFlags(VString("custom-dialog-param"), eCLOption_HiddenFromHelp));
    EXPECT_FALSE(parser.AddOptionFlags(VString("no-such-option"), eCLOption_HiddenFromHelp));
    return parser.Parse();
}

struct ParseCase {
    const char* name;
    std::vector<const char*> arguments;
    ECommandLineResult result;
    const char* structure;
    const char* data;
    sLONG pid;
    bool version;
    std::vector<const char*> positionals;
    const char* errorText;   // a part of the error output, or null for none
};

// Named by its case in test listings rather than dumped as bytes.
void PrintTo(const ParseCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class CommandLineParseTest : public ::testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(CommandLineParseTest, Parses)
{
    const ParseCase& c = GetParam();
    ParsedOptions out;
    EXPECT_EQ(c.result, ParseWith(c.arguments, out));
    EXPECT_EQ(c.structure, out.structure.ToUTF8());
    EXPECT_EQ(c.data, out.data.ToUTF8());
    EXPECT_EQ(c.pid, out.pid);
    EXPECT_EQ(c.version, out.version);
    std::vector<std::string> positionals;
    for (const VString& p : out.positionals)
        positionals.push_back(p.ToUTF8());
    EXPECT_EQ(std::vector<std::string>(c.positionals.begin(), c.positionals.end()), positionals);
    if (c.errorText == nullptr)
        EXPECT_EQ("", out.errors);
    else
        EXPECT_NE(std::string::npos, out.errors.find(c.errorText)) << out.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParseTest,
    ::testing::Values(
        ParseCase{"Nothing", {}, eCommandLine_Continue, "", "", -1, false, {}, nullptr},
        ParseCase{"LongWithSpace", {"--structure", "/a b/s.zqs", "--data", "/d"}, eCommandLine_Continue, "/a b/s.zqs", "/d", -1, false, {}, nullptr},
        ParseCase{"LongWithEqual", {"--structure=/s=x", "--data="}, eCommandLine_Continue, "/s=x", "", -1, false, {}, nullptr},
        ParseCase{"ShortSeparateAndJoined", {"-s", "/s", "-d/d"}, eCommandLine_Continue, "/s", "/d", -1, false, {}, nullptr},
        ParseCase{"LastValueWins", {"-s", "/one", "--structure", "/two"}, eCommandLine_Continue, "/two", "", -1, false, {}, nullptr},
        ParseCase{"ValueMayBeginWithDash", {"--pid", "-12", "-s", "-x"}, eCommandLine_Continue, "-x", "", -12, false, {}, nullptr},
        ParseCase{"Positionals", {"a", "-s", "/s", "b", "-", "c"}, eCommandLine_Continue, "/s", "", -1, false, {"a", "b", "-", "c"}, nullptr},
        ParseCase{"DoubleDashEndsOptions", {"--", "--structure", "-s"}, eCommandLine_Continue, "", "", -1, false, {"--structure", "-s"}, nullptr},
        ParseCase{"Flag", {"--version"}, eCommandLine_Continue, "", "", -1, true, {}, nullptr},
        ParseCase{"UnknownLong", {"--nope"}, eCommandLine_Error, "", "", -1, false, {}, "unknown option --nope"},
        ParseCase{"UnknownShort", {"-x"}, eCommandLine_Error, "", "", -1, false, {}, "unknown option -x"},
        ParseCase{"MissingValue", {"--data"}, eCommandLine_Error, "", "", -1, false, {}, "missing value for option --data"},
        ParseCase{"FlagWithValue", {"--version=1"}, eCommandLine_Error, "", "", -1, false, {}, "takes no value"},
        ParseCase{"BadNumber", {"--pid", "12x"}, eCommandLine_Error, "", "", -1, false, {}, "invalid number for option --pid: 12x"},
        ParseCase{"NumberOutOfRange", {"--pid=4294967296"}, eCommandLine_Error, "", "", -1, false, {}, "invalid number"},
        ParseCase{"HelpStops", {"-s", "/s", "--help", "--nope"}, eCommandLine_Stop, "/s", "", -1, false, {}, nullptr}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(CommandLineParserTest, HelpListsVisibleOptionsInDeclarationOrder)
{
    ParsedOptions out;
    ASSERT_EQ(eCommandLine_Stop, ParseWith({"-h"}, out));
    const std::string& help = out.output;
    EXPECT_EQ(0u, help.find("Zq\n\n\n"));
    size_t structure = help.find("-s, --structure <path>");
    size_t data = help.find("-d, --data <path>");
    size_t heading = help.find("\nHelp:\n");
    size_t version = help.find("--version");
    ASSERT_NE(std::string::npos, structure);
    EXPECT_NE(std::string::npos, help.find("Structure file"));
    EXPECT_LT(structure, data);
    EXPECT_LT(data, heading);
    EXPECT_LT(heading, version);
    EXPECT_EQ(std::string::npos, help.find("custom-dialog"));
    EXPECT_EQ("", out.errors);
}

TEST(CommandLineParserTest, ArgcArgvFormAndHelpDetection)
{
    const char* argv[] = {"/usr/bin/zq", "-s", "/s", "--", "--help"};
    VCommandLineParser parser(5, argv);
    VString structure;
    VectorOfVString rest;
    parser.AddOption(structure, VString("structure"), 's', VString("path"), VString("Structure file"));
    parser.AddPositionals(rest, VString("file"), VString("Files"));
    // "--help" after "--" is a file name, not a request for help.
    EXPECT_FALSE(parser.IsCollectingHelp());
    EXPECT_EQ(eCommandLine_Continue, parser.Parse());
    EXPECT_EQ("/usr/bin/zq", parser.GetProgramName().ToUTF8());
    EXPECT_TRUE(parser.IsOptionGiven(VString("structure")));
    EXPECT_EQ("/s", structure.ToUTF8());
    ASSERT_EQ(1u, rest.size());
    EXPECT_EQ("--help", rest[0].ToUTF8());

    const char* helpArgv[] = {"zq", "--help"};
    VCommandLineParser helpParser(2, helpArgv);
    EXPECT_TRUE(helpParser.IsCollectingHelp());
}

TEST(CommandLineParserTest, ProgramMayTakeShortH)
{
    VectorOfVString arguments{VString("-h"), VString("host")};
    VCommandLineParser parser(arguments);
    VString host;
    parser.AddOption(host, VString("host"), 'h', VString("name"), VString("Server"));
    EXPECT_FALSE(parser.IsCollectingHelp());
    EXPECT_EQ(eCommandLine_Continue, parser.Parse());
    EXPECT_EQ("host", host.ToUTF8());
}
