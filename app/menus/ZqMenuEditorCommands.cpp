// The menu editor's native functions and the shortcut display text.
#include "app/menus/ZqMenuEditorCommands.h"

#include <algorithm>

#include <atomic>
#include <functional>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/menus/ZqCustomMenus.h"
#include "forms/description/VZqFormDescription.h"
#include "forms/actions/VZqActionManager.h"
#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/LanguageRounding.h"
#include "language/values/ArrayValues.h"
#include "language/values/LanguageValue.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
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

std::atomic<IZqMenuEditorPage*> sCurrentPage{nullptr};
std::atomic<ZqShortcutEditor> sShortcutEditor{nullptr};

bool IsTextArrayKind(uint8_t inKind)
{
    return inKind == kCV_TextArray || inKind == kCV_StringArray || inKind == kCV_UnicodeTextArray;
}

// Changes the text array a pointer argument designates; nothing when the argument is absent or
// points to no text array.
void EditTextArrayParam(runtimezqLink& inLink, int32_t inN, const std::function<void(champvar&)>& inEdit)
{
    VRefPtr<VDataSource> source(CreateDataSourceFromPointerParam(inLink, inN), VRefPtr<VDataSource>::AdoptTag{});
    if (!source)
        return;
    champvar array;
    array.typ = kCV_Undefined;
    array.flags = 0;
    if (source->GetValue(array) == 0 && IsTextArrayKind(array.typ)) {
        inEdit(array);
        source->SetValue(array, 0);
    }
    DisposeCV(array);
}

}  // namespace

void SetCurrentMenuEditorPage(IZqMenuEditorPage* inPage)
{
    sCurrentPage.store(inPage);
}

IZqMenuEditorPage* GetCurrentMenuEditorPage()
{
    return sCurrentPage.load();
}

void SetShortcutEditor(ZqShortcutEditor inEditor)
{
    sShortcutEditor.store(inEditor);
}

bool DialModKeys(ZqShortcut& ioShortcut, int32_t)
{
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("ModKeys")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), nullptr) : nullptr;
    if (dialog == nullptr)
        return false;
    VString key = ioShortcut.fKey;
    if (ioShortcut.fKeyCode != 0 && IsNavigationKeyCode(ioShortcut.fKeyCode))
        KeyCodeToVString(ioShortcut.fKeyCode, key);
    dialog->SetString(VString("vKey"), key);
    const uint32_t modifiers = ioShortcut.fModifiers;
    dialog->SetLong(VString("cCommand"), (modifiers & kShortCutCommand) != 0);
    dialog->SetLong(VString("cShift"), (modifiers & (kShortCutShift | kShortCutShiftFlag)) != 0);
    dialog->SetLong(VString("cOption"), (modifiers & kShortCutOption) != 0);
    dialog->SetLong(VString("cControl"), (modifiers & kShortCutControl) != 0);
    dialog->Show(VZqDialog::kModalDialog, 0);
    dialog->RunEventLoop();
    const bool validated = dialog->IsValidated();
    if (validated) {
        dialog->GetString(VString("vKey"), key);
        SplitKey(key, ioShortcut.fKey, ioShortcut.fKeyCode);
        // A shortcut is one character.
        if (ioShortcut.fKey.GetLength() > 1)
            ioShortcut.fKey = VString(std::u16string(1, char16_t(ioShortcut.fKey.GetUniChar(1))));
        uint32_t edited = 0;
        if (dialog->GetLong(VString("cCommand")) != 0)
            edited |= kShortCutCommand;
        if (dialog->GetLong(VString("cShift")) != 0)
            edited |= kShortCutShift;
        if (dialog->GetLong(VString("cOption")) != 0)
            edited |= kShortCutOption;
        if (dialog->GetLong(VString("cControl")) != 0)
            edited |= kShortCutControl;
        ioShortcut.fModifiers = edited;
    }
    VZqDialog::CloseAndRelease(dialog, true);
    return validated;
}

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

void C_METHOD_LIST(runtimezqLink* inLink)
{
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    VZqDatabaseMethods* methods = database != nullptr ? database->GetMethods() : nullptr;
    VMethodList_resource* list = methods != nullptr ? methods->GetMethodList() : nullptr;
    EditTextArrayParam(*inLink, 1, [list](champvar& ioArray) {
        ResizeArrayCV(ioArray, ioArray.typ, 0, 0, true);
        if (list == nullptr)
            return;
        for (sLONG position = 1; position <= list->GetCount(); ++position) {
            VRefPtr<VMethodInfo_resource> info(list->RetainNthMethodInfo(position),
                                               VRefPtr<VMethodInfo_resource>::AdoptTag{});
            if (!info || !info->IsVisible(false))
                continue;
            VString name;
            info->GetName(name);
            AddStringToArray(ioArray, name);
        }
    });
}

