// The open database's data file at opening: finding or creating it, opening it in the engine,
// its journal (log file), a damaged data file restored or rebuilt, and the restart that follows a
// data file that could not be opened.
#include <string>
#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDataFileHost.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqStructureFiles.h"
#include "app/dialogs/VZqEngineProgress.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "app/prefs/keys/SettingsDataStorageKeys.h"
#include "app/processes/VZqEvent.h"
#include "app/tasks/VZqControllerTask.h"
#include "design/primarykeys/VPrimaryKeyValidator.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/text/LegacyInterface.h"
#include "maintenance/ZqBackupServices.h"
#include "maintenance/ZqJournalDialogs.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/maintenance/CDBZqJournalParser.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

IZqDataFileHost* sHost = nullptr;
ResFileRefNum sApplicationResFile = -1;

constexpr int16_t kOpened = 0, kRefused = 1, kStopQuietly = 3, kWithoutJournal = 4, kMaintenance = 5,
                  kDamaged = 6, kCancelled = -128;
constexpr VError kToolboxFailure = MAKE_VERROR('qov ', 1);
constexpr VError kToolboxFileNotFound = MAKE_VERROR('qov ', 600);
constexpr VError kToolboxFileBusy = MAKE_VERROR('qov ', 602);
constexpr sLONG kEngineOpenFlags = 0x12, kOpenNotNormal = 0x08, kOpenMoreRecentData = 0x800, kOpenConvertData = 0x20;

void Alert(const VString& inText)
{
    attention(inText, nullptr, false);
}

VString PathOf(const VFile& inFile)
{
    return inFile.GetPath().GetPath(FPS_SYSTEM);
}

VFile* RetainParametersDataFile(const VDatabaseStartupParameters* inParameters, bool* outCreated)
{
    *outCreated = inParameters != nullptr && inParameters->GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate;
    if (inParameters == nullptr || inParameters->GetDataPath().IsEmpty())
        return nullptr;
    VFile* file = new VFile(inParameters->GetDataPath(), FPS_POSIX);
    if (!*outCreated && !file->Exists()) {
        file->Release();
        return nullptr;
    }
    return file;
}

VFile* RetainDataFile(VFile* inStructure, const VDatabaseStartupParameters* inParameters, bool inAlwaysAsk, bool* outCreated)
{
    if (sHost != nullptr)
        return sHost->RetainDataFileForStructure(inStructure, inParameters, inAlwaysAsk, outCreated);
    *outCreated = false;
    return inAlwaysAsk ? nullptr : RetainParametersDataFile(inParameters, outCreated);
}

void Restart(VDatabaseStartupParameters* inParameters)
{
    if (IZqControllerHost* host = VZqControllerTask::GetHost())
        host->RestartAsynchronously(inParameters);
}

void LoadBackupSettings(const VFile* inStructure, const VFile* inData)
{
    vOriridLoadPref(inStructure != nullptr ? PathOf(*inStructure) : VString(),
                    inData != nullptr ? PathOf(*inData) : VString(), false);
}

// The name a file set aside takes: its name without extension, the stamp, then its extension (the
// stamp ends with the full stop).
VString StampedName(const VFile& inFile, const VString& inStamp, const VString* inExtension = nullptr)
{
    VString name, extension;
    inFile.GetNameWithoutExtension(name);
    if (inExtension != nullptr)
        extension = *inExtension;
    else
        inFile.GetExtension(extension);
    return name + inStamp + extension;
}

}  // namespace

void SetZqDataFileHost(IZqDataFileHost* host) { sHost = host; }
IZqDataFileHost* GetZqDataFileHost() { return sHost; }
void SetZqApplicationResFile(ResFileRefNum file) { sApplicationResFile = file; }
ResFileRefNum GetZqApplicationResFile() { return sApplicationResFile; }

