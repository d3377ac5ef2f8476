// Built-in checks of the keyed value containers: packed dictionaries, value bags and XML value parsing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/fundo/bags/VPackedDictionary.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/ParseXMLValue.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::MaxLongInt;
using qov::StPackedDictionaryKey;
using qov::VBoolean;
using qov::VLong;
using qov::VLong8;
using qov::VPackedDictionary_with_backstore;
using qov::VPackedValue_VValueSingle;
using qov::VPtrStream;
using qov::VReal;
using qov::VString;
using qov::VUUID;
using qov::VValueBag;
using qov::VValueSingle;

using PackedDictionary = VPackedDictionary_with_backstore<VPackedValue_VValueSingle>;

// Keys built once for the whole run, as the program's static key objects are.
static const StPackedDictionaryKey key_name6("name6", 5, StPackedDictionaryKey::GetHashCode("name6", 5));
static const StPackedDictionaryKey key_tyu5("tyu5", 4, StPackedDictionaryKey::GetHashCode("tyu5", 4));

class VValueBag_test : public testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override {}

    // The verification pass: every check is fatal for the pass only.
    void test_VPackedDictionary_read(PackedDictionary& dict)
    {
        for (int i = 0; i < 3; ++i) {
            const VValueSingle* value = dict.GetValue(key_name6);
            ASSERT_NE(value, nullptr);
            ASSERT_EQ(value->GetLong(), 586);
        }
        for (int i = 0; i < 2; ++i) {
            const VValueSingle* value = dict.GetValue(key_tyu5);
            ASSERT_NE(value, nullptr);
            ASSERT_EQ(value->GetLong(), 586);
        }

        // Keys that are a prefix of stored keys, or that a stored key is a prefix of, match nothing.
        ASSERT_EQ(dict.GetValue(StPackedDictionaryKey("ty")), nullptr);
        ASSERT_EQ(dict.GetValue(StPackedDictionaryKey("tyu55")), nullptr);

        VLong vll(0);
        ASSERT_TRUE(dict.GetValue(StPackedDictionaryKey("coucou"), vll));
        ASSERT_EQ(vll.GetLong(), 42);
        ASSERT_TRUE(dict.GetValue(key_name6, vll));
        ASSERT_EQ(vll.GetLong(), 586);

        // A text with room for 15 characters receives all 31 of the stored one.
        VString vss;
        vss.EnsureSize(15);
        ASSERT_TRUE(dict.GetValue(StPackedDictionaryKey("schmoll"), vss));
        ASSERT_TRUE(vss.EqualToString(VString("this is a quite big stuff hehe!"), true));
        ASSERT_EQ(vss.GetLength(), 31);
    }
};

TEST_F(VValueBag_test, test_VPackedDictionary)
{
    std::unique_ptr<PackedDictionary> dict(new PackedDictionary());
    ASSERT_EQ(dict->GetValue(StPackedDictionaryKey("hi")), nullptr);

    VLong longValue(42);
    VString text586("586");
    dict->Append(StPackedDictionaryKey("coucou"), longValue);
    dict->Append(StPackedDictionaryKey("truc"), text586);
    dict->Append(StPackedDictionaryKey("tyu"), text586);
    dict->Append(StPackedDictionaryKey("name"), text586);
    dict->Append(StPackedDictionaryKey("schmoll"), VString("this is a quite big stuff hehe!"));
    dict->Append(StPackedDictionaryKey("coucou2"), longValue);
    dict->Append(StPackedDictionaryKey("truc3"), text586);
    longValue.FromLong(586);
    dict->Append(key_tyu5, longValue);
    dict->Append(key_name6, text586);
    dict->Append(StPackedDictionaryKey("schmoll4"), text586);

    test_VPackedDictionary_read(*dict);

    std::unique_ptr<PackedDictionary> copy(new PackedDictionary(*dict));
    test_VPackedDictionary_read(*copy);

    std::unique_ptr<VPtrStream> stream(new VPtrStream());
    stream->OpenWriting();
    dict->WriteToStream(stream.get(), true);
    stream->CloseWriting(true);
    stream->OpenReading();
    dict->ReadFromStream(stream.get());
    stream->CloseReading();
    test_VPackedDictionary_read(*dict);

    stream.reset();
    copy.reset();
    dict.reset();
}

