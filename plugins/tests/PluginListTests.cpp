// The plug-in list: registration, look-ups and the call of a command.
#include <gtest/gtest.h>

#include "plugins/VZqPluginList.h"

namespace {

void Double(ZqPluginCall& call)
{
    call.result->longint = 2 * *static_cast<int32_t*>(call.params[0]) + call.subIndex * 1000;
}

TEST(PluginList, CommandsAreRegisteredLookedUpAndCalled)
{
    VZqPluginList& list = VZqPluginList::Get();
    list.Clear();
    const int16_t plugin = list.AddPlugin(15000, qov::VString("Test"), qov::VString("1.0"), true);
    EXPECT_EQ(1, plugin);
    EXPECT_EQ(1, list.AddPlugin(15000, qov::VString("Again"), qov::VString(), false));
    EXPECT_EQ(1, findpack(15000));
    EXPECT_EQ(0, findpack(15001));
    const int32_t first = list.AddCommand(plugin, qov::VString("TP First"), {2}, 2, &Double);
    const int32_t second = list.AddCommand(plugin, qov::VString("TP Second"), {2, 4, 10}, 0, &Double);
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
    EXPECT_EQ(0, list.AddCommand(plugin, qov::VString("tp first"), {}, 0, &Double));  // name taken
    EXPECT_EQ(0, list.AddCommand(plugin, qov::VString("Bad"), {24}, 0, &Double));
    EXPECT_EQ(0, list.AddCommand(2, qov::VString("Orphan"), {}, 0, &Double));
    EXPECT_EQ(2, FindPluginCommandByName(qov::VString("tp SECOND")));
    EXPECT_EQ(0, FindPluginCommandByName(qov::VString("TP Third")));
    EXPECT_EQ(2, GetPluginCommandCount());
    EXPECT_EQ(3, GetPluginCommandParamCount(second));
    EXPECT_EQ(10, GetPluginCommandParamType(second, 3));
    EXPECT_EQ(0, GetPluginCommandParamType(second, 4));
    EXPECT_EQ(2, GetPluginCommandReturnType(first));
    EXPECT_EQ(2, GetPluginCommandSubIndex(second));
    EXPECT_EQ(1, GetPluginCommandPluginIndex(second));
    ASSERT_NE(nullptr, GetPluginCommandPlugin(first));
    EXPECT_TRUE(GetPluginCommandPlugin(first)->IsUnicode());
    EXPECT_EQ(nullptr, GetPluginCommandPlugin(3));
    EXPECT_EQ(2, list.FindCommandOfPlugin(1, 2));

    int32_t n = 21;
    void* params[] = {&n};
    ZqPluginResult result{};
    EXPECT_TRUE(mycallext(nullptr, first, params, 1, &result));
    EXPECT_EQ(1042, result.longint);
    EXPECT_FALSE(mycallext(nullptr, 7, params, 1, &result));
    list.Clear();
}

}  // namespace
