// Internal dialogs: a form of the internal dialog database shown in a window of the current
// process, run modally with an event procedure or registered as a palette whose events go to a
// callback. Callers exchange values with the dialog through its variables and act on its objects
// by name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "forms/context/saisierec.h"
#include "language/text/DateRecord.h"
#include "language/values/LanguageValue.h"
#include "platform/carbon/QuickDrawTypes.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class VPicture;
class VPreferences;
class VWindow;
}
class DialZqRec;
class VZqEvent;

// The procedure of a modal run or event step: (record, event or null, name of the object touched,
// form event code, dirty); its result is the procedure's own.
using DialZqEventProc = std::function<int32_t(DialZqRec*, const void*, const qov::VString&, int32_t, bool)>;
// The procedure of a palette: (record, event or null for idle) → consumed.
using DialZqPaletteProc = std::function<bool(DialZqRec*, const void*)>;

// Where a dialog opens when it has no saved bounds: alignment 7 on an axis centres it (vertically
// a third of the way down); a default size of 0 takes the form's natural size.
struct DialZqPlacement {
    int16_t fAlignX = 7, fAlignY = 7;
    int16_t fOffsetX = 0, fOffsetY = 0;
    int16_t fDefaultWidth = 0, fDefaultHeight = 0;
    int16_t fMinWidth = 0, fMinHeight = 0;
};

class DialZqRec : public qov::VObject, public IZqDialogDelegate, public IZqDialRecord {
public:
    DialZqRec();
    ~DialZqRec() override;

    // The data-entry context of the record's form (owned): it takes the form and the window once
    // they exist, runs the event procedure's cycles and serves the record's timer.
    saisierec* fZ = nullptr;
    // Raised when the form ends.
    int32_t fCloseCounter = 0;

    // The form context: the dialog that runs the loaded form; null until a form is loaded.
    VZqDialog* fForm = nullptr;   // retained
    DialZqPaletteProc fPaletteProc;
    void* fPluginProc = nullptr;
    DialZqRec* fNextPalette = nullptr;
    DialZqRec* fPreviousPalette = nullptr;
    void* fOwner = nullptr;
    DialZqEventProc fEventProc;
    const void* fCurrentEvent = nullptr;
    int16_t fKind = 0;
    bool fClosed = true;
    bool fHandlesMenus = true;
    bool fMenuBarPushed = false;
    int16_t fMarkDepth = 0;
    qov::VString fFormName;
    qov::VWindow* fParentWindow = nullptr;   // not retained
    bool fKeepsFormGeometry = false;
    int32_t fChangeCounter = 0;

    // What the window was made with, after the dialog kind's translation.
    int32_t fWindowType = 0;
    int32_t fWindowLevel = 0;
    uint32_t fWindowOptions = 0;
    int32_t fRefCon = 0;
    int32_t fPageToOpen = 1;
    int32_t fRedisplays = 0;           // how often the form's values were shown again
    qov::VString fLastTouched;         // the object the last event touched

    qov::VWindow* GetWindow() const { return fForm != nullptr ? fForm->GetWindow() : nullptr; }

    // IZqDialogDelegate
    void DoUserAction(VZqDialog*, const qov::VString& inObject, const qov::VString& inAction) override;

    // IZqDialRecord
    bool HasEventProc() const override { return bool(fEventProc); }
    int32_t CallEventProc(const void* inEvent, const qov::VString& inVariable, int32_t inFormEvent, bool inDirty) override;
    const void* GetCurrentEvent() const override { return fCurrentEvent; }
    void SetCurrentEvent(const void* inEvent) override { fCurrentEvent = inEvent; }
    bool CallPaletteProc(const void* inEvent) override;
    bool IsPalette() const override;
    void IncrementCloseCounter() override { ++fCloseCounter; }
};

// The application's stack of menu bar states of the current process: a modal dialog pushes one
// (disabling the menus when it does not handle menus itself) and pops it when it ends. Installed by
// the application; without it the menus are left alone.
void SetDialZqMenuBarStates(void (*inPush)(bool inDisable), void (*inPop)());

