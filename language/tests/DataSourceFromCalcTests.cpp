// Tests of the reduction of formulas to data sources: what each formula shape gives and that the
// sources read and write what the formula names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/Interpreter.h"
#include "language/tests/LanguageContextTest.h"
#include "language/tests/TestValues.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayValues.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace {

class DataSourceFromCalcTest : public LanguageContextTest {
protected:
    void TearDown() override
    {
        for (calcrec& line : fLines)
            DisposeFormula(line);
        LanguageContextTest::TearDown();
    }
    // Runs method text in the process (process variables stay).
    void Run(const std::string& text)
    {
        std::vector<calcrec> lines = MethodLines(text);
        EXPECT_EQ(fContext->Execute(&lines, 0, 0, -1, nullptr), 0) << text;
        for (calcrec& line : lines)
            DisposeFormula(line);
    }
    calcrec Formula(const std::string& text)
    {
        fLines.push_back(MethodLines(text)[0]);
        return fLines.back();
    }
    qov::VRefPtr<VDataSource> Reduce(calcrec formula)
    {
        return qov::VRefPtr<VDataSource>(CreateDataSourceFromCalc(fContext, formula, true, 0), false);
    }
    double Real(VDataSource& source)
    {
        double value = -999;
        EXPECT_EQ(source.GetReal(value), 0);
        return value;
    }
    std::vector<calcrec> fLines;
};

template <class T>
T* As(const qov::VRefPtr<VDataSource>& source)
{
    return dynamic_cast<T*>(source.Get());
}

}  // namespace

TEST_F(DataSourceFromCalcTest, FormulaShapesGiveTheirKinds)
{
    Run("v:=5\np:=->v");
    champvar array;
    ASSERT_EQ(NewLongArray(array, 3), 0);
    champvar seven;
    SetLong(seven, 7);
    ASSERT_EQ(SetArrayCVElem(array, 2, seven), 0);
    ASSERT_EQ(Reduce(Formula("arr"))->SetValue(array, kSetValueMove), 0);
    Run("arr:=2");
    qov::VJSONObject* object = new qov::VJSONObject;
    object->SetProperty(qov::VString("k"), qov::VJSONValue(4.0));
    EXPECT_EQ(Reduce(Formula("o"))->SetJSONObject(object), 0);
    qov::ReleaseRefCountable(&object);
    EXPECT_EQ(CreateDataSourceFromCalc(fContext, nullptr, true, 0), nullptr);

    auto variable = Reduce(Formula("v"));
    ASSERT_NE(As<VDataSource_variable>(variable), nullptr);
    EXPECT_EQ(variable->SetReal(8), 0);
    EXPECT_EQ(Real(*variable), 8);

    auto sum = Reduce(Formula("v+1"));
    ASSERT_NE(As<VDataSource_expression>(sum), nullptr);
    EXPECT_EQ(Real(*sum), 9);
    EXPECT_EQ(sum->SetReal(1), -6);
    EXPECT_TRUE(As<VDataSource_expression>(sum)->GetFlag());

    auto dereference = Reduce(Formula("p->"));
    ASSERT_NE(As<VDataSource_pointer>(dereference), nullptr);
    EXPECT_NE(dynamic_cast<VDataSource_variable*>(As<VDataSource_pointer>(dereference)->GetBase()), nullptr);
    EXPECT_EQ(dereference->SetReal(11), 0);
    EXPECT_EQ(Real(*variable), 11);

    auto constant = Reduce(Formula("arr{2}"));
    ASSERT_NE(As<VDataSource_element>(constant), nullptr);
    EXPECT_EQ(As<VDataSource_element>(constant)->GetIndex(), 2);
    EXPECT_EQ(Real(*constant), 7);
    auto current = Reduce(Formula("arr{arr}"));
    ASSERT_NE(As<VDataSource_element>(current), nullptr);
    EXPECT_EQ(As<VDataSource_element>(current)->GetIndex(), -2);
    EXPECT_EQ(Real(*current), 7);
    auto computed = Reduce(Formula("arr{v-8}"));
    ASSERT_NE(As<VDataSource_element>(computed), nullptr);
    EXPECT_NE(dynamic_cast<VDataSource_expression*>(As<VDataSource_element>(computed)->GetIndexSource()), nullptr);
    EXPECT_EQ(computed->SetReal(30), 0);  // v is 11: element 3
    EXPECT_EQ(Real(*Reduce(Formula("arr{3}"))), 30);
    EXPECT_EQ(Reduce(Formula("arr{4}"))->SetReal(1), -7);

    auto member = Reduce(Formula("o.k"));
    ASSERT_NE(As<VDataSource_member>(member), nullptr);
    EXPECT_EQ(Real(*member), 4);
    EXPECT_EQ(member->SetReal(5), 0);
    EXPECT_EQ(Real(*Reduce(Formula("o.k"))), 5);

    // A member of a command's result: a member source over an expression source of the call.
    auto ofCall = Reduce(Formula("New object(\"k\";3).k"));
    ASSERT_NE(As<VDataSource_member>(ofCall), nullptr);
    EXPECT_NE(dynamic_cast<VDataSource_expression*>(As<VDataSource_member>(ofCall)->GetBase()), nullptr);

    // Not reducible inside: the whole formula is evaluated.
    EXPECT_NE(As<VDataSource_expression>(Reduce(Formula("(v).k"))), nullptr);
    EXPECT_NE(As<VDataSource_expression>(Reduce(Formula("->v"))), nullptr);
}

