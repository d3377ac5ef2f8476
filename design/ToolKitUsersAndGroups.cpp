#include "design/ToolKitUsersAndGroups.h"

#include <memory>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqUsersAndGroupsFiles.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/security/VSecurityManager.h"
#include "design/VStructInfo.h"
#include "language/interpreter/ErrorDialog.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VValueSingle.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {

const VString kError("bat_error");
const VString kPassword("vPassword");
const VString kUserName("vUserName");
const VString kGroupName("vGroupName");
const VString kUserID("bat_userID");
const VString kGroupID("bat_groupID");
const VString kExport("bat_bExport");
const VString kImport("bat_bImport");

// The prompt of the export, in string list 141.
constexpr long kPromptList = 141;
constexpr long kExportPrompt = 5;

VString Text(VZqDialog* inDialog, const VString& inName)
{
    VString text;
    inDialog->GetString(inName, text);
    return text;
}

}  // namespace

// --- Both pages

ToolKitUsersAndGroupsPage::ToolKitUsersAndGroupsPage(VZqDatabase_application* inDatabase, bool inCalledFromLanguage,
                                                     VValueSingle* inStartParameter)
    : ToolKit(inCalledFromLanguage, inStartParameter), fDatabase(inDatabase)
{
}

ToolKitUsersAndGroupsPage::~ToolKitUsersAndGroupsPage()
{
    VDBLanguageContext* context = GetUserLock() != nullptr ? GetFormLanguageContext(fDatabase) : nullptr;
    if (context != nullptr && context->GetUsersAndGroupsLock() == GetUserLock())
        context->SetUsersAndGroupsLock(nullptr);
}

VSecurityManager* ToolKitUsersAndGroupsPage::_Security() const
{
    return fDatabase != nullptr ? fDatabase->GetSecurityManager() : nullptr;
}

bool ToolKitUsersAndGroupsPage::MayEdit() const
{
    if (GetUserLock() == nullptr || _Security() == nullptr)
        return false;
    const int32_t user = fDatabase->GetCurrentUserID();
    return user == VSecurityManager::kDesignerID || user == VSecurityManager::kAdministratorID;
}

void ToolKitUsersAndGroupsPage::DoDialogLoaded(VZqDialog* inDialog)
{
    ToolKit::DoDialogLoaded(inDialog);
    SetMenuCommandCheck(MakeMenuCommand(kToolKitMenu, GetToolKitPage()), true);
    VSecurityManager* security = _Security();
    SetUserLock(security != nullptr ? security->Lock(1, GetUserLock(), inDialog->GetWindow()) : nullptr);
    if (GetUserLock() != nullptr)
        if (VDBLanguageContext* context = GetFormLanguageContext(fDatabase))
            context->SetUsersAndGroupsLock(GetUserLock());
    inDialog->SetLong(VString(_ReadOnlyVariable()), MayEdit() ? 0 : 1);
    inDialog->SetLong(VString("bat_Call_From_Language"), IsCalledFromLanguage() ? 1 : 0);
}

void ToolKitUsersAndGroupsPage::DoDialogWillClose(VZqDialog*)
{
    if (GetUserLock() != nullptr && fDatabase != nullptr)
        if (VDBLanguageContext* context = GetFormLanguageContext(fDatabase))
            context->SetUsersAndGroupsLock(nullptr);
}

void ToolKitUsersAndGroupsPage::DoUpdateServer()
{
    if (!IsModified() || fDatabase == nullptr || !fDatabase->IsRemote())
        return;
    VStructInfo::Send(_NoticeAction(), 0, 0, 0, 0);
    SetModified(false);
}

bool ToolKitUsersAndGroupsPage::_DoEditAction(VZqDialog* inDialog, const VString& inObject)
{
    static const VString kEditActions[] = {VString("bAddUser"), VString("bSetPassword"), VString("bAddToGroup"),
                                           VString("bAddGroup"), VString("bAddMember"), VString("bOK")};
    bool editing = false;
    for (const VString& action : kEditActions)
        editing = editing || inObject == action;
    if (!editing)
        return false;
    // The password is read once and leaves the form whatever happens.
    const VString password = Text(inDialog, kPassword);
    inDialog->SetString(kPassword, VString());
    VSecurityManager* security = _Security();
    if (!MayEdit()) {
        inDialog->SetLong(kError, kUsersEditNotAllowed);
        return true;
    }
    const bool designer = fDatabase->GetCurrentUserID() == VSecurityManager::kDesignerID;
    int32_t result = kUsersEditDone;
    if (inObject == VString("bAddUser")) {
        const sLONG id = security->CreateUser(kSecurityData, Text(inDialog, kUserName));
        if (id == 0)
            result = kUsersEditBadName;
        else if (!password.IsEmpty() && !security->SetUserPassword(id, password))
            result = kUsersEditUnknown;
        if (id != 0)
            inDialog->SetLong(kUserID, id);
    } else if (inObject == VString("bSetPassword")) {
        const sLONG id = inDialog->GetLong(kUserID);
        if (id == VSecurityManager::kDesignerID && !designer)
            result = kUsersEditNotAllowed;
        else if (!security->SetUserPassword(id, password))
            result = kUsersEditUnknown;
    } else if (inObject == VString("bAddToGroup") || inObject == VString("bAddMember")) {
        const bool fromUsers = inObject == VString("bAddToGroup");
        const sLONG user = fromUsers ? sLONG(inDialog->GetLong(kUserID)) : security->FindUserByName(Text(inDialog, kUserName));
        const sLONG group = fromUsers ? security->FindGroupByName(Text(inDialog, kGroupName))
                                      : sLONG(inDialog->GetLong(kGroupID));
        VString name;
        if (user == 0 || !security->GetUserNameByID(user, name) || group == 0 ||
            !security->GetGroupNameByID(group, name))
            result = kUsersEditUnknown;
        else
            security->AddGroupMember(group, user);   // already a member: nothing to do
    } else if (inObject == VString("bAddGroup")) {
        const sLONG id = security->CreateGroup(kSecurityData, Text(inDialog, kGroupName));
        if (id == 0)
            result = kUsersEditBadName;
        else
            inDialog->SetLong(kGroupID, id);
    } else {
        security->Validate();
    }
    inDialog->SetLong(kError, result);
    return true;
}

