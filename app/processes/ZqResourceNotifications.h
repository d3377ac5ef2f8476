// Resource change notifications delivered to the application's processes.
#pragma once

// Makes the application's processes those of the resource layer: a listener belongs to the
// process that registered it (its number from processid), a change is queued in that process
// (the main task's queue kept here, the others' by their VZqTask) and delivered when the process
// calls CheckResMessages. Installed once at the program's start; a second call does nothing.
void InstallZqResourceNotifications();
