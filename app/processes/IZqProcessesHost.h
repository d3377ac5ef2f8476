// What the processes and their events ask of the application, which lives above them.
#pragma once

#include <cstdint>

namespace qov {
class IRefCountable;
}
class VZqCommand;
class VZqEvent;

// The application installs its host at start (SetZqProcessesHost); without one no event is an
// application shortcut, commands left by the forms go nowhere, idling does nothing and no login
// token can be found in a group.
class IZqProcessesHost {
public:
    virtual ~IZqProcessesHost() = default;

    // Handles an event the windows received when it is one of the application's own shortcuts.
    virtual bool HandleApplicationShortcut(VZqEvent* event) = 0;
    // Runs a command no form consumed; whether it was handled.
    virtual bool ProcessZqCommand(VZqCommand* command) = 0;
    // The application's idle work, when a process waited for events and none came.
    virtual void Idle() = 0;
    // Whether the user a login token stands for belongs to a group (group above 0); a null token is
    // a process nobody logged into.
    virtual bool IsUserOfTokenInGroup(qov::IRefCountable* token, int32_t group) = 0;
};

void SetZqProcessesHost(IZqProcessesHost* host);
IZqProcessesHost* GetZqProcessesHost();
