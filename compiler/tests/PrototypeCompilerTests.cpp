#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compiler/VListSyntaxAnalyser.h"
#include "compiler/VMakeGRAM.h"
#include "compiler/VMakeSYNT.h"
#include "compiler/VPrototypeChecker.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

struct Compiled {
    VMemoryBuffer fSYNT;
    VMemoryBuffer fGRAM;
    VString fName;
    sLONG fNumber = -7;
    bool fSYNTWhole = false;
    bool fGRAMWhole = false;
    std::vector<VPrototypeNode> fNodes;
};

Compiled CompileText(const VString& line)
{
    Compiled c;
    VMakeSYNT synt;
    VMakeGRAM gram;
    synt.CompilePrototype(line, c.fSYNT, c.fName, c.fNumber);
    gram.CompilePrototype(line, c.fGRAM);
    c.fSYNTWhole = synt.IsWholeSyntaxRead();
    c.fGRAMWhole = gram.IsWholeSyntaxRead();
    c.fNodes = synt.GetNodes();
    return c;
}

Compiled CompileBytes(const std::vector<char>& bytes)
{
    Compiled c;
    VMakeSYNT synt;
    VMakeGRAM gram;
    synt.CompilePrototype(bytes.data(), bytes.size(), c.fSYNT, c.fName, c.fNumber);
    gram.CompilePrototype(bytes.data(), bytes.size(), c.fGRAM);
    c.fSYNTWhole = synt.IsWholeSyntaxRead();
    c.fGRAMWhole = gram.IsWholeSyntaxRead();
    c.fNodes = synt.GetNodes();
    return c;
}

std::string Hex(const VMemoryBuffer& buffer)
{
    std::string out;
    const uBYTE* p = static_cast<const uBYTE*>(buffer.GetDataPtr());
    for (VSize i = 0; i < buffer.GetDataSize(); ++i) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", p[i]);
        out += digits;
    }
    return out;
}

std::string LinkText(uBYTE link)
{
    return link == 255 ? "-" : std::to_string(link);
}

// One GRAM node as "type alternative/next g<group link> flags": "-" for none or unset, "x" for a
// group link of -1.
std::string DumpGRAM(const VMemoryBuffer& gram)
{
    VGRAMView view(gram.GetDataPtr(), gram.GetDataSize());
    std::string out;
    for (sLONG i = 1; i <= view.GetNodeCount(); ++i) {
        VGRAMView::Node node;
        view.GetNode(i, node);
        if (!out.empty())
            out += " | ";
        char flags[3];
        std::snprintf(flags, sizeof(flags), "%02x", node.fFlags);
        std::string link = node.fGroupLink == 0xAAAA ? "-" : node.fGroupLink == 0xFFFF ? "x" : std::to_string(node.fGroupLink);
        out += std::to_string(node.fType) + " " + LinkText(node.fAlternative) + "/" + LinkText(node.fNext) + " g" + link + " " + flags;
    }
    return out;
}

std::vector<int> SYNTKinds(const VMemoryBuffer& synt)
{
    VSYNTView view(synt.GetDataPtr(), synt.GetDataSize());
    std::vector<int> kinds;
    for (sLONG i = 1; i <= view.GetNodeCount(); ++i) {
        VSYNTView::Node node;
        view.GetNode(i, node);
        kinds.push_back(node.fKind);
    }
    return kinds;
}

bool LittleEndian()
{
    return std::endian::native == std::endian::little;
}

}  // namespace

