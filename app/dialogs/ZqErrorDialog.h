// The runtime error dialog of the program: the internal dialogs "ErrorRuntime" and
// "s_mess" (the latter for an error in a formula; resources/dialogs) run through VZqDialog, answered
// headless as the other internal dialogs are (the queue a test fills, else the default button,
// Abort). One button per choice: bTrace, bAbort, bContinue, bEdit, bDebug; the texts in Mess1,
// Mess2, MESS_Location, MESS_LocationLine, the formula in Mes_C_mess1.
#pragma once

#include "language/interpreter/ErrorDialog.h"

class VZqErrorDialogRunner : public IZqErrorDialogRunner {
public:
    // Shows the dialog modal and answers the delegate's choice (0 when the dialog cannot be made).
    int32_t RunErrorDialog(VErrorDialogDelegate& delegate) override;
};

class VDBLanguageContext;

// Fills the dialog's process arrays with one element per error, oldest first (each array replaced):
// Error_errorComponent (four characters), Error_errorCode, Error_errorNativeCode (the code of a
// system component, else 0), Error_errorString, Error_errorDescription, Error_actionDescription,
// Error_location, Error_taskName, Error_taskID, Error_procID (the process number of an application
// process, else 0) and Error_dump.
void FillErrorArrays(VDBLanguageContext& context, const qov::VErrorContext* errors);

// Installs the program's runtime error dialog (once; the language reports errors through it).
void InstallZqErrorDialog();