// --- Users

ToolKitUsers::ToolKitUsers(VZqDatabase_application* inDatabase, bool inCalledFromLanguage,
                           VValueSingle* inStartParameter)
    : ToolKitUsersAndGroupsPage(inDatabase, inCalledFromLanguage, inStartParameter)
{
}

int32_t ToolKitUsers::_NoticeAction() const
{
    return kStructInfoUsersChanged;
}

void ToolKitUsers::DoDialogLoaded(VZqDialog* inDialog)
{
    ToolKitUsersAndGroupsPage::DoDialogLoaded(inDialog);
    const VValueSingle* start = GetStartParameter();
    if (start != nullptr && start->GetValueKind() == VK_LONG)
        inDialog->SetLong(kUserID, start->GetLong());
}

void ToolKitUsers::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString& inAction)
{
    if (inObject == VString("bCancel")) {
        inDialog->SetString(kPassword, VString());
        inDialog->Cancel();
    } else {
        _DoEditAction(inDialog, inObject);
        ToolKit::DoUserAction(inDialog, inObject, inAction);
    }
    DoUpdateServer();
}

// --- Groups

ToolKitGroups::ToolKitGroups(VZqDatabase_application* inDatabase, bool inCalledFromLanguage,
                             VValueSingle* inStartParameter)
    : ToolKitUsersAndGroupsPage(inDatabase, inCalledFromLanguage, inStartParameter)
{
}

int32_t ToolKitGroups::_NoticeAction() const
{
    return kStructInfoGroupsChanged;
}

void ToolKitGroups::DoDialogLoaded(VZqDialog* inDialog)
{
    ToolKitUsersAndGroupsPage::DoDialogLoaded(inDialog);
}

void ToolKitGroups::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString& inAction)
{
    if (inObject == VString("bAction")) {
        if (inDialog->GetLong(kExport) == 1) {
            inDialog->SetLong(kExport, 0);
            Export();
        } else if (inDialog->GetLong(kImport) == 1) {
            inDialog->SetLong(kImport, 0);
            Import();
        }
    } else if (inObject == kExport) {
        Export();
    } else if (inObject == kImport) {
        Import();
    } else if (inObject == VString("bCancel")) {
        inDialog->Cancel();
    } else {
        _DoEditAction(inDialog, inObject);
        ToolKit::DoUserAction(inDialog, inObject, inAction);
    }
    DoUpdateServer();
}

void ToolKitGroups::Export()
{
    VSecurityManager* security = _Security();
    VString prompt;
    LocalizeZqString(kPromptList, kExportPrompt, prompt);
    VRefPtr<VFile> chosen(VFileDialog::PutFile(VString(kUsersAndGroupsFileKind), VString(), prompt, VString(), 0),
                          VRefPtr<VFile>::AdoptTag{});
    // The block carries every user's password hash: only for who may change users and groups.
    if (chosen && !MayEdit()) {
        if (GetDialog() != nullptr)
            GetDialog()->SetLong(kError, kUsersEditNotAllowed);
    } else if (chosen && security != nullptr) {
        // What the form changed is saved first: the file holds the definition as saved.
        security->Validate();
        std::vector<uint8_t> block;
        if (security->CreateUGHandle(false, block))
            WriteUsersAndGroupsFile(chosen->GetPath(), block.data(), block.size());
    }
    DisplayErrorDialog(nullptr);
}

void ToolKitGroups::Import()
{
    VSecurityManager* security = _Security();
    VRefPtr<VFile> chosen(VFileDialog::GetFile({VString(kUsersAndGroupsFileKind)}, VString(), VString(), 0),
                          VRefPtr<VFile>::AdoptTag{});
    // Replacing every user and group is a change like any other: only for who may make them.
    if (chosen && security != nullptr && MayEdit()) {
        std::vector<uint8_t> block;
        if (ReadUsersAndGroupsFile(*chosen, block) == VE_OK && security->LoadFromUGHandle(block.data(), block.size()))
            security->Validate();
    } else if (chosen && !MayEdit() && GetDialog() != nullptr) {
        GetDialog()->SetLong(kError, kUsersEditNotAllowed);
    }
    DisplayErrorDialog(nullptr);
    if (GetDialog() != nullptr)
        GetDialog()->AskSynchronize();
}