// The described examples, byte for byte (16-bit values little-endian here).
TEST(PrototypeCompiler, GoldenBytes)
{
    if (!LittleEndian())
        GTEST_SKIP() << "the golden bytes are written for a little-endian machine";
    struct Case {
        const char* fLine;
        const char* fSYNT;
        const char* fGRAM;
        const char* fName;
        sLONG fNumber;
    };
    const Case cases[] = {
        {"E <== pop : 1", "00000000", "000024000000", "pop", 1},
        {"B <== _Zq Run Tests : 0 : a; {a}",
         "0200" "0000"
         "0300ffff00000100" "0200aaaa"
         "0300ffff00030100" "ffff0200",
         "02000a000000"
         "0e00ff02aaaa4000"
         "0e00ffff02005300",
         "_Zq Run Tests", 0},
        {"S <== _Zq_Get memory leaks : 1 : X | (v' ; *')",
         "0300" "0000"
         "0000020000000100" "ffffaaaa"
         "1600ffff01000100" "0300aaaa"
         "1700ffff01000100" "ffffaaaa",
         "03000e000000"
         "220002ffaaaa4000"
         "2500ff03aaaac000"
         "2700ffffaaaac000",
         "_Zq_Get memory leaks", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLine);
        Compiled out = CompileText(VString(c.fLine));
        EXPECT_EQ(Hex(out.fSYNT), c.fSYNT);
        EXPECT_EQ(Hex(out.fGRAM), c.fGRAM);
        EXPECT_EQ(out.fName.ToUTF8(), c.fName);
        EXPECT_EQ(out.fNumber, c.fNumber);
        EXPECT_TRUE(out.fSYNTWhole);
        EXPECT_TRUE(out.fGRAMWhole);
    }
}

