// Small services of the processes: the stack-space alert, flushing the database engine, the access
// check of the current user and the refusal alerts of forms and menus.
#pragma once

#include <cstdint>

#include "platform/fundo/tasks/VMessage.h"

namespace qov {
class IRefCountable;
}

// Shows "Not enough stack space to complete the current method." on the task it runs on; the
// stack check sends it to the main task.
class VAlertStackMessage : public qov::VMessage {
protected:
    void DoExecute() override;
};

// Asks the engine to write everything it holds (and waits for it), when the engine exists.
void flush_all();

// Whether the current user belongs to a group: always for group 0; otherwise the user of the given
// login token, else of the current process's, else of process 1's. With no token at all the answer
// is true (nobody logged in: no restriction); a token the application cannot judge is refused.
bool IsCurrentUserInGroup(int32_t group, qov::IRefCountable* token);
// Whether the design mode and the user mode may be entered: this program runs the application
// mode only, so neither may.
inline bool okstruct() { return false; }
inline bool OKUserMode() { return false; }
// Whether the switch between the design and the user mode may be asked now: on, unless a part of
// the program clears it while it runs something that must not be interrupted.
extern bool gCanGoUserMode;
// Whether the application mode's loop runs (set by the menus when it starts).
extern bool inusermode;
bool ok2pass(int32_t group, qov::IRefCountable* token);

// The refusal alerts: a form the user may not use (the running method then gets error -9991), and
// a menu command the user may not use.
constexpr int16_t kErrFormNotAllowed = -9991;
void sorryform();
void sorrymenu();
