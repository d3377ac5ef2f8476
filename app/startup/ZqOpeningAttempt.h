// The attempt to open the database of the startup parameters: the dialog shown when the Option key
// is held, the missing data file, the versions of the structure and data files against the
// engine's, then the open sequence; and the small entry points that relaunch the application on
// other parameters.
#pragma once

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VErrorBase;
class VFile;
}  // namespace qov
class VDatabaseStartupParameters;
class VZqDatabase_application;

// What the attempt tells the application and asks of it. Without a host the failure's error stays
// on the task's error stack and a quit asked for is only answered through quitRequested.
class IZqOpeningAttemptHost {
public:
    virtual ~IZqOpeningAttemptHost() = default;
    virtual void TellDatabaseDidOpen(VZqDatabase_application* database) {}
    // The error (-10509 of 'ZqRT' with "database_name") of a database that did not open; the host
    // takes a reference when it keeps it.
    virtual void TellDatabaseFailedToOpen(qov::VErrorBase* error) {}
    virtual bool IsQuitting() const { return false; }
    virtual void QuitAsynchronously() {}
};
void SetZqOpeningAttemptHost(IZqOpeningAttemptHost* host);   // not owned; null to forget it

// Opens the database the parameters name (a new reference) or nothing. The parameters are changed
// in place (data file, conversion modes, structure stamp, newer data accepted, restore, tools,
// login dialog). quitRequested is set when the process that asked should end.
VZqDatabase_application* TryOpenFile(VDatabaseStartupParameters* parameters, bool* quitRequested);

// What the option-key dialog answers: 1 quit, 2 open as asked, 3 with another data file, 4 with a
// new data file, 5 restore from the backup instead, 6 open the maintenance center instead.
struct AltOpenDialogResult {
    qov::sLONG fChoice = 2;
    qov::VFile* fDataFile = nullptr;   // retained by the result's holder, for choices 3 and 4
    bool fCancelled = false;           // the user closed the dialog with its cancel button
};

// The dialog "OpenWithAltKey" on a structure.
class VZqAltOpenDialog : public qov::VObject, public IZqDialogDelegate {
public:
    explicit VZqAltOpenDialog(qov::VFile* structure);
    ~VZqAltOpenDialog() override;
    VZqAltOpenDialog(const VZqAltOpenDialog&) = delete;
    VZqAltOpenDialog& operator=(const VZqAltOpenDialog&) = delete;

    // Runs the dialog, then the file dialog its choice asks for; the result's data file is retained
    // for the caller.
    void RunModal(AltOpenDialogResult& result);

    void DoDialogWillShow(VZqDialog* dialog) override;
    void DoDialogValidated(VZqDialog* dialog) override;
    void DoDialogCanceled(VZqDialog* dialog) override;
    void DoUserAction(VZqDialog* dialog, const qov::VString& object, const qov::VString& action) override;

private:
    void _DispatchAction();

    VZqDialog* fDialog = nullptr;
    qov::VFile* fStructure = nullptr;   // retained
    qov::sLONG fChoice = 2;
    qov::VFile* fDataFile = nullptr;    // retained
    bool fCancelled = false;
};

// Forgets the structure and data file of the parameters (and their create flags); whether the
// parameters still name a server.
bool SelectDatabaseAndDataFile(VDatabaseStartupParameters* parameters, qov::sLONG choice, bool flag);
// The same on new empty parameters, restarting the application on them when they name a server.
bool SelectDatabaseAndDataFileAndRelaunch(qov::sLONG choice);
