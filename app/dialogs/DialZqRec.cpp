#include "app/dialogs/DialZqRec.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dialogs/ZqInternalDialogs.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqFormWindows.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/text/LegacyCodePage.h"
#include "language/interpreter/VDataSource.h"
#include "language/interpreter/VZqVariables.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqTokens.h"
#include "language/text/TokenStrings.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/pictor/VPicture.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VRect;
using qov::VString;
using qov::VWindow;

namespace {

// The natural size of a form whose objects give no extent.
constexpr int32_t kNaturalWidth = 360;
constexpr int32_t kNaturalHeight = 140;

DialZqRec* sRootPalette = nullptr;
void (*sPushMenuBarState)(bool) = nullptr;
void (*sPopMenuBarState)() = nullptr;

void PushMenuBarState(bool inDisable)
{
    if (sPushMenuBarState != nullptr)
        sPushMenuBarState(inDisable);
}

void PopMenuBarState()
{
    if (sPopMenuBarState != nullptr)
        sPopMenuBarState();
}
std::function<qov::VPreferences*()> sPreferences;

qov::VPreferences* Preferences()
{
    return sPreferences ? sPreferences() : nullptr;
}

// The language context whose process variables are the record's variables; null without one.
VDBLanguageContext* VariablesContext(DialZqRec* inRecord)
{
    return inRecord != nullptr && inRecord->fForm != nullptr ? inRecord->fForm->GetLanguageContext() : nullptr;
}

constexpr uint8_t kProcessScope = 1;
// What a value of a process variable is read and written as, converted to the variable's kind.
constexpr uint32_t kVariableOptions = 4;

// A variable name as the language context takes it: length-prefixed, at most 255 bytes.
struct VariableName {
    explicit VariableName(const char* inName) { VStringToTokenString(VString(inName), fBytes, sizeof fBytes); }
    uint8_t fBytes[256] = {0};
};

// The token of the process variable of that name.
champoper VariableToken(const char* inName)
{
    champoper token{};
    token.kind = variab;
    VStringToTokenString(VString(inName), token.Bytes() + 2, 256);
    return token;
}

// The one-dimensional array a process variable of the record holds, null when it holds none.
champvar* FindArray(DialZqRec* inRecord, const char* inName)
{
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr || inName == nullptr)
        return nullptr;
    champvar* value = context->GetVariableValue(kProcessScope, VariableName(inName).fBytes, 0);
    return value != nullptr && IsArrayKind(value->typ) && value->typ != kCV_Array2D ? value : nullptr;
}

// The variable's value changed in place: it is marked as changed.
void TouchVariable(DialZqRec* inRecord, const char* inName)
{
    if (VDBLanguageContext* context = VariablesContext(inRecord))
        context->SetVariable(kProcessScope, VariableName(inName).fBytes, 0, nullptr, 0x01);
}

// The variable takes the value as it is; the value it held before is disposed of (the context's
// table leaves that to its caller). False, with the value disposed of, when it cannot be stored.
bool ReplaceProcessVariable(VDBLanguageContext* inContext, const VariableName& inName, champvar& ioValue)
{
    champvar old;
    old.typ = kCV_Undefined;
    old.flags = 0;
    if (const champvar* stored = inContext->GetVariableValue(kProcessScope, inName.fBytes, 0))
        copy2cv(*stored, old);
    if (inContext->ReplaceVariable(kProcessScope, inName.fBytes, 0, &ioValue) != 0) {
        DisposeCV(ioValue);
        return false;
    }
    DisposeCV(old);
    ioValue.typ = kCV_Undefined;
    return true;
}

// Gives the variable a new empty array of that kind (fixed-length strings: of that length); false
// when it cannot be made or stored.
bool MakeArray(DialZqRec* inRecord, const char* inName, uint8_t inKind, int16_t inLength = 0)
{
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr || inName == nullptr)
        return false;
    StCV array;
    if (NewArray(*array, inKind, inLength, 0) != 0)
        return false;
    champvar value = array.Release();
    return ReplaceProcessVariable(context, VariableName(inName), value);
}

// Stores a plain value (number, boolean, date) in element inElement of the array, or after its
// last element for -1.
void StorePlainElement(DialZqRec* inRecord, const char* inName, int32_t inElement, champvar& inValue)
{
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr)
        return;
    int32_t at = inElement;
    if (at < 0 || at > array->array.count) {
        at = array->array.count + 1;
        if (InsertArrayElems(*array, at, 1) != 0)
            return;
    }
    SetArrayCVElem(*array, at, -1, inValue, kArraySetConvert);
    TouchVariable(inRecord, inName);
}

// The element a value of the members that set or append goes to: a valid index (from 1), else -1.
int32_t ElementOrAppend(DialZqRec* inRecord, const char* inName, long inIndex)
{
    champvar* array = FindArray(inRecord, inName);
    return array != nullptr && inIndex >= 1 && inIndex <= array->array.count ? int32_t(inIndex) : -1;
}

// Calls the function with the name of every object of the record's form that shows the variable.
template <class F>
void ForEachObjectShowing(DialZqRec* inRecord, const char* inName, F&& inFunction)
{
    if (inRecord == nullptr || inRecord->fForm == nullptr || inName == nullptr)
        return;
    const VString variable(inName);
    for (const auto& object : inRecord->fForm->GetForm()->GetObjects())
        if (object.fVariable.View() == variable.View())
            inFunction(object);
}

// The record runs the form in a dialog whose variables are its language context's.
void BindForm(DialZqRec* inRecord, VZqFormDescription* inForm)
{
    inRecord->fForm = VZqDialog::Create(inForm, inRecord);
    if (inRecord->fForm != nullptr)
        inRecord->fForm->KeepVariablesInLanguageContext();
}

void Redisplay(DialZqRec* inRecord)
{
    ++inRecord->fRedisplays;
    if (inRecord->fForm != nullptr)
        inRecord->fForm->AskSynchronize();
}

