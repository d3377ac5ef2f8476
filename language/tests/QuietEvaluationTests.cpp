// Tests of formulas evaluated with their errors kept quiet.
#include <gtest/gtest.h>

#include <cstring>

#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/tests/LanguageContextTest.h"
#include "plugins/VZqPluginList.h"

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

// What the frame probes below saw: the caller's frame, kept by "QE Keep Frame" while the caller
// runs, and the values "QE Probe" evaluated in it and in the top frame.
struct FrameProbe {
    cctLink* caller = nullptr;
    calcrec bound = nullptr;               // reduced in the caller's frame by "QE Keep Frame"
    qov::VRefPtr<VDataSource> source;
    double sourceSeen = -1;
    std::vector<calcrec> formulas;   // in the caller's frame, then the last one in the top frame
    std::vector<std::pair<int16_t, double>> seen;
};
FrameProbe* sProbe = nullptr;

void KeepFrame(ZqPluginCall&)
{
    VDBLanguageContext* context = VDBLanguageContext::GetCurrent();
    sProbe->caller = context->GetTopLink();
    sProbe->source.Adopt(
            CreateDataSourceFromCalcInContext(context, sProbe->bound, false, context->GetCurrentStackStamp(), 0));
}

void Probe(ZqPluginCall&)
{
    VDBLanguageContext* context = VDBLanguageContext::GetCurrent();
    for (size_t i = 0; i < sProbe->formulas.size(); ++i) {
        cctLink* frame = i + 1 < sProbe->formulas.size() ? sProbe->caller : context->GetTopLink();
        champvar result;
        const int16_t code = wEvalExpression(frame, sProbe->formulas[i], result);
        double x = -1;
        if (result.typ != kCV_Undefined)
            CVToReal(result, x, false);
        sProbe->seen.emplace_back(code, x);
        DisposeCV(result);
    }
    if (sProbe->source)
        EXPECT_EQ(sProbe->source->GetReal(sProbe->sourceSeen), 0);
}

// The current table of the block that calls it.
void BlockTable(ZqPluginCall& call)
{
    call.result->longint = static_cast<calcblock*>(call.block)->GetTableNumber();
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
    EXPECT_EQ(wEvalExpression(static_cast<VDBLanguageContext*>(nullptr), sum[0], result), -1);

    // Without the scope, the same error is shown.
    fContext->SetOnErrorCallbackEnabled(false);
    std::vector<calcrec> lines{failing};
    fContext->Execute(&lines, 0, 0, -1, nullptr);
    EXPECT_EQ(dialog.fShown, 1);
    SetErrorDialogRunner(nullptr);
    DisposeFormula(failing);
    DisposeFormula(sum[0]);
}

TEST_F(QuietEvaluationTest, FormulasRunInTheFrameOfAMethodStillOnTheStack)
{
    VZqPluginList& list = VZqPluginList::Get();
    if (list.FindPluginCommandByName(qov::VString("QE Probe")) == 0) {
        const int16_t plugin = list.AddPlugin(15230, qov::VString("Frame Probe Plugin"), qov::VString(), true);
        list.AddCommand(plugin, qov::VString("QE Keep Frame"), {}, 0, &KeepFrame);
        list.AddCommand(plugin, qov::VString("QE Probe"), {}, 0, &Probe);
    }
    FrameProbe probe;
    sProbe = &probe;
    // The caller's $x read, a failing formula, then the callee's own $x.
    for (const char* text : {"$x*2", "$x+noSuchMethod", "$x"})
        probe.formulas.push_back(MethodLines(text, {"noSuchMethod"})[0]);
    probe.bound = MethodLines("$x*3")[0];
    fRoot->AddProjectMethod(qov::VString("inner"), MethodLines("$x:=7\nQE Probe\nafter:=$x"));
    ASSERT_EQ(RunText("$x:=5\nQE Keep Frame\ninner\nouter:=$x", {"inner"}), 0);

    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen[0], std::make_pair(int16_t(0), 10.0));
    EXPECT_NE(probe.seen[1].first, 0);
    EXPECT_EQ(probe.seen[2], std::make_pair(int16_t(0), 7.0));
    // Both methods went on with their own locals and frames after the evaluations.
    EXPECT_EQ(ProcessReal("outer"), 5);
    EXPECT_EQ(ProcessReal("after"), 7);
    EXPECT_EQ(fContext->GetCallDepth(), 0);
    // An expression reduced in the caller's frame is evaluated there while the callee runs; once
    // that frame is gone nothing is evaluated.
    ASSERT_TRUE(probe.source);
    EXPECT_EQ(dynamic_cast<VDataSource_expression*>(probe.source.Get()) != nullptr, true);
    EXPECT_EQ(probe.sourceSeen, 15);
    champvar gone;
    EXPECT_EQ(probe.source->GetValue(gone), 0);
    EXPECT_EQ(gone.typ, kCV_Undefined);
    probe.source = nullptr;
    DisposeFormula(probe.bound);

    // A frame no longer on the stack: nothing is evaluated.
    std::vector<calcrec> none;
    calcblock block(fContext, 0, nullptr);
    cctLink stray(fContext, &block, &none);
    champvar result;
    EXPECT_EQ(wEvalExpression(&stray, probe.formulas[0], result), 0);
    EXPECT_EQ(result.typ, kCV_Undefined);
    for (calcrec formula : probe.formulas)
        DisposeFormula(formula);
    sProbe = nullptr;
}

TEST_F(QuietEvaluationTest, TheTableGivenIsTheCurrentTableOfTheEvaluation)
{
    VZqPluginList& list = VZqPluginList::Get();
    if (list.FindPluginCommandByName(qov::VString("QE Block Table")) == 0) {
        const int16_t plugin = list.AddPlugin(15231, qov::VString("Block Table Plugin"), qov::VString(), true);
        list.AddCommand(plugin, qov::VString("QE Block Table"), {}, 2, &BlockTable);
    }
    calcrec formula = MethodLines("QE Block Table+0")[0];
    for (int16_t table : {0, 3}) {
        champvar result;
        ASSERT_EQ(wEvalExpression(fContext, formula, result, table), 0);
        double x = -1;
        CVToReal(result, x, false);
        EXPECT_EQ(x, table);
        // The reduction's expression sources evaluate with it too.
        qov::VRefPtr<VDataSource> source(CreateDataSourceFromCalc(fContext, formula, false, 0, table), false);
        ASSERT_NE(dynamic_cast<VDataSource_expression*>(source.Get()), nullptr);
        x = -1;
        EXPECT_EQ(source->GetReal(x), 0);
        EXPECT_EQ(x, table);
    }
    DisposeFormula(formula);
}
