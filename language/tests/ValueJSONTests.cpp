// Language values to JSON and toolbox values, and back; the language's JSON writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/tests/TestValues.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/CVToVValue.h"
#include "language/values/CVToVValueKinds.h"
#include "language/values/VJSONClonerZq.h"
#include "language/values/VJSONWriterZq.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueJSON.h"
#include "language/values/ValueJSONPicture.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/pictor/VPicture.h"

namespace {

std::string Stringify(const champvar& value, qov::VError* error = nullptr)
{
    VJSONWriterZq writer(nullptr, qov::JSON_WithQuotes);
    qov::VString text;
    const qov::VError err = writer.StringifyCV(value, text);
    if (error)
        *error = err;
    return text.ToUTF8();
}

// Sets the process time zone for the tests that read local dates, and restores it.
class StTimeZone {
public:
    explicit StTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~StTimeZone()
    {
        if (fHad)
            setenv("TZ", fOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool fHad = false;
    std::string fOld;
};

}  // namespace

TEST(ValueJSON, StringifyCV)
{
    StCV reals;
    ASSERT_EQ(NewRealArray(*reals, 0), 0);
    EXPECT_EQ(Stringify(*reals), "[]");
    ASSERT_EQ(AddRealToArray(*reals, 1.5), 0);
    ASSERT_EQ(AddRealToArray(*reals, -2), 0);
    EXPECT_EQ(Stringify(*reals), "[1.5,-2]");

    StCV texts;
    ASSERT_EQ(NewStrArray(*texts, 0), 0);
    ASSERT_EQ(AddStringToArray(*texts, qov::VString("a\"b")), 0);
    EXPECT_EQ(Stringify(*texts), "[\"a\\\"b\"]");

    StCV objects;
    ASSERT_EQ(NewObjectArray(*objects, 1), 0);
    EXPECT_EQ(Stringify(*objects), "[undefined]");

    StCV n, b, l, nul;
    SetLong8(*n, int64_t(1) << 40);
    SetBool(*b, true);
    SetLong(*l, -7);
    nul->typ = kCV_Null;
    EXPECT_EQ(Stringify(*n), "1099511627776");
    EXPECT_EQ(Stringify(*b), "true");
    EXPECT_EQ(Stringify(*l), "-7");
    EXPECT_EQ(Stringify(*nul), "null");

    StCV d;
    SetDate(*d, 2024, 3, 1);
    EXPECT_EQ(Stringify(*d), "\"2024-03-01T00:00:00.000Z\"");

    // Kinds without JSON text fail with error 3, and so do arrays of them.
    StCV blob, undefinedValue, pictures;
    blob->typ = kCV_Blob;
    blob->blob.size = 0;
    blob->blob.data = nullptr;
    qov::VError err = 0;
    EXPECT_EQ(Stringify(*blob, &err), "");
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 3));
    Stringify(*undefinedValue, &err);
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 3));
    ASSERT_EQ(NewPictArray(*pictures, 0), 0);
    Stringify(*pictures, &err);
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 3));
}

