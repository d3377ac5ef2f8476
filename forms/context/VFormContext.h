// A form loaded on its database: the form the language names, its description and virtual size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class VDBLanguageContext;
class VDBTableContext;
class VDBZqTableProxy;
class VFormGeometry;
class VZqDatabase;
#include "forms/description/VZqFormDescription.h"
#include "forms/objects/VFormObject.h"
class VZqLocalizationManager;

// A form as the language names it: a table's form, or a project form (table 0).
struct VCurrentForm {
    int16_t fTable = 0;
    qov::VString fName;
};

class VFormContext : public qov::VObject {
public:
    // Forms are the form resources ('FOZq', the description's JSON text) of the container, found
    // by the id the database's form list gives, else by the resource's name; the database (null for the program's own dialog forms) keeps the user's
    // saved geometry; the localizer (the database's, retained; null for none) localizes the form's
    // static texts. The database and the container are not owned.
    static constexpr qov::OsType kFormResourceType = qov::FourCC("FOZq");

    VFormContext(VZqDatabase* database, CPseudoResContainer* forms, VZqLocalizationManager* localizer = nullptr);
    // A form of the database run in a process's language context, on a table (null for a project
    // form): its forms are the database's structure resources.
    VFormContext(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table);
    ~VFormContext() override;
    VFormContext(const VFormContext&) = delete;
    VFormContext& operator=(const VFormContext&) = delete;

    // Loads the named form; false (nothing loaded) when there is no such form or it does not read.
    bool LoadForm(const VCurrentForm& form);
    // Takes a description loaded elsewhere (retained) when nothing is loaded yet: the program's own
    // dialog forms. False without a description.
    bool LoadDetachedForm(VZqFormDescription* description);
    bool IsLoaded() const { return fDescription != nullptr; }
    // The objects of the loaded form, and the one of that name (null when none). A subform object
    // shows its detail form in a form context of its own, opened when this form loads (unless a
    // form it is nested in already shows that form) and closed with it.
    const VFormObjectList& GetObjects() const { return fObjects; }
    VFormObject* FindObjectByName(const qov::VString& name) const { return fObjects.Find(name); }
    // The form context of the subform object this form is shown in (null for a form of its own),
    // and that object.
    VFormContext* GetParent() const { return fParent; }
    VFormObject_Subform* GetHostObject() const { return fHostObject; }
    const VCurrentForm& GetForm() const { return fForm; }
    VZqFormDescription* GetDescription() const { return fDescription; }   // null before a load
    VZqDatabase* GetDatabase() const { return fDatabase; }
    VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
    VDBZqTableProxy* GetTable() const { return fTable; }
    // The table's context: the one given, else the table's in the language context's base
    // context; null for a project form.
    VDBTableContext* GetTableContext() const;
    void SetTableContext(VDBTableContext* table) { fTableContext = table; }
    // The process that built the context.
    int32_t GetCreatingProcess() const { return fCreatingProcess; }
    int32_t GetCurrentPage() const { return fCurrentPage; }
    void SelectPage(int32_t page) { fCurrentPage = page; }

    // The geometry the form's window opens with (retained; null drops it).
    void SetInitialGeometry(VFormGeometry* geometry);
    VFormGeometry* GetInitialGeometry() const { return fInitialGeometry; }

    // The On Timer period in ticks (0 none, -1 at every idle pass) and the tick it last ran at.
    void SetTimer(int32_t period, uint32_t lastTick)
    {
        fTimerPeriod = period;
        fLastTimerTick = lastTick;
    }
    int32_t GetTimerPeriod() const { return fTimerPeriod; }
    uint32_t GetLastTimerTick() const { return fLastTimerTick; }
    // Whether an On Timer event is due at that tick for a form that takes it: always for period
    // -1, never for 0, else once more than the period has passed since the last one (either way
    // round, so a wrapped tick count still counts).
    bool NeedsTimer(uint32_t now) const;
    // The same at the current tick; when due, the current tick becomes the last one.
    bool NeedsTimerAndSetLast();

    // --- Methods. A form event reaches the form's method when the form's event set holds it and
    // an object's method when the object's set does; event 13 (double click) reaches a method whose
    // set lacks it as event 4 (click) when the set holds 4; events outside 1 to 59 always pass.
    // The event the method receives (0 for none).
    static int32_t IsScriptOk(uint64_t events, int32_t event);
    // The id of the form's own stored method (the form list's), 0 for none; a method the
    // description names serves when there is none.
    void SetFormMethodID(int32_t id) { fFormMethodID = id; }
    int32_t GetFormMethodID() const { return fFormMethodID; }
    bool HasFormMethod() const;
    // The form or one of its objects has a method.
    bool HasMethods() const;
    // Runs the form's method for the event in the form's language context; 0, or the result of
    // the run (a non-zero result ends the cycle). 0 without a method or a language context.
    int16_t ExecuteFormMethod(int32_t event);
    // Runs the object's method for the event it receives; 0 when it has none.
    int16_t ExecuteObjectMethod(const VZqFormDescription::Object& object, int32_t event);
    // Runs one event on the whole form: the methods of the objects that take it, in order, then the
    // form's method; nothing when the form's event set lacks the event. Stops at the first
    // non-zero result, which it answers.
    int16_t ExecuteCycle(int32_t event);
    // Runs a project method of the form's database by name for the event; 0, or the result.
    int16_t ExecuteProjectMethodForEvent(const qov::VString& name, int32_t event);

    // The size the form's objects take, 0 by 0 before a load.
    void ComputeFormVirtualSize(int32_t& outWidth, int32_t& outHeight) const;
    // A static text of the form as the user reads it: ":list,item" and ":xliff:key" texts localized
    // (with the running process's language context); other texts, and texts the localizer does
    // not know, as they are.
    qov::VString LocalizeText(const qov::VString& text) const;

private:
    VZqDatabase* fDatabase;
    VDBLanguageContext* fLanguageContext = nullptr;
    VDBZqTableProxy* fTable = nullptr;
    VDBTableContext* fTableContext = nullptr;   // not retained: the process's
    CPseudoResContainer* fForms;
    VZqLocalizationManager* fLocalizer;            // retained
    VCurrentForm fForm;
    VZqFormDescription* fDescription = nullptr;   // retained
    VFormGeometry* fInitialGeometry = nullptr;    // retained
    int32_t fCreatingProcess;
    int32_t fCurrentPage = 0;                     // 1 once loaded
    int32_t fTimerPeriod = 0;
    uint32_t fLastTimerTick = 0;
    int32_t fFormMethodID = 0;
    VFormObjectList fObjects;
    std::vector<std::unique_ptr<VFormContext>> fSubForms;
    VFormContext* fParent = nullptr;
    VFormObject_Subform* fHostObject = nullptr;

    // Builds the objects of the loaded form and opens the forms its subforms show.
    void _BuildObjects();
    // Closes the subforms' forms and lets the objects go.
    void _ReleaseObjects();
};
