// Data paths, backup paths and preference values of a structure, and new structures.
#include "app/database/ZqStructureFiles.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFileKinds.h"
#include "app/prefs/keys/PrefsZqKeys.h"
#include "app/processes/VZqScheduler.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "maintenance/ZqSettingsConversion.h"
#include "network/VZqRequest.h"
#include "dbbinding/security/VSecurityManager.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

constexpr OsType kLastBackupType = FourCC("LBKP");
constexpr OsType kBackupSettingsType = FourCC("BXPP");
constexpr sLONG kPathRecordSize = 255;

constexpr VError kErrNoEngine = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1);
constexpr VError kErrKeyMissing = MAKE_VERROR(kCOMPONENT_TOOLBOX, 401);

CPseudoResManager* ManagerOrApplication(CPseudoResManager* inManager)
{
    return inManager != nullptr ? inManager : GetApplicationStructureResources();
}

void ReadPathRecord(CPseudoResManager* inManager, OsType inType, VString& outPath)
{
    outPath.Clear();
    uBYTE record[kPathRecordSize] = {};
    if (!GetPrefData(ManagerOrApplication(inManager), inType, 1, record, kPathRecordSize))
        return;
    outPath = VString(record + 1, VSize(record[0]), VTC_MacOSAnsi);
}

bool WritePathRecord(CPseudoResManager* inManager, OsType inType, const VString& inPath)
{
    uBYTE record[kPathRecordSize] = {};
    std::string bytes;
    VTextConverters::Get().ConvertFromVString(inPath, VTC_MacOSAnsi, bytes);
    const size_t length = std::min<size_t>(bytes.size(), kPathRecordSize - 1);
    record[0] = uBYTE(length);
    std::memcpy(record + 1, bytes.data(), length);
    return SetPrefData(inManager, inType, 1, record, kPathRecordSize);
}

template <typename T>
void Put(std::vector<uBYTE>& ioRecord, size_t inOffset, T inValue)
{
    std::memcpy(ioRecord.data() + inOffset, &inValue, sizeof(T));
}

bool AddResource(CPseudoResContainer* inContainer, OsType inType, const std::vector<uBYTE>& inData)
{
    return inContainer->AddResData(inData.data(), sLONG(inData.size()), inType, 0, nullptr, nullptr, true) == 0;
}

// Every field of every table loses its choice list.
void DetachChoiceLists(VValueBag& ioBase)
{
    const StPackedDictionaryKey table("table"), field("field"), fieldExtra("field_extra"), enumeration("enumeration_id");
    VBagArray* tables = ioBase.GetElements(table);
    for (VIndex t = 1; tables != nullptr && t <= tables->GetCount(); ++t) {
        VBagArray* fields = tables->GetNth(t)->GetElements(field);
        for (VIndex f = 1; fields != nullptr && f <= fields->GetCount(); ++f)
            if (VValueBag* extra = fields->GetNth(f)->GetUniqueElement(fieldExtra))
                extra->SetLong(enumeration, -1);
    }
}

// Copies every resource of a resource file into the container.
bool ImportResourceFile(CPseudoResContainer* inContainer, const VFile& inFile)
{
    CPseudoResManager manager;
    sWORD err = 0;
    VRefPtr<VFile> file(new VFile(inFile.GetPath()), false);
    CPseudoResContainer* source = manager.OpenLegacyFile(file.Get(), &err);
    if (source == nullptr)
        return false;
    bool ok = true;
    std::unique_ptr<std::vector<OsType>> types = source->GetTypeList();
    for (size_t t = 0; types && t < types->size() && ok; ++t) {
        std::unique_ptr<std::vector<sLONG>> ids = source->GetResIDList((*types)[t]);
        for (size_t i = 0; ids && i < ids->size() && ok; ++i) {
            Handle data = source->GetRes((*types)[t], (*ids)[i], &err);
            ok = data != nullptr &&
                 inContainer->AddResData(*data, GetHandleSize(data), (*types)[t], (*ids)[i], nullptr, nullptr, true) == 0;
        }
    }
    source->Close(false);
    return ok;
}

}  // namespace

