// The sort commands by number: 229 (one key, arrays carried along) and 718 (several keys, by
// arguments or by a pointer array and criteria).
#include "commands/tests/CommandTestSupport.h"
#include "language/values/ZqErrorNumbers.h"

namespace {

const char* const kSortFill =
    "Declare Text Array(names;5)\rnames{1}:=\"b\"\rnames{2}:=\"a\"\rnames{3}:=\"c\"\rnames{4}:=\"a\"\rnames{5}:=\"b\"\r"
    "Declare Long Integer Array(ids;5)\rids{1}:=1\rids{2}:=2\rids{3}:=3\rids{4}:=4\rids{5}:=5\r";

}  // namespace

TEST_F(CommandTest, SortArrayDescendingStableWithParallelArray)
{
    ASSERT_EQ(Run(std::string(kSortFill) + "Sort Array(names;<;ids)"), 0);
    EXPECT_EQ(Elements("names"), (Strings{"c", "b", "b", "a", "a"}));
    EXPECT_EQ(Elements("ids"), (Strings{"3", "1", "5", "2", "4"}));
    ASSERT_EQ(Run(std::string(kSortFill) + "Sort Array(names;ids)"), 0);
    EXPECT_EQ(Elements("names"), (Strings{"a", "a", "b", "b", "c"}));
    EXPECT_EQ(Elements("ids"), (Strings{"2", "4", "1", "5", "3"}));
    // The direction may follow the last array; the same array twice is moved once.
    ASSERT_EQ(Run(std::string(kSortFill) + "Sort Array(ids;names;ids;<)"), 0);
    EXPECT_EQ(Elements("ids"), (Strings{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(Elements("names"), (Strings{"b", "a", "c", "a", "b"}));
}

TEST_F(CommandTest, SortArrayShorterAndLongerParallelArrays)
{
    ASSERT_EQ(Run("Declare Long Integer Array(k;3)\rk{1}:=3\rk{2}:=1\rk{3}:=2\r"
                  "Declare Long Integer Array(shorter;2)\rshorter{1}:=30\rshorter{2}:=10\r"
                  "Declare Long Integer Array(longer;4)\rlonger{1}:=30\rlonger{2}:=10\rlonger{3}:=20\rlonger{4}:=99\r"
                  "Sort Array(k;shorter;longer)"),
              0);
    EXPECT_EQ(Elements("k"), (Strings{"1", "2", "3"}));
    EXPECT_EQ(Elements("shorter"), (Strings{"30", "10"}));
    EXPECT_EQ(Elements("longer"), (Strings{"10", "20", "30", "99"}));
}

TEST_F(CommandTest, SortArrayArgumentErrors)
{
    EXPECT_EQ(Run("x:=1\rSort Array(x)"), kErrArrayExpected);
    EXPECT_EQ(Run("Declare Long Integer Array(k;2)\rx:=1\rSort Array(k;x)"), kErrArrayExpected);
}

TEST_F(CommandTest, SortArrayTakesAtMost128Arrays)
{
    auto program = [](int carried) {
        std::string text = "Declare Long Integer Array(k;2)\rk{1}:=2\rk{2}:=1\r";
        std::string call = "Sort Array(k";
        for (int i = 1; i <= carried; ++i) {
            const std::string name = "x" + std::to_string(i);
            text += "Declare Long Integer Array(" + name + ";2)\r" + name + "{1}:=20\r" + name + "{2}:=10\r";
            call += ";" + name;
        }
        return text + call + ")";
    };
    ASSERT_EQ(Run(program(127)), 0);
    EXPECT_EQ(Elements("k"), (Strings{"1", "2"}));
    EXPECT_EQ(Elements("x127"), (Strings{"10", "20"}));
    // One more is refused before anything moves.
    EXPECT_EQ(Run(program(128)), kErrArgumentsMismatch);
    EXPECT_EQ(Elements("k"), (Strings{"2", "1"}));
    EXPECT_EQ(Elements("x1"), (Strings{"20", "10"}));
}

TEST_F(CommandTest, MultiSortArrayByArguments)
{
    const std::string fill = std::string(kSortFill) +
                             "Declare Long Integer Array(age;5)\rage{1}:=30\rage{2}:=20\rage{3}:=10\rage{4}:=25\rage{5}:=31\r";
    ASSERT_EQ(Run(fill + "Multi Sort Array(names;>;age;<;ids)"), 0);
    EXPECT_EQ(Elements("names"), (Strings{"a", "a", "b", "b", "c"}));
    EXPECT_EQ(Elements("age"), (Strings{"25", "20", "31", "30", "10"}));
    EXPECT_EQ(Elements("ids"), (Strings{"4", "2", "5", "1", "3"}));

    const struct {
        const char* call;
        int16_t error;
    } errors[] = {
        {"Declare Long Integer Array(short;2)\rMulti Sort Array(names;>;short)", 74},
        {"Multi Sort Array(names;ids)", 78},
        {"x:=1\rMulti Sort Array(names;>;x)", 76},
        {"Declare Long Integer Array(g;2;2)\rMulti Sort Array(g;>)", 76},
    };
    for (const auto& e : errors) {
        ASSERT_EQ(Run(fill + e.call), e.error) << e.call;
        EXPECT_EQ(Elements("names"), (Strings{"b", "a", "c", "a", "b"})) << e.call;
    }
}

TEST_F(CommandTest, MultiSortArrayByPointers)
{
    const std::string fill = std::string(kSortFill) +
                             "Declare Pointer Array(p;2)\rp{1}:=Get Pointer(\"names\")\rp{2}:=Get Pointer(\"ids\")\r"
                             "Declare Long Integer Array(c;2)\r";
    ASSERT_EQ(Run(fill + "c{1}:=-1\rc{2}:=1\rMulti Sort Array(p;c)"), 0);
    EXPECT_EQ(Elements("names"), (Strings{"c", "b", "b", "a", "a"}));
    EXPECT_EQ(Elements("ids"), (Strings{"3", "1", "5", "2", "4"}));
    // 0 carries an array along without ordering by it.
    ASSERT_EQ(Run(fill + "c{1}:=0\rc{2}:=-1\rMulti Sort Array(p;c)"), 0);
    EXPECT_EQ(Elements("ids"), (Strings{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(Elements("names"), (Strings{"b", "a", "c", "a", "b"}));

    const struct {
        const char* extra;
        int16_t error;
    } errors[] = {
        {"Declare Long Integer Array(c;3)\rc{1}:=1\rMulti Sort Array(p;c)", 74},
        {"c{1}:=2\rMulti Sort Array(p;c)", 78},
        {"p{2}:=Get Pointer(\"scalar\")\rscalar:=3\rc{1}:=1\rMulti Sort Array(p;c)", 76},
        // A key array shorter than the first key would be compared past its end.
        {"Declare Long Integer Array(few;2)\rp{2}:=Get Pointer(\"few\")\rc{1}:=1\rc{2}:=1\rMulti Sort Array(p;c)", 74},
    };
    for (const auto& e : errors) {
        ASSERT_EQ(Run(fill + e.extra), e.error) << e.extra;
        EXPECT_EQ(Elements("names"), (Strings{"b", "a", "c", "a", "b"})) << e.extra;
    }
    // A shorter array carried along is left as it is.
    ASSERT_EQ(Run(fill + "Declare Long Integer Array(few;2)\rfew{1}:=7\rfew{2}:=8\rp{2}:=Get Pointer(\"few\")\r"
                         "c{1}:=1\rc{2}:=0\rMulti Sort Array(p;c)"),
              0);
    EXPECT_EQ(Elements("names"), (Strings{"a", "a", "b", "b", "c"}));
    EXPECT_EQ(Elements("few"), (Strings{"7", "8"}));
}
