#include "design/ToolKitMenus.h"

#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/menus/ZqMenuCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "forms/editor/VFormEditorMgr.h"
#include "design/VMenuList.h"
#include "design/VObjectsLists.h"
#include "design/VStructInfo.h"
#include "language/text/TokenStrings.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/LanguageValue.h"
#include "platform/fenestra/VWindow.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/ResTypes.h"
#include "trees/VTreeMenu.h"

using namespace qov;

namespace {

const VString kZqID("Zq_id");
const VString kDistantName("DistantName");
const VString kDistantID("DistantID");
const VString kTempDistantID("Zq_Temp_Distant_id");

// A long array of the process the form runs in, by name; null when it holds no long array.
champvar* ProcessLongArray(VDBLanguageContext* inContext, const char* inName)
{
    if (inContext == nullptr)
        return nullptr;
    uint8_t name[256];
    VStringToTokenString(VString(inName), name, sizeof(name));
    champvar* value = inContext->GetVariableValue(1, name, 0);
    return value != nullptr && (value->typ == kCV_LongArray || value->typ == kCV_IntegerArray) ? value : nullptr;
}

void SetLongElement(champvar& ioArray, int32_t inN, int32_t inValue)
{
    champvar value{};
    value.typ = kCV_LongInt;
    value.longint = inValue;
    SetArrayCVElem(ioArray, inN, -1, value, kArraySetConvert);
}

// Every entry marked deleted leaves both arrays.
void RemoveDeletedEntries(champvar& ioReferences, champvar& ioStatuses)
{
    for (int32_t k = 1; k <= GetArraySize(ioStatuses);) {
        if (GetLongFromArray(ioStatuses, k) == -1) {
            DeleteArrayElems(ioStatuses, k, 1);
            if (k <= GetArraySize(ioReferences))
                DeleteArrayElems(ioReferences, k, 1);
        } else {
            ++k;
        }
    }
}

// The first row of the list with that reference and a sub-menu: the sub-menu (retained) and the
// row (retained); null when none.
VTreeMenu* FindRow(VTreeMenu* inList, int32_t inReference, VRefPtr<VTreeMenuItem>& outRow)
{
    for (int32_t position = 1; inList != nullptr && position <= inList->GetMenuItemCount(); ++position) {
        VRefPtr<VTreeMenuItem> item(inList->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
        if (item->GetTreeItemReference() != inReference || !item->HasSubMenu())
            continue;
        outRow = item;
        return item->GetSubMenu();
    }
    return nullptr;
}

VRefPtr<VTreeMenuItem> ItemAtPosition(VTreeMenu* inList, int32_t inPosition)
{
    return VRefPtr<VTreeMenuItem>(inList->GetMenuItemAt(inPosition), VRefPtr<VTreeMenuItem>::AdoptTag{});
}

}  // namespace

ToolKitMenus::ToolKitMenus(VZqDatabase_application* inDatabase, bool inCalledFromLanguage,
                           VValueSingle* inStartParameter)
    : ToolKit(inCalledFromLanguage, inStartParameter),
      fDatabase(inDatabase),
      fMenuBarList(new VTreeMenu),
      fMenuList(new VTreeMenu),
      fWorkingList(new VMenuList(inDatabase))
{
}

ToolKitMenus::~ToolKitMenus()
{
    if (GetCurrentMenuEditorPage() == this)
        SetCurrentMenuEditorPage(nullptr);
    ReleaseRefCountable(&fMenuBarList);
    ReleaseRefCountable(&fMenuList);
    ReleaseRefCountable(&fMenuCopy);
    delete fWorkingList;
}

void ToolKitMenus::DoDialogLoaded(VZqDialog* inDialog)
{
    ToolKit::DoDialogLoaded(inDialog);
    SetCurrentMenuEditorPage(this);
    SetMenuCommandCheck(MakeMenuCommand(kToolKitMenu, kPage), true);
    LoadListeMenuBar(inDialog);
    RegisterMenuEditorPatches(fDatabase);
    inDialog->SetBool(VString("with_feature_28711"), true);
    inDialog->SetLong(VString("TB_X_MNU_BarReferences"), fMenuBarList->GetTreeRef());
    inDialog->SetLong(VString("TB_X_MNU_MenuReferences"), fMenuList->GetTreeRef());
}

void ToolKitMenus::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString& inAction)
{
    if (inObject == VString("bCancel") && inDialog != nullptr)
        inDialog->Cancel();
    ToolKit::DoUserAction(inDialog, inObject, inAction);
}

void ToolKitMenus::DoDialogDeactivated(VZqDialog*)
{
    SaveListeMenuBar();
}

void ToolKitMenus::DoDialogWillClose(VZqDialog*)
{
    if (fMenuBarList == nullptr)
        return;
    SaveListeMenuBar();
    DoUpdateServer();
}

