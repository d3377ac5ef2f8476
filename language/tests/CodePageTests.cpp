// Tests of the legacy code-page converter, legacy conversions and comparisons, rounding and names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestValues.h"
#include "language/text/LanguageRounding.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "language/values/LegacyCompare.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

std::vector<uint8_t> ToLegacy(const VUniToMacConverter& converter, const std::u16string& text, bool windows,
                              size_t room = 64)
{
    std::vector<uint8_t> out(room);
    const qov::UniChar* source = text.data();
    uint8_t* cursor = out.data();
    if (windows)
        converter.Uni2Ansi(source, cursor, out.data() + out.size(), int32_t(text.size()));
    else
        converter.Uni2Mac(source, cursor, out.data() + out.size(), int32_t(text.size()));
    out.resize(size_t(cursor - out.data()));
    return out;
}

std::u16string ToUnicode(const VUniToMacConverter& converter, const std::vector<uint8_t>& bytes)
{
    std::u16string out(bytes.size() + 1, u'\0');
    const uint8_t* source = bytes.data();
    qov::UniChar* cursor = out.data();
    converter.Mac2Uni(source, cursor, out.data() + out.size(), int32_t(bytes.size()));
    out.resize(size_t(cursor - out.data()));
    return out;
}

}  // namespace

TEST(CodePage, RomanTablesBothWays)
{
    VUniToMacConverter* roman = VUniToMacConverter::GetForScript(0);
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(ToLegacy(*roman, u"\u00e9", false), std::vector<uint8_t>{0x8E});  // é in the Mac code page
    EXPECT_EQ(ToLegacy(*roman, u"\u00e9", true), std::vector<uint8_t>{0xE9});   // and in windows-1252
    EXPECT_EQ(ToUnicode(*roman, {0x8E, 'a'}), u"\u00e9a");
    // Line and paragraph separators: CR in the legacy page, CR LF for Windows.
    EXPECT_EQ(ToLegacy(*roman, u"a\u2028b\u2029", false), (std::vector<uint8_t>{'a', 13, 'b', 13}));
    EXPECT_EQ(ToLegacy(*roman, u"a\u2028", true), (std::vector<uint8_t>{'a', 13, 10}));
    // Unmappable: "?"; U+0000 stays 0.
    EXPECT_EQ(ToLegacy(*roman, std::u16string(u"\u0e01") + u'\0', false), (std::vector<uint8_t>{'?', 0}));
    // A CR LF that does not fit stops the conversion before it.
    EXPECT_EQ(ToLegacy(*roman, u"a\u2028", true, 2), (std::vector<uint8_t>{'a'}));
}

TEST(CodePage, DoubleByteTables)
{
    VUniToMacConverter* japanese = VUniToMacConverter::GetForScript(1);
    ASSERT_NE(japanese, nullptr);
    const std::vector<uint8_t> nichi = ToLegacy(*japanese, u"a\u65e5", false);
    ASSERT_EQ(nichi.size(), 3u);
    EXPECT_EQ(nichi[0], 'a');
    EXPECT_EQ(ToUnicode(*japanese, nichi), u"a\u65e5");
    EXPECT_EQ(ToLegacy(*japanese, u"\u0e01", false), std::vector<uint8_t>{'?'});
    // One byte of room left: a two-byte character is not split, the cursor stays before it.
    EXPECT_EQ(ToLegacy(*japanese, u"a\u65e5", false, 2), std::vector<uint8_t>{'a'});
    // A lead byte at the very end is never read past.
    std::vector<uint8_t> cut(nichi.begin(), nichi.end() - 1);
    EXPECT_EQ(ToUnicode(*japanese, cut), u"a");
}