// The graph's shape: sequences, alternatives, groups, repeated groups, the marks and the pass that
// marks the nodes after which the list cannot end. Both forms must agree on every line.
TEST(PrototypeCompiler, GraphShapes)
{
    struct Case {
        const char* fLine;
        const char* fGRAM;
    };
    const Case cases[] = {
        {"o <== _Zq_MAKE_ITER : 0 : o | j; L'; L'", "56 2/3 g- 40 | 57 -/3 g- 40 | 6 -/4 g- c0 | 6 -/- g- c0"},
        {"j <== push : 1 : E ; { E }", "36 -/2 g- 40 | 36 -/- g2 53"},
        {"L <== f : 2 : a ; L", "14 -/2 g- 60 | 6 -/- g- 40"},
        {"f : 1 : a ; { L ; a }", "14 -/2 g- 40 | 6 -/3 gx 71 | 14 -/- g2 42"},
        {"f : 1 : (a;L)|R", "14 3/2 g- 60 | 6 -/- g- 40 | 3 -/- g- 40"},
        {"f : 1 : ((a))|L", "14 2/- g- 40 | 6 -/- g- 40"},
        {"f : 1 : {a|L}", "14 2/- gx 51 | 6 -/- g1 42"},
        // An alternative that ends a repeated group ends it too.
        {"f : 1 : {a ; L | R}", "14 -/2 gx 71 | 6 3/- g1 42 | 3 -/- g1 42"},
        // A group that opens with "(" inside "{": its first node is marked by the flag only.
        {"f : 1 : L ; {(a|R)}", "6 -/2 g- 40 | 14 3/- gx 50 | 3 -/- g2 42"},
        {"f : 1 : F ; >= | <= | # ; e", "23 -/2 g- 60 | 42 3/5 g- 60 | 43 4/5 g- 60 | 44 -/5 g- 60 | 36 -/- g- 40"},
        // Skipping a repeated group or an optional argument still leaves a required one.
        {"f : 1 : a ; {L} ; R", "14 -/2 g- 60 | 6 -/3 g2 73 | 3 -/- g- 40"},
        {"f : 1 : a ; L' ; R", "14 -/2 g- 60 | 6 -/3 g- e0 | 3 -/- g- 40"},
        // A formula argument ends the walk: the list may end before it.
        {"f : 1 : L ; X ; a", "6 -/2 g- 40 | 34 -/3 g- 60 | 14 -/- g- 40"},
        {"f : 1 : a\" ; L'\"", "14 -/2 g- 00 | 6 -/- g- 80"},
        // No theme number: the arguments follow the first ":".
        {"f : a ; L", "14 -/2 g- 60 | 6 -/- g- 40"},
        {"_Zq_Focus_app : 0", ""},
        {"Name only", ""},
        // A comment is dropped, whatever it holds.
        {"B <== f : 1 : a // ; L : R", "14 -/- g- 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLine);
        Compiled out = CompileText(VString(c.fLine));
        EXPECT_EQ(DumpGRAM(out.fGRAM), c.fGRAM);
        EXPECT_TRUE(out.fSYNTWhole);
        EXPECT_TRUE(out.fGRAMWhole);
        std::string problem;
        EXPECT_TRUE(VPrototypeChecker::CheckLine(VString(c.fLine), problem)) << problem;
    }

    // The SYNT form's own bytes for the quoted and optional marks.
    Compiled marks = CompileText(VString("f : 1 : a\" ; L'\""));
    VSYNTView view(marks.fSYNT.GetDataPtr(), marks.fSYNT.GetDataSize());
    VSYNTView::Node first, second;
    ASSERT_TRUE(view.GetNode(1, first));
    ASSERT_TRUE(view.GetNode(2, second));
    VSYNTView::Node none;
    EXPECT_FALSE(view.GetNode(3, none));
    EXPECT_TRUE(first.fQuoted);
    EXPECT_FALSE(first.fOptional);
    EXPECT_TRUE(second.fQuoted);
    EXPECT_TRUE(second.fOptional);
    EXPECT_EQ(second.fKind, 1);
}

TEST(PrototypeCompiler, KindsAndTypesBySpelling)
{
    struct Case {
        const char* fSpelling;
        int fKind;
        int fType;
    };
    const Case cases[] = {
        {"X", 0, 34},  {"L", 1, 6},   {"l", 1, 4},   {"R", 2, 3},   {"a", 3, 14},  {"S", 5, 14},  {"A", 4, 11},
        {"B", 6, 10},  {"T", 7, 8},   {"o", 8, 56},  {"U", 9, 17},  {"e", 10, 36}, {"E", 11, 36}, {"j", 12, 57},
        {"p", 13, 16}, {"V", 14, 37}, {"C", 15, 21}, {"Y", 16, 38}, {"y", 21, 38}, {"F", 17, 23}, {"f", 18, 23},
        {"$", 19, 37}, {"W", 20, 32}, {"v", 22, 37}, {"*", 23, 39}, {">", 24, 40}, {"<", 25, 41}, {">=", 26, 42},
        {"<=", 27, 43}, {"#", 28, 44}, {"&", 29, 45}, {"!", 30, 46}, {"=", 31, 47}, {"+-", 32, 48}, {"+", 32, 0},
        {"><", 33, 49}, {"Z", 34, 50}, {"%", 35, 54}, {"D", 5, 15},  {"u", 5, 33},  {"Q", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSpelling);
        Compiled out = CompileText(VString((std::string("f : 1 : L ; ") + c.fSpelling).c_str()));
        ASSERT_EQ(SYNTKinds(out.fSYNT).size(), 2u);
        EXPECT_EQ(SYNTKinds(out.fSYNT)[1], c.fKind);
        VGRAMView gram(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize());
        VGRAMView::Node node;
        ASSERT_TRUE(gram.GetNode(2, node));
        EXPECT_EQ(node.fType, c.fType);
    }

    // A blank splits a two-byte operator into two symbols, which cannot follow each other.
    Compiled split = CompileText(VString("f : 1 : > ="));
    EXPECT_EQ(SYNTKinds(split.fSYNT), std::vector<int>({24}));
    EXPECT_FALSE(split.fSYNTWhole);
}

// Legacy single bytes: the SYNT form reads them as operators and 0xA1 as the quote; the GRAM form
// stores type 0 and stops at 0xA1. Lines given as text reach them through the legacy code page.
TEST(PrototypeCompiler, LegacyBytes)
{
    Compiled bytes = CompileBytes({'f', ':', '1', ':', char(0xB3), ';', char(0xB2), ';', char(0xB1), ';', char(0xC7), ';',
                                   char(0xA4), ';', 'a', char(0xA1), ';', 'L'});
    EXPECT_EQ(SYNTKinds(bytes.fSYNT), std::vector<int>({26, 27, 32, 33, 35, 3, 1}));
    EXPECT_TRUE(bytes.fSYNTWhole);
    EXPECT_EQ(DumpGRAM(bytes.fGRAM), "0 -/2 g- 60 | 0 -/3 g- 60 | 0 -/4 g- 60 | 0 -/5 g- 60 | 0 -/6 g- 60 | 14 -/- g- 40");
    EXPECT_FALSE(bytes.fGRAMWhole);
    VSYNTView view(bytes.fSYNT.GetDataPtr(), bytes.fSYNT.GetDataSize());
    VSYNTView::Node quoted;
    ASSERT_TRUE(view.GetNode(6, quoted));
    EXPECT_TRUE(quoted.fQuoted);

    Compiled text = CompileText(VString(u"f : 1 : \u2265 ; \u00B1"));
    EXPECT_EQ(SYNTKinds(text.fSYNT), std::vector<int>({26, 32}));
    std::string problem;
    EXPECT_FALSE(VPrototypeChecker::CheckLine(VString(u"f : 1 : \u2265 ; \u00B1"), problem));
}

TEST(PrototypeCompiler, ResultAndNameParts)
{
    struct Case {
        const char* fLine;
        int fResultType;
        int fResultLength;
        const char* fName;
        sLONG fNumber;
    };
    const Case cases[] = {
        {"E <== pop : 1", 36, 0, "pop", 1},
        {"L <== count : 3 : a", 4, 0, "count", 3},
        {"R <== round : 3 : R ; L", 3, 0, "round", 3},
        {"a <== text : 4", 14, 0, "text", 4},
        {"a80 <== fixed : 4", 13, 80, "fixed", 4},
        {"a5<==short:4", 13, 5, "short", 4},
        {"B < = = spaced : 12 : a", 10, 0, "spaced", 12},
        {"  Trim me   : 7 : L", 2, 0, "Trim me", 7},
        {"@hidden : 2 : L", 2, 0, "", 2},
        {"Name only", 2, 0, "Name only", 0},
        {"", 2, 0, "", 0},
        {"big : 99999999999 : L", 2, 0, "big", MaxLongInt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLine);
        Compiled out = CompileText(VString(c.fLine));
        VGRAMView gram(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize());
        EXPECT_EQ(gram.GetResultType(), c.fResultType);
        EXPECT_EQ(gram.GetResultLength(), c.fResultLength);
        EXPECT_EQ(out.fName.ToUTF8(), c.fName);
        EXPECT_EQ(out.fNumber, c.fNumber);
    }

    // A name beginning with "@" is still compiled; the base's name extraction keeps it.
    Compiled hidden = CompileText(VString("@hidden : 2 : L"));
    EXPECT_EQ(SYNTKinds(hidden.fSYNT), std::vector<int>({1}));
    VMakeGRAM analyser;
    VString name;
    analyser.ExtractCommandName(VString("@hidden : 2 : L"), name);
    EXPECT_EQ(name.ToUTF8(), "@hidden");
    analyser.ExtractCommandName(VString(u"S <== Caf\u00e9 cr\u00e8me : 1 : a"), name);
    EXPECT_EQ(name.View(), std::u16string_view(u"Caf\u00e9 cr\u00e8me"));
}

// Only the first 255 bytes of a line count.
TEST(PrototypeCompiler, LineCutAt255Bytes)
{
    std::string line = "f : 1 : ";
    while (line.size() < 400)
        line += "a;";
    Compiled out = CompileText(VString(line.c_str()));
    // Bytes 8 to 254 hold 124 arguments, the last one at the cut.
    EXPECT_EQ(SYNTKinds(out.fSYNT).size(), 124u);
    EXPECT_TRUE(out.fSYNTWhole);
    std::string problem;
    EXPECT_TRUE(VPrototypeChecker::CheckLine(VString(line.c_str()), problem)) << problem;
}

// Malformed argument lists stop early with what was built, every link naming a node, none, or the
// place right after the last node.
TEST(PrototypeCompiler, MalformedListsStopEarly)
{
    struct Case {
        const char* fLine;
        size_t fNodes;
    };
    const Case cases[] = {
        {"f : 1 : a L", 1},      {"f : 1 : a ;", 1},      {"f : 1 : a |", 1},    {"f : 1 : (a", 1},
        {"f : 1 : ((a)", 1},     {"f : 1 : a)", 1},       {"f : 1 : ()", 0},     {"f : 1 : {}", 0},
        {"f : 1 : a ; ()", 1},   {"f : 1 : (a}", 1},      {"f : 1 : {a)", 1},    {"f : 1 : (a) L", 1},
        {"f : 1 : a''", 1},      {"f : 1 : {a}} ; L", 1}, {"f : 1 : (", 0},      {"f : 1 : ;", 1},
        {"f : 1 : a ; L b ; R", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLine);
        Compiled out = CompileText(VString(c.fLine));
        EXPECT_FALSE(out.fSYNTWhole);
        EXPECT_FALSE(out.fGRAMWhole);
        VSYNTView synt(out.fSYNT.GetDataPtr(), out.fSYNT.GetDataSize());
        VGRAMView gram(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize());
        EXPECT_EQ(size_t(synt.GetNodeCount()), c.fNodes);
        EXPECT_EQ(size_t(gram.GetNodeCount()), c.fNodes);
        const sLONG n = synt.GetNodeCount();
        for (sLONG i = 1; i <= n; ++i) {
            VSYNTView::Node node;
            ASSERT_TRUE(synt.GetNode(i, node));
            EXPECT_TRUE(node.fNext >= -1 && node.fNext <= n + 1) << "node " << i;
            EXPECT_TRUE(node.fAlternative >= -1 && node.fAlternative <= n + 1) << "node " << i;
        }
        std::string problem;
        EXPECT_FALSE(VPrototypeChecker::CheckLine(VString(c.fLine), problem));
        EXPECT_FALSE(problem.empty());
    }
}

TEST(PrototypeCompiler, CheckerFindsDisagreements)
{
    std::string problem;
    EXPECT_FALSE(VPrototypeChecker::CheckLine(VString("f : 1 : a ; Q"), problem));
    EXPECT_NE(problem.find("node 2"), std::string::npos) << problem;

    Compiled out = CompileText(VString("f : 1 : a ; { L ; a }"));
    ASSERT_TRUE(VPrototypeChecker::DescriptionsAgree(out.fSYNT, out.fGRAM, problem)) << problem;
    struct Tamper {
        VSize fOffset;
        uBYTE fValue;
    };
    // GRAM node 2 starts at 6 + 8: its type, alternative, next, group link and flags.
    const Tamper tampers[] = {{14, 0x0e}, {16, 1}, {17, 1}, {18, 3}, {20, 0x72}, {20, 0xf1}, {0, 2}};
    for (const Tamper& t : tampers) {
        SCOPED_TRACE(t.fOffset);
        VMemoryBuffer gram(out.fGRAM);
        static_cast<uBYTE*>(gram.GetDataPtr())[t.fOffset] = t.fValue;
        EXPECT_FALSE(VPrototypeChecker::DescriptionsAgree(out.fSYNT, gram, problem));
    }
    VMemoryBuffer shortGRAM(out.fGRAM);
    shortGRAM.SetSize(shortGRAM.GetDataSize() - 1);
    EXPECT_FALSE(VPrototypeChecker::DescriptionsAgree(out.fSYNT, shortGRAM, problem));

    // The views never read past a block shorter than its header claims.
    VSYNTView truncated(out.fSYNT.GetDataPtr(), out.fSYNT.GetDataSize() - 1);
    EXPECT_EQ(truncated.GetHeaderCount(), 3);
    EXPECT_EQ(truncated.GetNodeCount(), 2);
    VSYNTView::Node node;
    EXPECT_FALSE(truncated.GetNode(3, node));
    EXPECT_EQ(VSYNTView(nullptr, 100).GetNodeCount(), 0);
}

// Random lines over the grammar's alphabet, then random bytes: nothing is read past the input (the
// bytes sit in a block of their exact size, for the sanitizer), the blocks have the size their
// count says, links stay in range, and a line read whole has one node per argument spelling with
// links that all name nodes.
TEST(PrototypeCompiler, RandomLines)
{
    std::mt19937 random(20240611);
    const std::string alphabet = "aLEjXo*>=<+-#%;;;|||(){}''\"  ";
    auto checkBlocks = [](const Compiled& out) {
        VSYNTView synt(out.fSYNT.GetDataPtr(), out.fSYNT.GetDataSize());
        VGRAMView gram(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize());
        ASSERT_EQ(out.fSYNT.GetDataSize(), VMakeSYNT::kHeaderSize + VMakeSYNT::kNodeSize * VSize(synt.GetHeaderCount()));
        ASSERT_EQ(out.fGRAM.GetDataSize(), VMakeGRAM::kHeaderSize + VMakeGRAM::kNodeSize * VSize(gram.GetHeaderCount()));
        const sLONG n = synt.GetNodeCount();
        for (sLONG i = 1; i <= n; ++i) {
            VSYNTView::Node node;
            synt.GetNode(i, node);
            ASSERT_TRUE(node.fNext >= -1 && node.fNext <= n + 1);
            ASSERT_TRUE(node.fAlternative >= -1 && node.fAlternative <= n + 1);
            sWORD link = sWORD(node.fGroupLink);
            ASSERT_TRUE(node.fGroupLink == 0xAAAA || (link >= -1 && link <= n + 1));
        }
    };

    int wholeLines = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        std::string body;
        size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            body += alphabet[random() % alphabet.size()];
        std::string line = "f : 1 : " + body;
        std::vector<char> bytes(line.begin(), line.end());
        Compiled out = CompileBytes(bytes);
        SCOPED_TRACE(line);
        checkBlocks(out);
        // Both compilers read the same range the same way.
        ASSERT_EQ(out.fSYNTWhole, out.fGRAMWhole);
        ASSERT_EQ(VSYNTView(out.fSYNT.GetDataPtr(), out.fSYNT.GetDataSize()).GetNodeCount(),
                  VGRAMView(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize()).GetNodeCount());

        bool known = true;
        for (const VPrototypeNode& node : out.fNodes)
            known = known && VPrototypeChecker::IsKnownSpelling(node.fSymbol);
        std::string problem;
        if (known) {
            ASSERT_TRUE(VPrototypeChecker::DescriptionsAgree(out.fSYNT, out.fGRAM, problem)) << problem;
        }
        if (!out.fSYNTWhole || !known)
            continue;

        // Count the argument spellings independently: structure and marks are not arguments.
        size_t spellings = 0;
        for (size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (std::string("(){};|'\" ").find(c) != std::string::npos)
                continue;
            char d = i + 1 < body.size() ? body[i + 1] : 0;
            if ((c == '>' && (d == '=' || d == '<')) || (c == '<' && d == '=') || (c == '+' && d == '-'))
                ++i;
            ++spellings;
        }
        ASSERT_EQ(out.fNodes.size(), spellings);
        ++wholeLines;
        const sLONG n = sLONG(out.fNodes.size());
        for (const VPrototypeNode& node : out.fNodes) {
            ASSERT_TRUE(node.fNext == -1 || (node.fNext >= 1 && node.fNext <= n));
            ASSERT_TRUE(node.fAlternative == -1 || (node.fAlternative >= 1 && node.fAlternative <= n));
            ASSERT_TRUE(node.fGroupLink == VPrototypeNode::kUnsetGroupLink || node.fGroupLink == -1
                        || (node.fGroupLink >= 1 && node.fGroupLink <= n));
        }
    }

    // The lines read whole must be common enough for the checks above to mean something.
    EXPECT_GT(wholeLines, 500);

    for (int iteration = 0; iteration < 5000; ++iteration) {
        std::vector<char> bytes(random() % 300);
        for (char& b : bytes)
            b = char(random() % 256);
        Compiled out = CompileBytes(bytes);
        checkBlocks(out);
        Compiled text = CompileText(VString(bytes.data(), bytes.size(), VTC_MacOSAnsi));
        checkBlocks(text);
    }
}

