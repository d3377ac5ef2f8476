// Window positions, the flush delay text, the compatibility list and the legacy shortcuts record.
#include "app/prefs/settings/ZqSettingsServices.h"

#include "app/prefs/keys/IUPrefsKeys.h"
#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsDeploymentKeys.h"
#include "app/prefs/keys/SettingsGeneralKeys.h"
#include "app/prefs/keys/SettingsInterfaceMiscKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/keys/SettingsShorcutsKeys.h"
#include "app/prefs/keys/SettingsWebKeys.h"
#include "app/prefs/keys/SettingsWebOnRemoteKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicTypes.h"

using namespace qov;

namespace {

const VString kWindowsPath("internal_prefs_zq/windows");

// The path of the element that holds a key's attribute, as written in the key.
VString KeyPathText(const std::vector<StPackedDictionaryKey>& inPath)
{
    VString path;
    for (const StPackedDictionaryKey& component : inPath) {
        if (!path.IsEmpty())
            path += VString("/");
        VString text;
        component.GetKeyString(text);
        path += text;
    }
    return path;
}

// The rectangle's bag form: its four edges as reals. False when an edge is missing.
bool LoadRect(const VValueBag& inBag, VRect& outRect)
{
    Real left = 0, top = 0, right = 0, bottom = 0;
    if (!inBag.GetReal(IUPrefs::WindowsPos::left, left) || !inBag.GetReal(IUPrefs::WindowsPos::top, top) ||
        !inBag.GetReal(IUPrefs::WindowsPos::right, right) || !inBag.GetReal(IUPrefs::WindowsPos::bottom, bottom))
        return false;
    outRect.SetCoords(left, top, right - left, bottom - top);
    return true;
}

void SaveRect(const VRect& inRect, VValueBag& ioBag)
{
    ioBag.SetReal(IUPrefs::WindowsPos::left, inRect.GetLeft());
    ioBag.SetReal(IUPrefs::WindowsPos::top, inRect.GetTop());
    ioBag.SetReal(IUPrefs::WindowsPos::right, inRect.GetRight());
    ioBag.SetReal(IUPrefs::WindowsPos::bottom, inRect.GetBottom());
}

}  // namespace

namespace IUPrefs::WindowsPos {

bool Get(VPreferences* inPrefs, const VString& inName, VRect& outRect, bool* outMaximized, float* outX, float* outY)
{
    if (inPrefs == nullptr)
        return false;
    VRefPtr<VValueBag> windows(inPrefs->RetainBag(kWindowsPath, false), false);
    if (!windows)
        return false;
    const VValueBag* found = nullptr;
    for (VIndex i = 1; found == nullptr && i <= windows->GetElementsCount(window); ++i) {
        const VValueBag* element = windows->GetNthElement(window, i);
        VString elementName;
        if (element->GetString(name, elementName) && elementName.EqualToStringRaw(inName))
            found = element;
    }
    if (found == nullptr)
        return false;
    bool read = LoadRect(*found, outRect);

    bool isMaximized = false;
    found->GetBool(maximized, isMaximized);
    Real x = 0, y = 0;
    if (isMaximized) {
        found->GetReal(maximized_x, x);
        found->GetReal(maximized_y, y);
    }
    if (outMaximized)
        *outMaximized = isMaximized;
    if (outX)
        *outX = float(x);
    if (outY)
        *outY = float(y);
    return read;
}

void Set(VPreferences* inPrefs, const VString& inName, const VRect& inRect, bool inMaximized, float inX, float inY,
         VValueBag*)
{
    if (inPrefs == nullptr)
        return;
    VRefPtr<VValueBag> bag(new VValueBag, false);
    bag->SetString(name, inName);
    SaveRect(inRect, *bag);
    if (inMaximized) {
        bag->SetBool(maximized, true);
        bag->SetLong(maximized_x, sLONG(inX));
        bag->SetLong(maximized_y, sLONG(inY));
    }
    VString elementName;
    window.GetKeyString(elementName);
    VString attributeName;
    name.GetKeyString(attributeName);
    inPrefs->AddOrReplaceSubElement(kWindowsPath, elementName, attributeName, inName, *bag);
}

}  // namespace IUPrefs::WindowsPos

