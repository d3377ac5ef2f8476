#include "platform/fundo/process/VProcess.h"

#include <climits>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace qov {

int sProcessCommandLineArgc = 0;
char** sProcessCommandLineArgv = nullptr;

namespace {

// The live process object; the default one stands in when the program has built none.
std::atomic<VProcess*> sProcessCurrent{nullptr};
std::mutex sProcessMutex;

class VProcessDefault : public VProcess {
public:
    VProcessDefault() = default;
};

}  // namespace

VProcess::VProcess()
{
    // The kernel's link names the executable even when the program was started through a
    // relative path or a symbolic link.
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0) {
        buffer[n] = 0;
        fExecutablePath.FromFullPath(VString(std::string(buffer, size_t(n))), FPS_POSIX);
        fExecutablePath.GetFileName(fProductName, false);
    }
    sProcessCurrent.store(this);
}

VProcess::~VProcess()
{
    VProcess* self = this;
    sProcessCurrent.compare_exchange_strong(self, nullptr);
}

VProcess* VProcess::Get()
{
    if (VProcess* current = sProcessCurrent.load())
        return current;
    std::lock_guard<std::mutex> lock(sProcessMutex);
    // Never destroyed: code that runs during static destruction may still ask for it.
    static VProcess* sDefault = new VProcessDefault();
    VProcess* expected = nullptr;
    sProcessCurrent.compare_exchange_strong(expected, sDefault);
    return sProcessCurrent.load();
}

bool VProcess::Init(uLONG inOptions)
{
    // The thread that initialises the program is its main task; when another thread already is,
    // the fibers of this one could never run.
    VTaskMgr::GetMainTask();
    if (!VTaskMgr::IsMainThread()) {
        vThrowError(VE_TASK_WRONG_THREAD);
        return false;
    }
    fInitOptions = inOptions;
    VProcessLogger::Get()->SetSourceIdentifier(GetLogSourceIdentifier());
    fInitialized = true;
    return true;
}

void VProcess::Run()
{
    DoRun();
    DoQuit();
}

bool VProcess::GetFolderPathForExecutable(OsType inKind, const VFilePath& inExecutable, VFilePath& outFolder)
{
    outFolder.Clear();
    if (!inExecutable.IsFile())
        return false;
    VFilePath exeFolder(inExecutable);
    exeFolder.ToFolder();
    if (inKind == 'EXEC') {
        outFolder = exeFolder;
        return true;
    }
    VString exeName;
    inExecutable.GetFileName(exeName, true);
    VFilePath bundle(exeFolder);
    bundle.ToSubFolder(exeName + VString(".bundle"));
    VFilePath contents(bundle);
    contents.ToSubFolder(VString("Contents"));
    VFilePath resources(contents);
    resources.ToSubFolder(VString("Resources"));
    switch (inKind) {
        case 'BNDL':
            outFolder = bundle;
            return true;
        case 'RSRC':
            outFolder = resources;
            return true;
        case 'DTDs':
        case 'XSDs':
        case 'XSLs': {
            char name[5] = {char(inKind >> 24), char(inKind >> 16), char(inKind >> 8), char(inKind), 0};
            outFolder = resources;
            outFolder.ToSubFolder(VString(name));
            return true;
        }
        case 'NCMP':
            outFolder = contents;
            outFolder.ToSubFolder(VString("Components"));
            return true;
        case 'ZqEX':
            outFolder = contents;
            outFolder.ToSubFolder(VString("Extensions"));
            return true;
        default:
            return false;
    }
}

VFolder* VProcess::RetainFolder(OsType inKind) const
{
    VFilePath path;
    if (!GetFolderPathForExecutable(inKind, fExecutablePath, path))
        return nullptr;
    return new VFolder(path);
}

VFile* VProcess::RetainFile(OsType inPrimaryKind, const VString& inName, OsType inSecondaryKind) const
{
    if (inName.IsEmpty())
        return nullptr;
    for (OsType kind : {inPrimaryKind, inSecondaryKind}) {
        if (kind == 0)
            continue;
        VRefPtr<VFolder> folder = VRefPtr<VFolder>::AdoptRef(RetainFolder(kind));
        if (!folder)
            continue;
        VRefPtr<VFile> file = VRefPtr<VFile>::AdoptRef(new VFile(*folder, inName));
        if (file->IsValid() && file->Exists())
            return file.Forget();
    }
    return nullptr;
}

VFilePath VProcess::GetExecutableFilePath() const
{
    return fExecutablePath;
}

VFilePath VProcess::GetExecutableFolderPath() const
{
    VFilePath folder(fExecutablePath);
    folder.ToFolder();
    return folder;
}

VString VProcess::GetProductName() const
{
    std::lock_guard<std::mutex> lock(sProcessMutex);
    return fProductName;
}

void VProcess::SetProductName(const VString& inName)
{
    {
        std::lock_guard<std::mutex> lock(sProcessMutex);
        fProductName = inName;
    }
    if (fInitialized)
        VProcessLogger::Get()->SetSourceIdentifier(GetLogSourceIdentifier());
}

VString VProcess::GetLogSourceIdentifier() const
{
    return GetProductName();
}

VProcessLogger* VProcess::GetLogger()
{
    return VProcessLogger::Get();
}

void VProcess::SetLocalizer(ILocalizer* inLocalizer)
{
    fLocalizer.store(inLocalizer);
}

ILocalizer* VProcess::GetLocalizer() const
{
    return fLocalizer.load();
}

sLONG VProcess::GetSystemID() const
{
    return sLONG(::getpid());
}

}  // namespace qov
