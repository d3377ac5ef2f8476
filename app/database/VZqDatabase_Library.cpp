// Object libraries.
#include "app/database/VZqDatabase_Library.h"

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/ZqParameters.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/legacy/LegacyBridges.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {
constexpr sLONG kOldestVersion = 17;
constexpr sLONG kNewestVersion = 24;
}  // namespace

VZqDatabase_Library::VZqDatabase_Library(VFile* inFile) : fFile(RetainRefCountable(inFile)) {}

VZqDatabase_Library::~VZqDatabase_Library()
{
    ReleaseRefCountable(&fFile);
    ReleaseRefCountable(&fLocalization);
    ReleaseRefCountable(&fChain);
    ReleaseRefCountable(&fSettings);
    fMethods.reset();   // closes the structure's resources
    for (VDBZqTableProxy* proxy : fTables)
        delete proxy;
    fTables.clear();
    if (fManager != nullptr)
        fManager->FlushAll(true, 0);
    if (fBase != nullptr) {
        fBase->Close();
        fBase->Release();
    }
    ReleaseRefCountable(&fManager);
}

VZqDatabase_Library* VZqDatabase_Library::Open(VFile* inFile, bool inReadOnly)
{
    if (inFile == nullptr)
        return nullptr;
    auto* library = new VZqDatabase_Library(inFile);
    if (!library->_Open(inReadOnly)) {
        library->Release();
        return nullptr;
    }
    return library;
}

// 1. The engine opens the file writable, unless asked read-only; when it cannot, read-only.
// 2. The structure's resources and a resource file beside it ("RSR") form its resources.
// 3. The parameters record must be of a known version.
// 4. Settings (empty), tables, the method list, then the language of its resources.
bool VZqDatabase_Library::_Open(bool inReadOnly)
{
    fManager = CDBZqManager::RetainManager(nullptr);
    if (fManager == nullptr)
        return false;
    VError err = VE_OK;
    if (!inReadOnly) {
        StErrorContextInstaller quiet(false, true);
        fBase = fManager->OpenBase(*fFile, 0, true, &err);
    }
    fWritable = fBase != nullptr;
    if (fBase == nullptr) {
        fBase = fManager->OpenBase(*fFile, 0x60, false, &err);
        if (fBase == nullptr)
            return false;
    }

    VString name;
    GetName(name);
    fMethods = VZqDatabaseMethods::Open(*fFile, fBase, !fWritable, name, true);
    if (!fMethods || fMethods->GetResourceManager()->GetDBRes() == nullptr)
        return false;

    fChain = new VResourceChain;
    VFilePath legacyPath(fFile->GetPath());
    legacyPath.SetExtension(VString("RSR"));
    VRefPtr<VFile> legacy(new VFile(legacyPath), false);
    if (legacy->Exists()) {
        int16_t refNum = 0;
        bool alreadyOpen = false;
        if (OpenVFileResourceFork(legacy.Get(), fWritable ? fsRdWrPerm : fsRdPerm, &refNum, &alreadyOpen) != 0)
            return false;
        fChain->AddRef(refNum, true);
    }

    sWORD resErr = 0;
    fParam = fMethods->GetResourceManager()->GetDBRes()->GetRes(ZqParam::kType, 0, &resErr);
    const sLONG version = fParam != nullptr ? ZqParam::GetVersion(fParam) : 0;
    if (version < kOldestVersion || version > kNewestVersion)
        return false;

    fSettings = VPreferences::Create();
    fUnicode = true;
    if (!_Init_CritHandles())
        return false;
    if (fMethods->GetMethodList() == nullptr)
        return false;

    VRefPtr<VFolder> resources(RetainResourcesFolder(), false);
    DialectCode dialect = DC_NONE;
    if (VZqLocalizationManager::DetectDatabaseLanguage(resources.Get(), DC_NONE, &dialect))
        fLocalization = VZqLocalizationManager::Create(fChain, dialect, resources.Get());
    return fLocalization != nullptr;
}

// 1. One proxy per table of the engine, null where it has none; then the sub-tables.
// 2. A record that describes more tables than the library holds is refused; one that describes
//    fewer grows (94 + 24 bytes per table).
// 3. The count is stored and the record written back.
bool VZqDatabase_Library::_Init_CritHandles()
{
    if (fBase == nullptr)
        return false;
    const sLONG count = fBase->CountTables();
    fTables.assign(size_t(count), nullptr);
    for (sLONG n = 1; n <= count; ++n) {
        if (CDBZqTable* table = fBase->RetainTable(n)) {
            fTables[size_t(n - 1)] = new VDBZqTableProxy(this, table);
            table->Release();
        }
    }
    for (VDBZqTableProxy* proxy : fTables)
        if (proxy != nullptr && !proxy->BuildSubTableProxies(this))
            return false;

    if (ZqParam::GetTableCount(fParam) > count)
        return false;
    if (!ZqParam::SetTableCount(fParam, sWORD(count)))
        return false;
    _WriteParam();
    return true;
}

void VZqDatabase_Library::_WriteParam()
{
    if (!fWritable || fParam == nullptr)
        return;
    CPseudoResManager* manager = fMethods->GetResourceManager();
    CPseudoResContainer* container = manager->GetDBRes();
    container->AddResData(*fParam, GetHandleSize(fParam), ZqParam::kType, 1, nullptr, nullptr, true);
    manager->WriteResource(fParam);
}

VDBZqTableProxy* VZqDatabase_Library::GetCritHandle(int16_t inTable) const
{
    if (inTable < 1 || size_t(inTable) > fTables.size())
        return nullptr;
    return fTables[size_t(inTable - 1)];
}

int16_t VZqDatabase_Library::GetNextTableNo(int16_t inTable) const
{
    for (int32_t n = inTable < 0 ? 1 : inTable + 1; n <= GetLastTableNo(); ++n)
        if (fTables[size_t(n - 1)] != nullptr)
            return int16_t(n);
    return 0;
}

void VZqDatabase_Library::GetName(VString& outName) const
{
    fFile->GetNameWithoutExtension(outName);
}

void VZqDatabase_Library::GetID(VString& outID) const
{
    fFile->GetName(outID);
}

VFolder* VZqDatabase_Library::RetainResourcesFolder() const
{
    VFolder* parent = fFile->RetainParentFolder();
    if (parent == nullptr)
        return nullptr;
    VFolder* resources = new VFolder(*parent, VString("Resources"));
    parent->Release();
    return resources;
}
