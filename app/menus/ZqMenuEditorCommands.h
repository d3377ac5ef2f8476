// What the menu editor's form method asks of the program: native functions registered under
// project-method names on the dialog's database, the display text of a shortcut, and the
// numbering of the rows of the editor's menu list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/strings/VString.h"

struct runtimezqLink;
class VTreeMenu;
class VZqDatabase_application;

// Shortcut modifiers: command, shift, option, control, and a further flag shown with the shift
// sign.
enum : uint32_t {
    kShortCutCommand = 0x01,
    kShortCutShift = 0x02,
    kShortCutShiftFlag = 0x04,
    kShortCutOption = 0x08,
    kShortCutControl = 0x10,
};
// The legacy modifier bits: 0x100 command, 0x200 shift, 0x800 option, 0x1000 control; the others
// are dropped.
uint32_t MacModifiersToShortCutModifiers(uint32_t inMacModifiers);
// Shift (0x200) only when the shift bit is set and the further flag is not.
uint32_t ShortCutModifiersToMacModifiers(uint32_t inModifiers);

// The display text of a shortcut: the modifier signs (command, option, shift, control), then the
// localized name of a special key, else a space (a backslash for a control character) and the
// key text's first character.
void GetDisplayStringFromShortcut(const qov::VString& inKeyText, int32_t inKeyCode, uint32_t inModifiers,
                                  qov::VString& outText);

// The menu editor page of the toolbox, while it is the page shown: what the native functions ask
// of it.
class IZqMenuEditorPage {
public:
    virtual ~IZqMenuEditorPage() = default;
    // Reads the database's menu bars into the page's lists again.
    virtual void ReloadMenus() = 0;
    // Whether the page holds the lock on the database's menus (it may change them).
    virtual bool HoldsMenusLock() const = 0;
    // Saves the page's menu bars into the database.
    virtual void SaveListeMenuBar() = 0;
};
// The page registers itself while shown and unregisters when it goes (null).
void SetCurrentMenuEditorPage(IZqMenuEditorPage* inPage);
IZqMenuEditorPage* GetCurrentMenuEditorPage();

// A shortcut as the shortcut editor edits it: the key text (empty for a special key), the key code
// of a special key (0 otherwise) and the shortcut modifiers.
struct ZqShortcut {
    qov::VString fKey;
    int32_t fKeyCode = 0;
    uint32_t fModifiers = 0;
};
// The shortcut editor: the internal dialog "ModKeys" on the shortcut (the key in "vKey", a
// special key as its bracketed name, and one check box a modifier); true when the user validated
// it, the shortcut then holding the edited values: a special key's name gives its key code, any
// other text its first character. Option 1 is the menu editor's; the dialog is the same for all.
bool DialModKeys(ZqShortcut& ioShortcut, int32_t inOption);
// Another editor in its place (null: the dialog again).
using ZqShortcutEditor = bool (*)(ZqShortcut& ioShortcut, int32_t inOption);
void SetShortcutEditor(ZqShortcutEditor inEditor);

// The native functions, by their registered names.
void C_TOUCH_METHOD(runtimezqLink* inLink);
void C_METHOD_LIST(runtimezqLink* inLink);
void C_MenuEditor_Get_Menu_ID(runtimezqLink* inLink);
void C_MenuEditor_Get_Bar_ID(runtimezqLink* inLink);
void C_MenuEditor_Get_MenuItem_UniqueID(runtimezqLink* inLink);
void C_GET_STANDARD_ACTIONS_NAMES(runtimezqLink* inLink);
void C_MNU_RELOAD(runtimezqLink* inLink);
void TB_C_MNU_TestMenuBar(runtimezqLink* inLink);
void C_GET_KEYS(runtimezqLink* inLink);
void C_GET_SHORTCUT_STRING(runtimezqLink* inLink);
// Registers them on the database the editor's form runs in (null: nothing).
void RegisterMenuEditorPatches(VZqDatabase_application* inDatabase);

// Gives the items of every menu of the editor's menu list the references 1, 2, 3 … across all
// menus, skipping every value used as a menu's distant identifier, so that no two rows of the list
// share one.
void NumberMenuListItems(VTreeMenu* inMenuList, const std::vector<int32_t>& inDistantIDs);
