// The login of a database that has passwords: a silent attempt with the user of the startup
// parameters or the settings' default user, else the login dialog; the user found is logged into
// the current process.
#pragma once

#include <cstdint>

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase_application;
class VDatabaseStartupParameters;
class VSecurityToken;

// The result codes of the login.
constexpr int16_t kLoginCanceled = -128;
constexpr int16_t kLoginRefused = -9978;

// Logs a user of the database into the current process: 0, kLoginCanceled when the dialog was
// canceled or ended without a valid user, kLoginRefused when the security manager refused the
// login. The code is also left in erreure. The opening passes its startup parameters with
// inFromCommand false; the change of user passes none with inFromCommand true (then the settings'
// default user is never proposed).
int16_t takepass(VZqDatabase_application* inApplication, bool inFromCommand, VDatabaseStartupParameters* inParameters);

// The login dialog: "PassBootList" (the users listed, one chosen in "listpass") or
// "PassBootNoList" (the name typed in "username"), a "password" field, "cbRememberPassword"
// (shown for a database on a server only) and "bChange" (shown when the settings allow changing
// passwords). "bOK" validates the dialog only with a user name and password that check; a failed
// check shows "LoginFailed" in "oMessage" and empties the password. Neither form has a default
// answer: unanswered, the login is cancelled.
class PassDelegate : public IZqDialogDelegate {
public:
    // The checked user's token (a new reference), null when canceled.
    static VSecurityToken* Login(VZqDatabase_application* inApplication, const qov::VString& inUserName,
                                 bool inNameEnterable, bool inShowList, VDatabaseStartupParameters* inParameters);
    // The delegate of the login dialog running, null when none.
    static PassDelegate* sLogin;

    // The check of a user name and password the dialog's form asks: 0, 1 unknown user, 2 wrong
    // password. The token found replaces the delegate's.
    int32_t CheckLogin(const qov::VString& inName, const qov::VString& inPassword, bool inIsDigest);

    void DoDialogLoaded(VZqDialog* inDialog) override;
    // "bOK" checks the user name and the password and validates when they check.
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    bool DoDialogCanValidate(VZqDialog* inDialog) override;
    void DoDialogValidated(VZqDialog* inDialog) override;

private:
    PassDelegate(VZqDatabase_application* inApplication, const qov::VString& inUserName, bool inNameEnterable);
    ~PassDelegate() override;

    // A silent check with the password or the digest of the startup parameters.
    VSecurityToken* _Login(VDatabaseStartupParameters* inParameters);
    void _ReplaceToken(VSecurityToken* inAdopted);

    VZqDatabase_application* fApplication;
    VZqDialog* fDialog = nullptr;
    qov::VString fUserName;
    bool fNameEnterable;
    bool fShowList = false;
    bool fLoggedThroughDialog = false;
    VDatabaseStartupParameters* fParameters = nullptr;
    qov::VString fPassword;
    qov::VString fDigest;
    VSecurityToken* fToken = nullptr;   // retained
};
