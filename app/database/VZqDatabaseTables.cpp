// The table proxies of the open database kept in line with the engine's structure.
#include "app/database/VZqDatabase_application.h"

#include <algorithm>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStoredResources.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormList_resource.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/values/VUUID.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

// A table of the structure could not be installed (its name is the parameter).
constexpr VError kErrTableNotInstalled = MAKE_VERROR(FourCC("zqdb"), 4);

// The user a new table belongs to: the process's user, 1 without login.
sLONG NewTableOwner()
{
    VZqTask* task = GetCurrentZqTask();
    VRefPtr<IRefCountable> token(task != nullptr ? task->RetainLoginToken() : nullptr, VRefPtr<IRefCountable>::AdoptTag{});
    auto* login = dynamic_cast<IZqLoginToken*>(token.Get());
    return login != nullptr ? login->GetUserID() : 1;
}

void GetTableUUID(const VDBZqTableProxy* proxy, VUUID& outID)
{
    CDBZqTable* table = proxy->RetainDBZqTable();
    if (table != nullptr) {
        table->GetUUID(outID);
        table->Release();
    }
}

}  // namespace

void VZqDatabase_application::SynchronizeFromDBZqStructure(bool force, bool* outChanged)
{
    if (outChanged != nullptr)
        *outChanged = false;
    if (fBase == nullptr)
        return;
    StLocker lock(&GetStructureLock());
    const int32_t stamp = fBase->GetStructureStamp();
    if (stamp == fStructureStamp && !force)
        return;
    const bool changed = stamp != fStructureStamp;
    ReloadParam();
    std::vector<sLONG> stamps;
    fBase->GetTablesStamps(stamps);
    const int32_t last = std::max<int32_t>(int32_t(stamps.size()), GetLastTableNo());
    int32_t removedOrReplaced = 0;
    bool allInstalled = true;
    for (int32_t n = 1; n <= last; ++n) {
        VDBZqTableProxy* proxy = GetCritHandle(int16_t(n));
        const sLONG tableStamp = n <= int32_t(stamps.size()) ? stamps[size_t(n - 1)] : 0;
        CDBZqTable* table = tableStamp != 0 ? fBase->RetainTable(n) : nullptr;
        if (proxy != nullptr) {
            VUUID old;
            GetTableUUID(proxy, old);
            VUUID now;
            if (table != nullptr)
                table->GetUUID(now);
            if (table != nullptr && proxy->MatchUUID(now)) {
                if (proxy->GetStructureStamp() != tableStamp || force)
                    proxy->SynchronizeFromDBZqTable(force, nullptr, &removedOrReplaced, &fObjectsToRelease);
            } else {
                // Gone, or its number now holds another table.
                _RemoveTable(old, &fObjectsToRelease);
                if (table != nullptr && !_AddTable(table))
                    allInstalled = false;
                ++removedOrReplaced;
            }
        } else if (table != nullptr && !_AddTable(table)) {
            allInstalled = false;
        }
        if (table != nullptr)
            table->Release();
    }
    if (removedOrReplaced > 0 && fMethods != nullptr)
        fMethods->InvalidateCompiledCode();
    // A table left without proxy is tried again at the next synchronisation.
    if (allInstalled)
        fStructureStamp = stamp;
    if (outChanged != nullptr)
        *outChanged = changed;
}

