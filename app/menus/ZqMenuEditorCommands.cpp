// The menu editor's native functions and the shortcut display text.
#include "app/menus/ZqMenuEditorCommands.h"

#include <algorithm>

#include "app/database/VZqDatabase_application.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/LanguageRounding.h"
#include "trees/VTreeMenu.h"

using namespace qov;

namespace {

// The legacy modifier bits the form uses.
constexpr uint32_t kMacCommand = 0x100;
constexpr uint32_t kMacShift = 0x200;
constexpr uint32_t kMacOption = 0x800;
constexpr uint32_t kMacControl = 0x1000;

// The signs of the modifiers, as UTF-8.
constexpr const char* kCommandSign = "\xE2\x8C\x98";   // U+2318
constexpr const char* kOptionSign = "\xE2\x8C\xA5";    // U+2325
constexpr const char* kShiftSign = "\xE2\x87\xA7";     // U+21E7
constexpr const char* kControlSign = "\xE2\x8C\x83";   // U+2303

// A bracketed special key name gives its key code and no key text; any other text is the key.
void SplitKey(const VString& inText, VString& outKey, int32_t& outKeyCode)
{
    if (IsNavigationKey(inText)) {
        outKey.Clear();
        outKeyCode = VStringToKeyCode(inText);
    } else {
        outKey = inText;
        outKeyCode = 0;
    }
}

}  // namespace

uint32_t MacModifiersToShortCutModifiers(uint32_t inMacModifiers)
{
    return (inMacModifiers >> 8) & 0x1B;
}

uint32_t ShortCutModifiersToMacModifiers(uint32_t inModifiers)
{
    uint32_t mac = 0;
    if (inModifiers & kShortCutCommand)
        mac |= kMacCommand;
    if (inModifiers & kShortCutOption)
        mac |= kMacOption;
    if (inModifiers & kShortCutControl)
        mac |= kMacControl;
    if ((inModifiers & kShortCutShift) && !(inModifiers & kShortCutShiftFlag))
        mac |= kMacShift;
    return mac;
}

void GetDisplayStringFromShortcut(const VString& inKeyText, int32_t inKeyCode, uint32_t inModifiers, VString& outText)
{
    std::string text;
    if (inModifiers & kShortCutCommand)
        text += kCommandSign;
    if (inModifiers & kShortCutOption)
        text += kOptionSign;
    if (inModifiers & (kShortCutShift | kShortCutShiftFlag))
        text += kShiftSign;
    if (inModifiers & kShortCutControl)
        text += kControlSign;
    outText = VString(text);
    // A special key shows its localized name.
    VString name;
    if (inKeyCode != 0)
        KeyString(name, nullptr, inKeyCode);
    if (!name.IsEmpty()) {
        outText += name;
    } else if (!inKeyText.IsEmpty()) {
        const UniChar first = inKeyText.GetUniChar(1);
        outText += VString(first < 32 ? "\\" : " ");
        outText += VString(std::u16string(1, char16_t(first)));
    }
}

void C_TOUCH_METHOD(runtimezqLink*) {}

void C_MenuEditor_Get_MenuItem_UniqueID(runtimezqLink* inLink)
{
    returnLong(*inLink, ++VTreeMenuItem::fsCounter);
}

void C_GET_SHORTCUT_STRING(runtimezqLink* inLink)
{
    VString keyText;
    uint32_t macModifiers = 0;
    if (inLink->fCount >= 1)
        GetStringParam(*inLink, 1, keyText);
    if (inLink->fCount >= 2)
        macModifiers = uint32_t(GetLongParam(*inLink, 2)) & 0xFFFF;
    VString key;
    int32_t keyCode = 0;
    SplitKey(keyText, key, keyCode);
    // A character shortcut always uses the command key.
    if (!key.IsEmpty())
        macModifiers |= kMacCommand;
    VString display;
    GetDisplayStringFromShortcut(key, keyCode, MacModifiersToShortCutModifiers(macModifiers), display);
    returnString(*inLink, display);
}

void RegisterMenuEditorPatches(VZqDatabase_application* inDatabase)
{
    if (inDatabase == nullptr)
        return;
    inDatabase->RegisterProjectMethodPatch(VString("C_TOUCH_METHOD"), &C_TOUCH_METHOD);
    inDatabase->RegisterProjectMethodPatch(VString("C_MenuEditor_Get_MenuItem_UniqueID"),
                                           &C_MenuEditor_Get_MenuItem_UniqueID);
    inDatabase->RegisterProjectMethodPatch(VString("C_GET_SHORTCUT_STRING"), &C_GET_SHORTCUT_STRING);
}

void NumberMenuListItems(VTreeMenu* inMenuList, const std::vector<int32_t>& inDistantIDs)
{
    if (inMenuList == nullptr)
        return;
    auto isDistant = [&inDistantIDs](int32_t inValue) {
        return std::find(inDistantIDs.begin(), inDistantIDs.end(), inValue) != inDistantIDs.end();
    };
    int32_t counter = 1;
    for (int32_t position = 1; position <= inMenuList->GetMenuItemCount(); ++position) {
        VRefPtr<VTreeMenuItem> menu(inMenuList->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
        VRefPtr<VTreeMenu> items(menu ? menu->GetSubMenu() : nullptr, VRefPtr<VTreeMenu>::AdoptTag{});
        if (!items)
            continue;
        for (int32_t index = 1; index <= items->GetMenuItemCount(); ++index) {
            VRefPtr<VTreeMenuItem> item(items->GetMenuItemAt(index), VRefPtr<VTreeMenuItem>::AdoptTag{});
            while (isDistant(counter))
                ++counter;
            item->SetTreeItemReference(counter);
            ++counter;
        }
    }
}