// Where the dialogs' bounds are saved, by form name, for the current user (the source or what it
// gives is null: nothing is saved).
void SetDialZqPreferences(std::function<qov::VPreferences*()> inSource);

// --- Creation and opening
DialZqRec* NewEmptyDialZq();
// A record for the dialog database that holds the form; null when none holds it.
DialZqRec* NewEmptyDialZqForComponent(const char* inFormName);
// Loads the form and opens it in a new window (or the record's window); rect empty asks for the
// default bounds. Null without a record when the form does not exist; a record whose form does not
// load is returned without a window.
DialZqRec* NewDialZqStrWithTitle(const qov::VString& inFormName, const qov::VString& inTitle, const qov::VRect& inRect,
                                 int16_t inKind, int16_t inWindowType, uint32_t inWindowFlags,
                                 const DialZqPlacement* inPlacement, DialZqRec* ioRecord, bool inHidden, int32_t inLevel);
DialZqRec* NewDialZqstr(const qov::VString& inFormName, const qov::VRect& inRect, int16_t inKind, int16_t inWindowType,
                        uint32_t inWindowFlags, DialZqRec* ioRecord, bool inHidden, const DialZqPlacement* inPlacement,
                        int32_t inLevel);
// The window type, minimum level, option bits and reference value a dialog kind gives a window.
void TranslateDialZqWindow(int16_t inKind, int16_t& ioWindowType, int32_t& ioLevel, uint32_t& ioOptions,
                           int32_t& outRefCon, bool& ioKeepsTitle);

// --- Running
// Runs the dialog until something changes or it ends: the name of the object that changed, or
// "+++" when the window was resized; the result tells whether the dialog ended.
bool ModalDialZqWithProcPtr(DialZqRec* inRecord, qov::VString& outObjectName, bool& outCancelled,
                            DialZqEventProc inEventProc = nullptr);
// One event (null: an idle pass) for the dialog; whether it was handled.
bool DialZqEventComplet(DialZqRec* inRecord, const void* inEvent, qov::VString& outObjectName, bool& outTouched,
                        DialZqEventProc inEventProc = nullptr);

// --- Palettes
void AddDialZqPalette(DialZqRec* inRecord, DialZqPaletteProc inProc);
void DelDialZqPalette(DialZqRec* inRecord);
bool FindDialZqPalette(const DialZqRec* inRecord);
DialZqRec* FindDialZqPalette(const qov::VWindow* inWindow);
bool DialZqCallZqEventProc(DialZqRec* inRecord, const void* inEvent);
// Offers an event to the palette whose window the event goes to: whether its procedure consumed
// it (false when the window is no palette's). The process event loops call it once a palette exists.
bool EventDialZqPalette(VZqEvent* inEvent);
void IdleDialZqPalettes();
// Runs the current process's events until none of its modeless dialogs without a close box is
// left, then closes the others (CloseAutoCloseModelessDialogs, forced); its answer.
bool WaitForModelessDialogs();

// --- Closing
void DeinitDialZq(DialZqRec* inRecord);
void CloseDialZqWindow(DialZqRec* inRecord);
void CloseDialZq(DialZqRec* inRecord, bool inKeepWindow);

// --- Window and geometry
DialZqRec* DialZqFromWindow(const qov::VWindow* inWindow);
// The saved bounds of the record's form; false when none.
bool DialZqGetDefaultWindowBounds(DialZqRec* inRecord, qov::VRect& outBounds);
void DialZqGetDefaultWindowBoundsFromPlacement(DialZqRec* inRecord, const DialZqPlacement& inPlacement,
                                               qov::VRect& outBounds);
void CalculDialZqWindowRect(DialZqRec* inRecord, int32_t& outWidth, int32_t& outHeight);
void DialZqSavePos(DialZqRec* inRecord);
// Applies the window's current size to the dialog's form, unless the dialog is closed.
void DialZqCheckWindowSize(DialZqRec* inRecord);

