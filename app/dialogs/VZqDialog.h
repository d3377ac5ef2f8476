// Dialogs of the program: a form shown in a window of the window system, run modal (the owner
// waits in RunEventLoop) or modeless (the window's events reach it through the palette list), with
// named variables, timers, plug-in areas and a delegate that follows and steers the dialog.
//
// Without a screen the modal driver answers the dialog from the headless answer queue, which a
// test or a script fills with object names ("name=text" types the text into that object's
// variable first), else with the form's default button; every answer is written to the window
// system's transcript.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "forms/context/saisierec.h"
#include "forms/description/VFormObject_ThermoRuler.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

class CPseudoResContainer;
class VDBLanguageContext;
class VZqDialog;

// What a dialog tells its delegate. Each operation receives the dialog first; the boolean ones
// answer whether they handled the request (for the two end checks: whether the end may proceed).
class IZqDialogDelegate {
public:
    virtual ~IZqDialogDelegate() = default;

    virtual void DoDialogLoaded(VZqDialog*) {}
    virtual void DoDialogWillShow(VZqDialog*) {}
    virtual void DoDialogWillClose(VZqDialog*) {}
    virtual void DoDialogClosed(VZqDialog*) {}
    // The dialog is being destroyed; the delegate may delete itself here.
    virtual void DoDialogDestroyed(VZqDialog*) {}
    virtual void DoDialogActivated(VZqDialog*) {}
    virtual void DoDialogDeactivated(VZqDialog*) {}
    virtual void DoDialogOutsideCall(VZqDialog*) {}
    virtual void DoDialogResized(VZqDialog*) {}
    virtual bool DoDialogMenuCommand(VZqDialog*, long /*menu*/, long /*item*/) { return false; }
    virtual bool DoDialogCanCancel(VZqDialog*) { return true; }
    virtual bool DoDialogCanValidate(VZqDialog*) { return true; }
    virtual void DoDialogCanceled(VZqDialog*) {}
    virtual void DoDialogValidated(VZqDialog*) {}
    virtual void DoDialogDelegateTimer(VZqDialog*) {}
    virtual void DoDialogTimer(VZqDialog*) {}
    virtual bool DoNeedCallCycleForCloseBox(VZqDialog*) { return false; }
    virtual void DoObjectDataChanged(VZqDialog*, const qov::VString& /*object*/) {}
    // A plug-in area bound with NewPlugIn is initialised; false declines it.
    virtual bool DoCreatePlugIn(VZqDialog*, const qov::VString& /*area*/, int32_t /*key*/) { return false; }
    // The user acted on an object (a click on a button, an answer of the headless queue).
    virtual void DoUserAction(VZqDialog*, const qov::VString& /*object*/, const qov::VString& /*action*/) {}
    virtual void DoUserCloseWindow(VZqDialog*) {}
};

// The dialog's form runs in a data-entry form context of its own: the form's and its objects'
// methods run there for the dialog's events (On Load when the window opens, On Clicked for an
// object the user acts on, On Data Change for a typed value, On Timer, On Close Box, On Unload when
// the dialog closes), and the delegate hears of each cycle after them.
class VZqDialog : public qov::VObject, public qov::IRefCountable, private IZqFormDialog {
public:
    // How Show presents the dialog (see MapWindowKind).
    enum WindowKind : long {
        kDocumentWindow = 0, kModalDialog = 1, kFloatingPalette = 2, kMovableDocument = 3, kProgressWindow = 4,
        kPlainWindow = 5, kSheetWindow = 6,
    };
    enum : uint32_t { kOptionNoFloatingHide = 0x4 };
    enum : int32_t { kPlugInRefused = -2 };
    enum : int32_t { kFormEventOnLoad = 1 };

    // A dialog on the form (one reference for the caller); the form is retained. Null without a form.
    static VZqDialog* Create(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate);
    // A dialog bound to a language context (retained; its GetLanguageContext): its variables are the
    // process variables of that context, and the form's method (its id in the context's database, 0
    // for none) runs in it with the form event On Load (1) when the dialog gets its window.
    static VZqDialog* Create(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate, VDBLanguageContext* inContext,
                             int32_t inFormMethodID);
    // A dialog on the JSON form stored as a resource of that type and id; null when there is none or
    // it does not load.
    static VZqDialog* Create(CPseudoResContainer& inContainer, qov::OsType inType, int32_t inID,
                             IZqDialogDelegate* inDelegate);

