// The login of a database that has passwords.
#include "app/database/ZqLogin.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/prefs/keys/SettingsUserKeys.h"
#include "dbbinding/security/VSecurityManager.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {

const VString kUserNameField("username");
const VString kUserList("listpass");
const VString kUsersShown("oUsers");
const VString kPasswordField("password");
const VString kRemember("cbRememberPassword");
const VString kChangePassword("bChange");
const VString kMessage("oMessage");

template <class Key>
auto UserSetting(const VZqDatabase_application* inApplication, const Key& inKey)
{
    VPreferences* settings = inApplication != nullptr ? inApplication->GetUserSettings() : nullptr;
    return settings != nullptr ? settings->GetValue(inKey) : inKey.GetDefault();
}

}  // namespace

PassDelegate* PassDelegate::sLogin = nullptr;

int16_t takepass(VZqDatabase_application* inApplication, bool inFromCommand, VDatabaseStartupParameters* inParameters)
{
    erreure.store(0);
    VSecurityManager* security = inApplication != nullptr ? inApplication->GetSecurityManager() : nullptr;
    if (security == nullptr) {
        erreure.store(kLoginCanceled);
        return kLoginCanceled;
    }
    bool showList = UserSetting(inApplication, SettingsUser::display_list);
    bool nameEnterable = true;
    VString name, password, digest;
    VSecurityToken* token = nullptr;
    VDatabaseStartupParameters* own = inApplication->GetStartupParameters();
    if (own == nullptr || !own->GetOpenLoginDialog()) {
        if (inParameters != nullptr)
            inParameters->GetLoginUser(name, password, digest);
        if (name.IsEmpty() && !inFromCommand) {
            const sLONG user = security->GetDefaultUser();
            if (user != 0 && security->GetUserNameByID(user, name))
                nameEnterable = showList = false;
        }
        // A silent attempt: the password when there is one, else the remembered digest.
        if (!name.IsEmpty())
            token = password.IsEmpty() ? security->RetainToken(name, digest, true, nullptr)
                                       : security->RetainToken(name, password, false, nullptr);
    } else {
        name.Clear();
    }
    if (token == nullptr)
        token = PassDelegate::Login(inApplication, name, nameEnterable, showList, inParameters);
    int16_t result = 0;
    if (token == nullptr)
        result = kLoginCanceled;
    else if (!security->Login(token, VSecurityManager::kLoginSession))
        result = kLoginRefused;
    ReleaseRefCountable(&token);
    erreure.store(result);
    return result;
}

// --- The login dialog

PassDelegate::PassDelegate(VZqDatabase_application* inApplication, const VString& inUserName, bool inNameEnterable)
    : fApplication(inApplication), fUserName(inUserName), fNameEnterable(inNameEnterable)
{
}

PassDelegate::~PassDelegate()
{
    ReleaseRefCountable(&fToken);
}

void PassDelegate::_ReplaceToken(VSecurityToken* inAdopted)
{
    ReleaseRefCountable(&fToken);
    fToken = inAdopted;
}

VSecurityToken* PassDelegate::Login(VZqDatabase_application* inApplication, const VString& inUserName,
                                    bool inNameEnterable, bool inShowList, VDatabaseStartupParameters* inParameters)
{
    auto* delegate = new PassDelegate(inApplication, inUserName, inNameEnterable);
    delegate->fShowList = inShowList;
    sLogin = delegate;
    VSecurityToken* result = delegate->_Login(inParameters);
    if (result == nullptr) {
        VRefPtr<VZqFormDescription> form(
                RetainInternalDialogForm(VString(inShowList ? "PassBootList" : "PassBootNoList")),
                VRefPtr<VZqFormDescription>::AdoptTag{});
        VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), delegate) : nullptr;
        if (dialog != nullptr) {
            dialog->Show(VZqDialog::kModalDialog, 0);
            dialog->RunEventLoop();
            if (dialog->IsValidated() && delegate->fToken != nullptr)
                result = RetainRefCountable(delegate->fToken);
            VWindowMgr::Trace(std::string("dialog ") + form->GetName().ToUTF8() +
                              (result != nullptr ? " logged in" : " canceled"));
            VZqDialog::CloseAndRelease(dialog, true);
        }
    }
    sLogin = nullptr;
    delete delegate;
    return result;
}

