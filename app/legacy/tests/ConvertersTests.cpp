// Values, arrays, errors and pictures between the two toolboxes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/legacy/VZqPictureContainer.h"
#include "app/legacy/ZqLegacyConverters.h"
#include "app/legacy/tests/LegacyTestSupport.h"
#include "language/values/CVToVValueKinds.h"
#include "pelm/PelmArrays.h"
#include "pelm/PelmStream.h"
#include "pelm/PelmValues.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VArrayValue.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"

using namespace qov;

namespace {

TEST(LegacyConverters, HoursAndDurations)
{
    std::unique_ptr<VValueSingle> duration(VValueToVValue(pelm::VHour(90)));
    ASSERT_EQ(duration->GetValueKind(), VK_DURATION);
    EXPECT_EQ(static_cast<VDuration&>(*duration).ConvertToMilliseconds(), 90000);

    struct Case {
        sLONG8 ms;
        int32_t seconds;
    } cases[] = {{-1500, -1}, {1999, 1}, {-999, 0}, {90000, 90}};
    for (const Case& c : cases) {
        std::unique_ptr<pelm::VValue> hour(VValueToVValue(VDuration(c.ms), false));
        ASSERT_EQ(hour->GetValueKind(), pelm::VK_HOUR);
        EXPECT_EQ(static_cast<pelm::VHour&>(*hour).Get(), c.seconds) << c.ms;
    }
}

TEST(LegacyConverters, DatesBothWays)
{
    std::unique_ptr<VValueSingle> time(VValueToVValue(pelm::VDate(29, 2, 2016)));
    ASSERT_EQ(time->GetValueKind(), VK_TIME);
    VTime expected;
    expected.FromUTCTime(2016, 2, 29);
    EXPECT_EQ(static_cast<VTime&>(*time).GetMilliseconds(), expected.GetMilliseconds());

    std::unique_ptr<pelm::VValue> date(VValueToVValue(*time, false));
    const pelm::DateBlock& block = static_cast<pelm::VDate&>(*date).GetDate();
    EXPECT_EQ(block.day, 29);
    EXPECT_EQ(block.month, 2);
    EXPECT_EQ(block.year, 2016);

    VTime null;
    null.SetNull(true);
    std::unique_ptr<pelm::VValue> noDate(VValueToVValue(null, false));
    EXPECT_EQ(static_cast<pelm::VDate&>(*noDate).GetDate().year, 0);
}

TEST(LegacyConverters, SingleValuesByKind)
{
    pelm::VString roman;
    roman.FromBytes("caf\x8E");   // Mac Roman e acute
    std::unique_ptr<VValueSingle> text(VValueToVValue(roman));
    EXPECT_EQ(static_cast<VString&>(*text).ToUTF8(), "caf\xC3\xA9");

    std::unique_ptr<pelm::VValue> back(VValueToVValue(*text, false));
    ASSERT_EQ(back->GetValueKind(), pelm::VK_STRING);
    EXPECT_EQ(static_cast<pelm::VString&>(*back).GetCharSet(), pelm::kCharSetUnicode);
    EXPECT_EQ(static_cast<pelm::VString&>(*back).GetUnicode(), u"caf\u00E9");

    pelm::VString target;
    target.FromCString("old");
    VStringToVString(VString(), target);
    EXPECT_TRUE(target.IsEmpty());

    std::unique_ptr<VValueSingle> blob(VValueToVValue(pelm::VBlob("\x01\x02\x03", 3)));
    ASSERT_EQ(blob->GetValueKind(), VK_BLOB);
    EXPECT_EQ(static_cast<VBlob&>(*blob).GetSize(), 3u);

    std::unique_ptr<VValueSingle> word(VValueToVValue(pelm::VWord(-7)));
    EXPECT_EQ(word->GetValueKind(), VK_WORD);
    EXPECT_EQ(word->GetLong(), -7);
    std::unique_ptr<VValueSingle> long8(VValueToVValue(pelm::VLong8(int64_t(1) << 40)));
    EXPECT_EQ(long8->GetLong8(), int64_t(1) << 40);
    std::unique_ptr<pelm::VValue> real(VValueToVValue(VFloat(2.5f), false));
    EXPECT_EQ(static_cast<pelm::VReal&>(*real).Get(), 2.5);

    // Kinds without a counterpart give nothing.
    EXPECT_EQ(VValueToVValue(pelm::VArrayLong()), nullptr);
    EXPECT_EQ(VValueToVValue(VUUID(), false), nullptr);
    EXPECT_EQ(VValueToVValue(VZqPictureValue(), false), nullptr);   // a null picture
}

TEST(LegacyConverters, ArraysAppendOrReplace)
{
    pelm::VArrayLong source;
    source.Append(1);
    source.Append(2);
    VArrayLong target;
    target.AppendLong(9);
    VArrayToVArray(source, target, true);
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetLong(1), 9);
    EXPECT_EQ(target.GetLong(3), 2);
    VArrayToVArray(source, target, false);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetLong(1), 1);

    VArrayString texts;
    texts.AppendString(VString("a"));
    texts.AppendString(VString("\xC3\xA9"));
    pelm::VArrayString legacy;
    VArrayToVArray(texts, legacy, false);
    ASSERT_EQ(legacy.GetCount(), 2);
    VArrayString back;
    VArrayToVArray(legacy, back, false);
    VString second;
    back.GetString(second, 2);
    EXPECT_EQ(second.ToUTF8(), "\xC3\xA9");

    VArrayWord words;
    words.AppendWord(-3);
    pelm::VArrayWord legacyWords;
    legacyWords.Append(5);
    VArrayToVArray(words, legacyWords, true);
    ASSERT_EQ(legacyWords.GetCount(), 2);
    EXPECT_EQ(*legacyWords.GetNth(2), -3);
}

