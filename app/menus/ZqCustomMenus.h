// The application mode: a process serves the open database's custom menu bar, a chosen item runs
// its project method (here or in a new process) or invokes its standard action, the built-in edit
// and record actions are kept disabled while the loop idles, and a menu bar can be tried out in a
// process of its own from the menu editor.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class IRefCountable;
class VWindow;
}  // namespace qov
class IZqActionHandler;
class VWindowStack;
class VZqCommand;
class VZqTask;
class VZqWindowPlacement;

// Set to leave the application-mode loop (cleared when it starts).
extern bool finuse;
// A global quit was asked: the loop ends.
extern bool quitglobal;
// The counter that numbers the processes started from menu items ("ML_" and the counter); the
// close sequence sets it back to 0.
extern int32_t numprocessauto;

// --- The open database's custom menu bars: each bar number names the menu tree registered under
// a reference in the menu manager, and the bar's name.
void RegisterDatabaseMenuBar(int32_t inNumber, const qov::VString& inTreeMenuRef, const qov::VString& inName);
// Empty when no bar of that number.
qov::VString GetTreeMenuRefFromZqID(int32_t inNumber);
qov::VString GetDatabaseMenuBarName(int32_t inNumber);
// Drops every bar (the database closes).
void ForgetDatabaseMenuBars();
// Identifiers for the menu editor's new bars and menus: a bar number from 1 that names no bar, a
// menu number from 32000; each is given once until the bars are dropped.
constexpr int32_t kFirstDatabaseMenuId = 32000;
int32_t GetNewMenuBarId();
int32_t GetNewMenuId();
// Whether the database has a usable custom menu bar: bar 1 with at least one menu.
bool okgoodbar();

// What the loop hands to the application: commands it does not serve itself, and the standard
// actions of items without a method; and whether the application is quitting, which ends the loop
// as a global quit does. Null handlers leave them unhandled.
void SetCustomMenusCommandHandler(std::function<bool(VZqCommand*)> inHandler,
                                  std::function<bool()> inIsQuitting = nullptr);
void SetCustomMenusActionHandler(IZqActionHandler* inHandler);

// Installs the current process's custom menu bar (its resource number names the bar); the Quit
// and Preferences items are enabled exactly when the bar has an item bound to "quit" and to
// "databaseSettings".
void installmenu(bool inRefresh);
// The application-mode loop of the current process, until finuse, a global quit or the end of
// the task. In test mode the Quit item of the application menu is ignored.
void usemenu(bool inTestMode, bool inWithSplash);
// One menu choice (menu number in the high 16 bits, item in the low 16 bits). inFromAppMenu may be
// null.
void choixmenu(int32_t inCommand, bool inIgnore, bool* inFromAppMenu);
// Disables the built-in edit and record actions in the custom menus while the application-mode
// window has the focus (always with force).
void usemenuselecticon(bool inForce);

// Shows the splash dialog in the top window of the stack when no form shows there.
void InstallCustomMenuDialogIfNecessary(VWindowStack* inStack);
// The splash dialog of the window, when it shows one, takes the picture of the current bar.
void UpdateCustomMenuDialogSplashPicture(qov::VWindow* inWindow);

// The default size and placement of the application-mode window.
constexpr float kUserModeWindowDefaultWidth = 600.0f;
constexpr float kUserModeWindowDefaultHeight = 450.0f;
// The saved rectangle of the "main" window, or an empty rectangle after filling the placement
// with the defaults (600 by 450, offsets 40, 40).
qov::VRect ComputeFirstWindBounds(VZqWindowPlacement& ioPlacement);
// Saves the window's content rectangle as the position of "main".
void keepuserwind(qov::VWindow* inWindow);
// Sizes and places a window as the application-mode window: the saved "main" rectangle, else the
// defaults.
void PlaceApplicationModeWindow(qov::VWindow* inWindow);

// Starts the process that tries out a menu bar, or brings it to the front when it runs.
void testMenuWithNumber(int32_t inNumber);
// The process number testing that bar, 0 when none.
int32_t GetMenuBarTestProcess(int32_t inNumber);
void customMenuTask(VZqTask* inProcess, qov::IRefCountable* inParameter);