    // The forms of the internal dialog database, as named 'FOZq' resources of a container (not
    // owned); null while there are none.
    static void SetInternalDialogForms(CPseudoResContainer* inForms);
    static CPseudoResContainer* GetInternalDialogForms();
    // Or as the open internal dialog database gives them: a form by name (a new reference), null
    // when it has none. Asked before the container; set at start-up, null while none is open.
    using InternalFormSource = VZqFormDescription* (*)(const qov::VString& inName);
    static void SetInternalFormSource(InternalFormSource inSource);
    static InternalFormSource GetInternalFormSource();
    // Where a dialog takes its language context, in which its process arrays live: a new reference
    // for the dialog, or null. Set at start-up with the internal dialog database; none: dialogs have
    // no language context.
    using LanguageContextSource = VDBLanguageContext* (*)(VZqDialog* inDialog);
    static void SetLanguageContextSource(LanguageContextSource inSource);

    // The presentation mode, the window type code and the added option bits of a kind, for a form
    // resizable or not and a window level.
    static void MapWindowKind(long inKind, int32_t inLevel, bool inResizable, int32_t& outMode,
                              int32_t& outWindowType, uint32_t& outAddedOptions);

    static VZqDialog* RetainDialogByWindow(const qov::VWindow* inWindow);   // retained, or null
    static void CloseDialogInWindow(const qov::VWindow* inWindow);
    static void CloseAndRelease(VZqDialog*& ioDialog, bool inDeinit);
    // Closes the current process's modeless dialogs whose window has a close box. Without force,
    // a dialog whose form asks to hear of its close box is told as when the user clicks it, and
    // may stay. True when none stayed open.
    static bool CloseAutoCloseModelessDialogs(bool inForce);

    // --- Headless answers
    static void QueueHeadlessAnswer(const qov::VString& inObjectName);
    static void ClearHeadlessAnswers();
    static bool HasHeadlessAnswers();

    // --- Showing
    bool Show(long inKind, uint32_t inOptions) { return Show(inKind, nullptr, inOptions, qov::VRect(), 0); }
    bool Show(long inKind, qov::VWindow* inParent, uint32_t inOptions) { return Show(inKind, inParent, inOptions, qov::VRect(), 0); }
    bool Show(long inKind, qov::VWindow* inParent, uint32_t inOptions, const qov::VRect& inRect, int32_t inLevel);
    bool Show();
    // Gives the dialog a window made by the caller (mode and type as MapWindowKind gives them), as
    // Show does with the window it makes; the window is not shown.
    void AttachWindow(qov::VWindow* inWindow, int32_t inMode, int32_t inWindowType, uint32_t inOptions);
    bool Hide();
    bool IsVisible() const;
    void BringToFront();
    qov::VWindow* GetWindow() const { return fWindow; }
    int32_t GetMode() const { return fMode; }
    int32_t GetWindowType() const { return fWindowType; }
    uint32_t GetWindowOptions() const { return fWindowOptions; }
    void SetWindowTitle(const qov::VString& inTitle);
    void GetWindowTitle(qov::VString& outTitle) const;
    const VZqFormDescription* GetForm() const { return fForm; }
    // The dialog's language context (not retained), taken from the source at the first call and
    // kept while the dialog lives; null when there is none.
    VDBLanguageContext* GetLanguageContext();
    // From now on the dialog's variables are the process variables of its language context, when
    // it has one; whether it has.
    bool KeepVariablesInLanguageContext();
    IZqDialogDelegate* GetDelegate() const { return fDelegate; }
    // The form page shown (from 1).
    void GotoPage(int16_t inPage) { fPage = inPage; }
    int16_t GetCurrentPage() const { return fPage; }

