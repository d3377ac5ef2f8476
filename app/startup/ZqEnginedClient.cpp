// A built client's server: the link file, the remembered server, the login files, the network
// search and the connection dialog.
#include "app/startup/ZqEnginedClient.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/files/ZqFolders.h"
#include "app/startup/ZqOpeningAttempt.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/tasks/VZqControllerTask.h"
#include "language/interpreter/ErrorDialog.h"
#include "network/ZqServerAddress.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {

const VString kShortcutRoot("database_shortcut");
const VString kLinkFileName("EnginedServer.Zqlink");
const VString kLastServerFileName("lastServer.xml");
const VString kLoginFileExtension(".mdp");
constexpr auto kDiscoveryLimit = std::chrono::seconds(10);
constexpr sLONG kDiscoveryPause = 100;   // milliseconds between two queries

using FileRef = VRefPtr<VFile>;
using FolderRef = VRefPtr<VFolder>;
using ParametersRef = VRefPtr<VDatabaseStartupParameters>;

std::mutex sSeamsLock;
IZqServerDiscovery* sDiscovery = nullptr;
ZqServerConnectionDialog sConnectionDialog;

ParametersRef NewParameters()
{
    return ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
}

// "Database" in the application package: the parent of the executable's folder.
FileRef LinkFile()
{
    const std::filesystem::path executable(GetStartupSources().fExecutablePath.ToUTF8());
    if (!executable.has_parent_path())
        return FileRef();
    const std::filesystem::path link = executable.parent_path().parent_path() / "Database" / kLinkFileName.ToUTF8();
    return FileRef(new VFile(VString(link.string().c_str(), VTC_UTF_8), FPS_POSIX), FileRef::AdoptTag{});
}

FileRef FileInFolder(sLONG inFolderKind, bool inCreate, const VString& inName)
{
    FolderRef folder(RetainZqFolder(inFolderKind, inCreate, nullptr), FolderRef::AdoptTag{});
    if (!folder || !folder->Exists())
        return FileRef();
    return FileRef(new VFile(*folder, inName), FileRef::AdoptTag{});
}

// The shortcut's bag; an empty one when the file is missing or does not parse.
VRefPtr<VValueBag> ReadShortcutBag(const VFile& inFile, bool* outRead = nullptr)
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    bool read = false;
    if (inFile.Exists()) {
        StErrorContextInstaller quiet(false, true);
        read = LoadBagFromXMLFile(inFile, kShortcutRoot, *bag) == VE_OK;
        if (!read)
            bag = VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    }
    if (outRead != nullptr)
        *outRead = read;
    return bag;
}

ParametersRef ReadShortcut(const VFile& inFile, bool& outRead)
{
    ParametersRef parameters = NewParameters();
    VRefPtr<VValueBag> bag = ReadShortcutBag(inFile, &outRead);
    if (outRead)
        parameters->LoadFromBag(*bag);
    return parameters;
}

bool StartsWithCaret(const VString& inName) { return inName.GetLength() > 0 && inName.GetCPointer()[0] == u'^'; }

bool HostOf(const VString& inAddress, VString* outHost = nullptr)
{
    ZqServerAddressText parsed;
    if (!ParseServerAddressText(inAddress, parsed) || parsed.fHost.empty())
        return false;
    if (outHost != nullptr)
        *outHost = VString(parsed.fHost.c_str(), VTC_UTF_8);
    return true;
}

// The address record of an address text, null when it cannot be resolved.
char* Resolve(const VString& inAddress)
{
    char* record = nullptr;
    if (findAddrComm(inAddress, &record, true) != 0) {
        freefindAddrPtr(record);
        return nullptr;
    }
    return record;
}

