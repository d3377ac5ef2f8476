// Localized strings through the application's localizer, and the legacy colours of forms.
#include "language/text/LegacyInterface.h"

#include <atomic>

#include "language/text/LegacyCodePage.h"

namespace {

std::atomic<IZqStringLocalizer*> sLegacyInterfaceLocalizer{nullptr};
std::atomic<int16_t> sLegacyInterfaceWindowHeight{0};

// The fixed colours 0 to 7 of forms, as red, green, blue.
const uint8_t kLegacyInterfaceOldColors[8][3] = {
    {0, 0, 0}, {255, 255, 255}, {221, 8, 6}, {0, 128, 17}, {0, 0, 212}, {2, 171, 234}, {242, 8, 132}, {252, 243, 5}};

// The 256 entries of the legacy palette, high bytes of red, green, blue.
const uint8_t kLegacyInterfacePalette[256][3] = {
    {255,255,255},{255,255,0},{255,102,0},{238,0,0},{255,0,153},{0,0,153},{0,0,255},{0,153,255},{0,187,0},{0,153,0},{102,51,0},{68,68,68},{221,221,221},{153,102,0},{170,170,170},{0,0,0},
    {255,0,94},{255,4,86},{255,0,72},{255,0,75},{255,0,50},{255,0,39},{255,0,28},{255,0,17},{255,0,6},{255,4,0},{255,15,0},{255,26,0},{255,37,0},{255,48,0},{255,59,0},{255,70,0},
    {255,77,0},{255,84,0},{255,91,0},{255,98,0},{255,105,0},{255,114,3},{255,124,4},{255,130,2},{255,138,6},{255,146,3},{255,153,2},{255,160,3},{255,159,0},{255,174,16},{255,177,7},{255,184,4},
    {255,192,0},{255,199,4},{255,206,0},{255,215,0},{255,223,3},{255,230,5},{255,239,10},{255,246,4},{255,253,6},{249,255,0},{242,255,4},{235,255,0},{226,255,0},{211,255,0},{202,255,0},{195,255,0},
    {188,255,0},{166,255,0},{144,255,0},{122,255,0},{100,255,0},{79,255,0},{60,255,3},{12,255,0},{3,255,12},{4,255,35},{0,255,53},{0,255,75},{0,255,96},{0,255,118},{0,255,140},{0,255,167},
    {0,255,167},{0,255,177},{0,255,187},{0,255,197},{0,255,208},{0,255,218},{0,255,228},{0,255,238},{0,255,248},{0,253,255},{0,243,255},{0,233,255},{0,224,255},{0,213,255},{0,203,255},{0,193,255},
    {0,180,255},{0,161,255},{0,142,255},{0,124,255},{0,105,255},{0,86,255},{0,67,255},{1,40,255},{0,30,255},{0,11,255},{7,0,255},{25,0,255},{44,0,255},{63,0,255},{82,0,255},{101,0,255},
    {120,0,255},{139,0,255},{158,0,255},{177,0,255},{196,0,255},{215,0,255},{234,0,255},{253,0,255},{255,3,239},{255,0,220},{255,0,201},{255,0,182},{255,0,163},{255,0,144},{255,0,125},{255,0,106},
    {255,224,224},{255,192,192},{255,160,160},{255,127,127},{255,95,95},{255,64,64},{255,32,32},{255,0,0},{236,15,0},{216,0,0},{207,0,0},{176,0,0},{156,0,0},{136,0,0},{116,0,0},{96,0,0},
    {255,240,223},{255,224,192},{255,207,160},{255,190,127},{255,176,95},{255,161,64},{255,145,32},{255,129,0},{236,119,0},{216,109,0},{196,99,0},{176,89,0},{156,82,0},{136,69,0},{116,59,0},{96,48,0},
    {255,255,223},{255,255,192},{255,255,160},{255,255,127},{254,255,95},{254,255,64},{254,255,32},{254,255,0},{234,236,0},{214,215,0},{194,195,0},{174,175,0},{158,159,0},{135,136,0},{115,116,0},{95,96,0},
    {226,255,223},{197,255,192},{167,255,160},{137,255,127},{108,255,95},{79,255,64},{49,255,32},{19,255,0},{18,236,0},{16,216,0},{15,196,0},{13,176,0},{12,156,0},{10,136,0},{9,116,0},{7,96,0},
    {223,255,255},{192,255,255},{160,255,255},{127,254,255},{95,254,255},{64,254,255},{32,253,255},{0,253,255},{0,233,236},{0,214,216},{0,194,196},{0,174,176},{0,155,156},{0,135,136},{0,115,116},{0,95,96},
    {223,228,255},{192,202,255},{160,175,255},{127,147,255},{95,120,255},{64,94,255},{32,66,255},{0,39,255},{0,36,236},{0,33,216},{0,32,207},{0,27,176},{0,24,156},{0,21,136},{0,18,116},{0,14,96},
    {255,223,255},{255,192,255},{255,160,255},{255,127,255},{255,95,255},{255,64,255},{255,32,255},{255,0,255},{235,0,236},{215,0,216},{207,0,207},{176,0,176},{156,0,156},{136,0,136},{116,0,116},{96,0,96},
    {255,255,255},{238,238,238},{221,221,221},{204,204,204},{192,192,192},{170,170,170},{153,153,153},{136,136,136},{119,119,119},{102,102,102},{85,85,85},{64,64,64},{51,51,51},{34,34,34},{17,17,17},{0,0,0}};

LegacyPalette LegacyInterfaceBuildPalette()
{
    LegacyPalette palette{};
    palette.count = 256;
    for (int i = 0; i < 256; ++i) {
        // A component byte b is stored as the 16-bit b * 257, the usual widening.
        palette.colors[i] = LegacyRGBColor{uint16_t(kLegacyInterfacePalette[i][0] * 257),
                                           uint16_t(kLegacyInterfacePalette[i][1] * 257),
                                           uint16_t(kLegacyInterfacePalette[i][2] * 257)};
    }
    return palette;
}

int32_t LegacyInterfaceColor(int16_t number, bool background)
{
    if (number >= 0 && number <= 7) {
        int16_t n = number;
        if (background && n <= 1)
            n = int16_t(1 - n);
        const uint8_t* c = kLegacyInterfaceOldColors[n];
        return int32_t(c[0]) * 65536 + int32_t(c[1]) * 256 + c[2];
    }
    int32_t entry = int32_t(number) - 256;
    if (entry < 0 || entry > 255)
        entry = 255;
    return RGB2Long(GetGlobalPalette().colors[entry]);
}

}  // namespace

