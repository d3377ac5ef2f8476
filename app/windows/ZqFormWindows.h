// Forms in the windows of the processes: the window layer's services to the forms, and the
// dispatch of a process's application events to the form of their window.
#pragma once

#include "app/processes/VZqEvent.h"

class saisierec;

// Gives the forms the window registry's and window stacks' services (InitZqWindows does it).
void InstallZqFormWindowHost();
void RemoveZqFormWindowHost();

// Gives the form the top window of its process's window stack, with what the window's opening
// said (close method, saved bounds, geometry, worker messages); a form the window showed is
// suspended and returned in previous. False, with no previous form, when the stack is empty.
bool UseWindowFromWindowStack(saisierec* form, saisierec** previous);
// Gives the keyboard focus to a dialog's window unless a window of the process in front of it
// has it; nothing for an internal dialog record's form.
void CheckDialogKeyboardFocus(saisierec* form);

// The form of the event's target window when that window belongs to the current process, null
// otherwise.
saisierec* GetZForEvent(VZqEvent* event);
// Hands one event of the current process to the form of its window (running: the form whose loop
// asks, null allowed); whether it was consumed.
bool drivesaisie(saisierec* running, VZqEvent* event);

// A form as the process's event loop drives it (VZqEventScope::RunEventLoop): its events go to
// the form driver with the form running, its idle passes to the form.
class VZqFormEventDriver : public IZqEventForm {
public:
    explicit VZqFormEventDriver(saisierec* form) : fForm(form) {}
    IZqEventForm* GetInputForm() override { return nullptr; }   // no input form opens over a form here
    bool DriveEvent(VZqEvent* event) override { return drivesaisie(fForm, event); }
    void Idle() override;
    void AutoKillIfNecessary() override;

private:
    saisierec* fForm;
};
