// The description of a form, read from its JSON text:
//
//   { "name": "Confirm", "windowSizingX": "fixed", "windowSizingY": "variable",
//     "objects": [ { "name": "bOK", "kind": "button", "variable": "bOK", "action": "accept",
//                    "default": true, "title": "OK" }, ... ] }
//
// "windowSizingX"/"windowSizingY" are "fixed" or "variable" (the default). An object's "action" is
// "accept", "cancel" or absent; "default" marks the button that answers the form when nothing else
// does. Object names are unique within a form; an object without a variable holds no value.
//
// The form header, read when a window opens for the form (every key optional):
//   "title" the window title; "windowMinHeight", "windowMaxHeight" (16-bit, default 0 and 32767);
//   "memorizeGeometry", "textured", "toolbarButton" (booleans); "geometryStamp" (32-bit);
//   "formType" (1 a detail form, the default; 2 a list form); "headerMarker" and "detailMarker"
//   (positions in points of the list form's header and detail areas).
// An object's "rect" is [left, top, right, bottom] in the form's coordinates; "sizingX" ("move" or
// "grow") and "sizingY" say how it follows its window's size changes.
//
// Methods: the form and each object may name a project method in "method" and the events it
// receives in "events", an array of event names ("onLoad", "onClick" ...) and numbers (1 to 59);
// bit n of the event set stands for event n. A form without an "events" array receives On Load,
// On Validate, On Activate, On Deactivate, On Losing Focus, On Getting Focus and On Timer; an
// object without one receives none. A form's own method may also be stored with the form (the
// form list gives its id); a "method" key names the project method that serves instead.
//
// A subform object ("kind": "subform") names in "detailForm" the project form it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
namespace qov {
class VJSONObject;
}

class VZqFormDescription : public qov::VObject, public qov::IRefCountable {
public:
    enum EAction { kNoAction = 0, kAccept = 1, kCancel = 2 };
    enum : uint8_t { kMoveX = 1, kGrowX = 2, kMoveY = 4, kGrowY = 8 };

    // A set of form events: bit n stands for event n (1 to 59).
    using EventSet = uint64_t;
    // The events of a form that names none.
    static constexpr EventSet kDefaultFormEvents = 0x0800D80A;

    struct Object {
        qov::VString fName;
        qov::VString fKind;
        qov::VString fVariable;
        qov::VString fTitle;   // a button's or check box's title, empty when none
        EAction fAction = kNoAction;
        bool fDefault = false;
        int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
        // How the object follows a size change of its window: kMoveX/kGrowX, kMoveY/kGrowY.
        uint8_t fResize = 0;
        qov::VString fMethod;   // the project method the object runs, empty for none
        EventSet fEvents = 0;
        qov::VString fDetailForm;   // a subform's: the project form it shows, empty for none
        qov::VString fRadioGroup;   // a radio button's group, empty for none
    };

    struct Header {
        qov::VString fTitle;
        int16_t fMinHeight = 0;
        int16_t fMaxHeight = 32767;
        bool fMemorizeGeometry = false;
        bool fTextured = false;
        bool fToolbarButton = false;
        int32_t fGeometryStamp = 0;
        int16_t fFormType = 1;
        int16_t fHeaderMarker = 0;
        int16_t fDetailMarker = 0;
    };

    // A description from its JSON text (a new reference), null with outError set for text that is
    // no JSON object, an object without a name, or a name used twice.
    static VZqFormDescription* FromJSON(const qov::VString& inText, qov::VString* outError = nullptr);
    // The form stored as a resource of that type and id (JSON text), null when none or unreadable.
    static VZqFormDescription* FromResource(CPseudoResContainer& inContainer, qov::OsType inType, qov::sLONG inID,
                                            qov::VString* outError = nullptr);

    // Adds the events of the object's "events" array to the set (unknown names and numbers outside
    // 1 to 59 are left out); false, the set unchanged, when "events" is no array.
    static bool GetScriptFlags(const qov::VJSONObject& inObject, EventSet& ioEvents);
    // The number of an event name (0 for none) and the name of an event number (empty for none).
    static int32_t GetEventNumber(const qov::VString& inName);
    static qov::VString GetEventName(int32_t inEvent);
    static bool HasEvent(EventSet inEvents, int32_t inEvent)
    {
        return inEvent >= 1 && inEvent <= 63 && (inEvents & (EventSet(1) << inEvent)) != 0;
    }

    const qov::VString& GetName() const { return fName; }
    // The form's method reference ("method"), empty for none, and its events.
    const qov::VString& GetMethod() const { return fMethod; }
    EventSet GetEvents() const { return fEvents; }
    bool IsFixedWidth() const { return fFixedWidth; }
    bool IsFixedHeight() const { return fFixedHeight; }
    // Resizable in either direction: one of the two sizing flags is clear.
    bool IsResizable() const { return !fFixedWidth || !fFixedHeight; }
    const Header& GetHeader() const { return fHeader; }
    const std::vector<Object>& GetObjects() const { return fObjects; }
    // The extent of the form's objects: the largest right and bottom edges (0 without objects).
    void ComputeVirtualSize(int32_t& outWidth, int32_t& outHeight) const;
    const Object* FindObject(const qov::VString& inName) const;
    // The button marked as default, else the first accepting object, else null.
    const Object* GetDefaultButton() const;

private:
    VZqFormDescription() = default;

    qov::VString fName;
    qov::VString fMethod;
    EventSet fEvents = kDefaultFormEvents;
    bool fFixedWidth = false;
    bool fFixedHeight = false;
    Header fHeader;
    std::vector<Object> fObjects;
};
