// The project methods of an open database.
#include "app/database/VZqDatabaseMethods.h"

#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqTokens.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"

namespace {

// The database's project method list is its 'TPZq' resource 0.
constexpr qov::sLONG kProjectMethodListID = 0;
constexpr int16_t kTokensUnreadable = -5;
constexpr int16_t kTokensForeignOrder = -1;
// The signature and kind the structure's custom file ("ZqA" beside it) is made with.
constexpr qov::OsType kCustomFileCreator = 'BAS5';
constexpr qov::OsType kCustomFileKind = 'ZqAP';

}  // namespace

VZqDatabaseMethods::VZqDatabaseMethods(const qov::VString& databaseName, bool unicodeTokens)
    : fName(databaseName.ToUTF8()), fUnicodeTokens(unicodeTokens)
{
}

std::unique_ptr<VZqDatabaseMethods> VZqDatabaseMethods::Open(const qov::VFile& structureFile, CDBZqBase* base,
                                                             bool readOnly, const qov::VString& databaseName,
                                                             bool unicodeTokens)
{
    std::unique_ptr<VZqDatabaseMethods> methods(new VZqDatabaseMethods(databaseName, unicodeTokens));
    qov::VFile* file = new qov::VFile(structureFile.GetPath());
    methods->fContainer = methods->fManager.OpenDBZq(file, base, readOnly);
    file->Release();
    if (methods->fContainer == nullptr)
        return nullptr;
    methods->fManager.SetDBResFalse(methods->fContainer);
    // The structure's custom file comes with it (a file that is not there yet is made by the first
    // write), and the structure is the current resource file.
    methods->fContainer->OpenCustFile(kCustomFileCreator, kCustomFileKind);
    methods->fManager.SetCurFile(methods->fContainer);
    methods->fList.reset(VMethodList_resource::LoadProjectMethodList(methods.get(), kProjectMethodListID));
    return methods;
}

bool VZqDatabaseMethods::ReloadMethodList(bool createMissing)
{
    if (fContainer == nullptr)
        return false;
    if (createMissing && !fContainer->IsReadOnly() && !fContainer->FindID(kMethodListType, kProjectMethodListID)) {
        if (Handle list = VMethodList_resource::CreateNewMethodListResourceHandle()) {
            fContainer->AddResData(*list, GetHandleSize(list), kMethodListType, kProjectMethodListID, nullptr, nullptr, true);
            effhandle(list);
        }
    }
    _RetireLines();
    fList.reset(VMethodList_resource::LoadProjectMethodList(this, kProjectMethodListID));
    return fList != nullptr;
}

VZqDatabaseMethods::~VZqDatabaseMethods()
{
    for (auto& [name, lines] : fLines)
        _DisposeLines(*lines);
    for (auto& [id, lines] : fTriggerLines)
        _DisposeLines(*lines);
    for (Lines& lines : fRetiredLines)
        _DisposeLines(*lines);
    fList.reset();
    if (fContainer != nullptr)
        fContainer->Close(!fContainer->IsReadOnly());
}

void VZqDatabaseMethods::GetName(qov::VString& outName) { outName = qov::VString(fName.c_str(), qov::VTC_UTF_8); }

qov::IRefCountable* VZqDatabaseMethods::AcquireProjectMethodList(qov::sLONG inID, qov::sLONG /*inMode*/,
                                                                 qov::IRefCountable* inLock)
{
    if (inLock != nullptr)
        return qov::RetainRefCountable(inLock);
    qov::VString name;
    GetName(name);
    return VZqUserLockManager::GetDefault()->AcquireMultipleObjects("method_list_locked", "method_list_locked_explain",
                                                                    name, 0, nullptr,
                                                                    {{VZqUserLock::kMethodList, inID}});
}

void VZqDatabaseMethods::_DisposeLines(std::vector<Handle>& ioLines)
{
    for (Handle& line : ioLines)
        DisposeFormula(line);
    ioLines.clear();
}

