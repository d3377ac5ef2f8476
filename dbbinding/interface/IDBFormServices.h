// What the language reaches of forms: the objects of a form context by name, the form shown in a
// subform object, and the Self pointer and name of an object. The forms, above the language, install the
// services when the program loads; without them the language sees no form object.
#pragma once

#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
class VFormContext;
class VFormObject;
class VZqPointer;

class IDBFormServices {
public:
    virtual ~IDBFormServices() = default;
    // The object of that name in the form context, or null.
    virtual VFormObject* FindObjectByName(VFormContext* form, const qov::VString& name) = 0;
    // The form context shown in a subform object; null for any other object, or a subform that
    // shows no form.
    virtual VFormContext* GetSubForm(VFormObject* object) = 0;
    // A pointer to the object's variable or field (a new reference), null when it has none.
    virtual VZqPointer* RetainSelfPointer(VFormObject* object) = 0;
    // The object's name (empty for none).
    virtual qov::VString GetObjectName(VFormObject* object) = 0;

    static void Set(IDBFormServices* services);
    static IDBFormServices* Get();
};

// Makes a form the current form context of a process for the scope, then puts the previous one
// back.
class StCurrentFormContext {
public:
    StCurrentFormContext(VDBLanguageContext* context, VFormContext* form);
    ~StCurrentFormContext();
    StCurrentFormContext(const StCurrentFormContext&) = delete;
    StCurrentFormContext& operator=(const StCurrentFormContext&) = delete;

private:
    VDBLanguageContext* fContext;
    VFormContext* fPrevious = nullptr;
};
