// The internal dialog database.
#include "app/database/VZqDatabase_dialzq.h"
#include "forms/context/VFormList_resource.h"

#include <cstring>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/files/ZqFolders.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "app/dialogs/VZqDialog.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"
#include "forms/description/VZqFormDescription.h"
#include "forms/filters/VFilterManager.h"
#include "language/interpreter/ErrorDialog.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqTokens.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VResourceChain.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VBlob.h"
#include "plugins/VZqPluginList.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/localization/ZqResourceFolders.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {
constexpr OsType kFormType = FourCC("FOZq");

VZqDatabase_dialzq* sApplicationDialogs = nullptr;   // one reference

// The resources folder of a plug-in's bundle (a new reference); null for a plug-in of one file.
VFolder* PlugInResourcesFolder(const VZqPlugin& inPlugin)
{
    if (!inPlugin.GetPath().IsFolder())
        return nullptr;
    return new VFolder(VFilePath(inPlugin.GetPath()).ToSubFolder(VString("Contents")).ToSubFolder(VString("Resources")));
}
}  // namespace

VZqDatabase_dialzq::VZqDatabase_dialzq(CPseudoResContainer* inResources, const VString& inPlugInName)
    : fResources(inResources), fPlugInName(inPlugInName)
{
}

VZqDatabase_dialzq::VZqDatabase_dialzq(VResourceChain* inChain, VZqLocalizationManager* inTexts,
                                       const VZqPlugin* inPlugin)
    : fChain(inChain), fPlugin(inPlugin), fTexts(inTexts)
{
    if (fChain != nullptr)
        fChain->Retain();
    if (fTexts != nullptr)
        fTexts->Retain();
}

VZqDatabase_dialzq* VZqDatabase_dialzq::OpenForZq(VResourceChain* inChain, VZqLocalizationManager* inTexts)
{
    auto* database = new VZqDatabase_dialzq(inChain, inTexts);
    if (!database->_Open())
        ReleaseRefCountable(&database);
    // What went wrong meanwhile is shown at once, opened or not.
    DisplayErrorDialog(nullptr);
    return database;
}

VZqDatabase_dialzq* VZqDatabase_dialzq::OpenForPlugin(const VZqPlugin* inPlugin)
{
    if (inPlugin == nullptr || inPlugin->GetPath().IsEmpty())
        return nullptr;
    // The plug-in's resource files: those of its bundle's resources folder, or its own file.
    VRefPtr<VResourceChain> chain(new VResourceChain, VRefPtr<VResourceChain>::AdoptTag{});
    std::vector<VRefPtr<VFile>> files;
    if (inPlugin->GetPath().IsFolder()) {
        VRefPtr<VFolder> resources(PlugInResourcesFolder(*inPlugin), VRefPtr<VFolder>::AdoptTag{});
        if (resources && resources->Exists())
            CollectResourceFolderFiles(*resources, files);
    } else {
        files.emplace_back(new VFile(inPlugin->GetPath()), VRefPtr<VFile>::AdoptTag{});
    }
    for (const auto& file : files) {
        const ResFileRefNum reference = OpenResFileAtPath(file->GetPath().GetPosixUTF8(), fsRdPerm);
        if (reference != -1)
            chain->AddRef(reference, true);
    }
    auto* database = new VZqDatabase_dialzq(chain.Get(), nullptr, inPlugin);
    if (!database->_Open()) {
        database->Release();
        return nullptr;
    }
    return database;
}

VZqDatabase_dialzq* VZqDatabase_dialzq::Get()
{
    return sApplicationDialogs;
}

void VZqDatabase_dialzq::Set(VZqDatabase_dialzq* inDatabase)
{
    CopyRefCountable(&sApplicationDialogs, inDatabase);
}

