// Method token lists: lines from text, continuation breaks, SQL blocks, the packed form.
#include <gtest/gtest.h>

#include <cstring>

#include "language/syntax/CParser.h"
#include "language/syntax/VZqTokens.h"
#include "language/tests/LexTestSupport.h"

namespace {

struct StTokens {
    VZqTokens* fTokens;
    explicit StTokens(VZqTokens* tokens) : fTokens(tokens) {}
    ~StTokens()
    {
        if (fTokens != nullptr)
            fTokens->Release();
    }
};

VZqTokens* MethodTokensFrom(const std::u16string& text, int16_t* error = nullptr)
{
    return VZqTokens::CreateTokens(nullptr, qov::VString(text.data(), qov::VIndex(text.size())), error);
}

std::string MethodTokensText(VZqTokens* tokens)
{
    std::vector<calcrec> lines;
    for (int32_t n = 1; n <= tokens->GetCount(); ++n)
        lines.push_back(tokens->GetLine(n));
    qov::VString text;
    tabcalchandleToText(lines.data(), int32_t(lines.size()), nullptr, tokens->GetVersion(), text);
    return text.ToUTF8();
}

std::vector<uint8_t> MethodTokensFlags(calcrec formula)
{
    std::vector<uint8_t> flags;
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        flags.push_back(token.flags);
    }
    return flags;
}

}  // namespace

TEST(MethodTokensTests, LinesAndBreaks)
{
    StLexTestVocabulary vocabulary;
    StTokens empty(MethodTokensFrom(u""));
    ASSERT_NE(empty.fTokens, nullptr);
    ASSERT_EQ(empty.fTokens->GetCount(), 1);
    EXPECT_EQ(GetFormulaStreamLength(empty.fTokens->GetLine(1)), 0);

    // A statement continued on the next line is one formula, flagged on the token before the break.
    StTokens joined(MethodTokensFrom(u"a:=1+\\\r2"));
    ASSERT_EQ(joined.fTokens->GetCount(), 1);
    EXPECT_EQ(LexTestKinds(joined.fTokens->GetLine(1)), "variab assigne constante operation constante");
    EXPECT_EQ(MethodTokensFlags(joined.fTokens->GetLine(1)), (std::vector<uint8_t>{0, 0, 0, 2, 0}));
    EXPECT_EQ(MethodTokensText(joined.fTokens), "a:=1+\\\r2");

    // A backslash on the last line marks nothing.
    StTokens last(MethodTokensFrom(u"a:=1\\"));
    ASSERT_EQ(last.fTokens->GetCount(), 1);
    EXPECT_EQ(MethodTokensFlags(last.fTokens->GetLine(1)), (std::vector<uint8_t>{0, 0, 0}));

    // Lines of text = formulas + flagged tokens: an empty continued line is an empty formula, and a
    // second break on the same token adds an empty formula after the statement.
    StTokens blank(MethodTokensFrom(u"\\\ra:=1\rb:=\\\r\\\r2"));
    ASSERT_EQ(blank.fTokens->GetCount(), 4);
    EXPECT_EQ(GetFormulaStreamLength(blank.fTokens->GetLine(1)), 0);
    EXPECT_EQ(LexTestKinds(blank.fTokens->GetLine(3)), "variab assigne constante");
    EXPECT_EQ(GetFormulaStreamLength(blank.fTokens->GetLine(4)), 0);

    // A comment continued over lines keeps an escape at each break and reads back as it was.
    StTokens comment(MethodTokensFrom(u"// one\\\rtwo"));
    ASSERT_EQ(comment.fTokens->GetCount(), 1);
    EXPECT_EQ(LexTestKinds(comment.fTokens->GetLine(1)), "comment comment");
    EXPECT_EQ(MethodTokensText(comment.fTokens), "  // one\\\rtwo");
}

TEST(MethodTokensTests, SQLBlocks)
{
    StLexTestVocabulary vocabulary;
    StTokens sql(MethodTokensFrom(u"Begin SQL\r   SELECT a\r  FROM t;\r  end sql\ra:=1"));
    ASSERT_EQ(sql.fTokens->GetCount(), 5);
    EXPECT_EQ(LexTestKinds(sql.fTokens->GetLine(1)), "beginSQL");
    EXPECT_EQ(LexTestKinds(sql.fTokens->GetLine(2)), "codeSQL");
    EXPECT_EQ(LexTestKinds(sql.fTokens->GetLine(4)), "endSQL");
    EXPECT_EQ(LexTestKinds(sql.fTokens->GetLine(5)), "variab assigne constante");
    // The first line of a statement is marked 1, its continuation 0; blanks in front are gone.
    EXPECT_EQ(MethodTokensFlags(sql.fTokens->GetLine(2)), std::vector<uint8_t>{1});
    EXPECT_EQ(MethodTokensFlags(sql.fTokens->GetLine(3)), std::vector<uint8_t>{0});
    EXPECT_EQ(MethodTokensText(sql.fTokens), "Begin SQL\rSELECT a\rFROM t;\rEnd SQL\ra:=1");
}

