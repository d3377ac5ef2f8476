// Cursors read from a resource file, and the cursor state a display would show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/carbon/Cursors.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"

namespace {

TEST(Cursors, StoredCursorsAreReadInMemoryOrderOnce)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-cursors-XXXXXX").string();
    const std::string folder = mkdtemp(pattern.data());
    const std::string path = folder + "/cursors.rsrc";
    ASSERT_EQ(CreateResFileAtPath(path), 0);
    const ResFileRefNum file = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(file, -1);
    // Row 0 of the image is 0x8001, the hot spot (3, 5); stored big-endian.
    Handle stored = nouvhandle(68, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(*stored);
    bytes[0] = 0x80;
    bytes[1] = 0x01;
    bytes[64 + 1] = 3;
    bytes[66 + 1] = 5;
    AddResource(stored, kCursorResourceType, 130, nullptr);
    Handle shortOne = nouvhandle(10, 0);
    AddResource(shortOne, kCursorResourceType, 131, nullptr);
    UpdateResFile(file);

    CursHandle cursor = GetCursor(130);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ((*cursor)->data[0], 0x8001);
    EXPECT_EQ((*cursor)->hotSpot.v, 3);
    EXPECT_EQ((*cursor)->hotSpot.h, 5);
    EXPECT_EQ(GetCursor(130), cursor);
    EXPECT_EQ(GetCursor(131), nullptr);   // shorter than a cursor
    EXPECT_EQ(GetCursor(132), nullptr);
    CloseResFile(file);
    std::filesystem::remove_all(folder);

    SetCursor(*cursor);
    EXPECT_FALSE(IsArrowCursor());
    EXPECT_EQ(GetCurrentCursor().data[0], 0x8001);
    InitCursor();
    EXPECT_TRUE(IsArrowCursor());
}

TEST(Cursors, HideLevelsAndObscuring)
{
    InitCursor();
    HideCursor();
    HideCursor();
    ShowCursor();
    EXPECT_EQ(GetCursorHideLevel(), -1);
    EXPECT_FALSE(IsCursorVisible());
    ShowCursor();
    ShowCursor();   // never above 0
    EXPECT_EQ(GetCursorHideLevel(), 0);
    EXPECT_TRUE(IsCursorVisible());
    ObscureCursor();
    EXPECT_FALSE(IsCursorVisible());
    MouseMovedCursor();
    EXPECT_TRUE(IsCursorVisible());
    HideCursor();
    InitCursor();   // shown again
    EXPECT_TRUE(IsCursorVisible());
}

}  // namespace