bool VZqDatabase_dialzq::_Open()
{
    if (fResources == nullptr && fChain == nullptr)
        return false;
    // Its contexts keep the international settings of the process that opened it.
    ReleaseRefCountable(&fIntl);
    if (VIntlMgr* current = VTask::GetCurrentIntlManager())
        fIntl = current->Clone();
    if (fIntl == nullptr)
        return false;
    // Its project methods are those its resources list; none listed is an empty list. Lines read
    // from a former list go with it.
    _ForgetMethodLines();
    fMethodList.reset(VMethodList_resource::LoadDialZqProjectMethodList(this, fChain, 0));
    if (fMethodList == nullptr)
        return false;
    // A sound parameters record with nothing in it.
    fParameters.assign(size_t(ZqParam::kMinSize), 0);
    const int16_t magic = ZqParam::kMagic;
    std::memcpy(fParameters.data(), &magic, sizeof magic);
    if (!_Init_Settings())
        return false;
    ReleaseRefCountable(&fUserPrefs);
    fUserPrefs = VPreferences::Create();
    if (fUserPrefs == nullptr)
        return false;
    if (fRoot == nullptr)
        fRoot = VDBLanguageRoot_modeinterp::Create(true, false);
    if (fRoot == nullptr)
        return false;
    // The root finds the methods the forms name in its list.
    fRoot->SetMethodResolver(this);
    VFilterManager* filters = VFilterManager_resource::Create(this);
    if (filters == nullptr)
        return false;
    ReleaseRefCountable(&fFilters);
    fFilters = filters;
    // The program's own constants come with its dialogs: those of its texts and resources.
    if (!IsDialZqForPlugin())
        _Init_Constants();
    // With a database open, its plug-ins are those of the dialogs.
    if (auto* open = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase()))
        SetPluginList(open->GetPluginList());
    return _Init_Components();
}

bool VZqDatabase_dialzq::_Init_Components()
{
    VRefPtr<VFolder> folder(RetainZqFolder(kZqFolder_InternalComponents, false, this), VRefPtr<VFolder>::AdoptTag{});
    VZqDatabase_application::ComponentHost host;
    host.fOther = this;
    host.fComponents = &fComponents;
    VZqDatabase_application::LoadComponentsOfFolder(host, kZqFolder_InternalComponents, folder.Get());
    return VZqDatabase_application::LinkComponents(fRoot, this, fComponents);
}

VZqDatabase* VZqDatabase_dialzq::GetComponent(int32_t inIndex) const
{
    return inIndex >= 1 && size_t(inIndex) <= fComponents.size() ? fComponents[size_t(inIndex - 1)].fDatabase : nullptr;
}

VDBLanguageContext* VZqDatabase_dialzq::CreateComponentLanguageContext(int32_t inIndex, VDBBaseContext* inBase,
                                                                     VDBLanguageContext* inParent)
{
    auto* component = static_cast<VZqDatabase_application*>(GetComponent(inIndex));
    if (component == nullptr || (component->GetLanguageRoot() == nullptr && !component->_Init_LanguageRuntime()))
        return nullptr;
    VDBLanguageContext* context = component->GetLanguageRoot()->CreateContext(inBase, inParent, fIntl);
    if (context != nullptr)
        context->SetDatabase(component);
    return context;
}

IMethodListDatabase* VZqDatabase_dialzq::GetNthComponent(sLONG inIndex)
{
    auto* component = static_cast<VZqDatabase_application*>(GetComponent(inIndex));
    return component != nullptr ? component->GetMethods() : nullptr;
}

void VZqDatabase_dialzq::_Init_Constants()
{
    ReplaceRegisteredZqConstants(fConstants, CreateZqConstantList(fTexts, fChain));
}

VDBLanguageContext* VZqDatabase_dialzq::CreateDialogLanguageContext() const
{
    if (fRoot == nullptr)
        return nullptr;
    VDBLanguageContext* current = VDBLanguageContext::GetCurrent();
    VIntlMgr* intl = current != nullptr ? current->GetIntlMgr() : nullptr;
    return fRoot->CreateContext(nullptr, nullptr, intl != nullptr ? intl : VIntlMgr::GetDefaultMgr());
}

VZqDatabase_dialzq::~VZqDatabase_dialzq()
{
    // Contexts of processes that did not let go of theirs go before the root.
    for (auto& [task, context] : fProcessContexts) {
        if (VDBLanguageContext::GetCurrent() == context)
            VDBLanguageContext::SetCurrent(nullptr);
        context->Release();
    }
    fProcessContexts.clear();
    ReplaceRegisteredZqConstants(fConstants, nullptr);
    for (auto& component : fComponents)
        component.fDatabase->Release();
    fComponents.clear();
    // Contexts that outlive it keep the root: it no longer asks here for methods.
    if (fRoot != nullptr && fRoot->GetMethodResolver() == this)
        fRoot->SetMethodResolver(nullptr);
    _ForgetMethodLines();
    fMethodList.reset();
    ReleaseRefCountable(&fTexts);
    ReleaseRefCountable(&fFilters);
    ReleaseRefCountable(&fIntl);
    ReleaseRefCountable(&fRoot);
    ReleaseRefCountable(&fSettings);
    ReleaseRefCountable(&fUserPrefs);
    if (fChain != nullptr)
        fChain->Release();
    for (auto& [id, tokens] : fTokens)
        if (tokens != nullptr)
            tokens->Release();
}

