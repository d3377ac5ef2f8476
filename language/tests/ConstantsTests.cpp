// Constants: loading XLIFF groups and legacy resources, values by type letter, lookups by name and
// token through the manager.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "language/interpreter/VZqTokenStringMap.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::VString;

namespace {

class ConstantsTestLocalizer : public IZqStringLocalizer {
public:
    bool GetListString(int32_t, int32_t, VString&) override { return false; }
    bool LocalizeKey(const VString& key, VString& out) override
    {
        if (key.ToUTF8() == "themeKey") {
            out = "Localized Theme";
            return true;
        }
        if (key.ToUTF8() == "valueKey") {
            out = "7:L";
            return true;
        }
        return false;
    }
};

struct ConstantsUnit {
    const char* target;
    const char* attribute;  // "qz:value", "qz:valueName" or null
    const char* value;
};

qov::VRefPtr<qov::VValueBag> ConstantsGroup(const char* groupName, int groupID, std::initializer_list<ConstantsUnit> units)
{
    qov::VRefPtr<qov::VValueBag> group(new qov::VValueBag(), qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    if (groupName != nullptr)
        group->SetString("qz:groupName", VString(groupName));
    if (groupID != 0)
        group->SetLong("qz:groupID", groupID);
    for (const ConstantsUnit& u : units) {
        auto* unit = new qov::VValueBag();
        auto* target = new qov::VValueBag();
        target->SetCData(VString(u.target));
        unit->AddElement("target", target);
        target->Release();
        if (u.attribute != nullptr)
            unit->SetString(qov::VValueBag::StKey(u.attribute), VString(u.value));
        group->AddElement("trans-unit", unit);
        unit->Release();
    }
    return group;
}

ZqConstantResource ConstantsResource(const char* name, int16_t id, std::initializer_list<const char*> strings)
{
    ZqConstantResource resource;
    resource.name = name;
    resource.id = id;
    resource.data = {0, uint8_t(strings.size())};
    for (const char* s : strings) {
        resource.data.push_back(uint8_t(std::strlen(s)));
        resource.data.insert(resource.data.end(), s, s + std::strlen(s));
    }
    return resource;
}

class ConstantsTest : public ::testing::Test {
protected:
    void TearDown() override { VZqConstantsManager::UnloadConstants(); }
    ConstantsTestLocalizer fLocalizer;
};

TEST_F(ConstantsTest, LoadsXliffGroupsAndResources)
{
    auto coded = ConstantsGroup(nullptr, 26, {{"Theme Title", nullptr, nullptr},
                                              {"Time Text", "qz:value", "12:30"},
                                              {"", nullptr, nullptr},  // an empty target keeps its index
                                              {"Seven", "qz:valueName", "valueKey"},
                                              {"Half", "qz:value", "0.5"},
                                              {"Bad Type", "qz:value", "1:Q"}});
    auto named = ConstantsGroup("themeKey", 0, {{"Named A", "qz:value", "hello:S"}, {"Named B", "qz:value", "2:L"},
                                                {"Named A", "qz:value", "3:L"}});
    std::vector<const qov::VValueBag*> groups{coded.Get(), named.Get()};
    std::vector<ZqConstantResource> resources{ConstantsResource("Old", 5, {"x:3,5:R", "skipped", "y:12"})};
    qov::VRefPtr<VZqConstantList> list(VZqConstantList::Create(&fLocalizer, &groups, &resources),
                                       qov::VRefPtr<VZqConstantList>::AdoptTag{});
    ASSERT_NE(list.Get(), nullptr);
    VZqConstantsManager::Get()->Register(list.Get());
    VZqConstantsManager* manager = VZqConstantsManager::Get();

    const qov::VValueSingle* time = manager->GetValue(VString("Time Text"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetValueKind(), qov::VK_STRING);
    VString text;
    time->GetString(text);
    EXPECT_EQ(text.ToUTF8(), "12:30");
    ASSERT_NE(manager->GetValue(VString("x")), nullptr);
    EXPECT_EQ(manager->GetValue(VString("x"))->GetReal(), 3.5);
    EXPECT_EQ(manager->GetValue(VString("y"))->GetLong(), 12);
    EXPECT_EQ(manager->GetValue(VString("Seven"))->GetLong(), 7);
    EXPECT_EQ(manager->GetValue(VString("Half"))->GetReal(), 0.5);
    EXPECT_EQ(manager->GetValue(VString("Bad Type")), nullptr);
    EXPECT_EQ(manager->GetValue(VString("Named A"))->GetValueKind(), qov::VK_STRING);  // the first wins

    // Coded tokens by group and index: the title takes no index, the empty target does.
    uint8_t token[256];
    ASSERT_TRUE(manager->BuildTokenFromName(VString("Seven"), token));
    int16_t group = 0, index = 0;
    ASSERT_TRUE(VZqConstant::ReadCodedToken(token, group, index));
    EXPECT_EQ(group, 26);
    EXPECT_EQ(index, 3);
    VString name;
    EXPECT_TRUE(manager->GetName(26, 3, name));
    EXPECT_EQ(name.ToUTF8(), "Seven");
    EXPECT_TRUE(manager->GetName(5, 3, name));
    EXPECT_EQ(name.ToUTF8(), "y");
    EXPECT_FALSE(manager->GetName(5, 2, name));  // the string without ":" was skipped
    EXPECT_EQ(name.ToUTF8(), "\xE2\x80\x98k5;2\xE2\x80\x98");
    ASSERT_TRUE(manager->BuildTokenFromName(VString("Named B"), token));
    EXPECT_FALSE(VZqConstant::ReadCodedToken(token, group, index));
    champvar value;
    ASSERT_TRUE(manager->GetValue(token, value));
    EXPECT_EQ(value.typ, kCV_LongInt);
    EXPECT_EQ(value.longint, 2);
    EXPECT_TRUE(manager->GetNameFromValue(26, 7, name));
    EXPECT_EQ(name.ToUTF8(), "Seven");

    std::vector<VString> names;
    manager->GetGroupNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].ToUTF8(), "Localized Theme");
    EXPECT_EQ(names[1].ToUTF8(), "Old");
    EXPECT_EQ(names[2].ToUTF8(), "Theme Title");
    names.clear();
    manager->FindBeginsWith(VString("named"), names, true);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].ToUTF8(), "Named B");
    ASSERT_NE(manager->GetFirstGroupContentsByResourceID(26), nullptr);
    EXPECT_EQ(manager->GetFirstGroupContentsByResourceID(26)->size(), 3u);

    VZqConstantsManager::Get()->Unregister(list.Get());
    EXPECT_EQ(manager->GetValue(VString("x")), nullptr);
}

