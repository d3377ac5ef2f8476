// Forms in the windows of the processes: the window layer's services to the forms, and the
// dispatch of a process's application events to the form of their window.
#pragma once

class saisierec;
class VZqEvent;

// Gives the forms the window registry's and window stacks' services (InitZqWindows does it).
void InstallZqFormWindowHost();
void RemoveZqFormWindowHost();

// The form of the event's target window when that window belongs to the current process, null
// otherwise.
saisierec* GetZForEvent(VZqEvent* event);
// Hands one event of the current process to the form of its window (running: the form whose loop
// asks, null allowed); whether it was consumed.
bool drivesaisie(saisierec* running, VZqEvent* event);