bool GetPrefData(CPseudoResManager* inManager, OsType inType, sLONG inID, void* outData, sLONG inSize)
{
    CPseudoResContainer* container = inManager != nullptr ? inManager->GetDBRes() : nullptr;
    if (container == nullptr)
        return false;
    sWORD err = 0;
    Handle data = container->GetRes(inType, inID, &err);
    if (data == nullptr || GetHandleSize(data) < inSize)
        return false;
    std::memcpy(outData, *data, size_t(inSize));
    return true;
}

bool SetPrefData(CPseudoResManager* inManager, OsType inType, sLONG inID, const void* inData, sLONG inSize)
{
    CPseudoResContainer* container = inManager != nullptr ? inManager->GetDBRes() : nullptr;
    if (container == nullptr)
        return false;
    return container->AddResData(inData, inSize, inType, inID, nullptr, nullptr, true) == 0;
}

bool GetPrefLong(CPseudoResManager* inManager, OsType inType, sLONG inID, sLONG& outValue)
{
    return GetPrefData(inManager, inType, inID, &outValue, sizeof(outValue));
}

bool SetPrefLong(CPseudoResManager* inManager, OsType inType, sLONG inID, sLONG inValue)
{
    return SetPrefData(inManager, inType, inID, &inValue, sizeof(inValue));
}

CPseudoResManager* GetApplicationStructureResources()
{
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    if (database == nullptr || database->GetMethods() == nullptr)
        return nullptr;
    return database->GetMethods()->GetResourceManager();
}

void DataPref_GetLastBackupPath(VString& outPath, CPseudoResManager* inManager)
{
    ReadPathRecord(inManager, kLastBackupType, outPath);
}

void DataPref_GetBackupXMLPrefPath(VString& outPath, CPseudoResManager* inManager)
{
    ReadPathRecord(inManager, kBackupSettingsType, outPath);
}

void DataPref_SetBackupXMLPrefPath(const VString& inPath, CPseudoResManager* inManager)
{
    CPseudoResManager* manager = ManagerOrApplication(inManager);
    if (manager == nullptr || VZqRequest::HasConnectionFailedFatally())
        return;
    WritePathRecord(manager, kBackupSettingsType, inPath);
}

void SetStructPathToData(CDBZqBase* inBase, const VString& inPath)
{
    if (inBase == nullptr)
        return;
    VRefPtr<VValueBag> current(inBase->RetainExtraProperties(), false);
    VRefPtr<VValueBag> copy(current ? current->Clone() : new VValueBag, false);
    copy->SetString(DBZqBagKeys::data_file_path, inPath);
    inBase->SetExtraProperties(copy.Get());
}

VError GetStructPathToData(CDBZqBase* inBase, VString& outPath)
{
    outPath.Clear();
    if (inBase == nullptr)
        return VE_OK;
    VRefPtr<VValueBag> properties(inBase->RetainExtraProperties(), false);
    if (!properties || !properties->GetString(DBZqBagKeys::data_file_path, outPath))
        return kErrKeyMissing;
    return VE_OK;
}

VError GetStructPathToData(VString& outPath)
{
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    return GetStructPathToData(database != nullptr ? database->GetDBZqBase() : nullptr, outPath);
}

