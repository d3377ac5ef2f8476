// Checks of the command prototype file: every line compiles whole in both forms, every ordinary
// command has a line, names are unique and well formed, and a sample of commands takes the
// argument shapes their descriptions give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/VMakeGRAM.h"
#include "compiler/VMakeSYNT.h"
#include "compiler/VPrototypeChecker.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the files

std::string GramResourcesFolder()
{
    if (const char* path = std::getenv("RESOURCES_PATH"); path != nullptr && *path != 0)
        return path;
#ifdef ZQ_RESOURCES_SOURCE_DIR
    return ZQ_RESOURCES_SOURCE_DIR;
#else
    return "";
#endif
}

bool GramReadLines(const std::string& inPath, std::vector<std::string>& outLines)
{
    std::ifstream in(inPath, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    outLines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        outLines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

std::vector<std::string> GramSplitTabs(const std::string& inLine)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = inLine.find('\t', start);
        fields.push_back(inLine.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// Rows of a tab-separated file, without blank lines and "#" comments.
std::vector<std::vector<std::string>> GramReadTable(const std::string& inPath)
{
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> rows;
    if (!GramReadLines(inPath, lines))
        return rows;
    for (const std::string& line : lines)
        if (!line.empty() && line[0] != '#')
            rows.push_back(GramSplitTabs(line));
    return rows;
}

// A number may be declared twice, once ordinary and once private: it then counts as both.
struct GramDeclaration {
    std::string fImplementation;
    bool fOrdinary = false;
    bool fPrivate = false;
    std::string fPrototype;  // of the private declaration
};

struct GramData {
    bool fLoaded = false;
    std::string fProblem;
    std::vector<std::string> fLines;                // line n - 1 is command n
    std::map<sLONG, GramDeclaration> fDeclarations;
    std::set<sLONG> fThemes;
};

const GramData& GramLoad()
{
    static const GramData data = [] {
        GramData d;
        std::string folder = GramResourcesFolder();
        if (!GramReadLines(folder + "gram.zqsyntax", d.fLines)) {
            d.fProblem = "cannot read " + folder + "gram.zqsyntax";
            return d;
        }
        for (const auto& row : GramReadTable(folder + "commands/declarations.tsv")) {
            if (row.size() < 4)
                continue;
            GramDeclaration& decl = d.fDeclarations[std::atoi(row[0].c_str())];
            if (row[3] == "private") {
                decl.fPrivate = true;
                if (row.size() > 4)
                    decl.fPrototype = row[4];
            } else {
                decl.fOrdinary = true;
            }
            if (decl.fImplementation.empty())
                decl.fImplementation = row[1];
        }
        for (const auto& row : GramReadTable(folder + "commands/themes.tsv"))
            d.fThemes.insert(std::atoi(row[0].c_str()));
        if (d.fDeclarations.empty() || d.fThemes.empty())
            d.fProblem = "cannot read the declarations or the themes under " + folder + "commands/";
        else
            d.fLoaded = true;
        return d;
    }();
    return data;
}

#define GRAM_REQUIRE_DATA(data)                        \
    const GramData& data = GramLoad();                 \
    ASSERT_TRUE(data.fLoaded) << data.fProblem

// Names are compared under US English collation for the length of a test, whatever the
// machine's locale.
class StGramEnglishCollation {
public:
    StGramEnglishCollation()
    {
        VIntlMgr* mgr = VIntlMgr::Create(DC_ENGLISH_US);
        VIntlMgr::SetCurrent(mgr);
        ReleaseRefCountable(&mgr);
    }
    ~StGramEnglishCollation() { VIntlMgr::SetCurrent(nullptr); }
    StGramEnglishCollation(const StGramEnglishCollation&) = delete;
    StGramEnglishCollation& operator=(const StGramEnglishCollation&) = delete;
};

// ---------------------------------------------------------------------------------------------
// Reading a line

// Argument spellings, two-byte ones first so that they are matched before their first byte.
const char* const kGramSpellings[] = {
    ">=", "<=", "+-", "><", "X", "L", "l", "R", "a", "S", "A", "B", "T", "o", "U", "e", "E", "j", "p", "V",
    "C", "Y", "y", "F", "f", "$", "W", "v", "*", ">", "<", "#", "&", "!", "=", "+", "Z", "%", "D", "u",
};

std::string GramTrim(const std::string& inText)
{
    size_t b = inText.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = inText.find_last_not_of(" \t");
    return inText.substr(b, e - b + 1);
}

// The parts of a line "[R <== ]Name : theme[ : parameters]" as written; false when the line does
// not have that form.
struct GramLineParts {
    std::string fResult;  // empty when the command returns nothing
    std::string fName;
    std::string fTheme;
    std::string fParameters;
    bool fHasParameterPart = false;
};

bool GramSplitLine(const std::string& inLine, GramLineParts& outParts, std::string& outProblem)
{
    size_t colon = inLine.find(':');
    if (colon == std::string::npos) {
        outProblem = "no \":\" after the name";
        return false;
    }
    std::string head = inLine.substr(0, colon);
    std::string rest = inLine.substr(colon + 1);
    size_t arrow = head.find("<==");
    if (arrow != std::string::npos) {
        outParts.fResult = GramTrim(head.substr(0, arrow));
        outParts.fName = GramTrim(head.substr(arrow + 3));
    } else if (head.find('<') != std::string::npos) {
        outProblem = "malformed result part";
        return false;
    } else {
        outParts.fName = GramTrim(head);
    }
    size_t second = rest.find(':');
    outParts.fTheme = GramTrim(rest.substr(0, second));
    outParts.fHasParameterPart = second != std::string::npos;
    if (outParts.fHasParameterPart)
        outParts.fParameters = GramTrim(rest.substr(second + 1));
    return true;
}

// Type spellings in a parameter list: the number of nodes its graph must have.
size_t GramCountSpellings(const std::string& inParameters)
{
    size_t count = 0;
    for (size_t i = 0; i < inParameters.size();) {
        bool matched = false;
        for (const char* spelling : kGramSpellings) {
            size_t n = std::char_traits<char>::length(spelling);
            if (inParameters.compare(i, n, spelling) == 0) {
                ++count;
                i += n;
                matched = true;
                break;
            }
        }
        if (!matched) {
            unsigned char c = static_cast<unsigned char>(inParameters[i]);
            if (c > 32 && std::string("(){};|'\"").find(char(c)) == std::string::npos)
                ++count;  // not a spelling: the compilers stop on it, which the node count then shows
            ++i;
        }
    }
    return count;
}

// The naming convention: words of letters and digits separated by single spaces, each word
// starting with a capital letter or a digit, the first one with a letter.
bool GramNameFollowsConvention(const std::string& inName)
{
    if (inName.empty() || !(inName[0] >= 'A' && inName[0] <= 'Z'))
        return false;
    bool wordStart = true;
    for (size_t i = 0; i < inName.size(); ++i) {
        char c = inName[i];
        bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
        if (c == ' ') {
            if (wordStart || i + 1 == inName.size())
                return false;  // doubled, leading or trailing blank
            wordStart = true;
            continue;
        }
        if (wordStart ? !(upper || digit) : !(upper || lower || digit))
            return false;
        wordStart = false;
    }
    return true;
}

const std::string kGramResultLetters = "LlRSaBDTopUEj";

// ---------------------------------------------------------------------------------------------
// Argument shapes of a compiled line

// The spelling that gives this SYNT kind and GRAM type ("?" when none does).
std::string GramSpellingOf(uBYTE inKind, uWORD inType)
{
    for (const char* spelling : kGramSpellings) {
        uWORD symbol = spelling[1] != 0 ? PrototypeSymbolPair(spelling[0], spelling[1]) : uWORD(uBYTE(spelling[0]));
        if (VMakeSYNT::GetKind(symbol) == inKind && VMakeGRAM::GetType(symbol) == inType)
            return spelling;
    }
    return "?";
}

// The argument sequences a compiled line accepts, walking its SYNT graph the way the argument
// reader does: a node is taken or, when optional, passed over; an alternative is tried instead;
// a repeated group is skipped or taken, its repetition followed once more. "X" stands for no
// argument and adds nothing. Each sequence is its spellings separated by blanks, "()" for none.
class VGramShapes {
public:
    VGramShapes(const VMemoryBuffer& inSYNT, const VMemoryBuffer& inGRAM)
    {
        VSYNTView synt(inSYNT.GetDataPtr(), inSYNT.GetDataSize());
        VGRAMView gram(inGRAM.GetDataPtr(), inGRAM.GetDataSize());
        for (sLONG i = 1; i <= synt.GetNodeCount() && i <= gram.GetNodeCount(); ++i) {
            VSYNTView::Node s;
            VGRAMView::Node g;
            synt.GetNode(i, s);
            gram.GetNode(i, g);
            Node node;
            node.fSpelling = GramSpellingOf(s.fKind, g.fType);
            node.fAlternative = s.fAlternative;
            node.fNext = s.fNext;
            node.fGroupLink = s.fGroupLink;
            node.fGroupPosition = s.fGroupPosition;
            node.fOptional = s.fOptional;
            node.fFirstOfGroup = (g.fFlags & VMakeGRAM::kFlagFirstOfRepeatedGroup) != 0;
            fNodes.push_back(node);
        }
    }

    std::set<std::string> Get()
    {
        fShapes.clear();
        std::map<sLONG, int> loops;
        _Walk(fNodes.empty() ? -1 : 1, {}, loops, 0);
        return fShapes;
    }

private:
    struct Node {
        std::string fSpelling;
        sLONG fAlternative = -1;
        sLONG fNext = -1;
        uWORD fGroupLink = 0;
        uBYTE fGroupPosition = 0;
        bool fOptional = false;
        bool fFirstOfGroup = false;
    };

    bool _Ends(sLONG inIndex) const { return inIndex < 1 || inIndex > sLONG(fNodes.size()); }

    void _Walk(sLONG inIndex, const std::vector<std::string>& inTaken, std::map<sLONG, int>& ioLoops, int inDepth)
    {
        // A malformed graph could loop through its alternatives: a depth bound keeps the walk finite.
        if (inDepth > 64 || inTaken.size() > 32 || fShapes.size() > 512)
            return;
        if (_Ends(inIndex)) {
            std::string shape;
            for (const std::string& s : inTaken)
                shape += (shape.empty() ? "" : " ") + s;
            fShapes.insert(shape.empty() ? "()" : shape);
            return;
        }
        const Node& node = fNodes[size_t(inIndex - 1)];
        std::vector<std::string> taken = inTaken;
        if (node.fSpelling != "X")
            taken.push_back(node.fSpelling);
        if ((node.fGroupPosition == 2 || node.fGroupPosition == 3) && ioLoops[inIndex] < 1) {
            ++ioLoops[inIndex];
            _Walk(sWORD(node.fGroupLink), taken, ioLoops, inDepth + 1);
            --ioLoops[inIndex];
        }
        _Walk(node.fNext, taken, ioLoops, inDepth + 1);
        if (node.fAlternative != -1)
            _Walk(node.fAlternative, inTaken, ioLoops, inDepth + 1);
        if (node.fOptional)
            _Walk(node.fNext, inTaken, ioLoops, inDepth + 1);
        if (node.fFirstOfGroup) {
            uWORD after = node.fGroupPosition == 3 ? uWORD(node.fNext) : node.fGroupLink;
            _Walk(after == 0xAAAA ? -1 : sWORD(after), inTaken, ioLoops, inDepth + 1);
        }
    }

    std::vector<Node> fNodes;
    std::set<std::string> fShapes;
};

struct GramCompiled {
    VMemoryBuffer fSYNT;
    VMemoryBuffer fGRAM;
    VString fName;
    sLONG fTheme = 0;
};

void GramCompile(const std::string& inLine, GramCompiled& outCompiled)
{
    VMakeSYNT synt;
    VMakeGRAM gram;
    VString line(inLine.c_str());
    synt.CompilePrototype(line, outCompiled.fSYNT, outCompiled.fName, outCompiled.fTheme);
    gram.CompilePrototype(line, outCompiled.fGRAM);
}

std::set<std::string> GramShapesOf(const std::string& inLine)
{
    GramCompiled compiled;
    GramCompile(inLine, compiled);
    return VGramShapes(compiled.fSYNT, compiled.fGRAM).Get();
}

std::set<std::string> GramParseShapes(const std::string& inText)
{
    std::set<std::string> shapes;
    size_t start = 0;
    for (;;) {
        size_t bar = inText.find('|', start);
        shapes.insert(GramTrim(inText.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return shapes;
}

std::string GramJoinShapes(const std::set<std::string>& inShapes)
{
    std::string out;
    for (const std::string& s : inShapes)
        out += (out.empty() ? "" : " | ") + s;
    return out;
}

// ---------------------------------------------------------------------------------------------
// The checks' own tools, so that a check that passes is not one that cannot fail.

TEST(GramFileTools, NameConvention)
{
    const struct {
        const char* fName;
        bool fFollows;
    } cases[] = {
        {"Append To Array", true},     {"Day Of Week", true},          {"Generate UUID", true},
        {"SQL Login", true},           {"Get Picture From Library 2", true},
        {"append To Array", false},    {"Append to Array", false},     {"Append  To Array", false},
        {"Append To Array ", false},   {"_Zq Run Tests", false},       {"@Hidden", false},
        {"Set Query-Limit", false},    {"2 Dimensions", false},        {"", false},
        {"Année", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GramNameFollowsConvention(c.fName), c.fFollows) << c.fName;
}

TEST(GramFileTools, NameComparisonIgnoresCaseAndAccents)
{
    // The uniqueness check relies on this comparison; were it to make case or accents count,
    // names differing only in them would pass unnoticed.
    StGramEnglishCollation collation;
    EXPECT_TRUE(VString("Append To Array").EqualToString(VString("APPEND TO ARRAY"), false));
    EXPECT_TRUE(VString("Évènement").EqualToString(VString("evenement"), false));
    EXPECT_FALSE(VString("Get Shared ID").EqualToString(VString("Get Shared IDs"), false));
}

TEST(GramFileTools, ShapesOfKnownPrototypes)
{
    const struct {
        const char* fLine;
        const char* fShapes;
    } cases[] = {
        {"Name : 1", "()"},
        {"Name : 1 : a ; L ; L'", "a L | a L L"},
        {"Name : 1 : X | (v' ; *')", "() | * | v | v *"},
        {"Name : 1 : E ; { E }", "E | E E | E E E"},
        {"Name : 1 : ( L ; a ) | a ; { E }", "L a | L a E | L a E E | a | a E | a E E"},
        {"Name : 1 : f' ; a | o ; o' ; *'", "a | a * | a o | a o * | f a | f a * | f a o | f a o * | "
                                            "f o | f o * | f o o | f o o * | o | o * | o o | o o *"},
        {"Name : 1 : a ; { L ; E } ; *'", "a | a * | a L E | a L E * | a L E L E | a L E L E *"},
        {"Name : 1 : C ; >= | <= | = ; E", "C <= E | C = E | C >= E"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GramJoinShapes(GramShapesOf(c.fLine)), GramJoinShapes(GramParseShapes(c.fShapes))) << c.fLine;
}

TEST(GramFileTools, CountsSpellingsAgainstNodes)
{
    EXPECT_EQ(GramCountSpellings("a ; L' ; >= | <= ; { E }"), 5u);
    // A letter that is no spelling still counts, so that a compiler stopping on it shows.
    EXPECT_EQ(GramCountSpellings("a ; Q"), 2u);
}

// ---------------------------------------------------------------------------------------------
// The file

TEST(GramFile, OneLinePerNumberAndEveryOrdinaryCommandHasOne)
{
    GRAM_REQUIRE_DATA(data);
    // The declared list itself: a shortened list would let missing lines pass unseen.
    EXPECT_EQ(std::count_if(data.fDeclarations.begin(), data.fDeclarations.end(),
                            [](const auto& entry) { return entry.second.fOrdinary; }),
              1311)
        << "ordinary command numbers in commands/declarations.tsv";
    sLONG highest = data.fDeclarations.rbegin()->first;
    EXPECT_EQ(sLONG(data.fLines.size()), highest) << "one line per number up to the highest declared";
    std::string missing, misplaced;
    for (sLONG n = 1; n <= sLONG(data.fLines.size()); ++n) {
        bool empty = GramTrim(data.fLines[size_t(n - 1)]).empty();
        auto decl = data.fDeclarations.find(n);
        if (decl == data.fDeclarations.end()) {
            if (!empty)
                misplaced += " " + std::to_string(n) + " (not declared)";
        } else if (!decl->second.fOrdinary) {
            if (!empty)
                misplaced += " " + std::to_string(n) + " (private: its prototype is in code)";
        } else if (empty) {
            missing += " " + std::to_string(n) + " (" + decl->second.fImplementation + ")";
        }
    }
    for (const auto& [number, decl] : data.fDeclarations)
        if (decl.fOrdinary && number > sLONG(data.fLines.size()))
            missing += " " + std::to_string(number) + " (" + decl.fImplementation + ", past the end of the file)";
    EXPECT_EQ(missing, "") << "ordinary commands without a line";
    EXPECT_EQ(misplaced, "") << "lines that must stay empty";
}

TEST(GramFile, EveryLineIsWellFormedAndCompilesWhole)
{
    GRAM_REQUIRE_DATA(data);
    int checked = 0;
    for (size_t i = 0; i < data.fLines.size(); ++i) {
        const std::string& line = data.fLines[i];
        if (GramTrim(line).empty())
            continue;
        ++checked;
        const std::string where = "line " + std::to_string(i + 1) + ": " + line;
        EXPECT_EQ(line, GramTrim(line)) << where << "\n  blanks at the ends";
        EXPECT_EQ(line.find("//"), std::string::npos) << where << "\n  comments are not used in this file";
        EXPECT_EQ(line.find('\r'), std::string::npos) << where << "\n  carriage return";

        VString text(line.c_str());
        VString back;
        std::string legacy = VListSyntaxAnalyser::ToLegacyBytes(text);
        back.FromBlock(legacy.data(), legacy.size(), VTC_MacOSAnsi);
        EXPECT_TRUE(back.EqualToStringRaw(text)) << where << "\n  does not fit 255 bytes of the legacy code page";

        GramLineParts parts;
        std::string problem;
        if (!GramSplitLine(line, parts, problem)) {
            ADD_FAILURE() << where << "\n  " << problem;
            continue;
        }
        EXPECT_TRUE(parts.fResult.empty()
                    || (parts.fResult.size() == 1 && kGramResultLetters.find(parts.fResult) != std::string::npos))
            << where << "\n  unknown result letter";
        EXPECT_FALSE(parts.fHasParameterPart && parts.fParameters.empty()) << where << "\n  empty parameter part";

        GramCompiled compiled;
        GramCompile(line, compiled);
        EXPECT_EQ(compiled.fName.ToUTF8(), parts.fName) << where << "\n  the compiler reads another name";
        EXPECT_TRUE(parts.fTheme.find_first_not_of("0123456789") == std::string::npos && !parts.fTheme.empty()
                    && data.fThemes.count(compiled.fTheme) == 1)
            << where << "\n  theme is not one of the theme list";
        VGRAMView gram(compiled.fGRAM.GetDataPtr(), compiled.fGRAM.GetDataSize());
        EXPECT_EQ(gram.GetResultType() != 2, !parts.fResult.empty()) << where << "\n  the result part is not read as written";

        if (!VPrototypeChecker::CheckLine(text, problem))
            ADD_FAILURE() << where << "\n  " << problem;
        VSYNTView synt(compiled.fSYNT.GetDataPtr(), compiled.fSYNT.GetDataSize());
        EXPECT_EQ(size_t(synt.GetNodeCount()), GramCountSpellings(parts.fParameters))
            << where << "\n  the graph does not have one node per type spelling";
    }
    EXPECT_GT(checked, 0);
}

TEST(GramFile, NamesAreUniqueAndFollowTheConvention)
{
    GRAM_REQUIRE_DATA(data);
    StGramEnglishCollation collation;
    struct Named {
        VString fName;
        std::string fWhere;
    };
    std::vector<Named> names;
    VListSyntaxAnalyser reader;  // the name as the language reads it from a line
    for (size_t i = 0; i < data.fLines.size(); ++i) {
        if (GramTrim(data.fLines[i]).empty())
            continue;
        VString name;
        reader.ExtractCommandName(VString(data.fLines[i].c_str()), name);
        std::string utf8 = name.ToUTF8();
        std::string where = "line " + std::to_string(i + 1) + " \"" + utf8 + "\"";
        EXPECT_FALSE(!utf8.empty() && (utf8[0] == '_' || utf8[0] == '@')) << where << ": marks a hidden command";
        EXPECT_TRUE(GramNameFollowsConvention(utf8)) << where << ": does not follow the naming convention";
        names.push_back({name, where});
    }
    for (const auto& [number, decl] : data.fDeclarations) {
        if (!decl.fPrivate)
            continue;
        VString name;
        reader.ExtractCommandName(VString(decl.fPrototype.c_str()), name);
        EXPECT_FALSE(name.IsEmpty()) << "private command " << number << " has no name";
        names.push_back({name, "private command " + std::to_string(number) + " \"" + name.ToUTF8() + "\""});
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const Named& a, const Named& b) { return a.fName.CompareToString(b.fName, false) == CR_SMALLER; });
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_FALSE(names[i - 1].fName.EqualToString(names[i].fName, false))
            << names[i - 1].fWhere << " and " << names[i].fWhere << " have the same name";
}

// The sample: commands of every family against the arguments their descriptions give, written
// as a parameter list. Columns: number, family, name, result letter ("-" for none), parameters
// ("-" for none). The line and the expectation must accept the same argument sequences; the
// spelling may differ where it does not change them ("a'" and "X | a").
TEST(GramFile, SampleCommandsTakeTheirDescribedArguments)
{
    GRAM_REQUIRE_DATA(data);
    auto rows = GramReadTable(GramResourcesFolder() + "tests/data/command-shapes.tsv");
    ASSERT_FALSE(rows.empty()) << "cannot read tests/data/command-shapes.tsv";
    StGramEnglishCollation collation;
    std::set<sLONG> seen;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u) << "malformed row: " << row[0];
        sLONG number = std::atoi(row[0].c_str());
        const std::string where = "command " + row[0] + " (" + row[2] + ")";
        EXPECT_TRUE(seen.insert(number).second) << where << ": listed twice";
        std::string expected = "Expected : 1" + (row[4] == "-" ? std::string() : " : " + row[4]);
        std::string problem;
        if (!VPrototypeChecker::CheckLine(VString(expected.c_str()), problem)) {
            ADD_FAILURE() << where << ": the expected parameters do not compile: " << problem;
            continue;
        }
        if (number < 1 || number > sLONG(data.fLines.size()) || GramTrim(data.fLines[size_t(number - 1)]).empty()) {
            ADD_FAILURE() << where << ": no line";
            continue;
        }
        const std::string& line = data.fLines[size_t(number - 1)];
        GramLineParts parts;
        ASSERT_TRUE(GramSplitLine(line, parts, problem)) << where << ": " << problem;
        EXPECT_TRUE(VString(parts.fName.c_str()).EqualToString(VString(row[2].c_str()), false))
            << where << ": the line names " << parts.fName;
        EXPECT_EQ(parts.fResult.empty() ? "-" : parts.fResult, row[3]) << where << ": result\n  " << line;
        EXPECT_EQ(GramJoinShapes(GramShapesOf(line)), GramJoinShapes(GramShapesOf(expected)))
            << where << ": arguments (left: the line, right: the expectation)\n  " << line << "\n  expected " << row[4];
    }
}

}  // namespace