VSecurityToken* PassDelegate::_Login(VDatabaseStartupParameters* inParameters)
{
    if (inParameters == nullptr)
        return nullptr;
    fParameters = inParameters;
    VString ignoredName;
    inParameters->GetLoginUser(ignoredName, fPassword, fDigest);
    VSecurityManager* security = fApplication->GetSecurityManager();
    if (!fUserName.IsEmpty() && security != nullptr) {
        const bool isDigest = !fDigest.IsEmpty();
        _ReplaceToken(security->RetainToken(fUserName, isDigest ? fDigest : fPassword, isDigest, nullptr));
    }
    return RetainRefCountable(fToken);
}

int32_t PassDelegate::CheckLogin(const VString& inName, const VString& inPassword, bool inIsDigest)
{
    VSecurityManager* security = fApplication->GetSecurityManager();
    VSecurityManager::ETokenError error = VSecurityManager::kTokenUnknownUser;
    _ReplaceToken(security != nullptr ? security->RetainToken(inName, inPassword, inIsDigest, &error) : nullptr);
    fUserName = inName;
    fPassword.Clear();
    fDigest.Clear();
    (inIsDigest ? fDigest : fPassword) = inPassword;
    fLoggedThroughDialog = true;
    return error;
}

void PassDelegate::DoDialogLoaded(VZqDialog* inDialog)
{
    fDialog = inDialog;
    VSecurityManager* security = fApplication->GetSecurityManager();
    inDialog->SetLong(kRemember, 0);
    inDialog->SetVisible(kRemember, fApplication->IsRemote());
    inDialog->SetString(kMessage, VString());
    if (inDialog->FindObjectShowing(kUserNameField) != nullptr || !fShowList) {
        inDialog->SetEnabled(kUserNameField, fNameEnterable);
        if (!fUserName.IsEmpty())
            inDialog->SetString(kUserNameField, fUserName);
    } else if (security != nullptr) {
        // The users of the structure, then those of the data file; the one named is proposed.
        std::vector<std::pair<sLONG, VString>> users, dataUsers;
        security->GetUsersList(kSecurityStructure, users);
        security->GetUsersList(kSecurityData, dataUsers);
        users.insert(users.end(), dataUsers.begin(), dataUsers.end());
        if (UserSetting(fApplication, SettingsUser::sort_list))
            std::stable_sort(users.begin(), users.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            });
        VString shown;
        for (const auto& user : users) {
            if (!shown.IsEmpty())
                shown.AppendString("\n");
            shown.AppendString(user.second);
        }
        inDialog->SetString(kUsersShown, shown);
        if (!fUserName.IsEmpty())
            inDialog->SetString(kUserList, fUserName);
    }
    inDialog->SetVisible(kChangePassword, UserSetting(fApplication, SettingsUser::can_change_password));
    if (!fUserName.IsEmpty() && security != nullptr)
        _ReplaceToken(security->RetainToken(fUserName, fPassword, false, nullptr));
    if (inDialog->GetVisible(kRemember))
        inDialog->SetLong(kRemember, fToken != nullptr ? 1 : 0);
}

void PassDelegate::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    if (!inObject.EqualToStringRaw(VString("bOK")))
        return;
    VString name, password;
    inDialog->GetString(fShowList && inDialog->FindObjectShowing(kUserList) != nullptr ? kUserList : kUserNameField,
                        name);
    inDialog->GetString(kPasswordField, password);
    // The password typed is kept nowhere once checked.
    inDialog->SetString(kPasswordField, VString());
    if (CheckLogin(name, password, false) == VSecurityManager::kTokenOK) {
        inDialog->Validate();
        return;
    }
    VString message;
    inDialog->SetString(kMessage, LocalizeZqString("LoginFailed", message));
}

bool PassDelegate::DoDialogCanValidate(VZqDialog*)
{
    return fToken != nullptr;
}

void PassDelegate::DoDialogValidated(VZqDialog* inDialog)
{
    VSecurityManager* security = fApplication->GetSecurityManager();
    if (fToken == nullptr || security == nullptr)
        return;
    const bool remember = inDialog->GetLong(kRemember) != 0;
    fPassword.Clear();
    if (fParameters == nullptr)
        return;
    if (!remember) {
        fParameters->SetLoginUser(VString(), VString(), VString());
        return;
    }
    // Remembered as the stored hash, never as the password.
    VString name, digest;
    if (security->GetUserNameAndCypheredPassword(fToken->GetUserID(), name, digest)) {
        fDigest = digest;
        fParameters->SetLoginUser(name, VString(), digest);
    }
}
