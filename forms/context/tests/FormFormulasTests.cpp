// Formulas of a form: evaluated quietly and reduced in the form's language context.
#include <gtest/gtest.h>

#include "forms/context/FormFormulas.h"
#include "forms/context/VFormContext.h"
#include "language/interpreter/DataSourceFromCalc.h"
#include "language/tests/LanguageContextTest.h"

using FormFormulas = LanguageContextTest;

TEST_F(FormFormulas, AFormsFormulasRunInItsLanguageContext)
{
    champvar four;
    four.typ = kCV_Real;
    four.flags = 0;
    four.real = 4;
    SetProcessVariable("v", four);
    VFormContext form(nullptr, fContext, nullptr);
    VFormContext noContext(nullptr, static_cast<VDBLanguageContext*>(nullptr), nullptr);
    calcrec sum = MethodLines("v+1")[0];
    calcrec variable = MethodLines("v")[0];

    champvar result;
    EXPECT_EQ(wEvalExpression(nullptr, &form, sum, result), 0);
    EXPECT_EQ(result.typ, kCV_Real);
    EXPECT_EQ(result.real, 5);
    EXPECT_EQ(wEvalExpression(nullptr, &noContext, sum, result), -1);
    EXPECT_EQ(result.typ, kCV_Undefined);

    // A variable is reduced to itself in the form's context: what is written reaches it.
    qov::VRefPtr<VDataSource> source(CreateDataSourceFromCalc(&form, variable, false, 0), false);
    ASSERT_NE(source.Get(), nullptr);
    EXPECT_EQ(dynamic_cast<VDataSource_expression*>(source.Get()), nullptr);
    champvar seven;
    seven.typ = kCV_Real;
    seven.flags = 0;
    seven.real = 7;
    EXPECT_EQ(source->SetValue(seven, 0), 0);
    EXPECT_EQ(ProcessReal("v"), 7);
    qov::VRefPtr<VDataSource> expression(CreateDataSourceFromCalc(&form, sum, false, 0), false);
    ASSERT_NE(dynamic_cast<VDataSource_expression*>(expression.Get()), nullptr);
    double x = 0;
    EXPECT_EQ(expression->GetReal(x), 0);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(CreateDataSourceFromCalc(&noContext, sum, false, 0), nullptr);
    DisposeFormula(sum);
    DisposeFormula(variable);
}
