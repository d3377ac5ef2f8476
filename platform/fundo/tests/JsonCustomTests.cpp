// Custom JSON objects, the cloner and its hook, iterators and the storage locker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONBinary.h"
#include "platform/fundo/json/VJSONCloner.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONIter.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONWriter.h"
#include "platform/fundo/json/VStorageLocker.h"

using namespace qov;

namespace {

// A native point: "x" and "y" live in the native object, "sum" is computed; everything else is
// kept in the wrapping object's own properties. Its binary form is the two numbers.
class JsonCustomPoint : public VObject, public IJSONObject {
public:
    static constexpr OsType kSignature = 'Jpt ';

    JsonCustomPoint(sLONG x, sLONG y) : fX(x), fY(y) {}

    sLONG IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out) const override
    {
        if (name.EqualToUSASCIICString("x"))
            out.SetNumber(fX);
        else if (name.EqualToUSASCIICString("y"))
            out.SetNumber(fY);
        else if (name.EqualToUSASCIICString("sum"))
            out.SetNumber(fX + fY);
        else
            return kJSONObject_Default;
        return kJSONObject_Done;
    }
    sLONG IJSON_SetProperty(VJSONObject*, const VString& name, const VJSONValue& value) override
    {
        if (name.EqualToUSASCIICString("sum"))
            return kJSONObject_Failed;   // read-only
        if (name.EqualToUSASCIICString("x")) {
            fX = value.GetLong();
            return kJSONObject_Done;
        }
        return kJSONObject_Default;
    }
    sLONG IJSON_Stringify(const VJSONObject*, VJSONWriter&, VString& out, VError&) const override
    {
        out = "[";
        out.AppendLong(fX);
        out.AppendChar(',');
        out.AppendLong(fY);
        out.AppendChar(']');
        return kJSONObject_Done;
    }
    sLONG IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out, VError& error) const override
    {
        ++fClones;
        auto point = VRefPtr<JsonCustomPoint>::AdoptRef(new JsonCustomPoint(fX, fY));
        auto clone = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject(point.Get()));
        error = clone->CloneProperties(object, cloner);
        out.SetObject(clone.Get());
        return error == VE_OK ? kJSONObject_Done : kJSONObject_Failed;
    }
    OsType IJSON_GetBinarySignature() const override { return kSignature; }
    void IJSON_GetValueToWriteToBuffer(VJSONValue& value) const override
    {
        if (fTransient)
            value.SetNull();
    }
    sLONG IJSON_WriteToBuffer(VMemoryBuffer& buffer, VError&) const override
    {
        uBYTE bytes[16] = {fLieAboutSize ? uBYTE(9) : uBYTE(8)};
        for (int i = 0; i < 4; ++i) {
            bytes[8 + i] = uBYTE(uLONG(fX) >> (8 * i));
            bytes[12 + i] = uBYTE(uLONG(fY) >> (8 * i));
        }
        buffer.AddData(bytes, 16);
        return kJSONObject_Done;
    }
    static IJSONObject* Read(OsType, const void* data, VSize size, VError& error)
    {
        if (size != 8) {
            error = MAKE_VERROR('qov ', 200);
            return nullptr;
        }
        const uBYTE* b = static_cast<const uBYTE*>(data);
        auto get = [b](int at) { return sLONG(uLONG(b[at]) | uLONG(b[at + 1]) << 8 | uLONG(b[at + 2]) << 16 | uLONG(b[at + 3]) << 24); };
        return new JsonCustomPoint(get(0), get(4));
    }

    sLONG fX, fY;
    bool fTransient = false;
    bool fLieAboutSize = false;
    mutable int fClones = 0;
};

struct JsonCustomFixture {
    JsonCustomFixture(sLONG x, sLONG y)
        : point(VRefPtr<JsonCustomPoint>::AdoptRef(new JsonCustomPoint(x, y))),
          object(VRefPtr<VJSONObject>::AdoptRef(new VJSONObject(point.Get())))
    {
    }
    VRefPtr<JsonCustomPoint> point;
    VRefPtr<VJSONObject> object;
};

std::string JsonCustomText(const VJSONValue& value)
{
    VString text;
    EXPECT_EQ(value.Stringify(text), VE_OK);
    return text.ToUTF8();
}

}  // namespace