TEST(ValueJSON, NumbersIntoTypedValues)
{
    struct Case {
        const char* what;
        uint8_t kind;
        double number;
        uint32_t options;
        int64_t expected;
    };
    const Case cases[] = {
        {"4e9 into a time", kCV_Time, 4e9, 0, 0},
        {"4e9 ms into a time", kCV_Time, 4e9, kCVJSON_TimesInMs, 4000000},
        {"-1.9 into a time", kCV_Time, -1.9, 0, -1},
        {"1e10 into a 64-bit integer", kCV_Long8, 1e10, 0, 10000000000},
        {"70000.7 into a long integer", kCV_LongInt, 70000.7, 0, 70000},
        {"1e12 into a long integer", kCV_LongInt, 1e12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StCV v;
        BuildEmptyCV(c.kind, 0, *v);
        bool owns = true;
        ASSERT_EQ(VJSONValueToCV(qov::VJSONValue(c.number), *v, c.options, owns), 0);
        EXPECT_FALSE(owns);
        const int64_t got = c.kind == kCV_Time ? v->time : c.kind == kCV_Long8 ? v->long8 : v->longint;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ValueJSON, PicturesTravelAsWrappers)
{
    StCV picture;
    const uint8_t bytes[] = {1, 2, 3};
    picture->typ = kCV_Picture;
    picture->picture = qov::VPicture::EncapsulateBlob(bytes, sizeof bytes);
    qov::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(*picture, json, 0), 0);
    ASSERT_NE(qov::VJSONPicture::CastJSONObject(json.GetObject()), nullptr);

    StCV back;
    ASSERT_EQ(VJSONValueToCV_uninitialized(json, *back, 0), 0);
    ASSERT_EQ(back->typ, kCV_Picture);
    EXPECT_NE(back->picture, picture->picture);
    EXPECT_TRUE(back->picture->IsEqual(*picture->picture));

    // A JSON null read into a picture value deletes the picture.
    bool owns = false;
    ASSERT_EQ(VJSONValueToCV(qov::VJSONValue::MakeNull(), *back, 0, owns), 0);
    EXPECT_EQ(back->picture, nullptr);
    EXPECT_EQ(VJSONValueToCV(qov::VJSONValue(1.0), *back, 0, owns), -2);
}

TEST(ValueJSON, DatesFollowTheOptions)
{
    StTimeZone zone("Pacific/Auckland");
    StCV d;
    SetDate(*d, 2023, 7, 14);
    for (uint32_t options : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(options);
        qov::VJSONValue json;
        ASSERT_EQ(CVToVJSONValue(*d, json, options), 0);
        EXPECT_EQ(json.IsString(), (options & kCVJSON_DatesAsText) != 0);
        EXPECT_EQ(json.IsDate(), (options & kCVJSON_DatesAsText) == 0);
        StCV back;
        BuildEmptyCV(kCV_Date, 0, *back);
        bool owns = false;
        ASSERT_EQ(VJSONValueToCV(json, *back, options, owns), 0);
        EXPECT_EQ(back->date.day, 14);
        EXPECT_EQ(back->date.month, 7);
        EXPECT_EQ(back->date.year, 2023);
    }
    // Local midnight in Auckland is the previous day in UTC.
    qov::VJSONValue local;
    ASSERT_EQ(CVToVJSONValue(*d, local, kCVJSON_DatesAsText | kCVJSON_LocalDates), 0);
    EXPECT_EQ(local.GetString().ToUTF8().substr(0, 10), "2023-07-13");
}

TEST(ValueJSON, RoundTripKeepsNullUndefinedAndNesting)
{
    qov::VJSONValue parsed;
    ASSERT_EQ(parsed.ParseFromString(qov::VString("{\"z\":1,\"a\":{\"n\":null,\"list\":[1,\"two\",null,{\"k\":true}]}}")),
              qov::VE_OK);

    // Object -> language value -> JSON -> language value.
    StCV object;
    ASSERT_EQ(VJSONValueToCV_uninitialized(parsed, *object, 0), 0);
    ASSERT_EQ(object->typ, kCV_Object);
    qov::VJSONValue again;
    ASSERT_EQ(CVToVJSONValue(*object, again, 0), 0);
    EXPECT_TRUE(again.DeepEqualTo(parsed));
    // Properties keep their insertion order.
    EXPECT_EQ(Stringify(*object), "{\"z\":1,\"a\":{\"n\":null,\"list\":[1,\"two\",null,{\"k\":true}]}}");

    const qov::VJSONValue inner = parsed.GetProperty(qov::VString("a"));
    StCV nullValue, list;
    ASSERT_EQ(VJSONValueToCV_uninitialized(inner.GetProperty(qov::VString("n")), *nullValue, 0), 0);
    EXPECT_EQ(nullValue->typ, kCV_Null);
    ASSERT_EQ(VJSONValueToCV_uninitialized(inner.GetProperty(qov::VString("list")), *list, 0), 0);
    EXPECT_EQ(list->typ, kCV_Collection);
    StCV missing;
    ASSERT_EQ(VJSONValueToCV_uninitialized(inner.GetProperty(qov::VString("absent")), *missing, 0), 0);
    EXPECT_EQ(missing->typ, kCV_Undefined);

    // Null and undefined stay apart both ways, and undefined has no JSON text.
    qov::VJSONValue j;
    ASSERT_EQ(CVToVJSONValue(*nullValue, j, 0), 0);
    EXPECT_TRUE(j.IsNull());
    ASSERT_EQ(CVToVJSONValue(*missing, j, 0), 0);
    EXPECT_TRUE(j.IsUndefined());
    qov::VError err = 0;
    Stringify(*missing, &err);
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 3));

    // A language array through JSON into an array of the same kind.
    StCV dates;
    ASSERT_EQ(NewDateArray(*dates, 0), 0);
    ASSERT_EQ(AddDateToArray(*dates, datum{29, 2, 2024}), 0);
    ASSERT_EQ(AddDateToArray(*dates, datum{1, 1, 1999}), 0);
    qov::VJSONValue jsonDates;
    ASSERT_EQ(CVToVJSONValue(*dates, jsonDates, kCVJSON_DatesAsText), 0);
    ASSERT_EQ(jsonDates.GetArray()->GetCount(), 2u);
    EXPECT_EQ(jsonDates.GetArray()->GetAt(0).GetString().ToUTF8(), "2024-02-29T00:00:00.000Z");
    StCV backDates;
    ASSERT_EQ(NewDateArray(*backDates, 5), 0);
    bool owns = false;
    ASSERT_EQ(VJSONValueToCV(jsonDates, *backDates, kCVJSON_DatesAsText, owns), 0);
    ASSERT_EQ(backDates->array.count, 2);
    EXPECT_EQ(GetDateFromArray(*backDates, 1).day, 29);
    EXPECT_EQ(GetDateFromArray(*backDates, 2).year, 1999);
    // Not an array: the elements go.
    ASSERT_EQ(VJSONValueToCV(qov::VJSONValue(1.0), *backDates, 0, owns), 0);
    EXPECT_EQ(backDates->array.count, 0);
}

