#include "app/startup/ZqOpeningAttempt.h"

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/files/ZqFileKinds.h"
#include "app/processes/VZqEvent.h"
#include "app/startup/ZqDataFileChoice.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTask.h"
#include "language/interpreter/ZqErrors.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"
#include "language/text/LegacyInterface.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"

using namespace qov;

namespace {

IZqOpeningAttemptHost* sAttemptHost = nullptr;

constexpr int16_t kErrDatabaseNotOpened = -10509;

void AttemptAlert(int32_t inList, int32_t inItem)
{
    attention(ListText(inList, inItem), nullptr, false);
}

VRefPtr<VFile> AdoptFile(VFile* inFile)
{
    return VRefPtr<VFile>(inFile, VRefPtr<VFile>::AdoptTag{});
}

sLONG VersionMajor(uLONG8 inVersion) { return sLONG(inVersion >> 32); }
sLONG VersionMinor(uLONG8 inVersion) { return sLONG(inVersion & 0xFFFFFFFFu); }

// The structure's extra properties as the engine reads them (errors silenced); null when it
// cannot read them.
VValueBag* RetainStructureProperties(CDBZqManager* inManager, const VFile& inStructure)
{
    StErrorContextInstaller silent(false, true);
    VError err = VE_OK;
    CDBZqBase* base = inManager->OpenBase(inStructure, 0, false, &err);
    if (base == nullptr)
        return nullptr;
    VValueBag* properties = base->RetainExtraProperties();
    base->Close();
    base->Release();
    return properties;
}

// Asks with the text of list 1012 whether to convert, when the mode leaves it to the user: true
// when the conversion goes ahead (the mode becomes 2).
bool AcceptConversion(sLONG& ioMode, int32_t inQuestion)
{
    if (ioMode == 2)
        return true;
    if (ioMode != 0)
        return false;
    if (!DoConfirm(ListText(1012, inQuestion), nullptr, nullptr, nullptr))
        return false;
    ioMode = 2;
    return true;
}

// Whether the engine's version is above the file's in a way that asks for a conversion: a higher
// major version, or 3.2 against 3.1.
bool NeedsConversion(uLONG inEngineMajor, uLONG inEngineMinor, uLONG8 inFile)
{
    return sLONG(inEngineMajor) > VersionMajor(inFile) ||
           (inEngineMajor == 3 && inEngineMinor == 2 && VersionMajor(inFile) == 3 && VersionMinor(inFile) == 1);
}

// The checks of the structure and data file versions; false when the opening is refused.
bool CheckVersions(VDatabaseStartupParameters* ioParameters, VFile* inStructure, VFile* inData, bool inCreateData)
{
    VRefPtr<CDBZqManager> manager(CDBZqManager::RetainManager(nullptr), VRefPtr<CDBZqManager>::AdoptTag{});
    if (!manager)
        return true;
    uLONG engineMajor = 0, engineMinor = 0;
    manager->GetVersion(engineMajor, engineMinor);
    const uLONG8 engine = (uLONG8(engineMajor) << 32) | engineMinor;
    VRefPtr<VValueBag> properties;
    if (!ioParameters->GetCreateStructureFile() && inStructure != nullptr) {
        uLONG8 version = uLONG8(ioParameters->GetStructureStamp());
        sLONG type = kDBUndetermined;
        VString extension;
        inStructure->GetExtension(extension);
        if (extension.EqualToString(kZqStructureCatalogExtension, false) ||
            extension.EqualToString(VString(".") + kZqStructureCatalogExtension, false)) {
            // A project catalog is always of the engine's version.
            version = engine;
            type = kDBInterpreted;
        }
        if (version == 0 || version == ~0ULL) {
            properties.Adopt(RetainStructureProperties(manager.Get(), *inStructure));
            if (properties)
                type = VZqParameters::GetDatabaseTypeFromBag(properties.Get(), nullptr);
            StErrorContextInstaller silent(false, true);
            version = manager->GetFileVersion(*inStructure, nullptr);
            ioParameters->SetStructureStamp(sLONG8(version));
        }
        // A version the engine cannot tell (a file it cannot read) is left to the opening.
        if (version == 0 || version == ~0ULL)
            version = engine;
        if (sLONG(engineMajor) < VersionMajor(version)) {
            AttemptAlert(400, 12);
            return false;
        }
        if (NeedsConversion(engineMajor, engineMinor, version)) {
            if (type == kDBUndetermined) {
                if (!properties)
                    properties.Adopt(RetainStructureProperties(manager.Get(), *inStructure));
                type = properties ? VZqParameters::GetDatabaseTypeFromBag(properties.Get(), nullptr) : kDBInterpreted;
            }
            if (type == kDBCompiled) {
                AttemptAlert(400, 14);
                return false;
            }
            sLONG mode = ioParameters->GetStructureConversionMode();
            const bool accepted = AcceptConversion(mode, 2);
            ioParameters->SetStructureConversionMode(mode);
            if (!accepted)
                return false;
        }
    }
    if (inData == nullptr || inCreateData)
        return true;
    uLONG8 dataVersion = 0;
    {
        StErrorContextInstaller silent(false, true);
        dataVersion = manager->GetFileVersion(*inData, nullptr);
    }
    if (dataVersion == 0)
        return true;
    if (VersionMajor(dataVersion) == sLONG(engineMajor) + 1) {
        if (!properties && inStructure != nullptr)
            properties.Adopt(RetainStructureProperties(manager.Get(), *inStructure));
        const sLONG mode = DBZqBagKeys::open_data_one_version_more_recent_mode.Get(properties.Get());
        bool accepted = false;
        if (mode == 1)
            accepted = true;
        else if (mode == 0)
            AttemptAlert(400, 21);
        else
            accepted = daccord(nullptr, KeyText("Migration_OpeningMoreRecentDataFile"));
        ioParameters->SetAllowNewerData(accepted);
        return accepted;
    }
    if (VersionMajor(dataVersion) > sLONG(engineMajor) + 1) {
        AttemptAlert(400, 21);
        return false;
    }
    if (NeedsConversion(engineMajor, engineMinor, dataVersion)) {
        sLONG mode = ioParameters->GetDataConversionMode();
        const bool accepted = AcceptConversion(mode, 25);
        ioParameters->SetDataConversionMode(mode);
        return accepted;
    }
    return true;
}

// The attempt proper; null when refused or when the opening failed.
VZqDatabase_application* TryOpenFile_Database(VDatabaseStartupParameters* ioParameters, bool* outQuit, bool inConverted)
{
    // The database opened before is no longer the application's (its owner releases it).
    if (VZqDatabase::GetApplicationDatabase() != nullptr)
        VZqDatabase_application::SetApplicationDatabase(nullptr);
    VRefPtr<VFile> structure;
    if (!ioParameters->GetStructurePath().IsEmpty())
        structure = AdoptFile(new VFile(ioParameters->GetStructurePath(), FPS_POSIX));
    VZqDatabase_application* database = nullptr;
    bool refused = false;
    if (!structure) {
        refused = !ioParameters->IsRemote();
    } else {
        if (optionenfoncee()) {
            if (ioParameters->GetCreateStructureFile())
                return nullptr;
            VZqAltOpenDialog dialog(structure.Get());
            AltOpenDialogResult result;
            dialog.RunModal(result);
            VRefPtr<VFile> chosen = AdoptFile(result.fDataFile);
            switch (result.fChoice) {
                case 1:
                    if (sAttemptHost == nullptr || !sAttemptHost->IsQuitting()) {
                        if (!result.fCancelled) {
                            const VString empty;
                            QuickAlertNoIcon(KeyText("AltKeyPressed_NowQuitting"), &empty);
                        }
                        if (sAttemptHost != nullptr)
                            sAttemptHost->QuitAsynchronously();
                        if (outQuit != nullptr)
                            *outQuit = true;
                    }
                    refused = true;
                    break;
                case 2:
                    break;
                case 3:
                case 4:
                    if (chosen) {
                        ioParameters->SetDataPath(chosen->GetPath().GetPath(FPS_POSIX));
                        ioParameters->SetDataFileOpeningMode(result.fChoice == 4 ? VDatabaseStartupParameters::kDataCreate
                                                                                 : VDatabaseStartupParameters::kDataOpenExisting);
                    } else {
                        refused = true;
                    }
                    break;
                case 5:
                    ioParameters->SetRestoreRequested(true);
                    PostZqCommand(-1, FourCC("rsbk"), 1, 0);
                    refused = true;
                    break;
                case 6:
                    ioParameters->SetOpenTools(true);
                    if (IZqControllerHost* host = VZqControllerTask::GetHost())
                        host->RestartAsynchronously(ioParameters);
                    refused = true;
                    break;
                default:
                    refused = true;
                    break;
            }
        }
        const bool legacy = uLONG8(ioParameters->GetStructureStamp()) == kLegacyStructureStamp;
        if (!refused && structure->Exists() && !legacy && !ioParameters->GetCreateStructureFile()) {
            const VString& dataPath = ioParameters->GetDataPath();
            const bool create = ioParameters->GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate;
            const bool missing = dataPath.IsEmpty() || (!create && !AdoptFile(new VFile(dataPath, FPS_POSIX))->Exists());
            if (missing) {
                bool created = false;
                VRefPtr<VFile> chosen = AdoptFile(VMissingDataFileDialog::ShowAndRetainFile(structure.Get(), &created));
                if (!chosen) {
                    refused = true;
                } else {
                    ioParameters->SetDataPath(chosen->GetPath().GetPath(FPS_POSIX));
                    ioParameters->SetDataFileOpeningMode(created ? VDatabaseStartupParameters::kDataCreate
                                                                 : VDatabaseStartupParameters::kDataOpenExisting);
                }
            }
        }
        if (!refused) {
            VRefPtr<VFile> data;
            if (!ioParameters->GetDataPath().IsEmpty())
                data = AdoptFile(new VFile(ioParameters->GetDataPath(), FPS_POSIX));
            const bool createData = ioParameters->GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate &&
                                    (!data || !data->Exists());
            refused = !CheckVersions(ioParameters, structure.Get(), data.Get(), createData);
        }
    }
    if (!refused) {
        if (shiftenfoncee())
            ioParameters->SetOpenLoginDialog(true);
        const bool readOnlyClient = GetStartupSources().fBuiltClient && GetStartupSources().fReadOnly;
        database = VZqDatabase_application::Open(ioParameters, inConverted && !ioParameters->IsRemote(), !readOnlyClient);
    }
    return database;
}

}  // namespace