TEST(CodePage, MacFilesArePreferred)
{
    namespace fs = std::filesystem;
    const std::string generated = VConverterData::GetLanguageSupportFolder();
    const fs::path folder = fs::temp_directory_path() / ("zq_codepage_choice_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A Windows-only copy of the Roman file: its legacy-to-Unicode table is swapped for the
    // Windows one, so the two files give different answers for byte 0x8E.
    std::ifstream in(fs::path(generated) / "mac_roman.ucvt", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    std::vector<char> other = bytes;
    std::copy(bytes.begin() + 20, bytes.begin() + 24, other.begin() + 12);
    auto write = [&](const char* name, const std::vector<char>& data) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(data.data(), std::streamsize(data.size()));
    };
    write("aa_other.ucvt", other);
    write("mac_roman.ucvt", bytes);
    write("zz_other.ucvt", other);

    VConverterData::SetLanguageSupportFolder(folder.string());
    VUniToMacConverter* chosen = VUniToMacConverter::CreateWithScript(0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(ToUnicode(*chosen, {0x8E}), u"\u00e9");  // the "mac_" file, whatever the order
    chosen->Release();

    fs::remove(folder / "mac_roman.ucvt");
    chosen = VUniToMacConverter::CreateWithScript(0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(ToUnicode(*chosen, {0x8E}), u"\u017d");  // windows-1252 0x8E: the first candidate
    chosen->Release();

    EXPECT_EQ(VUniToMacConverter::CreateWithScript(99), nullptr);
    VConverterData::SetLanguageSupportFolder(generated);
    fs::remove_all(folder);
}

TEST(CodePage, StringConversionsKeepTheBounds)
{
    qov::VString text(u"\u00e9t\u00e9");
    uint8_t p[256];
    VStringToMacPString(text, p, sizeof p);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], 0x8E);
    VStringToMacPString(text, p, 3);  // at most size - 1 bytes
    EXPECT_EQ(p[0], 2);

    qov::VString back;
    EXPECT_TRUE(MacStringToVString(p + 1, p[0], back));
    EXPECT_EQ(back.ToU16String(), u"\u00e9t");

    Handle handle = nullptr;
    EXPECT_EQ(VStringToZqTextHandle(qov::VString(std::u16string(20000, u'\u00e9')), handle), 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetHandleSize(handle), 20000);
    effhandle(&handle);
    EXPECT_EQ(VStringToZqTextHandle(qov::VString(std::u16string(40000, u'x')), handle), 0);
    EXPECT_EQ(GetHandleSize(handle), 32000);
    effhandle(&handle);
    EXPECT_EQ(VStringToZqTextHandle(qov::VString(), handle), 0);
    EXPECT_EQ(handle, nullptr);
}

TEST(CodePage, LegacyComparisons)
{
    auto bytes = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
    EXPECT_EQ(CompareStringZq(bytes("Hello"), bytes("Hel@"), 5, 4, true), 0);
    EXPECT_EQ(CompareStringZq(bytes("hello"), bytes("HELLO"), 5, 5, true), 0);
    EXPECT_NE(CompareStringZq(bytes("hello"), bytes("HELLO"), 5, 5, false), 0);
    EXPECT_EQ(CompareStringZq(bytes("abc"), bytes("abd"), 3, 3, true), 2);
    EXPECT_EQ(CompareStringZq(bytes("abd"), bytes("abc"), 3, 3, true), 1);

    StCV none, at, text;
    none->typ = kCV_Text;
    none->text = ccrecord{0, nullptr};
    SetFixed(*at, "@", 10);
    SetText(*text, "abc");
    EXPECT_EQ(relquelq(*none, *at), 0);
    EXPECT_EQ(relquelq(*at, *none), 0);
    EXPECT_EQ(relquelq(*text, *none), 1);
    EXPECT_EQ(relquelq(*none, *text), 2);
    EXPECT_EQ(relquelq(*text, *at), 0);  // "@" alone matches anything
}

TEST(CodePage, TruncateNeverSplitsATwoByteCharacter)
{
    const uint8_t savedScriptManager = scriptmanager;
    VUniToMacConverter::SetApplicationScript(1);
    scriptmanager = 1;
    uint8_t p[256];
    ASSERT_EQ(VStringToMacPString(qov::VString(u"ab\u65e5\u65e5"), p, sizeof p), 0);
    ASSERT_EQ(p[0], 6);
    _truncate(p, 5);  // would cut the second character in half: it goes entirely
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(firstAsciiDoubleByteValue(p + 3, 2), (uint32_t(p[3]) << 8) | p[4]);
    EXPECT_EQ(firstAsciiDoubleByteValue(p + 1, 4), uint32_t('a'));

    // A 300-byte text into a short string: cut at 255 bytes without half a character.
    StCV text, target;
    std::string bytes;
    for (int i = 0; i < 150; ++i)
        bytes += std::string(reinterpret_cast<const char*>(p + 3), 2);
    SetText(*text, bytes);
    SetShort(*target, "");
    EXPECT_TRUE(copycv_adjustetype(*text, *target, false, true));
    EXPECT_EQ(target->str[0], 254);
    scriptmanager = 0;
    _truncate(p, 3);
    EXPECT_EQ(p[0], 3);  // byte-wise with a Roman system script
    scriptmanager = savedScriptManager;
    VUniToMacConverter::SetApplicationScript(-1);
}

TEST(Rounding, HalvesAwayFromZero)
{
    EXPECT_EQ(Num2Longint(2.5), 3);
    EXPECT_EQ(Num2Longint(-2.5), -3);
    EXPECT_EQ(Num2Longint(2.4), 2);
    EXPECT_EQ(Num2Integer(40000.4), -25536);
}

TEST(Names, SuperGlobalMarker)
{
    const uint8_t marker[] = {2, '<', '>'};
    InitSuperGlobalSymbol(marker);
    EXPECT_TRUE(IsSuperGlobal(qov::VString("<>a")));
    EXPECT_FALSE(IsSuperGlobal(qov::VString("<>")));
    EXPECT_FALSE(IsSuperGlobal(qov::VString("a<>")));

    qov::VString name(u"\u25CAx");
    ReformatSuperGlobal(name);
    EXPECT_EQ(name.ToUTF8(), "<>x");
    qov::VString lozenge(u"\u25CA");
    ReformatSuperGlobal(lozenge);
    EXPECT_EQ(lozenge.ToU16String(), u"\u25CA");

    uint8_t legacy[256] = {2, 215, 'y'};
    ReformatSuperGlobal(legacy);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(legacy + 1), legacy[0]), "<>y");

    qov::VString removed("<>abc");
    EXPECT_TRUE(RemoveLozengeFromVariableName(removed));
    EXPECT_EQ(removed.ToUTF8(), "abc");
    EXPECT_FALSE(RemoveLozengeFromVariableName(removed));
}

