// Method tokens, project method deletion and the conversion of older forms.
#include "app/database/ZqStoredResources.h"

#include <cstring>
#include <vector>

#include "app/database/VZqUserLocks.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

bool VZqStoredResources::_DeleteCCZq(sLONG inID)
{
    if (inID == 0)
        return true;
    if (fManager == nullptr)
        return false;
    const sWORD err = fManager->RemoveResource(kTokensType, inID);
    fManager->RemoveResource(kTokensCompanionType, inID);
    return err == kResOK || err == kResErrNotFound;
}

bool VZqStoredResources::DeleteProjectMethod(sLONG inID)
{
    if (fMethods == nullptr)
        return false;
    VRefPtr<VMethodInfo_resource> info(fMethods->RetainMethodInfo(inID), false);
    if (!info)
        return false;
    VString name;
    info->GetName(name);
    VZqUserLock* lock = VZqUserLockManager::GetDefault()->AcquireMultipleObjects(
        "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", name, kZqUserLock_ShowDialog, nullptr,
        {{VZqUserLock::kMethod, inID}, {VZqUserLock::kMethodComment, inID}, {VZqUserLock::kMethodList, 0}});
    if (lock == nullptr)
        return false;
    bool deleted = fMethods->Remove(inID, lock) && _DeleteCCZq(inID);
    VZqUserLockManager::Release(lock);
    return deleted;
}

bool VZqStoredResources::DeleteForm(IZqFormLayer& inForms, sWORD inTable, sLONG inFormID, sWORD* outRemovalError)
{
    if (outRemovalError)
        *outRemovalError = kResOK;
    IZqFormLayer::FormInfo info;
    if (!inForms.GetFormInfo(inTable, inFormID, info))
        return false;
    std::vector<VZqUserLock::Object> objects{{VZqUserLock::kForm, inFormID},
                                             {VZqUserLock::kFormComment, inFormID},
                                             {VZqUserLock::kFormList, info.fListID}};
    if (info.fMethodID > 0) {
        objects.push_back({VZqUserLock::kMethod, info.fMethodID});
        objects.push_back({VZqUserLock::kMethodComment, info.fMethodID});
    }
    std::vector<sLONG> objectMethods;
    const bool documentRead = inForms.ReadObjectMethods(inTable, inFormID, objectMethods);
    if (documentRead)
        for (sLONG method : objectMethods)
            objects.push_back({VZqUserLock::kMethod, method});

    VZqUserLock* lock = VZqUserLockManager::GetDefault()->AcquireMultipleObjects(
        "LOCKED_CS_Form", "LOCKED_CS_ExplainRetryLater", qov::VString(std::u16string_view(info.fDecoratedName)),
        kZqUserLock_ShowDialog, nullptr, objects);
    // A refused lock deletes nothing, and the caller must know the form is still there.
    if (lock == nullptr)
        return false;
    if (documentRead)
        inForms.DeleteObjects(inTable, inFormID);
    if (inForms.RemoveFromList(inTable, inFormID) && fManager != nullptr) {
        const std::pair<OsType, sLONG> resources[] = {
            {FourCC("FOZq"), inFormID}, {FourCC("LAYc"), inFormID}, {kTokensType, info.fMethodID},
            {FourCC("FOHE"), inFormID}, {kTokensCompanionType, info.fMethodID}, {FourCC("PSZq"), inFormID}};
        sWORD firstError = kResOK;
        for (const auto& [type, id] : resources) {
            const sWORD err = fManager->RemoveResource(type, id);
            if (firstError == kResOK && err != kResOK && err != kResErrNotFound)
                firstError = err;
        }
        if (outRemovalError)
            *outRemovalError = firstError;
    }
    VZqUserLockManager::Release(lock);
    return true;
}

bool VZqStoredResources::_ConvertV5Forms(IZqFormConverter& inConverter)
{
    CPseudoResContainer* container = fManager ? fManager->GetDBRes() : nullptr;
    if (container == nullptr)
        return true;
    VBlobWithPtr blob;
    if (container->GetResBlob(kFormsToConvertType, 1, true, blob, nullptr) != kResOK || blob.IsEmpty())
        return true;
    std::vector<sLONG> ids(blob.GetSize() / sizeof(sLONG));
    if (!ids.empty())
        std::memcpy(ids.data(), blob.GetDataPtr(), ids.size() * sizeof(sLONG));

    size_t converted = 0;
    while (converted < ids.size() && inConverter.ConvertForm(ids[converted]))
        ++converted;

    // The list goes only when every form converted: the ids from the failed one on stay, so that
    // the next opening tries them again instead of leaving them unconverted for good.
    if (converted == ids.size()) {
        container->RemoveResource(kFormsToConvertType, 1);
        return true;
    }
    container->AddResData(ids.data() + converted, sLONG((ids.size() - converted) * sizeof(sLONG)),
                          kFormsToConvertType, 1, nullptr, nullptr, true);
    return false;
}
