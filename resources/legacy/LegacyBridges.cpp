// The legacy type bridges.
#include "resources/legacy/LegacyBridges.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/crypto/VChecksum.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"

namespace {

std::atomic<LegacyLayoutDirectionProc> sLegacyLayoutRToL{nullptr};

// Key codes of the keyboard (second byte of a key message) for the characters 32 to 122; 0 for
// the characters without one (and for A and a, whose key code is 0).
uint8_t LegacyKeyCodeOfChar(uint8_t c)
{
    static const uint8_t kLetters[26] = {0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
                                         0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};
    static const uint8_t kDigits[10] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z')
        return kLetters[c - 'A'];
    if (c >= '0' && c <= '9')
        return kDigits[c - '0'];
    switch (c) {
        case ' ': return 0x31;
        case '\'': return 0x27;
        case '*': return 0x43;
        case '+': return 0x45;
        case ',': return 0x2B;
        case '-': return 0x1B;
        case '.': return 0x2F;
        case '/': return 0x2C;
        case ';': return 0x29;
        case '=': return 0x18;
        case '[': return 0x21;
        case '\\': return 0x2A;
        case ']': return 0x1E;
        default: return 0;
    }
}

uint32_t LegacyNamedKeyMessage(qov::KeyCode key)
{
    static const uint16_t kFunctionKeys[12] = {0x7A10, 0x7810, 0x6310, 0x7610, 0x6010, 0x6110,
                                               0x6210, 0x6410, 0x6510, 0x6D10, 0x6710, 0x6F10};
    switch (key) {
        case qov::KC_BACKSPACE: return 0x3308;
        case qov::KC_TAB: return 0x3009;
        case qov::KC_RETURN: return 0x240D;
        case qov::KC_ESCAPE: return 0x351B;
        case qov::KC_PAGEUP: return 0x740B;
        case qov::KC_PAGEDOWN: return 0x790C;
        case qov::KC_END: return 0x7704;
        case qov::KC_HOME: return 0x7301;
        case qov::KC_ARROW_LEFT: return 0x7B1C;
        case qov::KC_ARROW_UP: return 0x7E1E;
        case qov::KC_ARROW_RIGHT: return 0x7C1D;
        case qov::KC_ARROW_DOWN: return 0x7D1F;
        case qov::KC_ENTER: return 0x4C03;
        case qov::KC_DELETE: return 0x757F;
        case qov::KC_HELP: return 0x7205;
        default: break;
    }
    if (key >= qov::KC_F1 && key <= qov::KC_F12)
        return kFunctionKeys[key - qov::KC_F1];
    return 0;
}

inline qov::UniChar LegacyFold(qov::UniChar c)
{
    return c >= 'A' && c <= 'Z' ? qov::UniChar(c + ('a' - 'A')) : c;
}

std::u16string LegacyUnits(const char* text)
{
    std::u16string units;
    for (const char* p = text; p != nullptr && *p != 0; ++p)
        units.push_back(qov::UniChar(uint8_t(*p)));
    return units;
}

std::u16string_view LegacyUnits(const qov::UniChar* text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

bool LegacyEqualASCII(std::u16string_view a, std::u16string_view b)
{
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LegacyFold(a[i]) != LegacyFold(b[i]))
            return false;
    return true;
}

// Knuth-Morris-Pratt over the folded characters (or the plain ones when caseSensitive).
int32_t LegacyFindKMP(std::u16string_view pattern, std::u16string_view text, bool caseSensitive)
{
    if (pattern.empty())
        return 1;
    if (text.size() < pattern.size())
        return 0;
    auto at = [&](std::u16string_view s, size_t i) { return caseSensitive ? s[i] : LegacyFold(s[i]); };
    std::vector<size_t> failure;
    try {
        failure.assign(pattern.size(), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && at(pattern, i) != at(pattern, k))
            k = failure[k - 1];
        if (at(pattern, i) == at(pattern, k))
            ++k;
        failure[i] = k;
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && at(text, i) != at(pattern, k))
            k = failure[k - 1];
        if (at(text, i) == at(pattern, k))
            ++k;
        if (k == pattern.size())
            return int32_t(i + 2 - k);
    }
    return 0;
}

Handle LegacyHandleOfBuffer(const qov::VMemoryBuffer& buffer)
{
    Handle h = nouvhandle(int32_t(buffer.GetDataSize()));
    if (h != nullptr && buffer.GetDataSize() > 0)
        std::memcpy(*h, buffer.GetDataPtr(), buffer.GetDataSize());
    return h;
}

}  // namespace

void SetLegacyDefaultLayoutRToL(LegacyLayoutDirectionProc isDefaultLayoutRToL)
{
    sLegacyLayoutRToL = isDefaultLayoutRToL;
}