    // --- Running
    void RunEventLoop();
    void ProcessNextEvent();
    void Validate() { fDone = true; fCanceled = false; }
    void Cancel() { fDone = true; fCanceled = true; }
    void ResetCanceled() { fDone = false; fCanceled = false; }
    bool IsValidated() const { return fDone && !fCanceled; }
    bool IsCanceled() const { return fDone && fCanceled; }
    bool IsInEventLoop() const { return fInEventLoop; }
    void Close(bool inDeinit);
    // The modeless path: the window's event (here: an action on an object, empty to idle).
    bool HandleEvent(const qov::VString& inObjectName);

    // --- Timers, in ticks of 1/60 s. A start tick of 0 means now.
    void StartTimer(long inPeriod, uint32_t inStartTick = 0);
    void StopTimer() { fFormTimerPeriod = 0; }
    long StartDelegateTimer(long inPeriod, uint32_t inStartTick = 0);
    void StopDelegateTimer() { fDelegateTimerPeriod = 0; }
    bool CallDelegateTimerIfNecessary();
    bool CallDelegateTimerIfNecessary(uint32_t inNow);
    bool NeedCallCycleForCloseBox() override;
    // Asks for an On Outside Call cycle of the form at the dialog's next pass.
    void AskOutsideCall();
    // The form context the dialog's form runs in.
    saisierec* GetZ() const { return fZ; }

    // --- Variables, by name; setters ask for a synchronisation. A missing value reads as 0/empty.
    // A variable that a "password" object shows is never written to the transcript and appears in
    // the window as one bullet per character.
    long GetLong(const qov::VString& inName) const;
    void SetLong(const qov::VString& inName, long inValue);
    double GetReal(const qov::VString& inName) const;
    void SetReal(const qov::VString& inName, double inValue);
    void GetString(const qov::VString& inName, qov::VString& outText) const;
    void SetString(const qov::VString& inName, const qov::VString& inText);
    bool GetBool(const qov::VString& inName) const;
    void SetBool(const qov::VString& inName, bool inValue);
    bool HasVariable(const qov::VString& inName) const;
    void AskSynchronize() { fSynchronizeRequested = true; }
    bool IsSynchronizeRequested() const { return fSynchronizeRequested; }

    // --- Objects, by name
    void SetEnabled(const qov::VString& inObject, bool inEnabled);
    bool IsEnabled(const qov::VString& inObject) const;
    void SetVisible(const qov::VString& inObject, bool inVisible);
    bool GetVisible(const qov::VString& inObject) const;   // false for an unknown object
    // Whether the user may type into an object (true until set otherwise; false for an unknown
    // object): typing into one that may not is refused.
    void SetEnterable(const qov::VString& inObject, bool inEnterable);
    bool IsEnterable(const qov::VString& inObject) const;
    // The least (inMinimum) or the greatest number an entry area takes: a typed number beyond it
    // is refused and the variable keeps its value.
    void SetEntryBound(const qov::VString& inObject, double inBound, bool inMinimum);
    // Whether the text typed into an object passes its bounds.
    bool IsWithinEntryBounds(const qov::VString& inObject, const qov::VString& inText) const;
    // The display format of an object (the number and text format language; empty: none): the
    // window shows the object's variable through it.
    void SetDisplayFormat(const qov::VString& inObject, const qov::VString& inFormat);
    // The thermometer object of that name (objects of kind "thermometer"), null when none.
    VFormObject_ThermoRuler* GetThermometer(const qov::VString& inObjectName) const;
    // An object's title (its form's title until set); an unknown object keeps none.
    void SetObjectTitle(const qov::VString& inObject, const qov::VString& inTitle);
    qov::VString GetObjectTitle(const qov::VString& inObject) const;
    // An object's rectangle in the window (its form's until set): left, top, right, bottom; false
    // for an unknown object.
    bool GetObjectRect(const qov::VString& inObject, int32_t outEdges[4]) const;
    void SetObjectRect(const qov::VString& inObject, const int32_t inEdges[4]);
    // The first object that shows the variable, null when none.
    const VZqFormDescription::Object* FindObjectShowing(const qov::VString& inVariable) const;

