// Tests of formulas evaluated with their errors kept quiet.
#include <gtest/gtest.h>

#include <cstring>

#include "language/interpreter/ErrorDialog.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/tests/LanguageContextTest.h"

namespace {

class CountingDialog : public IZqErrorDialogRunner {
public:
    int32_t RunErrorDialog(VErrorDialogDelegate&) override
    {
        ++fShown;
        return 0;
    }
    int fShown = 0;
};

calcrec CallOfMissingMethod()
{
    VZqFormulaBuilder builder;
    champoper call{};
    call.kind = xproc;
    call.At(2) = 12;
    std::memcpy(call.Bytes() + 3, "noSuchMethod", 12);
    builder.Put(call);
    return builder.Create();
}

}  // namespace

using QuietEvaluationTest = LanguageContextTest;

TEST_F(QuietEvaluationTest, ErrorsReachNoDialogNorOnErrorMethodAndTheStateComesBack)
{
    CountingDialog dialog;
    SetErrorDialogRunner(&dialog);
    fContext->SetOnErrorCallback(qov::VString("catcher"));
    fContext->SetOnErrorCallbackEnabled(true);

    calcrec failing = CallOfMissingMethod();
    champvar result;
    EXPECT_NE(wEvalExpression(fContext, failing, result), 0);
    EXPECT_EQ(result.typ, kCV_Undefined);
    EXPECT_EQ(dialog.fShown, 0);
    EXPECT_TRUE(qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty());
    EXPECT_TRUE(fContext->IsOnErrorCallbackEnabled());
    EXPECT_EQ(fContext->GetOnErrorCallback().ToUTF8(), "catcher");
    EXPECT_FALSE(fContext->AreErrorsQuiet());
    EXPECT_EQ(fContext->GetError(), 0);

    std::vector<calcrec> sum = MethodLines("2+3");
    EXPECT_EQ(wEvalExpression(fContext, sum[0], result), 0);
    EXPECT_EQ(result.typ, kCV_Real);
    EXPECT_EQ(result.real, 5);
    EXPECT_EQ(wEvalExpression(nullptr, sum[0], result), -1);

    // Without the scope, the same error is shown.
    fContext->SetOnErrorCallbackEnabled(false);
    std::vector<calcrec> lines{failing};
    fContext->Execute(&lines, 0, 0, -1, nullptr);
    EXPECT_EQ(dialog.fShown, 1);
    SetErrorDialogRunner(nullptr);
    DisposeFormula(failing);
    DisposeFormula(sum[0]);
}
