// Tests of the single-expression helpers: tokenising and detokenising, what an expression is, the
// formula editor's check and the stream forms of field references and formulas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/syntax/FormulaUtilities.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/tests/LexTestSupport.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "trees/VTree.h"

using qov::VRefPtr;
using qov::VString;

namespace {

struct StFormula {
    calcrec f;
    explicit StFormula(calcrec formula) : f(formula) {}
    ~StFormula() { DisposeFormula(f); }
};

calcrec Tokenize(const char* text)
{
    return wTokenize(nullptr, VString(text), nullptr, false, false);
}

std::vector<uint8_t> Bytes(calcrec formula)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*formula);
    return std::vector<uint8_t>(p, p + GetHandleSize(formula));
}

}  // namespace

TEST(FormulaUtilities, TokenizeDetokenizeAndSingleToken)
{
    StLexTestVocabulary vocabulary;
    StFormula formula(Tokenize("Length(vName)+1"));
    ASSERT_NE(formula.f, nullptr);
    VString text;
    wDetokenize(nullptr, formula.f, text, false);
    EXPECT_EQ(text.ToUTF8(), "Length(vName)+1");
    wDetokenize(nullptr, nullptr, text, false);
    EXPECT_TRUE(text.IsEmpty());

    uint8_t name[8];
    EXPECT_EQ(GetSingleTokenType(nullptr, VString("vCustomer"), name, sizeof name), variab);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "vCustom");  // cut to size - 1 bytes after the length byte
    EXPECT_EQ(GetSingleTokenType(nullptr, VString("<>vSharedName"), name, sizeof name), globglobvar);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "vShared");
    EXPECT_EQ(GetSingleTokenType(nullptr, VString("$local"), name, sizeof name), localvar);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(GetSingleTokenType(nullptr, VString("a+b"), name, sizeof name), plusrien);
    EXPECT_EQ(GetSingleTokenType(nullptr, VString(""), name, sizeof name), plusrien);
}

TEST(FormulaUtilities, AssignmentsAndCommands)
{
    StLexTestVocabulary vocabulary;
    const int16_t length = vocabulary.fVocabulary.FindCommandByName(VString("Length"));
    const int16_t sum = vocabulary.fVocabulary.FindCommandByName(VString("Sum"));
    StFormula assignment(Tokenize("v:=Length(\"ab\")"));
    StFormula plain(Tokenize("v+1"));
    EXPECT_TRUE(IsAssignmentFormula(assignment.f));
    EXPECT_FALSE(IsAssignmentFormula(plain.f));
    bool noCommand = false;
    EXPECT_TRUE(wFindCommandInCalc(assignment.f, length, noCommand));
    EXPECT_FALSE(noCommand);
    EXPECT_FALSE(wFindCommandInCalc(assignment.f, sum, noCommand));
    EXPECT_FALSE(noCommand);
    EXPECT_FALSE(wFindCommandInCalc(plain.f, length, noCommand));
    EXPECT_TRUE(noCommand);
}

TEST(FormulaUtilities, SimpleExpressions)
{
    StLexTestVocabulary vocabulary;
    const struct {
        const char* text;
        bool simple;
    } cases[] = {
        {"Length(v)+Uppercase(\"a\")", true},   // commands 16 and 13 are in the list
        {"Sum(v)", false},                     // command 1 is not
        {"v:=1", false},
        {"If (v=1)", false},
        {"v{2}*3", true},
    };
    for (const auto& c : cases) {
        StFormula formula(Tokenize(c.text));
        EXPECT_EQ(wIsCalcSimpleExpression(formula.f), c.simple) << c.text;
    }
    // A project method call inside an otherwise allowed expression.
    VZqFormulaBuilder builder;
    builder.PutCommand(vocabulary.fVocabulary.FindCommandByName(VString("Length")));
    builder.PutKeyword(pareng);
    champoper call{};
    call.kind = xproc;
    call.At(2) = 4;
    std::memcpy(call.Bytes() + 3, "Calc", 4);
    builder.Put(call);
    builder.PutKeyword(parend);
    StFormula withCall(builder.Create());
    EXPECT_FALSE(wIsCalcSimpleExpression(withCall.f));
}

