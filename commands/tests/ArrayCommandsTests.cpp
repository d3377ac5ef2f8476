// The array commands by number: 274, 218-224 and the other declarations, 226, 227, 228, 911, 230,
// 907 and 1333, run from method text.
#include "commands/tests/CommandTestSupport.h"

#include "language/values/ArrayElements.h"
#include "language/values/ZqErrorNumbers.h"

TEST_F(CommandTest, DeclareSizeInsertDelete)
{
    EXPECT_EQ(Run("Declare Long Integer Array(a;3)\ra{1}:=10\ra{2}:=20\ra{3}:=30\r"
                  "Insert In Array(a;2)\rn1:=Size Of Array(a)\ra{2}:=15\r"
                  "Delete From Array(a;3;2)\rn2:=Size Of Array(a)"),
              0);
    EXPECT_EQ(Number("n1"), 4);
    EXPECT_EQ(Number("n2"), 2);
    EXPECT_EQ(Elements("a"), (Strings{"10", "15"}));
    EXPECT_EQ(Kind("a"), kCV_LongArray);

    // Declaring again with the same kind resizes and keeps the elements; another kind starts over.
    EXPECT_EQ(Run("Declare Long Integer Array(a;3)"), 0);
    EXPECT_EQ(Elements("a"), (Strings{"10", "15", "0"}));
    EXPECT_EQ(Run("Declare Real Array(a;1)"), 0);
    EXPECT_EQ(Kind("a"), kCV_RealArray);
    EXPECT_EQ(Elements("a"), (Strings{"0"}));
}

TEST_F(CommandTest, DeclareArrayKinds)
{
    const struct {
        const char* text;
        uint8_t unicodeKind;
        uint8_t legacyKind;
    } cases[] = {
        {"Declare Real Array(v;2)", kCV_RealArray, kCV_RealArray},
        {"Declare Integer Array(v;2)", kCV_IntegerArray, kCV_IntegerArray},
        {"Declare Text Array(v;2)", kCV_UnicodeTextArray, kCV_TextArray},
        {"Declare String Array(12;v;2)", kCV_UnicodeTextArray, kCV_StringArray},
        {"Declare Boolean Array(v;2)", kCV_BooleanArray, kCV_BooleanArray},
        {"Declare Date Array(v;2)", kCV_DateArray, kCV_DateArray},
        {"Declare Picture Array(v;2)", kCV_PictureArray, kCV_PictureArray},
        {"Declare Pointer Array(v;2)", kCV_PointerArray, kCV_PointerArray},
        {"Declare Object Array(v;2)", kCV_ObjectArray, kCV_ObjectArray},
        {"Declare Blob Array(v;2)", kCV_BlobArray, kCV_BlobArray},
        {"Declare Time Array(v;2)", kCV_TimeArray, kCV_TimeArray},
    };
    for (bool unicode : {true, false}) {
        DropContext();
        MakeContext(unicode);
        for (const auto& c : cases) {
            EXPECT_EQ(Run(c.text), 0) << c.text;
            EXPECT_EQ(Kind("v"), unicode ? c.unicodeKind : c.legacyKind) << c.text << " unicode " << unicode;
            const champvar* v = Var("v");
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(GetArraySize(*v), 2) << c.text;
        }
    }
    // A fixed-string array keeps its length: longer texts are cut. Declared again with the same
    // length it keeps its elements; with another length it starts over.
    EXPECT_EQ(Run("Declare String Array(3;s;1)\rs{1}:=\"abcdef\""), 0);
    EXPECT_EQ(Elements("s"), (Strings{"abc"}));
    EXPECT_EQ(Run("Declare String Array(11;s;1)\rs{1}:=\"abcdefghijkl\"\rDeclare String Array(11;s;2)"), 0);
    EXPECT_EQ(Elements("s"), (Strings{"abcdefghijk", ""}));
    EXPECT_EQ(Run("Declare String Array(4;s;1)"), 0);
    EXPECT_EQ(Elements("s"), (Strings{""}));
}

TEST_F(CommandTest, DeclareTwoLevelArrays)
{
    EXPECT_EQ(Run("Declare Long Integer Array(g;2;3)\rn:=Size Of Array(g)\rk:=Type(g)"), 0);
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Number("k"), kCV_Array2D);
    auto rowSizes = [this](const char* name) {
        std::vector<int32_t> sizes;
        const champvar* g = Var(name);
        for (int32_t i = 1; g != nullptr && i <= GetArraySize(*g); ++i) {
            champvar row;
            RowToCV(*reinterpret_cast<const ArrayRowRecord*>(GetArrayElementPtr(*g, i)), row);
            EXPECT_EQ(row.typ, kCV_LongArray);
            sizes.push_back(GetArraySize(row));
        }
        return sizes;
    };
    EXPECT_EQ(rowSizes("g"), (std::vector<int32_t>{3, 3}));
    // Redeclared larger: new rows and every row get the new column count.
    EXPECT_EQ(Run("Declare Long Integer Array(g;3;5)"), 0);
    EXPECT_EQ(rowSizes("g"), (std::vector<int32_t>{5, 5, 5}));
}

