// Fonts: names, sizes and faces, and the installed font files that draw them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/pictor/VFont.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

// The fonts of these tests are the DejaVu files alone (the install script installs them), with
// the generic families bound to them, whatever else the machine has.
class DejaVuFontsOnly : public testing::Environment {
public:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_pictor_fonts_" + std::to_string(::getpid()));
        fs::create_directories(fFolder / "cache");
        const fs::path config = fFolder / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                              << "<cachedir>" << (fFolder / "cache").string() << "</cachedir>\n"
                              << "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
                                 "<alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>\n"
                                 "</fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(fFolder); }

private:
    fs::path fFolder;
};
testing::Environment* const sFonts = testing::AddGlobalTestEnvironment(new DejaVuFontsOnly);

std::string FileName(const VFont& inFont)
{
    return fs::path(inFont.GetFilePath().ToUTF8()).filename().string();
}

TEST(Fonts, NamedFontKeepsItsNameSizeAndFaceAndIsDrawnByItsInstalledFile)
{
    struct Case {
        const char* name;
        VFontFace face;
        const char* family;
        const char* file;
    };
    const Case cases[] = {
            {"DejaVu Sans", KFS_NORMAL, "DejaVu Sans", "DejaVuSans.ttf"},
            {"DejaVu Sans", KFS_BOLD, "DejaVu Sans", "DejaVuSans-Bold.ttf"},
            {"DejaVu Serif", KFS_NORMAL, "DejaVu Serif", "DejaVuSerif.ttf"},
            {"sans-serif", KFS_NORMAL, "DejaVu Sans", "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        VRefPtr<VFont> font(VFontMgr::RetainFont(VString(c.name), c.face, 14, 72), VRefPtr<VFont>::AdoptTag{});
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->GetName().ToUTF8(), c.name);
        EXPECT_EQ(font->GetFace(), c.face);
        EXPECT_EQ(font->GetSize(), 14);
        EXPECT_EQ(font->GetPixelSize(), 14);
        EXPECT_EQ(font->GetMatchedFamily().ToUTF8(), c.family) << c.name;
        EXPECT_EQ(FileName(*font), c.file) << c.name;
    }
    // A family that is not installed keeps its name and is drawn by an installed font.
    VRefPtr<VFont> missing(VFontMgr::RetainFont(VString("No Such Family"), KFS_NORMAL, 9), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetName().ToUTF8(), "No Such Family");
    EXPECT_FALSE(missing->GetFilePath().IsEmpty());
}

TEST(Fonts, StandardFontsAreTheGenericFamiliesAtTwelvePoints)
{
    VRefPtr<VFont> system(VFontMgr::RetainStdFont(STDF_SYSTEM), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(system);
    EXPECT_EQ(system->GetName().ToUTF8(), "DejaVu Sans");
    EXPECT_EQ(system->GetSize(), 12);
    VRefPtr<VFont> documents(VFontMgr::RetainStdFont(STDF_APPLICATION), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->GetName().ToUTF8(), "DejaVu Serif");
    EXPECT_EQ(VFontMgr::RetainStdFont(StdFont(7)), nullptr);
}

TEST(Fonts, DerivedFontsChangeOnlyWhatIsAsked)
{
    VRefPtr<VFont> plain(VFontMgr::RetainFont(VString("DejaVu Sans"), KFS_NORMAL, 10, 0), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetDPI(), 72);
    VRefPtr<VFont> bold(plain->DeriveFontFace(KFS_BOLD | KFS_UNDERLINE), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->GetName().ToUTF8(), "DejaVu Sans");
    EXPECT_EQ(bold->GetSize(), 10);
    EXPECT_EQ(bold->GetFace(), KFS_BOLD | KFS_UNDERLINE);
    EXPECT_EQ(FileName(*bold), "DejaVuSans-Bold.ttf");
    VRefPtr<VFont> larger(plain->DeriveFontSize(18, 144), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->GetSize(), 18);
    EXPECT_EQ(larger->GetPixelSize(), 36);
    EXPECT_EQ(larger->GetFace(), KFS_NORMAL);
    // Nothing to draw with: no name, or a size that is not positive.
    EXPECT_EQ(VFontMgr::RetainFont(VString(), KFS_NORMAL, 12), nullptr);
    EXPECT_EQ(VFontMgr::RetainFont(VString("DejaVu Sans"), KFS_NORMAL, 0), nullptr);
    EXPECT_EQ(plain->DeriveFontSize(-3, 72), nullptr);
}

}  // namespace