bool ShiftWithoutShortcutKey()
{
    const qov::KeyModifiers modifiers = qov::VWindowMgr::GetModifiers();
    return (modifiers & qov::KM_SHIFT) != 0 && (modifiers & qov::KM_COMMAND) == 0;
}

bool ProcessIsDying()
{
    return qov::VTask::IsCurrentDying();
}

}  // namespace

DialZqRec::DialZqRec() : fZ(new saisierec(this, nullptr, nullptr))
{
    fZ->fInitialPage = 1;
}

DialZqRec::~DialZqRec()
{
    if (FindDialZqPalette(this))
        DelDialZqPalette(this);
    delete fZ;
    fZ = nullptr;
    if (fForm != nullptr) {
        VZqDialog* form = fForm;
        fForm = nullptr;
        form->Close(false);
        form->Release();
    }
}

void DialZqRec::DoUserAction(VZqDialog*, const VString& inObject, const VString&)
{
    fLastTouched = inObject;
}

int32_t DialZqRec::CallEventProc(const void* inEvent, const VString& inVariable, int32_t inFormEvent, bool inDirty)
{
    return fEventProc ? fEventProc(this, inEvent, inVariable, inFormEvent, inDirty) : 0;
}

bool DialZqRec::CallPaletteProc(const void* inEvent)
{
    return DialZqCallZqEventProc(this, inEvent);
}

bool DialZqRec::IsPalette() const
{
    return FindDialZqPalette(this);
}

void SetDialZqMenuBarStates(void (*inPush)(bool), void (*inPop)())
{
    sPushMenuBarState = inPush;
    sPopMenuBarState = inPop;
}

void SetDialZqPreferences(std::function<qov::VPreferences*()> inSource)
{
    sPreferences = std::move(inSource);
}

DialZqRec* NewEmptyDialZq()
{
    return new DialZqRec();
}

DialZqRec* NewEmptyDialZqForComponent(const char* inFormName)
{
    // The program's dialog forms are the one component of the internal dialog database.
    if (inFormName == nullptr)
        return nullptr;
    qov::VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString(inFormName)),
                                          qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    if (!form)
        return nullptr;
    DialZqRec* record = NewEmptyDialZq();
    record->fFormName = form->GetName();
    BindForm(record, form.Get());
    return record;
}

void TranslateDialZqWindow(int16_t inKind, int16_t& ioWindowType, int32_t& ioLevel, uint32_t& ioOptions,
                           int32_t& outRefCon, bool& ioKeepsTitle)
{
    outRefCon = 0;
    if (ioWindowType == 720 || ioWindowType == 722) {
        if (ioWindowType == 720)
            ioKeepsTitle = false;
        ioWindowType = inKind == 3 ? 2 : 1984;
    }
    int32_t minimum = 0;
    uint32_t added = 0x1;
    switch (inKind) {
        case 1:
            if (ioWindowType == 0 || ioWindowType == 5 || ioWindowType == 8)
                minimum = kLevelModal;
            break;
        case 2:
            minimum = kLevelFloating;
            break;
        case 3:
            minimum = kLevelToolbar;
            added = 0x2;
            break;
        case 4:
            minimum = kLevelHelp;
            outRefCon = -1111;
            break;
        default:
            break;
    }
    ioLevel = std::max(ioLevel, minimum);
    ioOptions |= added | 0x8;
}

void CalculDialZqWindowRect(DialZqRec* inRecord, int32_t& outWidth, int32_t& outHeight)
{
    outWidth = outHeight = 0;
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->GetForm()->ComputeVirtualSize(outWidth, outHeight);
    if (outWidth <= 0)
        outWidth = kNaturalWidth;
    if (outHeight <= 0)
        outHeight = kNaturalHeight;
}

bool DialZqGetDefaultWindowBounds(DialZqRec* inRecord, VRect& outBounds)
{
    outBounds = VRect();
    if (inRecord == nullptr || Preferences() == nullptr || inRecord->fFormName.IsEmpty())
        return false;
    bool maximized = false;
    float x = 0, y = 0;
    if (!IUPrefs::WindowsPos::Get(Preferences(), inRecord->fFormName, outBounds, &maximized, &x, &y))
        return false;
    const VZqFormDescription* form = inRecord->fForm != nullptr ? inRecord->fForm->GetForm() : nullptr;
    if (form != nullptr) {
        int32_t width = 0, height = 0;
        CalculDialZqWindowRect(inRecord, width, height);
        if (form->IsFixedWidth())
            outBounds.SetCoords(outBounds.GetX(), outBounds.GetY(), width, outBounds.GetHeight());
        if (form->IsFixedHeight())
            outBounds.SetCoords(outBounds.GetX(), outBounds.GetY(), outBounds.GetWidth(), height);
    }
    return outBounds.GetWidth() > 0 && outBounds.GetHeight() > 0;
}

void DialZqGetDefaultWindowBoundsFromPlacement(DialZqRec* inRecord, const DialZqPlacement& inPlacement, VRect& outBounds)
{
    int32_t width = 0, height = 0;
    CalculDialZqWindowRect(inRecord, width, height);
    outBounds = VRect(0, 0, inPlacement.fDefaultWidth > 0 ? inPlacement.fDefaultWidth : width,
                      inPlacement.fDefaultHeight > 0 ? inPlacement.fDefaultHeight : height);
}

void DialZqSavePos(DialZqRec* inRecord)
{
    VWindow* window = inRecord != nullptr ? inRecord->GetWindow() : nullptr;
    if (window == nullptr || Preferences() == nullptr || inRecord->fFormName.IsEmpty())
        return;
    IUPrefs::WindowsPos::Set(Preferences(), inRecord->fFormName, window->GetContentFrame(), false, 0, 0);
}

void DialZqCheckWindowSize(DialZqRec* inRecord)
{
    if (inRecord != nullptr && !inRecord->fClosed && inRecord->fZ != nullptr)
        drivesaisie_apresgrow(inRecord->fZ, true);
}

