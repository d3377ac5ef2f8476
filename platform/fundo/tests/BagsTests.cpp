// Value bags and packed dictionaries: the pinned stream forms, hostile bytes, typed keys, ordering and XML.
//
// The golden files data/bag_v1.bin and data/packed_dictionary_v1.bin pin the stream forms. They never
// change for version 1; should a fixture be extended on purpose, regenerate them with
//   ZQ_REGENERATE_GOLDEN=1 ctest --test-dir build -R BagsGolden
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/bags/VPackedDictionary.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

using namespace qov;

namespace {

using Bytes = std::vector<uBYTE>;

std::filesystem::path BagsDataFolder()
{
    // ctest gives the data folder; a direct run falls back to the source tree.
    if (const char* resources = std::getenv("RESOURCES_PATH"))
        return std::filesystem::path(resources);
    return std::filesystem::path(__FILE__).parent_path() / "data";
}

Bytes BagsReadFile(const std::filesystem::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares with the golden file, or rewrites it in the source tree when asked to.
void BagsCheckGolden(const char* inName, const Bytes& inBytes)
{
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream out(std::filesystem::path(__FILE__).parent_path() / "data" / inName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
        return;
    }
    Bytes golden = BagsReadFile(BagsDataFolder() / inName);
    ASSERT_FALSE(golden.empty()) << "missing golden file " << inName;
    EXPECT_EQ(inBytes, golden) << inName;
}

template <class T>
Bytes BagsWrite(const T& inObject)
{
    VPtrStream stream;
    stream.OpenWriting();
    EXPECT_EQ(inObject.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    const uBYTE* p = static_cast<const uBYTE*>(stream.GetDataPtr());
    return Bytes(p, p + stream.GetDataSize());
}

VError BagsRead(VValueBag& ioBag, const Bytes& inBytes)
{
    VConstPtrStream stream(inBytes.data(), inBytes.size());
    stream.OpenReading();
    VError err = ioBag.ReadFromStream(&stream);
    stream.CloseReading();
    return err;
}

// A bag with one attribute of every stored kind, character data, nested and empty element lists.
VRefPtr<VValueBag> BagsMakeFixture()
{
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    bag->SetBool("bool", true);
    bag->SetByte("byte", 200);
    bag->SetWord("word", -12345);
    bag->SetLong("long", -2000000000);
    bag->SetLong8("long8", (sLONG8(1) << 40) + 5);
    bag->SetReal("real", 3.25);
    bag->SetAttribute("float", VFloat(1.5f));
    VTime time;
    time.FromUTCTime(2024, 3, 1, 10, 20, 30, 456);
    bag->SetTime("time", time);
    bag->SetDuration("duration", VDuration(90061001));
    bag->SetString("text", VString(u"Zq \u00E9\u20AC <&\">"));
    const uBYTE blobBytes[] = {0, 1, 2, 0xFF};
    bag->SetAttribute("blob", VBlobWithPtr(blobBytes, sizeof(blobBytes)));
    bag->SetVUUID("uuid", VUUID("19D215C0388445afA17314F5CCD73C49"));
    bag->SetAttribute("empty", VEmpty());
    VLong nullLong(9);
    nullLong.SetNull(true);
    bag->SetAttribute("nulllong", nullLong);
    bag->SetCData(VString("some text"));

    VRefPtr<VValueBag> child1 = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    child1->SetLong("n", 1);
    VRefPtr<VValueBag> child2 = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    child2->SetLong("n", 2);
    VRefPtr<VValueBag> grand = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    grand->SetString("name", VString("deep"));
    child2->AddElement("grand", grand.Get());
    bag->AddElement("child", child1.Get());
    bag->AddElement("child", child2.Get());
    VRefPtr<VBagArray> none = VRefPtr<VBagArray>::AdoptRef(new VBagArray());
    bag->SetElements("empty_list", none.Get());
    return bag;
}

// Deep equality: same keys in the same order with equal values and null flags, same lists.
bool BagsEqual(const VValueBag& a, const VValueBag& b)
{
    if (a.GetAttributesCount() != b.GetAttributesCount() || a.GetElementNamesCount() != b.GetElementNamesCount())
        return false;
    for (VIndex i = 1; i <= a.GetAttributesCount(); ++i) {
        VString nameA, nameB;
        const VValueSingle* va = a.GetNthAttribute(i, &nameA);
        const VValueSingle* vb = b.GetNthAttribute(i, &nameB);
        if (!nameA.EqualToStringRaw(nameB) || va->GetValueKind() != vb->GetValueKind() || va->IsNull() != vb->IsNull() ||
            !va->EqualToSameKind(*vb, true))
            return false;
    }
    for (VIndex i = 1; i <= a.GetElementNamesCount(); ++i) {
        VString nameA, nameB;
        const VBagArray* la = a.GetNthElementName(i, &nameA);
        const VBagArray* lb = b.GetNthElementName(i, &nameB);
        if (!nameA.EqualToStringRaw(nameB) || la->GetCount() != lb->GetCount())
            return false;
        for (VIndex j = 1; j <= la->GetCount(); ++j)
            if (!BagsEqual(*la->GetNth(j), *lb->GetNth(j)))
                return false;
    }
    return true;
}

VPackedVValueDictionary BagsMakeDictionary()
{
    VPackedVValueDictionary dict;
    dict.Append("alpha", VLong(1));
    dict.Append("beta", VString("two"));
    dict.Append("gamma", VReal(3.5));
    dict.Append("delta", VBoolean(false));
    dict.Remove("beta");                  // removal keeps the order of the others
    dict.Append("alpha", VLong8(11));     // replacing keeps the entry's place
    dict.Append("beta", VString("back"));
    return dict;
}

}  // namespace

TEST(BagsGolden, BagStreamFormIsPinned)
{
    VRefPtr<VValueBag> bag = BagsMakeFixture();
    Bytes bytes = BagsWrite(*bag);
    // Little-endian whatever the host: the magic 'VBAG' is stored as "GABV".
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GABV");
    BagsCheckGolden("bag_v1.bin", bytes);

    // Reading the golden bytes gives the fixture back, and writing it again gives the same bytes.
    Bytes golden = BagsReadFile(BagsDataFolder() / "bag_v1.bin");
    VRefPtr<VValueBag> read = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    read->SetLong("stale", 1);   // reading replaces the content
    ASSERT_EQ(BagsRead(*read, golden), VE_OK);
    EXPECT_TRUE(BagsEqual(*read, *bag));
    EXPECT_FALSE(read->AttributeExists("stale"));
    EXPECT_TRUE(read->GetAttribute("nulllong")->IsNull());
    EXPECT_EQ(read->GetElementsCount("empty_list"), 0);
    EXPECT_NE(read->GetElements("empty_list"), nullptr);
    EXPECT_EQ(BagsWrite(*read), golden);
}

TEST(BagsGolden, PackedDictionaryStreamFormIsPinned)
{
    VPackedVValueDictionary dict = BagsMakeDictionary();
    ASSERT_EQ(dict.GetCount(), 4);
    EXPECT_EQ(dict.GetNthKey(1), "alpha");
    EXPECT_EQ(dict.GetNthKey(4), "beta");

    Bytes withTable, withoutTable;
    {
        VPtrStream stream;
        stream.OpenWriting();
        ASSERT_EQ(dict.WriteToStream(&stream, true), VE_OK);
        stream.CloseWriting();
        const uBYTE* p = static_cast<const uBYTE*>(stream.GetDataPtr());
        withTable.assign(p, p + stream.GetDataSize());
        stream.SetData(nullptr, 0);
        stream.OpenWriting();
        ASSERT_EQ(dict.WriteToStream(&stream, false), VE_OK);
        stream.CloseWriting();
        p = static_cast<const uBYTE*>(stream.GetDataPtr());
        withoutTable.assign(p, p + stream.GetDataSize());
    }
    BagsCheckGolden("packed_dictionary_v1.bin", withTable);
    // Without the table the form is the same up to the table.
    ASSERT_LT(withoutTable.size(), withTable.size());
    EXPECT_TRUE(std::equal(withoutTable.begin() + 8, withoutTable.end(), withTable.begin() + 8));

    for (const Bytes* form : {&withTable, &withoutTable}) {
        VPackedVValueDictionary read;
        read.Append("stale", VLong(1));
        VConstPtrStream stream(form->data(), form->size());
        stream.OpenReading();
        ASSERT_EQ(read.ReadFromStream(&stream), VE_OK);
        stream.CloseReading();
        EXPECT_EQ(read.GetCount(), 4);
        EXPECT_EQ(read.GetValue("stale"), nullptr);
        ASSERT_NE(read.GetValue("alpha"), nullptr);
        EXPECT_EQ(read.GetValue("alpha")->GetValueKind(), VK_LONG8);
        EXPECT_EQ(read.GetValue("alpha")->GetLong8(), 11);
        VString beta;
        ASSERT_TRUE(read.GetValue("beta", beta));
        EXPECT_TRUE(beta.EqualToStringRaw(VString("back")));
    }
}

TEST(BagsStream, BigEndianFormIsRead)
{
    // A bag written big-endian: "VBAG", version 1, no flags, one attribute "a" = long 42, no elements.
    uLONG hash = StPackedDictionaryKey::GetHashCode("a", 1);
    Bytes bytes = {'V', 'B', 'A', 'G', 0, 1, 0, 0, 0, 0, 0, 1,
                   uBYTE(hash >> 24), uBYTE(hash >> 16), uBYTE(hash >> 8), uBYTE(hash), 0, 1, 'a',
                   0, VK_LONG, 0, 0, 0, 0, 42, 0, 0, 0, 0};
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    ASSERT_EQ(BagsRead(*bag, bytes), VE_OK);
    sLONG value = 0;
    ASSERT_TRUE(bag->GetLong("a", value));
    EXPECT_EQ(value, 42);
}

TEST(BagsStream, HostileBytesFailCleanly)
{
    Bytes golden = BagsWrite(*BagsMakeFixture());
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(new VValueBag());

    // Every truncation fails, and leaves the bag empty.
    for (size_t size = 0; size < golden.size(); ++size) {
        bag->SetLong("stale", 1);
        Bytes cut(golden.begin(), golden.begin() + std::ptrdiff_t(size));
        EXPECT_NE(BagsRead(*bag, cut), VE_OK) << size;
        EXPECT_TRUE(bag->IsEmpty()) << size;
    }
    // Every single damaged byte either fails or reads some bag; none crashes or over-allocates
    // (the sanitizer build checks the memory side).
    for (size_t i = 0; i < golden.size(); ++i) {
        for (uBYTE x : {uBYTE(0x01), uBYTE(0x80), uBYTE(0xFF)}) {
            Bytes damaged = golden;
            damaged[i] ^= x;
            BagsRead(*bag, damaged);
        }
    }

    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"foreign magic", {'X', 'B', 'A', 'G', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"future version", {'G', 'A', 'B', 'V', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"unknown flags", {'G', 'A', 'B', 'V', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"huge attribute count", {'G', 'A', 'B', 'V', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"huge list count", {'G', 'A', 'B', 'V', 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge bag count",
         {'G', 'A', 'B', 'V', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'e', 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_NE(BagsRead(*bag, c.bytes), VE_OK) << c.what;
        EXPECT_TRUE(bag->IsEmpty()) << c.what;
    }

    // A wrong key hash is refused (it would make the key unreachable).
    Bytes wrongHash = BagsWrite(*BagsMakeFixture());
    wrongHash[12] ^= 0x01;   // first byte of the first attribute's hash
    EXPECT_NE(BagsRead(*bag, wrongHash), VE_OK);

    // Nesting deeper than the limit is refused instead of exhausting the stack.
    VRefPtr<VValueBag> deep = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VValueBag* level = deep.Get();
    for (int i = 0; i < 300; ++i) {
        VRefPtr<VValueBag> child = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
        level->AddElement("d", child.Get());
        level = child.Get();
    }
    EXPECT_NE(BagsRead(*bag, BagsWrite(*deep)), VE_OK);
}

TEST(BagsElements, ABagOfAnyDepthIsFreedWithoutRecursion)
{
    // Deep enough that one stack frame per level would overflow the stack. A level that another
    // holder keeps survives with its content.
    VRefPtr<VValueBag> deep = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VRefPtr<VValueBag> kept;
    VValueBag* level = deep.Get();
    for (int i = 0; i < 200000; ++i) {
        VRefPtr<VValueBag> child = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
        child->SetLong("level", i);
        level->AddElement("d", child.Get());
        level = child.Get();
        if (i == 199997)
            kept = child;
    }
    deep = nullptr;
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetRefCount(), 1);
    sLONG value = 0;
    ASSERT_NE(kept->GetUniqueElement("d"), nullptr);
    ASSERT_NE(kept->GetUniqueElement("d")->GetUniqueElement("d"), nullptr);
    EXPECT_TRUE(kept->GetUniqueElement("d")->GetUniqueElement("d")->GetLong("level", value));
    EXPECT_EQ(value, 199999);
}

TEST(BagsElements, CopiesAreDeepAndListsBehave)
{
    VRefPtr<VValueBag> bag = BagsMakeFixture();
    VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::AdoptRef(bag->Clone());
    EXPECT_TRUE(BagsEqual(*bag, *copy));
    EXPECT_EQ(copy->GetRefCount(), 1);

    copy->GetNthElement("child", 2)->GetNthElement("grand", 1)->SetString("name", VString("changed"));
    VString name;
    ASSERT_TRUE(bag->GetNthElement("child", 2)->GetNthElement("grand", 1)->GetString("name", name));
    EXPECT_TRUE(name.EqualToStringRaw(VString("deep")));

    // The unique lookup wants exactly one bag.
    EXPECT_EQ(bag->GetUniqueElement("child"), nullptr);
    EXPECT_EQ(bag->GetUniqueElement("missing"), nullptr);
    VValueBag* grand = bag->GetNthElement("child", 2)->RetainUniqueElement("grand");
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(grand->GetRefCount(), 2);
    grand->Release();

    VRefPtr<VValueBag> single = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    bag->ReplaceElement("child", single.Get());
    EXPECT_EQ(bag->GetElementsCount("child"), 1);
    EXPECT_EQ(bag->GetUniqueElement("child"), single.Get());
    EXPECT_EQ(single->GetRefCount(), 2);
    bag->RemoveElements("child");
    EXPECT_EQ(single->GetRefCount(), 1);

    // Attribute replacement keeps the attribute's place.
    VRefPtr<VValueBag> order = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    order->SetLong("a", 1);
    order->SetLong("b", 2);
    order->SetString("a", VString("x"));
    VString first;
    order->GetNthAttribute(1, &first);
    EXPECT_TRUE(first.EqualToStringRaw(VString("a")));
    EXPECT_EQ(order->GetAttribute("a")->GetValueKind(), VK_STRING);
}

TEST(BagsElements, SortElementsFollowsTheOrderingTable)
{
    static const VValueBag::StBagElementsOrdering ordering[] = {
        {"base", {"table", "relation"}},
        {"table", {"field", "table_extra"}},
        {"", {}},
    };
    VRefPtr<VValueBag> base = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VRefPtr<VValueBag> table = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VRefPtr<VValueBag> any = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    table->AddElement("other", any.Get());
    table->AddElement("table_extra", any.Get());
    table->AddElement("field", any.Get());
    base->AddElement("index", any.Get());
    base->AddElement("relation", any.Get());
    base->AddElement("table", table.Get());
    base->AddElement("misc", any.Get());

    base->SortElements("base", ordering);
    auto names = [](const VValueBag& bag) {
        std::string all;
        for (VIndex i = 1; i <= bag.GetElementNamesCount(); ++i) {
            VString name;
            bag.GetNthElementName(i, &name);
            all += name.ToUTF8() + " ";
        }
        return all;
    };
    EXPECT_EQ(names(*base), "table relation index misc ");
    EXPECT_EQ(names(*table), "field table_extra other ");
}

TEST(BagsXML, DumpEscapesAndNests)
{
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VString dump;
    bag->DumpXML(dump, VString("test"), false);
    EXPECT_TRUE(dump.EqualToStringRaw(VString("<test/>")));

    bag->SetString("q", VString("a\"b<c>&d\ne"));
    bag->SetBool("ok", true);
    bag->SetReal("r", 0.5);
    bag->SetCData(VString("x < y"));
    VRefPtr<VValueBag> child = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    child->SetLong("n", 7);
    bag->AddElement("item", child.Get());
    bag->AddElement("item", child.Get());

    dump.Clear();
    bag->DumpXML(dump, VString("root"), false);
    EXPECT_TRUE(dump.EqualToStringRaw(VString(
        "<root q=\"a&quot;b&lt;c&gt;&amp;d&#xA;e\" ok=\"true\" r=\"0.5\">x &lt; y<item n=\"7\"/><item n=\"7\"/></root>")))
        << dump.ToUTF8();

    dump.Clear();
    VRefPtr<VValueBag> outer = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    VRefPtr<VValueBag> inner = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    inner->AddElement("leaf", child.Get());
    outer->AddElement("inner", inner.Get());
    outer->DumpXML(dump, VString("outer"), true);
    EXPECT_TRUE(dump.EqualToStringRaw(VString("<outer>\n\t<inner>\n\t\t<leaf n=\"7\"/>\n\t</inner>\n</outer>")))
        << dump.ToUTF8();
}

namespace {
enum BagsTestMode : sLONG { kBagsModeA = 1, kBagsModeB = 2 };
}

TEST(BagsKeys, TypedKeysWithAndWithoutDefaults)
{
    static const StBagKeyWithDefault<sLONG, VLong> fontSize("font_size", 10);
    static const StBagKeyWithDefault<bool, VBoolean> visible("visible", true);
    static const StBagKeyWithDefault<VString, VString> schema("sql_schema_name", VString("DEFAULT_SCHEMA"));
    static const StBagKeyWithDefault<BagsTestMode, VLong> mode("mode", "com.zq/general//tabbing", kBagsModeA);
    static const StBagKeyNoDefault<sWORD, VWord> left("left");

    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
    EXPECT_EQ(fontSize.Get(nullptr), 10);
    EXPECT_EQ(fontSize.Get(*bag), 10);
    EXPECT_TRUE(visible.Get(*bag));
    VString text;
    EXPECT_FALSE(schema.Get(bag.Get(), text));
    EXPECT_TRUE(text.EqualToStringRaw(VString("DEFAULT_SCHEMA")));

    fontSize.Set(*bag, 12);
    visible.Set(*bag, false);
    mode.Set(*bag, kBagsModeB);
    EXPECT_EQ(bag->GetAttribute("font_size")->GetValueKind(), VK_LONG);
    EXPECT_EQ(bag->GetAttribute("visible")->GetValueKind(), VK_BOOLEAN);
    EXPECT_EQ(fontSize.Get(*bag), 12);
    EXPECT_FALSE(visible.Get(*bag));
    EXPECT_EQ(mode.Get(*bag), kBagsModeB);

    // Setting the default removes the attribute; a text differing only by case is not the default.
    fontSize.Set(*bag, 10);
    EXPECT_FALSE(bag->AttributeExists("font_size"));
    schema.Set(*bag, VString("default_schema"));
    EXPECT_TRUE(bag->AttributeExists("sql_schema_name"));
    schema.Set(*bag, VString("DEFAULT_SCHEMA"));
    EXPECT_FALSE(bag->AttributeExists("sql_schema_name"));

    // Reading converts what is stored.
    bag->SetString("font_size", VString("14"));
    EXPECT_EQ(fontSize.Get(*bag), 14);

    ASSERT_EQ(mode.GetPath().size(), 4u);
    EXPECT_EQ(mode.GetPath()[0].GetView(), "com.zq");
    EXPECT_EQ(mode.GetPath()[2].GetView(), "");
    EXPECT_EQ(mode.GetPath()[3].GetView(), "tabbing");

    sWORD x = 99;
    EXPECT_FALSE(left.Get(*bag, x));
    EXPECT_EQ(x, 99);
    left.Set(*bag, 0);   // no default: always stored
    EXPECT_TRUE(left.Get(*bag, x));
    EXPECT_EQ(x, 0);
}