namespace {

// A random well-formed argument list: sequences of alternatives of arguments, groups and repeated
// groups, with marks and blanks. Counts the argument spellings it writes.
class GrammarLineMaker {
public:
    explicit GrammarLineMaker(std::mt19937& random) : fRandom(random) {}

    std::string MakeList(int depth, size_t& ioSpellings)
    {
        std::string out;
        int items = 1 + int(fRandom() % 3);
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                out += _Blank() + ";" + _Blank();
            int choices = 1 + int(fRandom() % 2);
            for (int j = 0; j < choices; ++j) {
                if (j > 0)
                    out += _Blank() + "|" + _Blank();
                out += _MakeAtom(depth, ioSpellings);
            }
        }
        return out;
    }

private:
    std::string _Blank() { return fRandom() % 3 == 0 ? " " : ""; }

    std::string _MakeAtom(int depth, size_t& ioSpellings)
    {
        unsigned kind = depth < 3 ? fRandom() % 6 : 0;
        if (kind == 4)
            return "(" + MakeList(depth + 1, ioSpellings) + ")";
        if (kind == 5)
            return "{" + _Blank() + MakeList(depth + 1, ioSpellings) + _Blank() + "}";
        static const char* const spellings[] = {"X", "L", "a", "E", "j", "o", "V", "F", "*", ">=", "<=", "+-", "><", "#", "=", "%", "+"};
        std::string out = spellings[fRandom() % (sizeof(spellings) / sizeof(spellings[0]))];
        ++ioSpellings;
        if (fRandom() % 3 == 0)
            out += _Blank() + "'";
        if (fRandom() % 5 == 0)
            out += _Blank() + "\"";
        return out;
    }

