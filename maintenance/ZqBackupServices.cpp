#include "maintenance/ZqBackupServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app/prefs/VXmlPrefs.h"
#include "app/prefs/keys/PrefsZqKeys.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VArrayValue.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

std::mutex sLock;
std::function<std::time_t()> sClock;
VRefPtr<VPreferences> sApplicationPreferences;
VBackupSettings sSettings;
std::unique_ptr<VBackupJournal> sJournal;
bool sForceBackup = false;

constexpr sLONG8 kMillisecondsPerDay = 86400000;

std::tm LocalTime(std::time_t inTime)
{
    std::tm parts{};
    localtime_r(&inTime, &parts);
    return parts;
}

VString FormatLocal(const char* inFormat, const std::tm& inParts)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), inFormat, inParts.tm_year + 1900, inParts.tm_mon + 1, inParts.tm_mday,
                  inParts.tm_hour, inParts.tm_min, inParts.tm_sec);
    return VString(buffer);
}

VString JournalTime(const VTime& inTime)
{
    return FormatLocal("%d-%02d-%02d %02d:%02d:%02d", LocalTime(std::time_t(inTime.GetMilliseconds() / 1000)));
}

VString ResultLine(VError inResult)
{
    if (inResult == VE_OK)
        return VString("Result: OK");
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "Result: error %d", int(ERRCODE_FROM_VERROR(inResult)));
    return VString(buffer);
}

const char kSettingsRoot[] = "/PreferencesZq/Backup/";

}  // namespace

// --- Clock

void SetBackupClock(std::function<std::time_t()> inClock)
{
    std::lock_guard<std::mutex> guard(sLock);
    sClock = std::move(inClock);
}

std::time_t GetBackupClockNow()
{
    std::lock_guard<std::mutex> guard(sLock);
    return sClock ? sClock() : std::time(nullptr);
}

VString FormatBackupLocalTime(const char* inFormat)
{
    return FormatLocal(inFormat, LocalTime(GetBackupClockNow()));
}

VString ComputeTimeStamp()
{
    return FormatBackupLocalTime(" %d-%02d-%02d %02dh%02dm%02d.");
}

// --- New databases

void SetBackupApplicationPreferences(const VPreferences* inPreferences)
{
    std::lock_guard<std::mutex> guard(sLock);
    sApplicationPreferences = VRefPtr<VPreferences>(const_cast<VPreferences*>(inPreferences));
}

bool UseDefaultBackupPolicy()
{
    std::lock_guard<std::mutex> guard(sLock);
    return sApplicationPreferences
                   ? sApplicationPreferences->GetValue(PrefsZq::NewDatabase::automatic_backup_strategy)
                   : PrefsZq::NewDatabase::automatic_backup_strategy.GetDefault();
}

// --- Settings

