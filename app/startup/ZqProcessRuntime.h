// What the application's processes hold above the tasks: their base and language contexts in the
// open database and their window stack with its base window. Made when a process starts, by its
// option bits; let go of when it closes. A sleep of a second or more lets the engine forget what
// the process's base context holds.
#pragma once

#include <cstdint>

#include "app/tasks/VZqTask.h"
#include "platform/pictor/VGraphicTypes.h"

class VDBLanguageContext;
class VWindowStack;

// Installs the runtime of the application's processes (once; later calls change nothing).
void InstallZqProcessRuntime();

// The current resource file a new cooperative process starts with, by its option bits: none (-1)
// when it asks for none; else, with a database open, the last file of the database's resource
// chain (-1 when the chain holds none); without one, the application's own resource file.
int16_t GetStartingResourceFile(uint32_t inOptions);

// Asks a process to stop in the debugger before its next line (the process menu's trace entry);
// nothing for a process without a language context.
void traceProcess(int32_t inNumber);

// Hides the windows of a process and marks it hidden; numbers below 2 are refused (0).
int32_t HideZqTask(int32_t inNumber);
// Brings the windows of a process that is not hidden to the front, its window stack first.
void BringZqTaskToFront(int32_t inNumber);

// The language context of a process for use on the caller's fiber (a new reference): null when the
// process runs on a thread of its own, when the caller is a thread other than the main task, or
// when the process has none. Contexts are never handed across threads.
VDBLanguageContext* RetainFiberLanguageContext(VZqTask* inProcess);

// The window stack of a process (not retained), null when it has none.
VWindowStack* GetProcessWindowStack(int32_t inNumber);

// The base window of process n on a screen (content rectangle), the toolbar being that high: the
// rectangle 50, 50, 540, 310 moved down by the toolbar, then by 10n - 30 across and 20n - 60 down;
// its right and bottom kept 5 pixels inside the screen, and at least 350 wide and 200 high by
// moving its left and top.
qov::VRect ComputeBaseWindowRect(int32_t inNumber, qov::Real inToolbarHeight, const qov::VRect& inScreen);