void VZqDatabaseMethods::_RetireLines()
{
    for (auto& [name, lines] : fLines)
        fRetiredLines.push_back(std::move(lines));
    for (auto& [id, lines] : fTriggerLines)
        fRetiredLines.push_back(std::move(lines));
    fLines.clear();
    fTriggerLines.clear();
    MethodsChanged();
}

void VZqDatabaseMethods::InvalidateCompiledCode()
{
    _RetireLines();
    // Compiled code carries the source stamp it was made from: a new stamp outdates it.
    if (fContainer != nullptr && !fContainer->IsReadOnly())
        VZqParameters(&fManager, fContainer->GetStructureBase(), true).InvalidateCompiledCode();
}

VMethodInfo_resource* VZqDatabaseMethods::RetainRunnableMethodInfo(const qov::VString& name)
{
    return fList != nullptr ? fList->RetainMethodInfo(name) : nullptr;
}

VZqTokens* VZqDatabaseMethods::LoadTokens(int32_t id, int16_t* error)
{
    *error = 0;
    CPseudoResContainer* container = fManager.GetDBRes();
    if (id == 0 || container == nullptr)
        return nullptr;
    qov::VBlobWithPtr blob;
    bool foreignOrder = false;
    if (container->GetResBlob(kMethodTokensType, id, true, blob, &foreignOrder) != kResOK) {
        *error = kTokensUnreadable;
        return nullptr;
    }
    // The container converts what its swap routine knows; tokens it left in the other order are
    // not read as if they were in ours.
    if (foreignOrder) {
        *error = kTokensForeignOrder;
        return nullptr;
    }
    return VZqTokens::CreateTokens(blob.GetDataPtr(), int32_t(blob.GetSize()), error);
}

bool VZqDatabaseMethods::_LoadLines(int32_t id, std::vector<Handle>& outLines)
{
    int16_t error = 0;
    VZqTokens* tokens = LoadTokens(id, &error);
    if (tokens == nullptr)
        return false;
    std::vector<Handle> lines;
    for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
        Handle copy = nullptr;
        if (!handle3handle(tokens->GetLine(n), copy)) {
            for (Handle& line : lines)
                DisposeFormula(line);
            tokens->Release();
            return false;
        }
        lines.push_back(copy);
    }
    tokens->Release();
    outLines = std::move(lines);
    return true;
}

const std::vector<Handle>* VZqDatabaseMethods::FindMethod(const qov::VString& name)
{
    const std::u16string key(name.View());
    if (const auto found = fLines.find(key); found != fLines.end())
        return found->second.get();
    VMethodInfo_resource* info = RetainRunnableMethodInfo(name);
    if (info == nullptr)
        return nullptr;
    const int32_t id = info->IsTrashed() ? 0 : info->GetID();
    info->Release();
    std::vector<Handle> lines;
    if (id == 0 || !_LoadLines(id, lines))
        return nullptr;
    return (fLines[key] = std::make_unique<std::vector<Handle>>(std::move(lines))).get();
}

VMethodInfo_resource* VZqDatabaseMethods::RetainSharedMethodInfo(const qov::VString& name)
{
    VMethodInfo_resource* info = RetainRunnableMethodInfo(name);
    if (info != nullptr && (!info->IsShared() || info->IsTrashed()))
        qov::ReleaseRefCountable(&info);
    return info;
}

const std::vector<Handle>* VZqDatabaseMethods::FindSharedMethod(const qov::VString& name)
{
    VMethodInfo_resource* info = RetainSharedMethodInfo(name);
    if (info == nullptr)
        return nullptr;
    info->Release();
    return FindMethod(name);
}

const std::vector<Handle>* VZqDatabaseMethods::FindTrigger(int32_t id)
{
    if (const auto found = fTriggerLines.find(id); found != fTriggerLines.end())
        return found->second.get();
    std::vector<Handle> lines;
    if (id == 0 || !_LoadLines(id, lines))
        return nullptr;
    return (fTriggerLines[id] = std::make_unique<std::vector<Handle>>(std::move(lines))).get();
}