void VZqDatabase_dialzq::GetName(VString& outName) const
{
    outName = VString("dialzq");
    VString plugIn = fPlugInName;
    if (fPlugin != nullptr)
        fPlugin->GetPath().GetName(plugIn);
    if (!plugIn.IsEmpty())
        outName = outName + VString("_") + plugIn;
}

void VZqDatabase_dialzq::GetName(VString& outName, bool) const
{
    GetName(outName);
}

void VZqDatabase_dialzq::GetName(VString& outName)
{
    static_cast<const VZqDatabase_dialzq*>(this)->GetName(outName);
}

IZqFolderDatabase* VZqDatabase_dialzq::GetHostDatabase() const
{
    return const_cast<VZqDatabase_dialzq*>(this);
}

VFolder* VZqDatabase_dialzq::RetainResourcesFolder() const
{
    if (!IsDialZqForPlugin())
        return RetainZqFolder(kZqFolder_ApplicationResources, false, nullptr);
    return fPlugin != nullptr ? PlugInResourcesFolder(*fPlugin) : nullptr;
}

CPseudoResManager* VZqDatabase_dialzq::GetResourceManager()
{
    if (IsDialZqForPlugin() || Get() != this)
        return nullptr;
    VZqDatabase_application* open = GetHostDatabase_application();
    return open != nullptr && open->GetMethods() != nullptr ? open->GetMethods()->GetResourceManager() : nullptr;
}

VZqDatabase_application* VZqDatabase_dialzq::GetHostDatabase_application() const
{
    auto* open = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    return open != nullptr && open->GetOpenStatus() == VZqDatabase_application::kOpenStatus_Open ? open : nullptr;
}

void VZqDatabase_dialzq::GetID(VString& outID) const
{
    VString name;
    GetName(name);
    outID = VString("/") + name;
}

std::vector<std::pair<int32_t, VString>> VZqDatabase_dialzq::_ListForms() const
{
    std::vector<std::pair<int32_t, VString>> forms;
    if (fResources != nullptr) {
        std::vector<sLONG> ids;
        if (fResources->GetResIDList(kFormType, ids) != 0)
            return forms;
        for (sLONG id : ids) {
            VString name;
            if (fResources->GetResName(kFormType, id, name) == 0 && !name.IsEmpty())
                forms.emplace_back(id, name);
        }
    } else if (fChain != nullptr) {
        const int16_t count = fChain->CountResources(kFormType);
        for (int16_t n = 1; n <= count; ++n) {
            Handle form = fChain->GetIndResource(kFormType, n);
            if (form == nullptr)
                continue;
            int16_t id = 0;
            ResType type = 0;
            unsigned char name[256] = {0};
            fChain->GetResInfo(form, &id, &type, name);
            if (name[0] != 0)
                forms.emplace_back(id, VString(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str()));
        }
    }
    return forms;
}

bool VZqDatabase_dialzq::_HasTokens(int32_t inID) const
{
    if (fResources != nullptr)
        return fResources->FindID(kMethodTokensType, inID);
    return fChain != nullptr && inID >= -32767 && inID <= 32767 &&
           fChain->GetResource(kMethodTokensType, int16_t(inID)) != nullptr;
}

bool VZqDatabase_dialzq::_Read(OsType inType, int32_t inID, std::vector<uint8_t>& outBytes) const
{
    outBytes.clear();
    if (fResources != nullptr) {
        VBlobWithPtr blob;
        bool foreignOrder = false;
        if (fResources->GetResBlob(inType, inID, true, blob, &foreignOrder) != 0 || foreignOrder)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(blob.GetDataPtr());
        outBytes.assign(bytes, bytes + blob.GetSize());
        return true;
    }
    if (fChain == nullptr || inID < -32767 || inID > 32767)
        return false;
    Handle resource = fChain->GetResource(inType, int16_t(inID));
    if (resource == nullptr || *resource == nullptr)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    outBytes.assign(bytes, bytes + GetHandleSize(resource));
    return true;
}