DialZqRec* NewDialZqStrWithTitle(const VString& inFormName, const VString& inTitle, const VRect& inRect, int16_t inKind,
                                 int16_t inWindowType, uint32_t inWindowFlags, const DialZqPlacement* inPlacement,
                                 DialZqRec* ioRecord, bool inHidden, int32_t inLevel)
{
    DialZqRec* record = ioRecord;
    if (record == nullptr) {
        if (!HasInternalDialogForm(inFormName))
            return nullptr;
        record = NewEmptyDialZq();
    }
    if (record->fForm == nullptr) {
        qov::VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(inFormName),
                                              qov::VRefPtr<VZqFormDescription>::AdoptTag{});
        if (form) {
            record->fFormName = form->GetName();
            BindForm(record, form.Get());
        }
    }
    if (record->fForm == nullptr)
        return record;   // the form does not load: no window

    record->fMarkDepth = 0;
    record->fKind = inKind;
    record->fClosed = false;
    record->fForm->ResetCanceled();
    if (record->GetWindow() == nullptr) {
        DialZqPlacement placement;
        if (inPlacement != nullptr)
            placement = *inPlacement;
        VRect rect = inRect;
        bool byPlacement = false;
        if (rect.GetWidth() <= 0 || rect.GetHeight() <= 0) {
            if (ShiftWithoutShortcutKey() || !DialZqGetDefaultWindowBounds(record, rect)) {
                DialZqGetDefaultWindowBoundsFromPlacement(record, placement, rect);
                byPlacement = true;
            }
        }
        if (placement.fMinWidth > rect.GetWidth())
            rect.SetCoords(rect.GetX(), rect.GetY(), placement.fMinWidth, rect.GetHeight());
        if (placement.fMinHeight > rect.GetHeight())
            rect.SetCoords(rect.GetX(), rect.GetY(), rect.GetWidth(), placement.fMinHeight);

        int16_t type = inWindowType;
        int32_t level = inLevel;
        uint32_t options = inWindowFlags;
        int32_t refCon = 0;
        bool keepsTitle = true;
        TranslateDialZqWindow(inKind, type, level, options, refCon, keepsTitle);
        const VString title = keepsTitle ? inTitle : VString();
        VWindow* parent = record->fParentWindow;
        if (parent != nullptr && GetWindowLevel(parent) == kLevelFloating)
            parent = nullptr;   // a dialog never belongs to a floating window
        record->fParentWindow = parent;
        VWindow* window = NewxWindow(int16_t(rect.GetTop()), int16_t(rect.GetLeft()), int16_t(rect.GetBottom()),
                                     int16_t(rect.GetRight()), title, type, WindowLevel(level), parent, options, refCon);
        record->fWindowType = type;
        record->fWindowLevel = level;
        record->fWindowOptions = options;
        record->fRefCon = refCon;
        if (window == nullptr) {
            qov::VWindowMgr::Trace("dialog " + inFormName.ToUTF8() + " has no window");
            return record;
        }
        record->fForm->AttachWindow(window, inKind == 1 ? 1 : inKind == 2 ? 2 : 0, type, options);
        if (byPlacement)
            SetWindowPlacement(window, placement.fAlignX, placement.fAlignY, placement.fOffsetX, placement.fOffsetY);
        if (VZqWindowState* state = GetZqWindowState(window))
            state->fKind = 'DLZq';
        // The record's form context shows the form in the window; the dialog draws and answers it.
        record->fZ->LoadDetachedForm(const_cast<VZqFormDescription*>(record->fForm->GetForm()));
        record->fZ->fInitialPage = record->fPageToOpen;
        record->fZ->SetWindow(window);
        record->fZ->Open(false);
    }
    VWindow* window = record->GetWindow();
    if (!inHidden) {
        myShowWindow(window);
        mySelectWindow(window);
    }
    if (!IsMenuHandler(window))
        record->fHandlesMenus = false;
    const bool modal = GetWindowLevel(window) == kLevelModal || GetSheetWindowParent(window) != nullptr;
    if (modal && !record->fMenuBarPushed) {
        PushMenuBarState(record->fHandlesMenus);
        record->fMenuBarPushed = true;
    }
    return record;
}

DialZqRec* NewDialZqstr(const VString& inFormName, const VRect& inRect, int16_t inKind, int16_t inWindowType,
                        uint32_t inWindowFlags, DialZqRec* ioRecord, bool inHidden, const DialZqPlacement* inPlacement,
                        int32_t inLevel)
{
    return NewDialZqStrWithTitle(inFormName, VString(), inRect, inKind, inWindowType, inWindowFlags, inPlacement,
                                 ioRecord, inHidden, inLevel);
}

bool DialZqEventComplet(DialZqRec* inRecord, const void* inEvent, VString& outObjectName, bool& outTouched,
                        DialZqEventProc inEventProc)
{
    outTouched = false;
    outObjectName = VString();
    if (inRecord == nullptr || inRecord->fForm == nullptr)
        return true;
    const void* saved = inRecord->fCurrentEvent;
    inRecord->fCurrentEvent = inEvent;
    inRecord->fEventProc = inEventProc;
    bool handled = true;
    if (inEvent == nullptr && inRecord->fZ != nullptr)
        inRecord->fZ->Idle();   // the record's timer
    if (inRecord->GetWindow() != nullptr) {
        inRecord->fLastTouched = VString();
        // The form's cycle: the event procedure sees the event first, then the form answers it.
        if (inRecord->fEventProc)
            inRecord->fEventProc(inRecord, inEvent, VString(), 0, false);
        if (inEvent != nullptr)
            inRecord->fForm->ProcessNextEvent();
        outObjectName = inRecord->fLastTouched;
        outTouched = !outObjectName.IsEmpty();
    }
    inRecord->fCurrentEvent = saved;
    return handled;
}