namespace SettingsCacheDBZq {

VString FlushDelayToText(long inMilliseconds)
{
    VString text;
    if (inMilliseconds % 60000 == 0) {
        text.AppendLong8(inMilliseconds / 60000);
    } else {
        text.AppendLong8(inMilliseconds / 1000);
        text += VString("s");
    }
    return text;
}

long FlushDelayFromText(const VString& inText)
{
    if (inText.EndsWith(VString("s")))
        return long(inText.GetLong8() * 1000);
    return long(inText.GetLong8() * 60000);
}

void SetFlushDelayMilliseconds(VPreferences* inPrefs, long inMilliseconds)
{
    if (inPrefs != nullptr)
        inPrefs->SetValue(flush_buffer_delay, FlushDelayToText(inMilliseconds), true);
}

long GetFlushDelayMilliseconds(const VPreferences* inPrefs)
{
    VString text = flush_buffer_delay.GetDefault();
    if (inPrefs != nullptr)
        inPrefs->GetValue(flush_buffer_delay, text);
    return FlushDelayFromText(text);
}

}  // namespace SettingsCacheDBZq

namespace {

// One row of the compatibility list: the key (its path and name), its type code, the parameters
// version from which it is listed only when changed, and whether the settings change it.
struct CompatibilityItem {
    const StPackedDictionaryKey* fKey;
    const std::vector<StPackedDictionaryKey>* fPath;
    unsigned char fType;
    sWORD fListedBelow;
    bool fDiffers;
};

template <class T, class VT>
CompatibilityItem Item(const StBagKeyWithDefault<T, VT>& inKey, sWORD inListedBelow, const VPreferences& inSettings)
{
    constexpr unsigned char type =
        std::is_same_v<T, bool> ? VSettingsAndCompatibilities::kBooleanKey : VSettingsAndCompatibilities::kLongKey;
    return {&inKey.GetKey(), &inKey.GetPath(), type, inListedBelow, inSettings.GetValue(inKey) != inKey.GetDefault()};
}

constexpr sWORD kAlways = 0x7FFF;

}  // namespace

void VSettingsAndCompatibilities::GetSettingsCompatibilities(sWORD inParametersVersion, const VPreferences* inSettings,
                                                             bool inRemote, std::vector<VString>& outPaths,
                                                             std::vector<VString>& outNames,
                                                             std::vector<unsigned char>& outTypes)
{
    outPaths.clear();
    outNames.clear();
    outTypes.clear();
    if (inSettings == nullptr || inParametersVersion == 0)
        return;
    const VPreferences& s = *inSettings;
    const CompatibilityItem items[] = {
        Item(SettingsInterfaceMisc::fields_enterable_in_dialogs, 15, s),
        Item(SettingsInterfaceMisc::radio_buttons_grouped_by_name, 15, s),
        Item(SettingsInterfaceMisc::platform, 15, s),
        Item(SettingsInterfaceMisc::mac_auto_platform, 15, s),
        Item(SettingsInterfaceMisc::win_auto_platform, 15, s),
        Item(SettingsDatabaseMisc::reload_form_during_print_selection, 15, s),
        inRemote ? Item(SettingsWebOnRemote::Misc::use_new_context_ref_mode, 17, s)
                 : Item(SettingsWeb::Misc::use_new_context_ref_mode, 17, s),
        inRemote ? Item(SettingsWebOnRemote::Misc::remove_slash, 17, s) : Item(SettingsWeb::Misc::remove_slash, 17, s),
        Item(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq, 17, s),
        Item(SettingsServer::Misc::query_by_formula_on_server, 17, s),
        Item(SettingsServer::Misc::order_by_formula_on_server, 17, s),
        Item(SettingsServer::Misc::query_by_formula_uses_joins, 17, s),
        Item(SettingsDatabaseMisc::allow_nested_transactions, 17, s),
        Item(SettingsDatabaseMisc::unicode_mode, 17, s),
        Item(SettingsDatabaseMisc::period_and_commas_in_numerics, 17, s),
        inRemote ? Item(SettingsWebOnRemote::Misc::automatic_variables_management, 20, s)
                 : Item(SettingsWeb::Misc::automatic_variables_management, 20, s),
        Item(SettingsServer::use_legacy_network_layer, kAlways, s),
        Item(SettingsDatabaseMisc::store_unicode_tokens, 21, s),
        Item(SettingsDatabaseMisc::accept_dot_syntax, 24, s),
        Item(SettingsDeployment::generate_applications_for_read_only_deployment, kAlways, s),
        Item(SettingsDatabaseMisc::allow_json_dates, 24, s),
    };
    for (const CompatibilityItem& item : items) {
        if (!(inParametersVersion < item.fListedBelow || item.fDiffers))
            continue;
        VString path("/preferences/");
        path += KeyPathText(*item.fPath);
        VString keyName;
        item.fKey->GetKeyString(keyName);
        outPaths.push_back(path);
        outNames.push_back(keyName);
        outTypes.push_back(item.fType);
    }
}

