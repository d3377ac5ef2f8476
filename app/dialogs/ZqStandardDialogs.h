// The program's standard dialogs: the confirmation, the alert with an optional second message and
// an optional "do not show again" check box, the alert without icon, the two questions with a text
// entry, the confirmation with the caller's button titles, and a delegate that runs any form of the
// internal dialog database with its values given as a JSON object, from any process or thread.
#pragma once

#include <cstdint>
#include <functional>

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VJSONObject;
class VSyncEvent;
class VTask;
class VWindow;
}

// True when the user accepted the message.
bool daccord(qov::VWindow* inWindow, const qov::VString& inMessage);
// The forms ask the user through these dialogs once the program's dialogs exist: a missing
// mandatory value is alerted, a record's deletion confirmed (item 11 of string list 27).
void InstallFormUserQuestions();
// An alert; true only when the no-more check box was offered and checked.
bool attention(const qov::VString& inMessage, qov::VWindow* inWindow, bool inOfferNoMore);
// An alert whose OK button has the caller's title.
void attention(const qov::VString& inMessage, const qov::VString& inOKTitle, qov::VWindow* inWindow);
void QuickAlertNoIcon(const qov::VString& inMessage, const qov::VString* inWindowTitle);
// Asks for a text: ioText is the default on entry and the entered text on return, also when
// cancelled. Null titles keep the form's.
bool ask3(const qov::VString& inQuestion, qov::VString& ioText, const qov::VString* inOKTitle,
          const qov::VString* inCancelTitle, qov::VWindow* inWindow);
// Asks for a text with a title and a comment: ioRequest receives the entered text only when
// accepted.
bool Ask(const qov::VString& inTitle, const qov::VString& inComment, qov::VString& ioRequest, qov::VWindow* inWindow);
bool DoConfirm(const qov::VString& inMessage, const qov::VString* inOKTitle, const qov::VString* inCancelTitle,
               qov::VWindow* inWindow);

// Gives the button showing the variable its title (an empty or null title keeps the form's) and
// widens it, never narrowing it, to its best width plus 30 points, keeping its right edge; then
// moves it left by inShift. Answers how much it grew.
int32_t SetButtonTitleAndAdjustWidth(VZqDialog* inDialog, const qov::VString& inVariable, const qov::VString* inTitle,
                                     int32_t inShift = 0);
// The width a button title takes in the system font.
int32_t GetButtonTitleWidth(const qov::VString& inTitle);

// The process that shows user interface for other threads: its task, retained (the main task when
// the application names none).
qov::VTask* RetainPreferredTaskForUserInterface();
void SetPreferredTaskForUserInterface(std::function<qov::VTask*()> inProvider);

// Runs a form of the internal dialog database with its variables given as the properties of a JSON
// object (numbers, strings and booleans); "bOK" and "bCancel", as strings, retitle those buttons.
// The values are written back when the dialog is accepted.
class VStandardDialogDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    explicit VStandardDialogDelegate(const qov::VString& inDialogName);
    ~VStandardDialogDelegate() override;

    qov::VJSONObject* GetValues() const { return fValues; }
    bool IsValidated() const { return fValidated; }
    // Shows the dialog modally; from a preemptive thread the user-interface process shows it and
    // the caller waits until it closes. Whether it was accepted.
    bool RunModal(qov::VWindow* inWindow);

    void DoDialogWillShow(VZqDialog* inDialog) override;
    void DoDialogClosed(VZqDialog* inDialog) override;

private:
    bool _Show(qov::VWindow* inWindow, bool inRunLoop);

    qov::VSyncEvent* fSyncEvent;
    qov::VString fDialogName;
    qov::VJSONObject* fValues;
    bool fValidated = false;
};