    // --- Plug-in areas
    void NewPlugIn(const qov::VString& inAreaName);
    // Initialises a bound area: its key (1 to 4095 OR 0x18000000), or kPlugInRefused when the
    // dialog has no delegate, the delegate declines it, or the area was never bound.
    int32_t InitPlugInArea(const qov::VString& inAreaName);
    void ReleasePlugInArea(const qov::VString& inAreaName);
    static bool IsPlugInKeyInUse(int32_t inKey);

private:
    using Value = std::variant<long, double, qov::VString, bool>;

    explicit VZqDialog(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate);
    ~VZqDialog() override;

    void _AttachWindow(qov::VWindow* inWindow, int32_t inMode, int32_t inWindowType, uint32_t inOptions);
    void _ShowWindow();
    void _DriverPass();
    void _FormTimerPass(uint32_t inNow);
    bool _EventEpilogue();
    void _Act(const VZqFormDescription::Object& inObject);
    const Value* _Find(const qov::VString& inName) const;
    std::optional<Value> _Get(const qov::VString& inName) const;
    // A variable of the dialog's context read as a value of the dialog (none when it is unset),
    // and written.
    bool _GetContextVariable(const qov::VString& inName, Value& outValue) const;
    void _SetContextVariable(const qov::VString& inName, const Value& inValue);
    // Stores a value, in the context or the dialog's own table.
    void _Store(const qov::VString& inName, const Value& inValue);
    // The context that holds the variables, none when they are the dialog's own.
    VDBLanguageContext* _VariablesContext() const { return fVariablesInContext ? fLanguageContext : nullptr; }
    // A list shows the array its variable holds, the array's current element being the selected
    // row: the row of that number (0: none) is selected. False when the variable holds no array.
    bool _SelectRow(const qov::VString& inVariable, const qov::VString& inRow);
    // The outside call asked for, when there is one.
    void _OutsideCallPass();
    // The delegate's part of a form event cycle.
    void DoCycle(saisierec* inForm, int32_t inEvent, const VZqFormDescription::Object* inObject) override;
    // The form context, on the context's database (none without a context).
    void _MakeFormContext(VDBLanguageContext* inContext, int32_t inFormMethodID);
    // What the window shows of a variable follows its value.
    void _Publish(const qov::VString& inName);
    static uint32_t _Ticks();

    VZqFormDescription* fForm;   // retained
    VDBLanguageContext* fLanguageContext = nullptr;   // retained
    bool fLanguageContextAsked = false;
    IZqDialogDelegate* fDelegate;
    // With a context it was bound to at creation, the variables are that context's.
    bool fVariablesInContext = false;
    saisierec* fZ = nullptr;   // owned
    std::map<std::u16string, Value> fVariables;
    std::map<std::u16string, bool> fDisabled;
    std::map<std::u16string, bool> fHidden;
    std::map<std::u16string, bool> fNotEnterable;
    std::map<std::u16string, qov::VString> fDisplayFormats;
    std::map<std::u16string, std::array<std::optional<double>, 2>> fEntryBounds;   // least, greatest
    std::vector<std::unique_ptr<VFormObject_ThermoRuler>> fThermometers;
    std::map<std::u16string, qov::VString> fTitles;
    std::map<std::u16string, std::array<int32_t, 4>> fRects;
    std::map<std::u16string, int32_t> fPlugInAreas;   // bound areas and their keys (0 until initialised)
    qov::VWindow* fWindow = nullptr;                  // retained while open
    bool fInPaletteList = false;
    bool fOpen = false;
    bool fDone = false;
    bool fCanceled = false;
    bool fInEventLoop = false;
    int32_t fProcess = 0;   // the process that showed the dialog
    bool fClosingFromHandler = false;
    bool fSynchronizeRequested = false;
    int16_t fPage = 1;
    int32_t fMode = 0;
    int32_t fWindowType = 0;
    uint32_t fWindowOptions = 0;
    long fFormTimerPeriod = 0;
    uint32_t fFormTimerLastTick = 0;
    long fDelegateTimerPeriod = 0;
    uint32_t fDelegateTimerLastTick = 0;
};