TEST(Names, SpecialKeys)
{
    EXPECT_EQ(VStringToKeyCode(qov::VString("[f5]")), 116);
    EXPECT_EQ(VStringToKeyCode(qov::VString("[F16]")), 0);
    EXPECT_EQ(GetPlatformMenuCommandChar(qov::VString("[Page up]")), 98);
    EXPECT_EQ(GetPlatformMenuCommandChar(qov::VString("Page up")), 98);
    EXPECT_EQ(GetPlatformMenuCommandChar(qov::VString("[F13]")), 0);
    EXPECT_TRUE(IsNavigationKeyCode(124));
    qov::VString text("unchanged");
    KeyCodeToVString(200, text);
    EXPECT_EQ(text.ToUTF8(), "unchanged");
    KeyCodeToVString(13, text);
    EXPECT_EQ(text.ToUTF8(), "[Return]");
}

namespace {
// String list 9000 as the localization gives it: "key<n>" for item n.
class KeyStringLocalizer : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, qov::VString& out) override
    {
        if (list != 9000 || item < 5 || item > 37)
            return false;
        out = ("key" + std::to_string(item)).c_str();
        return true;
    }
    bool LocalizeKey(const qov::VString&, qov::VString&) override { return false; }
};
}  // namespace

TEST(Names, ShortcutDisplayTexts)
{
    KeyStringLocalizer localizer;
    SetZqStringLocalizer(&localizer);
    struct Case {
        const char16_t* keyText;  // null for none
        int32_t keyCode;
        const char* before;
        const char* after;
    } cases[] = {
        {nullptr, 112, "", "key5"},            // F1
        {nullptr, 13, "", "key37"},            // Return
        {nullptr, 42, "", "key17"},            // a code with a text but no bracketed name
        {nullptr, 124, "kept", "kept"},        // F13: no text
        {nullptr, 200, "kept", "kept"},
        {nullptr, 0, "kept", ""},
        {u"", 0, "kept", ""},
        {u"a", 0, "", "A"},
        {u"\u00e9", 0, "", "\xC3\xA9"},        // not a to z: as it is
        {u"7", 0, "", "7"},
        {u"\x1B", 0, "", "key35"},             // escape
        {u" ", 0, "", "key31"},
        {u"\x05", 0, "x", "x\\5"},             // other control characters append their code
        {u"\u010D", 0, "", "\xC4\x8D"},        // low byte 13, yet not Return
    };
    for (const Case& c : cases) {
        qov::VString text(c.before);
        qov::VString key;
        if (c.keyText != nullptr)
            key = qov::VString(c.keyText);
        KeyString(text, c.keyText != nullptr ? &key : nullptr, c.keyCode);
        EXPECT_EQ(text.ToUTF8(), c.after) << c.keyCode << " " << c.before;
    }
    SetZqStringLocalizer(nullptr);
}
