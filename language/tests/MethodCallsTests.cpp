// Parameter references read as command arguments (ParseParameter), and the forms of values that
// plug-in commands receive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/interpreter/Interpreter.h"
#include "language/interpreter/MethodCalls.h"
#include "language/interpreter/ZqErrors.h"
#include "language/tests/LanguageContextTest.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/pictor/VPicture.h"
#include "plugins/VZqPluginList.h"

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

// Pictures, texts and whole values as plug-ins see them, through plug-in commands registered here.
namespace {

// The number of bytes of the picture a Unicode plug-in receives (a picture object).
void PictureSize(ZqPluginCall& call)
{
    call.result->longint = int32_t((*static_cast<qov::VPicture**>(call.params[0]))->GetDataSize());
}

// A Unicode plug-in that empties its picture.
void ClearPicture(ZqPluginCall& call) { (*static_cast<qov::VPicture**>(call.params[0]))->Clear(); }

// A plug-in without Unicode: appends "!" to its picture block and returns a block of "ok".
void AppendToBlock(ZqPluginCall& call)
{
    Handle& block = *static_cast<Handle*>(call.params[0]);
    if (block != nullptr) {
        const int32_t size = GetHandleSize(block);
        sethsize(block, size + 1);
        (*block)[size] = '!';
    }
    Handle result = nouvhandle(2);
    std::memcpy(*result, "ok", 2);
    call.result->handle = result;
}

// The kind of the value a plug-in without Unicode receives, and for a picture its block's size.
void LegacyKind(ZqPluginCall& call)
{
    const auto* value = static_cast<const champvar*>(call.params[0]);
    call.result->longint = value->typ * 1000 + (value->typ == kCV_Picture ? value->legacyPicture.size : 0);
}

// A Unicode plug-in that writes a text length beyond its buffer.
void Overrun(ZqPluginCall& call)
{
    auto* value = static_cast<champvar*>(call.params[0]);
    if (value->typ == kCV_UnicodeText)
        value->unicode.fLength = value->unicode.fCapacity + 7;
}

class PluginValueForms : public LanguageContextTest {
protected:
    void SetUp() override
    {
        LanguageContextTest::SetUp();
        VZqPluginList& list = VZqPluginList::Get();
        if (list.FindPlugin(15210) != 0)
            return;
        const int16_t current = list.AddPlugin(15210, qov::VString("Picture Test Plugin"), qov::VString(), true);
        list.AddCommand(current, qov::VString("PT Picture Size"), {9}, 2, &PictureSize);
        list.AddCommand(current, qov::VString("PT Clear Picture"), {9}, 0, &ClearPicture);
        list.AddCommand(current, qov::VString("PT Overrun"), {15}, 0, &Overrun);
        const int16_t legacy = list.AddPlugin(15211, qov::VString("Legacy Picture Test Plugin"), qov::VString(), false);
        list.AddCommand(legacy, qov::VString("PT Append To Block"), {9}, 9, &AppendToBlock);
        list.AddCommand(legacy, qov::VString("PT Legacy Kind"), {15}, 2, &LegacyKind);
    }
    int16_t Run(const std::string& text) { return RunText(text); }
    champvar* Variable(const char* name) { return ProcessVariable(name); }
    void SetPicture(const char* name, const std::string& bytes)
    {
        champvar value;
        value.typ = kCV_Picture;
        value.flags = 0;
        value.picture = qov::VPicture::EncapsulateBlob(bytes.data(), qov::VSize(bytes.size()));
        SetProcessVariable(name, value);
    }
    std::string PictureBytes(const char* name)
    {
        const champvar* value = Variable(name);
        if (value == nullptr || value->typ != kCV_Picture || value->picture == nullptr)
            return "<no picture>";
        const auto* data = dynamic_cast<const qov::VPictureData_Bytes*>(value->picture->GetData());
        return data != nullptr ? std::string(data->GetBytes().begin(), data->GetBytes().end()) : "<empty>";
    }
    double Real(const char* name) { return ProcessReal(name); }
};

TEST_F(PluginValueForms, PicturesReachPluginsInTheirForm)
{
    SetPicture("pic", "PNGDATA");
    // A Unicode plug-in receives the picture object; what it changes in a reference comes back.
    ASSERT_EQ(Run("n:=PT Picture Size(pic)"), 0);
    EXPECT_EQ(Real("n"), 7);
    ASSERT_EQ(Run("PT Clear Picture(pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "<empty>");
    // Others receive the bytes; a reference is written back, a value is not, the result is a picture.
    SetPicture("pic", "PNGDATA");
    ASSERT_EQ(Run("r:=PT Append To Block(pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA!");
    EXPECT_EQ(PictureBytes("r"), "ok");
    ASSERT_EQ(Run("r:=PT Append To Block(pic+pic)"), 0);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA!");
}

TEST_F(PluginValueForms, WholeValuesFollowThePluginsTextAndPictureForms)
{
    SetPicture("pic", "PNGDATA");
    ASSERT_EQ(Run("t:=\"abc\"\nk:=PT Legacy Kind(t)\np:=PT Legacy Kind(pic)"), 0);
    EXPECT_EQ(Real("k"), kCV_Text * 1000);
    EXPECT_EQ(Real("p"), kCV_Picture * 1000 + 7);
    // Written back in the context's forms.
    EXPECT_EQ(Variable("t")->typ, kCV_UnicodeText);
    EXPECT_EQ(PictureBytes("pic"), "PNGDATA");
    // A length written beyond the text's buffer is cut back.
    ASSERT_EQ(Run("t:=\"hello\"\nPT Overrun(t)"), 0);
    ASSERT_EQ(Variable("t")->typ, kCV_UnicodeText);
    EXPECT_EQ(Variable("t")->unicode.fLength, 5);
    EXPECT_EQ(Variable("t")->unicode.GetCPointer()[5], 0);
}

}  // namespace