void ToolKitMenus::DoUpdateServer()
{
    if (!IsModified() || fDatabase == nullptr || !fDatabase->IsRemote())
        return;
    VStructInfo::Send(kStructInfoMenusChanged, 0, 0, 0, 0);
    SetModified(false);
}

void ToolKitMenus::ReloadMenus()
{
    if (GetUserLock() == nullptr)
        fWorkingList->ReloadMenusFromResources(1, GetDialog() != nullptr ? GetDialog()->GetWindow() : nullptr);
}

void ToolKitMenus::LoadListeMenuBar(VZqDialog* inDialog)
{
    if (fMenuBarList == nullptr || fMenuList == nullptr)
        return;
    SetUserLock(fWorkingList->LoadMenus(false, inDialog != nullptr ? inDialog->GetWindow() : nullptr));
    if (inDialog != nullptr)
        inDialog->SetLong(VString("TB_C_MNU_ReadOnly"), GetUserLock() == nullptr ? 1 : 0);
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetStructureResources() : nullptr;
    for (int32_t n = 1; n <= fWorkingList->GetMenuBarCount(); ++n) {
        VTreeMenu* bar = manager->GetVTreeMenu(fWorkingList->GetMenuBarNth(n));
        if (bar == nullptr)
            continue;
        VString title;
        if (container != nullptr)
            container->GetResName(kMenuBarResourceType, bar->GetResourceID(), title);
        VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(title), VRefPtr<VTreeMenuItem>::AdoptTag{});
        item->SetSubMenu(bar);
        item->SetMenuItemNamedCustomData(kZqID, bar->GetZqID());
        item->SetTreeItemReference(bar->GetZqID());
        fMenuBarList->AddMenuItem(item.Get());
    }
    std::vector<int32_t> distantIDs;
    for (int32_t n = 1; n <= fWorkingList->GetMenuCount(); ++n) {
        VTreeMenu* menu = manager->GetVTreeMenu(fWorkingList->GetMenuNth(n));
        if (menu == nullptr)
            continue;
        VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(menu->GetMenuDistantName()), VRefPtr<VTreeMenuItem>::AdoptTag{});
        item->SetSubMenu(menu);
        item->SetDistantMenuID(menu->GetMenuDistantID());
        item->SetMenuItemNamedCustomData(kDistantName, menu->GetMenuDistantName());
        item->SetMenuItemNamedCustomData(kDistantID, menu->GetMenuDistantID());
        item->SetTreeItemReference(menu->GetMenuDistantID());
        fMenuList->AddMenuItem(item.Get());
        distantIDs.push_back(menu->GetMenuDistantID());
    }
    NumberMenuListItems(fMenuList, distantIDs);
}

