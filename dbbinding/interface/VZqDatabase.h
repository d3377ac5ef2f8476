// The open database as the binding below the application sees it: its tables, engine base and
// settings. The application's database (app/database) is the kind that opens the files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/tasks/VSignal.h"

namespace qov {
class VFile;
class VLocalizationManager;
class VString;
}  // namespace qov
class VDBZqTableProxy;
class CPseudoResContainer;
class VDBBaseContext;
class VDBLanguageContext;
class VZqTokens;
template <int N>
struct champvar_template;
struct runtimezqLink;

// A native function that stands for a project method of that name.
using ZqProjectMethodPatch = void (*)(runtimezqLink* link);

class VZqDatabase : public qov::VObject, public qov::IRefCountable {
public:
    // The one open database of the application (not retained), null when none.
    static VZqDatabase* GetApplicationDatabase();
    static void SetApplicationDatabase(VZqDatabase* database);

    // Guards the field caches of the table proxies and the table list.
    qov::VCriticalSection& GetStructureLock() { return fStructureLock; }

    virtual CDBZqBase* GetDBZqBase() const = 0;
    virtual CDBZqManager* GetDBZqManager() const = 0;
    // Reads the database's parameters record again from its structure; a database that keeps no
    // record has nothing to read.
    virtual void ReloadParam() {}

    // --- Tables. Numbers run from 1 to the last table number; deleted tables keep their number.
    virtual int16_t GetLastTableNo() const = 0;
    // Null for a number out of range or a deleted table.
    virtual VDBZqTableProxy* GetCritHandle(int16_t table) const = 0;
    // The smallest existing table number above table, 0 when none.
    virtual int16_t GetNextTableNo(int16_t table) const = 0;
    // A stamp that changes whenever a table is added, deleted or replaced and that no other
    // database of the process gives; 0 for a database that keeps none (then nothing found by
    // number may be kept).
    virtual uint32_t GetTablesStamp() { return 0; }

    // --- Settings
    virtual bool AreMultiLevelTransactionsAllowed() const = 0;
    // A boolean setting of the database ("query_by_formula_on_server", "query_by_formula_uses_joins"),
    // false when unset.
    virtual bool GetBoolSetting(const qov::VString& name) const = 0;
    virtual bool IsRemote() const = 0;
    // The resource container of the structure, where its users and groups are kept; none when the
    // database keeps no resources.
    virtual CPseudoResContainer* GetStructureResources() const { return nullptr; }
    // The groups its SQL access settings give read-only, read-write and all access; false for a
    // database without settings.
    virtual bool GetSQLAccessGroups(qov::sLONG& /*outReadOnly*/, qov::sLONG& /*outReadWrite*/,
                                    qov::sLONG& /*outAll*/) const
    {
        return false;
    }
    // The database-wide lock on users and groups for the current process (a new reference), or
    // null when another process or client holds it. A lock the caller already holds that covers
    // them is given back; the options and window are those of the database's user locks.
    virtual qov::IRefCountable* AcquireUsersAndGroupsLock(qov::IRefCountable* /*inLock*/, uint32_t /*inOptions*/,
                                                          void* /*inWindow*/)
    {
        return nullptr;
    }
    virtual bool WithUnicodeLanguage() const = 0;
    virtual bool TimesInMilliseconds() const = 0;
    // The localizer of the database's texts, none when it has none.
    virtual qov::VLocalizationManager* GetLocalizer() const = 0;

    // --- Components: the databases loaded into this one, numbered from 1. A database loads none
    // until components exist.
    virtual int32_t CountComponents() const { return 0; }
    // The language context of component index for a process (a new reference), none when it
    // cannot be made.
    virtual VDBLanguageContext* CreateComponentLanguageContext(int32_t /*index*/, VDBBaseContext* /*base*/,
                                                               VDBLanguageContext* /*parent*/)
    {
        return nullptr;
    }

    // Component index (from 1; not retained), none outside 1 to CountComponents().
    virtual VZqDatabase* GetComponent(int32_t /*index*/) const { return nullptr; }

    // What code the structure holds: 0 method texts only, 1 compiled code only, 2 both.
    virtual int32_t GetType() const { return 0; }

    // Whether the processes of this database may be traced in the debugger.
    virtual bool IsDebuggerAllowed() const { return true; }

