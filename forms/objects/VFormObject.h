// The objects of a loaded form. A form context builds one object per object of its description
// when it loads the form (a subform object for the kind "subform") and keeps them in a list, by
// which the language finds them by name.
#pragma once

#include <vector>

#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
class VFormContext;
class VZqDatabase;
class VZqPointer;

class VFormObject : public qov::VObject, public qov::IRefCountable {
public:
    // An object of the form context (not held) made from its record in the form's description;
    // its Self pointer is read in the language context the form runs in (none: no pointer).
    VFormObject(VFormContext* form, const VZqFormDescription::Object& record, VZqDatabase* database,
                VDBLanguageContext* context);

    const qov::VString& GetName() const { return fRecord.fName; }
    void GetName(qov::VString& outName) const { outName = fRecord.fName; }
    VFormContext* GetFormContext() const { return fForm; }
    const VZqFormDescription::Object& GetObjectRecord() const { return fRecord; }
    VZqDatabase* GetDatabase() const { return fDatabase; }
    // A pointer to the object's variable or field (a new reference); null for an object without a
    // variable, or a variable that does not read as one.
    VZqPointer* RetainSelfPointer() const;
    // Whether the object is a subform object (see VFormObject_Subform).
    virtual bool IsSubform() const { return false; }

private:
    VFormContext* fForm;
    VZqFormDescription::Object fRecord;
    VZqDatabase* fDatabase;
    VDBLanguageContext* fLanguageContext;
};

// A subform object: it shows a form of its own in a form context the parent form opens when it
// loads and closes with it.
class VFormObject_Subform : public VFormObject {
public:
    using VFormObject::VFormObject;
    bool IsSubform() const override { return true; }
    // The form context shown in the object, null when it shows none.
    VFormContext* GetSubForm() const { return fSubForm; }
    // The parent form sets it when it opens the form shown, and clears it before closing it.
    void SetSubForm(VFormContext* form) { fSubForm = form; }

private:
    VFormContext* fSubForm = nullptr;   // owned by the parent form context
};

// The objects of one loaded form, in the order of its description.
class VFormObjectList {
public:
    // Takes the caller's reference.
    void Add(VFormObject* object) { fObjects.emplace_back(object, qov::VRefPtr<VFormObject>::AdoptTag{}); }
    void Clear() { fObjects.clear(); }
    const std::vector<qov::VRefPtr<VFormObject>>& GetObjects() const { return fObjects; }
    // The object of that name (names are unique in a form), null when none.
    VFormObject* Find(const qov::VString& name) const;

private:
    std::vector<qov::VRefPtr<VFormObject>> fObjects;
};

// Designates the form object of a name in whatever form it is looked up.
class VFormObjectRef {
public:
    explicit VFormObjectRef(const qov::VString& name) : fName(name) {}
    const qov::VString& GetName() const { return fName; }
    // The object designated among the objects of a form, null when the form has none of that name.
    VFormObject* Resolve(const VFormObjectList& objects) const { return objects.Find(fName); }

private:
    qov::VString fName;
};
