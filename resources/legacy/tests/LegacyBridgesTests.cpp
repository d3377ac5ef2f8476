// The legacy bridges: conversions both ways, key messages, ASCII search, handle streams and
// BLOBs, Base64, resource maps of files and classic font names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/tests/PictureCodecTestSupport.h"
#include "resources/legacy/LegacyBridges.h"
#include "resources/legacy/VMacHandleStream.h"
#include "resources/legacy/VOldFontUtils.h"

using qov::VString;

namespace {

Handle HandleOf(const std::string& bytes)
{
    Handle h = nouvhandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::string BytesOf(Handle h)
{
    return std::string(*h, size_t(GetHandleSize(h)));
}

TEST(LegacyBridges, ASCIIComparisonAndSearch)
{
    const struct {
        const char* pattern;
        const char* text;
        int32_t position;
    } searches[] = {
        {"ab", "xAB", 2}, {"", "xyz", 1}, {"", "", 1}, {"abc", "ab", 0}, {"aab", "aaab", 2},
        {"ABAB", "abaabababx", 4}, {"q", "abc", 0}, {"\xc3\xa9", "\xc3\x89", 0},   // only A to Z fold
    };
    for (const auto& s : searches) {
        const VString pattern(s.pattern), text(s.text);
        EXPECT_EQ(FindASCIIString(pattern, text), s.position) << s.pattern << " in " << s.text;
        EXPECT_EQ(FindASCIIString(s.pattern, text), s.position) << s.pattern << " in " << s.text;
        EXPECT_EQ(FindASCIIString(s.pattern, text.GetCPointer()), s.position) << s.pattern << " in " << s.text;
    }
    EXPECT_FALSE(EqualASCIIString(VString(), VString()));
    EXPECT_TRUE(EqualASCIIString(VString("Hello"), VString("hELLO")));
    EXPECT_TRUE(EqualASCIIString(VString("Hello"), "HELLO"));
    EXPECT_FALSE(EqualASCIIString(VString("Hello"), "Hell"));
    EXPECT_TRUE(EqualASCIIString(VString("Zq").GetCPointer(), "zQ"));
}

TEST(LegacyBridges, KeyMessagesAndModifiers)
{
    auto message = [](qov::KeyCode key, const char* text, const char* second = "", bool useSecond = false) {
        qov::VKeyEvent event;
        event.fKeyCode = key;
        event.fText = VString(text);
        event.fSecondText = VString(second);
        return GetKeyEventMacMessage(event, nullptr, useSecond);
    };
    EXPECT_EQ(message(0, "a"), 0x0061u);
    EXPECT_EQ(message(0, "Z"), 0x065Au);
    EXPECT_EQ(message(0, "5"), 0x1735u);
    EXPECT_EQ(message(0, "{"), 0x007Bu);             // outside 32 to 122: the character alone
    EXPECT_EQ(message(0, ""), 0u);
    EXPECT_EQ(message(0, "", "s", true), 0x0173u);   // the second text when the first is empty
    EXPECT_EQ(message(0, "", "s", false), 0u);
    EXPECT_EQ(message(qov::KC_RETURN, "x"), 0x240Du);
    EXPECT_EQ(message(qov::KC_F1, ""), 0x7A10u);
    EXPECT_EQ(message(qov::KC_F12, ""), 0x6F10u);

    EXPECT_EQ(KeyModifiersToMacModifiers(qov::KM_COMMAND | qov::KM_CONTROL), cmdKey | controlKey);
    EXPECT_EQ(MacModifiersToKeyModifiers(shiftKey | optionKey), qov::KM_SHIFT | qov::KM_OPTION);
    EXPECT_EQ(GetNonToggleKeyModifiers(0x1F), qov::KeyModifiers(0x1B));
    EXPECT_EQ(GetMouseEventMacModifiers(qov::VMouseEvent{qov::KM_SHIFT, true}), shiftKey | controlKey);
    qov::VKeyEvent typed;
    typed.fModifiers = qov::KM_COMMAND | qov::KM_SHIFT | qov::KM_CONTROL | qov::KM_NUMPAD;
    EXPECT_EQ(GetKeyEventMacModifiers(typed), cmdKey | shiftKey | controlKey);
    typed.fTextInput = true;
    EXPECT_EQ(GetKeyEventMacModifiers(typed), shiftKey);   // command and control dropped
}

TEST(LegacyBridges, StylesJustificationsRectanglesColours)
{
    for (unsigned s = 0; s < 0x80; ++s)
        EXPECT_EQ(VFontFaceToStyle(StyleToFontFace(uint8_t(s))), s);
    EXPECT_EQ(StyleToFontFace(0x01), qov::KFS_BOLD);
    EXPECT_EQ(VFontFaceToStyle(qov::KFS_OUTLINE), 0x08);

    const std::pair<int16_t, qov::eStyleJust> codes[] = {{8, 0}, {9, 2}, {10, 0}, {11, 1}};
    for (const auto& [code, justification] : codes)
        EXPECT_EQ(ObjTextJustToQOVJustification(code, false), justification) << code;
    EXPECT_EQ(ObjTextJustToQOVJustification(3, false), qov::JST_Mixed);
    EXPECT_EQ(ObjTextJustToQOVJustification(3, true), qov::JST_Default);
    SetLegacyDefaultLayoutRToL([] { return true; });
    EXPECT_EQ(ObjTextJustToQOVJustification(3, true), qov::JST_Right);
    SetLegacyDefaultLayoutRToL(nullptr);
    const int16_t aligns[] = {7, 0, 2, 1, 7, 3, 7, 7};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(JustificationToAlign(j), aligns[j]) << j;

    Rect r{};
    VRectToMacRect(qov::VRect(1.5, 2.25, 10, 3.5), r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 6);
    qov::VRect back;
    MacRectToVRect(r, back);
    EXPECT_EQ(back, qov::VRect(1, 2, 11, 4));

    RGBColor rgb{};
    VColorToRGBColor(qov::VColor(0x12, 0xAB, 0xFF, 7), rgb);
    qov::VColor color;
    RGBColorToVColor(rgb, color);
    EXPECT_EQ(color, qov::VColor(0x12, 0xAB, 0xFF, 255));
}

TEST(LegacyBridges, HandleStreamGrowsByHalfAndShrinksOnClose)
{
    VMacHandleStream stream;
    ASSERT_EQ(stream.OpenWriting(), qov::VE_OK);
    EXPECT_EQ(GetHandleSize(stream.GetHandle()), 256);
    const std::string bytes(300, 'x');
    ASSERT_EQ(stream.PutData(bytes.data(), bytes.size()), qov::VE_OK);
    EXPECT_EQ(GetHandleSize(stream.GetHandle()), 464);
    ASSERT_EQ(stream.CloseWriting(), qov::VE_OK);
    EXPECT_EQ(GetHandleSize(stream.GetHandle()), 300);

    Handle handle = stream.ForgetHandle();
    VMacHandleStream reader(handle);
    ASSERT_EQ(reader.OpenReading(), qov::VE_OK);
    char buffer[400];
    qov::VSize length = sizeof buffer;
    EXPECT_NE(reader.GetData(buffer, &length), qov::VE_OK);   // ran past the end
    EXPECT_EQ(length, 300u);

    VMacHandleStream none;
    EXPECT_EQ(none.OpenReading(), qov::VE_STREAM_CANNOT_FIND_SOURCE);
}

TEST(LegacyBridges, BlobInAHandle)
{
    VBlobWithMacHandle blob;
    EXPECT_EQ(blob.PutData("abc", 3, 2), qov::VE_OK);
    EXPECT_EQ(blob.GetSize(), 5u);
    char out[8] = {};
    qov::VSize copied = 0;
    EXPECT_EQ(blob.GetData(out, 8, 2, &copied), qov::VE_STREAM_CANNOT_READ);
    EXPECT_EQ(copied, 3u);
    EXPECT_EQ(std::string(out, 3), "abc");

    std::vector<char> flat(blob.GetSpace());
    EXPECT_EQ(blob.WriteToPtr(flat.data()), flat.data() + flat.size());
    VBlobWithMacHandle loaded;
    loaded.LoadFromPtr(flat.data());
    EXPECT_EQ(BytesOf(loaded.GetHandle()), BytesOf(blob.GetHandle()));

    VBlobWithMacHandle copy(blob);
    EXPECT_NE(copy.GetHandle(), blob.GetHandle());
    EXPECT_EQ(BytesOf(copy.GetHandle()), BytesOf(blob.GetHandle()));
}

TEST(LegacyBridges, PicturesFromBlobs)
{
    // A PNG as libpng writes it, kept in a handle BLOB: the picture holds its pixels and saves back
    // to the same bytes.
    const std::vector<uint8_t> pixels = pictest::GradientPixels(6, 4);
    const std::vector<uint8_t> png = pictest::EncodePNG(6, 4, pixels);
    ASSERT_FALSE(png.empty());
    VBlobWithMacHandle blob;
    ASSERT_EQ(blob.PutData(png.data(), png.size(), 0), qov::VE_OK);
    std::unique_ptr<qov::VPicture> picture(CreateVPictureFromVBlob(&blob));
    ASSERT_TRUE(picture);
    auto* data = dynamic_cast<qov::VPictureData_Bitmap*>(picture->GetData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetWidth(), 6u);
    EXPECT_EQ(data->GetHeight(), 4u);
    EXPECT_EQ(data->GetPixels(), pixels);
    qov::VBlobWithPtr saved;
    ASSERT_EQ(picture->SaveToBlob(saved), qov::VE_OK);
    std::vector<uint8_t> savedBytes(saved.GetSize());
    saved.GetData(savedBytes.data(), savedBytes.size());
    EXPECT_EQ(savedBytes, png);

    const std::vector<uint8_t> jpeg = pictest::EncodeJPEG(10, 3, 0, 0, 255);
    qov::VBlobWithPtr jpegBlob(jpeg.data(), jpeg.size());
    picture.reset(CreateVPictureFromVBlob(&jpegBlob));
    ASSERT_TRUE(picture);
    data = dynamic_cast<qov::VPictureData_Bitmap*>(picture->GetData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetMimeType().ToUTF8(), "image/jpeg");
    EXPECT_EQ(data->GetWidth(), 10u);

    // Nothing, nothing inside, bytes no codec reads, a cut picture: no picture.
    EXPECT_EQ(CreateVPictureFromVBlob(nullptr), nullptr);
    VBlobWithMacHandle empty;
    EXPECT_EQ(CreateVPictureFromVBlob(&empty), nullptr);
    qov::VBlobWithPtr text("not a picture", 13);
    EXPECT_EQ(CreateVPictureFromVBlob(&text), nullptr);
    qov::VBlobWithPtr cut(png.data(), png.size() - 20);
    EXPECT_EQ(CreateVPictureFromVBlob(&cut), nullptr);
}

TEST(LegacyBridges, StringOrBlob)
{
    qov::VRefPtr<VStringOrBlob> holder(new VStringOrBlob, false);
    holder->SetString(VString("e\xcc\x81"));   // e and a combining acute: composed
    VString text;
    holder->GetString(text);
    EXPECT_EQ(text.GetLength(), 1);
    Handle data = HandleOf("bytes");
    holder->SetBlob(data);
    EXPECT_FALSE(holder->IsString());
    Handle held = nullptr;
    holder->GetBlob(held);
    EXPECT_NE(held, data);
    VString unchanged("kept");
    holder->GetString(unchanged);
    EXPECT_EQ(unchanged.ToUTF8(), "kept");
    Handle grabbed = nouvhandle(1);
    holder->GrabBlob(grabbed);
    EXPECT_EQ(BytesOf(grabbed), "bytes");
    EXPECT_TRUE(holder->IsString());
    effhandle(&grabbed);
    effhandle(&data);
}

TEST(LegacyBridges, Base64OfHandles)
{
    Handle data = HandleOf(std::string("\x00\xff hello", 8));
    Handle text = Base64Encode(data, false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(BytesOf(text), "AP8gaGVsbG8=");
    Handle decoded = Base64Decode(text);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(BytesOf(decoded), BytesOf(data));
    Handle empty = Base64Encode(nullptr, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetHandleSize(empty), 0);
    Handle bad = HandleOf("*not base64*");
    EXPECT_EQ(Base64Decode(bad), nullptr);
    for (Handle* h : {&data, &text, &decoded, &empty, &bad})
        effhandle(h);
}

TEST(LegacyBridges, ResourceMapsInTheDataFork)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "zq-fork-test").string();
    std::filesystem::create_directories(folder);
    qov::VRefPtr<qov::VFile> file(new qov::VFile(VString((folder + "/fork.rsrc").c_str()), qov::FPS_POSIX), false);
    int16_t ref = 0;
    bool alreadyOpen = true;
    EXPECT_EQ(OpenVFileResourceFork(nullptr, fsRdPerm, &ref, &alreadyOpen), mapReadErr);
    EXPECT_EQ(OpenVFileResourceFork(file.Get(), fsRdPerm, &ref, &alreadyOpen), fnfErr);
    EXPECT_EQ(ref, -1);
    EXPECT_EQ(CreateVFileResourceFork(nullptr, false), 0);
    EXPECT_EQ(CreateVFileResourceFork(file.Get(), false), 0);
    EXPECT_EQ(OpenVFileResourceFork(file.Get(), fsRdWrPerm, &ref, &alreadyOpen), 0);
    EXPECT_NE(ref, -1);
    EXPECT_FALSE(alreadyOpen);
    int16_t again = 0;
    EXPECT_EQ(OpenVFileResourceFork(file.Get(), fsCurPerm, &again, &alreadyOpen), 0);
    EXPECT_EQ(again, ref);
    EXPECT_TRUE(alreadyOpen);
    CloseResFile(ref);
    std::filesystem::remove_all(folder);
}

TEST(LegacyBridges, ClassicFontNumbersAndNames)
{
    VOldFontUtils::Init();
    EXPECT_EQ(VOldFontUtils::GetQuickDrawFontNum(VString()), 0);
    EXPECT_EQ(VOldFontUtils::GetQuickDrawFontNum(VString("geneva")), 3);
    EXPECT_EQ(VOldFontUtils::GetQuickDrawFontNum(VString("Courier New")), 141);
    VString name;
    VOldFontUtils::GetQuickDrawFontName(3, 12, 0, name);
    EXPECT_TRUE(name.BeginsWith(VString("Geneva"))) << name.ToUTF8();
    VOldFontUtils::GetQuickDrawFontName(0, 12, 0, name);
    EXPECT_FALSE(name.IsEmpty());
    VOldFontUtils::GetQuickDrawFontName(9999, 12, 0, name);   // no classic font: the standard one
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_EQ(VOldFontUtils::AdjustTextFont(77), 77);
    VOldFontUtils::Deinit();
    EXPECT_EQ(VOldFontUtils::GetQuickDrawFontNum(VString("Geneva")), 0);
}

TEST(LegacyBridges, ApplicationStringFallback)
{
    VString text;
    GetApplicationResourceString(123456, 1, text, "fallback");
    EXPECT_EQ(text.ToUTF8(), "fallback");
}

}  // namespace

// fontconfig keeps its configuration, loaded at the first query, until the process ends; the
// sanitizer build must not fail on the library's own cache.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