// --- Variables: the process variables of the dialog's language context (a dialog without one
// keeps its plain values itself and has no arrays, dates, pictures or binary objects).
long DialZqGetLong(DialZqRec* inRecord, const char* inName);
void DialZqSetLong(DialZqRec* inRecord, const char* inName, long inValue);
double DialZqGetReal(DialZqRec* inRecord, const char* inName);
void DialZqSetReal(DialZqRec* inRecord, const char* inName, double inValue);
void DialZqGetString(DialZqRec* inRecord, const char* inName, qov::VString& outText);
void DialZqSetString(DialZqRec* inRecord, const char* inName, const qov::VString& inText);
// A time of day, in seconds.
long DialZqGetTime(DialZqRec* inRecord, const char* inName);
void DialZqSetTime(DialZqRec* inRecord, const char* inName, long inSeconds);
// The same as length-prefixed legacy strings (outStr: a 256-byte buffer).
void DialZqGetStr(DialZqRec* inRecord, const char* inName, uint8_t* outStr);
void DialZqSetStr(DialZqRec* inRecord, const char* inName, const uint8_t* inStr);
bool DialZqGetEnable(DialZqRec* inRecord, const char* inName);
void DialZqSetEnable(DialZqRec* inRecord, const char* inName, bool inEnabled);
long DialZqGetArrayCurrentIndex(DialZqRec* inRecord, const char* inName);
void DialZqGetDate(DialZqRec* inRecord, const char* inName, datum& outDate);
void DialZqSetDate(DialZqRec* inRecord, const char* inName, const datum& inDate);
// A null picture sets the empty picture.
void DialZqSetPict(DialZqRec* inRecord, const char* inName, const qov::VPicture* inPicture);
// A new legacy handle owned by the caller; null when the variable holds no binary object.
Handle DialZqGetBlob(DialZqRec* inRecord, const char* inName);
void DialZqSetBlob(DialZqRec* inRecord, const char* inName, Handle inBlob);
// A copy of the variable's value that the caller disposes of; kind 5 when there is no such variable.
void DialZqGetVar(DialZqRec* inRecord, const char* inName, champvar& outValue);
// With inCopy the variable takes a copy of the value (converted to its kind when it has one);
// without, it takes the value over, whatever its kind.
void DialZqSetVar(DialZqRec* inRecord, const char* inName, champvar& ioValue, bool inCopy);