std::vector<uint8_t> VZqDatabase_dialzq::BuildFormsList() const
{
    std::vector<uint8_t> list(kFormsListHeaderSize, 0);
    uint32_t count = 0;
    for (const auto& [id, name] : _ListForms()) {
        VFormList_resource::AppendEntry(list, name, id, _HasTokens(id) ? id : 0);
        ++count;
    }
    std::memcpy(list.data(), &count, 4);
    return list;
}

int16_t VZqDatabase_dialzq::LoadFormForRuntime(int32_t inID, VZqFormDescription** outForm)
{
    *outForm = nullptr;
    std::vector<uint8_t> bytes;
    if (inID == 0 || inID < -32767 || inID > 32767 || !_Read(kFormType, inID, bytes))
        return kErrorNotFound;
    VString text;
    text.FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    *outForm = VZqFormDescription::FromJSON(text);
    return *outForm != nullptr ? 0 : kErrorNotFound;
}

VZqFormDescription* VZqDatabase_dialzq::RetainForm(const VString& inName)
{
    for (const auto& [id, name] : _ListForms()) {
        if (!name.EqualToString(inName, true))
            continue;
        VZqFormDescription* form = nullptr;
        LoadFormForRuntime(id, &form);
        return form;
    }
    return nullptr;
}

VZqTokens* VZqDatabase_dialzq::LoadTokens(int32_t inID, int16_t* outError)
{
    int16_t ignored = 0;
    int16_t& error = outError != nullptr ? *outError : ignored;
    error = 0;
    if (auto cached = fTokens.find(inID); cached != fTokens.end()) {
        if (cached->second != nullptr)
            cached->second->Retain();
        return cached->second;
    }
    error = kErrorNotFound;
    std::vector<uint8_t> bytes;
    if (inID == 0 || inID < -32767 || inID > 32767 || !_Read(kMethodTokensType, inID, bytes))
        return nullptr;
    int16_t readError = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(bytes.data(), int32_t(bytes.size()), &readError);
    if (tokens == nullptr)
        return nullptr;
    fTokens[inID] = tokens;
    tokens->Retain();
    error = 0;
    return tokens;
}

const std::vector<Handle>* VZqDatabase_dialzq::FindMethod(const VString& inName)
{
    if (fMethodList == nullptr)
        return nullptr;
    VMethodInfo_resource* info = fMethodList->RetainMethodInfo(inName);
    if (info == nullptr)
        return nullptr;
    const int32_t id = info->IsTrashed() ? 0 : info->GetID();
    info->Release();
    if (const auto found = fMethodLines.find(id); found != fMethodLines.end())
        return &found->second;
    int16_t error = 0;
    VZqTokens* tokens = id != 0 ? LoadTokens(id, &error) : nullptr;
    if (tokens == nullptr)
        return nullptr;
    std::vector<Handle> lines;
    bool copied = true;
    for (int32_t n = 1; n <= tokens->GetCount() && copied; ++n) {
        Handle copy = nullptr;
        copied = handle3handle(tokens->GetLine(n), copy);
        if (copied)
            lines.push_back(copy);
    }
    tokens->Release();
    if (!copied) {
        for (Handle& line : lines)
            DisposeFormula(line);
        return nullptr;
    }
    return &(fMethodLines[id] = std::move(lines));
}

const std::vector<Handle>* VZqDatabase_dialzq::FindSharedMethod(const VString& inName)
{
    VMethodInfo_resource* info = fMethodList != nullptr ? fMethodList->RetainMethodInfo(inName) : nullptr;
    if (info == nullptr)
        return nullptr;
    const bool shared = info->IsShared() && !info->IsTrashed();
    info->Release();
    return shared ? FindMethod(inName) : nullptr;
}

void VZqDatabase_dialzq::_ForgetMethodLines()
{
    for (auto& [name, lines] : fMethodLines)
        for (Handle& line : lines)
            DisposeFormula(line);
    fMethodLines.clear();
    // Call sites that kept one of them look their method up again.
    MethodsChanged();
}