bool ExportPseudoRessourcesEnabled()
{
    if (sApplicationResFile == -1)
        return false;
    std::lock_guard<std::recursive_mutex> guard(ResourceManagerMutex());
    const ResFileRefNum previous = CurResFile();
    UseResFile(sApplicationResFile);
    Handle resource = Get1Resource(FourCC("EXPS"), 234);
    const bool found = resource != nullptr;
    if (found)
        ReleaseResource(resource);
    UseResFile(previous);
    return found;
}

// --- The data file

int16_t VZqDatabase_application::_OpenDatafile(VDatabaseStartupParameters* parameters)
{
    VRestoreInfo::GetLastRestore().Clear();
    bool isNew = false;
    VRefPtr<VFile> file(RetainDataFile(fStructureFile, parameters, false, &isNew), VRefPtr<VFile>::AdoptTag{});
    if (!file)
        return kCancelled;
    std::vector<VRefPtr<VFile>> segments;
    if (parameters != nullptr)
        parameters->GetLegacyDataSegmentsToImport(segments);
    int16_t result = kOpened;
    bool created = false;
    for (;;) {
        if (isNew) {
            const sLONG useJournal = parameters != nullptr ? parameters->GetUseJournalFile()
                                                           : sLONG(VDatabaseStartupParameters::kJournalNotGiven);
            const bool withJournal =
                    useJournal == VDatabaseStartupParameters::kJournalYes ||
                    (useJournal == VDatabaseStartupParameters::kJournalNotGiven && segments.empty() &&
                     ((UseDefaultBackupPolicy() && parameters != nullptr && parameters->GetCreateStructureFile()) ||
                      GetStructureJournalFlag(fBase)));
            VRefPtr<VFile> journal;
            if (withJournal) {
                VFilePath path(file->GetPath());
                path.SetExtension(kZqJournalFileExtension);
                journal = VRefPtr<VFile>(new VFile(path), VRefPtr<VFile>::AdoptTag{});
                SetStructureJournalFlag(fBase, true);
            }
            if (_CreateDBZqDataFile(file.Get(), 0, journal.Get())) {
                created = true;
                if (segments.empty())
                    result = _HandlePrimaryKeyValidationResult(_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded(),
                                                               parameters);
                break;
            }
            file = VRefPtr<VFile>(RetainDataFile(fStructureFile, nullptr, true, &isNew), VRefPtr<VFile>::AdoptTag{});
            if (!file)
                return kCancelled;
            continue;
        }
        if (parameters != nullptr && parameters->GetDataOpeningMode() == 4) {
            result = _HandlePossiblyDamagedDataFile(file.Get(), parameters);
            if (result != kOpened && result != kCancelled)
                result = kMaintenance;
        } else {
            const bool normalOpen = !(ExportPseudoRessourcesEnabled() && IsStructureFileOpener());
            const int16_t opened =
                    _OpenDBZqDataFile(file.Get(), normalOpen, parameters != nullptr && parameters->GetAllowNewerData());
            if (opened == kStopQuietly)
                result = kStopQuietly;
            else if (opened != kOpened)
                result = kDamaged;
            else if (_HandlePrimaryKeyValidationResult(_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded(), parameters) ==
                     kCancelled)
                result = kCancelled;
            else
                result = _OpenJournal(file.Get());
        }
        break;
    }

    if (!created) {
        DisplayErrorDialog(nullptr);
        switch (result) {
            case kOpened:
            case kRefused:
                break;
            case kWithoutJournal:
                // The user was told that the database goes on without its journal: the data file is
                // kept and the opening goes on.
                result = kOpened;
                break;
            case kStopQuietly:
            case kCancelled:
                return result;
            case kMaintenance: {
                VRefPtr<VDatabaseStartupParameters> clone(parameters != nullptr ? parameters->CloneForRestart() : nullptr,
                                                          VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
                if (clone) {
                    Alert(KeyText("LaunchingInMSCMode"));
                    clone->SetOpenTools(true);
                    Restart(clone.Get());
                }
                return result;
            }
            case kDamaged: {
                VRefPtr<VDatabaseStartupParameters> clone(parameters != nullptr ? parameters->CloneForRestart() : nullptr,
                                                          VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
                if (clone) {
                    clone->SetDataOpeningMode(4);
                    Restart(clone.Get());
                }
                return result;
            }
            default: {
                // The data file is chosen again at the restart.
                VRefPtr<VDatabaseStartupParameters> clone(parameters != nullptr ? parameters->CloneForRestart() : nullptr,
                                                          VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
                if (clone) {
                    clone->SetDataPath(VString());
                    clone->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
                    Restart(clone.Get());
                }
                return result;
            }
        }
    }

    // The data file is the database's.
    ReleaseRefCountable(&fDataFile);
    fDataFile = RetainRefCountable(file.Get());
    const bool hardLink = sHost != nullptr && sHost->HasBuildHardLink();
    VString defaultPath;
    if (fStructureFile != nullptr)
        GetDefaultReadOnlyDataFilePath(*fStructureFile, defaultPath);
    const VString dataPath = PathOf(*file);
    if (hardLink || !dataPath.EqualToStringRaw(defaultPath)) {
        if (!hardLink && sHost != nullptr && sHost->GetDataFileLookupMode() != 0) {
            sHost->SaveDataFilePathMapping(file->GetPath());
        } else {
            VString stored(dataPath);
            VRefPtr<VFolder> application(RetainZqFolder(kZqFolder_ApplicationParent, false, nullptr),
                                         VRefPtr<VFolder>::AdoptTag{});
            if (application) {
                const VString prefix = application->GetPath().GetPath(FPS_SYSTEM);
                const std::u16string full(dataPath.View());
                if (!prefix.IsEmpty() && full.rfind(std::u16string(prefix.View()), 0) == 0) {
                    // Kept relative to the application's folder, in the stored relative form.
                    stored = VString(u":" + full.substr(prefix.GetLength()));
                }
            }
            // A stored path that names the same file in another form (relative to the structure)
            // stays as it is.
            VString current;
            GetStructPathToData(fBase, current);
            VRefPtr<VFile> named(fStructureFile != nullptr && !current.IsEmpty()
                                         ? ResolveStoredRelativPath(*fStructureFile, current)
                                         : nullptr,
                                 VRefPtr<VFile>::AdoptTag{});
            const bool same = named && named->GetPath().GetPosixUTF8() == file->GetPath().GetPosixUTF8();
            if (!stored.EqualToStringRaw(current) && !same)
                SetStructPathToData(fBase, stored);
        }
    }
    if (sHost != nullptr)
        sHost->UpdateDatabaseOutsidePackageZqLink(false);
    if (result != kOpened || segments.empty())
        return result;
    // The segments of a legacy data file are imported by the legacy data reader, which this
    // program does not have (nothing here can ask for segments without it).
    return _HandlePrimaryKeyValidationResult(_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded(), parameters);
}

int16_t VZqDatabase_application::_OpenDBZqDataFile(VFile* dataFile, bool normalOpen, bool allowMoreRecentData)
{
    if (fBase == nullptr || dataFile == nullptr || !_Init_UserDataSettings(dataFile))
        return kStopQuietly;
    sLONG flags = kEngineOpenFlags;
    if (!normalOpen)
        flags |= kOpenNotNormal;
    if (allowMoreRecentData)
        flags |= kOpenMoreRecentData;
    if (fStartupParameters != nullptr && fStartupParameters->GetDataConversionMode() == 2)
        flags |= kOpenConvertData;
    VString defaultPath;
    if (fStructureFile != nullptr)
        GetDefaultReadOnlyDataFilePath(*fStructureFile, defaultPath);
    const bool isDefault = PathOf(*dataFile).EqualToStringRaw(defaultPath);
    const bool readOnlyAllowed =
            isDefault || (fEffectiveSettings != nullptr && fEffectiveSettings->GetValue(SettingsDataStorage::allow_data_read_only));
    int16_t code = 0;
    bool opened = false;
    bool readWrite = false;
    if (!isDefault) {
        StErrorContextInstaller errors(VE_DBZQ_CANNOT_OPEN_FILE, VE_DBZQ_NOT_AN_ENGINE_FILE);
        opened = fBase->OpenDataFile(*dataFile, flags, true) == VE_OK;
        readWrite = opened;
        if (errors.GetContext()->HasError(VE_DBZQ_STRUCTURE_MISMATCH)) {
            errors.Flush();
            Alert(ListText(169, 1));
            code = kStopQuietly;
        } else if (errors.GetContext()->HasError(MAKE_DBMG_ERROR(1173))) {
            code = kRefused;
        }
        errors.Flush();
    }
    if (!opened && code == 0) {
        StErrorContextInstaller errors(kToolboxFileBusy);
        opened = fBase->OpenDataFile(*dataFile, flags, false) == VE_OK;
        if (opened && !readOnlyAllowed) {
            Alert(ListText(400, 18));
            code = kStopQuietly;
        }
    }
    fDataFileWritable = readWrite;
    if (opened || code != 0)
        return code;
    return kRefused;
}

bool VZqDatabase_application::_CreateDBZqDataFile(VFile* dataFile, long, VFile* journalFile)
{
    if (fBase == nullptr || dataFile == nullptr || !_Init_UserDataSettings(dataFile))
        return false;
    bool created = fBase->CreateDataFile(*dataFile, 2) == VE_OK;
    if (created && journalFile != nullptr && fBase->OpenJournal(*journalFile, false) != VE_OK) {
        // A data file whose journal cannot be made is not made either.
        fBase->CloseDataFile();
        dataFile->Delete();
        created = false;
    }
    fDataFileWritable = created;
    return created;
}

// --- Primary keys

uint32_t VZqDatabase_application::_CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded()
{
    if (IsRemote())
        return 1;
    VPrimaryKeyValidator validator(this);
    if (validator.CheckValidity() != VE_OK || validator.GetTablesWithIssuesCount() == 0)
        return 1;
    if (validator.GetBlockingIssuesCount() > 0 && GetStructureJournalFlag(fBase)) {
        Alert(KeyText("PrimaryKeyErrorsFoundAndQuitMsg"));
        return 0;
    }
    const VString continueTitle = KeyText("ContinueButtonTitle");
    const VString closeTitle = KeyText("CloseButtonTitle");
    return DoConfirm(KeyText("PotentialPrimaryKeyIssuesFound"), &continueTitle, &closeTitle, nullptr) ? 1 : 0;
}

int16_t VZqDatabase_application::_HandlePrimaryKeyValidationResult(unsigned long flags, VDatabaseStartupParameters*)
{
    if ((flags & 1) == 0)
        return kCancelled;
    if ((flags & 2) != 0)
        DisableDatabaseJournalFile(fBase);
    return kOpened;
}

// --- The journal

int16_t VZqDatabase_application::_OpenJournal(VFile* dataFile)
{
    StErrorContextInstaller context(true, false);
    if (fBase == nullptr || dataFile == nullptr)
        return kOpened;
    VRefPtr<VFolder> folder(dataFile->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    if (!folder)
        return kOpened;
    VString journalPath;
    VUUID dataLink;
    fBase->GetJournalInfos(folder->GetPath(), journalPath, dataLink);
    const bool expected = !journalPath.IsEmpty() || (GetStructureJournalFlag(fBase) && fDataFileWritable);
    if (!expected)
        return kOpened;
    context.AddFilteredError(VE_DBZQ_JOURNAL_MISSING);
    VRefPtr<VFile> journal;
    if (!journalPath.IsEmpty())
        journal = VRefPtr<VFile>(new VFile(journalPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    for (;;) {
        VError err = VE_DBZQ_JOURNAL_MISSING;
        if (journal && journal->IsValid())
            err = fBase->OpenJournalWithIdentifier(*journal, dataLink);
        for (VError flushed : {VE_DBZQ_JOURNAL_TO_INTEGRATE, VE_DBZQ_JOURNAL_NOT_MATCHING, VE_DBZQ_JOURNAL_OTHER_DATA,
                               VE_DBZQ_JOURNAL_MISSING})
            context.GetContext()->RemoveErrorsOfCode(flushed);
        DisplayErrorDialog(nullptr);
        if (err == VE_OK)
            return kOpened;
        if (err == VE_DBZQ_JOURNAL_NOT_MATCHING || err == VE_DBZQ_JOURNAL_TO_INTEGRATE)
            return _IntegrateJournalFile(dataFile, journal.Get()) != VE_OK ? kDamaged : kOpened;
        if (err == VE_DBZQ_JOURNAL_MISSING) {
            // The data file starts its next journal at that path; a backup comes first.
            SetNextFilePathInJournalFileBag(fBase, journalPath);
            LoadBackupSettings(fStructureFile, dataFile);
            VBackupScheduler::SetForceBackup(true);
            return kOpened;
        }
        if (err == VE_DBZQ_JOURNAL_OTHER_DATA)
            Alert(ListText(171, 11));
        VFilePath chosen;
        eJournalPathUserAnswer answer = kJournalAnswerCancel;
        const bool validated = VJournalOpenCreateDelegate::Choose(journal.Get(), &chosen, &answer);
        if (validated && answer == kJournalAnswerOpen) {
            fBase->GetJournalIdentifier(dataLink);
            journal = VRefPtr<VFile>(new VFile(chosen), VRefPtr<VFile>::AdoptTag{});
            journalPath = chosen.GetPath(FPS_POSIX);
            continue;
        }
        if (validated && answer == kJournalAnswerCreate) {
            fBase->StopJournal();
            SetNextFilePathInJournalFileBag(fBase, chosen.GetPath(FPS_POSIX));
            if (daccord(nullptr, ListText(3100, 131))) {
                LoadBackupSettings(fStructureFile, dataFile);
                VBackupScheduler::SetForceBackup(true);
            }
            return kOpened;
        }
        if (!validated && answer == kJournalAnswerDebug) {
            DisableDatabaseJournalFile(fBase);
            return kOpened;
        }
        Alert(KeyText("WorkingWihtoutLogFile"));
        return kWithoutJournal;
    }
}

VError VZqDatabase_application::_IntegrateJournalFile(const VFile* dataFile, VFile* journalFile)
{
    LoadBackupSettings(fStructureFile, dataFile);
    const bool automatic = GetBackupSettings().fAutomaticLogIntegration;
    bool integrate = true;
    VError err = VE_OK;
    if (!automatic) {
        sLONG choice = 1;
        if (!VBackupIntegrateDelegate::Show(&choice))
            err = kToolboxFailure;
        integrate = choice == 1;
    }
    if (err == VE_OK && journalFile == nullptr)
        err = kToolboxFileNotFound;
    if (err == VE_OK && integrate) {
        const VTime start = VTime(sLONG8(GetBackupClockNow()) * 1000);
        VRefPtr<CDBZqJournalParser> reader(fManager != nullptr ? fManager->NewJournalParser() : nullptr,
                                           VRefPtr<CDBZqJournalParser>::AdoptTag{});
        if (!reader) {
            err = kToolboxFailure;
        } else {
            StErrorContextInstaller quiet(false, true);
            VZqEngineProgress progress;
            sLONG8 count = 0;
            err = reader->Init(*journalFile, count, &progress);
            VUUID link;
            if (err == VE_OK) {
                fBase->GetJournalIdentifier(link);
                if (!reader->IsValid(link))
                    err = VE_DBZQ_JOURNAL_OTHER_DATA;
            }
            if (err == VE_OK) {
                VErrorTaskContext::GetCurrent().FlushLastContext();
                sLONG8 replayed = 0;
                err = fBase->IntegrateJournal(reader.Get(), 0, 0, replayed, &progress);
                reader->DeInit();
                reader = nullptr;
                if (err == VE_OK)
                    err = fBase->OpenJournalWithIdentifier(*journalFile, link);
            }
        }
        const VTime end = VTime(sLONG8(GetBackupClockNow()) * 1000);
        if (VBackupJournal* backupJournal = GetBackupJournal()) {
            if (automatic)
                backupJournal->AddAutoLogIntegration(err, dataFile != nullptr ? PathOf(*dataFile) : VString(),
                                                     PathOf(*journalFile), start, end);
            else
                backupJournal->AddManualLogIntegration(err, dataFile != nullptr ? PathOf(*dataFile) : VString(),
                                                       PathOf(*journalFile), start, end);
        }
    } else if (err == VE_OK) {
        // A new journal: the old one is set aside under its name and the time.
        if (VBackupJournal* backupJournal = GetBackupJournal())
            backupJournal->AddNewLogFileCreated(VTime(sLONG8(GetBackupClockNow()) * 1000));
        VString extension;
        journalFile->GetExtension(extension);
        VString newName;
        journalFile->GetNameWithoutExtension(newName);
        newName += FormatBackupLocalTime(" %d-%02d-%02d %02dh%02dm%02ds.");
        newName += extension;
        if (journalFile->Rename(newName) == VE_OK) {
            fBase->StopJournal();
            fBase->OpenJournal(*journalFile, false);
            SetStructureJournalFlag(fBase, false);
        } else {
            err = kToolboxFailure;
        }
    }
    if (err == VE_DBZQ_JOURNAL_OTHER_DATA)
        Alert(ListText(171, 11));
    else if (err != VE_OK)
        Alert(KeyText("ErrorDuringIntegration"));
    const VTime now(sLONG8(GetBackupClockNow()) * 1000);
    VRestoreInfo::GetLastRestore().SetTime(now);
    VRestoreInfo::GetLastRestore().SetDate(now);
    return err;
}

// --- A damaged data file

bool VZqDatabase_application::_CheckRestorePref(const VString& damagedFileNewName, bool& keepDamagedFile)
{
    keepDamagedFile = true;
    if (GetBackupSettings().fAutomaticRestore) {
        VErrorTaskContext::GetCurrent().FlushLastContext();
        return true;
    }
    DisplayErrorDialog(nullptr);
    sLONG choice = 1;
    const bool validated = VBackupRestoreManualDelegate::Show(damagedFileNewName, &choice);
    if (choice == 2)
        keepDamagedFile = false;
    return validated;
}

int16_t VZqDatabase_application::_HandlePossiblyDamagedDataFile(VFile* dataFile, VDatabaseStartupParameters* parameters)
{
    LoadBackupSettings(fStructureFile, dataFile);
    const VString lastBackup = GetBackupSettings().fLastBackupPath;
    const VString stamp = ComputeTimeStamp();
    const VString newName = StampedName(*dataFile, stamp);
    if (GetBackupJournal() == nullptr) {
        VRefPtr<VFolder> logs(RetainZqFolder(kZqFolder_Logs, true, this), VRefPtr<VFolder>::AdoptTag{});
        if (logs)
            vOriridInitJournal(logs->GetPath().GetPath(FPS_SYSTEM) + ListText(3100, 95));
    }
    VBackupJournal* backupJournal = GetBackupJournal();
    const VTime now(sLONG8(GetBackupClockNow()) * 1000);
    if (!lastBackup.IsEmpty()) {
        VRefPtr<VFile> backup(new VFile(lastBackup), VRefPtr<VFile>::AdoptTag{});
        if (!backup->Exists()) {
            if (backupJournal != nullptr)
                backupJournal->AddAutoRestore(lastBackup, now, now, kToolboxFileNotFound);
            return kMaintenance;
        }
        bool keep = true;
        if (!_CheckRestorePref(newName, keep)) {
            if (backupJournal != nullptr)
                backupJournal->AddAutoRestore(lastBackup, now, now, VString("disabled by settings/user request"));
            return kMaintenance;
        }
        // Restoring needs the reader of backup archives, which this program does not have yet.
        if (backupJournal != nullptr)
            backupJournal->AddAutoRestore(lastBackup, now, now, kToolboxFailure);
        return kMaintenance;
    }
    if (backupJournal != nullptr)
        backupJournal->AddAutoRestore(VString(), now, now, VString("backup not available"));

    // Without a backup, the data is rebuilt from its journal when the journal holds it all.
    VError err = VE_OK;
    VRefPtr<VValueBag> properties(fManager != nullptr ? fManager->RetainDataFileExtraProperties(*dataFile, nullptr, &err)
                                                      : nullptr,
                                  VRefPtr<VValueBag>::AdoptTag{});
    const VValueBag* element = properties ? properties->GetUniqueElement(LogFileBagKey::journal_file) : nullptr;
    VString journalPath;
    VUUID link;
    if (element != nullptr) {
        element->GetString(LogFileBagKey::filepath, journalPath);
        element->GetVUUID(LogFileBagKey::datalink, link);
    }
    // The engine keeps journal paths in the POSIX form; "./" starts one relative to the data file.
    if (journalPath.BeginsWith(VString("."))) {
        const std::u16string rest(journalPath.View().substr(journalPath.GetLength() >= 2 ? 2 : journalPath.GetLength()));
        VRefPtr<VFolder> parent(dataFile->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
        journalPath = (parent ? parent->GetPath().GetPath(FPS_POSIX) : VString()) + VString(rest);
    }
    if (journalPath.IsEmpty())
        return kMaintenance;
    VRefPtr<VFile> journal(new VFile(journalPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<CDBZqJournalParser> reader(journal->Exists() && fManager != nullptr ? fManager->NewJournalParser() : nullptr,
                                       VRefPtr<CDBZqJournalParser>::AdoptTag{});
    if (!reader)
        return kMaintenance;
    bool rebuildable = false;
    sLONG8 count = 0;
    VZqEngineProgress progress;
    if (reader->Init(*journal, count, &progress) == VE_OK && reader->IsValid(link)) {
        VErrorTaskContext::GetCurrent().FlushLastContext();
        // Only a journal that holds the data file from its very first operation can rebuild it.
        CDBZqJournalData* first = nullptr;
        if (reader->NextOperation(1, &first) == VE_OK && first != nullptr) {
            rebuildable = first->GetGlobalOperationNumber() == 1;
            first->Release();
        }
    }
    if (!rebuildable) {
        reader->DeInit();
        return kMaintenance;
    }
    bool keep = true;
    if (!_CheckRestorePref(newName, keep)) {
        reader->DeInit();
        return kMaintenance;
    }
    VFilePath indexPath(dataFile->GetPath());
    indexPath.SetExtension(kZqDataIndexFileExtension);
    VRefPtr<VFile> index(new VFile(indexPath), VRefPtr<VFile>::AdoptTag{});
    if (keep) {
        dataFile->Rename(newName);
        if (index->Exists())
            index->Rename(StampedName(*index, stamp, &kZqDataIndexFileExtension));
    } else {
        dataFile->Delete();
        if (index->Exists())
            index->Delete();
    }
    int16_t result = kDamaged;
    // The new data file takes the journal's data link, so that the journal goes on with it.
    fDataFileWritable = _Init_UserDataSettings(dataFile) && fBase->CreateDataFileWithDataLink(*dataFile, link) == VE_OK;
    if (fDataFileWritable) {
        const VTime start(sLONG8(GetBackupClockNow()) * 1000);
        sLONG8 replayed = 0;
        err = fBase->IntegrateJournal(reader.Get(), 0, 0, replayed, &progress);
        const VTime end(sLONG8(GetBackupClockNow()) * 1000);
        if (backupJournal != nullptr)
            backupJournal->AddAutoLogIntegration(err, PathOf(*dataFile), PathOf(*journal), start, end);
        if (err != VE_OK) {
            Alert(KeyText("ErrorDuringIntegration"));
        } else {
            VErrorTaskContext::GetCurrent().FlushLastContext();
            result = kOpened;
        }
    }
    reader->DeInit();
    if (result == kOpened)
        fBase->OpenJournalWithIdentifier(*journal, link);
    return result;
}