TEST(JsonCustom, ImplementationServesFirstAndOwnPropertiesFillIn)
{
    JsonCustomFixture f(2, 3);
    EXPECT_EQ(f.object->GetProperty("sum").GetNumber(), 5);
    EXPECT_TRUE(f.object->SetProperty("x", VJSONValue(10.0)));
    EXPECT_EQ(f.point->fX, 10);
    EXPECT_TRUE(f.object->SetProperty("label", VJSONValue("p")));   // not the point's: kept by the object
    EXPECT_EQ(f.object->GetProperty("label").GetStringRef().ToUTF8(), "p");
    EXPECT_EQ(f.object->GetPropertyCount(), 1);
    {
        StErrorContextInstaller errors(false);
        EXPECT_FALSE(f.object->SetProperty("sum", VJSONValue(1.0)));
        EXPECT_EQ(errors.GetLastError(), VE_JSON_CUSTOM_OBJECT_FAILED);
    }
    EXPECT_FALSE(f.object->IsEmpty());
    EXPECT_EQ(JsonCustomText(VJSONValue(f.object.Get())), "[10,3]");
}

TEST(JsonCustom, BinaryFormGoesThroughTheRegisteredReader)
{
    JsonCustomFixture f(-7, 70000);
    auto holder = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject());
    holder->SetProperty("p", VJSONValue(f.object.Get()));
    VJSONBinaryWriter writer;
    ASSERT_EQ(writer.StreamValue(VJSONValue(holder.Get())), VE_OK);
    {
        StErrorContextInstaller errors(false);
        VJSONBinaryImporter importer(writer.GetData(), writer.GetSize());
        VJSONValue value;
        EXPECT_EQ(importer.GetValue(value), VE_JSON_BINARY_UNKNOWN_SIGNATURE);
    }
    VJSONObjectFactory::Register(JsonCustomPoint::kSignature, &JsonCustomPoint::Read);
    VJSONBinaryImporter importer(writer.GetData(), writer.GetSize());
    VJSONValue value;
    ASSERT_EQ(importer.GetValue(value), VE_OK);
    VJSONObject* read = value.GetProperty("p").GetObject();
    ASSERT_NE(read, nullptr);
    auto* point = dynamic_cast<JsonCustomPoint*>(read->GetImpl());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->fX, -7);
    EXPECT_EQ(point->fY, 70000);
    // The implementation may put another value in its place.
    f.point->fTransient = true;
    ASSERT_EQ(writer.StreamValue(VJSONValue(holder.Get())), VE_OK);
    VJSONBinaryImporter transient(writer.GetData(), writer.GetSize());
    ASSERT_EQ(transient.GetValue(value), VE_OK);
    EXPECT_TRUE(value.GetProperty("p").IsNull());
    // A byte count that disagrees with the bytes written is caught before it spoils the form.
    f.point->fTransient = false;
    f.point->fLieAboutSize = true;
    {
        StErrorContextInstaller errors(false);
        EXPECT_EQ(writer.StreamValue(VJSONValue(holder.Get())), VE_JSON_BINARY_CANNOT_WRITE);
        EXPECT_EQ(writer.GetSize(), 0u);
    }
    VJSONObjectFactory::Unregister(JsonCustomPoint::kSignature);
}

namespace {

// Replaces every object that has "ref" by the text it names, as a resolving cloner would.
class JsonCustomResolvingCloner : public VJSONCloner {
public:
    using VJSONCloner::VJSONCloner;
    int fResolved = 0;

protected:
    sLONG DoResolveObject(const VJSONObject* object, VJSONValue& out, VError& error) override
    {
        VString ref;
        if (!object->GetPropertyAsString("ref", ref))
            return kJSONObject_Default;
        if (ref.EqualToUSASCIICString("bad")) {
            error = MAKE_VERROR('qov ', 77);
            return kJSONObject_Failed;
        }
        ++fResolved;
        out.SetString(VString("resolved:") + ref);
        return kJSONObject_Done;
    }
};

}  // namespace