void C_MenuEditor_Get_Menu_ID(runtimezqLink* inLink)
{
    returnLong(*inLink, GetNewMenuId());
}

void C_MenuEditor_Get_Bar_ID(runtimezqLink* inLink)
{
    returnLong(*inLink, GetNewMenuBarId());
}

void C_MenuEditor_Get_MenuItem_UniqueID(runtimezqLink* inLink)
{
    returnLong(*inLink, ++VTreeMenuItem::fsCounter);
}

void C_GET_STANDARD_ACTIONS_NAMES(runtimezqLink* inLink)
{
    if (inLink->fCount < 2)
        return;
    std::vector<VString> actions, names;
    VZqActionManager::GetActionListAndDisplayNames(actions, names, -1);
    const size_t count = std::min(actions.size(), names.size());
    // Display names into the first array, action names into the second, after what they hold.
    EditTextArrayParam(*inLink, 1, [&](champvar& ioArray) {
        for (size_t i = 0; i < count; ++i)
            AddStringToArray(ioArray, names[i]);
    });
    EditTextArrayParam(*inLink, 2, [&](champvar& ioArray) {
        for (size_t i = 0; i < count; ++i)
            AddStringToArray(ioArray, actions[i]);
    });
}

void C_MNU_RELOAD(runtimezqLink* inLink)
{
    IZqMenuEditorPage* page = GetCurrentMenuEditorPage();
    if (page != nullptr)
        page->ReloadMenus();
    returnLong(*inLink, page != nullptr && page->HoldsMenusLock() ? 1 : 0);
}

void TB_C_MNU_TestMenuBar(runtimezqLink* inLink)
{
    IZqMenuEditorPage* page = GetCurrentMenuEditorPage();
    if (page == nullptr)
        return;
    const int32_t number = inLink->fCount >= 1 ? GetLongParam(*inLink, 1) : 0;
    // The bar is tried as the page shows it.
    page->SaveListeMenuBar();
    testMenuWithNumber(number);
}

void C_GET_KEYS(runtimezqLink* inLink)
{
    VRefPtr<VDataSource> keySource(CreateDataSourceFromPointerParam(*inLink, 1), VRefPtr<VDataSource>::AdoptTag{});
    VRefPtr<VDataSource> modifiersSource(CreateDataSourceFromPointerParam(*inLink, 2),
                                         VRefPtr<VDataSource>::AdoptTag{});
    VString keyText;
    int32_t macModifiers = 0;
    if (keySource)
        keySource->GetString(keyText);
    if (modifiersSource)
        modifiersSource->GetLong(macModifiers);
    ZqShortcut shortcut;
    SplitKey(keyText, shortcut.fKey, shortcut.fKeyCode);
    shortcut.fModifiers = MacModifiersToShortCutModifiers(uint32_t(macModifiers));
    ZqShortcutEditor editor = sShortcutEditor.load();
    if (!(editor != nullptr ? editor : &DialModKeys)(shortcut, 1))
        return;
    if (IsNavigationKeyCode(shortcut.fKeyCode))
        KeyCodeToVString(shortcut.fKeyCode, keyText);
    else
        keyText = shortcut.fKey;
    if (keySource)
        keySource->SetString(keyText);
    if (modifiersSource)
        modifiersSource->SetLong(int32_t(ShortCutModifiersToMacModifiers(shortcut.fModifiers) & 0xFFFF));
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
    const std::pair<const char*, ZqProjectMethodPatch> patches[] = {
            {"C_TOUCH_METHOD", &C_TOUCH_METHOD},
            {"C_METHOD_LIST", &C_METHOD_LIST},
            {"C_MenuEditor_Get_Menu_ID", &C_MenuEditor_Get_Menu_ID},
            {"C_MenuEditor_Get_Bar_ID", &C_MenuEditor_Get_Bar_ID},
            {"C_MenuEditor_Get_MenuItem_UniqueID", &C_MenuEditor_Get_MenuItem_UniqueID},
            {"C_GET_STANDARD_ACTIONS_NAMES", &C_GET_STANDARD_ACTIONS_NAMES},
            {"C_MNU_RELOAD", &C_MNU_RELOAD},
            {"TB_C_MNU_TestMenuBar", &TB_C_MNU_TestMenuBar},
            {"C_GET_KEYS", &C_GET_KEYS},
            {"C_GET_SHORTCUT_STRING", &C_GET_SHORTCUT_STRING},
    };
    for (const auto& [name, patch] : patches)
        inDatabase->RegisterProjectMethodPatch(VString(name), patch);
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
