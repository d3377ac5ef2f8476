#include "app/menus/ZqMenuCommands.h"

#include "app/processes/VZqEvent.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "language/text/LegacyCodePage.h"
#include "forms/context/saisierec.h"
#include "platform/carbon/QuickDrawTypes.h"
#include "platform/fenestra/VMenu.h"

using qov::VMenu;
using qov::VMenuMgr;
using qov::VString;

VZqMenuBar* meli[kNumberedMenuBars] = {};
VMenu* me[kComposedMenus] = {};
int32_t nbmenu = 0;

namespace {

int32_t sQuitCommand = 0;
int32_t sPreferencesCommand = 0;

VZqMenuBar* ProcessBar(int32_t inProcess)
{
    return GetProcessMenuBar(inProcess == -1 ? processid() : inProcess);
}

// The command of the installed bar's item with the identifier, cached once found.
bool IsStandardCommand(int32_t inCommand, qov::OsType inCommandID, int32_t& ioCache)
{
    if (ioCache == 0) {
        VMenu* menu = nullptr;
        qov::sLONG index = 0;
        if (!VMenuMgr::FindCommand(inCommandID, &menu, &index))
            return false;
        ioCache = MakeMenuCommand(menu->GetNumber(), index);
    }
    return inCommand == ioCache;
}

// The glyph numbers of the named keys the menus show.
qov::sLONG KeyGlyph(const VString& inName)
{
    const std::string name = inName.ToUTF8();
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 15)
            return number <= 12 ? 0x6F + number : 0x87 + (number - 13);   // F1 … F12, F13 … F15
    }
    return 0;
}

}  // namespace

int32_t FindMenuCommandForKey(VMenu* inMenu, qov::UniChar inKey, uint16_t inModifiers)
{
    if (inMenu == nullptr || inKey == 0)
        return 0;
    auto upper = [](qov::UniChar c) { return c >= u'a' && c <= u'z' ? qov::UniChar(c - u'a' + u'A') : c; };
    qov::uLONG pressed = ((inModifiers & cmdKey) != 0 ? 0 : qov::kMenuNoCommandModifier) |
                         ((inModifiers & shiftKey) != 0 ? qov::kMenuShiftModifier : 0) |
                         ((inModifiers & optionKey) != 0 ? qov::kMenuOptionModifier : 0) |
                         ((inModifiers & controlKey) != 0 ? qov::kMenuControlModifier : 0);
    for (int32_t item = 1; item <= inMenu->CountItems(); ++item) {
        const qov::VMenuItem* found = inMenu->GetItem(item);
        if (found->fSubMenu != nullptr && found->fSubMenu != inMenu) {
            if (const int32_t command = FindMenuCommandForKey(found->fSubMenu, inKey, inModifiers))
                return command;
            continue;
        }
        if (found->fCommandKey != 0 && upper(found->fCommandKey) == upper(inKey) && found->fModifiers == pressed &&
            inMenu->IsItemEnabled(item))
            return MakeMenuCommand(inMenu->GetNumber(), item);
    }
    return 0;
}

bool RunMenuShortcut(const VFormEvent& inEvent)
{
    if (inEvent.what != 3 && inEvent.what != 5)
        return false;
    const int32_t command =
            FindMenuCommandForKey(qov::VMenuMgr::GetRootMenu(), qov::UniChar(inEvent.message & 0xFF), inEvent.modifiers);
    if (command == 0)
        return false;
    PostZqCommand(-1, 'MENU', 0, command);
    return true;
}

VMenu* GetMenuFromMenuCommand(int32_t inCommand, int32_t* outItem)
{
    VMenu* menu = inCommand != 0 ? VZqMenuBar::GetMenuHandle(inCommand >> 16) : nullptr;
    if (outItem != nullptr)
        *outItem = menu != nullptr ? (inCommand & 0xFFFF) : 0;
    return menu;
}

bool SetMenuCommandEnable(int32_t inCommand, bool inEnable)
{
    if (IsQuitMenuCommand(inCommand))
        return EnableQuitMenu(inEnable);
    if (IsPreferencesMenuCommand(inCommand))
        return EnablePreferencesMenu(inEnable);
    int32_t item = 0;
    VMenu* menu = GetMenuFromMenuCommand(inCommand, &item);
    if (menu == nullptr)
        return false;
    const bool was = menu->IsItemEnabled(item);
    menu->SetItemEnabled(item, inEnable);
    return was;
}

bool IsMenuCommandEnabled(int32_t inCommand)
{
    if (IsQuitMenuCommand(inCommand))
        return IsQuitMenuEnabled();
    if (IsPreferencesMenuCommand(inCommand))
        return IsPreferencesMenuEnabled();
    int32_t item = 0;
    VMenu* menu = GetMenuFromMenuCommand(inCommand, &item);
    return menu != nullptr && menu->IsItemEnabled(item);
}