void SetZqOpeningAttemptHost(IZqOpeningAttemptHost* host) { sAttemptHost = host; }

VZqDatabase_application* TryOpenFile(VDatabaseStartupParameters* parameters, bool* quitRequested)
{
    if (parameters == nullptr)
        return nullptr;
    VZqDatabase_application* database = nullptr;
    {
        StErrorContextInstaller errors(true);
        if (uLONG8(parameters->GetStructureStamp()) == kLegacyStructureStamp) {
            // A structure of the legacy format opens as a resource file, to be converted first.
            VRefPtr<VFile> structure = AdoptFile(new VFile(parameters->GetStructurePath(), FPS_POSIX));
            CPseudoResManager resources;
            sWORD openError = 0;
            if (CPseudoResContainer* legacy = resources.OpenLegacyFile(structure.Get(), &openError)) {
                VString stored, resolved, third;
                SDBType type = kDBUndetermined;
                GetDatabaseInfos(structure.Get(), stored, resolved, third, type, nullptr, nullptr);
                if (type == kDBCompiled)
                    AttemptAlert(400, 5);
                // Otherwise the legacy conversion would convert it: this program has none, and the
                // structure does not open.
                legacy->Close(false);
            } else if (openError == 4) {
                attention(VString("too old!"), nullptr, false);
            }
        } else {
            database = TryOpenFile_Database(parameters, quitRequested, false);
        }
    }
    // An open database and nobody logged in: the login was cancelled, the application quits.
    if (application.load() != 0 && quitRequested != nullptr) {
        VRefPtr<IRefCountable> token(GetCurrentZqTask()->RetainLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
        if (!token)
            *quitRequested = true;
    }
    if (database != nullptr) {
        if (sAttemptHost != nullptr)
            sAttemptHost->TellDatabaseDidOpen(database);
    } else if (parameters->IsRemote() || !parameters->GetStructurePath().IsEmpty()) {
        VString name;
        if (parameters->IsRemote())
            name = parameters->GetServerName();
        else
            AdoptFile(new VFile(parameters->GetStructurePath(), FPS_POSIX))->GetName(name);
        auto* error = new VErrorZq_generic(kErrDatabaseNotOpened);
        error->SetParameter("database_name", name);
        if (sAttemptHost != nullptr) {
            sAttemptHost->TellDatabaseFailedToOpen(error);
            error->Release();
        } else {
            ThrowErrorAndReleaseNoDisplay(error);
        }
    }
    return database;
}

// --- The option-key dialog

VZqAltOpenDialog::VZqAltOpenDialog(VFile* structure) : fStructure(RetainRefCountable(structure)) {}

VZqAltOpenDialog::~VZqAltOpenDialog()
{
    if (fDialog != nullptr)
        VZqDialog::CloseAndRelease(fDialog, true);
    ReleaseRefCountable(&fStructure);
    ReleaseRefCountable(&fDataFile);
}

void VZqAltOpenDialog::RunModal(AltOpenDialogResult& result)
{
    fChoice = 2;
    fCancelled = false;
    ReleaseRefCountable(&fDataFile);
    if (fDialog == nullptr) {
        VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("OpenWithAltKey")),
                                         VRefPtr<VZqFormDescription>::AdoptTag{});
        fDialog = form ? VZqDialog::Create(form.Get(), this) : nullptr;
        if (fDialog != nullptr) {
            fDialog->Show(VZqDialog::kModalDialog, nullptr, 0);
            fDialog->RunEventLoop();
            VZqDialog::CloseAndRelease(fDialog, true);
            _DispatchAction();
        }
    }
    result.fChoice = fChoice;
    result.fDataFile = RetainRefCountable(fDataFile);
    result.fCancelled = fCancelled;
}