TEST(JsonCloner, CopiesDeeplyAndDropsSharing)
{
    VJSONValue source;
    ASSERT_EQ(source.ParseFromString("{\"a\":[1,{\"b\":\"t\"}],\"d\":null}"), VE_OK);
    auto shared = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject(nullptr, true));
    source.SetProperty("s", VJSONValue(shared.Get()));
    VJSONCloner cloner;
    VJSONValue clone;
    ASSERT_EQ(cloner.CloneValue(source, clone), VE_OK);
    EXPECT_TRUE(clone.DeepEqualTo(source));
    EXPECT_NE(clone.GetObject(), source.GetObject());
    clone.GetProperty("a").GetArray()->GetAt(1).SetProperty("b", VJSONValue("changed"));
    EXPECT_EQ(JsonCustomText(source), "{\"a\":[1,{\"b\":\"t\"}],\"d\":null,\"s\":{}}");
    EXPECT_TRUE(source.GetProperty("s").GetObject()->IsShared());
    EXPECT_FALSE(clone.GetProperty("s").GetObject()->IsShared());
}

TEST(JsonCloner, ResolveHookReplacesObjectsAndReportsFailures)
{
    VJSONValue source;
    ASSERT_EQ(source.ParseFromString("{\"list\":[{\"ref\":\"one\"},{\"keep\":{\"ref\":\"two\"}}]}"), VE_OK);
    JsonCustomResolvingCloner cloner;
    VJSONValue clone;
    ASSERT_EQ(cloner.CloneValue(source, clone), VE_OK);
    EXPECT_EQ(JsonCustomText(clone), "{\"list\":[\"resolved:one\",{\"keep\":\"resolved:two\"}]}");
    EXPECT_EQ(cloner.fResolved, 2);

    ASSERT_EQ(source.ParseFromString("[{\"ref\":\"bad\"}]"), VE_OK);
    EXPECT_EQ(cloner.CloneValue(source, clone), MAKE_VERROR('qov ', 77));
    EXPECT_TRUE(clone.IsUndefined());
}

TEST(JsonCloner, ImplementationsCloneThemselvesOnlyWhenAsked)
{
    JsonCustomFixture f(1, 2);
    f.object->SetOwnProperty("tag", VJSONValue("t"));
    VJSONValue clone;
    VJSONCloner calling(true);
    ASSERT_EQ(calling.CloneObject(f.object.Get(), clone), VE_OK);
    EXPECT_EQ(f.point->fClones, 1);
    EXPECT_NE(clone.GetObject()->GetImpl(), f.point.Get());
    EXPECT_EQ(clone.GetProperty("tag").GetStringRef().ToUTF8(), "t");

    VJSONCloner plain(false);
    ASSERT_EQ(plain.CloneObject(f.object.Get(), clone), VE_OK);
    EXPECT_EQ(f.point->fClones, 1);
    EXPECT_EQ(clone.GetObject()->GetImpl(), f.point.Get());   // the same native object, new properties
    EXPECT_NE(clone.GetObject(), f.object.Get());
    EXPECT_EQ(clone.GetObject()->GetOwnProperty("tag").GetStringRef().ToUTF8(), "t");
}

TEST(JsonCloner, RefusesCycles)
{
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    array->Push(VJSONValue(array.Get()));
    StErrorContextInstaller errors(false);
    VJSONCloner cloner;
    VJSONValue clone(1.0);
    EXPECT_EQ(cloner.CloneArray(array.Get(), clone), VE_JSON_CYCLE);
    EXPECT_TRUE(clone.IsUndefined());
    array->Clear();
}