void ToolKitMenus::SynchronizeMenusData()
{
    // Rows whose sub-menu is another menu say so before the copy.
    for (int32_t position = 1; position <= fMenuList->GetMenuItemCount(); ++position) {
        VRefPtr<VTreeMenuItem> row(fMenuList->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
        VRefPtr<VTreeMenu> menu(row->GetSubMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
        for (int32_t index = 1; menu && index <= menu->GetMenuItemCount(); ++index) {
            VRefPtr<VTreeMenuItem> child(menu->GetMenuItemAt(index), VRefPtr<VTreeMenuItem>::AdoptTag{});
            if (child->GetDistantMenuID() > 0)
                child->SetMenuItemNamedCustomData(kTempDistantID, child->GetDistantMenuID());
            else
                child->RemoveCustomData(kTempDistantID);
        }
    }
    ReleaseRefCountable(&fMenuCopy);
    fMenuCopy = VTreeMenu::NewTreeMenu(fMenuList);
    // A copied child that stands for another menu keeps pointing to that menu, not to a copy of it.
    for (int32_t position = 1; position <= fMenuCopy->GetMenuItemCount(); ++position) {
        VRefPtr<VTreeMenuItem> row(fMenuCopy->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
        VRefPtr<VTreeMenu> menu(row->GetSubMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
        for (int32_t index = 1; menu && index <= menu->GetMenuItemCount(); ++index) {
            VRefPtr<VTreeMenuItem> child(menu->GetMenuItemAt(index), VRefPtr<VTreeMenuItem>::AdoptTag{});
            int32_t distant = 0;
            if (!child->GetMenuItemNamedCustomData(kTempDistantID, distant) || distant <= 0)
                continue;
            VRefPtr<VTreeMenuItem> original;
            VRefPtr<VTreeMenu> target(FindRow(fMenuList, distant, original), VRefPtr<VTreeMenu>::AdoptTag{});
            child->SetSubMenu(target.Get());
            child->SetDistantMenuID(distant);
        }
    }
}

void ToolKitMenus::SaveListeMenuBar()
{
    VZqDialog* dialog = GetDialog();
    if (fMenuBarList == nullptr || dialog == nullptr)
        return;
    if (dialog->GetLong(VString("bat_X_MNU_Backup")) == 0)
        return;
    VFormEditorMgr::Set_MenuBarsHaveChanged(true);
    SynchronizeMenusData();
    VDBLanguageContext* context = GetFormLanguageContext(fDatabase);
    CPseudoResContainer* container = fDatabase != nullptr ? fDatabase->GetStructureResources() : nullptr;

    // The bars.
    champvar* barRefs = ProcessLongArray(context, "bat_R_MNU_Bar_References");
    champvar* barStatuses = ProcessLongArray(context, "bat_X_MNU_Bar_Statuts");
    if (barRefs != nullptr && barStatuses != nullptr) {
        const int32_t count = std::min(GetArraySize(*barRefs), GetArraySize(*barStatuses));
        for (int32_t k = 1; k <= count; ++k) {
            const int32_t status = GetLongFromArray(*barStatuses, k);
            const int32_t number = GetLongFromArray(*barRefs, k);
            if (status == 0)
                continue;
            if (status == -1) {
                const VString ref = fWorkingList->GetTreeMenuRefFromZqID(number);
                if (!ref.IsEmpty())
                    fWorkingList->DeleteMenuBar(ref);
                continue;
            }
            VRefPtr<VTreeMenuItem> row;
            VRefPtr<VTreeMenu> bar(FindRow(fMenuBarList, number, row), VRefPtr<VTreeMenu>::AdoptTag{});
            if (!bar)
                continue;
            SetLongElement(*barStatuses, k, 0);
            int32_t zqID = 0;
            row->GetMenuItemNamedCustomData(kZqID, zqID);
            bar->SetZqID(zqID);
            int32_t resourceID = bar->GetResourceID();
            if (resourceID == 0 && container != nullptr)
                resourceID = container->UniqueID(kMenuBarResourceType, nullptr);
            bar->SetResourceID(resourceID);
            if (status == 1)
                fWorkingList->AddMenuBar(bar.Get(), 0);
            else
                fWorkingList->UpdateMenuBar(bar.Get());
            if (container != nullptr)
                container->SetResName(kMenuBarResourceType, resourceID, row->GetMenuItemTitle());
        }
        RemoveDeletedEntries(*barRefs, *barStatuses);
    }

    // The menus.
    champvar* menuRefs = ProcessLongArray(context, "bat_R_MNU_Menu_References");
    champvar* menuStatuses = ProcessLongArray(context, "bat_X_MNU_Menu_Statuts");
    if (menuRefs != nullptr && menuStatuses != nullptr) {
        const int32_t count = std::min(GetArraySize(*menuRefs), GetArraySize(*menuStatuses));
        for (int32_t h = 1; h <= count; ++h) {
            const int32_t status = GetLongFromArray(*menuStatuses, h);
            const int32_t id = GetLongFromArray(*menuRefs, h);
            if (status == 0)
                continue;
            if (status == -1) {
                const VString ref = fWorkingList->GetTreeMenuRefFromDistantID(id);
                if (!ref.IsEmpty())
                    fWorkingList->DeleteMenu(ref);
                continue;
            }
            VRefPtr<VTreeMenuItem> row;
            VRefPtr<VTreeMenu> menu(FindRow(fMenuCopy, id, row), VRefPtr<VTreeMenu>::AdoptTag{});
            if (!menu)
                continue;
            SetLongElement(*menuStatuses, h, 0);
            VString name;
            row->GetMenuItemNamedCustomData(kDistantName, name);
            int32_t distantID = 0;
            row->GetMenuItemNamedCustomData(kDistantID, distantID);
            menu->SetMenuDistantName(name);
            menu->SetMenuDistantID(distantID == 0 || distantID == -1 ? id : distantID);
            if (status == 1)
                fWorkingList->AddMenu(menu.Get());
            else
                fWorkingList->UpdateMenu(menu.Get());
        }
        RemoveDeletedEntries(*menuRefs, *menuStatuses);
    }
    // Menus written back hold new rows: they are numbered again, as at loading.
    std::vector<int32_t> distantIDs;
    for (int32_t position = 1; position <= fMenuList->GetMenuItemCount(); ++position)
        distantIDs.push_back(ItemAtPosition(fMenuList, position)->GetTreeItemReference());
    NumberMenuListItems(fMenuList, distantIDs);
    dialog->SetLong(VString("bat_X_MNU_Backup"), 0);
    if (fDatabase != nullptr)
        fDatabase->ReloadMenus();
    if (VObjectsLists* lists = VObjectsLists::Get())
        lists->UpdateMenusInList(-1);
}
