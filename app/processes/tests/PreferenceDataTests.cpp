// Preference data in the head container of the resource manager, on a real structure file.
#include <gtest/gtest.h>

#include "app/processes/ZqPreferenceData.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using namespace restest;

TEST(PreferenceData, LongsAndTextsWithTheirErrors)
{
    TempFolder folder;
    const std::string path = folder.File("prefs.zqs");
    MakeStructure(path);
    RecordingHost host;
    CPseudoResManager manager;
    CPseudoResManager* saved = g_resManager;
    g_resManager = &manager;
    EXPECT_EQ(GetPrefLong('Pref', 1, 77), 77);   // no container yet
    FileRef file(path);
    CPseudoResDBZq* container = manager.OpenDBZq(file.f, nullptr, false);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(manager.GetFirstFile(), container);

    EXPECT_EQ(GetPrefLong('Pref', 1, 77), 77);   // missing
    const int16_t two = 5;
    ASSERT_EQ(SetPrefData('Pref', 2, &two, 2), 0);
    EXPECT_EQ(GetPrefLong('Pref', 2, 77), 77);   // 2 bytes: too short
    int32_t value = 0;
    EXPECT_EQ(GetPrefData('Pref', 2, &value, 4), -3);
    ASSERT_EQ(SetPrefLong('Pref', 3, -123456), 0);
    EXPECT_EQ(GetPrefLong('Pref', 3, 77), -123456);
    ASSERT_EQ(SetPrefLong('Pref', 3, 42), 0);   // replaced
    EXPECT_EQ(GetPrefLong('Pref', 3, 77), 42);

    const uint8_t empty[1] = {0};
    const uint8_t named[6] = {5, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(SetPrefData('STR ', 1, empty, 1), 0);
    ASSERT_EQ(SetPrefData('STR ', 2, named, 6), 0);
    qov::VString text("x");
    EXPECT_EQ(GetPrefPString('STR ', 1, text), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(GetPrefPString('STR ', 2, text), 0);
    EXPECT_EQ(text.ToUTF8(), "hello");
    EXPECT_EQ(GetPrefPString('STR ', 9, text), -2);
    EXPECT_TRUE(text.IsEmpty());

    container->Close(false);
    g_resManager = saved;
}
