// The default menu bars.
#include "app/menus/ZqMenus.h"

#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "forms/context/saisierec.h"
#include "app/tasks/VZqCommand.h"

#include <cctype>
#include <mutex>

using namespace qov;

namespace {

struct MenuBars {
    std::mutex fLock;
    VZqMenuList fDesign;
    VZqMenuList fApplication;
};

MenuBars& Bars()
{
    static MenuBars sBars;
    return sBars;
}

VZqMenu FileMenu()
{
    return VZqMenu{VString("File"), {{VString("Quit"), 'QUIT', u'Q'}}};
}

VZqMenu EditMenu()
{
    return VZqMenu{VString("Edit"),
                   {{VString("Undo"), 'UNDO', u'Z'},
                    {VString("Redo"), 'REDO', 0},
                    {VString(), 0, 0},
                    {VString("Cut"), 'CUT ', u'X'},
                    {VString("Copy"), 'COPY', u'C'},
                    {VString("Paste"), 'PAST', u'V'},
                    {VString("Clear"), 'CLER', 0},
                    {VString("Select All"), 'SLAL', u'A'},
                    {VString("Duplicate"), 'DUPL', u'D'}}};
}

}  // namespace

void init_menu()
{
    // The design mode's own menus join these as the design tools arrive.
    VZqMenuList design{FileMenu(), EditMenu()};
    VZqMenuList application{FileMenu(), EditMenu()};
    std::lock_guard<std::mutex> lock(Bars().fLock);
    Bars().fDesign = std::move(design);
    Bars().fApplication = std::move(application);
    BuildZqMenuBars();
    // Keys of windows without a form reach the menu bar's shortcuts.
    SetMenuShortcutHandler(RunMenuShortcut);
}

const VZqMenuList& GetDefaultMenuBar(EZqMenuBarKind inKind)
{
    std::lock_guard<std::mutex> lock(Bars().fLock);
    return inKind == kZqMenuBar_Design ? Bars().fDesign : Bars().fApplication;
}

VZqCommand* RetainZqCommandFromShortcut(const VZqMenuList& inBar, char16_t inKey)
{
    if (inKey == 0)
        return nullptr;
    const char16_t key = inKey < 128 ? char16_t(std::toupper(int(inKey))) : inKey;
    for (size_t menu = 0; menu < inBar.size(); ++menu)
        for (size_t item = 0; item < inBar[menu].fItems.size(); ++item)
            if (const VZqMenuItem& found = inBar[menu].fItems[item]; found.fCommand != 0 && found.fShortcut == key)
                return new VZqCommand(found.fCommand, int16_t(menu + 1), int32_t(item + 1), VString());
    return nullptr;
}
