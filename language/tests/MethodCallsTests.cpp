// Parameter references read as command arguments (ParseParameter).
#include <gtest/gtest.h>

#include "language/interpreter/Interpreter.h"
#include "language/interpreter/MethodCalls.h"
#include "language/interpreter/ZqErrors.h"
#include "language/tests/LanguageContextTest.h"

namespace {

class ParameterReferences : public LanguageContextTest {
protected:
    // Reads the first token of the line as a parameter reference for command, in a block of count
    // parameters; the token read, and whether one was.
    bool Parse(const std::string& line, int32_t command, int32_t count, champoper& token, int16_t& error)
    {
        std::vector<calcrec> lines = MethodLines(line);
        std::vector<champvar> params(size_t(count < 0 ? 0 : count) + 1);
        for (champvar& value : params) {
            value.typ = kCV_Undefined;
            value.flags = 0;
        }
        calcblock block(fContext, count, params.data());
        calculLink link(&block, lines[0]);
        const bool read = ParseParameter(command, &link, token);
        error = fContext->GetError();
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        for (calcrec& formula : lines)
            DisposeFormula(formula);
        return read;
    }
};

TEST_F(ParameterReferences, NumbersIndexesAndWhatIsNoParameter)
{
    champoper token;
    int16_t error = 0;
    ASSERT_TRUE(Parse("$2", 300, 3, token, error));
    EXPECT_EQ(2, token.GetWord(2));
    EXPECT_EQ(0, error);
    // ${expression}: the number negated from 1 on, kept below.
    ASSERT_TRUE(Parse("${1+2}", 300, 3, token, error));
    EXPECT_EQ(-3, token.GetWord(2));
    ASSERT_TRUE(Parse("${0}", 300, 3, token, error));
    EXPECT_EQ(0, token.GetWord(2));
    EXPECT_FALSE(Parse("${\"x\"}", 300, 3, token, error));
    EXPECT_EQ(kErrNumberExpected, error);
    // Past the parameters passed: interpreted code reads it (as undefined); so do declarations.
    EXPECT_TRUE(Parse("$5", 300, 1, token, error));
    EXPECT_TRUE(Parse("$5", 283, 1, token, error));
    EXPECT_TRUE(IsDeclaration(283));
    EXPECT_FALSE(IsDeclaration(300));
    // Anything else is no parameter reference.
    EXPECT_FALSE(Parse("v", 300, 1, token, error));
    EXPECT_EQ(0, error);
}

}  // namespace