// Writes the server (unless kept) into a shortcut file and a whole login into the login file.
void WriteServer(const FileRef& inShortcut, bool inCreateFile, VString& inName, VString& inAddress, VString* inUser,
                 VString* inPassword, VString* inDigest, bool* inKeepServer)
{
    if (!inShortcut)
        return;
    StErrorContextInstaller quiet(false, true);
    bool read = false;
    VRefPtr<VValueBag> bag = ReadShortcutBag(*inShortcut, &read);
    ParametersRef parameters = NewParameters();
    if (read)
        parameters->LoadFromBag(*bag);
    if (!inShortcut->Exists() && inCreateFile) {
        FolderRef folder(inShortcut->RetainParentFolder(), FolderRef::AdoptTag{});
        if (folder)
            folder->CreateRecursive();
    }
    const bool setServer = inKeepServer == nullptr || !*inKeepServer;
    if (setServer)
        parameters->SetServerToConnect(inName, inAddress, nullptr);
    if (inUser != nullptr && inPassword != nullptr && inDigest != nullptr && inKeepServer != nullptr) {
        const VString name = inName.IsEmpty() ? GetStartupSources().fPublishName : inName;
        const FileRef login = FileInFolder(kZqFolder_RemoteFavorites, false, name + kLoginFileExtension);
        if (login) {
            VRefPtr<VValueBag> loginBag = ReadShortcutBag(*login);
            ParametersRef only = NewParameters();
            only->SetLoginUser(*inUser, *inPassword, *inDigest);
            only->SaveToFile(*login, *loginBag);
        }
    }
    if (setServer)
        parameters->SaveToFile(*inShortcut, *bag);
}

// Looks for a server publishing the application's database name for at most ten seconds.
bool FindBroadcastEnginedServer(VString& outName, VString& outAddress)
{
    outName.Clear();
    outAddress.Clear();
    const VZqStartupSources sources = GetStartupSources();
    if (!sources.fBuiltClient || sources.fBuildName.IsEmpty())
        return false;
    IZqServerDiscovery* discovery = nullptr;
    {
        std::lock_guard<std::mutex> lock(sSeamsLock);
        discovery = sDiscovery;
    }
    if (discovery == nullptr || !discovery->Open())
        return false;
    const auto start = std::chrono::steady_clock::now();
    bool found = false;
    while (!found && std::chrono::steady_clock::now() - start < kDiscoveryLimit) {
        discovery->Query();
        VTask::Sleep(kDiscoveryPause);
        for (const ZqDiscoveredServer& server : discovery->ReadAnswers())
            if (server.fPublishedName.EqualToStringRaw(sources.fPublishName)) {
                outAddress = server.fAddress;
                found = true;
                break;
            }
        VTaskMgr::YieldNow();
    }
    discovery->Close();
    if (found)
        outName = sources.fPublishName;
    return found;
}

}  // namespace

void SetServerDiscovery(IZqServerDiscovery* inDiscovery)
{
    std::lock_guard<std::mutex> lock(sSeamsLock);
    sDiscovery = inDiscovery;
}

void SetServerConnectionDialog(ZqServerConnectionDialog inDialog)
{
    std::lock_guard<std::mutex> lock(sSeamsLock);
    sConnectionDialog = std::move(inDialog);
}

bool GetParamsEnginedClient(VString& outAddress, VString& outName, VString* outUser, VString* outPassword,
                            VString* outDigest)
{
    const FileRef link = LinkFile();
    bool read = false;
    if (!link || !link->Exists())
        return false;
    ParametersRef parameters = ReadShortcut(*link, read);
    if (!read || parameters->GetServerName().IsEmpty())
        return false;
    outAddress = parameters->GetServerAddress();
    const VString published = GetStartupSources().fPublishName;
    outName = published;
    const bool linkCaret = StartsWithCaret(parameters->GetServerName());
    if (linkCaret && !StartsWithCaret(published))
        outName = VString("^") + published;
    else if (!linkCaret && StartsWithCaret(published))
        outName = VString(published.GetCPointer() + 1, published.GetLength() - 1);
    FolderRef favorites(RetainZqFolder(kZqFolder_RemoteFavorites, false, nullptr), FolderRef::AdoptTag{});
    if (favorites && favorites->Exists()) {
        ParametersRef source = parameters;
        const FileRef login(new VFile(*favorites, published + kLoginFileExtension), FileRef::AdoptTag{});
        bool loginRead = false;
        if (login->Exists()) {
            ParametersRef fromLogin = ReadShortcut(*login, loginRead);
            if (loginRead)
                source = fromLogin;
        }
        VString user, password, digest;
        source->GetLoginUser(user, password, digest);
        if (outUser != nullptr)
            *outUser = user;
        if (outPassword != nullptr)
            *outPassword = password;
        if (outDigest != nullptr)
            *outDigest = digest;
    }
    return HostOf(outAddress);
}

bool SetParamsEnginedClient(VString& inName, VString& inAddress, VString* inUser, VString* inPassword,
                            VString* inDigest, bool* inKeepServer)
{
    if (GetStartupSources().fReadOnly) {
        SaveParamsEnginedClientToPrefs(inName, inAddress, inUser, inPassword, inDigest, inKeepServer);
        return false;
    }
    WriteServer(LinkFile(), true, inName, inAddress, inUser, inPassword, inDigest, inKeepServer);
    return false;
}