bool VZqDatabase_application::_AddTable(CDBZqTable* table)
{
    const sLONG number = table != nullptr ? table->GetNum() : 0;
    if (number <= 0 || number > 32767)
        return true;
    if (GetCritHandle(int16_t(number)) != nullptr)
        return true;
    auto* proxy = new VDBZqTableProxy(this, table);
    proxy->BuildSubTableProxies(this);
    const int32_t length = std::max<int32_t>(GetLastTableNo(), number);
    CPseudoResManager* resources = fMethods != nullptr ? fMethods->GetResourceManager() : nullptr;
    CPseudoResContainer* container = resources != nullptr ? resources->GetDBRes() : nullptr;
    VRefPtr<VFormList_resource> formList;
    if (fRemote) {
        // The server keeps the record: a list it names is only read.
        sWORD err = 0;
        Handle record = container != nullptr ? container->GetRes(ZqParam::kType, 0, &err) : nullptr;
        const sLONG id = ZqParam::GetTableFormListID(record, sWORD(number));
        if (id != 0)
            formList = VRefPtr<VFormList_resource>(VFormList_resource::LoadTableFormList(container, id),
                                                   VRefPtr<VFormList_resource>::AdoptTag{});
    } else if (container != nullptr) {
        VZqParameters parameters(resources, fBase, !container->IsReadOnly());
        StParamEdit edit(&parameters, 2, nullptr);
        Handle record = edit.IsGranted() ? edit.GetRecord() : nullptr;
        bool described = record != nullptr;
        if (described && ZqParam::GetTableCount(record) < length) {
            described = ZqParam::SetTableCount(record, sWORD(length));
            if (described)
                ZqParam::SetTableOwnerID(record, sWORD(number), NewTableOwner());
        }
        if (described) {
            const sLONG id = ZqParam::GetTableFormListID(record, sWORD(number));
            if (id != 0) {
                formList = VRefPtr<VFormList_resource>(VFormList_resource::LoadTableFormList(container, id),
                                                       VRefPtr<VFormList_resource>::AdoptTag{});
            } else {
                formList = VRefPtr<VFormList_resource>(VFormList_resource::CreateNewTableFormList(container),
                                                       VRefPtr<VFormList_resource>::AdoptTag{});
                if (formList)
                    ZqParam::SetTableFormListID(record, sWORD(number), formList->GetResourceID());
            }
        }
    }
    proxy->SetFormList(formList.Get());
    if (proxy->GetFormList() == nullptr) {
        VString name;
        table->GetName(name);
        delete proxy;
        // The number stays empty, the list as long as the structure.
        if (number > GetLastTableNo())
            fTables.Set(int16_t(number), nullptr);
        vThrowError(kErrTableNotInstalled, name);
        return false;
    }
    fTables.Set(int16_t(number), proxy);
    return true;
}

void VZqDatabase_application::_RemoveTable(const VUUID& uuid, std::vector<VRefPtr<IRefCountable>>* toRelease)
{
    int16_t number = 0;
    VDBZqTableProxy* proxy = nullptr;
    for (int16_t n = 1; n <= GetLastTableNo() && proxy == nullptr; ++n) {
        VDBZqTableProxy* candidate = fTables.Get(n);
        if (candidate != nullptr && candidate->MatchUUID(uuid)) {
            proxy = candidate;
            number = n;
        }
    }
    if (proxy == nullptr)
        return;
    fTables.Set(number, nullptr);
    CPseudoResManager* resources = fMethods != nullptr ? fMethods->GetResourceManager() : nullptr;
    CPseudoResContainer* container = resources != nullptr ? resources->GetDBRes() : nullptr;
    if (!fRemote && container != nullptr) {
        VZqParameters parameters(resources, fBase, !container->IsReadOnly());
        StParamEdit edit(&parameters, 2, nullptr);
        Handle record = edit.IsGranted() ? edit.GetRecord() : nullptr;
        if (record != nullptr) {
            // The table's trigger goes with it.
            const sLONG trigger = ZqParam::GetTriggerID(record, number);
            if (trigger != 0 && VZqStoredResources(resources, GetMethods()->GetMethodList())._DeleteCCZq(trigger))
                ZqParam::SetTableIDs(record, number, 0, ZqParam::GetTableFormListID(record, number));
            // Its forms become project forms; the list's resource goes once they moved.
            auto* formList = dynamic_cast<VFormList_resource*>(proxy->GetFormList());
            VFormList_resource* project = GetProjectFormList(false);
            if (formList != nullptr && project != nullptr) {
                const sLONG listID = formList->GetResourceID();
                if (project->CombineWithAndDetach(formList) && number <= ZqParam::GetTableCount(record)) {
                    resources->RemoveResource(VFormList_resource::kTableFormListType, listID);
                    ZqParam::SetTableFormListID(record, number, 0);
                }
            }
        }
    }
    if (VMethodList_resource* methods = fMethods != nullptr ? fMethods->GetMethodList() : nullptr)
        methods->ClearRESTForTable(number);
    proxy->SynchronizeDeletedDBZqTable(uuid, toRelease);
    fRemovedTables.push_back(proxy);
}