void vOriridLoadPref(const VString& inStructurePath, const VString& inDataPath, bool inUseDefault)
{
    VBackupSettings settings;
    VRefPtr<VFile> structure(new VFile(inStructurePath), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFolder> folder(structure->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    if (folder) {
        VRefPtr<VFolder> preferences(new VFolder(*folder, VString("Preferences")), VRefPtr<VFolder>::AdoptTag{});
        VRefPtr<VFolder> backup(new VFolder(*preferences, VString("Backup")), VRefPtr<VFolder>::AdoptTag{});
        VRefPtr<VFile> file(new VFile(*backup, VString("Backup.xml")), VRefPtr<VFile>::AdoptTag{});
        const bool existed = file->Exists();
        VXmlPrefsFile xml(file.Get());
        if (existed && xml.InitFromXmlFile(0)) {
            xml.GetNodeBool(VString(kSettingsRoot) + "Settings/Advanced/AutomaticRestore", &settings.fAutomaticRestore);
            xml.GetNodeBool(VString(kSettingsRoot) + "Settings/Advanced/AutomaticLogIntegration",
                            &settings.fAutomaticLogIntegration);
            VArrayString names, backups;
            xml.GetNodeArrayText(VString(kSettingsRoot) + "DataBase/DatabaseName", &names);
            xml.GetNodeArrayText(VString(kSettingsRoot) + "DataBase/LastBackupPath", &backups);
            for (VIndex i = 1; i <= names.GetCount() && i <= backups.GetCount(); ++i)
                if (names.GetVString(i).EqualToStringRaw(inDataPath))
                    settings.fLastBackupPath = backups.GetVString(i);
        } else if (!existed && inUseDefault && (preferences->Exists() || preferences->Create() == VE_OK) &&
                   (backup->Exists() || backup->Create() == VE_OK)) {
            // A new database keeps the default policy on disk.
            xml.InitFromXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PreferencesZq/>", 0);
            xml.SetNodeBool(VString(kSettingsRoot) + "Settings/Advanced/AutomaticRestore", settings.fAutomaticRestore);
            xml.SetNodeBool(VString(kSettingsRoot) + "Settings/Advanced/AutomaticLogIntegration",
                            settings.fAutomaticLogIntegration);
            xml.SaveOnDisk();
        }
    }
    std::lock_guard<std::mutex> guard(sLock);
    sJournal.reset();
    sSettings = settings;
}

const VBackupSettings& GetBackupSettings()
{
    return sSettings;
}

void vOriridDeInitPref()
{
    std::lock_guard<std::mutex> guard(sLock);
    sJournal.reset();
    sSettings = VBackupSettings();
    sForceBackup = false;
}

// --- Scheduler

void VBackupScheduler::SetForceBackup(bool inForce)
{
    std::lock_guard<std::mutex> guard(sLock);
    sForceBackup = inForce;
}

bool VBackupScheduler::GetForceBackup()
{
    std::lock_guard<std::mutex> guard(sLock);
    return sForceBackup;
}

// --- Last restore

VRestoreInfo& VRestoreInfo::GetLastRestore()
{
    static VRestoreInfo sLastRestore;
    return sLastRestore;
}

void VRestoreInfo::SetDate(const VTime& inTime)
{
    const sLONG8 day = inTime.GetMilliseconds() - inTime.GetMilliseconds() % kMillisecondsPerDay;
    fMilliseconds = day + fMilliseconds % kMillisecondsPerDay;
}

void VRestoreInfo::SetTime(const VTime& inTime)
{
    fMilliseconds = fMilliseconds - fMilliseconds % kMillisecondsPerDay + inTime.GetMilliseconds() % kMillisecondsPerDay;
}

void VRestoreInfo::Clear() { fMilliseconds = 0; }

bool VRestoreInfo::IsCleared() const { return fMilliseconds == 0; }

void VRestoreInfo::GetTime(VTime& outTime) const { outTime.FromMilliseconds(fMilliseconds); }

// --- Backup journal

VBackupJournal::VBackupJournal(const VString& inPath) : fPath(inPath) {}

VError VBackupJournal::_AddLines(const std::vector<VString>& inLines)
{
    std::string bytes;
    for (const VString& line : inLines)
        bytes += line.ToUTF8() + "\r\n";
    const std::string path = VFilePath(fPath).GetPosixUTF8();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return MAKE_VERROR('qov ', 204);
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    return written == ssize_t(bytes.size()) ? VE_OK : MAKE_VERROR('qov ', 204);
}

VError VBackupJournal::_AddLogIntegration(const char* inTitle, VError inResult, const VString& inDataPath,
                                          const VString& inLogPath, const VTime& inStart, const VTime& inEnd)
{
    return _AddLines({VString(inTitle), VString("Data file : ") + inDataPath, VString("Log file : ") + inLogPath,
                      VString("Starting : ") + JournalTime(inStart), VString("Ending : ") + JournalTime(inEnd),
                      ResultLine(inResult), VString()});
}

VError VBackupJournal::AddAutoLogIntegration(VError inResult, const VString& inDataPath, const VString& inLogPath,
                                             const VTime& inStart, const VTime& inEnd)
{
    return _AddLogIntegration("*** Automatic log integration", inResult, inDataPath, inLogPath, inStart, inEnd);
}

VError VBackupJournal::AddManualLogIntegration(VError inResult, const VString& inDataPath, const VString& inLogPath,
                                               const VTime& inStart, const VTime& inEnd)
{
    return _AddLogIntegration("*** Manual log integration", inResult, inDataPath, inLogPath, inStart, inEnd);
}

VError VBackupJournal::AddAutoRestore(const VString& inSource, const VTime& inStart, const VTime& inEnd, VError inResult)
{
    return _AddLines({VString("*** Automatic Full Backup Restore"), VString("Restoring from: ") + inSource,
                      VString("Starting: ") + JournalTime(inStart), VString("Ending: ") + JournalTime(inEnd),
                      ResultLine(inResult), VString()});
}

VError VBackupJournal::AddAutoRestore(const VString& inSource, const VTime& inStart, const VTime& inEnd,
                                      const VString& inResult)
{
    return _AddLines({VString("*** Automatic Full Backup Restore"), VString("Restoring from: ") + inSource,
                      VString("Starting:  ") + JournalTime(inStart), VString("Ending:  ") + JournalTime(inEnd),
                      VString("Result: ") + inResult, VString()});
}

VError VBackupJournal::AddNewLogFileCreated(const VTime& inTime)
{
    return _AddLines({VString("*** New log file created."), VString("Starting : ") + JournalTime(inTime), VString()});
}

void vOriridInitJournal(const VString& inPath)
{
    std::lock_guard<std::mutex> guard(sLock);
    sJournal = std::make_unique<VBackupJournal>(inPath);
}

VBackupJournal* GetBackupJournal()
{
    std::lock_guard<std::mutex> guard(sLock);
    return sJournal.get();
}