// --- Arrays, of the language's kinds (14 real, 16 long, 17 date, 18 text, 19 picture, 21 legacy
// string, 22 boolean, 34 Unicode text)
void DialZqNewArrayString(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayUnicode(DialZqRec* inRecord, const char* inName);
// Legacy strings of at most 255 bytes, or of the given length (1 to 255).
void DialZqNewArrayStr(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayStrFix(DialZqRec* inRecord, const char* inName, int16_t inLength);
void DialZqNewArrayLong(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayReal(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayBoolean(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayDate(DialZqRec* inRecord, const char* inName);
void DialZqNewArrayPict(DialZqRec* inRecord, const char* inName);
// A valid index (from 1) sets that element; any other appends.
void DialZqSetArrayString(DialZqRec* inRecord, const char* inName, long inIndex, const qov::VString& inText);
// A length-prefixed legacy string, cut to the length of a legacy string array.
void DialZqSetArrayStr(DialZqRec* inRecord, const char* inName, long inIndex, const uint8_t* inStr);
void DialZqSetArrayLong(DialZqRec* inRecord, const char* inName, long inIndex, long inValue);
void DialZqSetArrayReal(DialZqRec* inRecord, const char* inName, long inIndex, double inValue);
void DialZqSetArrayPict(DialZqRec* inRecord, const char* inName, long inIndex, const qov::VPicture* inPicture);
// Only for a date array (the boolean member: a boolean array): an index below 0 or beyond the last element
// appends, any other (0 included) sets that element.
void DialZqSetArrayDate(DialZqRec* inRecord, const char* inName, long inIndex, const datum& inDate);
void DialZqSetArrayBoolean(DialZqRec* inRecord, const char* inName, long inIndex, bool inValue);
void DialZqGetArrayString(DialZqRec* inRecord, const char* inName, long inIndex, qov::VString& outText);
// Makes the variable a text array of the strings of list inListID, in order: the application's
// localized texts (with its legacy lists behind them), or the dialog database's.
void DialZqSetArrayTextFromStrList(DialZqRec* inRecord, const char* inName, int16_t inListID, bool inFromApplication);
long DialZqCountArray(DialZqRec* inRecord, const char* inName);
void DialZqDeleteArrayElems(DialZqRec* inRecord, const char* inName, long inFrom, long inCount);

// --- Objects
void DialZqShowHideVar(DialZqRec* inRecord, const char* inName, bool inShow);
void DialZqShowHideObj(DialZqRec* inRecord, const char* inName, bool inShow);
// Whether the user may type into the objects that show the variable.
void DialZqSetEnterable(DialZqRec* inRecord, const char* inName, bool inEnterable);
// The least (inIsMinimum) or greatest number the entry areas showing the variable take.
void DialZqSetMinMaxLimit(DialZqRec* inRecord, const char* inName, double inLimit, bool inIsMinimum);
// The display format of the objects that show the variable, in the text form of the number and
// text format language, length-prefixed in the legacy code page (empty: none).
void DialZqSetDisplayFormat(DialZqRec* inRecord, const char* inName, const uint8_t* inFormat);
// The form's object of that name, null when none.
const VZqFormDescription::Object* DialZqGetObjectByName(DialZqRec* inRecord, const char* inName);
// The text typed into the focused object (empty for one that takes no text); an empty text and
// false when no object has the focus. The second form: a new legacy text handle for the caller.
bool DialZqGetEditedText(DialZqRec* inRecord, qov::VString& outText);
Handle DialZqGetEditedText(DialZqRec* inRecord);
void DialZqSetObjectTitle(DialZqRec* inRecord, const char* inName, bool inByVariable, const qov::VString& inTitle);
// The form's rectangle of the object of that name, or of the object that shows the variable; all
// zeros when there is none.
void DialZqGetObjRect(DialZqRec* inRecord, const char* inName, Rect& outRect);
void DialZqGetVarRect(DialZqRec* inRecord, const char* inName, Rect& outRect);
// Moves the objects named as the one that shows the variable to the rectangle, and shows them there.
void DialZqSetVarRect(DialZqRec* inRecord, const char* inName, const Rect& inRect);

// --- Form level
void DialZqMarkVar(DialZqRec* inRecord);
void DialZqRestoreVar(DialZqRec* inRecord);
void DialZqRestoreVarMinUpd(DialZqRec* inRecord);
// Before the dialog is shown: the page it opens on; while shown: the page it goes to once the
// running cycles end.
void DialZqGotoPage(DialZqRec* inRecord, int32_t inPage);
// While the dialog is shown, the object that shows the variable takes the focus (once the
// running cycles end).
void DialZqGotoVar(DialZqRec* inRecord, const char* inName);
// Runs the form's On Outside Call cycle (the event procedure hears form event 10).
void DialZqStartCycle(DialZqRec* inRecord);
// The name of the object that had the focus when the form's last event cycle began,
// length-prefixed in the legacy code page (outName: 32 bytes; empty when none).
void DialZqGetLastObject(DialZqRec* inRecord, uint8_t* outName);
void DialZqStopEditInList(DialZqRec* inRecord);
// The page shown; before the dialog opens, the page it will open on.
int32_t DialZqGetCurrentPage(DialZqRec* inRecord);
void DialZqStartTimer(DialZqRec* inRecord, long inPeriod, uint32_t inStart);
// Whether a length-prefixed name is the C name (case and diacritics ignored).
bool VarSelected(const qov::VString& inName, const char* inCName);
