// Random input for the lexer, parser, detokeniser, line check and packed-list reader: nothing may
// crash or read out of bounds (run under the sanitizer build). Bounded by a fixed count and seed.
#include <gtest/gtest.h>

#include <random>

#include "language/syntax/CParser.h"
#include "language/syntax/CSQLParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/CheckOneLine.h"
#include "language/syntax/VZqTokens.h"
#include "language/tests/LexTestSupport.h"

namespace {
const char16_t kParserFuzzAlphabet[] = u"abcXYZ019 .,:;=<>+-*/\\^|&#%~!?\"'`$()[]{}\t\u00A0\u00A7\u00B1\u00BB\u2018\u25CA"
                                       u"\u00E9\x01\x02\x03\x04\x1B\r";
}

TEST(ParserFuzzTests, RandomLinesParseAndWriteBack)
{
    StLexTestVocabulary vocabulary;
    std::mt19937 random(20261217);
    const size_t alphabet = std::char_traits<char16_t>::length(kParserFuzzAlphabet);
    CParser parser(true, nullptr, false, nullptr, 0);
    CParser objectParser(true, nullptr, false, nullptr, 1);
    CSQLParser sqlParser(true, nullptr, false, nullptr, 0);
    for (int round = 0; round < 20000; ++round) {
        std::u16string line;
        const size_t length = random() % 60;
        for (size_t k = 0; k < length; ++k)
            line.push_back(kParserFuzzAlphabet[random() % alphabet]);
        CParser& p = round % 5 == 0 ? objectParser : round % 7 == 0 ? static_cast<CParser&>(sqlParser) : parser;
        p.Parse(nullptr, line, false, nullptr);
        int16_t message;
        p.CheckLineError(message);
        calcrec formula = p.GetBuilder().Create();
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(checkoneline(nullptr, nullptr, formula, nullptr, 1), 0);
        CTokens2Text writer(formula, nullptr, false, round % 2 == 0, round % 3 == 0);
        qov::VString text;
        writer.GetText(text);
        parser.Parse(nullptr, std::u16string(text.View()), false, nullptr);
        DisposeFormula(formula);
        VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, qov::VString(line.data(), qov::VIndex(line.size())));
        ASSERT_NE(tokens, nullptr);
        tokens->Release();
    }
}

TEST(ParserFuzzTests, RandomPackedLists)
{
    StLexTestVocabulary vocabulary;
    std::mt19937 random(7);
    VZqTokens* source = VZqTokens::CreateTokens(nullptr, qov::VString("a:=\"x\"+1\r// c\rFor($i;1;3)\rEnd for"));
    ASSERT_NE(source, nullptr);
    std::vector<uint8_t> valid;
    ASSERT_TRUE(source->Pack(valid, true, false));
    source->Release();
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes;
        if (round % 2 == 0) {
            bytes = valid;
            for (int k = 0, n = 1 + int(random() % 4); k < n; ++k)
                bytes[random() % bytes.size()] = uint8_t(random());
            bytes.resize(random() % (bytes.size() + 1));
        } else {
            bytes.resize(random() % 80);
            for (uint8_t& b : bytes)
                b = uint8_t(random());
        }
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(bytes.data(), int32_t(bytes.size()), &error);
        if (tokens != nullptr) {
            for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
                checkoneline(nullptr, nullptr, tokens->GetLine(n), nullptr, n);
                CTokens2Text writer(tokens->GetLine(n), nullptr, false, false, true);
                qov::VString text;
                writer.GetText(text);
            }
            tokens->Release();
        }
    }
}