namespace {

shortcutEntry ShortcutEntry(const VPreferences& inPrefs, const StBagKeyWithDefault<sLONG, VLong>& inKeyCode,
                             const StBagKeyWithDefault<bool, VBoolean>& inCommand,
                            const StBagKeyWithDefault<bool, VBoolean>& inAlt,
                            const StBagKeyWithDefault<bool, VBoolean>& inShift,
                            const StBagKeyWithDefault<bool, VBoolean>& inCtrl)
{
    shortcutEntry entry{uint16_t(inPrefs.GetValue(inKeyCode)), 0, 0};
    if (inPrefs.GetValue(inCommand))
        entry.flags |= shortcuts::kCommand;
    if (inPrefs.GetValue(inAlt))
        entry.flags |= shortcuts::kAlt;
    if (inPrefs.GetValue(inShift))
        entry.flags |= shortcuts::kShift;
    if (inPrefs.GetValue(inCtrl))
        entry.flags |= shortcuts::kCtrl;
    return entry;
}

}  // namespace

void DataEntryShortCutsToOldShortcuts(const VPreferences* inPrefs, shortcuts& ioShortcuts)
{
    if (inPrefs == nullptr)
        return;
    namespace A = SettingsShorcuts::AddSubform;
    namespace B = SettingsShorcuts::AcceptInputform;
    namespace C = SettingsShorcuts::CancelInputForm;
    ioShortcuts.addSubform = ShortcutEntry(*inPrefs, A::key_code, A::command, A::alt, A::shift, A::ctrl);
    ioShortcuts.acceptInputForm = ShortcutEntry(*inPrefs, B::key_code, B::command, B::alt, B::shift, B::ctrl);
    ioShortcuts.cancelInputForm = ShortcutEntry(*inPrefs, C::key_code, C::command, C::alt, C::shift, C::ctrl);
}

VFont* RetainMessageFont(const VPreferences* inSettings, uLONG inStyle)
{
    const VString name = inSettings != nullptr ? inSettings->GetValue(SettingsGeneral::font_name)
                                               : SettingsGeneral::font_name.GetDefault();
    const sLONG size = inSettings != nullptr ? inSettings->GetValue(SettingsGeneral::font_size)
                                             : SettingsGeneral::font_size.GetDefault();
    VFont* font = nullptr;
    if (name.EqualToString(SettingsGeneral::kDEFAULT_FONT, false)) {
        VRefPtr<VFont> standard(VFontMgr::RetainStdFont(STDF_SYSTEM), VRefPtr<VFont>::AdoptTag{});
        if (standard)
            font = standard->DeriveFontSize(Real(size), 72);
    } else {
        font = VFontMgr::RetainFont(name, KFS_NORMAL, Real(size), 72);
    }
    if (font != nullptr && inStyle != 0) {
        // A face that cannot be made keeps the plain font.
        if (VFont* styled = font->DeriveFontFace(VFontFace(inStyle))) {
            font->Release();
            font = styled;
        }
    }
    return font;
}