namespace {

// While a modal dialog runs, the events the process has queued for the windows of its palettes go to
// the palettes, in queue order; the modal run takes them, consumed or not. Events of other windows
// stay queued.
void OfferQueuedEventsToPalettes()
{
    processinfo* process = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcess(processid()) : nullptr;
    if (process == nullptr || process->eventQueue == nullptr)
        return;
    std::vector<VZqEvent*> taken;
    for (VZqEventIterator position(process->eventQueue.get()); VZqEvent* event = position.GetEvent();) {
        VWindow* window = GetWindowTargetForEvent(event);
        if (window != nullptr && FindDialZqPalette(window) != nullptr)
            taken.push_back(position.Dequeue());
        else
            ++position;
    }
    for (VZqEvent* event : taken) {
        EventDialZqPalette(event);
        event->Release();
    }
}

}  // namespace

bool ModalDialZqWithProcPtr(DialZqRec* inRecord, VString& outObjectName, bool& outCancelled, DialZqEventProc inEventProc)
{
    outObjectName = VString();
    outCancelled = false;
    if (inRecord == nullptr || inRecord->fForm == nullptr || inRecord->GetWindow() == nullptr) {
        outCancelled = true;   // nothing to show: the dialog ends cancelled
        return true;
    }
    VZqDialog* form = inRecord->fForm;
    if (!inRecord->fMenuBarPushed) {
        PushMenuBarState(inRecord->fHandlesMenus);
        inRecord->fMenuBarPushed = true;
    }
    form->ResetCanceled();
    const bool abortWatch = !ProcessIsDying();
    bool changed = false;
    while (!changed && !form->IsValidated() && !form->IsCanceled()) {
        OfferQueuedEventsToPalettes();
        const int32_t counter = inRecord->fChangeCounter;
        const VRect content = inRecord->GetWindow()->GetContentFrame();
        // One event of the process: the event procedure's cycle, then the dialog's next answer
        // unless the window changed meanwhile.
        inRecord->fEventProc = inEventProc;
        inRecord->fLastTouched = VString();
        if (inEventProc)
            inEventProc(inRecord, nullptr, VString(), 0, false);
        VWindow* window = inRecord->GetWindow();
        const bool resized = window == nullptr || !(window->GetContentFrame() == content);
        if (!resized && !form->IsValidated() && !form->IsCanceled())
            form->ProcessNextEvent();
        if (inRecord->fZ != nullptr)
            inRecord->fZ->Idle();   // the record's timer
        if (!inRecord->fLastTouched.IsEmpty()) {
            ++inRecord->fChangeCounter;
            outObjectName = VString(inRecord->fLastTouched.View().substr(0, 31));
        }
        if (resized) {
            changed = true;
            if (outObjectName.IsEmpty())
                outObjectName = VString("+++");
        } else if (inRecord->fChangeCounter != counter) {
            changed = true;
        }
        if (abortWatch && ProcessIsDying())
            form->Cancel();
    }
    const bool ended = form->IsValidated() || form->IsCanceled();
    if (ended && inRecord->fMenuBarPushed) {
        PopMenuBarState();
        inRecord->fMenuBarPushed = false;
    }
    outCancelled = form->IsCanceled();
    return ended;
}

void AddDialZqPalette(DialZqRec* inRecord, DialZqPaletteProc inProc)
{
    if (inRecord == nullptr)
        return;
    SetZqPaletteEventFilter(&EventDialZqPalette);
    SetZqPaletteIdler(&IdleDialZqPalettes);
    if (!FindDialZqPalette(inRecord)) {
        inRecord->fPreviousPalette = nullptr;
        inRecord->fNextPalette = sRootPalette;
        if (sRootPalette != nullptr)
            sRootPalette->fPreviousPalette = inRecord;
        sRootPalette = inRecord;
    }
    inRecord->fPaletteProc = std::move(inProc);
}

void DelDialZqPalette(DialZqRec* inRecord)
{
    if (inRecord == nullptr || !FindDialZqPalette(inRecord))
        return;
    if (inRecord->fPreviousPalette != nullptr)
        inRecord->fPreviousPalette->fNextPalette = inRecord->fNextPalette;
    if (inRecord->fNextPalette != nullptr)
        inRecord->fNextPalette->fPreviousPalette = inRecord->fPreviousPalette;
    if (sRootPalette == inRecord)
        sRootPalette = inRecord->fNextPalette;
    inRecord->fNextPalette = inRecord->fPreviousPalette = nullptr;
}

bool FindDialZqPalette(const DialZqRec* inRecord)
{
    for (DialZqRec* palette = sRootPalette; palette != nullptr; palette = palette->fNextPalette)
        if (palette == inRecord)
            return true;
    return false;
}

DialZqRec* FindDialZqPalette(const VWindow* inWindow)
{
    for (DialZqRec* palette = sRootPalette; palette != nullptr; palette = palette->fNextPalette)
        if (inWindow != nullptr && palette->GetWindow() == inWindow)
            return palette;
    return nullptr;
}

bool DialZqCallZqEventProc(DialZqRec* inRecord, const void* inEvent)
{
    return inRecord != nullptr && inRecord->fPaletteProc && inRecord->fPaletteProc(inRecord, inEvent);
}

bool EventDialZqPalette(VZqEvent* inEvent)
{
    if (inEvent == nullptr)
        return false;
    VWindow* window = GetWindowTargetForEvent(inEvent);
    return window != nullptr && DialZqCallZqEventProc(FindDialZqPalette(window), inEvent);
}

void IdleDialZqPalettes()
{
    std::vector<DialZqRec*> palettes;
    const int32_t process = processid();
    for (DialZqRec* palette = sRootPalette; palette != nullptr; palette = palette->fNextPalette) {
        VWindow* window = palette->GetWindow();
        VZqWindowState* state = window != nullptr ? GetZqWindowState(window) : nullptr;
        if (state == nullptr || state->GetProcess() == process)
            palettes.push_back(palette);
    }
    for (DialZqRec* palette : palettes)
        if (FindDialZqPalette(palette))   // a palette removed meanwhile is skipped
            DialZqCallZqEventProc(palette, nullptr);
}

