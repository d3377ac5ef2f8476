// The description of a form, read from its JSON text:
//
//   { "name": "Confirm", "windowSizingX": "fixed", "windowSizingY": "variable",
//     "objects": [ { "name": "bOK", "kind": "button", "variable": "bOK", "action": "accept",
//                    "default": true }, ... ] }
//
// "windowSizingX"/"windowSizingY" are "fixed" or "variable" (the default). An object's "action" is
// "accept", "cancel" or absent; "default" marks the button that answers the form when nothing else
// does. Object names are unique within a form; an object without a variable holds no value.
#pragma once

#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;

class VZqFormDescription : public qov::VObject, public qov::IRefCountable {
public:
    enum EAction { kNoAction = 0, kAccept = 1, kCancel = 2 };

    struct Object {
        qov::VString fName;
        qov::VString fKind;
        qov::VString fVariable;
        EAction fAction = kNoAction;
        bool fDefault = false;
    };

    // A description from its JSON text (a new reference), null with outError set for text that is
    // no JSON object, an object without a name, or a name used twice.
    static VZqFormDescription* FromJSON(const qov::VString& inText, qov::VString* outError = nullptr);
    // The form stored as a resource of that type and id (JSON text), null when none or unreadable.
    static VZqFormDescription* FromResource(CPseudoResContainer& inContainer, qov::OsType inType, qov::sLONG inID,
                                            qov::VString* outError = nullptr);

    const qov::VString& GetName() const { return fName; }
    bool IsFixedWidth() const { return fFixedWidth; }
    bool IsFixedHeight() const { return fFixedHeight; }
    // Resizable in either direction: one of the two sizing flags is clear.
    bool IsResizable() const { return !fFixedWidth || !fFixedHeight; }
    const std::vector<Object>& GetObjects() const { return fObjects; }
    const Object* FindObject(const qov::VString& inName) const;
    // The button marked as default, else the first accepting object, else null.
    const Object* GetDefaultButton() const;

private:
    VZqFormDescription() = default;

    qov::VString fName;
    bool fFixedWidth = false;
    bool fFixedHeight = false;
    std::vector<Object> fObjects;
};
