// Showing, selecting and hiding windows, by window and by process; the front windows; and the
// registry as the processes and their events see it.
#pragma once

#include <cstdint>
#include <vector>

namespace qov {
class VWindow;
}

void mySelectWindow(qov::VWindow* window, bool show = false);
void myShowAndSelectWindow(qov::VWindow* window);
void myShowWindow(qov::VWindow* window);
void DoHideWindow(qov::VWindow* window);
void myHideWindow(qov::VWindow* window);
void myDisposeWindow(qov::VWindow* window);

qov::VWindow* GetFrontZqWindow(bool includeToolbars);
qov::VWindow* GetFrontDocumentZqWindow();
bool WindowCanBeActive(qov::VWindow* window);
qov::VWindow* GetCurActiveWindow();

void HideProcessWindows(int32_t process);
void ShowProcessWindows(int32_t process);
// Clears the hidden mark of a process and shows its windows.
void ShowZqTask(int32_t process);
// The windows of the stack (bottom first) come to the front in order, then the process's others.
void BringProcessWindowsToFront(int32_t process, const std::vector<qov::VWindow*>& stackWindows);
void delwstateproc(int32_t process);
// Whether a process is hidden (its windows stay hidden until shown again).
void SetProcessHidden(int32_t process, bool hidden);
bool IsProcessHidden(int32_t process);
// The idle work of the current process's windows: once its front document window changed, the
// palettes whose parent kind is the kind of that window show and the other palettes hide; then
// the internal dialog palettes (through the idler their list installs) and the modeless dialogs
// of the process are idled.
void IdleWindows();
void SetZqPaletteIdler(void (*idler)());
// Places the registered windows in cascade, in registration order, each after the one before it.
void myCascadeWindows();
void myCollapseAllWindows(bool collapse);

// Makes the application's window manager and installs it as the registry of the processes;
// the second removes both.
void InitZqWindows();
void DeinitZqWindows();
