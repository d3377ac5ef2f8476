// The process object: the one instance that stands for the running program.
#pragma once

#include <atomic>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class ILocalizer;
class VFile;
class VFolder;
class VProcessLogger;

// The program's arguments, stored by main() before anything else runs.
extern int sProcessCommandLineArgc;
extern char** sProcessCommandLineArgv;

/*
** APPLICATION FOLDER LAYOUT
**
** The program's files live in a bundle-like folder beside the executable, named after the
** executable with ".bundle" (the program "Zq" reads "Zq.bundle"):
**
**   <folder>/Zq                                    the executable             'EXEC' = <folder>/
**   <folder>/Zq.bundle/                            the bundle                 'BNDL'
**   <folder>/Zq.bundle/Contents/Info.plist         build keys
**   <folder>/Zq.bundle/Contents/Resources/         resources, localizations   'RSRC'
**   <folder>/Zq.bundle/Contents/Resources/DTDs/    DTDs                       'DTDs'
**   <folder>/Zq.bundle/Contents/Resources/XSDs/    XML schemas                'XSDs'
**   <folder>/Zq.bundle/Contents/Resources/XSLs/    XSL style sheets           'XSLs'
**   <folder>/Zq.bundle/Contents/Components/        component bundles          'NCMP'
**   <folder>/Zq.bundle/Contents/Extensions/        extensions                 'ZqEX'
**
** RetainFolder answers these folders whether they exist or not; other kinds have none.
*/
class VProcess : public VObject {
public:
    // The process object of the program: the one constructed last and still alive, or a default one.
    static VProcess* Get();

    // Prepares the toolbox for the program; called once, on the main thread, before Run. The options
    // word is the program's and is kept for it (GetInitOptions). False (with an error pushed) when
    // called from another thread than the main task's.
    virtual bool Init(uLONG inOptions);
    bool IsInitialized() const { return fInitialized; }
    uLONG GetInitOptions() const { return fInitOptions; }
    // Runs the program: DoRun, then DoQuit.
    void Run();

    // The status the program exits with; 1 until the program sets it, so that a start that fails
    // before the program says otherwise is not reported as a success.
    sLONG GetExitStatus() const { return fExitStatus; }
    void SetExitStatus(sLONG inStatus) { fExitStatus = inStatus; }

    // --- Folders and files (layout above)
    // The folder of a kind, retained, or null for an unknown kind.
    virtual VFolder* RetainFolder(OsType inKind) const;
    // The file of that name in the folder of the primary kind, else in the folder of the secondary
    // kind (0: none), retained; null when neither holds it.
    VFile* RetainFile(OsType inPrimaryKind, const VString& inName, OsType inSecondaryKind = 0) const;
    // The path of a folder kind for a given executable; false for an unknown kind.
    static bool GetFolderPathForExecutable(OsType inKind, const VFilePath& inExecutable, VFilePath& outFolder);

    // The executable file, and the folder that holds it (a folder path).
    VFilePath GetExecutableFilePath() const;
    VFilePath GetExecutableFolderPath() const;

    // --- Names
    // The product's name; the executable's name until the program sets another.
    VString GetProductName() const;
    void SetProductName(const VString& inName);
    // How the program signs its log records (the product name unless a subclass says otherwise).
    virtual VString GetLogSourceIdentifier() const;

    // --- Services
    static VProcessLogger* GetLogger();
    // The program's localizer (its localization manager), null until the program installs one.
    // Error texts of components that registered no localizer of their own are looked up in it
    // before the toolbox's built-in texts. The process keeps no reference: the program clears it
    // (SetLocalizer(nullptr)) before destroying it.
    void SetLocalizer(ILocalizer* inLocalizer);
    ILocalizer* GetLocalizer() const;
    // The operating system's process id.
    sLONG GetSystemID() const;

protected:
    VProcess();
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    // The program's run, and its end.
    virtual void DoRun() {}
    virtual void DoQuit() {}

private:
    VFilePath fExecutablePath;
    VString fProductName;
    std::atomic<ILocalizer*> fLocalizer{nullptr};
    uLONG fInitOptions = 0;
    sLONG fExitStatus = 1;
    bool fInitialized = false;
};

}  // namespace qov