    std::mt19937& fRandom;
};

}  // namespace

TEST(PrototypeCompiler, RandomWellFormedLines)
{
    std::mt19937 random(7);
    GrammarLineMaker maker(random);
    int checked = 0;
    for (int iteration = 0; iteration < 5000; ++iteration) {
        size_t spellings = 0;
        std::string line = "E <== f : 3 : " + maker.MakeList(0, spellings);
        if (line.size() > VListSyntaxAnalyser::kMaxPrototypeBytes)
            continue;
        SCOPED_TRACE(line);
        Compiled out = CompileText(VString(line.c_str()));
        ASSERT_TRUE(out.fSYNTWhole);
        ASSERT_TRUE(out.fGRAMWhole);
        ASSERT_EQ(out.fNodes.size(), spellings);
        std::string problem;
        ASSERT_TRUE(VPrototypeChecker::CheckLine(VString(line.c_str()), problem)) << problem;
        // The last node never carries the cannot-end mark.
        VGRAMView gram(out.fGRAM.GetDataPtr(), out.fGRAM.GetDataSize());
        VGRAMView::Node last;
        ASSERT_TRUE(gram.GetNode(gram.GetNodeCount(), last));
        ASSERT_EQ(last.fFlags & VMakeGRAM::kFlagCannotEnd, 0);
        ++checked;
    }
    EXPECT_GT(checked, 4000);
}

// Prototypes in the legacy code page: printable ASCII as it is, anything else through the
// converter, both the bytes the converter gives.
TEST(PrototypeLegacyBytes, AsTheLegacyConverterWritesThem)
{
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    for (const VString& text : {VString(ascii.c_str()), VString("Caf\xC3\xA9 : 1 : a", VTC_UTF_8), VString("tab\there"),
                                VString("line\rend"), VString()}) {
        std::string expected;
        ASSERT_TRUE(VTextConverters::Get().ConvertFromVString(text, VTC_MacOSAnsi, expected));
        EXPECT_EQ(VListSyntaxAnalyser::ToLegacyBytes(text), expected) << text.ToUTF8();
    }
    EXPECT_EQ(VListSyntaxAnalyser::ToLegacyBytes(VString("\xC3\xA9", VTC_UTF_8)), "\x8E");
}
