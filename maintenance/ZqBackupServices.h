// What the opening of a database needs of the backup: the backup settings of the structure and
// data file, the request for a backup at the next occasion, the time of the last restore, the
// backup journal, and the time stamp put into the names of files set aside.
#pragma once

/*
** BACKUP SETTINGS FILE: "Backup.xml" in the folder "Backup" of the folder "Preferences" beside the
** structure file; root element "PreferencesZq". Read here (a missing file or key keeps the
** default: the two automatic settings on, no last backup):
**
**   /PreferencesZq/Backup/Settings/Advanced/AutomaticRestore         "True" / "False"
**   /PreferencesZq/Backup/Settings/Advanced/AutomaticLogIntegration  "True" / "False"
**   /PreferencesZq/Backup/DataBase/DatabaseName     text array: the data file paths ...
**   /PreferencesZq/Backup/DataBase/LastBackupPath   text array: ... and the last backup of each,
**                                                   at the same position
**
** BACKUP JOURNAL: a UTF-8 text file, lines ended by CR LF, appended to; each entry a block of lines
** that starts with a title line "*** ..." and ends with an empty line. Times are written in the
** local "YYYY-MM-DD HH:MM:SS" form.
*/

#include <ctime>
#include <functional>
#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VPreferences;
class VTime;
}  // namespace qov

// --- Local time of the services (the system clock; tests set their own)
void SetBackupClock(std::function<std::time_t()> inClock);
std::time_t GetBackupClockNow();
// The local time of the clock, formatted with a printf format taking year, month, day, hour,
// minute and second.
qov::VString FormatBackupLocalTime(const char* inFormat);
// " YYYY-MM-DD HHhMMmSS." of the clock's local time (leading space and trailing full stop included).
qov::VString ComputeTimeStamp();

// --- New databases
// The application preferences the backup reads (retained; null: the defaults).
void SetBackupApplicationPreferences(const qov::VPreferences* inPreferences);
// Whether a new database starts with the default backup policy: the application preference
// "automatic_backup_strategy" of new databases (true by default).
bool UseDefaultBackupPolicy();

// --- Settings of the open database
class VBackupSettings {
public:
    bool fAutomaticRestore = true;
    bool fAutomaticLogIntegration = true;
    qov::VString fLastBackupPath;   // of the data file the settings were loaded for; empty when none
};
// Loads the backup settings of the structure and data file (full paths, system style) from the
// settings file beside the structure; the backup journal is reset first. With inUseDefault, a
// structure without a settings file gets the default policy written to it.
void vOriridLoadPref(const qov::VString& inStructurePath, const qov::VString& inDataPath, bool inUseDefault);
// The settings loaded last (the defaults before any load).
const VBackupSettings& GetBackupSettings();
// Forgets the settings and the backup journal.
void vOriridDeInitPref();

// --- The backup scheduler's request for a backup
class VBackupScheduler {
public:
    // Asks for (or cancels) a backup at the next occasion.
    static void SetForceBackup(bool inForce);
    static bool GetForceBackup();
    static bool IsBackupRunning() { return false; }
};

// --- The last restore or journal integration: its time (cleared when none)
class VRestoreInfo {
public:
    static VRestoreInfo& GetLastRestore();
    // The date part and the time part of the given time.
    void SetDate(const qov::VTime& inTime);
    void SetTime(const qov::VTime& inTime);
    void Clear();
    bool IsCleared() const;
    void GetTime(qov::VTime& outTime) const;

private:
    qov::sLONG8 fMilliseconds = 0;   // since the epoch, 0 when cleared
};

// --- Backup journal
class VBackupJournal {
public:
    explicit VBackupJournal(const qov::VString& inPath);   // full path, system style
    qov::VError AddAutoLogIntegration(qov::VError inResult, const qov::VString& inDataPath, const qov::VString& inLogPath,
                                      const qov::VTime& inStart, const qov::VTime& inEnd);
    qov::VError AddManualLogIntegration(qov::VError inResult, const qov::VString& inDataPath,
                                        const qov::VString& inLogPath, const qov::VTime& inStart, const qov::VTime& inEnd);
    qov::VError AddAutoRestore(const qov::VString& inSource, const qov::VTime& inStart, const qov::VTime& inEnd,
                               qov::VError inResult);
    qov::VError AddAutoRestore(const qov::VString& inSource, const qov::VTime& inStart, const qov::VTime& inEnd,
                               const qov::VString& inResult);
    qov::VError AddNewLogFileCreated(const qov::VTime& inTime);
    const qov::VString& GetPath() const { return fPath; }

private:
    qov::VError _AddLines(const std::vector<qov::VString>& inLines);
    qov::VError _AddLogIntegration(const char* inTitle, qov::VError inResult, const qov::VString& inDataPath,
                                   const qov::VString& inLogPath, const qov::VTime& inStart, const qov::VTime& inEnd);
    qov::VString fPath;
};
// Opens the backup journal at that path (full, system style); none is open until then.
void vOriridInitJournal(const qov::VString& inPath);
// The open backup journal, null when none.
VBackupJournal* GetBackupJournal();