void SaveParamsEnginedClientToPrefs(VString& inName, VString& inAddress, VString* inUser, VString* inPassword,
                                    VString* inDigest, bool* inKeepServer)
{
    if (!GetStartupSources().fReadOnly)
        return;
    WriteServer(FileInFolder(kZqFolder_UserPreferences, true, kLastServerFileName), false, inName, inAddress, inUser,
                inPassword, inDigest, inKeepServer);
}

bool LoadParamsEnginedClient(VDatabaseStartupParameters& outParameters)
{
    if (!GetStartupSources().fBuiltClient)
        return false;
    const FileRef last = FileInFolder(kZqFolder_UserPreferences, false, kLastServerFileName);
    if (!last || !last->Exists())
        return false;
    bool read = false;
    VRefPtr<VValueBag> bag = ReadShortcutBag(*last, &read);
    if (read)
        outParameters.LoadFromBag(*bag);
    return read;
}

bool GetEngineClientDataBase(VDatabaseStartupParameters* ioParameters)
{
    const VZqStartupSources sources = GetStartupSources();
    if (ioParameters == nullptr || sources.fOptionKeyHeld || !sources.fBuiltClient)
        return false;
    GetSystemStartupDatabase(ioParameters);
    VString name, address, user, password, digest;
    char* record = nullptr;
    bool linkRead = false;
    if (ioParameters->GetServerAddressRecord() != nullptr) {
        name = ioParameters->GetServerName();
        address = ioParameters->GetServerAddress();
        record = const_cast<char*>(ioParameters->GetServerAddressRecord());
    } else if (GetParamsEnginedClient(address, name, &user, &password, &digest)) {
        linkRead = true;
        record = Resolve(address);
    }
    if (record == nullptr) {
        if (!FindBroadcastEnginedServer(name, address))
            return false;
        record = Resolve(address);
        if (record == nullptr)
            return false;
        linkRead = false;
        SetParamsEnginedClient(name, address, nullptr, nullptr, nullptr, nullptr);
    }
    ioParameters->SetServerToConnect(name, address, record);
    if (linkRead)
        ioParameters->SetLoginUser(user, password, digest);
    return true;
}

bool GetEngineClientDataBase_ReadOnly(VDatabaseStartupParameters* ioParameters)
{
    const VZqStartupSources sources = GetStartupSources();
    if (ioParameters == nullptr || sources.fOptionKeyHeld || !sources.fBuiltClient || !sources.fReadOnly)
        return false;
    GetSystemStartupDatabase(ioParameters);
    if (ioParameters->GetServerAddressRecord() != nullptr) {
        ioParameters->SetServerToConnect(ioParameters->GetServerName(), ioParameters->GetServerAddress(),
                                         const_cast<char*>(ioParameters->GetServerAddressRecord()));
        return true;
    }
    VString name, address, user, password, digest;
    if (GetParamsEnginedClient(address, name, &user, &password, &digest)) {
        address.TrimeSpaces();
        char* record = Resolve(address);
        if (record == nullptr)
            return false;
        ioParameters->SetServerToConnect(name, address, record);
        ioParameters->SetLoginUser(user, password, digest);
        return true;
    }
    if (FindBroadcastEnginedServer(name, address)) {
        ioParameters->SetServerToConnect(name, address, Resolve(address));
        return true;
    }
    ParametersRef last = NewParameters();
    if (!LoadParamsEnginedClient(*last))
        return false;
    ioParameters->SetServerToConnect(last->GetServerName(), last->GetServerAddress(), nullptr);
    return true;
}

bool SelectDatabase_remote(VDatabaseStartupParameters* ioParameters, bool inOption)
{
    if (ioParameters == nullptr)
        return false;
    ZqServerConnectionDialog dialog;
    {
        std::lock_guard<std::mutex> lock(sSeamsLock);
        dialog = sConnectionDialog;
    }
    VString name, address;
    for (;;) {
        bool clearCache = false;
        if (!dialog || !dialog(inOption, name, address, clearCache))
            return false;
        char* record = Resolve(address);
        if (record == nullptr)
            continue;   // asked again
        ioParameters->SetServerToConnect(name, address, record);
        ioParameters->SetClearCacheFolder(clearCache);
        const VZqStartupSources sources = GetStartupSources();
        if (sources.fBuiltClient && !sources.fReadOnly)
            SetParamsEnginedClient(name, address, nullptr, nullptr, nullptr, nullptr);
        return true;
    }
}

