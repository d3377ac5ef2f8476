// The toolbox pages on a real structure: the menu editor page writes the bars and menus its form
// marked, the users and groups pages change users, passwords and groups through the security
// manager, only for who may, and never show a password.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/menus/ZqMenuEditorCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/security/VSecurityManager.h"
#include "design/ToolKitMenus.h"
#include "design/ToolKitUsersAndGroups.h"
#include "design/VMenuList.h"
#include "design/VObjectsLists.h"
#include "design/VStructInfo.h"
#include "forms/description/VZqFormDescription.h"
#include "forms/editor/VFormEditorMgr.h"
#include "network/VZqRequest.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VValueSingle.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/ResTypes.h"
#include "tools/zqlang/ZqLangHarness.h"
#include "trees/VTree.h"
#include "trees/VTreeMenu.h"

namespace fs = std::filesystem;
using qov::VRefPtr;
using qov::VString;

namespace {

const char* const kBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Pages">
	<table name="People" id="1">
		<field name="Name" id="1" type="10" limiting_length="40"/>
	</table>
</base>
)";

const char* const kMenusForm = R"({"name": "ToolKitMenus", "objects": [
    {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "default": true},
    {"name": "bCancel", "kind": "button", "variable": "bCancel", "action": "cancel"}]})";

VRefPtr<VZqFormDescription> Form(const char* inJSON)
{
    return VRefPtr<VZqFormDescription>(VZqFormDescription::FromJSON(VString(inJSON)),
                                       VRefPtr<VZqFormDescription>::AdoptTag{});
}

VRefPtr<VZqFormDescription> FormFile(const char* inName)
{
    std::ifstream in(std::string(ZQ_RESOURCES_DIR) + "/dialogs/" + inName + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return Form(text.str().c_str());
}

VRefPtr<VTreeMenuItem> NewItem(const char* inTitle, const char* inAction = "none")
{
    return VRefPtr<VTreeMenuItem>(new VTreeMenuItem(VString(inTitle), VString(inAction)),
                                  VRefPtr<VTreeMenuItem>::AdoptTag{});
}

VRefPtr<VTreeMenuItem> ItemAt(VTreeMenu* inMenu, int32_t inPosition)
{
    return VRefPtr<VTreeMenuItem>(inMenu->GetMenuItemAt(inPosition), VRefPtr<VTreeMenuItem>::AdoptTag{});
}

VRefPtr<VTreeMenu> SubMenuOf(VTreeMenuItem* inItem)
{
    return VRefPtr<VTreeMenu>(inItem->GetSubMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
}

// Whether the bytes hold the text, in UTF-8 or in UTF-16 of either byte order.
bool Holds(const std::string& inBytes, const std::string& inText)
{
    std::string little, big;
    for (char c : inText) {
        little += c;
        little += '\0';
        big += '\0';
        big += c;
    }
    return inBytes.find(inText) != std::string::npos || inBytes.find(little) != std::string::npos ||
           inBytes.find(big) != std::string::npos;
}

class ToolKitPages : public testing::Test, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_toolkit_pages_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        std::ofstream(fFolder / "Base.xml") << kBase;
        ASSERT_TRUE(zqlang::MakeDatabase((fFolder / "Base.xml").string(), fFolder.string(), fStructure, fData, fErr))
                << fErr.str();
        StartHeadlessRun();
        Open();
    }
    void TearDown() override
    {
        Close();
        StopHeadlessRun();
        qov::VFileDialog::ClearAnswers();
        fs::remove_all(fFolder);
    }
    void Open()
    {
        fDatabase = zqlang::OpenDatabase(fStructure, fData, fErr);
        ASSERT_NE(fDatabase, nullptr) << fErr.str();
        VZqDatabase_application::SetApplicationDatabase(fDatabase);
        // The pages' forms run in this process of the database.
        fSession = std::make_unique<zqlang::VZqLangSession>(ZQ_RESOURCES_DIR, fOut, fErr, fDatabase);
        VDBLanguageContext::SetCurrent(fSession->GetContext());
    }
    void Close()
    {
        VDBLanguageContext::SetCurrent(nullptr);
        fSession.reset();
        if (fDatabase != nullptr) {
            VZqDatabase_application::SetApplicationDatabase(nullptr);
            fDatabase->Release();
            fDatabase = nullptr;
        }
    }
    // Runs a method text in the form's process; its locals by name.
    std::map<std::string, std::string> Run(const std::string& inText)
    {
        std::map<std::string, std::string> locals;
        EXPECT_EQ(fSession->Run(inText, &locals), 0) << fErr.str();
        return locals;
    }
    VSecurityManager* Security() const { return fDatabase->GetSecurityManager(); }

    fs::path fFolder;
    std::string fStructure, fData;
    std::ostringstream fOut, fErr;
    VZqDatabase_application* fDatabase = nullptr;
    std::unique_ptr<zqlang::VZqLangSession> fSession;
};

}  // namespace