TEST(ValueJSON, PointersTravelAsWrappers)
{
    StCV p;
    p->typ = kCV_Pointer;
    p->pointer = VZqPointer::CreateVariablePointerWithStackFrame(1, reinterpret_cast<const uint8_t*>("\x03" "abc"), 2, -1, 0);
    qov::VJSONValue json;
    ASSERT_EQ(CVToVJSONValue(*p, json, 0), 0);
    EXPECT_EQ(VZqPointer::CastJSONObject(json.GetObject()), p->pointer);
    StCV back;
    ASSERT_EQ(VJSONValueToCV_uninitialized(json, *back, 0), 0);
    ASSERT_EQ(back->typ, kCV_Pointer);
    EXPECT_EQ(back->pointer, p->pointer);

    // Into a legacy pointer value: a new record.
    StCV legacy;
    BuildEmptyCV(kCV_LegacyPointer, 0, *legacy);
    bool owns = false;
    ASSERT_EQ(VJSONValueToCV(json, *legacy, 0, owns), 0);
    EXPECT_TRUE(owns);
    ASSERT_NE(legacy->pointerRecord, nullptr);
    EXPECT_EQ(int32_t(reinterpret_cast<const pointeurrec*>(*legacy->pointerRecord)->index), 2);

    // A foreign writer writes the pointer's text form.
    qov::VString text;
    ASSERT_EQ(json.Stringify(text), qov::VE_OK);
    EXPECT_EQ(text.ToUTF8(), "\"->abc{2}\"");
}

TEST(ValueJSON, ToolboxValues)
{
    StCV s;
    SetShort(*s, "abc");
    qov::VValueSingle* made = nullptr;
    ASSERT_EQ(CVToVValue(*s, made), 0);
    std::unique_ptr<qov::VValueSingle> owned(made);
    ASSERT_EQ(made->GetValueKind(), qov::VK_STRING);
    qov::VString text;
    made->GetString(text);
    EXPECT_EQ(text.ToUTF8(), "abc");

    StCV array;
    ASSERT_EQ(NewLongArray(*array, 1), 0);
    made = reinterpret_cast<qov::VValueSingle*>(1);
    EXPECT_EQ(CVToVValue(*array, made), -2);
    EXPECT_EQ(made, nullptr);

    // Into an existing value the kinds must match.
    StCV l;
    SetLong(*l, 12);
    qov::VLong8 long8;
    EXPECT_EQ(CVToVValue(*l, long8), 0);
    EXPECT_EQ(long8.Get(), 12);
    qov::VString wrong;
    EXPECT_EQ(CVToVValue(*l, wrong), -2);

    // Durations past 32 bits of seconds become 0; a null toolbox value gives the kind's empty value.
    StCV t;
    ASSERT_EQ(VValueToCV(qov::VDuration((int64_t(1) << 40) * 1000), *t), 0);
    EXPECT_EQ(t->typ, kCV_Time);
    EXPECT_EQ(t->time, 0);
    StCV t2;
    ASSERT_EQ(VValueToCV(qov::VDuration(90500), *t2), 0);
    EXPECT_EQ(t2->time, 90);
    qov::VReal nullReal(3.5);
    nullReal.SetNull();
    StCV r;
    ASSERT_EQ(VValueToCV(nullReal, *r), 0);
    EXPECT_EQ(r->typ, kCV_Real);
    EXPECT_EQ(r->real, 0);

    // Blobs both ways.
    StCV blob;
    blob->typ = kCV_Blob;
    blob->blob.data = nouvhandle(3, 7);
    blob->blob.size = 3;
    ASSERT_EQ(CVToVValue(*blob, made), 0);
    owned.reset(made);
    StCV back;
    ASSERT_EQ(VValueToCV(*made, *back), 0);
    ASSERT_EQ(back->typ, kCV_Blob);
    ASSERT_EQ(back->blob.size, 3u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(*back->blob.data)[2], 7);

    // Dates as UTC times and back.
    StCV d;
    SetDate(*d, 2001, 12, 31);
    ASSERT_EQ(CVToVValue(*d, made), 0);
    owned.reset(made);
    EXPECT_EQ(static_cast<qov::VTime*>(made)->GetYear(), 2001);
    StCV d2;
    ASSERT_EQ(VValueToCV(*made, d2.v), 0);
    EXPECT_EQ(d2->date.day, 31);
}