VError GetStructPathToData(const VFile& inStructureFile, VString& outPath, sLONG* outDatabaseType,
                           ECompilerLastOpeningMode* outMode, sLONG8* outValue)
{
    outPath.Clear();
    if (outDatabaseType != nullptr)
        *outDatabaseType = 3;
    if (outValue != nullptr)
        *outValue = 0;
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return kErrNoEngine;
    VRefPtr<VValueBag> properties;
    {
        StErrorContextInstaller silent(false);
        VError err = VE_OK;
        if (CDBZqBase* base = manager->OpenBase(inStructureFile, 0, false, &err)) {
            properties.Adopt(base->RetainExtraProperties());
            base->Close();
            base->Release();
        }
    }
    manager->Release();
    if (outDatabaseType != nullptr) {
        if (properties)
            *outDatabaseType = VZqParameters::GetDatabaseTypeFromBag(properties.Get(), outMode);
        else
            *outDatabaseType = inStructureFile.MatchExtension(kZqCompiledStructureFileExtension) ? 1 : 0;
    }
    if (!properties || !properties->GetString(DBZqBagKeys::data_file_path, outPath))
        return kErrKeyMissing;
    return VE_OK;
}

sLONG ResolveSchedulerKind(sLONG inKind)
{
    if ((inKind & 0x8000) == 0 && inKind >= 0)
        return inKind;
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    return database != nullptr && database->IsRemote() ? 3 : 1;
}

void LoadSchedulerValues(sLONG inKind, sWORD& outFirst, sWORD& outSecond, sWORD& outThird,
                         const VPreferences* inSettings)
{
    GetStdSchedulerValues(eSchedulerFavorZq, outFirst, outSecond, outThird);
    if (inSettings == nullptr)
        return;
    if (const auto* key = GetSchedulerSettingKey(ResolveSchedulerKind(inKind)))
        ConvertSettingToSchedulerValues(inSettings->GetValue(*key), outFirst, outSecond, outThird);
}

void SaveSchedulerValues(sLONG inKind, sWORD inFirst, sWORD inSecond, sWORD inThird, VPreferences* inSettings)
{
    if (inSettings == nullptr)
        return;
    if (const auto* key = GetSchedulerSettingKey(ResolveSchedulerKind(inKind)))
        inSettings->SetValue(*key, ConvertSchedulerValuesToSetting(inFirst, inSecond, inThird));
}

std::vector<uBYTE> MakeDefaultParamRecord()
{
    std::vector<uBYTE> param(ZqParam::kMinSize, 0);
    Put<sWORD>(param, 0, ZqParam::kMagic);
    Put<sLONG>(param, 4, 24);
    Put<sLONG>(param, 8, 24);
    Put<sWORD>(param, 60, 8080);
    for (size_t offset : {64, 65, 78, 79, 80, 81, 87})
        param[offset] = 1;
    return param;
}

bool SetNewBasePrefs(CPseudoResContainer* inContainer)
{
    if (inContainer == nullptr)
        return false;
    AddResource(inContainer, ZqParam::kType, MakeDefaultParamRecord());
    AddResource(inContainer, FourCC("LIBA"), std::vector<uBYTE>(4, 0));
    AddResource(inContainer, FourCC("OLGV"), std::vector<uBYTE>(3, 0));
    if (Handle list = VMethodList_resource::CreateNewMethodListResourceHandle()) {
        inContainer->AddResData(*list, GetHandleSize(list), FourCC("TPZq"), 0, nullptr, nullptr, true);
        effhandle(list);
    }
    AddResource(inContainer, FourCC("LiHe"), std::vector<uBYTE>(1, 0));
    // The default users and groups.
    VRefPtr<VSecurityManager> security(new VSecurityManager(inContainer), VRefPtr<VSecurityManager>::AdoptTag{});
    security->InitAsDefaults();
    security->Validate();
    return true;
}