bool WaitForModelessDialogs()
{
    auto waiting = [] {
        const int32_t process = processid();
        for (saisierec* form : saisierec::GetAllForms())
            if (form->fModeless && !form->fAutoClose && form->IsOpen() && form->GetWindow() != nullptr &&
                getprocessid(form->GetWindow()) == process)
                return true;
        return false;
    };
    while (waiting() && !ProcessIsDying()) {
        if (VZqEvent* event = RetainNextZqEvent(GetIdlingPeriodForAllFormsInCurrentProcess())) {
            if (!EventDialZqPalette(event))
                drivesaisie(nullptr, event);
            event->Release();
        } else {
            IdleWindows();
        }
    }
    return CloseAutoCloseModelessDialogs(true);
}

void DeinitDialZq(DialZqRec* inRecord)
{
    if (inRecord == nullptr || inRecord->fClosed)
        return;
    if (inRecord->fMenuBarPushed) {
        PopMenuBarState();
        inRecord->fMenuBarPushed = false;
    }
    if (inRecord->fZ != nullptr)
        inRecord->fZ->Close();
    if (FindDialZqPalette(inRecord))
        DelDialZqPalette(inRecord);
    inRecord->fClosed = true;
}

void CloseDialZqWindow(DialZqRec* inRecord)
{
    DeinitDialZq(inRecord);
    if (inRecord != nullptr && inRecord->fZ != nullptr)
        inRecord->fZ->ForgetWindow();
    if (inRecord != nullptr && inRecord->fForm != nullptr) {
        VZqDialog* form = inRecord->fForm;
        inRecord->fForm = nullptr;
        form->Close(false);
        form->Release();
    }
}

void CloseDialZq(DialZqRec* inRecord, bool inKeepWindow)
{
    if (inRecord == nullptr)
        return;
    DeinitDialZq(inRecord);
    if (!inKeepWindow)
        CloseDialZqWindow(inRecord);
    delete inRecord;
}

DialZqRec* DialZqFromWindow(const VWindow* inWindow)
{
    VZqDialog* dialog = VZqDialog::RetainDialogByWindow(inWindow);
    if (dialog == nullptr)
        return nullptr;
    dialog->Release();
    for (DialZqRec* palette = sRootPalette; palette != nullptr; palette = palette->fNextPalette)
        if (palette->fForm == dialog)
            return palette;
    return nullptr;
}

long DialZqGetLong(DialZqRec* inRecord, const char* inName)
{
    if (champvar* array = FindArray(inRecord, inName))
        return GetArrayCurrentIndex(*array);
    return inRecord != nullptr && inRecord->fForm != nullptr ? inRecord->fForm->GetLong(VString(inName)) : 0;
}

void DialZqSetLong(DialZqRec* inRecord, const char* inName, long inValue)
{
    if (champvar* array = FindArray(inRecord, inName)) {
        SetArrayCurrentIndex(*array, int16_t(std::clamp<long>(inValue, -32768, 32767)));
        TouchVariable(inRecord, inName);
        return;
    }
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->SetLong(VString(inName), inValue);
}

double DialZqGetReal(DialZqRec* inRecord, const char* inName)
{
    return inRecord != nullptr && inRecord->fForm != nullptr ? inRecord->fForm->GetReal(VString(inName)) : 0;
}

void DialZqSetReal(DialZqRec* inRecord, const char* inName, double inValue)
{
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->SetReal(VString(inName), inValue);
}

void DialZqGetString(DialZqRec* inRecord, const char* inName, VString& outText)
{
    outText = VString();
    if (champvar* array = FindArray(inRecord, inName)) {
        DialZqGetArrayString(inRecord, inName, GetArrayCurrentIndex(*array), outText);
        return;
    }
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->GetString(VString(inName), outText);
}

void DialZqSetString(DialZqRec* inRecord, const char* inName, const VString& inText)
{
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->SetString(VString(inName), inText);
}

long DialZqGetTime(DialZqRec* inRecord, const char* inName)
{
    return DialZqGetLong(inRecord, inName);
}

void DialZqSetTime(DialZqRec* inRecord, const char* inName, long inSeconds)
{
    DialZqSetLong(inRecord, inName, inSeconds);
}

void DialZqGetStr(DialZqRec* inRecord, const char* inName, uint8_t* outStr)
{
    if (outStr == nullptr)
        return;
    VString text;
    DialZqGetString(inRecord, inName, text);
    VStringToMacPString(text, outStr, 256);
}

void DialZqSetStr(DialZqRec* inRecord, const char* inName, const uint8_t* inStr)
{
    VString text;
    if (inStr != nullptr)
        MacStringToVString(inStr + 1, inStr[0], text);
    DialZqSetString(inRecord, inName, text);
}

int32_t DialZqGetCurrentPage(DialZqRec* inRecord)
{
    if (inRecord == nullptr)
        return 0;
    const bool shown = !inRecord->fClosed && inRecord->fZ != nullptr && inRecord->GetWindow() != nullptr;
    return shown ? inRecord->fZ->GetCurrentPage() : inRecord->fPageToOpen;
}

namespace {

// Whether the process variable exists in the record's context, and its dimmed attribute.
bool GetDimmed(DialZqRec* inRecord, const char* inName, bool& outDimmed)
{
    outDimmed = false;
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr || inName == nullptr)
        return false;
    champvar shared;   // shares the variable's value: not to be freed
    return context->GetVariable(kProcessScope, VariableName(inName).fBytes, 0, shared, nullptr, &outDimmed);
}

}  // namespace

bool DialZqGetEnable(DialZqRec* inRecord, const char* inName)
{
    if (inRecord == nullptr || inRecord->fForm == nullptr || !inRecord->fForm->HasVariable(VString(inName)))
        return false;
    bool dimmed = false;
    if (GetDimmed(inRecord, inName, dimmed))
        return !dimmed;
    const VZqFormDescription::Object* object = inRecord->fForm->FindObjectShowing(VString(inName));
    return object == nullptr || inRecord->fForm->IsEnabled(object->fName);
}