TEST(ValueJSON, OptionWords)
{
    EXPECT_EQ(ConvertSVOOptions(0x200), 0x02u);
    EXPECT_EQ(ConvertSVOOptions(0x220), 0x03u);
    EXPECT_EQ(ConvertSVOOptions(0x400), 0x04u);
    EXPECT_EQ(ConvertSVOOptions(0x20), 0u);
    EXPECT_EQ(JSONTypeToZqKind(qov::JSON_null), kCV_Null);
    EXPECT_EQ(JSONTypeToZqKind(qov::JSON_undefined), kCV_Undefined);
    EXPECT_EQ(JSONTypeToZqKind(qov::JSON_string), kCV_Text);
    EXPECT_EQ(JSONTypeToZqKind(99), kCV_Undefined);
}

// The language's writer and cloner see through pointers to the variables they designate; other
// writers see the pointer's text.
TEST(ValueJSON, PointersResolveThroughTheLanguageContext)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true, true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    const uint8_t name[] = {3, 'v', 'a', 'r'};
    champvar array;
    array.flags = 0;
    ASSERT_EQ(NewTimeArray(array, 0), 0);
    ASSERT_EQ(AddTimeToArray(array, 61), 0);
    ASSERT_EQ(context->SetVariable(1, name, 0, &array, kSetValueMove), 0);

    qov::VJSONObject* holder = new qov::VJSONObject();
    VZqPointer* whole = VZqPointer::CreateVariablePointer(1, name, -1, -1, context);
    VZqPointer* element = whole->CreateElementPointer(1);
    qov::VJSONObject* wrapped = whole->CreateJSONObject();
    qov::VJSONObject* wrappedElement = element->CreateJSONObject();
    holder->SetProperty(qov::VString("p"), qov::VJSONValue(wrapped));
    holder->SetProperty(qov::VString("e"), qov::VJSONValue(wrappedElement));
    wrapped->Release();
    wrappedElement->Release();
    whole->Release();
    element->Release();

    StCV object;
    object->typ = kCV_Object;
    object->object = holder;
    VJSONWriterZq writer(context, qov::JSON_WithQuotes);
    qov::VString text;
    ASSERT_EQ(writer.StringifyCV(*object, text), qov::VE_OK);
    EXPECT_EQ(text.ToUTF8(), "{\"p\":[61000],\"e\":61000}");
    // Times in milliseconds are the root's setting for times written alone.
    StCV t;
    SetTime(*t, 2);
    ASSERT_EQ(writer.StringifyCV(*t, text), qov::VE_OK);
    EXPECT_EQ(text.ToUTF8(), "2000");

    qov::VString plain;
    ASSERT_EQ(holder->Stringify(plain), qov::VE_OK);
    EXPECT_EQ(plain.ToUTF8(), "{\"p\":\"->var\",\"e\":\"->var{1}\"}");

    VJSONClonerZq resolving(context, true);
    qov::VJSONValue clone;
    ASSERT_EQ(resolving.CloneObject(holder, clone), qov::VE_OK);
    ASSERT_TRUE(clone.GetProperty(qov::VString("p")).IsArray());
    VJSONClonerZq keeping(context, false);
    ASSERT_EQ(keeping.CloneObject(holder, clone), qov::VE_OK);
    EXPECT_NE(VZqPointer::CastJSONObject(clone.GetProperty(qov::VString("p")).GetObject()), nullptr);

    context->Release();
    root->Release();
}
