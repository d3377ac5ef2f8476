// The updater program's installation, its command lines and its progress lines.
#include "app/core/VUpdaterToolUtils.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/ZqBuildKeys.h"
#include "app/files/ZqFolders.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/progress/VProgressIndicator.h"
#include "platform/fundoipc/launcher/VProcessLauncher.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

fs::path StdPath(const VFilePath& inPath)
{
    std::string text = inPath.GetPath(FPS_POSIX).ToUTF8();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

VFilePath FolderPath(const fs::path& inPath)
{
    return VFilePath(VString(inPath.string() + "/"), FPS_POSIX);
}

VString Posix(const fs::path& inPath)
{
    return VString(inPath.string());
}

// The installation folder, "" when there is no data folder.
fs::path InstallFolder()
{
    VRefPtr<VFolder> product(RetainZqFolder(kZqFolder_ApplicationSupportProduct, true, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (!product)
        return fs::path();
    return StdPath(product->GetPath()) / "Updater";
}

fs::path InstalledApplication()
{
    const fs::path folder = InstallFolder();
    return folder.empty() ? folder : folder / "Updater.app";
}

fs::path InstalledExecutable()
{
    const fs::path app = InstalledApplication();
    return app.empty() ? app : app / "Contents" / "MacOS" / "Updater";
}

bool GetVersionAt(const fs::path& inApplication, VUpdaterToolUtils::VersionNumber& outVersion)
{
    VRefPtr<VFile> plist(new VFile(Posix(inApplication / "Contents" / "Info.plist"), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VZqInfoPlist info;
    if (!info.Load(*plist))
        return false;
    VString text;
    if (info.GetText("UpdaterInternalRevision", text)) {
        outVersion.fKind = 1;
        outVersion.fMajor = outVersion.fMinor = -1;
        outVersion.fRevision = std::strtoll(text.ToUTF8().c_str(), nullptr, 10);
        return true;
    }
    if (!info.GetText("CFBundleShortVersionString", text))
        return false;
    const std::string version = text.ToUTF8();
    outVersion.fKind = 0;
    outVersion.fRevision = -1;
    const size_t dot = version.find('.');
    if (dot == std::string::npos) {
        outVersion.fMajor = sLONG(std::strtol(version.c_str(), nullptr, 10));
        outVersion.fMinor = 0;
    } else {
        outVersion.fMajor = sLONG(std::strtol(version.substr(0, dot).c_str(), nullptr, 10));
        const size_t paren = version.find('(', dot);
        outVersion.fMinor = sLONG(std::strtol(version.substr(dot + 1, paren == std::string::npos ? std::string::npos : paren - dot - 1).c_str(), nullptr, 10));
    }
    return true;
}

// "waitquit" and "quitting", in any case: the updater is ready for the client to quit.
bool IsReadyState(const std::string& inLine)
{
    VString state;
    sLONG value = 0;
    if (!VUpdateToolProtocolHelper::ParseOneState(VString(inLine), state, value))
        return false;
    std::string word = state.ToUTF8();
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return word == "waitquit" || word == "quitting";
}

}  // namespace

// --- VersionNumber

bool VUpdaterToolUtils::VersionNumber::operator<(const VersionNumber& inOther) const
{
    if (fKind != inOther.fKind)
        return fKind == 0;
    if (fKind == 1)
        return fRevision < inOther.fRevision;
    if (fMajor != inOther.fMajor)
        return fMajor < inOther.fMajor;
    return fMinor < inOther.fMinor;
}

bool VUpdaterToolUtils::VersionNumber::operator<=(const VersionNumber& inOther) const
{
    return *this < inOther || (fKind == inOther.fKind && fMajor == inOther.fMajor && fMinor == inOther.fMinor &&
                               fRevision == inOther.fRevision);
}

// --- Places

VFolder* VUpdaterToolUtils::RetainUpdaterInstallFolder()
{
    const fs::path folder = InstallFolder();
    return folder.empty() ? nullptr : new VFolder(FolderPath(folder));
}

bool VUpdaterToolUtils::GetInstalledUpdaterApplicationPath(VFilePath& outPath)
{
    const fs::path app = InstalledApplication();
    if (app.empty())
        return false;
    outPath = FolderPath(app);
    return true;
}

bool VUpdaterToolUtils::GetInstalledUpdaterLaunchPath(VFilePath& outPath)
{
    const fs::path executable = InstalledExecutable();
    if (executable.empty())
        return false;
    outPath = VFilePath(Posix(executable), FPS_POSIX);
    return true;
}

void VUpdaterToolUtils::GetLogsPath(const VFilePath& inInstallation, VFilePath& outLogs)
{
    outLogs = FolderPath(StdPath(inInstallation) / "Logs");
}

bool VUpdaterToolUtils::GetInstalledUpdaterApplicationLogsPath(VFilePath& outPath)
{
    const fs::path folder = InstallFolder();
    if (folder.empty())
        return false;
    GetLogsPath(FolderPath(folder), outPath);
    return true;
}

bool VUpdaterToolUtils::GetVersion(const VFolder& inUpdaterApp, VersionNumber& outVersion)
{
    return GetVersionAt(StdPath(inUpdaterApp.GetPath()), outVersion);
}

bool VUpdaterToolUtils::IsUpdaterInstallValid()
{
    VersionNumber version;
    const fs::path app = InstalledApplication();
    return !app.empty() && fs::is_directory(app) && GetVersionAt(app, version) && fs::exists(InstalledExecutable());
}

// --- Installation

bool VUpdaterToolUtils::Install(const VFolder& inSource, bool inKeepLogs, VFilePath* outInstalledApp)
{
    const fs::path folder = InstallFolder();
    if (folder.empty())
        return false;
    std::error_code error;
    fs::path aside;
    if (fs::exists(folder)) {
        aside = folder.string() + "_old";
        for (int n = 1; fs::exists(aside) && n <= 499; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof(suffix), "_old%03d", n);
            aside = folder.string() + suffix;
        }
        fs::rename(folder, aside, error);
        if (error)
            return false;
    }
    const fs::path app = folder / "Updater.app";
    fs::create_directories(app, error);
    if (error)
        return false;
    if (outInstalledApp != nullptr)
        *outInstalledApp = FolderPath(app);
    fs::copy(StdPath(inSource.GetPath()), app, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error)
        return false;
    fs::permissions(app / "Contents" / "MacOS" / "Updater", static_cast<fs::perms>(0755), fs::perm_options::replace, error);
    if (error)
        return false;
    const fs::path logs = folder / "Logs";
    fs::create_directories(logs, error);
    bool logsDone = !error;
    if (logsDone && inKeepLogs && !aside.empty() && fs::is_directory(aside / "Logs")) {
        fs::copy(aside / "Logs", logs, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        logsDone = !error;
    }
    // The former installation is no longer needed (there is no trash to move it to).
    if (logsDone && !aside.empty()) {
        fs::remove_all(aside, error);
        return true;
    }
    return logsDone;
}

sLONG VUpdaterToolUtils::UpgradeUpdaterTool(const VFolder& inPackagedUpdater)
{
    VersionNumber packaged;
    if (!GetVersion(inPackagedUpdater, packaged))
        return 1;
    VersionNumber installed;
    const fs::path app = InstalledApplication();
    if (!app.empty() && fs::is_directory(app) && GetVersionAt(app, installed) && !(installed < packaged))
        return 0;   // the installed one is as new or newer
    return Install(inPackagedUpdater, false, nullptr) ? 0 : 2;
}

sLONG VUpdaterToolUtils::UpgradeUpdaterToolForCurrentApplication()
{
    // The packaged updater lies in the program's package: Contents/Resources/Updater/Updater.app.
    VRefPtr<VFile> plist(RetainZqInfoPlistFile(), VRefPtr<VFile>::AdoptTag{});
    if (!plist)
        return 1;
    const fs::path packaged = StdPath(plist->GetPath()).parent_path() / "Resources" / "Updater" / "Updater.app";
    VRefPtr<VFolder> folder(new VFolder(FolderPath(packaged)), VRefPtr<VFolder>::AdoptTag{});
    return UpgradeUpdaterTool(*folder);
}

// --- Command lines

std::vector<VString> VUpdaterToolUtils::GetApplicationUpdateArguments(const VFilePath& inOutdatedApp,
                                                                      const VFilePath& inUpToDateApp, bool inSilent,
                                                                      const VFile* inRestartParams)
{
    VFilePath logs;
    GetInstalledUpdaterApplicationLogsPath(logs);
    std::vector<VString> arguments{VString("open"), VString("-a"), Posix(InstalledExecutable()), VString("--args"),
                                   VString("--pid"), VString(std::to_string(::getpid())), VString("--log-dir"),
                                   Posix(StdPath(logs))};
    if (inSilent)
        arguments.push_back(VString("--silent"));
    if (inRestartParams != nullptr) {
        arguments.push_back(VString("--restart-params"));
        arguments.push_back(inRestartParams->GetPath().GetPath(FPS_POSIX));
    }
    arguments.push_back(Posix(StdPath(inOutdatedApp)));
    arguments.push_back(Posix(StdPath(inUpToDateApp)));
    return arguments;
}

VProcessLauncher* VUpdaterToolUtils::CreateLauncherForApplicationUpdate(const VFilePath& inOutdatedApp,
                                                                        const VFilePath& inUpToDateApp, bool inSilent,
                                                                        const VString& /*inLabel*/,
                                                                        const VFile* inRestartParams)
{
    const std::vector<VString> arguments = GetApplicationUpdateArguments(inOutdatedApp, inUpToDateApp, inSilent, inRestartParams);
    auto* launcher = new VProcessLauncher;
    // No "open" here: the updater's executable runs with the arguments after "--args".
    launcher->SetBinaryPath(arguments[2]);
    launcher->AddArgument(arguments[2]);
    for (size_t i = 4; i < arguments.size(); ++i)
        launcher->AddArgument(arguments[i]);
    launcher->SetDefaultDirectory(Posix(InstalledApplication()));
    launcher->SetWaitClosingChildProcess(false);
    launcher->SetRedirectStandardInput(false);
    launcher->SetRedirectStandardOutput(false);
    launcher->SetRedirectStandardError(false);
    return launcher;
}

VProcessLauncher* VUpdaterToolUtils::CreateLauncherForClientUpdate(const VFilePath& inOutdatedApp,
                                                                   const VFilePath& inUpToDateApp,
                                                                   const VFilePath& inClientInfo)
{
    VFilePath logs;
    GetInstalledUpdaterApplicationLogsPath(logs);
    const VString executable = Posix(InstalledExecutable());
    auto* launcher = new VProcessLauncher;
    launcher->SetBinaryPath(executable);
    for (const VString& argument :
         {executable, VString("--pid"), VString(std::to_string(::getpid())), VString("--caller-log"), VString("dummy"),
          VString("--log-dir"), Posix(StdPath(logs)), VString("--silent"), VString("--client-info"),
          inClientInfo.GetPath(FPS_POSIX), Posix(StdPath(inOutdatedApp)), Posix(StdPath(inUpToDateApp))})
        launcher->AddArgument(argument);
    launcher->SetDefaultDirectory(Posix(InstalledApplication()));
    launcher->SetWaitClosingChildProcess(false);
    launcher->SetRedirectStandardError(false);
    return launcher;
}

// --- Progress lines

bool VUpdateToolProtocolHelper::ParseOneState(const VString& inLine, VString& outState, sLONG& outValue)
{
    std::string line = inLine.ToUTF8();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    const size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= line.size())
        return false;
    const std::string state = line.substr(0, comma);
    for (char c : state)
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_')
            return false;
    const std::string value = line.substr(comma + 1);
    size_t start = value[0] == '-' ? 1 : 0;
    if (start >= value.size() || value.find_first_not_of("0123456789", start) != std::string::npos)
        return false;
    outState = VString(state);
    outValue = sLONG(std::strtol(value.c_str(), nullptr, 10));
    return true;
}

bool VUpdateToolProtocolHelper::ParseLastState(const VString& inText, VString& outState, sLONG& outValue)
{
    const std::string text = inText.ToUTF8();
    bool found = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        VString state;
        sLONG value = 0;
        if (end > start && ParseOneState(VString(text.substr(start, end - start)), state, value)) {
            outState = state;
            outValue = value;
            found = true;
        }
        start = end + 1;
    }
    return found;
}

bool VUpdateToolProtocolHelper::WaitUntilReadyForClientSwitch(VProcessLauncher& ioLauncher, VProgressIndicator* inProgress)
{
    std::string pending;
    char buffer[512];
    if (inProgress != nullptr)
        inProgress->BeginSession(100);
    for (;;) {
        if (inProgress != nullptr && inProgress->IsInterrupted())
            return false;
        const sLONG count = ioLauncher.ReadFromChild(buffer, sizeof(buffer), 100);
        if (count < 0)
            return false;   // the updater's output ended first
        pending.append(buffer, size_t(count));
        size_t end;
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (IsReadyState(line))
                return true;
            VString state;
            sLONG value = 0;
            if (inProgress != nullptr && ParseOneState(VString(line), state, value) && state.ToUTF8() == "preparing")
                inProgress->Progress(value);
        }
        // A last line without its line end counts once the output pauses on it.
        if (count == 0 && IsReadyState(pending))
            return true;
    }
}