void SetZqStringLocalizer(IZqStringLocalizer* localizer)
{
    sLegacyInterfaceLocalizer.store(localizer);
}

IZqStringLocalizer* GetZqStringLocalizer()
{
    return sLegacyInterfaceLocalizer.load();
}

void gs(qov::VString& text, int32_t list, int32_t item)
{
    text.Clear();
    IZqStringLocalizer* localizer = GetZqStringLocalizer();
    if (localizer == nullptr || !localizer->GetListString(list, item, text))
        text.Clear();
}

void gs(uint8_t* string, int32_t list, int32_t item)
{
    qov::VString text;
    gs(text, list, item);
    VStringToMacPString(text, string, 256);
}

bool gs(const qov::VString& key, qov::VString& text, const qov::VString* defaultText)
{
    text.Clear();
    IZqStringLocalizer* localizer = GetZqStringLocalizer();
    if (localizer != nullptr && localizer->LocalizeKey(key, text))
        return true;
    if (defaultText != nullptr)
        text.FromString(*defaultText);
    else
        text.Clear();
    return false;
}

int32_t RGB2Long(const LegacyRGBColor& color)
{
    return int32_t(color.red >> 8) * 65536 + int32_t(color.green >> 8) * 256 + int32_t(color.blue >> 8);
}

const LegacyPalette& GetGlobalPalette()
{
    static const LegacyPalette sPalette = LegacyInterfaceBuildPalette();
    return sPalette;
}

void OldCol2New(int16_t foreground, int16_t background, int32_t& outForeground, int32_t& outBackground)
{
    outForeground = foreground == 1000 ? -1 : LegacyInterfaceColor(foreground, false);
    outBackground = background == 1001 ? -2 : LegacyInterfaceColor(background, true);
}

int16_t windowheight()
{
    return sLegacyInterfaceWindowHeight.load();
}

void SetStandardWindowHeight(int16_t height)
{
    sLegacyInterfaceWindowHeight.store(height);
}

bool LocalizeZqString(int32_t list, int32_t item, qov::VString& outText)
{
    outText.Clear();
    IZqStringLocalizer* localizer = GetZqStringLocalizer();
    return localizer != nullptr && localizer->GetListString(list, item, outText);
}

qov::VString ListText(int32_t list, int32_t item)
{
    qov::VString text;
    gs(text, list, item);
    return text;
}

qov::VString KeyText(const char* key)
{
    qov::VString text;
    gs(qov::VString(key), text);
    return text;
}