void VZqAltOpenDialog::DoDialogWillShow(VZqDialog* dialog)
{
    VRefPtr<VValueBag> values(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    values->SetString("AltKeyName", VString("option (alt)"));
    VString message = KeyText("AltKeyPressed_OpenData_Message");
    message.Format(values.Get());
    dialog->SetString(VString("oMess"), message);
    dialog->SetObjectTitle(VString("oCancel"), KeyText("CommonQuit"));
}

void VZqAltOpenDialog::DoUserAction(VZqDialog* dialog, const VString& object, const VString&)
{
    // The radio buttons exclude each other.
    static const char* const kRadios[] = {"rContinue", "rSelectOther", "rCreateNew", "rRestore", "rMSC"};
    bool isRadio = false;
    for (const char* radio : kRadios)
        isRadio = isRadio || object.EqualToString(VString(radio), true);
    if (!isRadio)
        return;
    for (const char* radio : kRadios)
        if (!object.EqualToString(VString(radio), true))
            dialog->SetLong(VString(radio), 0);
}

void VZqAltOpenDialog::DoDialogValidated(VZqDialog* dialog)
{
    static const char* const kRadios[] = {"rContinue", "rSelectOther", "rCreateNew", "rRestore", "rMSC"};
    fChoice = 2;
    for (sLONG i = 0; i < 5; ++i)
        if (dialog->GetLong(VString(kRadios[i])) == 1) {
            fChoice = i + 2;
            break;
        }
}

void VZqAltOpenDialog::DoDialogCanceled(VZqDialog*)
{
    ReleaseRefCountable(&fDataFile);
    fChoice = 1;
    fCancelled = true;
}

void VZqAltOpenDialog::_DispatchAction()
{
    ReleaseRefCountable(&fDataFile);
    if (fChoice != 3 && fChoice != 4)
        return;
    sLONG outcome = 1;
    if (fStructure != nullptr)
        outcome = fChoice == 4 ? CreateDataFile(fStructure, &fDataFile) : SelectDataFile(fStructure, &fDataFile, true);
    if (outcome != 2) {
        ReleaseRefCountable(&fDataFile);
        fChoice = 1;
    }
}

// --- Relaunch

bool SelectDatabaseAndDataFile(VDatabaseStartupParameters* parameters, sLONG, bool)
{
    if (parameters == nullptr)
        return false;
    parameters->SetStructurePath(VString());
    parameters->SetDataPath(VString());
    parameters->SetCreateStructureFile(false);
    parameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    return parameters->IsRemote();
}

bool SelectDatabaseAndDataFileAndRelaunch(sLONG choice)
{
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    const bool remote = SelectDatabaseAndDataFile(parameters.Get(), choice, false);
    if (remote)
        if (IZqControllerHost* host = VZqControllerTask::GetHost())
            host->RestartAsynchronously(parameters.Get());
    return remote;
}