TEST_F(ConstantsTest, UnknownAndEmptySources)
{
    EXPECT_EQ(VZqConstantList::Create(nullptr, nullptr, nullptr), nullptr);
    VString name;
    EXPECT_FALSE(VZqConstantsManager::Get()->GetName(5, 3, name));
    EXPECT_EQ(name.ToUTF8(), "\xE2\x80\x98k5;3\xE2\x80\x98");
    // A group name key that is not localized.
    auto group = ConstantsGroup("missingKey", 0, {{"A", "qz:value", "1:L"}});
    std::vector<const qov::VValueBag*> groups{group.Get()};
    qov::VRefPtr<VZqConstantList> list(VZqConstantList::Create(&fLocalizer, &groups, nullptr),
                                       qov::VRefPtr<VZqConstantList>::AdoptTag{});
    std::vector<VString> names;
    list->GetGroupNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].ToUTF8(), "!! resname 'missingKey' not found !!");
}

}  // namespace

// The literal text cache converts each distinct token string once and keeps finding it after the
// pool has grown.
TEST(TokenStringMap, ConvertsOnceAndSurvivesGrowth)
{
    VZqTokenStringMap map;
    auto token = [](const std::string& text) {
        std::vector<uint8_t> bytes{uint8_t(text.size())};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return bytes;
    };
    const std::vector<uint8_t> hello = token("h\xC3\xA9llo");
    const VString& first = map.GetString(hello.data());
    EXPECT_EQ(first.ToUTF8(), "h\xC3\xA9llo");
    const qov::UniChar* buffer = first.GetCPointer();
    // A copy of the same bytes elsewhere is the same literal: the same string, not a new one.
    const std::vector<uint8_t> again = hello;
    EXPECT_EQ(map.GetString(again.data()).GetCPointer(), buffer);
    EXPECT_EQ(map.CountStrings(), 1u);
    // Same length, other bytes; and the empty string.
    EXPECT_EQ(map.GetString(token("hallo!").data()).ToUTF8(), "hallo!");
    EXPECT_EQ(map.GetString(token("").data()).ToUTF8(), "");
    EXPECT_EQ(map.CountStrings(), 3u);

    // Enough long literals to grow the pool several times; every one is still found.
    std::vector<std::vector<uint8_t>> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(token(std::to_string(i) + std::string(200, char('a' + i % 26))));
    for (const auto& bytes : many)
        map.GetString(bytes.data());
    EXPECT_GT(map.GetPoolCapacity(), 4 * VZqTokenStringMap::kPoolGrowth);
    EXPECT_EQ(map.GetPoolCapacity() % VZqTokenStringMap::kPoolGrowth, 0u);
    const size_t count = map.CountStrings();
    for (size_t i = 0; i < many.size(); ++i) {
        const std::vector<uint8_t> copy = many[i];
        const VString& s = map.GetString(copy.data());
        EXPECT_EQ(s.ToUTF8(), std::string(reinterpret_cast<const char*>(copy.data() + 1), copy[0])) << i;
    }
    EXPECT_EQ(map.CountStrings(), count);
    EXPECT_EQ(count, 203u);
}