void DialZqSetEnable(DialZqRec* inRecord, const char* inName, bool inEnabled)
{
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        inRecord->fForm->SetEnabled(inObject.fName, inEnabled);
    });
    // The variable's dimmed attribute is written when it changes, or with the variable when it
    // does not exist yet.
    bool dimmed = false;
    if (GetDimmed(inRecord, inName, dimmed) && dimmed == !inEnabled)
        return;
    VDBLanguageContext* context = VariablesContext(inRecord);
    VZqVariables* variables = context != nullptr ? context->GetVariables(kProcessScope) : nullptr;
    if (variables != nullptr) {
        const uint8_t flag = inEnabled ? 0 : 1;
        variables->ReplaceValue(context->GetNamesCollator(), VariableName(inName).fBytes, nullptr, &flag);
    }
}

long DialZqGetArrayCurrentIndex(DialZqRec* inRecord, const char* inName)
{
    champvar* array = FindArray(inRecord, inName);
    return array != nullptr ? GetArrayCurrentIndex(*array) : 0;
}

void DialZqGetDate(DialZqRec* inRecord, const char* inName, datum& outDate)
{
    outDate = datum{0, 0, 0};
    if (VDBLanguageContext* context = VariablesContext(inRecord))
        VDataSource_variable(context, VariableToken(inName), kVariableOptions).GetDate(outDate);
}

void DialZqSetDate(DialZqRec* inRecord, const char* inName, const datum& inDate)
{
    if (VDBLanguageContext* context = VariablesContext(inRecord))
        VDataSource_variable(context, VariableToken(inName), kVariableOptions).SetDate(inDate);
}

void DialZqSetPict(DialZqRec* inRecord, const char* inName, const qov::VPicture* inPicture)
{
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr)
        return;
    const qov::VPicture empty;
    VDataSource_variable(context, VariableToken(inName), kVariableOptions).SetVPicture(inPicture != nullptr ? *inPicture : empty);
}

Handle DialZqGetBlob(DialZqRec* inRecord, const char* inName)
{
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr)
        return nullptr;
    qov::VMemoryBuffer bytes;
    if (VDataSource_variable(context, VariableToken(inName), kVariableOptions).GetBlob(bytes) != 0)
        return nullptr;
    Handle handle = nouvhandle(int32_t(bytes.GetDataSize()));
    if (handle != nullptr && bytes.GetDataSize() > 0)
        std::memcpy(*handle, bytes.GetDataPtr(), bytes.GetDataSize());
    return handle;
}

void DialZqSetBlob(DialZqRec* inRecord, const char* inName, Handle inBlob)
{
    if (VDBLanguageContext* context = VariablesContext(inRecord))
        VDataSource_variable(context, VariableToken(inName), kVariableOptions)
            .SetBlobData(inBlob != nullptr ? *inBlob : nullptr, GetHandleSize(inBlob));
}

void DialZqGetVar(DialZqRec* inRecord, const char* inName, champvar& outValue)
{
    outValue.typ = kCV_Undefined;
    outValue.flags = 0;
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr || inName == nullptr)
        return;
    // The variable's value is shared with it: the caller gets a copy of its own.
    champvar shared;
    if (context->GetVariable(kProcessScope, VariableName(inName).fBytes, 0, shared) && !copycv(shared, outValue)) {
        outValue.typ = kCV_Undefined;
        outValue.flags = 0;
    }
}

void DialZqSetVar(DialZqRec* inRecord, const char* inName, champvar& ioValue, bool inCopy)
{
    VDBLanguageContext* context = VariablesContext(inRecord);
    if (context == nullptr || inName == nullptr) {
        if (!inCopy)
            effcv(ioValue);
        return;
    }
    const VariableName name(inName);
    if (inCopy)
        context->SetVariable(kProcessScope, name.fBytes, 0, &ioValue, 0x01 | kSetValueConvert);
    else
        ReplaceProcessVariable(context, name, ioValue);
}

void DialZqNewArrayString(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_TextArray); }
void DialZqNewArrayUnicode(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_UnicodeTextArray); }
void DialZqNewArrayStr(DialZqRec* inRecord, const char* inName) { DialZqNewArrayStrFix(inRecord, inName, 255); }
void DialZqNewArrayStrFix(DialZqRec* inRecord, const char* inName, int16_t inLength)
{
    MakeArray(inRecord, inName, kCV_StringArray, std::clamp<int16_t>(inLength, 1, 255));
}
void DialZqNewArrayLong(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_LongArray); }
void DialZqNewArrayReal(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_RealArray); }
void DialZqNewArrayBoolean(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_BooleanArray); }
void DialZqNewArrayDate(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_DateArray); }
void DialZqNewArrayPict(DialZqRec* inRecord, const char* inName) { MakeArray(inRecord, inName, kCV_PictureArray); }

void DialZqSetArrayString(DialZqRec* inRecord, const char* inName, long inIndex, const VString& inText)
{
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr)
        return;
    if (inIndex >= 1 && inIndex <= array->array.count)
        SetStringInArray(*array, int32_t(inIndex), inText);
    else
        AddStringToArray(*array, inText);
    TouchVariable(inRecord, inName);
}

void DialZqSetArrayStr(DialZqRec* inRecord, const char* inName, long inIndex, const uint8_t* inStr)
{
    // The bytes are in the legacy code page; an element of a legacy string array keeps at most
    // its array's length of them.
    VString text;
    if (inStr != nullptr)
        MacStringToVString(inStr + 1, inStr[0], text);
    DialZqSetArrayString(inRecord, inName, inIndex, text);
}

void DialZqSetArrayLong(DialZqRec* inRecord, const char* inName, long inIndex, long inValue)
{
    champvar value{};
    value.typ = kCV_LongInt;
    value.longint = int32_t(inValue);
    StorePlainElement(inRecord, inName, ElementOrAppend(inRecord, inName, inIndex), value);
}