    // --- Runs. The native function registered for a project method name, none when there is none.
    virtual ZqProjectMethodPatch GetProjectMethodPatch(const qov::VString& /*name*/) const { return nullptr; }
    // Whether the database has a project method of that name a process may run.
    virtual bool HasProjectMethod(const qov::VString& /*name*/) { return false; }
    // The language context of the current process in this database, none when it has none.
    virtual VDBLanguageContext* GetProcessLanguageContext() const { return nullptr; }
    // Runs database method number (1 to 16) in the context with the parameters ($0 first, count
    // -1 for none): 0 or the run's error; 0 without running when the database defines none.
    virtual int16_t ExecuteDatabaseMethod(VDBLanguageContext* /*context*/, int16_t /*number*/, int32_t /*count*/,
                                          champvar_template<256>* /*params*/)
    {
        return 0;
    }

    // --- The code of the database, as code descriptors name it. Tables are numbers (0: none). A
    // database that keeps no code answers nothing.
    struct MethodInfo {
        qov::VString* name = nullptr;            // filled when given
        qov::VString* decoratedName = nullptr;   // filled when given
    };
    struct FormInfo {
        int32_t formId = 0;
        int32_t methodId = 0;       // the id of the form's own method
        bool hasTable = false;
        qov::VString* name = nullptr;            // filled when given
        qov::VString* decoratedName = nullptr;   // filled when given
        qov::VString* windowTitle = nullptr;     // filled when given
    };
    // The identifier code descriptors store; empty when the database has none.
    virtual void GetID(qov::VString& outID) const;
    virtual void GetName(qov::VString& outName) const;
    // False for a component loaded into another database.
    virtual bool IsHostDatabase() const { return true; }
    // This database or one of its components whose identifier is id (not retained), null when none.
    virtual VZqDatabase* FindDatabaseWithID(const qov::VString& id);
    // The project method whose id is methodId; false when there is none.
    virtual bool GetMethodInfo(int32_t /*methodId*/, MethodInfo& /*ioInfo*/) const { return false; }
    // The form of table (0: a project form) with id formId, or named formName when formId is 0.
    virtual bool GetFormInfo(int16_t /*table*/, int32_t /*formId*/, const qov::VString& /*formName*/,
                             FormInfo& /*ioInfo*/) const
    {
        return false;
    }
    virtual int32_t GetTriggerMethodID(int16_t /*table*/) const { return 0; }
    // The code id of database method number (1 to 16), 0 when none.
    virtual int32_t GetDatabaseMethodID(int16_t /*number*/) const { return 0; }
    // The tokens of the method whose code id is id (a new reference); none with error 0 when the
    // database keeps no code under that id, none with the error when they cannot be read.
    virtual VZqTokens* LoadTokens(int32_t /*id*/, int16_t* error)
    {
        *error = 0;
        return nullptr;
    }
    // Whether the structure object of that resource type and id may be edited.
    virtual bool IsObjectEditable(qov::OsType /*type*/, int32_t /*id*/) const { return false; }
    // The file that keeps the user's saved geometry of a form of a table (null: a project form), a
    // new reference to a file that need not exist yet; null when the database keeps no geometry.
    virtual qov::VFile* RetainUserGeometryFileForForm(VDBZqTableProxy* /*table*/, const qov::VString& /*formName*/)
    {
        return nullptr;
    }
    // The name of a table; decorated, in brackets. False for no table.
    virtual bool GetTableName(int16_t /*table*/, bool /*decorated*/, qov::VString& /*outName*/) const { return false; }

    // --- Signal mails: named mail boxes through which parts of the program send value bags to
    // whoever listens for this database. A mail is made once and never replaced; posting a bag
    // triggers the mail named by its "kind" (the empty name without one), when there is one.
    using SignalMail = qov::VSignalT<VZqDatabase*, qov::VRefPtr<qov::VValueBag>>;
    SignalMail* CreateSignalMail(const qov::VString& name);
    SignalMail* GetSignalMail(const qov::VString& name) const;
    void PostSignalMail(qov::VValueBag* bag);

protected:
    ~VZqDatabase() override;

private:
    qov::VCriticalSection fStructureLock;
    mutable std::mutex fMailsLock;
    std::map<qov::VString, std::unique_ptr<SignalMail>> fMails;
};
