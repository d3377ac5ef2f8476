// JSON objects, arrays and values: order, stamps, conversions, comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

using namespace qov;

namespace {

VRefPtr<VJSONObject> JsonModelNewObject()
{
    return VRefPtr<VJSONObject>::AdoptRef(new VJSONObject());
}

std::vector<std::string> JsonModelNames(const VJSONObject* object)
{
    std::vector<std::string> names;
    for (VJSONPropertyConstOrderedIterator it(object); it.IsValid(); ++it)
        names.push_back(it.GetName().ToUTF8());
    return names;
}

}  // namespace

TEST(JsonObject, KeepsFirstSetOrderAcrossReplaceAndRemove)
{
    auto object = JsonModelNewObject();
    object->SetProperty("b", VJSONValue(1.0));
    object->SetProperty("a", VJSONValue(2.0));
    object->SetProperty("c", VJSONValue(3.0));
    object->SetProperty("b", VJSONValue("again"));   // keeps its place
    EXPECT_EQ(JsonModelNames(object.Get()), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(object->RemoveProperty("a"));
    EXPECT_FALSE(object->RemoveProperty("a"));
    object->SetProperty("a", VJSONValue(4.0));   // back at the end
    EXPECT_EQ(JsonModelNames(object.Get()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(object->GetProperty("b").GetStringRef().ToUTF8(), "again");
    EXPECT_TRUE(object->GetProperty("missing").IsUndefined());
    // Names are exact: case and accents make other properties.
    object->SetProperty("A", VJSONValue(5.0));
    EXPECT_EQ(object->GetProperty("a").GetNumber(), 4.0);
    EXPECT_EQ(object->GetProperty("A").GetNumber(), 5.0);
}

TEST(JsonObject, ManyPropertiesStayFindableThroughRemovals)
{
    // Enough properties for the hashed index, with removals that rebuild it.
    auto object = JsonModelNewObject();
    for (int i = 0; i < 300; ++i) {
        VString name("p");
        name.AppendLong(i);
        object->SetProperty(name, VJSONValue(Real(i)));
    }
    for (int i = 0; i < 300; i += 3) {
        VString name("p");
        name.AppendLong(i);
        ASSERT_TRUE(object->RemoveProperty(name));
    }
    EXPECT_EQ(object->GetPropertyCount(), 200);
    for (int i = 0; i < 300; ++i) {
        VString name("p");
        name.AppendLong(i);
        VJSONValue value = object->GetProperty(name);
        if (i % 3 == 0) {
            EXPECT_TRUE(value.IsUndefined()) << i;
        } else {
            EXPECT_EQ(value.GetNumber(), Real(i)) << i;
        }
    }
    VString name;
    VJSONValue value;
    ASSERT_TRUE(object->GetPropertyByIndex(0, name, value));
    EXPECT_EQ(name.ToUTF8(), "p1");
    EXPECT_FALSE(object->GetPropertyByIndex(200, name, value));
}

TEST(JsonObject, StampsChangeOnSetAndTouchAndNeverRepeat)
{
    auto object = JsonModelNewObject();
    EXPECT_EQ(object->GetPropertyStamp("x"), 0u);
    object->SetProperty("x", VJSONValue(1.0));
    object->SetProperty("y", VJSONValue(1.0));
    uLONG first = object->GetPropertyStamp("x");
    EXPECT_NE(first, 0u);
    uLONG y = object->GetPropertyStamp("y");
    object->TouchPropertyStamp("x");
    uLONG touched = object->GetPropertyStamp("x");
    EXPECT_GT(touched, first);
    EXPECT_EQ(object->GetPropertyStamp("y"), y);   // other properties keep theirs
    object->SetProperty("x", VJSONValue(2.0));
    EXPECT_GT(object->GetPropertyStamp("x"), touched);
    uLONG beforeRemoval = object->GetPropertyStamp("x");
    object->RemoveProperty("x");
    EXPECT_EQ(object->GetPropertyStamp("x"), 0u);
    object->SetProperty("x", VJSONValue(2.0));
    EXPECT_GT(object->GetPropertyStamp("x"), beforeRemoval);
}

TEST(JsonObject, PropertyAsStringOnlyForTexts)
{
    auto object = JsonModelNewObject();
    object->SetProperty("t", VJSONValue("text"));
    object->SetProperty("n", VJSONValue(1.0));
    VString text("unchanged");
    EXPECT_TRUE(object->GetPropertyAsString("t", text));
    EXPECT_EQ(text.ToUTF8(), "text");
    text = "unchanged";
    EXPECT_FALSE(object->GetPropertyAsString("n", text));
    EXPECT_FALSE(object->GetPropertyAsString("none", text));
    EXPECT_EQ(text.ToUTF8(), "unchanged");
}

TEST(JsonObject, SelfReferenceThroughPropertyIsReplaceable)
{
    // obj.a := obj.a.b must not read the old value after releasing it.
    auto outer = JsonModelNewObject();
    {
        auto inner = JsonModelNewObject();
        inner->SetProperty("b", VJSONValue("kept"));
        outer->SetProperty("a", VJSONValue(inner.Get()));
    }
    outer->SetProperty("a", outer->GetProperty("a").GetObject()->GetProperty("b"));
    EXPECT_EQ(outer->GetProperty("a").GetStringRef().ToUTF8(), "kept");
}

TEST(JsonArray, GrowsWithNullsInsertsAndRemoves)
{
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    ASSERT_TRUE(array->SetAt(2, VJSONValue("c")));
    ASSERT_EQ(array->GetCount(), 3u);
    EXPECT_TRUE(array->GetAt(0).IsNull());
    EXPECT_TRUE(array->GetAt(99).IsUndefined());
    array->InsertAt(0, VJSONValue(0.0));
    array->InsertAt(100, VJSONValue("end"));   // past the end: appended
    EXPECT_EQ(array->GetCount(), 5u);
    EXPECT_EQ(array->GetAt(4).GetStringRef().ToUTF8(), "end");
    array->RemoveAt(1, 2);
    ASSERT_EQ(array->GetCount(), 3u);
    EXPECT_EQ(array->GetAt(1).GetStringRef().ToUTF8(), "c");
    array->RemoveAt(1, 1000);
    EXPECT_EQ(array->GetCount(), 1u);
    ASSERT_TRUE(array->Resize(3));
    EXPECT_TRUE(array->GetAt(2).IsNull());
    // An element copied into a slot past the end while the array grows stays intact.
    array->SetAt(0, VJSONValue("first"));
    array->SetAt(1000, array->GetAt(0));
    EXPECT_EQ(array->GetAt(1000).GetStringRef().ToUTF8(), "first");
}

TEST(JsonArray, SizeThatCannotBeMadeFailsCleanly)
{
    StErrorContextInstaller errors(false);
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    array->Push(VJSONValue(1.0));
    EXPECT_FALSE(array->Resize(std::numeric_limits<size_t>::max() / 2));
    EXPECT_FALSE(array->SetAt(std::numeric_limits<size_t>::max(), VJSONValue(2.0)));
    EXPECT_FALSE(array->SetAt(std::numeric_limits<size_t>::max() - 1, VJSONValue(2.0)));
    EXPECT_EQ(array->GetCount(), 1u);
    EXPECT_EQ(errors.GetLastError(), VE_MEMORY_FULL);
}

TEST(JsonValue, ReadingsConvertLikeScripts)
{
    struct Row {
        VJSONValue value;
        const char* text;
        bool boolean;
        Real number;
    };
    auto object = JsonModelNewObject();
    object->SetProperty("a", VJSONValue(1.0));
    const Row rows[] = {
        {VJSONValue(), "", false, 0},
        {VJSONValue::MakeNull(), "null", false, 0},
        {VJSONValue::MakeBool(true), "true", true, 1},
        {VJSONValue::MakeBool(false), "false", false, 0},
        {VJSONValue(0.5), "0.5", true, 0.5},
        {VJSONValue(std::nan("")), "null", false, std::nan("")},
        {VJSONValue(" 12.5 "), " 12.5 ", true, 12.5},
        {VJSONValue(""), "", false, 0},
        {VJSONValue::MakeDate(86400000), "1970-01-02T00:00:00.000Z", true, 86400000},
        {VJSONValue::MakeDate(-1), "1969-12-31T23:59:59.999Z", true, -1},
        {VJSONValue(object.Get()), "{\"a\":1}", true, 0},
        {VJSONValue(JSON_object), "null", false, 0},   // an object value with no object
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.value.GetString().ToUTF8(), row.text);
        EXPECT_EQ(row.value.GetBool(), row.boolean) << row.text;
        Real number = row.value.GetNumber();
        if (!std::isnan(row.number)) {
            EXPECT_EQ(number, row.number) << row.text;
        }
    }
}

TEST(JsonValue, IntegerReadingsTruncateAndRefuseOutOfRange)
{
    // Dates at the ends of the range (as damaged binary data could carry) still give some text.
    EXPECT_FALSE(VJSONValue::MakeDate(std::numeric_limits<sLONG8>::min()).GetString().IsEmpty());
    EXPECT_FALSE(VJSONValue::MakeDate(std::numeric_limits<sLONG8>::max()).GetString().IsEmpty());
    EXPECT_EQ(VJSONValue(-2.9).GetLong(), -2);
    EXPECT_EQ(VJSONValue(2147483647.0).GetLong(), 2147483647);
    EXPECT_EQ(VJSONValue(2147483648.0).GetLong(), 0);
    EXPECT_EQ(VJSONValue(1e10).GetLong8(), 10000000000LL);
    EXPECT_EQ(VJSONValue(9223372036854775808.0).GetLong8(), 0);
    EXPECT_EQ(VJSONValue(std::nan("")).GetLong8(), 0);
}

TEST(JsonValue, CopiesShareObjectsAndSelfAssignmentIsHarmless)
{
    auto object = JsonModelNewObject();
    VJSONValue a(object.Get());
    VJSONValue b = a;
    b.SetProperty("k", VJSONValue(1.0));
    EXPECT_EQ(a.GetProperty("k").GetNumber(), 1.0);
    EXPECT_EQ(object->GetRefCount(), 3);
    const VJSONValue& alias = a;
    a = alias;
    a = std::move(a);
    EXPECT_EQ(a.GetObject(), object.Get());
    b.SetUndefined();
    a.SetString(a.GetString());   // a value's own text as its new text
    EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(JsonValue, OrderRanksTypesThenContents)
{
    auto object = JsonModelNewObject();
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    // Ascending order; each value compares below every later one.
    const VJSONValue ordered[] = {VJSONValue(),
                                  VJSONValue::MakeNull(),
                                  VJSONValue::MakeBool(false),
                                  VJSONValue::MakeBool(true),
                                  VJSONValue(-1.0),
                                  VJSONValue(2.0),
                                  VJSONValue("a"),
                                  VJSONValue("b"),
                                  VJSONValue::MakeDate(0),
                                  VJSONValue(object.Get()),
                                  VJSONValue(array.Get())};
    const size_t count = sizeof(ordered) / sizeof(ordered[0]);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(ordered[i].CompareTo(ordered[i]), 0) << i;
        for (size_t j = i + 1; j < count; ++j) {
            EXPECT_EQ(ordered[i].CompareTo(ordered[j]), -1) << i << " " << j;
            EXPECT_EQ(ordered[j].CompareTo(ordered[i]), 1) << j << " " << i;
        }
    }
    EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.0000001)), 0);   // within the tolerance
    EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.00001)), -1);
    // Texts follow the options: case ignored unless diacritical, "@" a wildcard with like.
    VCompareOptions diacritical, like, loose;
    diacritical.SetDiacritical(true);
    like.SetLike(true);
    loose.SetEpsilon(0.5);
    EXPECT_EQ(VJSONValue("abc").CompareTo(VJSONValue("ABC")), 0);
    EXPECT_NE(VJSONValue("abc").CompareTo(VJSONValue("ABC"), diacritical), 0);
    EXPECT_EQ(VJSONValue("abcdef").CompareTo(VJSONValue("ab@"), like), 0);
    EXPECT_NE(VJSONValue("abcdef").CompareTo(VJSONValue("ab@")), 0);
    EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.25), loose), 0);
}