// 1. The definition (when given) is read; its fields lose their choice lists and it keeps its
//    "uuid" or gets a new one.
// 2. The engine creates the structure, with the elements the definition describes.
// 3. Its resources get the defaults and the settings file's settings.
bool CreateDatabaseStructureFromDefinition(const VFile& inStructureFile, const VFile* inDefinitionFile,
                                           const VFile* inSettingsFile, sLONG inOption,
                                           const VPreferences* inApplicationPrefs)
{
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return false;
    bool result = true;
    VRefPtr<VValueBag> definition;
    if (inDefinitionFile != nullptr) {
        definition.Adopt(CreateBagFromFromXMLDefinitionFile(*inDefinitionFile));
        result = bool(definition);
    }
    if (definition) {
        DetachChoiceLists(*definition);
        VUUID uuid;
        if (!DBZqBagKeys::uuid.Get(definition.Get(), uuid) || uuid.IsNullUUID())
            DBZqBagKeys::uuid.Set(definition.Get(), VUUID(true));
    } else if (inDefinitionFile != nullptr) {
        manager->Release();
        return false;
    }

    // The language of the new structure: the preference, or the definition's collation.
    DialectCode dialect =
        VIntlMgr::ResolveDialectCode(DialectCode(inApplicationPrefs != nullptr ? inApplicationPrefs->GetValue(PrefsZq::NewDatabase::dialect) : 0));
    uLONG options = 1;
    if (definition) {
        VString locale;
        DialectCode fromLocale = DC_NONE;
        if (definition->GetString(StPackedDictionaryKey("collation_locale"), locale) &&
            VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(locale, fromLocale))
            dialect = fromLocale;
        bool flag = false;
        if (definition->GetBool(StPackedDictionaryKey("collator_ignores_middle_wildchar"), flag) && flag)
            options = 3;
        flag = false;
        if (definition->GetBool(StPackedDictionaryKey("consider_only_dead_chars_for_keywords"), flag) && flag)
            options |= 0x20;
    }
    if (dialect == 1041)
        options |= 0x5C;
    VRefPtr<VIntlMgr> intl(VIntlMgr::Create(dialect, DC_NONE, options), false);
    if (!intl)
        intl = VIntlMgr::GetCurrent();

    VError err = VE_OK;
    CDBZqBase* base = nullptr;
    {
        StErrorContextInstaller silent(false);
        base = manager->CreateBase(inStructureFile, inOption * 2, intl.Get(), definition.Get(), &err);
    }
    manager->Release();
    if (base == nullptr) {
        if (definition)
            ShowLocalizedAlert("XmlStruct_FailedToCreateElements");
        return false;
    }

    CPseudoResManager resources;
    VRefPtr<VFile> file(new VFile(inStructureFile.GetPath()), false);
    CPseudoResContainer* container = resources.OpenDBZq(file.Get(), base, false);
    if (container == nullptr) {
        result = false;
    } else {
        if (inSettingsFile == nullptr) {
            result = SetNewBasePrefs(container);
        } else if (inSettingsFile->MatchExtension(kZqSettingsExtension)) {
            VRefPtr<VValueBag> settings(new VValueBag, false);
            const bool started = VXMLParser::Init();
            const bool read =
                started && LoadBagFromXMLFile(*inSettingsFile, VString("preferences"), *settings) == VE_OK;
            if (started)
                VXMLParser::DeInit();
            if (!read) {
                result = false;
            } else if (container->CompteTypes() <= 1) {
                SetNewBasePrefs(container);
                result = VDBSettingsDelegate::WritePreferences(container, *settings);
            } else if (result) {
                result = VDBSettingsDelegate::WritePreferences(container, *settings);
            }
        } else {
            result = ImportResourceFile(container, *inSettingsFile);
        }
        container->Close(true);
    }
    base->Close();
    base->Release();
    return result;
}

bool GetPackageDatabaseName(const qov::VFile& inStructureFile, qov::VString& outName)
{
    outName.Clear();
    qov::VRefPtr<qov::VFolder> parent(inStructureFile.RetainParentFolder(), qov::VRefPtr<qov::VFolder>::AdoptTag{});
    if (!parent)
        return false;
    qov::VString folderName;
    parent->GetName(folderName);
    const std::string text = folderName.ToUTF8();
    const std::string suffix = "." + kZqPackageExtension.ToUTF8();
    if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    outName = qov::VString(text.substr(0, text.size() - suffix.size()));
    return true;
}
