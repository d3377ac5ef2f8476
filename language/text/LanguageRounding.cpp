// Rounding, the super-global marker and key names.
#include "language/text/LanguageRounding.h"

#include <cfenv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/strings/VString.h"

namespace {

constexpr qov::UniChar kLozenge = 0x25CA;
constexpr uint8_t kLegacyLozenge = 215;

std::mutex sSuperGlobalMutex;
qov::VString& SuperGlobalSymbol()
{
    static qov::VString sSymbol;
    return sSymbol;
}

struct SpecialKey {
    const char* name;      // bracketed name
    int32_t keyCode;
    int32_t glyph;
    const char* glyphName; // plain name, or null
    int32_t displayText;   // item of string list 9000, 0 for none
};

const SpecialKey kSpecialKeys[] = {
    {"[Backspace]", 8, 23, "Backspace", 33},      {"[Tab]", 9, 2, "tab", 30},
    {"[Return]", 13, 11, "Return", 37},           {"[Esc]", 27, 27, "Esc", 35},
    {"[Page up]", 33, 98, "Page up", 24},         {"[Page down]", 34, 107, "Page down", 25},
    {"[End]", 35, 105, "End", 23},                {"[Home]", 36, 102, "Home", 22},
    {"[left arrow]", 37, 100, "left arrow", 26},  {"[up arrow]", 38, 104, "up arrow", 28},
    {"[right arrow]", 39, 101, "right arrow", 27}, {"[down arrow]", 40, 106, "down arrow", 29},
    {"[Enter]", 43, 4, "Enter", 34},              {"[Del]", 46, 10, "Del", 21},
    {"[Help]", 47, 103, "Help", 20},
    {"[F1]", 112, 111, "F1", 5},    {"[F2]", 113, 112, "F2", 6},    {"[F3]", 114, 113, "F3", 7},
    {"[F4]", 115, 114, "F4", 8},    {"[F5]", 116, 115, "F5", 9},    {"[F6]", 117, 116, "F6", 10},
    {"[F7]", 118, 117, "F7", 11},   {"[F8]", 119, 118, "F8", 12},   {"[F9]", 120, 119, "F9", 13},
    {"[F10]", 121, 120, "F10", 14}, {"[F11]", 122, 121, "F11", 15}, {"[F12]", 123, 122, "F12", 16},
    {"[F13]", 124, 0, nullptr, 0},  {"[F14]", 125, 0, nullptr, 0},  {"[F15]", 126, 0, nullptr, 0},
};

// Display texts (string list 9000) of key codes that have no bracketed name.
constexpr int32_t kKeyStringList = 9000;
const std::pair<int32_t, int32_t> kOtherKeyTexts[] = {{3, 18}, {19, 19}, {32, 31}, {42, 17}};
// Display texts of plain keys whose character is a control character or the space.
const std::pair<qov::UniChar, int32_t> kCharacterKeyTexts[] = {
    {3, 34}, {8, 37}, {13, 37}, {9, 30}, {27, 35}, {28, 26}, {29, 27}, {30, 28}, {31, 29}, {32, 31}};

const SpecialKey* FindKeyByName(const qov::VString& text)
{
    for (const SpecialKey& key : kSpecialKeys) {
        if (text.EqualToString(qov::VString(key.name), false))
            return &key;
    }
    return nullptr;
}

}  // namespace

int32_t Num2Longint(double x)
{
    return int32_t(std::lround(x));
}

int16_t Num2Integer(double x)
{
    return int16_t(uint16_t(uint32_t(Num2Longint(x)) & 0xFFFF));
}

double Rint(double x)
{
    return std::rint(x);
}

double XpwrY(double x, double y)
{
    return std::pow(x, y);
}

void SetRound(int16_t code)
{
    static const int kModes[4] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    if (code >= 0 && code < 4)
        std::fesetround(kModes[code]);
}

void InitSuperGlobalSymbol(const uint8_t* legacyString)
{
    qov::VString symbol;
    MacStringToVString(legacyString + 1, legacyString[0], symbol);
    std::lock_guard<std::mutex> lock(sSuperGlobalMutex);
    SuperGlobalSymbol() = symbol;
}