TEST_F(VValueBag_test, test_ParseXMLValue)
{
    enum class Kind { Text, Real, Infinite, NotANumber, Boolean, Identifier, Long, Long8 };
    struct Row {
        VString input;
        Kind kind;
        double real;
        qov::sLONG8 integer;
    };

    VString maxLong, minusMaxLong, maxLongPlusOne, minusMaxLongMinusOne;
    {
        VLong l;
        l.FromLong(MaxLongInt);
        l.GetString(maxLong);
        l.FromLong(-MaxLongInt);
        l.GetString(minusMaxLong);
        VLong8 l8;
        l8.FromLong8(qov::sLONG8(MaxLongInt) + 1);
        l8.GetString(maxLongPlusOne);
        l8.FromLong8(-1 - qov::sLONG8(MaxLongInt));
        l8.GetString(minusMaxLongMinusOne);
    }

    const Row rows[] = {
        {"hello world!", Kind::Text, 0, 0},
        {"  -trap1", Kind::Text, 0, 0},
        {"-+321", Kind::Text, 0, 0},
        {"1ef2", Kind::Text, 0, 0},
        {"e2", Kind::Text, 0, 0},
        {"1e 2", Kind::Text, 0, 0},
        {"1E 2", Kind::Text, 0, 0},
        {"1,1", Kind::Text, 0, 0},
        {"1e1000", Kind::Text, 0, 0},
        {"1E2", Kind::Real, 100, 0},
        {"-1E2", Kind::Real, -100, 0},
        {"1.654", Kind::Real, 1.654, 0},
        {" -1.654e-0", Kind::Real, -1.654, 0},
        {"0.0e-0", Kind::Real, 0, 0},
        {"1000.001e3", Kind::Real, 1000001, 0},
        {"fAlSe", Kind::Text, 0, 0},
        {"TRUE", Kind::Text, 0, 0},
        {"false", Kind::Boolean, 0, 0},
        {"true", Kind::Boolean, 0, 1},
        {"   true    ", Kind::Boolean, 0, 1},
        {"-NaN", Kind::Text, 0, 0},
        {"inf", Kind::Text, 0, 0},
        {"-INF", Kind::Infinite, 0, 0},
        {"NaN", Kind::NotANumber, 0, 0},
        {"{8-4-4-4-12}", Kind::Text, 0, 0},
        {"{19D215C0-3884-45af-A173-14F5CCD73C49", Kind::Text, 0, 0},
        {"-19D215C0-3884-45af-A173-14F5CCD73C49", Kind::Text, 0, 0},
        {"{19D215C0-3884-45af-A173-14F5CCD73C490}", Kind::Text, 0, 0},
        {"{19D215C0-3884-45af-A173-14F5CCD73C4}", Kind::Text, 0, 0},
        {"{19D215C0-3884-45Zf-A173-14F5CCD73C49}", Kind::Text, 0, 0},
        {"{19D215C0-3884-45af-A173-14F5CCD73C49}", Kind::Identifier, 0, 0},
        {"19D215C0388445afA17314F5CCD73C49  ", Kind::Identifier, 0, 0},
        {"  19D215C0-3884-45af-A173-14F5CCD73C49", Kind::Identifier, 0, 0},
        {"0", Kind::Long, 0, 0},
        {maxLong, Kind::Long, 0, MaxLongInt},
        {minusMaxLong, Kind::Long, 0, -MaxLongInt},
        {" -42 ", Kind::Long, 0, -42},
        {"004200", Kind::Long, 0, 4200},
        {maxLongPlusOne, Kind::Long8, 0, qov::sLONG8(MaxLongInt) + 1},
        {minusMaxLongMinusOne, Kind::Long8, 0, -1 - qov::sLONG8(MaxLongInt)},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == 40);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.input.ToUTF8());
        std::unique_ptr<VValueSingle> value(qov::ParseXMLValue(row.input));
        ASSERT_NE(value, nullptr);
        switch (row.kind) {
            case Kind::Text: {
                auto* text = dynamic_cast<VString*>(value.get());
                ASSERT_NE(text, nullptr);
                ASSERT_TRUE(text->EqualToString(row.input, true));
                break;
            }
            case Kind::Real: {
                auto* real = dynamic_cast<VReal*>(value.get());
                ASSERT_NE(real, nullptr);
                ASSERT_LT(std::fabs(row.real - real->GetReal()), 1e-6);
                break;
            }
            case Kind::Infinite: {
                auto* real = dynamic_cast<VReal*>(value.get());
                ASSERT_NE(real, nullptr);
                double d = real->GetReal();
                ASSERT_FALSE(std::fabs(d) < std::numeric_limits<double>::infinity());
                break;
            }
            case Kind::NotANumber: {
                auto* real = dynamic_cast<VReal*>(value.get());
                ASSERT_NE(real, nullptr);
                double d = real->GetReal();
                ASSERT_NE(d, d);
                break;
            }
            case Kind::Boolean: {
                auto* boolean = dynamic_cast<VBoolean*>(value.get());
                ASSERT_NE(boolean, nullptr);
                ASSERT_EQ(boolean->GetBoolean(), row.integer != 0);
                break;
            }
            case Kind::Identifier: {
                static VUUID uuid("19D215C0388445afA17314F5CCD73C49");
                auto* identifier = dynamic_cast<VUUID*>(value.get());
                ASSERT_NE(identifier, nullptr);
                ASSERT_TRUE(identifier->EqualToSameKind(uuid, true));
                break;
            }
            case Kind::Long: {
                auto* number = dynamic_cast<VLong*>(value.get());
                ASSERT_NE(number, nullptr);
                ASSERT_EQ(number->GetLong(), row.integer);
                break;
            }
            case Kind::Long8: {
                auto* number = dynamic_cast<VLong8*>(value.get());
                ASSERT_NE(number, nullptr);
                ASSERT_EQ(number->GetLong8(), row.integer);
                break;
            }
        }
    }
}

TEST_F(VValueBag_test, test_VValueBag)
{
    VValueBag* bag = new VValueBag();
    VValueBag* elem = new VValueBag();
    elem->SetString("attr", VString("value"));

    bag->AddElement("elem", elem);
    elem->Release();

    ASSERT_EQ(bag->GetElementsCount("elem"), 1);

    const VValueBag* bag_elem = bag->GetUniqueElement("elem");
    ASSERT_NE(bag_elem, nullptr);

    VString val;
    ASSERT_TRUE(bag_elem->GetString("attr", val));
    ASSERT_TRUE(val.EqualToString(VString("value"), true));

    VValueBag* elemCopy = bag_elem->Clone();
    elemCopy->SetString("attr", VString("another_value"));
    bag->AddElement("elem2", elemCopy);
    elemCopy->Release();

    bag->RemoveElements("elem2");
    ASSERT_EQ(bag->GetElementsCount("elem2"), 0);
    ASSERT_EQ(bag->GetElementsCount("elem"), 1);

    bag->RemoveElements("elem");
    ASSERT_EQ(bag->GetElementsCount("elem"), 0);

    VString dump;
    bag->DumpXML(dump, VString("test"), false);
    ASSERT_TRUE(dump.EqualToString(VString("<test/>"), true));

    bag->Release();
}