void DialZqSetArrayReal(DialZqRec* inRecord, const char* inName, long inIndex, double inValue)
{
    champvar value{};
    value.typ = kCV_Real;
    value.real = inValue;
    StorePlainElement(inRecord, inName, ElementOrAppend(inRecord, inName, inIndex), value);
}

void DialZqSetArrayPict(DialZqRec* inRecord, const char* inName, long inIndex, const qov::VPicture* inPicture)
{
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr)
        return;
    const qov::VPicture empty;
    if (inIndex >= 1 && inIndex <= array->array.count)
        SetPictInArray(*array, int32_t(inIndex), inPicture != nullptr ? *inPicture : empty);
    else
        AddPictToArray(*array, inPicture);
    TouchVariable(inRecord, inName);
}

namespace {

// The element of a date or boolean array a value goes to: an index below 0 or beyond the last
// element appends; any other, 0 included, is that element. -2 when the variable holds no array of
// that kind.
int32_t ElementOfKind(DialZqRec* inRecord, const char* inName, uint8_t inKind, long inIndex)
{
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr || array->typ != inKind)
        return -2;
    return inIndex < 0 || inIndex > array->array.count ? -1 : int32_t(inIndex);
}

}  // namespace

void DialZqSetArrayDate(DialZqRec* inRecord, const char* inName, long inIndex, const datum& inDate)
{
    const int32_t element = ElementOfKind(inRecord, inName, kCV_DateArray, inIndex);
    if (element == -2)
        return;
    champvar value{};
    value.typ = kCV_Date;
    value.date = inDate;
    StorePlainElement(inRecord, inName, element, value);
}

void DialZqSetArrayBoolean(DialZqRec* inRecord, const char* inName, long inIndex, bool inValue)
{
    const int32_t element = ElementOfKind(inRecord, inName, kCV_BooleanArray, inIndex);
    if (element == -2)
        return;
    champvar value{};
    value.typ = kCV_Boolean;
    value.boolean = inValue ? 1 : 0;
    StorePlainElement(inRecord, inName, element, value);
}

void DialZqGetArrayString(DialZqRec* inRecord, const char* inName, long inIndex, VString& outText)
{
    outText = VString();
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr || inIndex < 1 || inIndex > array->array.count)
        return;
    GetStringFromArrayWithFormat(*array, int32_t(inIndex), outText, 0, nullptr, VariablesContext(inRecord));
}

void DialZqSetArrayTextFromStrList(DialZqRec* inRecord, const char* inName, int16_t inListID, bool inFromApplication)
{
    if (!MakeArray(inRecord, inName, kCV_TextArray))
        return;
    std::vector<VString> strings;
    if (inFromApplication) {
        if (VZqLocalizationManager* texts = VZqLocalizationManager::GetApplicationManager())
            texts->GetOrderedStringsOfGroup(long(inListID), strings);
    } else {
        VDBLanguageContext* context = VariablesContext(inRecord);
        VZqDatabase* database = context != nullptr ? context->GetDatabase() : nullptr;
        if (qov::VLocalizationManager* localizer = database != nullptr ? database->GetLocalizer() : nullptr)
            localizer->LocalizeGroupOfStringsWithAStrSharpID(inListID, strings);
    }
    if (champvar* array = FindArray(inRecord, inName)) {
        for (const VString& text : strings)
            AddStringToArray(*array, text);
        TouchVariable(inRecord, inName);
    }
}

long DialZqCountArray(DialZqRec* inRecord, const char* inName)
{
    champvar* array = FindArray(inRecord, inName);
    return array != nullptr ? long(array->array.count) : 0;
}

void DialZqDeleteArrayElems(DialZqRec* inRecord, const char* inName, long inFrom, long inCount)
{
    champvar* array = FindArray(inRecord, inName);
    if (array == nullptr || inFrom < 1 || inCount <= 0 || inFrom > array->array.count)
        return;
    DeleteArrayElems(*array, int32_t(inFrom), int32_t(std::min<long>(inCount, array->array.count)));
    // The current element stays within the array.
    if (GetArrayCurrentIndex(*array) > array->array.count)
        SetArrayCurrentIndex(*array, int16_t(array->array.count));
    TouchVariable(inRecord, inName);
}

void DialZqShowHideVar(DialZqRec* inRecord, const char* inName, bool inShow)
{
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        inRecord->fForm->SetVisible(inObject.fName, inShow);
    });
}

void DialZqSetEnterable(DialZqRec* inRecord, const char* inName, bool inEnterable)
{
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        inRecord->fForm->SetEnterable(inObject.fName, inEnterable);
    });
}

void DialZqSetMinMaxLimit(DialZqRec* inRecord, const char* inName, double inLimit, bool inIsMinimum)
{
    // Only entry areas take numbers from the user.
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        if (inObject.fKind.EqualToUSASCIICString("input"))
            inRecord->fForm->SetEntryBound(inObject.fName, inLimit, inIsMinimum);
    });
}

void DialZqSetDisplayFormat(DialZqRec* inRecord, const char* inName, const uint8_t* inFormat)
{
    VString format;
    if (inFormat != nullptr)
        MacStringToVString(inFormat + 1, inFormat[0], format);
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        inRecord->fForm->SetDisplayFormat(inObject.fName, format);
    });
}

const VZqFormDescription::Object* DialZqGetObjectByName(DialZqRec* inRecord, const char* inName)
{
    if (inRecord == nullptr || inRecord->fForm == nullptr || inName == nullptr)
        return nullptr;
    return inRecord->fForm->GetForm()->FindObject(VString(inName));
}

bool DialZqGetEditedText(DialZqRec* inRecord, VString& outText)
{
    outText = VString();
    const VZqFormDescription::Object* focused =
        inRecord != nullptr && inRecord->fZ != nullptr && inRecord->fForm != nullptr ? inRecord->fZ->GetFocusedObject()
                                                                                      : nullptr;
    if (focused == nullptr)
        return false;
    // What the user typed into the focused entry area is its variable's text; other objects edit none.
    if (focused->fKind.EqualToUSASCIICString("input") || focused->fKind.EqualToUSASCIICString("password"))
        inRecord->fForm->GetString(focused->fVariable, outText);
    return true;
}