bool SelectRemoteDatabaseAndRelaunch(bool inOption)
{
    ParametersRef parameters = NewParameters();
    const bool selected = SelectDatabase_remote(parameters.Get(), inOption);
    if (selected)
        if (IZqControllerHost* host = VZqControllerTask::GetHost())
            host->RestartAsynchronously(parameters.Get());
    return selected;
}

namespace {

// The error of an opening the user cancelled: nothing to tell.
constexpr VError kOpeningCancelled = MAKE_VERROR(FourCC("ZqRT"), -10001);
// The startup mode that shows the connection dialog at every start.
constexpr sLONG kStartupModeAskServer = 3;

bool ApplicationIsQuitting()
{
    IZqControllerHost* host = VZqControllerTask::GetHost();
    return host != nullptr && host->IsQuitting();
}

// Opens the server the parameters name; what went wrong is left to be shown, unless the user
// cancelled.
VZqDatabase_application* TryServer(VDatabaseStartupParameters* ioParameters, bool& ioQuit)
{
    StErrorContextInstaller errors(true);
    VZqDatabase_application* database = TryOpenFile(ioParameters, &ioQuit);
    if (database != nullptr || errors.GetContext()->HasError(kOpeningCancelled))
        errors.Flush();
    return database;
}

// "serverPath": the server path in parentheses, none when the path has no host.
void SetServerPath(VValueBag& ioMessage, const VString& inServerPath)
{
    if (!HostOf(inServerPath))
        ioMessage.RemoveAttribute("serverPath");
    else
        ioMessage.SetString("serverPath", VString(" (") + inServerPath + VString(")"));
}

VString Message(const char* inKey, const VValueBag& inValues)
{
    VString text;
    LocalizeZqString(inKey, text);
    if (!inValues.AttributeExists("serverPath"))
        text.Exchange(VString("{serverPath}"), VString());
    text.Format(&inValues, false);
    return text;
}

}  // namespace

VZqDatabase_application* TryInitMergedClientDbApp(VDatabaseStartupParameters* ioParameters, bool* outQuitRequested)
{
    bool quit = false;
    VZqDatabase_application* database = nullptr;
    const VZqStartupSources sources = GetStartupSources();
    if (ioParameters != nullptr && sources.fBuiltClient && sources.fReadOnly) {
        const bool askServer = sources.fStartupMode == kStartupModeAskServer;
        if (!askServer && (ioParameters->IsRemote() || !ioParameters->GetStructurePath().IsEmpty()))
            database = TryServer(ioParameters, quit);
        if (database == nullptr && !quit && !ApplicationIsQuitting()) {
            DisplayErrorDialog(nullptr);
            VRefPtr<VValueBag> message(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            message->SetString("serverName", sources.fPublishName);
            SetServerPath(*message, ioParameters->GetServerAddress());
            VString quitTitle, selectTitle;
            LocalizeZqString("CommonQuit", quitTitle);
            LocalizeZqString("CommonSelect", selectTitle);
            if (!askServer && !sources.fServerSelectionAllowed && !sources.fOptionKeyHeld) {
                attention(Message("ClientConnectionToServerFailed", *message), quitTitle, nullptr);
                quit = true;
            }
            while (!quit && database == nullptr) {
                // An asked start, or the option key, goes straight to the dialog.
                if (!askServer && !sources.fOptionKeyHeld && sources.fServerSelectionAllowed &&
                    !DoConfirm(Message("ClientConnectionToServerFailedUserPicksAlternateServer", *message),
                               &selectTitle, &quitTitle, nullptr)) {
                    quit = true;
                    break;
                }
                if (!SelectDatabase_remote(ioParameters, true)) {
                    quit = true;
                    break;
                }
                database = TryServer(ioParameters, quit);
                if (database != nullptr || quit || ApplicationIsQuitting())
                    break;
                DisplayErrorDialog(nullptr);
                message->SetString("serverName", ioParameters->GetServerName());
                SetServerPath(*message, ioParameters->GetServerAddress());
            }
        }
    }
    if (outQuitRequested != nullptr)
        *outQuitRequested = quit;
    return database;
}
