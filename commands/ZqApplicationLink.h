// What the commands that show dialogs or end the program need of the application. The program
// installs its link at start; without one, dialogs are refused silently and a quit only stops the
// calling method.
#pragma once

struct runtimezqLink;
namespace qov {
class VJSONObject;
class VString;
}

class IZqApplicationLink {
public:
    virtual ~IZqApplicationLink() = default;

    enum class DialogPermission { kAllowed, kRefusedSilently, kRefused };
    // Whether the calling process may show a modal dialog now.
    virtual DialogPermission GetModalDialogPermission(runtimezqLink& link) = 0;
    // Runs a form of the internal dialog database modally with its variables given as the
    // properties of ioValues (written back when accepted), from any process or thread. Whether
    // the dialog was accepted.
    virtual bool RunStandardDialog(const qov::VString& dialogName, qov::VJSONObject* ioValues) = 0;

    virtual bool IsQuitting() = 0;
    // Asks the program to quit once the calling method has ended.
    virtual void QuitAsynchronously() = 0;
    // Asks the program to restart on the same structure and data files.
    virtual void RestartAsynchronously() = 0;
};

// The installed link (not owned), null when none.
void SetZqApplicationLink(IZqApplicationLink* link);
IZqApplicationLink* GetZqApplicationLink();

// True when the calling process may show a modal dialog; refused with language error 79 when
// the process does not allow dialogs, silently when the moment does not.
bool IsModalDialogOK(runtimezqLink& link);

// Alert(message {; OK title}).
void do_run_alert(runtimezqLink& link);
// Quit Application {(mode)}: -3 restarts on the same files; the calling method stops.
void do_quitzq(runtimezqLink& link);