Handle DialZqGetEditedText(DialZqRec* inRecord)
{
    VString text;
    DialZqGetEditedText(inRecord, text);
    Handle handle = nullptr;
    return VStringToZqTextHandle(text, handle) == 0 ? handle : nullptr;
}

void DialZqShowHideObj(DialZqRec* inRecord, const char* inName, bool inShow)
{
    if (inRecord != nullptr && inRecord->fForm != nullptr)
        inRecord->fForm->SetVisible(VString(inName), inShow);
}

void DialZqSetObjectTitle(DialZqRec* inRecord, const char* inName, bool inByVariable, const VString& inTitle)
{
    if (inRecord == nullptr || inRecord->fForm == nullptr)
        return;
    if (!inByVariable) {
        inRecord->fForm->SetObjectTitle(VString(inName), inTitle);
        return;
    }
    ForEachObjectShowing(inRecord, inName, [&](const VZqFormDescription::Object& inObject) {
        inRecord->fForm->SetObjectTitle(inObject.fName, inTitle);
    });
}

namespace {

Rect DesignRect(const VZqFormDescription::Object* inObject)
{
    if (inObject == nullptr)
        return Rect{0, 0, 0, 0};
    return Rect{int16_t(inObject->fTop), int16_t(inObject->fLeft), int16_t(inObject->fBottom), int16_t(inObject->fRight)};
}

}  // namespace

void DialZqGetObjRect(DialZqRec* inRecord, const char* inName, Rect& outRect)
{
    outRect = Rect{0, 0, 0, 0};
    if (inRecord == nullptr || inRecord->fForm == nullptr || inName == nullptr)
        return;
    for (const auto& object : inRecord->fForm->GetForm()->GetObjects())
        if (object.fName.View() == VString(inName).View()) {
            outRect = DesignRect(&object);
            return;
        }
}

void DialZqGetVarRect(DialZqRec* inRecord, const char* inName, Rect& outRect)
{
    outRect = Rect{0, 0, 0, 0};
    if (inRecord != nullptr && inRecord->fForm != nullptr && inName != nullptr)
        outRect = DesignRect(inRecord->fForm->FindObjectShowing(VString(inName)));
}

void DialZqSetVarRect(DialZqRec* inRecord, const char* inName, const Rect& inRect)
{
    if (inRecord == nullptr || inRecord->fForm == nullptr || inName == nullptr)
        return;
    const VZqFormDescription::Object* object = inRecord->fForm->FindObjectShowing(VString(inName));
    if (object == nullptr)
        return;
    const int32_t edges[4] = {inRect.left, inRect.top, inRect.right, inRect.bottom};
    inRecord->fForm->SetObjectRect(object->fName, edges);
    Redisplay(inRecord);
}

void DialZqMarkVar(DialZqRec* inRecord)
{
    if (inRecord != nullptr)
        ++inRecord->fMarkDepth;
}

void DialZqRestoreVar(DialZqRec* inRecord)
{
    if (inRecord == nullptr)
        return;
    --inRecord->fMarkDepth;
    Redisplay(inRecord);
}

void DialZqRestoreVarMinUpd(DialZqRec* inRecord)
{
    if (inRecord == nullptr)
        return;
    const int16_t before = inRecord->fMarkDepth--;
    if (before == 1 && inRecord->fMarkDepth == 0)
        Redisplay(inRecord);
}

namespace {

bool IsShown(DialZqRec* inRecord)
{
    return inRecord != nullptr && !inRecord->fClosed && inRecord->fZ != nullptr && inRecord->fZ->IsOpen();
}

}  // namespace

void DialZqGotoPage(DialZqRec* inRecord, int32_t inPage)
{
    if (inRecord == nullptr)
        return;
    if (!IsShown(inRecord)) {
        inRecord->fPageToOpen = inPage;
        return;
    }
    inRecord->fZ->fPageToGo = inPage;
    inRecord->fZ->CheckDeferredActions();
}

void DialZqGotoVar(DialZqRec* inRecord, const char* inName)
{
    if (!IsShown(inRecord) || inRecord->fForm == nullptr || inName == nullptr)
        return;
    // Inside a cycle of the form the focus moves once the cycle ends.
    if (const VZqFormDescription::Object* object = inRecord->fForm->FindObjectShowing(VString(inName)))
        inRecord->fZ->SetObjectToGo(object->fName, 0);
    inRecord->fZ->CheckDeferredActions();
}

void DialZqStartCycle(DialZqRec* inRecord)
{
    if (inRecord != nullptr && inRecord->fZ != nullptr && inRecord->fZ->IsOpen())
        inRecord->fZ->CallCycle(kFormEventOutsideCall, nullptr);
}

void DialZqGetLastObject(DialZqRec* inRecord, uint8_t* outName)
{
    if (outName == nullptr)
        return;
    outName[0] = 0;
    const VZqFormDescription::Object* object =
        inRecord != nullptr && inRecord->fZ != nullptr ? inRecord->fZ->GetLastFocusedObject() : nullptr;
    if (object != nullptr)
        VStringToMacPString(object->fName, outName, 32);
}

void DialZqStopEditInList(DialZqRec*)
{
    // The lists of internal dialogs are not edited in place: nothing is being edited.
}

void DialZqStartTimer(DialZqRec* inRecord, long inPeriod, uint32_t inStart)
{
    // The form context runs On Timer for the event procedure at its idle passes, and the process
    // waits no longer than the timer allows.
    if (inRecord != nullptr && inRecord->fZ != nullptr)
        inRecord->fZ->SetTimer(int32_t(inPeriod), inStart != 0 ? inStart : qov::VWindowMgr::GetTicks());
}

bool VarSelected(const VString& inName, const char* inCName)
{
    if (inCName == nullptr)
        return false;
    return inName.EqualToString(VString(inCName), false);
}
