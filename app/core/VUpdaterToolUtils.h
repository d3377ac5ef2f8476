// The caller's side of the updater program: its installation in the user's data folder
// ("Zq/Updater" of the XDG data folder) kept at the newest version, the command lines that start
// it for an application update or a client update, and the progress lines it writes.
#pragma once

/*
** PLACES
**
**   installation folder      <XDG data>/Zq/Updater
**   installed application    installation folder / "Updater.app"
**   installed executable     installed application / "Contents/MacOS/Updater" (mode 0755)
**   logs folder              installation folder / "Logs"
**   packaged updater         the program's "Contents/Resources/Updater/Updater.app"
**   version                  application / "Contents/Info.plist": "UpdaterInternalRevision" (a
**                            revision), else "CFBundleShortVersionString" ("major.minor (build)")
**
** PROGRESS LINES (the updater's standard output)
**
**   "state,value" lines separated by LF or CR; "preparing" with a percentage, then "waitquit" or
**   "quitting" (any case) once the updater is ready for the client to quit.
*/

#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFilePath;
class VFile;
class VFolder;
class VProcessLauncher;
class VProgressIndicator;
}  // namespace qov

class VUpdaterToolUtils {
public:
    class VersionNumber {
    public:
        virtual ~VersionNumber() = default;
        // Major first, then minor; a revision (kind 1) is newer than any short version (kind 0).
        bool operator<(const VersionNumber& inOther) const;
        bool operator<=(const VersionNumber& inOther) const;

        qov::sLONG fMajor = -1;
        qov::sLONG fMinor = -1;
        qov::sLONG8 fRevision = -1;
        qov::sLONG fKind = 0;   // 1: the revision is used; 0: major and minor
    };

    // The argument vector of an application update: "open", "-a", executable, "--args", "--pid",
    // id, "--log-dir", logs, ["--silent"], ["--restart-params", file], outdated, up to date.
    static std::vector<qov::VString> GetApplicationUpdateArguments(const qov::VFilePath& inOutdatedApp,
                                                                   const qov::VFilePath& inUpToDateApp, bool inSilent,
                                                                   const qov::VFile* inRestartParams);
    // A launcher (the caller owns and starts it) that runs the part after "--args" with the
    // installed executable; it is not waited for.
    static qov::VProcessLauncher* CreateLauncherForApplicationUpdate(const qov::VFilePath& inOutdatedApp,
                                                                     const qov::VFilePath& inUpToDateApp, bool inSilent,
                                                                     const qov::VString& inLabel,
                                                                     const qov::VFile* inRestartParams);
    // The installed executable with "--pid", "--caller-log", "dummy", "--log-dir", "--silent",
    // "--client-info" and the two applications; its standard input and output are the caller's pipes.
    static qov::VProcessLauncher* CreateLauncherForClientUpdate(const qov::VFilePath& inOutdatedApp,
                                                                const qov::VFilePath& inUpToDateApp,
                                                                const qov::VFilePath& inClientInfo);

    static qov::VFolder* RetainUpdaterInstallFolder();   // a new reference, null without a data folder
    static bool GetInstalledUpdaterApplicationPath(qov::VFilePath& outPath);
    static bool GetInstalledUpdaterLaunchPath(qov::VFilePath& outPath);
    static bool GetInstalledUpdaterApplicationLogsPath(qov::VFilePath& outPath);
    static void GetLogsPath(const qov::VFilePath& inInstallation, qov::VFilePath& outLogs);

    static bool GetVersion(const qov::VFolder& inUpdaterApp, VersionNumber& outVersion);
    // 0 the installed updater is current or was installed, 1 the packaged one has no readable
    // version, 2 the installation failed.
    static qov::sLONG UpgradeUpdaterToolForCurrentApplication();
    static qov::sLONG UpgradeUpdaterTool(const qov::VFolder& inPackagedUpdater);
    // Installs a copy of the updater application: a former installation is moved aside (to "_old",
    // else the first free "_old001" … "_old499") and deleted once the copy is in place.
    static bool Install(const qov::VFolder& inSource, bool inKeepLogs, qov::VFilePath* outInstalledApp);
    static bool IsUpdaterInstallValid();
};

class VUpdateToolProtocolHelper {
public:
    // "state,value": a word and a decimal integer.
    static bool ParseOneState(const qov::VString& inLine, qov::VString& outState, qov::sLONG& outValue);
    // The last line of the text that is a state.
    static bool ParseLastState(const qov::VString& inText, qov::VString& outState, qov::sLONG& outValue);
    // Reads the updater's lines until it is ready for the client to quit (true), or until its output
    // ends or the user stops the progress (false). "preparing" percentages move the progress.
    static bool WaitUntilReadyForClientSwitch(qov::VProcessLauncher& ioLauncher, qov::VProgressIndicator* inProgress);
};