void InsertSuperGlobalSymbol(qov::VString& name)
{
    name.Insert(SuperGlobalSymbol(), 1);
}

bool IsSuperGlobal(const qov::VString& name)
{
    const qov::VString& symbol = SuperGlobalSymbol();
    const qov::VIndex length = symbol.GetLength();
    if (length < 1 || length > 2 || length >= name.GetLength())
        return false;
    for (qov::VIndex i = 1; i <= length; ++i) {
        if (name.GetUniChar(i) != symbol.GetUniChar(i))
            return false;
    }
    return true;
}

void ReformatSuperGlobal(qov::VString& name)
{
    if (name.GetLength() >= 2 && name.GetUniChar(1) == kLozenge) {
        name.Remove(1, 1);
        InsertSuperGlobalSymbol(name);
    }
}

void ReformatSuperGlobal(uint8_t* legacyString)
{
    if (legacyString[0] < 1 || legacyString[1] != kLegacyLozenge)
        return;
    uint8_t marker[256];
    VStringToMacPString(SuperGlobalSymbol(), marker, sizeof marker);
    uint8_t result[256];
    const int rest = legacyString[0] - 1;
    const int markerLength = marker[0];
    const int total = std::min(255, markerLength + rest);
    std::memcpy(result + 1, marker + 1, size_t(markerLength));
    std::memcpy(result + 1 + markerLength, legacyString + 2, size_t(total - markerLength));
    result[0] = uint8_t(total);
    std::memcpy(legacyString, result, size_t(total) + 1);
}

bool RemoveLozengeFromVariableName(qov::VString& name)
{
    if (name.GetLength() >= 2 && name.GetUniChar(1) == kLozenge) {
        name.Remove(1, 1);
        return true;
    }
    if (name.GetLength() >= 3 && name.GetUniChar(1) == u'<' && name.GetUniChar(2) == u'>') {
        name.Remove(1, 2);
        return true;
    }
    return false;
}

bool IsNavigationKey(const qov::VString& text)
{
    return FindKeyByName(text) != nullptr;
}

bool IsNavigationKeyCode(int32_t keyCode)
{
    qov::VString text;
    KeyCodeToVString(keyCode, text);
    return IsNavigationKey(text);
}

void KeyCodeToVString(int32_t keyCode, qov::VString& text)
{
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.keyCode == keyCode) {
            text = key.name;
            return;
        }
    }
}

int32_t VStringToKeyCode(const qov::VString& text)
{
    const SpecialKey* key = FindKeyByName(text);
    return key ? key->keyCode : 0;
}

void KeyString(qov::VString& text, const qov::VString* keyText, int32_t keyCode, bool)
{
    if (keyCode != 0) {
        int32_t item = 0;
        for (const SpecialKey& key : kSpecialKeys)
            if (key.keyCode == keyCode)
                item = key.displayText;
        for (const auto& [code, textItem] : kOtherKeyTexts)
            if (code == keyCode)
                item = textItem;
        if (item != 0)
            gs(text, kKeyStringList, item);
        return;
    }
    if (keyText == nullptr || keyText->IsEmpty()) {
        text.Clear();
        return;
    }
    // The named characters are looked up by the whole character: a character beyond Latin-1
    // whose low byte happens to be a control code is an ordinary key.
    const qov::UniChar first = keyText->GetUniChar(1);
    for (const auto& [character, item] : kCharacterKeyTexts) {
        if (character == first) {
            gs(text, kKeyStringList, item);
            return;
        }
    }
    if (first < 32) {
        text.AppendChar('\\');
        text.AppendLong(first);
        return;
    }
    text = *keyText;
    if (first >= u'a' && first <= u'z')
        text.ToUpperCase();
}

int32_t GetPlatformMenuCommandChar(const qov::VString& text, bool)
{
    if (const SpecialKey* key = FindKeyByName(text))
        return key->glyph;
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.glyphName != nullptr && text.EqualToString(qov::VString(key.glyphName), false))
            return key.glyph;
    }
    return 0;
}
