// The base of the application object: the core services every part of the program reaches, their
// initialisation and their release at quit.
#pragma once

#include <atomic>
#include <memory>

#include "app/core/ZqKeyboardMapping.h"
#include "app/processes/IZqProcessesHost.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VFile;
class VLocalizationManager;
class VFolder;
class VPreferences;
}  // namespace qov
class CDBZqManager;
class VLegacyLanguage;
class VResourceChain;
class VUniToMacConverter;
class VZqEvent;
class VZqCommand;
class VDragContext;
class VZqEventDispatcher;
class VZqLocalizationManager;

class VZqCoreApplication : public qov::VApplication {
public:
    static VZqCoreApplication* sSingleton;

    // The core's initialisation; false when a fatal step failed.
    bool Init(qov::uLONG inOptions) override;

    // Handles an event the windows received when it is one of the application's own shortcuts;
    // the core has none.
    virtual bool HandleApplicationShortcut(VZqEvent* event) { return false; }
    // A command no form consumed, in the process that received it; true when handled.
    virtual bool ProcessZqCommand(VZqCommand* inCommand) { return false; }
    // Whether the user of a login token belongs to a group (above 0); the core knows no users.
    virtual bool IsUserOfTokenInGroup(qov::IRefCountable* inToken, int32_t inGroup) const { return false; }
    // The idle work of a process that waited for events and got none; the core has none.
    virtual void Idle() {}

    // Flushes the engine, then sets the quit flags; the main loop notices them.
    virtual void QuitAsynchronously();
    bool IsQuitting() const { return fGlobalQuit.load(); }

    // --- Preferences
    // "Zq Preferences v17.ZqPreferences" in the user preferences folder (created when missing).
    qov::VFile* RetainPreferencesFile() const;
    qov::VPreferences* GetPreferences() const { return fPreferences.Get(); }
    // Installs the preferences object and follows its changes: DoPreferencesChanged runs at once,
    // then on the main loop after each change. The same object again changes nothing.
    void SetPreferences(qov::VPreferences* inPreferences);
    // The user's shortcuts file, or the application's default one ("Shortcuts.xml" in Resources).
    qov::VFile* RetainShortcutsFile(bool inUser) const;
    qov::VFolder* RetainWindowBoundsFolder(const qov::VFolder& inFolder) const;

    // Item n of the application's string list 10135 (folder and product names), or the default.
    qov::VString GetApplicationString(qov::sLONG inItem, const qov::VString& inDefault) const;

    // --- Languages and converters
    // The converter of a legacy code page (script), made once and kept; not retained for the
    // caller. Null when none can be made.
    VUniToMacConverter* GetUniToMacConverter(qov::sLONG inCodePage) const;
    // The dialect of the application's localization, -2 without one.
    qov::sLONG GetDefaultDialect() const;
    // Whether the default dialect writes right to left (decided once).
    bool IsDefaultLayoutRToL() const;
    bool GetMainWindowRToL() const { return false; }

    // The extensions folder ('ZqEX') is "Zq Extensions" (item 5) beside the executable's folder; every
    // other kind is the toolbox's.
    qov::VFolder* RetainFolder(qov::OsType inKind) const override;

    // --- The drag in progress: the drag context of the current process (the main task's record
    // outside an application process), none outside a drag event. Not retained for the caller.
    static VDragContext* GetDragContext();
    static void SetDragContext(VDragContext* inContext);

    // --- Services
    CDBZqManager* GetEngineManager() const { return fEngineManager; }
    // The keyboard layouts by dialect, from "KeyboardMapping.xml" (the default mapping without it).
    const VZqKeyboardManager& GetKeyboardManager() const { return fKeyboardManager; }
    VZqLocalizationManager* GetLocalizationManager() const { return fLocalizationManager; }
    // The localization the language was made with: the application's, or the English (United
    // States) one of the resources. Null before the language is made.
    qov::VLocalizationManager* GetLanguageLocalizationManager() const { return fLanguageLocalizer; }
    // The language the processes run (also VLegacyLanguage::Get()); null before it is made.
    VLegacyLanguage* GetLanguage() const { return fLanguage; }
    VResourceChain* GetResourceChain() const { return fResourceChain; }
    // The file number of the application's resource file: the last of the chain, -1 when empty.
    qov::sWORD GetApplicationResourceFile() const { return fApplicationResourceFile; }
    // The cache size for the open database's settings (sizes in bytes).
    qov::uLONG ComputeDatabaseBestCacheSize(qov::sLONG8 inMaximum, qov::sLONG8 inMinimum, qov::sLONG8 inReserved,
                                            qov::sLONG inPercentage) const;

protected:
    VZqCoreApplication();
    ~VZqCoreApplication() override;

    // Preference files and their migration, then the preferences object; false without one.
    virtual bool DoInitPreferences();
    // The preferences changed: the services that read them take them again.
    virtual void DoPreferencesChanged(qov::VPreferences* inPreferences) {}
    // The application's language and its localization manager; false without a localization.
    bool _InitLocalizationManager();
    void _RegisterComponentLibraries();
    // The resource files of the extensions folder, then of the localization folders of the
    // application's dialect, each folder's in name order.
    void _BuildResourceChain();
    // The language from the resources, with its commands: in the application's language when the
    // preferences ask for it, else in English, falling back on the application's language. False
    // when neither can be made.
    bool _Init_Language();
    // The event dispatcher of the windows and the window manager of the processes, with the
    // native window layer; the second removes them (once, whichever of the quit and the
    // destructor comes first).
    bool _Init_Dialogs();
    void _DeInit_Dialogs();
    // The internal dialog database over the resource chain, kept as the process-wide one.
    void _Init_DialogDatabase();

    // The quit of the core: preferences flushed, pools released, remaining tasks killed, then the
    // engine closed. Tasks are killed before the engine closes, so that no process outlives it.
    void DoQuit() override;

    // --- Steps, virtual so that a program (or a test) can stand in for the outside world
    // The engine manager, or null when the engine is not there.
    virtual CDBZqManager* _RetainEngineManager();
    // Kills the remaining tasks, asking "Tasks pending" while some stay; false when the user chose
    // to end the program at once.
    virtual bool _KillRemainingTasks();
    virtual void _CloseEngineManager();
    // Ends the program at once (after "Tasks pending" was cancelled).
    [[noreturn]] virtual void _ExitNow(qov::sLONG inStatus);

    std::atomic<bool> fQuit{false};
    std::atomic<bool> fGlobalQuit{false};

private:
    qov::VRefPtr<qov::VPreferences> fPreferences;
    qov::sLONG fPreferencesListener = 0;
    CDBZqManager* fEngineManager = nullptr;
    VResourceChain* fResourceChain = nullptr;
    VZqLocalizationManager* fLocalizationManager = nullptr;
    qov::VLocalizationManager* fLanguageLocalizer = nullptr;
    VLegacyLanguage* fLanguage = nullptr;
    qov::sWORD fApplicationResourceFile = -1;
    bool fXMLInitialized = false;
    VZqEventDispatcher* fEventDispatcher = nullptr;
    std::unique_ptr<IZqProcessesHost> fProcessesHost;   // installed with the dispatcher
    VZqKeyboardManager fKeyboardManager;
};
