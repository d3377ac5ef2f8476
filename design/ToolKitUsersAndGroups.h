// The toolbox pages of the database's users and of its groups. While a page is open it holds the
// database-wide lock on users and groups (its process's language context holds it too); without
// the lock, or for a user who may not change them, the page is read only. Only the Designer and
// the Administrator change users and groups, and only the Designer changes the Designer.
//
// The users form: "vUserName", "vPassword" (shown by a "password" object, never in the clear),
// "vGroupName", and the buttons "bAddUser" (a new user with that name and password, whose id goes
// to "bat_userID"), "bSetPassword" (the password of user "bat_userID"), "bAddToGroup" (user
// "bat_userID" joins the group named) and "bOK" (saves into the structure). The groups form:
// "vGroupName", "vUserName", and "bAddGroup" (a new group, its id in "bat_groupID"), "bAddMember"
// (the user named joins group "bat_groupID"), "bOK", and the export and import of the whole
// definition ("bAction" with "bat_bExport" or "bat_bImport", or those buttons themselves).
// "bat_error" tells the form how the last change went: 0 done, 1 not allowed, 2 a name empty or
// taken, 3 an unknown user or group. The password variable is emptied after every action. Users
// and groups made here belong to the data file's store, the one the ".zqUG" files carry.
#pragma once

#include <cstdint>

#include "design/ZqToolKit.h"

class VSecurityManager;
class VZqDatabase_application;

// What the pages' forms are told in "bat_error".
enum : int32_t {
    kUsersEditDone = 0,
    kUsersEditNotAllowed = 1,
    kUsersEditBadName = 2,
    kUsersEditUnknown = 3,
};

class ToolKitUsersAndGroupsPage : public ToolKit {
public:
    ToolKitUsersAndGroupsPage(VZqDatabase_application* inDatabase, bool inCalledFromLanguage,
                              qov::VValueSingle* inStartParameter);
    // The process no longer holds the page's lock (a dialog never shown does not close).
    ~ToolKitUsersAndGroupsPage() override;

    void DoDialogLoaded(VZqDialog* inDialog) override;
    void DoDialogWillClose(VZqDialog* inDialog) override;
    void DoUpdateServer() override;

    // Whether this page may change users and groups: it holds the lock and the current user is the
    // Designer or the Administrator.
    bool MayEdit() const;

protected:
    // The variable telling the form it may not edit, and the notice's action.
    virtual const char* _ReadOnlyVariable() const = 0;
    virtual int32_t _NoticeAction() const = 0;
    // The actions of the form that change users and groups; true when the action was one of them.
    bool _DoEditAction(VZqDialog* inDialog, const qov::VString& inObject);
    VSecurityManager* _Security() const;
    VZqDatabase_application* _Database() const { return fDatabase; }

private:
    VZqDatabase_application* fDatabase;   // not retained
};

class ToolKitUsers : public ToolKitUsersAndGroupsPage {
public:
    static constexpr int32_t kPage = 1;
    explicit ToolKitUsers(VZqDatabase_application* inDatabase, bool inCalledFromLanguage = false,
                          qov::VValueSingle* inStartParameter = nullptr);

    int32_t GetToolKitPage() const override { return kPage; }
    void DoDialogLoaded(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

protected:
    const char* _ReadOnlyVariable() const override { return "TB_C_USER_ReadOnly"; }
    int32_t _NoticeAction() const override;
};

class ToolKitGroups : public ToolKitUsersAndGroupsPage {
public:
    static constexpr int32_t kPage = 2;
    explicit ToolKitGroups(VZqDatabase_application* inDatabase, bool inCalledFromLanguage = false,
                           qov::VValueSingle* inStartParameter = nullptr);

    int32_t GetToolKitPage() const override { return kPage; }
    void DoDialogLoaded(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

    // Saves the users and groups and writes their block into a file the user chooses.
    void Export();
    // Replaces the users and groups by those of a file the user chooses, and saves them.
    void Import();

protected:
    const char* _ReadOnlyVariable() const override { return "TB_C_GROUP_ReadOnly"; }
    int32_t _NoticeAction() const override;
};