TEST(JsonValue, DeepEqualityIgnoresPropertyOrderButNotTypes)
{
    VJSONValue a, b, c;
    ASSERT_EQ(a.ParseFromString("{\"x\":[1,{\"y\":null}],\"z\":\"t\"}"), VE_OK);
    ASSERT_EQ(b.ParseFromString("{\"z\":\"t\",\"x\":[1,{\"y\":null}]}"), VE_OK);
    ASSERT_EQ(c.ParseFromString("{\"z\":\"t\",\"x\":[1,{\"y\":false}]}"), VE_OK);
    EXPECT_TRUE(a.DeepEqualTo(b));
    EXPECT_FALSE(a.DeepEqualTo(c));
    EXPECT_FALSE(VJSONValue(1.0).DeepEqualTo(VJSONValue("1")));
    VCompareOptions diacritical;
    diacritical.SetDiacritical(true);
    EXPECT_TRUE(VJSONValue("Été").DeepEqualTo(VJSONValue("ete")));
    EXPECT_FALSE(VJSONValue("Été").DeepEqualTo(VJSONValue("ete"), diacritical));
    EXPECT_FALSE(VJSONValue::MakeNull().DeepEqualTo(VJSONValue()));
}

TEST(JsonValue, CountsOfLiveContainersReturnAfterUse)
{
    const sLONG objects = VJSONObject::sCount.load();
    const sLONG arrays = VJSONArray::sCount.load();
    {
        VJSONValue value;
        ASSERT_EQ(value.ParseFromString("[{\"a\":[{}]},[],{}]"), VE_OK);
        EXPECT_EQ(VJSONObject::sCount.load(), objects + 3);
        EXPECT_EQ(VJSONArray::sCount.load(), arrays + 3);
    }
    EXPECT_EQ(VJSONObject::sCount.load(), objects);
    EXPECT_EQ(VJSONArray::sCount.load(), arrays);
}

TEST(JsonValue, VeryDeepStructuresAreFreedWithoutDeepRecursion)
{
    // Scripts can nest far deeper than text may; freeing such a chain must not use the stack per level.
    const sLONG objects = VJSONObject::sCount.load();
    {
        VJSONValue chain(JSON_null);
        for (int i = 0; i < 200000; ++i) {
            VJSONValue link;
            if (i % 2 == 0) {
                auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
                array->Push(chain);
                link.SetArray(array.Get());
            } else {
                auto object = JsonModelNewObject();
                object->SetProperty("next", chain);
                link.SetObject(object.Get());
            }
            chain = std::move(link);
        }
        StErrorContextInstaller errors(false);
        VString text;
        EXPECT_EQ(chain.Stringify(text), VE_JSON_TOO_DEEP);
    }
    EXPECT_EQ(VJSONObject::sCount.load(), objects);
}
