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

#include "app/prefs/settings/ZqSettingsServices.h"
#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class IZqDialogDelegate;
class VDBBaseContext;
class VDBLanguageContext;
class VDBLanguageRoot;
class VFilterManager;
class VResourceChain;
class VZqDialog;
class VZqFormDescription;
class VZqTask;
class VZqTokens;
namespace qov {
class VIntlMgr;
class VPreferences;
}

// A database without engine, tables or files: its processes get language contexts of its own
// root, in which its forms' methods run.
class VZqDatabase_dialzq : public VZqDatabaseWithoutEngine {
public:
    static constexpr size_t kFormsListHeaderSize = 12;
    static constexpr size_t kFormsListEntrySize = 282;
    static constexpr int16_t kErrorNotFound = -5;

    // The application's instance with an empty plug-in name; a plug-in's instance is named after
    // the plug-in. The container is not owned and must outlive the database.
    explicit VZqDatabase_dialzq(CPseudoResContainer* inResources, const qov::VString& inPlugInName = qov::VString());
    // The application's instance over a resource chain (retained).
    explicit VZqDatabase_dialzq(VResourceChain* inChain);
    ~VZqDatabase_dialzq() override;

    // The application's instance over its resource chain, opened; null when it does not open.
    static VZqDatabase_dialzq* OpenForZq(VResourceChain* inChain);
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

    bool IsDialZqForPlugin() const { return !fPlugInName.IsEmpty(); }
    // "dialzq", followed for a plug-in by "_" and its name.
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

private:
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
    std::map<int32_t, VZqTokens*> fTokens;   // retained
    bool fPreventDrop = false;
    bool fPeriodAndCommas = false;
    shortcuts fShortcuts{};
    qov::VIntlMgr* fIntl = nullptr;          // retained
    VFilterManager* fFilters = nullptr;      // retained
    mutable std::mutex fContextsLock;
    std::map<const VZqTask*, VDBLanguageContext*> fProcessContexts;   // one reference each
    mutable std::mutex fPatchesLock;
    std::map<std::u16string, ZqProjectMethodPatch> fPatches;
};
