// The internal dialog database: the program's own forms ('FOZq', JSON text named after the form)
// and methods ('CCZq' tokens of the form's id), read from the application's resource chain (or,
// for tests and tools, from a resource container) rather than from a structure, and nothing
// written back. The build lays them out in "Internal Dialogs.rsrc" of the application's resources
// (zqlang makedialogs over resources/dialogs/).
//
// The forms list it hands to the form list loader is a 12-byte header whose first 32-bit word
// counts the entries, followed by one 282-byte entry per named 'FOZq' resource, in this machine's
// byte order:
//   offset 0   the name as a length-prefixed string of at most 31 characters (longer names are cut)
//   offset 32  the form id (32-bit)
//   offset 36  the id of the form's method: the same id when a 'CCZq' resource of it exists, else 0
// The rest of an entry and of the header is zero.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <memory>

#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqDatabasePlugins.h"
#include "app/database/ZqProjectMethodPatches.h"
#include "app/files/IZqFolderDatabase.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"
#include "resources/methods/IMethodListDatabase.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class IZqDialogDelegate;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VFilterManager;
class VMethodList_resource;
class VResourceChain;
class VZqConstantList;
class VZqLocalizationManager;
class VZqPlugin;
class VZqDialog;
class VZqFormDescription;
class VZqTask;
class VZqTokens;
namespace qov {
class VIntlMgr;
class VPreferences;
}