TEST(FormulaUtilities, ArrayIndices)
{
    StLexTestVocabulary vocabulary;
    const struct {
        const char* text;
        bool ok;
        int32_t first, second;
    } cases[] = {
        {"arr", true, -1, -1},
        {"arr{3}", true, 3, -1},
        {"arr{1}{2}", true, 1, 2},
        {"arr{arr}", true, -2, -1},
        {"arr{2.7}", true, 2, -1},
        {"arr{1}+1", false, -1, -1},
        {"arr{other}", false, -1, -1},
        {"arr{1}{2}{3}", false, -1, -1},
    };
    for (const auto& c : cases) {
        StFormula formula(Tokenize(c.text));
        int16_t position = 0;
        champoper variable;
        getchamp(formula.f, &variable, position);
        ASSERT_EQ(variable.kind, variab) << c.text;
        int32_t first = 0, second = 0;
        EXPECT_EQ(GetArrayIndicesFromCalc(formula.f, position, first, second, variable), c.ok) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
}

TEST(FormulaUtilities, CheckCalcItems)
{
    StLexTestVocabulary vocabulary;
    const struct {
        const char* text;
        bool noAssignment;
        int16_t item;
    } cases[] = {
        {"(a+b)*2", true, 0},
        {"(a+b", true, 4},
        {"a+b)", true, 3},
        {")a+b(", true, 3},           // a closing token with none pending stays unbalanced
        {"a:=1", true, 9},
        {"a:=1", false, 0},
        {"a+1  // total", true, 7},
        {"arr{1", true, 2},
        {"If (a=1)", true, 10},
    };
    for (const auto& c : cases) {
        StFormula formula(Tokenize(c.text));
        EXPECT_EQ(CheckCalcItem(formula.f, c.noAssignment), c.item) << c.text;
    }
    StFormula ok(Tokenize("a+1"));
    VString message("stale");
    EXPECT_TRUE(wCheckCalc(ok.f, true, message));
    EXPECT_TRUE(message.IsEmpty());
}

TEST(FormulaUtilities, FieldReferenceStream)
{
    for (bool swap : {false, true}) {
        qov::VPtrStream stream;
        stream.SetNeedSwap(swap);
        stream.OpenWriting();
        EXPECT_EQ(wWriteCritToStream(stream, 3, 7), qov::VE_OK);
        EXPECT_EQ(wWriteCritToStream(stream, 0, 9), qov::VE_OK);
        stream.CloseWriting();
        const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
        ASSERT_EQ(stream.GetDataSize(), 8u);
        EXPECT_EQ(swap ? bytes[1] : bytes[0], 3);
        stream.OpenReading();
        int16_t table = -1, field = -1;
        EXPECT_EQ(wReadCritFromStream(stream, 0, table, field), qov::VE_OK);
        EXPECT_EQ(table, 3);
        EXPECT_EQ(field, 7);
        EXPECT_EQ(wReadCritFromStream(stream, 0, table, field), qov::VE_OK);
        EXPECT_EQ(table, 0);
        EXPECT_EQ(field, 0);
        stream.CloseReading();
    }
    // A path of 6 entries is refused before any entry is read.
    const int16_t words[] = {2, 1, 6, 1, 1, 1, 1, 1, 1};
    qov::VConstPtrStream bad(words, sizeof words);
    bad.OpenReading();
    int16_t table = -1, field = -1;
    EXPECT_EQ(wReadCritFromStream(bad, 0, table, field), qov::VE_UNKNOWN_ERROR);
    EXPECT_EQ(bad.GetPos(), 6);
    EXPECT_EQ(table, 0);
}

TEST(FormulaUtilities, FormulaStreamBothByteOrders)
{
    StLexTestVocabulary vocabulary;
    VZqFormulaBuilder builder;
    builder.PutField(4, 2);
    builder.PutOperation(1);
    builder.PutConstant(2.5);
    builder.PutOperation(1);
    builder.PutCommand(16);
    StFormula formula(builder.Create());
    const std::vector<uint8_t> original = Bytes(formula.f);
    for (bool swap : {false, true}) {
        qov::VPtrStream stream;
        stream.SetNeedSwap(swap);
        stream.OpenWriting();
        EXPECT_EQ(wWriteCalcToStream(stream, formula.f), qov::VE_OK);
        EXPECT_EQ(wWriteCalcToStream(stream, nullptr), qov::VE_OK);
        stream.CloseWriting();
        EXPECT_EQ(Bytes(formula.f), original);  // the caller's block is left as it was
        const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
        ASSERT_EQ(stream.GetDataSize(), 4 + original.size() + 4);
        // The stream length word of the header and the field token's table, in the stream's order.
        const uint8_t* block = bytes + 4;
        const int16_t length = GetFormulaStreamLength(formula.f);
        EXPECT_EQ(swap ? block[2] : block[3], 0);
        EXPECT_EQ(swap ? block[3] : block[2], length & 0xFF);
        EXPECT_EQ(swap ? block[16 + 5] : block[16 + 4], 4);
        stream.OpenReading();
        calcrec read = nullptr;
        EXPECT_EQ(wReadCalcFromStream(stream, 0, read), qov::VE_OK);
        StFormula back(read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Bytes(read), original);
        calcrec empty = nullptr;
        EXPECT_EQ(wReadCalcFromStream(stream, 0, empty), qov::VE_OK);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(GetHandleSize(empty), 0);
        effhandle(&empty);
        stream.CloseReading();
    }
    // A size beyond the bytes left gives the memory error and no formula.
    const int32_t huge[] = {1000000, 0};
    qov::VConstPtrStream bad(huge, sizeof huge);
    bad.OpenReading();
    calcrec none = nullptr;
    EXPECT_EQ(wReadCalcFromStream(bad, 0, none), qov::VE_MEMORY_FULL);
    EXPECT_EQ(none, nullptr);
}

TEST(FormulaUtilities, EvalIntHexa)
{
    EXPECT_EQ(EvalIntHexa(VString("0x1F")), 31);
    EXPECT_EQ(EvalIntHexa(VString("0XfF")), 255);
    EXPECT_EQ(EvalIntHexa(VString("012")), 12);
    EXPECT_EQ(EvalIntHexa(VString("-7")), -7);
    EXPECT_EQ(EvalIntHexa(VString("x1")), 0);
}

namespace {

// The list "A(A1 A2) B C" with A expanded, as text: each item, its sub-list in parentheses.
VTree* SampleList()
{
    auto* tree = new VTree();
    auto add = [](VTreeItem* parent, const char* text) {
        auto* item = new VTreeItem(VString(text));
        parent->AddChild(item);
        item->Release();
        return item;
    };
    VTreeItem* a = add(tree->GetRoot(), "A");
    a->SetExpanded(true);
    add(a, "A1");
    add(a, "A2");
    add(tree->GetRoot(), "B");
    add(tree->GetRoot(), "C");
    return tree;
}

std::string Describe(const VTreeItem* item)
{
    std::string text;
    for (int32_t i = 0; i < item->GetChildCount(); ++i) {
        const VTreeItem* child = item->GetChild(i);
        text += (text.empty() ? "" : " ") + child->GetString().ToUTF8();
        if (child->HasSubTree())
            text += "(" + Describe(child) + ")";
    }
    return text;
}

}  // namespace

TEST(FormulaUtilities, TreeItemsMoveByThePositionsShown)
{
    // Positions shown: A 1, A1 2, A2 3, B 4, C 5.
    struct Case {
        int32_t from, to;
        const char* moved;   // "-" for none
        bool removed;
        const char* after;
    } cases[] = {
        {4, 2, "B", false, "A(B A1 A2) C"},        // before A1, into A's sub-list
        {2, 5, "A1", false, "A(A2) B A1 C"},       // before C, at the top level
        {5, 1, "C", false, "C A(A1 A2) B"},
        {2, -1, "A1", false, "A(A2) B C A1"},      // after the last item, into its parent
        {2, 99, "A1", false, "A(A2) B C A1"},
        {1, 6, "A", false, "B C A(A1 A2)"},
        {3, -2, "A2", true, "A(A1) B C"},          // taken out
        {1, -2, "A", true, "B C"},
        {6, 1, "-", false, "A(A1 A2) B C"},        // nothing shown there
        {1, 2, "-", false, "A(A1 A2) B C"},        // into itself: refused
        {1, 1, "-", false, "A(A1 A2) B C"},
    };
    for (const Case& c : cases) {
        VRefPtr<VTree> tree(SampleList(), VRefPtr<VTree>::AdoptTag{});
        bool removed = !c.removed;
        VTreeItem* moved = wMoveTreeItemAndRetainFrom(tree.Get(), c.from, c.to, removed);
        EXPECT_EQ(moved != nullptr ? moved->GetString().ToUTF8() : "-", c.moved) << c.from << " to " << c.to;
        EXPECT_EQ(removed, c.removed) << c.from << " to " << c.to;
        EXPECT_EQ(Describe(tree->GetRoot()), c.after) << c.from << " to " << c.to;
        if (moved != nullptr) {
            EXPECT_EQ(moved->GetParent() == nullptr, c.removed);
            moved->Release();
        }
    }
    // A collapsed item's sub-list moves with it and is not counted.
    VRefPtr<VTree> tree(SampleList(), VRefPtr<VTree>::AdoptTag{});
    VTreeTools::DD_UsingState_GetItemByPosition(tree.Get(), 1, true)->SetExpanded(false);
    bool removed = false;
    VTreeItem* moved = wMoveTreeItemAndRetainFrom(tree.Get(), 1, 3, removed);
    ASSERT_NE(moved, nullptr);
    moved->Release();
    EXPECT_EQ(Describe(tree->GetRoot()), "B A(A1 A2) C");
}