TEST_F(CommandTest, ArrayCommandErrors)
{
    const struct {
        const char* text;
        int16_t error;
    } cases[] = {
        {"x:=1\rn:=Size Of Array(x)", 52},
        {"n:=Size Of Array(neverSet)", 52},
        {"Declare Long Integer Array(a;2)\rDelete From Array(a;5)", 53},
        {"Declare Long Integer Array(a;-1)", 59},
        {"Declare String Array(0;a;2)", 0},  // Unicode mode: a text array, no length needed
        {"Declare Long Integer Array(a;2)\rAppend To Array(a;\"x\")", 73},
        {"x:=1\rInsert In Array(x;1)", 52},
        {"x:=1\rAppend To Array(x;2)", 52},
        {"Declare Long Integer Array(a;2)\rInsert In Array(a;1;-2)", 59},
        {"x:=1\rCopy Array(x;y)", 52},
        {"Declare Long Integer Array(a;2)\rn:=Find In Array(a;\"x\")", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.text), c.error) << c.text;
    DropContext();
    MakeContext(false);
    EXPECT_EQ(Run("Declare String Array(0;a;2)"), kErrArgumentsMismatch);
}

TEST_F(CommandTest, AppendToArray)
{
    // An undefined variable becomes an array of the kind that suits the value.
    EXPECT_EQ(Run("Append To Array(t;\"x\")\rAppend To Array(t;\"y\")\rAppend To Array(r;1.5)\r"
                  "Declare Long Integer Array(l;1)\rAppend To Array(l;7)"),
              0);
    EXPECT_EQ(Kind("t"), kCV_UnicodeTextArray);
    EXPECT_EQ(Elements("t"), (Strings{"x", "y"}));
    EXPECT_EQ(Kind("r"), kCV_RealArray);
    EXPECT_EQ(Elements("r"), (Strings{"1.5"}));
    EXPECT_EQ(Elements("l"), (Strings{"0", "7"}));
    // A value with no array form leaves the variable undefined.
    EXPECT_NE(Run("Append To Array(u;Null)"), 0);
    EXPECT_EQ(Kind("u"), kCV_Undefined);
}

TEST_F(CommandTest, CopyArrayIsIndependent)
{
    EXPECT_EQ(Run("Declare Text Array(src;2)\rsrc{1}:=\"a\"\rsrc{2}:=\"b\"\ry:=5\r"
                  "Copy Array(src;y)\rsrc{1}:=\"changed\""),
              0);
    EXPECT_EQ(Kind("y"), kCV_UnicodeTextArray);
    EXPECT_EQ(Elements("y"), (Strings{"a", "b"}));
    EXPECT_EQ(Elements("src"), (Strings{"changed", "b"}));
}

TEST_F(CommandTest, FindAndCountInArray)
{
    ASSERT_EQ(Run("Declare Long Integer Array(a;5)\ra{1}:=4\ra{2}:=7\ra{3}:=4\ra{4}:=9\ra{5}:=4\r"
                  "Declare Text Array(t;3)\rt{1}:=\"apple\"\rt{2}:=\"banana\"\rt{3}:=\"blueberry\"\r"
                  "f1:=Find In Array(a;4)\rf2:=Find In Array(a;4;2)\rf3:=Find In Array(a;5)\r"
                  "f4:=Find In Array(a;4;-1)\rc1:=Count In Array(a;4)\rc2:=Count In Array(a;4;4)\r"
                  "c3:=Count In Array(a;4;-3)\rf5:=Find In Array(t;\"b@\")\rc4:=Count In Array(t;\"b@\")"),
              0);
    EXPECT_EQ(Number("f1"), 1);
    EXPECT_EQ(Number("f2"), 3);
    EXPECT_EQ(Number("f3"), -1);
    EXPECT_EQ(Number("f4"), -1);
    EXPECT_EQ(Number("c1"), 3);
    EXPECT_EQ(Number("c2"), 1);
    EXPECT_EQ(Number("c3"), 0);
    EXPECT_EQ(Number("f5"), 2);
    EXPECT_EQ(Number("c4"), 2);
}

TEST_F(CommandTest, FindInSortedArray)
{
    const std::string fill = "Declare Long Integer Array(a;4)\ra{1}:=1\ra{2}:=3\ra{3}:=3\ra{4}:=5\r"
                             "Declare Long Integer Array(d;4)\rd{1}:=5\rd{2}:=3\rd{3}:=3\rd{4}:=1\r";
    const struct {
        const char* call;
        bool found;
        int first, last;
    } cases[] = {
        {"b:=Find In Sorted Array(a;3;>;p;q)", true, 2, 3},
        {"b:=Find In Sorted Array(a;4;>;p;q)", false, 4, 4},
        {"b:=Find In Sorted Array(a;0;>;p;q)", false, 1, 1},
        {"b:=Find In Sorted Array(a;9;>;p;q)", false, 5, 5},
        {"b:=Find In Sorted Array(d;3;<;p;q)", true, 2, 3},
        {"b:=Find In Sorted Array(d;2;<;p;q)", false, 4, 4},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(fill + c.call), 0) << c.call;
        EXPECT_EQ(Number("b") != 0, c.found) << c.call;
        EXPECT_EQ(Number("p"), c.first) << c.call;
        EXPECT_EQ(Number("q"), c.last) << c.call;
    }
}
