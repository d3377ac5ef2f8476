// The table of error numbers: one name per number, and the text each number reads.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "language/interpreter/ZqErrors.h"

namespace {

TEST(ErrorNumbers, EachNumberHasOneRow)
{
    std::set<int> numbers;
#define ERROR_NUMBERS_ROW(number, name, text) EXPECT_TRUE(numbers.insert(number).second) << #name;
    ZQ_ENUMERATE_LANGUAGE_ERRORS(ERROR_NUMBERS_ROW)
#undef ERROR_NUMBERS_ROW
    // Rows that share an absolute value share its text.
    std::map<int, int> texts;
#define ERROR_NUMBERS_TEXT(number, name, text)                                      \
    if ((text) != 0) {                                                              \
        const auto [at, added] = texts.emplace((number) < 0 ? -(number) : (number), (text)); \
        EXPECT_TRUE(added || at->second == (text)) << #name;                        \
    }
    ZQ_ENUMERATE_LANGUAGE_ERRORS(ERROR_NUMBERS_TEXT)
#undef ERROR_NUMBERS_TEXT
}

// Answers every list entry with "list/item" and every key with the key itself.
class ErrorNumbersTexts : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, qov::VString& outText) override
    {
        outText = qov::VString((std::to_string(list) + "/" + std::to_string(item)).c_str());
        return true;
    }
    bool LocalizeKey(const qov::VString& key, qov::VString& outText) override
    {
        outText = key;
        return true;
    }
};

TEST(ErrorNumbers, TextsByNumber)
{
    ErrorNumbersTexts texts;
    IZqStringLocalizer* previous = GetZqStringLocalizer();
    SetZqStringLocalizer(&texts);
    const struct {
        int16_t number;
        const char* text;
    } cases[] = {
        {kErrIndexOutOfRange, "90/153"},        // no text of its own: the generic text and the number
        {kErrCommandNotImplemented, "90/2"},
        {kErrMemory, "90/23"},                  // by its absolute value
        {kErrAborted, "90/19"},
        {kErrBooleanRequired, "90/21"},
        {-43, "90/9"},                          // a legacy file number without a name
        {44, "90/10"},
        {46, "90/10"},
        {kErrNotThreadSafe, "Error-10530"},
    };
    for (const auto& c : cases) {
        qov::VString text;
        EXPECT_TRUE(errorStringLookup(c.number, text)) << c.number;
        EXPECT_EQ(text.ToUTF8(), c.text) << c.number;
    }
    SetZqStringLocalizer(previous);
}

}  // namespace