TEST(LegacyConverters, ErrorNumbers)
{
    struct Case {
        VError error;
        int64_t legacy;
    } cases[] = {
        {VE_OK, 0},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 200), 200},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 203), 214},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 204), 213},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 205), 208},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 206), 218},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 207), -1},
        {MAKE_VERROR(kCOMPONENT_TOOLBOX, 199), -1},
        {MAKE_VERROR(FourCC("dbzq"), 203), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VErrorToVError(c.error), c.legacy) << ERRCODE_FROM_VERROR(c.error);
}

VPicture PictureOf(const char* inBytes)
{
    std::unique_ptr<VPicture> picture(VPicture::EncapsulateBlob(inBytes, std::strlen(inBytes)));
    return *picture;
}

TEST(LegacyPictureContainer, DrawingSettings)
{
    VPicture picture = PictureOf("\x89PNG-bytes");
    VPictureDrawSettings settings;
    settings.fFrameNumber = 3;
    picture.SetDrawingSettings(settings);
    VZqPictureContainer container(picture, 0);
    EXPECT_EQ(container.GetFrameNumber(), 3);
    EXPECT_EQ(container.GetSize(), 10);

    container.SetAlphaBlend(150);
    EXPECT_EQ(container.GetDrawingMode(), pelm::kDrawAlphaBlend);
    EXPECT_EQ(container.GetAlpha(), 100);
    container.SetAlphaBlend(40);
    EXPECT_EQ(container.GetAlpha(), 40);
    container.SetTransparentColor(0xAA123456);
    EXPECT_EQ(container.GetDrawingMode(), pelm::kDrawTransparentColor);
    EXPECT_EQ(container.GetTransparentColor(), 0x123456FFu);
    container.SetOpaque();
    EXPECT_EQ(container.GetDrawingMode(), pelm::kDrawOpaque);

    container.SetOrigin(5, 7);
    int32_t x = 0, y = 0;
    container.GetOrigin(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(container.GetDrawingMatrix().GetTranslateX(), -5);
    EXPECT_EQ(container.GetDrawingMatrix().GetTranslateY(), -7);

    // Clones share the picture and copy the settings; pictures never compare.
    std::unique_ptr<pelm::VValue> clone(container.Clone());
    auto& copy = static_cast<VZqPictureContainer&>(*clone);
    EXPECT_EQ(copy.GetPicture().GetData(), picture.GetData());
    EXPECT_EQ(copy.GetDrawingMatrix().GetTranslateX(), -5);
    EXPECT_EQ(container.CompareTo(copy), -1000);
    EXPECT_FALSE(container.CanBeEvaluated());
    EXPECT_EQ(container.GetPicHandle(), nullptr);

    VZqPictureContainer other(PictureOf("other"), 0);
    other.FromValue(pelm::VLong(3));   // ignored
    EXPECT_EQ(other.GetSize(), 5);
    other.FromValue(container);
    EXPECT_EQ(other.GetPicture().GetData(), picture.GetData());
}

TEST(LegacyPictureContainer, ToolboxPictureBecomesAContainer)
{
    VZqPictureValue value(PictureOf("GIF89a"));
    std::unique_ptr<pelm::VValue> legacy(VValueToVValue(value, true));
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->GetValueKind(), pelm::VK_PICTURE_CONTAINER);
}

TEST(LegacyGolden, PictureContainerStream)
{
    VZqPictureContainer container(PictureOf("\x89PNG\r\n\x1A\n-fixture"), 0);
    container.SetAlphaBlend(50);
    pelm::VMemoryStream stream;
    ASSERT_EQ(container.WriteToStream(&stream), 0);
    const auto& bytes = stream.GetBytes();
    LegacyCheckGolden("picture_container.bin", std::vector<char>(bytes.begin(), bytes.end()));

    stream.Rewind();
    VZqPictureContainer read(static_cast<const VPicture*>(nullptr), 0);
    ASSERT_EQ(read.ReadFromStream(&stream), 0);
    EXPECT_TRUE(read.GetPicture().IsEqual(container.GetPicture()));
    EXPECT_EQ(read.GetDrawingMode(), pelm::kDrawOpaque);   // settings are not streamed

    // A cut stream, a length no memory holds and a picture with no blob form.
    pelm::VMemoryStream cut(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(read.ReadFromStream(&cut), pelm::kPelmEndOfStream);
    int32_t huge = -5;
    pelm::VMemoryStream negative(&huge, sizeof(huge));
    EXPECT_EQ(read.ReadFromStream(&negative), pelm::kPelmMemFull);

    VPicture first = PictureOf("a"), second = PictureOf("b");
    VPicture meta;
    VRefPtr<VPictureData> data(new VPictureData_Meta(first, second, 1), false);
    meta.SetData(data.Get());
    VZqPictureContainer arranged(meta, 0);
    pelm::VMemoryStream unwritten;
    EXPECT_EQ(arranged.WriteToStream(&unwritten), VZqPictureContainer::kErrCannotSave);
    EXPECT_TRUE(unwritten.GetBytes().empty());

    // The null picture streams as length 0 and reads back null.
    VZqPictureContainer empty(static_cast<const VPicture*>(nullptr), 0);
    pelm::VMemoryStream emptyStream;
    ASSERT_EQ(empty.WriteToStream(&emptyStream), 0);
    EXPECT_EQ(emptyStream.GetBytes().size(), 4u);
}

}  // namespace