// A database without engine, tables or files: its processes get language contexts of its own
// root, in which its forms' methods run. To the folder service it is its own host, without files;
// its project method list (the resource chain's, or an empty one) is never edited.
class VZqDatabase_dialzq : public VZqDatabaseWithoutEngine, public IZqFolderDatabase, public IMethodListDatabase,
                           public ZqDatabasePlugins, public IDBMethodResolver {
public:
    static constexpr size_t kFormsListHeaderSize = 12;
    static constexpr size_t kFormsListEntrySize = 282;
    static constexpr int16_t kErrorNotFound = -5;

    // The application's instance with an empty plug-in name; a plug-in's instance is named after
    // the plug-in. The container is not owned and must outlive the database.
    explicit VZqDatabase_dialzq(CPseudoResContainer* inResources, const qov::VString& inPlugInName = qov::VString());
    // The application's instance over a resource chain (retained), or a plug-in's over the
    // plug-in's chain (the plug-in is not owned and must outlive the database). The texts of the
    // application's instance (retained; none allowed) give the language its constants.
    explicit VZqDatabase_dialzq(VResourceChain* inChain, VZqLocalizationManager* inTexts = nullptr,
                                const VZqPlugin* inPlugin = nullptr);
    ~VZqDatabase_dialzq() override;

    // The application's instance over its resource chain, opened; null when it does not open.
    // Either way the errors raised meanwhile are then shown.
    static VZqDatabase_dialzq* OpenForZq(VResourceChain* inChain, VZqLocalizationManager* inTexts = nullptr);
    // A plug-in's instance over the resource files of the plug-in (those of "Contents/Resources"
    // of a bundle, or the plug-in's own file), opened; null when it does not open, and for a
    // plug-in without a path. Nothing is shown.
    static VZqDatabase_dialzq* OpenForPlugin(const VZqPlugin* inPlugin);
    // The process-wide instance (not retained), null before the start opened it; Set retains.
    static VZqDatabase_dialzq* Get();
    static void Set(VZqDatabase_dialzq* inDatabase);

    // Builds what the forms need: the international settings of its contexts (those of the
    // opening process, cloned), the forms list, the parameters record (a sound empty one), the
    // settings and user preferences (empty, in memory), the language root and the entry filters
    // (none are kept here). False when one fails.
    bool _Open();
    // Its settings: empty, in memory; the data-entry shortcuts record filled from them.
    bool _Init_Settings();
    // The language's constants of its texts and resource chain, registered while it lives.
    void _Init_Constants();
    // The components of its "Internal Components" folder (the program's, or that of a plug-in's
    // bundle), loaded as an open database loads its own: a name met twice is refused with error
    // 11 of 'zqcm', one that does not open raises -10510; then links them to its language root
    // and each one's. False when a link fails.
    bool _Init_Components();
    // A plug-in's dialogs take texts as the plug-in does; the program's own are Unicode.
    bool WithUnicodeLanguage() const override { return fUnicodeMode; }
    qov::VPreferences* GetSettings() const { return fSettings; }
    bool PreventDropNotFromZq() const { return fPreventDrop; }
    bool PeriodAndCommasInNumerics() const { return fPeriodAndCommas; }
    const shortcuts& GetShortcuts() const { return fShortcuts; }
    qov::VPreferences* GetUserPreferences() const { return fUserPrefs; }
    const std::vector<uint8_t>& GetParameters() const { return fParameters; }
    VDBLanguageRoot* GetLanguageRoot() const { return fRoot; }
    // A language context of its root for one dialog (a new reference), with the international
    // settings of the current process's context (the program's defaults without one); null before
    // the database is opened.
    VDBLanguageContext* CreateDialogLanguageContext() const;
    // The resource chain it was opened over (not retained), null for a plug-in's.
    VResourceChain* GetResourceChain() const { return fChain; }

    // The form of that id (a new reference in outForm): 0 when its JSON description loads, -5 and
    // null otherwise (id 0, outside -32767..32767, no such form, or a layout of another kind).
    int16_t LoadFormForRuntime(int32_t inID, VZqFormDescription** outForm);
    // The form listed under that name (a new reference); null when none is, or it does not read.
    VZqFormDescription* RetainForm(const qov::VString& inName);

    bool IsDialZqForPlugin() const override { return fPlugin != nullptr || !fPlugInName.IsEmpty(); }
    const VZqPlugin* GetPlugin() const { return fPlugin; }
    // "dialzq", followed for a plug-in by "_" and its name: the name of the plug-in's file or
    // folder, or the name it was made with.
    void GetName(qov::VString& outName) const override;
    // "/" and the name.
    void GetID(qov::VString& outID) const override;

    // --- As a database. A project form by id, or by name with id 0: its id, and its method's (its own id when it
    // has one). Tables have none.
    bool GetFormInfo(int16_t table, int32_t formId, const qov::VString& formName, FormInfo& ioInfo) const override;

    // --- Language contexts
    // A context of the root with the database's international settings (a new reference); null
    // before the opening made the root.
    VDBLanguageContext* CreateLanguageContext(VDBBaseContext* inBase, VDBLanguageContext* inParent);
    // The context of a process in this database (a new reference), made at its first use; null
    // when none can be made.
    VDBLanguageContext* RetainTaskLanguageContext(VZqTask* inTask);
    VDBLanguageContext* GetProcessLanguageContext() const override;
    // A process ends: its context goes.
    void DeInit_LanguageContexts(VZqTask* inTask);

    // --- Native functions that stand for project methods of its forms (registered by the
    // dialogs' handlers); a null one removes the name.
    void RegisterProjectMethodPatch(const qov::VString& inName, ZqProjectMethodPatch inPatch);
    ZqProjectMethodPatch GetProjectMethodPatch(const qov::VString& inName) const override;

    // The named entry filters (a new reference), null before the opening.
    VFilterManager* GetFilterManager() const;

    // A dialog on the form of that name (a new reference) bound to the calling process's context
    // in this database, the form's method running in it; null when there is no such form.
    VZqDialog* CreateDialog(const qov::VString& inName, IZqDialogDelegate* inDelegate);

    // The forms list described above.
    std::vector<uint8_t> BuildFormsList() const;

    // The tokens of a method (a new reference), read once and then kept; null with error -5 for an
    // id of 0, outside -32767..32767, without a 'CCZq' resource or whose tokens do not read.
    VZqTokens* LoadTokens(int32_t inID, int16_t* outError) override;

    // Its processes are not traced: the program's own code is not the user's to debug.
    bool IsDebuggerAllowed() const override { return false; }
    // The constants the application's instance gave the language (not retained), null without.
    VZqConstantList* GetConstants() const { return fConstants; }

    // --- To the folder service: no files, its own host; its resources folder is the
    // application's, or the "Contents/Resources" folder of a plug-in's bundle (null for a
    // plug-in of one file).
    qov::VFile* GetStructureFile() const override { return nullptr; }
    qov::VFile* GetDataFile() const override { return nullptr; }
    void GetName(qov::VString& outName, bool inWithoutExtension) const override;
    IZqFolderDatabase* GetHostDatabase() const override;
    qov::VFolder* RetainResourcesFolder() const override;
    bool IsDialZq() const override { return true; }
    bool IsHostDatabaseRemote() const override { return false; }

    // The open database (not retained), null while none is open.
    VZqDatabase_application* GetHostDatabase_application() const;

    // --- As the owner of a project method list
    // The application's instance answers, while a database is open, that database's resources;
    // otherwise none.
    CPseudoResManager* GetResourceManager() override;
    VMethodList_resource* GetMethodList() override { return fMethodList.get(); }
    void GetName(qov::VString& outName) override;
    bool IsApplicationDatabase() override { return false; }
    bool IsDialogDatabase() override { return true; }
    bool IsRemote() const override { return false; }
    bool IsRemote() override { return false; }
    int32_t CountComponents() const override { return int32_t(fComponents.size()); }
    qov::sLONG CountComponents() override { return qov::sLONG(fComponents.size()); }
    // Component index (from 1; not retained), null outside 1 to CountComponents().
    VZqDatabase* GetComponent(int32_t inIndex) const override;
    // A context of component index's root for a context of this database (a new reference), with
    // the database's international settings; null when the component has no language runtime.
    VDBLanguageContext* CreateComponentLanguageContext(int32_t inIndex, VDBBaseContext* inBase,
                                                       VDBLanguageContext* inParent) override;
    IMethodListDatabase* GetNthComponent(qov::sLONG inIndex) override;
    // Lets go of the plug-in lists of the components, the last first, then of its own.
    void ReleasePlugins() { VZqDatabase_application::ReleasePlugins(fComponents, *this); }
    IMethodListDatabase* GetHostDatabase() override { return this; }
    bool IsObjectVisible(qov::OsType, qov::sLONG, qov::sLONG, const void*) override { return true; }
    qov::sLONG GetCodepassModifpass(qov::sLONG inID) override { return inID; }
    // Never granted: nothing of it is edited.
    qov::IRefCountable* AcquireProjectMethodList(qov::sLONG, qov::sLONG, qov::IRefCountable*) override
    {
        return nullptr;
    }
    void InvalidateCompiledCode() override {}
    void NotifyRESTPublicationChanged() override {}
    bool WithUnicodeTokens() override { return true; }
    bool IsStructureProcess() override { return false; }
    void UpdateProcInList(qov::sLONG, bool, bool, bool) override {}

    // --- To its language root, the project methods its forms and methods name: the lines of a
    // method of its list (its 'CCZq' tokens), read once and kept while the list lasts; none for a
    // name it does not list, a method in the trash or tokens that do not read.
    const std::vector<Handle>* FindMethod(const qov::VString& inName) override;
    // The same, for a method marked as shared with its components.
    const std::vector<Handle>* FindSharedMethod(const qov::VString& inName) override;

private:
    // Lets go of the lines read from the method list.
    void _ForgetMethodLines();

    // The named forms in resource order, whether a method has tokens, and a resource's bytes.
    std::vector<std::pair<int32_t, qov::VString>> _ListForms() const;
    bool _HasTokens(int32_t inID) const;
    bool _Read(qov::OsType inType, int32_t inID, std::vector<uint8_t>& outBytes) const;

    CPseudoResContainer* fResources = nullptr;
    VResourceChain* fChain = nullptr;   // retained
    qov::VPreferences* fSettings = nullptr;   // retained
    qov::VPreferences* fUserPrefs = nullptr;  // retained
    VDBLanguageRoot* fRoot = nullptr;         // retained
    std::vector<uint8_t> fParameters;
    qov::VString fPlugInName;
    const VZqPlugin* fPlugin = nullptr;
    VZqLocalizationManager* fTexts = nullptr;   // retained
    std::unique_ptr<VMethodList_resource> fMethodList;
    VZqConstantList* fConstants = nullptr;      // retained, registered with the constants manager
    std::vector<VZqDatabase_application::Component> fComponents;
    std::map<int32_t, VZqTokens*> fTokens;   // retained
    std::map<int32_t, std::vector<Handle>> fMethodLines;   // by method id
    bool fPreventDrop = false;
    bool fPeriodAndCommas = false;
    bool fUnicodeMode = true;
    shortcuts fShortcuts{};
    qov::VIntlMgr* fIntl = nullptr;          // retained
    VFilterManager* fFilters = nullptr;      // retained
    mutable std::mutex fContextsLock;
    std::map<const VZqTask*, VDBLanguageContext*> fProcessContexts;   // one reference each
    ZqProjectMethodPatches fPatches;
};