TEST(JsonIter, WalksRangesOfArraysAndNamesOfObjects)
{
    VJSONValue array;
    ASSERT_EQ(array.ParseFromString("[0,1,2,3,4]"), VE_OK);
    const struct {
        sLONG begin, end;
        bool noEnd;
        const char* walked;
    } rows[] = {
        {0, 0, true, "01234"}, {2, 0, true, "234"}, {1, 3, false, "12"}, {-2, 0, true, "34"},
        {0, -1, false, "0123"}, {3, 99, false, "34"}, {9, 0, true, ""},   {2, 1, false, ""},
    };
    for (const auto& row : rows) {
        auto iter = VRefPtr<VJSONIter>::AdoptRef(VJSONIter::Create(array, row.begin, row.end, row.noEnd));
        std::string walked;
        VJSONValue value;
        while (iter->Next(value))
            walked += char('0' + value.GetLong());
        EXPECT_EQ(walked, row.walked) << row.begin << " " << row.end;
        EXPECT_TRUE(value.IsUndefined());
    }
    // The array is read at each step: appended elements are seen, removed ones end the walk.
    auto iter = VRefPtr<VJSONIter>::AdoptRef(VJSONIter::Create(array, 3, 0, true));
    VJSONValue value;
    array.GetArray()->Push(VJSONValue(5.0));
    int steps = 0;
    while (iter->Next(value))
        ++steps;
    EXPECT_EQ(steps, 3);
    auto shrinking = VRefPtr<VJSONIter>::AdoptRef(VJSONIter::Create(array, 0, 0, true));
    ASSERT_TRUE(shrinking->Next(value));
    array.GetArray()->Resize(1);
    EXPECT_FALSE(shrinking->Next(value));

    VJSONValue object;
    ASSERT_EQ(object.ParseFromString("{\"b\":1,\"a\":2}"), VE_OK);
    auto names = VRefPtr<VJSONIter>::AdoptRef(VJSONIter::Create(object, 0, 0, true));
    ASSERT_TRUE(names->Next(value));
    EXPECT_EQ(value.GetStringRef().ToUTF8(), "b");
    ASSERT_TRUE(names->Next(value));
    EXPECT_EQ(value.GetStringRef().ToUTF8(), "a");
    EXPECT_EQ(names->GetPosition(), 1);
    EXPECT_FALSE(names->Next(value));

    EXPECT_EQ(VJSONIter::Create(VJSONValue(1.0), 0, 0, true), nullptr);
    auto wrapper = VRefPtr<VJSONObject>::AdoptRef(names->MakeObject());
    EXPECT_EQ(VJSONIter::Cast(wrapper.Get()), names.Get());
    EXPECT_EQ(VJSONIter::Cast(object.GetObject()), nullptr);
}

TEST(JsonStorageLocker, NestsForItsHolderAndExcludesOtherTasks)
{
    auto locker = VRefPtr<VStorageLocker>::AdoptRef(new VStorageLocker());
    EXPECT_GT(locker->GetSharedID(), 0);
    EXPECT_FALSE(locker->EndUse());   // no use to end
    locker->Use();
    EXPECT_TRUE(locker->TryToUse());   // the holder again
    EXPECT_EQ(locker->GetSharedID(), -locker->GetID());

    std::atomic<bool> tried{false}, triedResult{true}, endedByOther{true}, acquired{false};
    std::thread other([&] {
        triedResult = locker->TryToUse();
        endedByOther = locker->EndUse();
        tried = true;
        locker->Use();   // waits for both uses of the main task to end
        acquired = true;
        locker->EndUse();
    });
    while (!tried)
        std::this_thread::yield();
    EXPECT_FALSE(triedResult);
    EXPECT_FALSE(endedByOther);
    EXPECT_TRUE(locker->EndUse());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);   // still one use left
    EXPECT_TRUE(locker->EndUse());
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_FALSE(locker->IsInUse());
}

TEST(JsonStorageLocker, SharedContainersCarryTheirLocker)
{
    auto shared = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray(true));
    auto plain = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    ASSERT_NE(shared->GetStorageLocker(), nullptr);
    EXPECT_FALSE(plain->IsShared());
    // Objects made inside a shared collection share its locker.
    auto inside = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject(nullptr, false, shared->GetStorageLocker()));
    EXPECT_EQ(inside->GetStorageLocker(), shared->GetStorageLocker());

    EXPECT_EQ(VJSONSharedLocker::Create(VJSONValue(plain.Get())), nullptr);
    auto use = VRefPtr<VJSONSharedLocker>::AdoptRef(VJSONSharedLocker::Create(VJSONValue(shared.Get())));
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(shared->GetStorageLocker()->IsUsedByCurrentTask());
    auto wrapper = VRefPtr<VJSONObject>::AdoptRef(use->MakeObject());
    EXPECT_EQ(VJSONSharedLocker::Cast(wrapper.Get()), use.Get());
    use->EndUse();
    use->EndUse();   // once only
    EXPECT_FALSE(shared->GetStorageLocker()->IsInUse());
    EXPECT_TRUE(use->GetValue().IsUndefined());
}