qov::eStyleJust ObjTextJustToQOVJustification(int16_t code, bool defaultAllowed)
{
    switch (code) {
        case 8: return qov::JST_Default;
        case 9: return qov::JST_Right;
        case 10: return qov::JST_Default;
        case 11: return qov::JST_Left;
        default: break;
    }
    if (!defaultAllowed)
        return qov::JST_Mixed;
    const LegacyLayoutDirectionProc rtl = sLegacyLayoutRToL;
    return rtl != nullptr && rtl() ? qov::JST_Right : qov::JST_Default;
}

int16_t JustificationToAlign(qov::eStyleJust justification)
{
    switch (justification) {
        case qov::JST_Left: return 0;
        case qov::JST_Right: return 2;
        case qov::JST_Center: return 1;
        case qov::JST_Justify: return 7;
        case qov::JST_Baseline: return 3;
        default: return 7;
    }
}

namespace {

// Legacy style bit and toolbox face bit, pair by pair.
const std::pair<uint8_t, qov::VFontFace> kLegacyStyleFaces[] = {
    {0x01, qov::KFS_BOLD},     {0x02, qov::KFS_ITALIC},    {0x04, qov::KFS_UNDERLINE}, {0x08, qov::KFS_OUTLINE},
    {0x10, qov::KFS_SHADOW},   {0x20, qov::KFS_CONDENSED}, {0x40, qov::KFS_EXTENDED}};

}  // namespace

uint8_t VFontFaceToStyle(qov::VFontFace face)
{
    uint8_t style = 0;
    for (const auto& [bit, faceBit] : kLegacyStyleFaces)
        if ((face & faceBit) != 0)
            style |= bit;
    return style;
}

qov::VFontFace StyleToFontFace(uint8_t style)
{
    qov::VFontFace face = qov::KFS_NORMAL;
    for (const auto& [bit, faceBit] : kLegacyStyleFaces)
        if ((style & bit) != 0)
            face |= faceBit;
    return face;
}

void VRectToMacRect(const qov::VRect& rect, Rect& outRect)
{
    qov::VRect r(rect);
    r.NormalizeToInt();
    outRect.top = int16_t(int32_t(r.GetY()));
    outRect.left = int16_t(int32_t(r.GetX()));
    outRect.bottom = int16_t(int32_t(r.GetY() + r.GetHeight()));
    outRect.right = int16_t(int32_t(r.GetX() + r.GetWidth()));
}

