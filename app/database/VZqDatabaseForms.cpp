// The forms of the open database: the form lists of its tables and of the project, looking a form
// up by id, deleting a form and moving forms between tables.
#include "app/database/VZqDatabase_application.h"

#include <algorithm>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStoredResources.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/ZqProcessHelpers.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormInfo.h"
#include "forms/context/VFormList_resource.h"
#include "forms/description/VZqFormDescription.h"
#include "language/interpreter/ZqErrors.h"
#include "language/text/LegacyInterface.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

constexpr OsType kStoredFormType = FourCC("FOZq");
// The message of an error raised for a form resource that could not be removed.
constexpr int16_t kFormRemovalMessage = 44;
// What process 1 is asked once one of a table's forms is deleted: show the table's output form
// again.
constexpr OsType kShowOutputFormCommand = FourCC("oFRM");
// A form could be put in neither list while it moved (its name is the parameter).
constexpr VError kErrFormLost = MAKE_VERROR(FourCC("zqdb"), 5);
constexpr int32_t kNotMovedTextList = 682, kNotMovedTextItem = 20;

// What deleting a form asks of the forms of an open database.
class VDatabaseFormLayer : public IZqFormLayer {
public:
    VDatabaseFormLayer(VZqDatabase_application& inDatabase, VDBZqTableProxy* inTable)
        : fDatabase(inDatabase), fTable(inTable)
    {
    }

    bool GetFormInfo(sWORD, sLONG inFormID, FormInfo& outInfo) override
    {
        VFormList_resource* list = _GetList();
        VRefPtr<VFormInfo> info(list != nullptr ? list->RetainFormInfo(inFormID, 0) : nullptr,
                                VRefPtr<VFormInfo>::AdoptTag{});
        if (!info)
            return false;
        outInfo.fListID = list->GetResourceID();
        outInfo.fMethodID = info->GetMethodID();
        VString decorated;
        VFormInfo::GetDecoratedName(&fDatabase, fTable, info->GetName(), decorated);
        outInfo.fDecoratedName = decorated.ToU16String();
        return true;
    }
    // A stored description's objects run the form's own methods: none has an object method to
    // lock or delete with it. The answer tells whether the description reads.
    bool ReadObjectMethods(sWORD, sLONG inFormID, std::vector<sLONG>& outMethodIDs) override
    {
        outMethodIDs.clear();
        CPseudoResContainer* container = fDatabase.GetStructureResources();
        if (container == nullptr)
            return false;
        VRefPtr<VZqFormDescription> description(VZqFormDescription::FromResource(*container, kStoredFormType, inFormID),
                                                VRefPtr<VZqFormDescription>::AdoptTag{});
        return bool(description);
    }
    // The objects go with the description's resource; they leave no method behind.
    void DeleteObjects(sWORD, sLONG) override {}
    bool RemoveFromList(sWORD, sLONG inFormID) override
    {
        VFormList_resource* list = _GetList();
        return list != nullptr && list->Remove(inFormID);
    }

private:
    VFormList_resource* _GetList()
    {
        return fTable != nullptr ? fDatabase.GetTableFormList(fTable) : fDatabase.GetProjectFormList(false);
    }

    VZqDatabase_application& fDatabase;
    VDBZqTableProxy* fTable;
};

// Forms listed for conversion at the opening: a form whose stored description reads is in the
// current layout already; one that does not read is of a layout this program cannot read.
class VDatabaseFormConverter : public IZqFormConverter {
public:
    explicit VDatabaseFormConverter(VZqDatabase_application& inDatabase) : fDatabase(inDatabase) {}
    bool ConvertForm(sLONG inFormID) override
    {
        VRefPtr<VFormInfo> info(fDatabase.DoRetainFormInfoByID(inFormID), VRefPtr<VFormInfo>::AdoptTag{});
        CPseudoResContainer* container = fDatabase.GetStructureResources();
        if (!info || container == nullptr)
            return true;
        VRefPtr<VZqFormDescription> description(VZqFormDescription::FromResource(*container, kStoredFormType, inFormID),
                                                VRefPtr<VZqFormDescription>::AdoptTag{});
        return bool(description);
    }

private:
    VZqDatabase_application& fDatabase;
};

}  // namespace

bool VZqDatabase_application::_ConvertV5Forms()
{
    if (fMethods == nullptr)
        return true;
    VDatabaseFormConverter converter(*this);
    return VZqStoredResources(fMethods->GetResourceManager(), fMethods->GetMethodList())._ConvertV5Forms(converter);
}

VFormList_resource* VZqDatabase_application::GetTableFormList(VDBZqTableProxy* table) const
{
    if (table == nullptr)
        return nullptr;
    while (table->GetParent() != nullptr)
        table = table->GetParent();
    return dynamic_cast<VFormList_resource*>(table->GetFormList());
}