TEST_F(DataSourceFromCalcTest, FieldsAndParametersNeedTheirContext)
{
    // A field of a table without a table context is evaluated, not bound.
    VZqFormulaBuilder builder;
    builder.PutField(1, 1);
    calcrec field = builder.Create();
    fLines.push_back(field);
    EXPECT_NE(As<VDataSource_expression>(Reduce(field)), nullptr);

    // A parameter is bound only in context.
    calcrec parameter = Formula("$1");
    EXPECT_NE(As<VDataSource_expression>(Reduce(parameter)), nullptr);
    champvar params[2];
    SetLong(params[0], 0);
    SetLong(params[1], 21);
    calcblock block(fContext, 1, params);
    calcblock* previous = fContext->SwapCalcBlock(&block);
    qov::VRefPtr<VDataSource> bound(CreateDataSourceFromCalcInContext(fContext, parameter, false, 0, 0), false);
    ASSERT_NE(As<VDataSource_parameter>(bound), nullptr);
    EXPECT_EQ(Real(*bound), 21);
    fContext->SwapCalcBlock(previous);
}

TEST_F(DataSourceFromCalcTest, StampsFollowTheValues)
{
    Run("v:=1");
    champvar array;
    ASSERT_EQ(NewLongArray(array, 2), 0);
    ASSERT_EQ(Reduce(Formula("arr"))->SetValue(array, kSetValueMove), 0);

    auto sum = Reduce(Formula("v+1"));
    const uint32_t first = sum->GetStamp();
    EXPECT_EQ(sum->GetStamp(), first);
    Run("v:=2");
    const uint32_t second = sum->GetStamp();
    EXPECT_NE(second, first);
    EXPECT_EQ(sum->GetStamp(), second);

    auto element = Reduce(Formula("arr{1}"));
    auto other = Reduce(Formula("arr{2}"));
    const uint32_t before = element->GetStamp();
    EXPECT_EQ(other->SetReal(5), 0);          // the array changes through another source
    EXPECT_NE(element->GetStamp(), before);
    auto variable = Reduce(Formula("v"));
    const uint32_t variableBefore = variable->GetStamp();
    Run("v:=3");
    EXPECT_NE(variable->GetStamp(), variableBefore);
}

TEST_F(DataSourceFromCalcTest, FailuresTellWhatWentWrong)
{
    Run("n:=1");
    // A dereference of what holds no pointer designates nothing.
    auto dereference = Reduce(Formula("n->"));
    ASSERT_NE(As<VDataSource_pointer>(dereference), nullptr);
    champvar value;
    EXPECT_EQ(dereference->GetValue(value), kStatusNotConvertible);
    EXPECT_EQ(value.typ, kCV_Undefined);
    EXPECT_EQ(dereference->SetReal(2), kStatusNotAssignable);
    // An expression whose evaluation fails says so; its own error is on the error stack.
    auto failing = Reduce(Formula("Length(1;2;3)"));
    ASSERT_NE(As<VDataSource_expression>(failing), nullptr);
    EXPECT_EQ(failing->GetValue(value), kDataSourceEvaluationFailed);
    EXPECT_EQ(value.typ, kCV_Undefined);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}