bool VZqDatabase_dialzq::GetFormInfo(int16_t inTable, int32_t inFormId, const VString& inFormName,
                                     FormInfo& ioInfo) const
{
    if (inTable != 0)
        return false;
    for (const auto& [id, name] : _ListForms()) {
        if (inFormId != 0 ? id != inFormId : !name.EqualToString(inFormName, true))
            continue;
        ioInfo.formId = id;
        ioInfo.methodId = _HasTokens(id) ? id : 0;
        ioInfo.hasTable = false;
        if (ioInfo.name != nullptr)
            *ioInfo.name = name;
        if (ioInfo.decoratedName != nullptr)
            *ioInfo.decoratedName = name;
        return true;
    }
    return false;
}

bool VZqDatabase_dialzq::_Init_Settings()
{
    ReleaseRefCountable(&fSettings);
    fSettings = VPreferences::Create();
    if (fSettings == nullptr)
        return false;
    // The program's own dialogs take any drop and read numbers with periods and commas; a
    // plug-in's read them as the plug-in's own code does.
    fPreventDrop = false;
    fPeriodAndCommas = !IsDialZqForPlugin();
    fUnicodeMode = fPlugin == nullptr || fPlugin->IsUnicode();
    DataEntryShortCutsToOldShortcuts(fSettings, fShortcuts);
    return true;
}

VDBLanguageContext* VZqDatabase_dialzq::CreateLanguageContext(VDBBaseContext* inBase, VDBLanguageContext* inParent)
{
    if (fRoot == nullptr)
        return nullptr;
    VDBLanguageContext* context = fRoot->CreateContext(inBase, inParent, fIntl);
    if (context != nullptr) {
        context->SetDatabase(this);
        context->CreateComponentsLanguageContexts();
    }
    return context;
}

VDBLanguageContext* VZqDatabase_dialzq::RetainTaskLanguageContext(VZqTask* inTask)
{
    {
        std::lock_guard lock(fContextsLock);
        if (auto found = fProcessContexts.find(inTask); found != fProcessContexts.end())
            return RetainRefCountable(found->second);
    }
    VDBLanguageContext* context = CreateLanguageContext(nullptr, nullptr);
    if (context == nullptr)
        return nullptr;
    context->SetZqTask(inTask);
    std::lock_guard lock(fContextsLock);
    auto [entry, added] = fProcessContexts.emplace(inTask, context);
    if (!added) {
        // Another call of the same process made one meanwhile: that one is the process's.
        context->Release();
        context = entry->second;
    }
    return RetainRefCountable(context);
}

VDBLanguageContext* VZqDatabase_dialzq::GetProcessLanguageContext() const
{
    std::lock_guard lock(fContextsLock);
    const auto found = fProcessContexts.find(GetCurrentZqTask());
    return found != fProcessContexts.end() ? found->second : nullptr;
}

void VZqDatabase_dialzq::DeInit_LanguageContexts(VZqTask* inTask)
{
    VDBLanguageContext* context = nullptr;
    {
        std::lock_guard lock(fContextsLock);
        if (auto found = fProcessContexts.find(inTask); found != fProcessContexts.end()) {
            context = found->second;
            fProcessContexts.erase(found);
        }
    }
    if (context == nullptr)
        return;
    if (VDBLanguageContext::GetCurrent() == context)
        VDBLanguageContext::SetCurrent(nullptr);
    context->Release();
}

void VZqDatabase_dialzq::RegisterProjectMethodPatch(const VString& inName, ZqProjectMethodPatch inPatch)
{
    fPatches.Register(inName, inPatch);
}

ZqProjectMethodPatch VZqDatabase_dialzq::GetProjectMethodPatch(const VString& inName) const
{
    return fPatches.Find(inName);
}

VFilterManager* VZqDatabase_dialzq::GetFilterManager() const
{
    return RetainRefCountable(fFilters);
}

VZqDialog* VZqDatabase_dialzq::CreateDialog(const VString& inName, IZqDialogDelegate* inDelegate)
{
    FormInfo info;
    if (!GetFormInfo(0, 0, inName, info))
        return nullptr;
    VZqFormDescription* raw = nullptr;
    if (LoadFormForRuntime(info.formId, &raw) != 0)
        return nullptr;
    VRefPtr<VZqFormDescription> form(raw, VRefPtr<VZqFormDescription>::AdoptTag{});
    VRefPtr<VDBLanguageContext> context(RetainTaskLanguageContext(GetCurrentZqTask()),
                                        VRefPtr<VDBLanguageContext>::AdoptTag{});
    return VZqDialog::Create(form.Get(), inDelegate, context.Get(), info.methodId);
}
