// The fatal network error dialog: the timer process shows it when the connection to the server is
// lost for good; its only ways out are restarting and quitting the application.
#pragma once

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/sync/VSyncEvent.h"

class VNetworkFatalErrorDialogDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    // Makes the internal dialog "alertrequest" unless ioDialog already holds one, puts the error's
    // text into its "mess0" and shows it; the event (may be null) is reset when the dialog becomes
    // visible and set when it closes. The dialog (also in ioDialog; a reference the caller closes
    // and releases), or null when the dialog database has no such form.
    static VZqDialog* CreateAndShow(qov::VError inError, qov::VSyncEvent* inEvent, VZqDialog*& ioDialog);

    // The error's text as its component's localizer gives it, else the text of the language error
    // for a server that cannot be reached.
    static void GetErrorText(qov::VError inError, qov::VString& outText);

    void DoDialogValidated(VZqDialog*) override {}
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    void DoDialogClosed(VZqDialog* inDialog) override;
    void DoDialogDestroyed(VZqDialog* inDialog) override;

private:
    explicit VNetworkFatalErrorDialogDelegate(qov::VSyncEvent* inEvent);
    ~VNetworkFatalErrorDialogDelegate() override;

    qov::VSyncEvent* fEvent;   // retained, may be null
};