VFormList_resource* VZqDatabase_application::GetProjectFormList(bool inCreate)
{
    std::lock_guard<std::mutex> guard(fProjectFormListLock);
    if (fProjectFormList != nullptr)
        return fProjectFormList;
    CPseudoResManager* resources = fMethods != nullptr ? fMethods->GetResourceManager() : nullptr;
    CPseudoResContainer* container = resources != nullptr ? resources->GetDBRes() : nullptr;
    if (container == nullptr)
        return nullptr;
    sWORD err = 0;
    Handle record = container->GetRes(ZqParam::kType, 0, &err);
    const sLONG id = record != nullptr ? ZqParam::GetProjectFormListID(record) : 0;
    if (id != 0) {
        fProjectFormList = VFormList_resource::LoadTableFormList(container, id);
        return fProjectFormList;
    }
    if (!inCreate || fRemote || container->IsReadOnly())
        return nullptr;
    VZqParameters parameters(resources, fBase, true);
    StParamEdit edit(&parameters, 2, nullptr);
    if (!edit.IsGranted() || edit.GetRecord() == nullptr) {
        edit.Flush(false);
        return nullptr;
    }
    // Another user may have made one since the record was read.
    const sLONG current = ZqParam::GetProjectFormListID(edit.GetRecord());
    fProjectFormList = current != 0 ? VFormList_resource::LoadTableFormList(container, current)
                                    : VFormList_resource::CreateNewTableFormList(container);
    if (fProjectFormList != nullptr && current == 0)
        ZqParam::SetProjectFormListID(edit.GetRecord(), fProjectFormList->GetResourceID());
    edit.Flush(fProjectFormList != nullptr && current == 0);
    fParam = edit.GetRecord();
    return fProjectFormList;
}

bool VZqDatabase_application::DeleteForm(VDBZqTableProxy* table, int32_t formId)
{
    if (fMethods == nullptr)
        return false;
    VDatabaseFormLayer forms(*this, table);
    const sWORD number = table != nullptr ? table->GetTableNo() : 0;
    sWORD removalError = 0;
    if (!VZqStoredResources(fMethods->GetResourceManager(), fMethods->GetMethodList())
                 .DeleteForm(forms, number, formId, &removalError))
        return false;
    flush_all();
    if (removalError != 0)
        procerr(nullptr, kFormRemovalMessage, removalError);
    if (inusermode && number != 0)
        PostZqCommand(1, kShowOutputFormCommand, number, 0);
    fMethods->InvalidateCompiledCode();
    return true;
}

VFormInfo* VZqDatabase_application::DoRetainFormInfoByID(int32_t formId)
{
    if (VFormList_resource* project = GetProjectFormList(false))
        if (VFormInfo* info = project->RetainFormInfo(formId, 0))
            return info;
    for (int16_t n = 1; n <= GetLastTableNo(); ++n) {
        VDBZqTableProxy* table = GetCritHandle(n);
        if (table == nullptr)
            continue;
        // A subtable's forms are in its owner table's list.
        if (VFormList_resource* list = GetTableFormList(table))
            if (VFormInfo* info = list->RetainFormInfo(formId, n))
                return info;
    }
    return nullptr;
}

bool VZqDatabase_application::SetFormsTable(const std::vector<int32_t>& tables, const std::vector<int32_t>& formIds,
                                            int32_t targetTable)
{
    auto listOf = [this](int32_t number) -> VFormList_resource* {
        VDBZqTableProxy* proxy = number >= 1 && number <= 32767 ? GetCritHandle(int16_t(number)) : nullptr;
        return proxy != nullptr ? GetTableFormList(proxy) : GetProjectFormList(true);
    };
    VFormList_resource* target = listOf(targetTable);
    if (target == nullptr || GetUserLockManager() == nullptr)
        return false;
    std::vector<VZqUserLock::Object> objects{{VZqUserLock::kFormList, target->GetResourceID()}};
    for (int32_t number : tables) {
        VFormList_resource* source = listOf(number);
        const sLONG id = source != nullptr ? source->GetResourceID() : 0;
        if (id != 0 && std::none_of(objects.begin(), objects.end(), [&](const auto& object) { return object.fID == id; }))
            objects.push_back({VZqUserLock::kFormList, id});
    }
    VZqUserLock* lock = GetUserLockManager()->AcquireMultipleObjects(
        "LOCKED_CS_FormList", "LOCKED_CS_ExplainRetryLater", VString(), kZqUserLock_ShowDialog, nullptr, objects);
    if (lock == nullptr)
        return false;

    std::vector<VString> notMoved;
    size_t moved = 0;
    for (size_t i = 0; i < tables.size() && i < formIds.size(); ++i) {
        VFormList_resource* source = listOf(tables[i]);
        if (source == nullptr || source == target)
            continue;
        VRefPtr<VFormInfo> info(source->RetainFormInfo(formIds[i], 0), VRefPtr<VFormInfo>::AdoptTag{});
        if (!info)
            continue;
        if (target->GetFormIDFromName(info->GetName()) != 0) {
            notMoved.push_back(info->GetName());
            continue;
        }
        if (!source->Remove(formIds[i]))
            continue;
        if (target->AddFormWithLegacyInfo(formIds[i], info->GetLegacyRecord())) {
            ++moved;
        } else if (!source->AddFormWithLegacyInfo(formIds[i], info->GetLegacyRecord())) {
            // Neither list could be written: the form must not vanish from both.
            vThrowError(kErrFormLost, info->GetName());
        }
    }
    VZqUserLockManager::Release(lock);

    if (!notMoved.empty()) {
        VString text = ListText(kNotMovedTextList, kNotMovedTextItem);
        for (size_t n = 0; n < notMoved.size(); ++n)
            text += (n == 0 ? VString() : VString(", ")) + notMoved[n];
        attention(text, nullptr, false);
    }
    return moved > 0;
}