TEST_F(ToolKitPages, TheMenuEditorPageWritesTheBarsAndMenusItsFormMarked)
{
    VRefPtr<VZqFormDescription> form = Form(kMenusForm);
    auto* page = new ToolKitMenus(fDatabase);
    VZqDialog* dialog = VZqDialog::Create(form.Get(), page);
    ASSERT_NE(dialog, nullptr);
    // A structure without bars: both lists empty, the page editable and the editor's functions
    // reach it.
    EXPECT_EQ(dialog->GetLong(VString("TB_C_MNU_ReadOnly")), 0);
    EXPECT_TRUE(dialog->GetBool(VString("with_feature_28711")));
    EXPECT_EQ(dialog->GetLong(VString("TB_X_MNU_BarReferences")), page->GetMenuBarTree()->GetTreeRef());
    EXPECT_EQ(dialog->GetLong(VString("TB_X_MNU_MenuReferences")), page->GetMenuList()->GetTreeRef());
    EXPECT_EQ(page->GetMenuBarTree()->GetMenuItemCount(), 0);
    EXPECT_EQ(GetCurrentMenuEditorPage(), page);
    EXPECT_TRUE(page->HoldsMenusLock());

    // The form adds a menu with two items and a bar showing it, and marks both created.
    const int32_t menuID = page->GetWorkingMenuList()->GetNewMenuId();
    VRefPtr<VTreeMenu> menu(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenuItem> invoice = NewItem("Invoice");
    invoice->SetMenuItemMethodName(VString("M_Invoice"));
    invoice->SetMenuItemKey(VString("I"));
    invoice->SetMenuItemModifiers(0x300);
    menu->AddMenuItem(invoice.Get());
    menu->AddMenuItem(NewItem("Quit", "quit").Get());
    VRefPtr<VTreeMenuItem> menuRow = NewItem("File");
    menuRow->SetSubMenu(menu.Get());
    menuRow->SetMenuItemNamedCustomData(VString("DistantName"), VString("File"));
    menuRow->SetMenuItemNamedCustomData(VString("DistantID"), menuID);
    menuRow->SetTreeItemReference(menuID);
    page->GetMenuList()->AddMenuItem(menuRow.Get());
    const int32_t barNumber = page->GetWorkingMenuList()->GetNewMenuBarId();
    VRefPtr<VTreeMenu> bar(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenuItem> fileTitle = NewItem("File");
    fileTitle->SetDistantMenuID(menuID);
    fileTitle->SetSubMenu(menu.Get());
    bar->AddMenuItem(fileTitle.Get());
    VRefPtr<VTreeMenuItem> barRow = NewItem("Main bar");
    barRow->SetSubMenu(bar.Get());
    barRow->SetMenuItemNamedCustomData(VString("Zq_id"), barNumber);
    barRow->SetTreeItemReference(barNumber);
    page->GetMenuBarTree()->AddMenuItem(barRow.Get());
    const std::string arrays = "Declare Long Integer Array(bat_R_MNU_Bar_References;1)\n"
                               "bat_R_MNU_Bar_References{1}:=" + std::to_string(barNumber) + "\n"
                               "Declare Long Integer Array(bat_X_MNU_Bar_Statuts;1)\n"
                               "bat_X_MNU_Bar_Statuts{1}:=1\n"
                               "Declare Long Integer Array(bat_R_MNU_Menu_References;1)\n"
                               "bat_R_MNU_Menu_References{1}:=" + std::to_string(menuID) + "\n"
                               "Declare Long Integer Array(bat_X_MNU_Menu_Statuts;1)\n"
                               "bat_X_MNU_Menu_Statuts{1}:=1\n";
    Run(arrays);
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    ASSERT_NE(container, nullptr);
    // An open form editor and the design list of menu bars follow the saves.
    struct FormEditor : IFormEditorChangeListener {
        int fTold = 0;
        void MenuBarsHaveChanged() override { ++fTold; }
    } editor;
    VFormEditorMgr::Set_MenuBarsHaveChanged(false);
    VFormEditorMgr::AddOpenEditor(&editor);
    VObjectsLists::Set(new VObjectsLists(fDatabase));
    VTree* barsList = VObjectsLists::Get()->GetMenuBarsTree();
    EXPECT_EQ(barsList->GetRoot()->GetChildCount(), 0);
    // Nothing to write while the form says so.
    page->DoDialogDeactivated(dialog);
    EXPECT_EQ(container->CountRes(kMenuBarResourceType), 0);
    EXPECT_EQ(editor.fTold, 0);
    EXPECT_FALSE(VFormEditorMgr::Get_MenuBarsHaveChanged());
    EXPECT_EQ(VObjectsLists::Get()->CountMenuBarsRebuilds(), 1);
    dialog->SetLong(VString("bat_X_MNU_Backup"), 1);
    page->DoDialogDeactivated(dialog);
    EXPECT_EQ(dialog->GetLong(VString("bat_X_MNU_Backup")), 0);
    EXPECT_EQ(editor.fTold, 1);
    EXPECT_TRUE(VFormEditorMgr::Get_MenuBarsHaveChanged());
    ASSERT_EQ(barsList->GetRoot()->GetChildCount(), 1);
    EXPECT_EQ(barsList->GetRoot()->GetChild(0)->GetString().ToUTF8(), "Main bar");
    EXPECT_EQ(barsList->GetRoot()->GetChild(0)->GetReference(), 1);
    VObjectsLists::Get()->ReleaseMenuBarsTree();
    VObjectsLists::Set(nullptr);
    VFormEditorMgr::RemoveOpenEditor(&editor);
    VFormEditorMgr::Set_MenuBarsHaveChanged(false);
    auto statuses = Run("$bar:=bat_X_MNU_Bar_Statuts{1}\n$menu:=bat_X_MNU_Menu_Statuts{1}\n"
                        "$bars:=Size of array(bat_R_MNU_Bar_References)\n");
    EXPECT_EQ(statuses["$bar"], "0");
    EXPECT_EQ(statuses["$menu"], "0");
    EXPECT_EQ(statuses["$bars"], "1");
    // The open database serves the new bar at once.
    ASSERT_EQ(fDatabase->GetMenuBars().size(), 1u);
    EXPECT_EQ(fDatabase->GetMenuBars()[0].fName.ToUTF8(), "Main bar");
    EXPECT_EQ(fDatabase->GetMenuBars()[0].fNumber, barNumber);
    VZqDialog::CloseAndRelease(dialog, true);

    // Reopened, the structure holds the bar, its name, and the menu with its items.
    Close();
    Open();
    // The bars the opening reads (this opening of the files alone leaves them to the caller).
    fDatabase->ReloadMenus();
    ASSERT_EQ(fDatabase->GetMenuBars().size(), 1u);
    VTreeMenu* served = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(fDatabase->GetMenuBars()[0].fTreeMenuRef);
    ASSERT_NE(served, nullptr);
    VMenuList list(fDatabase);
    VRefPtr<qov::IRefCountable> lock(list.LoadMenus(false, nullptr), VRefPtr<qov::IRefCountable>::AdoptTag{});
    ASSERT_EQ(list.GetMenuBarCount(), 1);
    VTreeMenu* stored = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(list.GetTreeMenuRefFromZqID(barNumber));
    ASSERT_NE(stored, nullptr);
    VString name;
    fDatabase->GetStructureResources()->GetResName(kMenuBarResourceType, stored->GetResourceID(), name);
    EXPECT_EQ(name.ToUTF8(), "Main bar");
    for (VTreeMenu* tree : {served, stored}) {
        ASSERT_EQ(tree->GetMenuItemCount(), 1);
        VRefPtr<VTreeMenu> file = SubMenuOf(ItemAt(tree, 1).Get());
        ASSERT_TRUE(file);
        ASSERT_EQ(file->GetMenuItemCount(), 2);
        VRefPtr<VTreeMenuItem> first = ItemAt(file.Get(), 1);
        EXPECT_EQ(first->GetMenuItemTitle().ToUTF8(), "Invoice");
        EXPECT_EQ(first->GetMenuItemMethodName().ToUTF8(), "M_Invoice");
        EXPECT_EQ(first->GetMenuItemKey().ToUTF8(), "I");
        EXPECT_EQ(first->GetMenuItemModifiers(), 0x300);
        EXPECT_EQ(first->GetMenuItemStandardActionName().ToUTF8(), "none");
        EXPECT_EQ(ItemAt(file.Get(), 2)->GetMenuItemStandardActionName().ToUTF8(), "quit");
    }
}

TEST_F(ToolKitPages, AChangedMenuStaysSharedAndADeletedBarLeavesTheArrays)
{
    // A first page writes a bar over a menu.
    VRefPtr<VZqFormDescription> form = Form(kMenusForm);
    {
        VMenuList list(fDatabase);
        VRefPtr<qov::IRefCountable> lock(list.LoadMenus(false, nullptr), VRefPtr<qov::IRefCountable>::AdoptTag{});
        VRefPtr<VTreeMenu> menu(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
        VRefPtr<VTreeMenu> sub(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
        sub->SetMenuDistantID(32001);
        sub->AddMenuItem(NewItem("Deeper").Get());
        ASSERT_TRUE(list.AddMenu(sub.Get()));
        // The menu's second item shows the other menu.
        menu->SetMenuDistantID(32000);
        menu->AddMenuItem(NewItem("Old").Get());
        VRefPtr<VTreeMenuItem> more = NewItem("More");
        more->SetDistantMenuID(32001);
        menu->AddMenuItem(more.Get());
        ASSERT_TRUE(list.AddMenu(menu.Get()));
        VRefPtr<VTreeMenu> bar(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
        bar->SetZqID(1);
        bar->SetResourceID(7);
        VRefPtr<VTreeMenuItem> title = NewItem("Menu");
        title->SetDistantMenuID(32000);
        bar->AddMenuItem(title.Get());
        ASSERT_TRUE(list.AddMenuBar(bar.Get(), 0));
    }
    auto* page = new ToolKitMenus(fDatabase);
    VZqDialog* dialog = VZqDialog::Create(form.Get(), page);
    ASSERT_EQ(page->GetMenuList()->GetMenuItemCount(), 2);
    ASSERT_EQ(page->GetMenuBarTree()->GetMenuItemCount(), 1);
    // The form renames the menu's item, deletes the bar, and marks a menu that is not there.
    VRefPtr<VTreeMenu> menu = SubMenuOf(ItemAt(page->GetMenuList(), 1).Get());
    ASSERT_EQ(menu->GetMenuDistantID(), 32000);
    ItemAt(menu.Get(), 1)->SetMenuItemTitle(VString("New"));
    Run("Declare Long Integer Array(bat_R_MNU_Bar_References;2)\n"
        "bat_R_MNU_Bar_References{1}:=1\nbat_R_MNU_Bar_References{2}:=5\n"
        "Declare Long Integer Array(bat_X_MNU_Bar_Statuts;2)\n"
        "bat_X_MNU_Bar_Statuts{1}:=-1\nbat_X_MNU_Bar_Statuts{2}:=2\n"
        "Declare Long Integer Array(bat_R_MNU_Menu_References;1)\nbat_R_MNU_Menu_References{1}:=32000\n"
        "Declare Long Integer Array(bat_X_MNU_Menu_Statuts;1)\nbat_X_MNU_Menu_Statuts{1}:=2\n");
    dialog->SetLong(VString("bat_X_MNU_Backup"), 1);
    // What the editor's functions ask of the page shown: a bar tried out is saved first.
    ASSERT_EQ(GetCurrentMenuEditorPage(), page);
    GetCurrentMenuEditorPage()->SaveListeMenuBar();
    auto after = Run("$bars:=Size of array(bat_R_MNU_Bar_References)\n$left:=bat_R_MNU_Bar_References{1}\n"
                     "$status:=bat_X_MNU_Bar_Statuts{1}\n$menu:=bat_X_MNU_Menu_Statuts{1}\n");
    // The deleted bar left both arrays; the unknown one kept its status.
    EXPECT_EQ(after["$bars"], "1");
    EXPECT_EQ(after["$left"], "5");
    EXPECT_EQ(after["$status"], "2");
    EXPECT_EQ(after["$menu"], "0");
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    EXPECT_FALSE(container->FindID(kMenuBarResourceType, 7));
    // The rows of the page's menus keep references of their own.
    EXPECT_EQ(ItemAt(menu.Get(), 1)->GetTreeItemReference(), 1);
    EXPECT_EQ(ItemAt(menu.Get(), 2)->GetTreeItemReference(), 2);
    // The page's own menu took the change and still shows the other menu itself, not a copy.
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VMenuList* working = page->GetWorkingMenuList();
    VTreeMenu* workingMenu = manager->GetVTreeMenu(working->GetTreeMenuRefFromDistantID(32000));
    ASSERT_NE(workingMenu, nullptr);
    EXPECT_EQ(ItemAt(workingMenu, 1)->GetMenuItemTitle().ToUTF8(), "New");
    EXPECT_EQ(SubMenuOf(ItemAt(workingMenu, 2).Get()).Get(),
              manager->GetVTreeMenu(working->GetTreeMenuRefFromDistantID(32001)));
    // So does the structure.
    VMenuList list(fDatabase);
    list.ReloadMenusFromResources(1, nullptr);
    ASSERT_EQ(list.GetMenuCount(), 2);
    VTreeMenu* stored = manager->GetVTreeMenu(list.GetTreeMenuRefFromDistantID(32000));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(ItemAt(stored, 1)->GetMenuItemTitle().ToUTF8(), "New");
    EXPECT_EQ(ItemAt(stored, 2)->GetDistantMenuID(), 32001);
    EXPECT_EQ(SubMenuOf(ItemAt(stored, 2).Get()).Get(), manager->GetVTreeMenu(list.GetTreeMenuRefFromDistantID(32001)));
    VZqDialog::CloseAndRelease(dialog, true);
}

TEST_F(ToolKitPages, MenusHeldElsewhereMakeTheMenuPageReadOnly)
{
    VMenuList other(fDatabase);
    VRefPtr<qov::IRefCountable> held(other.LoadMenus(false, nullptr), VRefPtr<qov::IRefCountable>::AdoptTag{});
    ASSERT_TRUE(held);
    VRefPtr<VZqFormDescription> form = Form(kMenusForm);
    auto* page = new ToolKitMenus(fDatabase);
    VZqDialog* dialog = VZqDialog::Create(form.Get(), page);
    EXPECT_EQ(dialog->GetLong(VString("TB_C_MNU_ReadOnly")), 1);
    EXPECT_FALSE(page->HoldsMenusLock());
    EXPECT_EQ(dialog->GetLong(VString("bat_init_toolkit")), 1);
    // What the holder writes, the page reads again when asked.
    VRefPtr<VTreeMenu> menu(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    menu->SetMenuDistantID(32000);
    ASSERT_TRUE(other.AddMenu(menu.Get()));
    EXPECT_EQ(page->GetWorkingMenuList()->GetMenuCount(), 0);
    page->ReloadMenus();
    EXPECT_EQ(page->GetWorkingMenuList()->GetMenuCount(), 1);
    // A page button asks for another page: this one ends, changed.
    page->DoUserAction(dialog, VString("bat_bEditor1"), VString());
    EXPECT_EQ(page->GetRequestedPage(), 1);
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(dialog->IsValidated());
    VZqDialog::CloseAndRelease(dialog, true);
}

TEST_F(ToolKitPages, TheUsersPageAddsAUserWithAPasswordAndAGroup)
{
    const char* const password = "Tr0ub4dor&3";
    VRefPtr<VZqFormDescription> groupsForm = FormFile("ToolKitGroups");
    VZqDialog* groups = VZqDialog::Create(groupsForm.Get(), new ToolKitGroups(fDatabase));
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetLong(VString("TB_C_GROUP_ReadOnly")), 0);
    groups->SetString(VString("vGroupName"), VString("Sales"));
    groups->HandleEvent(VString("bAddGroup"));
    const long group = groups->GetLong(VString("bat_groupID"));
    EXPECT_NE(group, 0);
    // A second group of that name is refused.
    groups->HandleEvent(VString("bAddGroup"));
    EXPECT_EQ(groups->GetLong(VString("bat_error")), kUsersEditBadName);
    VZqDialog::CloseAndRelease(groups, true);

    VRefPtr<VZqFormDescription> usersForm = FormFile("ToolKitUsers");
    VZqDialog* users = VZqDialog::Create(usersForm.Get(), new ToolKitUsers(fDatabase));
    ASSERT_NE(users, nullptr);
    users->Show(VZqDialog::kMovableDocument, 0);
    EXPECT_EQ(users->GetLong(VString("TB_C_USER_ReadOnly")), 0);
    // The dialog's process holds the lock while the page is open.
    EXPECT_NE(ToolKit::GetFormLanguageContext(fDatabase)->GetUsersAndGroupsLock(), nullptr);
    users->SetString(VString("vUserName"), VString("Ann"));
    users->SetString(VString("vPassword"), VString(password));
    // The window shows one bullet per character, never the password.
    std::string bullets;
    for (size_t i = 0; i < std::strlen(password); ++i)
        bullets += "\xE2\x80\xA2";
    EXPECT_EQ(users->GetWindow()->GetContentValues().at("vPassword").ToUTF8(), bullets);
    users->HandleEvent(VString("bAddUser"));
    const long ann = users->GetLong(VString("bat_userID"));
    EXPECT_NE(ann, 0);
    EXPECT_EQ(users->GetLong(VString("bat_error")), kUsersEditDone);
    VString left;
    users->GetString(VString("vPassword"), left);
    EXPECT_TRUE(left.IsEmpty());
    users->SetString(VString("vGroupName"), VString("Sales"));
    users->HandleEvent(VString("bAddToGroup"));
    EXPECT_EQ(users->GetLong(VString("bat_error")), kUsersEditDone);
    users->SetString(VString("vGroupName"), VString("Nobody here"));
    users->HandleEvent(VString("bAddToGroup"));
    EXPECT_EQ(users->GetLong(VString("bat_error")), kUsersEditUnknown);
    users->HandleEvent(VString("bOK"));
    VZqDialog::CloseAndRelease(users, true);
    EXPECT_EQ(ToolKit::GetFormLanguageContext(fDatabase)->GetUsersAndGroupsLock(), nullptr);
    for (const std::string& line : fTranscript)
        EXPECT_EQ(line.find(password), std::string::npos) << line;

    // Saved in the structure: a hash, never the password.
    VSecurityManager* security = Security();
    EXPECT_TRUE(security->ValidateUserPassword(ann, VString(password)));
    EXPECT_FALSE(security->ValidateUserPassword(ann, VString("tr0ub4dor&3")));
    EXPECT_TRUE(security->IsInGroup(group, ann));
    qov::VBlobWithPtr blob;
    ASSERT_EQ(fDatabase->GetStructureResources()->GetResBlob(VSecurityManager::kResourceType, kSecurityData,
                                                             true, blob, nullptr),
              kResOK);
    const std::string stored(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize());
    EXPECT_FALSE(Holds(stored, password));
    EXPECT_TRUE(Holds(stored, "$2b$"));
    Close();
    Open();
    EXPECT_TRUE(Security()->ValidateUserPassword(Security()->FindUserByName(VString("Ann")), VString(password)));
    EXPECT_TRUE(Security()->IsInGroup(Security()->FindGroupByName(VString("Sales")),
                                      Security()->FindUserByName(VString("Ann"))));
}

TEST_F(ToolKitPages, OnlyTheDesignerOrTheAdministratorChangesUsers)
{
    // With a Designer password and nobody logged in, the current user is neither.
    ASSERT_TRUE(Security()->SetUserPassword(VSecurityManager::kDesignerID, VString("design")));
    VRefPtr<VZqFormDescription> usersForm = FormFile("ToolKitUsers");
    VZqDialog* users = VZqDialog::Create(usersForm.Get(), new ToolKitUsers(fDatabase));
    EXPECT_EQ(users->GetLong(VString("TB_C_USER_ReadOnly")), 1);
    users->SetString(VString("vUserName"), VString("Eve"));
    users->SetString(VString("vPassword"), VString("x"));
    users->HandleEvent(VString("bAddUser"));
    EXPECT_EQ(users->GetLong(VString("bat_error")), kUsersEditNotAllowed);
    users->SetLong(VString("bat_userID"), VSecurityManager::kDesignerID);
    users->HandleEvent(VString("bSetPassword"));
    EXPECT_EQ(users->GetLong(VString("bat_error")), kUsersEditNotAllowed);
    VString left;
    users->GetString(VString("vPassword"), left);
    EXPECT_TRUE(left.IsEmpty());
    VZqDialog::CloseAndRelease(users, true);
    EXPECT_EQ(Security()->FindUserByName(VString("Eve")), 0);
    EXPECT_TRUE(Security()->ValidateUserPassword(VSecurityManager::kDesignerID, VString("design")));
}

TEST_F(ToolKitPages, UsersHeldElsewhereMakeTheUsersPageReadOnly)
{
    VRefPtr<qov::IRefCountable> held(fDatabase->AcquireUsersAndGroupsLock(nullptr, 0, nullptr),
                                     VRefPtr<qov::IRefCountable>::AdoptTag{});
    ASSERT_TRUE(held);
    Answer({"bOK"});
    // Started on a user: the form shows that one first; a start value that is no long is ignored.
    VRefPtr<VZqFormDescription> usersForm = FormFile("ToolKitUsers");
    VZqDialog* users = VZqDialog::Create(usersForm.Get(), new ToolKitUsers(fDatabase, true, new qov::VLong(2)));
    EXPECT_EQ(users->GetLong(VString("TB_C_USER_ReadOnly")), 1);
    EXPECT_EQ(users->GetLong(VString("bat_Call_From_Language")), 1);
    EXPECT_EQ(users->GetLong(VString("bat_userID")), 2);
    EXPECT_EQ(ToolKit::GetFormLanguageContext(fDatabase)->GetUsersAndGroupsLock(), nullptr);
    VZqDialog::CloseAndRelease(users, true);
    VZqDialog::ClearHeadlessAnswers();
    VZqDialog* other = VZqDialog::Create(usersForm.Get(), new ToolKitUsers(fDatabase, false, new qov::VString("2")));
    EXPECT_FALSE(other->HasVariable(VString("bat_userID")));
    VZqDialog::CloseAndRelease(other, true);
}

TEST_F(ToolKitPages, TheGroupsPageExportsAndImportsTheWholeDefinition)
{
    VRefPtr<VZqFormDescription> groupsForm = FormFile("ToolKitGroups");
    VZqDialog* groups = VZqDialog::Create(groupsForm.Get(), new ToolKitGroups(fDatabase));
    groups->SetString(VString("vGroupName"), VString("Sales"));
    groups->HandleEvent(VString("bAddGroup"));
    // Exported through "bAction": the groups as they are now.
    const fs::path file = fFolder / "export.zqUG";
    qov::VFileDialog::PushAnswer(VString((fFolder / "export").string()));
    groups->SetLong(VString("bat_bExport"), 1);
    groups->HandleEvent(VString("bAction"));
    EXPECT_EQ(groups->GetLong(VString("bat_bExport")), 0);
    ASSERT_TRUE(fs::exists(file));
    groups->SetString(VString("vGroupName"), VString("Later"));
    groups->HandleEvent(VString("bAddGroup"));
    ASSERT_NE(Security()->FindGroupByName(VString("Later")), 0);
    // Imported back: the later group is gone.
    qov::VFileDialog::PushAnswer(VString(file.string()));
    groups->HandleEvent(VString("bat_bImport"));
    EXPECT_EQ(Security()->FindGroupByName(VString("Later")), 0);
    EXPECT_NE(Security()->FindGroupByName(VString("Sales")), 0);
    VZqDialog::CloseAndRelease(groups, true);
}

namespace {

// A server connection that keeps what it was sent and answers nothing.
class RecordingConnection : public IZqServerConnection {
public:
    qov::VError Send(int16_t inNumber, const void* inBody, qov::VSize inSize, qov::VPtrStream&) override
    {
        fNumber = inNumber;
        fBody.assign(static_cast<const char*>(inBody), inSize);
        return qov::VE_OK;
    }
    int16_t fNumber = 0;
    std::string fBody;
};

}  // namespace

// The notice a page sends its server: request 70 with the action, the object's id, its group, a
// table and a parameter.
TEST(StructInfo, TheNoticeCarriesItsFiveValues)
{
    RecordingConnection connection;
    VZqRequest::SetProcessConnection(&connection);
    EXPECT_TRUE(VStructInfo::Send(kStructInfoMenusChanged, 4, 5, 6, 7));
    VZqRequest::SetProcessConnection(nullptr);
    EXPECT_EQ(connection.fNumber, kZqRequestStructureChange);
    ASSERT_EQ(connection.fBody.size(), 20u);
    int32_t values[5];
    std::memcpy(values, connection.fBody.data(), sizeof(values));
    EXPECT_EQ(values[0], 0x70002);
    EXPECT_EQ(values[1], 4);
    EXPECT_EQ(values[4], 7);
    // Without a connection nothing can carry it.
    EXPECT_FALSE(VStructInfo::Send(kStructInfoUsersChanged, 0, 0, 0, 0));
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}