void SetMenuCommandCheck(int32_t inCommand, bool inChecked)
{
    int32_t item = 0;
    if (VMenu* menu = GetMenuFromMenuCommand(inCommand, &item))
        menu->SetItemMark(item, inChecked ? qov::kMenuCheckMark : 0);
}

void SetMenuCommandText(int32_t inCommand, const VString& inText)
{
    int32_t item = 0;
    if (VMenu* menu = GetMenuFromMenuCommand(inCommand, &item))
        menu->SetItemText(item, inText);
}

void SetMenuCommandText(int32_t inCommand, const uint8_t* inPString)
{
    VString text;
    if (inPString != nullptr)
        MacStringToVString(inPString + 1, inPString[0], text);
    SetMenuCommandText(inCommand, text);
}

void SetMenuCommandShortcut(int32_t inCommand, bool inShift, bool inAlt, bool inControl, bool inCommandKey,
                            const VString& inKey)
{
    int32_t item = 0;
    VMenu* menu = GetMenuFromMenuCommand(inCommand, &item);
    SetMenuItemShortcut(menu, item, inShift, inAlt, inControl, inCommandKey, inKey);
}

void SetMenuItemShortcut(VMenu* inMenu, int32_t inItem, bool inShift, bool inAlt, bool inControl, bool inCommandKey,
                         const VString& inKey)
{
    if (inMenu == nullptr || inMenu->GetItem(inItem) == nullptr)
        return;
    if (inKey.GetLength() == 1) {
        inMenu->SetItemCommandKey(inItem, inKey.GetCPointer()[0]);
        inCommandKey = true;
    } else if (inKey.GetLength() == 0) {
        inMenu->SetItemCommandKey(inItem, 0);
    } else {
        inMenu->SetItemKeyGlyph(inItem, KeyGlyph(inKey));
    }
    qov::uLONG modifiers = (inShift ? qov::kMenuShiftModifier : 0) | (inAlt ? qov::kMenuOptionModifier : 0) |
                           (inControl ? qov::kMenuControlModifier : 0) | (inCommandKey ? 0 : qov::kMenuNoCommandModifier);
    inMenu->SetItemAttributes(inItem, inMenu->GetItem(inItem)->fAttributes | 0x200);   // auto-repeat
    inMenu->SetItemModifiers(inItem, modifiers);
}

bool EnableQuitMenu(bool inEnable, int32_t inProcess)
{
    VZqMenuBar* bar = ProcessBar(inProcess);
    return bar != nullptr && bar->EnableQuitMenu(inEnable);
}

bool EnablePreferencesMenu(bool inEnable, int32_t inProcess)
{
    VZqMenuBar* bar = ProcessBar(inProcess);
    return bar != nullptr && bar->EnablePreferencesMenu(inEnable);
}

bool IsQuitMenuEnabled()
{
    VZqMenuBar* bar = ProcessBar(-1);
    return bar != nullptr && bar->IsQuitMenuEnabled();
}

bool IsPreferencesMenuEnabled()
{
    VZqMenuBar* bar = ProcessBar(-1);
    return bar != nullptr && bar->IsPreferencesMenuEnabled();
}

bool IsQuitMenuCommand(int32_t inCommand)
{
    return IsStandardCommand(inCommand, qov::kHICommandQuit, sQuitCommand);
}

bool IsPreferencesMenuCommand(int32_t inCommand)
{
    return IsStandardCommand(inCommand, qov::kHICommandPreferences, sPreferencesCommand);
}

VMenu* NewMenu(int32_t inNumber, const VString& inTitle)
{
    return new VMenu(inNumber, inTitle);
}

VMenu* myNewEmptyMenu()
{
    return new VMenu(0, VString());
}

void SetMenuItemText(VMenu* inMenu, int32_t inItem, const VString& inText)
{
    if (inMenu != nullptr)
        inMenu->SetItemText(inItem, inText);
}

VString GetMenuItemText(VMenu* inMenu, int32_t inItem)
{
    return inMenu != nullptr ? inMenu->GetItemText(inItem) : VString();
}

void AppendMenuItemText(VMenu* inMenu, const VString& inText)
{
    if (inMenu != nullptr)
        inMenu->AppendItem(inText);
}

void InsertMenuItemText(VMenu* inMenu, const VString& inText, int32_t inAfter)
{
    if (inMenu == nullptr)
        return;
    std::u16string text(inText.View());
    for (char16_t& c : text)
        c = c == u'(' ? u'{' : c == u')' ? u'}' : c;
    inMenu->InsertItem(inAfter, VString(text.data(), qov::VIndex(text.size())));
}

void prendmenu(int32_t inNumber)
{
    if (inNumber == 1) {
        if (me[0] != nullptr)
            VZqMenuBar::InsertMenu(me[0], 0);
    } else if (inNumber >= 2 && inNumber <= kNumberedMenuBars && meli[inNumber - 1] != nullptr) {
        SetProcessMenuBar(processid(), meli[inNumber - 1]);
    }
    VZqMenuBar::InvalMenuBar();
}