TEST(MethodTokensTests, TooManyLinesIsRefused)
{
    StLexTestVocabulary vocabulary;
    std::u16string text;
    for (int k = 0; k < 32000; ++k)
        text += u"a\r";
    text.pop_back();
    int16_t error = 1;
    StTokens fits(MethodTokensFrom(text, &error));
    ASSERT_NE(fits.fTokens, nullptr);
    EXPECT_EQ(fits.fTokens->GetCount(), 32000);
    EXPECT_EQ(error, 0);
    // Continued lines count once: 32,001 source lines joined in pairs fit.
    text += u"\r\\";
    text.insert(0, u"a\\\r");
    StTokens joined(MethodTokensFrom(text.substr(0, text.size() - 2), &error));
    ASSERT_NE(joined.fTokens, nullptr);
    EXPECT_EQ(joined.fTokens->GetCount(), 32000);
    StTokens over(MethodTokensFrom(text + u"b", &error));
    EXPECT_EQ(over.fTokens, nullptr);
    EXPECT_EQ(error, kTokensTooManyLines);
}

TEST(MethodTokensTests, PackedForm)
{
    StLexTestVocabulary vocabulary;
    StTokens empty(MethodTokensFrom(u""));
    std::vector<uint8_t> packed;
    ASSERT_TRUE(empty.fTokens->Pack(packed, true, false));
    const uint8_t expected[] = {0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 13, 0, 0xFF, 0xFF,
                                18,   0,    0,    0,    0,    0,    0, 0, 0,    0,
                                0x45, 0x56, 0x53, 0x52, 0x4F, 0x49, 13, 0, 8,    0};
    ASSERT_EQ(packed, std::vector<uint8_t>(std::begin(expected), std::end(expected)));

    StTokens method(MethodTokensFrom(u"$s:=\"caf\u00E9\"\r\rFor($i;1;3)\r$s:=$s+\\\r$i\rEnd for"));
    ASSERT_TRUE(method.fTokens->Pack(packed, true, false));
    int16_t error = 1;
    StTokens back(VZqTokens::CreateTokens(packed.data(), int32_t(packed.size()), &error));
    ASSERT_NE(back.fTokens, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(back.fTokens->GetVersion(), 13);
    EXPECT_EQ(MethodTokensText(back.fTokens), MethodTokensText(method.fTokens));

    // Packed for a legacy database the strings are converted in copies; reading converts back.
    ASSERT_TRUE(method.fTokens->Pack(packed, false, false));
    EXPECT_EQ(packed[6], 12);
    EXPECT_EQ(MethodTokensText(method.fTokens), "$s:=\"caf\u00E9\"\r\rFor ($i;1;3)\r$s:=$s+\\\r$i\rEnd for ");
    StTokens legacy(VZqTokens::CreateTokens(packed.data(), int32_t(packed.size()), &error));
    ASSERT_NE(legacy.fTokens, nullptr);
    EXPECT_EQ(MethodTokensText(legacy.fTokens), MethodTokensText(method.fTokens));
}

TEST(MethodTokensTests, MalformedPackedData)
{
    StLexTestVocabulary vocabulary;
    StTokens one(MethodTokensFrom(u"a:=1"));
    std::vector<uint8_t> packed;
    ASSERT_TRUE(one.fTokens->Pack(packed, true, false));
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;  // written at offset; empty: cut the block at offset
        int16_t error;
    } cases[] = {
        {"short block", 9, {}, kTokensMalformed},
        {"record past the end", 10, {0x40, 0}, kTokensMalformed},
        {"zero record length", 10, {0, 0}, kTokensMalformed},
        {"negative record length", 10, {0xFE, 0xFF}, kTokensMalformed},
        {"stream longer than the record", 14, {0x40, 0}, kTokensMalformed},
        {"negative stream length", 14, {0xFE, 0xFF}, kTokensMalformed},
        {"more lines than records", 8, {0xFE, 0xFF}, kTokensMalformed},
        {"no lines", 8, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = packed;
        if (c.bytes.empty())
            bad.resize(c.offset);
        else
            std::memcpy(bad.data() + c.offset, c.bytes.data(), c.bytes.size());
        int16_t error = 99;
        StTokens read(VZqTokens::CreateTokens(bad.data(), int32_t(bad.size()), &error));
        EXPECT_EQ(read.fTokens, nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}