void MacRectToVRect(const Rect& rect, qov::VRect& outRect)
{
    outRect.SetCoords(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void VColorToRGBColor(const qov::VColor& color, RGBColor& outColor)
{
    // Each 8-bit channel widened to 16 bits (b * 257), so that the high byte gives it back.
    outColor.red = uint16_t(color.GetRed() * 257);
    outColor.green = uint16_t(color.GetGreen() * 257);
    outColor.blue = uint16_t(color.GetBlue() * 257);
}

void RGBColorToVColor(const RGBColor& color, qov::VColor& outColor)
{
    outColor = qov::VColor(uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8), 255);
}

uint16_t KeyModifiersToMacModifiers(qov::KeyModifiers modifiers)
{
    return uint16_t((modifiers & 0x1F) << 8);
}

qov::KeyModifiers MacModifiersToKeyModifiers(uint16_t bits)
{
    return ((bits >> 8) & 0x1F) | (qov::KM_NONE & ~qov::KeyModifiers(0x1F));
}

qov::KeyModifiers GetNonToggleKeyModifiers(qov::KeyModifiers modifiers)
{
    return modifiers & (qov::KM_COMMAND | qov::KM_SHIFT | qov::KM_OPTION | qov::KM_CONTROL);
}

uint16_t GetMouseEventMacModifiers(const qov::VMouseEvent& event)
{
    uint16_t bits = uint16_t((event.fModifiers & 0x0F) << 8);
    if ((event.fModifiers & qov::KM_CONTROL) != 0 || event.fContextualClick)
        bits |= controlKey;
    return bits;
}

uint16_t GetKeyEventMacModifiers(const qov::VKeyEvent& event)
{
    const uint16_t mask = (event.fModifiers & qov::KM_NUMPAD) != 0 && event.fTextInput ? 0x0E00 : 0x1F00;
    return uint16_t((event.fModifiers << 8) & mask);
}

uint32_t GetKeyEventMacMessage(const qov::VKeyEvent& event, bool* outFlag, bool useSecondText)
{
    (void)outFlag;   // kept for its callers; nothing to tell them
    if (const uint32_t named = LegacyNamedKeyMessage(event.fKeyCode); named != 0)
        return named;
    const qov::VString& text = useSecondText && event.fText.IsEmpty() ? event.fSecondText : event.fText;
    uint8_t legacy[256];
    VStringToMacPString(text, legacy, sizeof legacy);
    if (legacy[0] == 0)
        return 0;
    const uint8_t c = legacy[1];
    if (c < 32 || c > 122)
        return c;
    return uint32_t(LegacyKeyCodeOfChar(c)) << 8 | c;
}

void GetApplicationResourceString(int32_t list, int32_t index, qov::VString& outString, const char* fallback)
{
    gs(outString, list, index);
    if (outString.IsEmpty() && fallback != nullptr)
        outString = qov::VString(fallback, qov::VTC_UTF_8);
}

int16_t OpenVFileResourceFork(const qov::VFile* file, int8_t permission, int16_t* outRefNum, bool* outAlreadyOpen)
{
    *outRefNum = -1;
    if (outAlreadyOpen != nullptr)
        *outAlreadyOpen = false;
    if (file == nullptr)
        return mapReadErr;
    qov::VString path;
    file->GetPath(path, qov::FPS_POSIX);
    if (path.IsEmpty())
        return fnfErr;
    const std::string posix = path.ToUTF8();
    std::lock_guard lock(ResourceManagerMutex());
    const ResFileRefNum open = FindOpenResFile(posix);
    if (open != -1 && permission == fsCurPerm) {
        *outRefNum = open;
        if (outAlreadyOpen != nullptr)
            *outAlreadyOpen = true;
        return noErr;
    }
    *outRefNum = OpenResFileAtPath(posix, permission);
    const int16_t error = ResError();
    if (error == noErr && *outRefNum == -1)
        return mapReadErr;
    return error;
}

int16_t CreateVFileResourceFork(const qov::VFile* file, bool inDataFork)
{
    (void)inDataFork;   // the data fork is the only one
    if (file == nullptr)
        return noErr;
    qov::VString path;
    file->GetPath(path, qov::FPS_POSIX);
    if (path.IsEmpty())
        return fnfErr;
    return CreateResFileAtPath(path.ToUTF8());
}

bool EqualASCIIString(const qov::VString& a, const qov::VString& b)
{
    return LegacyEqualASCII(a.View(), b.View());
}

bool EqualASCIIString(const qov::VString& a, const char* b)
{
    return LegacyEqualASCII(a.View(), LegacyUnits(b));
}

bool EqualASCIIString(const qov::UniChar* a, const char* b)
{
    return LegacyEqualASCII(LegacyUnits(a), LegacyUnits(b));
}

int32_t FindASCIIString(const qov::VString& pattern, const qov::VString& text)
{
    return LegacyFindKMP(pattern.View(), text.View(), false);
}

int32_t FindASCIIString(const char* pattern, const qov::VString& text)
{
    return LegacyFindKMP(LegacyUnits(pattern), text.View(), false);
}

int32_t FindASCIIString(const char* pattern, const qov::UniChar* text)
{
    return LegacyFindKMP(LegacyUnits(pattern), LegacyUnits(text), false);
}

Handle Base64Encode(Handle data, bool flag)
{
    (void)flag;
    const int32_t size = GetHandleSize(data);
    if (size == 0)
        return nouvhandle(0);
    qov::VMemoryBuffer buffer;
    if (!qov::VBase64::Encode(*data, qov::VSize(size), buffer))
        return nullptr;
    return LegacyHandleOfBuffer(buffer);
}

Handle Base64Decode(Handle text)
{
    const int32_t size = GetHandleSize(text);
    if (size == 0)
        return nouvhandle(0);
    qov::VMemoryBuffer buffer;
    if (!qov::VBase64::Decode(*text, qov::VSize(size), buffer))
        return nullptr;
    return LegacyHandleOfBuffer(buffer);
}

qov::VPicture* CreateVPictureFromVBlob(const qov::VBlob* blob)
{
    using namespace qov;
    if (blob == nullptr || blob->IsNull() || blob->GetSize() == 0)
        return nullptr;
    std::vector<uint8_t> bytes(size_t(blob->GetSize()));
    VSize copied = 0;
    if (blob->GetData(bytes.data(), VSize(bytes.size()), 0, &copied) != VE_OK || copied != VSize(bytes.size()))
        return nullptr;
    VRefPtr<VPictureDataProvider> source(new VPictureDataProvider(std::move(bytes)), VRefPtr<VPictureDataProvider>::AdoptTag{});
    VRefPtr<VPictureCodec> decoder(VPictureCodecFactory::Get().RetainDecoder(*source), VRefPtr<VPictureCodec>::AdoptTag{});
    if (!decoder)
        return nullptr;
    VRefPtr<VPictureData_Bitmap> data(decoder->CreatePictDataFromDataProvider(*source),
                                      VRefPtr<VPictureData_Bitmap>::AdoptTag{});
    if (!data)
        return nullptr;
    auto* picture = new VPicture;
    picture->SetData(data.Get());
    return picture;
}
