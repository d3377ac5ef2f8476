// The data-entry form context and the modeless dialogs of a process.
#include "forms/context/saisierec.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>

#include "app/tasks/ZqProcessNumbers.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/interface/IDBFormServices.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormGeometry.h"
#include "forms/context/VFormListContext.h"
#include "forms/context/FormFormulas.h"
#include "language/interpreter/ErrorDialog.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"

using qov::VString;
using qov::VWindow;

namespace {

// Legacy dialog procedures receive variable names of at most 31 characters.
constexpr size_t kMaxDialogVariable = 31;
// The wait of a form with nothing to do.
constexpr int32_t kIdlingPeriod = 6;

std::vector<saisierec*> sForms;   // every live form, oldest first
IZqFormWindowHost* sWindowHost = nullptr;
IZqFormUserQuestions* sQuestions = nullptr;
std::vector<bool (*)(bool)> sModelessClosers;
ZqMenuShortcutHandler sMenuShortcutHandler = nullptr;

bool IsAlive(saisierec* form)
{
    return std::find(sForms.begin(), sForms.end(), form) != sForms.end();
}

// The events after which the object a dialog procedure was told of stays the last-touched one:
// clicks, drops, data changes and the long or alternate clicks.
bool KeepsTouchedObject(int32_t event)
{
    switch (event) {
        case 4: case 13: case 16: case 19: case 20: case 38: case 39:
            return true;
        default:
            return false;
    }
}

// The legacy event record: what (16-bit), message (32-bit), when, where, modifiers; 16 bytes.
struct LegacyEventBytes {
    uint8_t bytes[16] = {};
    void SetMessage(uint32_t message) { std::memcpy(bytes + 2, &message, sizeof(message)); }
};

VString Cut(const VString& text, size_t length)
{
    const std::u16string_view view = text.View();
    return view.size() <= length ? text : VString(view.substr(0, length));
}

// Combines an idling period with one timer: a timer at every pass leaves no wait, a periodic one
// keeps a wait that serves both.
int32_t CombineTimer(int32_t period, int32_t timer)
{
    if (timer == -1)
        return 0;
    if (timer > 0)
        return period != 0 ? std::gcd(period, timer) : 0;
    return period;
}

bool IsPlainEntry(const VZqFormDescription::Object* object)
{
    return object != nullptr && object->fKind.EqualToString(VString("input"), false);
}

}  // namespace

// --- Construction

saisierec::saisierec(IZqDialRecord* record, VZqDatabase* database, VDBLanguageContext* context)
    : VFormContext(database, context, nullptr), fDialRecord(record)
{
    _Init();
    fEntry.fNoMandatoryCheck = true;   // a dialog has no record behind it
}

saisierec::saisierec(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table)
    : VFormContext(database, context, table)
{
    _Init();
}

void saisierec::_Init()
{
    fEntry.fTableNumber = GetTable() != nullptr ? GetTable()->GetTableNo() : 0;
    _Register();
}

saisierec::~saisierec()
{
    // What drives the form may be going too: it hears of nothing more.
    fDialRecord = nullptr;
    fDialogHook = nullptr;
    fDialog = nullptr;
    if (fOpen)
        Close();
    ForgetWindow();
    qov::ReleaseRefCountable(&fMaximized.fConstraints);
    _Unregister();
}

void saisierec::_Register()
{
    sForms.push_back(this);
}

void saisierec::_Unregister()
{
    sForms.erase(std::remove(sForms.begin(), sForms.end(), this), sForms.end());
}

std::vector<saisierec*> saisierec::GetAllForms()
{
    return sForms;
}

saisierec* saisierec::GetZFromFormWindow(const VWindow* window)
{
    if (window == nullptr)
        return nullptr;
    for (saisierec* form : sForms)
        if (form->fWindow == window)
            return form;
    return nullptr;
}

void saisierec::SetWindowHost(IZqFormWindowHost* host) { sWindowHost = host; }
IZqFormWindowHost* saisierec::GetWindowHost() { return sWindowHost; }
void saisierec::SetUserQuestions(IZqFormUserQuestions* questions) { sQuestions = questions; }
IZqFormUserQuestions* saisierec::GetUserQuestions() { return sQuestions; }

// --- Window

void saisierec::SetWindow(VWindow* window)
{
    if (window == fWindow)
        return;
    ForgetWindow();
    fWindow = qov::RetainRefCountable(window);
    if (fWindow != nullptr) {
        const int32_t extra = fWithScrollBars ? kScrollBarSize : 0;
        fFormWidth = std::max<int32_t>(0, int32_t(fWindow->GetContentFrame().GetWidth()) - extra);
        fFormHeight = std::max<int32_t>(0, int32_t(fWindow->GetContentFrame().GetHeight()) - extra);
    }
    if (fOpen && fWindow != nullptr && sWindowHost != nullptr)
        sWindowHost->AssociateForm(this, fWindow);
}

void saisierec::ForgetWindow()
{
    if (fWindow == nullptr)
        return;
    if (sWindowHost != nullptr)
        sWindowHost->DissociateForm(this, fWindow);
    qov::ReleaseRefCountable(&fWindow);
}

bool saisierec::SaveWindowBounds() const
{
    const VZqFormDescription* description = GetDescription();
    VZqDatabase* database = GetDatabase();
    if (fWindow == nullptr || description == nullptr || database == nullptr)
        return false;
    qov::VRefPtr<qov::VFile> file;
    // A form the program loaded itself goes by its description's name.
    const qov::VString& name = GetForm().fName.IsEmpty() ? description->GetName() : GetForm().fName;
    file.Adopt(database->RetainUserGeometryFileForForm(GetTable(), name));
    return VFormGeometry::WriteToFile(file.Get(), description->GetHeader().fGeometryStamp, fWindow->GetContentFrame(),
                                      fMaximized.fMaximized, float(fMaximized.fX), float(fMaximized.fY));
}

// --- Life

bool saisierec::Open(bool modeless)
{
    fModeless = modeless;
    if (!IsLoaded()) {
        fOpened = false;
        fCloseRequested = fCancelled = true;
        return false;
    }
    fOpen = true;
    if (fWindow != nullptr && sWindowHost != nullptr)
        sWindowHost->AssociateForm(this, fWindow);
    const int32_t pages = 1;   // the descriptions hold one page
    if (fInitialPage < 1 || fInitialPage > pages)
        fInitialPage = 1;
    SelectPage(fInitialPage);
    if (!IsDialogForm() && sWindowHost != nullptr)
        fStackLevel = int32_t(sWindowHost->CountStackWindows(this));
    // On Load reaches the objects' and the form's methods; a dialog procedure hears only of the
    // events of its objects and of the timer.
    _RunWholeFormCycle(kFormEventLoad);
    if (!IsDialogForm() && sWindowHost != nullptr)
        sWindowHost->DisposeFreeWindows(this, size_t(fStackLevel) + 1, !fMessageDialog);
    // The first object that takes entry gets the focus, unless another page was asked for.
    if (fPageToGo <= 0 || fPageToGo == GetCurrentPage())
        for (const VZqFormDescription::Object& object : GetDescription()->GetObjects())
            if (IsPlainEntry(&object)) {
                fFocusedObject = &object;
                break;
            }
    _CheckDeferredActions();
    Reaffecte();
    return true;
}

void saisierec::_RunWholeFormCycle(int32_t event)
{
    fCycleEvent = event;
    ++fCycleDepth;
    {
        StCurrentFormContext current(GetLanguageContext(), this);
        ExecuteCycle(event);
    }
    --fCycleDepth;
    // An error the methods left is shown now.
    if (HasMethods())
        DisplayErrorDialog(GetLanguageContext());
}

void saisierec::Close()
{
    if (!fOpen)
        return;
    _RunWholeFormCycle(kFormEventUnload);
    RemoveFocus(false);
    fCaptureObject = nullptr;
    fFocusedObject = fSavedFocusedObject = nullptr;
    if (fWindow != nullptr && sWindowHost != nullptr)
        sWindowHost->DissociateForm(this, fWindow);
    SetTimer(0, 0);
    fOpen = false;
}

void saisierec::Suspend()
{
    if (fSuspended)
        return;
    fSavedFocusedObject = fFocusedObject;
    fSuspended = true;
}

void saisierec::Resume()
{
    if (!fSuspended)
        return;
    fSuspended = false;
    // The window shows this form again.
    if (fOpen && fWindow != nullptr && sWindowHost != nullptr)
        sWindowHost->AssociateForm(this, fWindow);
    if (fSavedFocusedObject != nullptr)
        fFocusedObject = fSavedFocusedObject;
    fSavedFocusedObject = nullptr;
}

void saisierec::Idle()
{
    if (fInIdle || fCycleDepth != 0 || fSuspended || !fOpen)
        return;
    fInIdle = true;
    if (fOutsideCall > 0) {
        fOutsideCall = 0;
        CallCycle(kFormEventOutsideCall, nullptr);
    }
    if (NeedsTimerAndSetLast())
        CallCycle(kFormEventTimer, nullptr);
    if (fResizePending)
        drivesaisie_apresgrow(this, true);
    fInIdle = false;
    _CheckDeferredActions();
}

bool saisierec::AutoKillIfNecessary(saisierec* form)
{
    if (form == nullptr || !IsAlive(form) || !form->fCloseRequested || form->fCycleDepth != 0)
        return false;
    if (form->fDialRecord != nullptr)
        form->fDialRecord->IncrementCloseCounter();
    if (!form->fModeless)
        return false;
    KillModelessDialog(form);
    return true;
}

void saisierec::GetMinMaxWindowBounds(int16_t& outMinWidth, int16_t& outMaxWidth, int16_t& outMinHeight,
                                      int16_t& outMaxHeight) const
{
    int32_t width = 0, height = 0;
    ComputeFormVirtualSize(width, height);
    const VZqFormDescription* description = GetDescription();
    // The form's origin is at the window's top left; scroll bars widen the window by their size.
    const int32_t extra = fWithScrollBars ? kScrollBarSize : 0;
    auto limit = [](int32_t value) { return int16_t(std::clamp<int32_t>(value, 0, 32767)); };

    if (description != nullptr && !description->IsFixedWidth()) {
        outMinWidth = limit(WindowSizeConstraintsKeys::minWidth.GetDefault());
        outMaxWidth = limit(WindowSizeConstraintsKeys::maxWidth.GetDefault());
    } else {
        outMinWidth = outMaxWidth = limit(extra + width);
    }
    if (description != nullptr && !description->IsFixedHeight()) {
        const VZqFormDescription::Header& header = description->GetHeader();
        outMinHeight = std::max<int16_t>(header.fMinHeight, 0);
        outMaxHeight = header.fMaxHeight;
    } else {
        outMinHeight = outMaxHeight = limit(extra + height);
    }
}

int32_t saisierec::GetIdlingPeriod() const
{
    if (!fObjectToGo.IsEmpty() || fOutsideCall > 0)
        return 0;
    return CombineTimer(kIdlingPeriod, fOpen ? GetTimerPeriod() : 0);
}

// --- Cycles

int16_t saisierec::CallCycle(int32_t event, const VZqFormDescription::Object* object, int32_t* outResult,
                             const VString* methodName)
{
    int16_t result = 0;
    int32_t dialogResult = 0;
    fCycleEvent = event;
    const VZqFormDescription* description = GetDescription();
    // What may run: the form's method when its event set holds the event, the object's when its own
    // set does.
    const int32_t formEvent =
            description != nullptr && HasFormMethod() ? IsScriptOk(description->GetEvents(), event) : 0;
    const bool objectRuns = object != nullptr && !object->fMethod.IsEmpty() && IsScriptOk(object->fEvents, event) != 0;
    const bool outermost = fCycleDepth == 0;
    if (outermost)
        fSavedFocusedObject = fFocusedObject;
    const bool chain = formEvent != 0 || objectRuns || (methodName != nullptr && !methodName->IsEmpty());
    if (chain) {
        if (GetLanguageContext() != nullptr)
            GetLanguageContext()->SetError(0);
        ++fCycleDepth;
        StCurrentFormContext current(GetLanguageContext(), this);
        if (methodName != nullptr && !methodName->IsEmpty())
            result = ExecuteProjectMethodForEvent(*methodName, event);
        if (result == 0 && objectRuns)
            result = ExecuteObjectMethod(*object, event);
        if (result == 0 && formEvent != 0)
            result = ExecuteFormMethod(formEvent);
        if (GetLanguageContext() != nullptr)
            GetLanguageContext()->CancelAbort();   // an abort ends the cycle, not the process
        --fCycleDepth;
    }
    if (IsDialogForm())
        _RunDialogHook(event, object, dialogResult);
    if (outermost && !IsDialogForm() && sWindowHost != nullptr)
        sWindowHost->DisposeFreeWindows(this, size_t(fStackLevel) + 1, !fMessageDialog);
    if (outResult != nullptr)
        *outResult = dialogResult != 0 ? dialogResult : result;
    // An error the methods left is shown now.
    if (chain)
        DisplayErrorDialog(GetLanguageContext());
    if (outermost) {
        _CheckDeferredActions();
        Reaffecte();
    }
    return result;
}

void saisierec::_RunDialogHook(int32_t event, const VZqFormDescription::Object* object, int32_t& ioDialogResult)
{
    const VZqFormDescription::Object* savedObject = fDialogObject;
    const VString savedVariable = fDialogVariable;
    bool dirty = false;
    if (object != nullptr) {
        fDialogObject = object;
        // A plain entry area tells whether its text changed; any other object always counts as
        // changed by the event.
        dirty = IsPlainEntry(object) ? fEditedTextDirty && fFocusedObject == object : true;
        fDialogVariable = Cut(object->fVariable.IsEmpty() ? object->fName : object->fVariable, kMaxDialogVariable);
    }
    if (fDialogHook != nullptr) {
        ++fCycleDepth;
        fDialogHook->DoCycle(this, event, object);
        --fCycleDepth;
    } else if (fDialRecord != nullptr && fDialRecord->HasEventProc()) {
        ++fCycleDepth;
        if (const void* current = fDialRecord->GetCurrentEvent()) {
            ioDialogResult = fDialRecord->CallEventProc(current, fDialogVariable, event, dirty);
        } else {
            LegacyEventBytes zeroed;
            if (event == kFormEventMenuSelected && GetLanguageContext() != nullptr)
                zeroed.SetMessage(uint32_t(GetLanguageContext()->GetLastSelectedMenu()));
            fDialRecord->SetCurrentEvent(zeroed.bytes);
            const int32_t answer = fDialRecord->CallEventProc(zeroed.bytes, fDialogVariable, event, dirty);
            if (ioDialogResult == 0)
                ioDialogResult = answer;
            fDialRecord->SetCurrentEvent(nullptr);
        }
        --fCycleDepth;
    }
    if (!KeepsTouchedObject(event)) {
        fDialogVariable = Cut(savedVariable, kMaxDialogVariable);
        fDialogObject = savedObject;
    }
}

void saisierec::SetZqDialog(VZqDialog* dialog, IZqFormDialog* hook)
{
    fDialog = dialog;
    fDialogHook = hook;
    if (hook != nullptr)
        fEntry.fNoMandatoryCheck = true;   // a dialog has no record behind it
}

void saisierec::SetObjectToGo(const VString& objectName, int32_t page)
{
    fObjectToGo = objectName;
    if (page > 0)
        fPageToGo = page;
    if (fCycleDepth == 0)
        _CheckDeferredActions();
}

void saisierec::_CheckDeferredActions()
{
    if (fCycleDepth != 0 || !fOpen)
        return;
    if (fPageToGo > 0) {
        SelectPage(fPageToGo);
        fPageToGo = -1;
    }
    if (!fObjectToGo.IsEmpty()) {
        if (const VZqFormDescription::Object* object = GetDescription()->FindObject(fObjectToGo)) {
            fFocusedObject = object;
            fEditedTextDirty = false;
        }
        fObjectToGo = VString();
    }
}

// --- Events

const VZqFormDescription::Object* saisierec::FindObjectAt(qov::Real x, qov::Real y) const
{
    if (GetDescription() == nullptr)
        return nullptr;
    const std::vector<VZqFormDescription::Object>& objects = GetDescription()->GetObjects();
    // The last object drawn is the one on top.
    for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
        const qov::VRect rect = GetObjectRect(*object);
        if (x >= rect.GetX() && x < rect.GetX() + rect.GetWidth() && y >= rect.GetY() && y < rect.GetY() + rect.GetHeight())
            return &*object;
    }
    return nullptr;
}

qov::VRect saisierec::GetObjectRect(const VZqFormDescription::Object& object) const
{
    const auto moved = fObjectRects.find(&object);
    const std::array<int32_t, 4> edges = moved != fObjectRects.end()
                                                 ? moved->second
                                                 : std::array<int32_t, 4>{object.fLeft, object.fTop, object.fRight, object.fBottom};
    return qov::VRect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
}

void saisierec::ResizeObjects(int32_t dx, int32_t dy)
{
    const VZqFormDescription* description = GetDescription();
    if (description == nullptr)
        return;
    if (description->IsFixedWidth())
        dx = 0;
    if (description->IsFixedHeight())
        dy = 0;
    if (dx == 0 && dy == 0)
        return;
    for (const VZqFormDescription::Object& object : description->GetObjects()) {
        if (object.fResize == 0)
            continue;
        auto [entry, added] = fObjectRects.emplace(
                &object, std::array<int32_t, 4>{object.fLeft, object.fTop, object.fRight, object.fBottom});
        std::array<int32_t, 4>& edges = entry->second;
        if (object.fResize & VZqFormDescription::kMoveX) {
            edges[0] += dx;
            edges[2] += dx;
        } else if (object.fResize & VZqFormDescription::kGrowX) {
            edges[2] = std::max(edges[0], edges[2] + dx);
        }
        if (object.fResize & VZqFormDescription::kMoveY) {
            edges[1] += dy;
            edges[3] += dy;
        } else if (object.fResize & VZqFormDescription::kGrowY) {
            edges[3] = std::max(edges[1], edges[3] + dy);
        }
    }
}

bool saisierec::HandleEvent(const VFormEvent& event)
{
    if (fSuspended || !fOpen)
        return false;
    switch (event.what) {
        case 0:
        case 18:
            Idle();
            return true;
        case 8:
        case 38:
            HandleActivate();
            return true;
        case 6:
            // Drawing waits for the graphics layer: the update is taken and its region dropped,
            // so that it does not come back before every other event.
            if (sWindowHost != nullptr && fWindow != nullptr) {
                DrawRegion(fWindow->GetInvalidRegion());
                sWindowHost->TrashUpdateRegion(fWindow);
            }
            return true;
        case 1:
            return _HandleMouseDown(event);
        case 2:
            return _HandleMouseUp(event);
        case 3:
        case 5:
            return _HandleKey(event);
        default:
            return false;   // commands go on to the application
    }
}

bool saisierec::_HandleMouseDown(const VFormEvent& event)
{
    fLastMouseDownTime = qov::VWindowMgr::GetTicks();
    // An object that holds the mouse takes its clicks.
    const VZqFormDescription::Object* object = fCaptureObject != nullptr ? fCaptureObject : FindObjectAt(event.x, event.y);
    if (object == nullptr)
        return true;
    if (IsPlainEntry(object) && fFocusedObject != object) {
        fFocusedObject = object;
        fEditedTextDirty = false;
    }
    if (fDialRecord != nullptr)
        fDialRecord->SetCurrentEvent(event.record);
    CallCycle(event.clickCount >= 2 ? kFormEventDoubleClicked : kFormEventClicked, object);
    if (fDialRecord != nullptr && IsAlive(this))
        fDialRecord->SetCurrentEvent(nullptr);
    if (object->fAction == VZqFormDescription::kAccept)
        IAH_InvokeAction(VString(VZqActionNames::accept));
    else if (object->fAction == VZqFormDescription::kCancel)
        IAH_InvokeAction(VString(VZqActionNames::cancel));
    return true;
}

bool saisierec::_HandleKey(const VFormEvent& event)
{
    const uint8_t character = uint8_t(event.message & 0xFF);
    if (character == 13 || character == 3) {   // Return, Enter: the default button
        if (const VZqFormDescription::Object* button = GetDescription()->GetDefaultButton()) {
            CallCycle(kFormEventClicked, button);
            if (button->fAction == VZqFormDescription::kAccept)
                IAH_InvokeAction(VString(VZqActionNames::accept));
            else if (button->fAction == VZqFormDescription::kCancel)
                IAH_InvokeAction(VString(VZqActionNames::cancel));
        }
        return true;
    }
    if (character == 27)   // Escape
        return IAH_InvokeAction(VString(VZqActionNames::cancel));
    if (IsPlainEntry(fFocusedObject))
        fEditedTextDirty = true;
    return true;
}

bool saisierec::_HandleMouseUp(const VFormEvent&)
{
    // The object that holds the mouse takes the mouse-up and lets the mouse go.
    const VZqFormDescription::Object* object = fCaptureObject;
    if (object == nullptr)
        return true;
    fCaptureObject = nullptr;
    CallCycle(kFormEventMouseUp, object);
    return true;
}

bool saisierec::SetCapture(const VZqFormDescription::Object* object)
{
    if (object != nullptr &&
        (fWindow == nullptr || sWindowHost == nullptr || !sWindowHost->WantsMouseUp(fWindow, fLastMouseDownTime)))
        return false;
    fCaptureObject = object;
    return true;
}

bool saisierec::RemoveFocus(bool validate)
{
    ++fFocusChangeDepth;
    // An object's methods may give the focus to another object, which then loses it in turn.
    for (size_t passes = 0; fFocusedObject != nullptr && passes < GetDescription()->GetObjects().size(); ++passes) {
        const VZqFormDescription::Object* object = fFocusedObject;
        if (validate && fEditedTextDirty && IsPlainEntry(object)) {
            fEditedTextDirty = false;
            CallCycle(kFormEventDataChange, object);
        }
        fEditedTextDirty = false;
        CallCycle(kFormEventLosingFocus, object);
        if (fFocusedObject == object)
            fFocusedObject = nullptr;
    }
    --fFocusChangeDepth;
    return fFocusedObject == nullptr;
}

void saisierec::DrawRegion(const qov::VRegion& region)
{
    fDrawnRegion = region;
}

void saisierec::Reaffecte()
{
    VDBLanguageContext* context = GetLanguageContext();
    const VZqFormDescription* description = GetDescription();
    if (fWindow == nullptr || context == nullptr || description == nullptr)
        return;
    if (auto* list = dynamic_cast<VFormListContext*>(this); list != nullptr && list->IsValueAccessDisabled())
        return;
    for (const VZqFormDescription::Object& object : description->GetObjects()) {
        // Fields ("[Table]Field") show the record, which the list and record entry display.
        if (object.fVariable.IsEmpty() || object.fVariable.View().front() == u'[')
            continue;
        VString text;
        if (!GetProcessVariableText(context, object.fVariable, text))
            continue;
        const auto [shown, added] = fShownValues.emplace(std::u16string(object.fVariable.View()), text);
        if (!added && shown->second.EqualToStringRaw(text))
            continue;
        shown->second = text;
        fWindow->SetContentValue(object.fVariable, text);
        fWindow->InvalRect(GetObjectRect(object));
    }
}

void saisierec::HandleActivate()
{
    static bool sDoingActivate = false;
    VFormWindowNotices pending;
    if (fWindow == nullptr || sWindowHost == nullptr || !sWindowHost->GetPendingNotices(fWindow, pending))
        return;
    if (sDoingActivate) {
        // Handled again later, outside the activation running now.
        sWindowHost->PostFocusEvent(fWindow);
        return;
    }
    sDoingActivate = true;
    // Opposite notices both pending cancel out and stay for later.
    VFormWindowNotices taken;
    bool activate = false, deactivate = false, gotFocus = false, lostFocus = false;
    if (pending.fActivate != pending.fDeactivate) {
        if (pending.fActivate) {
            activate = !(fWindowActive && fActivatedOnce);
            fActivatedOnce = true;
            taken.fActivate = true;
        } else {
            deactivate = fWindowActive;
            taken.fDeactivate = true;
        }
    }
    if (pending.fGotFocus != pending.fLostFocus) {
        if (pending.fGotFocus) {
            gotFocus = !fWindowHasFocus;
            taken.fGotFocus = true;
        } else {
            lostFocus = fWindowHasFocus;
            taken.fLostFocus = true;
        }
    }
    sWindowHost->ClearPendingNotices(fWindow, taken);
    if (activate)
        fWindowActive = true;
    if (deactivate)
        fWindowActive = false;
    if (gotFocus)
        fWindowHasFocus = true;
    if (lostFocus)
        fWindowHasFocus = false;
    sDoingActivate = false;
    if (activate || deactivate)
        CallCycle(activate ? kFormEventActivate : kFormEventDeactivate, nullptr);
}

bool saisierec::HandleClose()
{
    if (!fCloseMethod.IsEmpty() && GetLanguageContext() != nullptr) {
        CallCycle(kFormEventCloseBox, nullptr, nullptr, &fCloseMethod);
        return fCloseRequested;
    }
    // The form's method decides when it takes the close box; a program dialog's close box goes
    // through a cycle when the dialog asks for it.
    const bool handled = GetDescription() != nullptr && HasFormMethod() &&
                         IsScriptOk(GetDescription()->GetEvents(), kFormEventCloseBox) != 0;
    if ((handled && !IsDialogForm()) || (fDialogHook != nullptr && handled && fDialogHook->NeedCallCycleForCloseBox())) {
        CallCycle(kFormEventCloseBox, nullptr);
        return fCloseRequested;
    }
    fCloseRequested = fCancelled = true;
    fClosingAction = VString(VZqActionNames::cancel);
    RemoveFocus(false);
    if (fDialogHook != nullptr) {
        ++fCycleDepth;
        fDialogHook->DoCycle(this, kFormEventCloseBox, nullptr);
        --fCycleDepth;
    }
    return true;
}

// --- Actions

bool saisierec::IAH_InvokeAction(const VString& action)
{
    if (action.EqualToString(VString(VZqActionNames::accept), false)) {
        if (CheckMandatoryFields(this))
            return true;   // the form stays, the empty value focused
        fCloseRequested = true;
        fCancelled = false;
        fClosingAction = action;
        return true;
    }
    if (action.EqualToString(VString(VZqActionNames::cancel), false)) {
        fCloseRequested = fCancelled = true;
        fClosingAction = action;
        return true;
    }
    if (action.EqualToString(VString("deleteRecord"), false)) {
        if (!fEntry.fModifiable)
            return false;
        if (sQuestions == nullptr || !sQuestions->ConfirmDelete(this)) {
            fClosingAction = VString();   // refused: nothing else changes
            return true;
        }
        fCloseRequested = fCancelled = true;
        fClosingAction = action;
        return true;
    }
    return false;
}

void saisierec::IAH_GetActionsStatus(VZqActionUIStateCollection&)
{
    // The form's objects carry no actions of their own yet: the states stay with the next
    // handlers of the chain.
}

// --- Mandatory values

std::map<std::u16string, int16_t> GetFieldBoundObjects(const VZqFormDescription* form, VDBZqTableProxy* table)
{
    std::map<std::u16string, int16_t> fields;
    if (form == nullptr || table == nullptr)
        return fields;
    for (const VZqFormDescription::Object& object : form->GetObjects()) {
        const std::u16string variable(object.fVariable.View());
        const size_t close = variable.find(u']');
        if (variable.size() < 3 || variable[0] != u'[' || close == std::u16string::npos)
            continue;
        const VString fieldName(std::u16string_view(variable).substr(close + 1));
        for (int16_t field = 1; field <= table->GetFieldCount(); ++field) {
            VString name;
            VDBZqTableProxy::GetFieldName(table, field, name);
            if (name.EqualToString(fieldName, true))
                fields[variable] = field;
        }
    }
    return fields;
}

bool FindMissingMandatoryValue(VDBTableContext* table, const std::map<std::u16string, int16_t>& fields, VString& outVariable)
{
    VDBRecord* record = table != nullptr ? table->GetCurrentRecord() : nullptr;
    VDBZqTableProxy* proxy = table != nullptr ? table->GetTableProxy() : nullptr;
    if (record == nullptr || proxy == nullptr)
        return false;
    for (const auto& [variable, field] : fields) {
        CDBZqField* definition = proxy->GetDBZqField(field);
        qov::VRefPtr<qov::VValueBag> extra(definition != nullptr ? definition->RetainExtraProperties() : nullptr,
                                           qov::VRefPtr<qov::VValueBag>::AdoptTag{});
        bool mandatory = false;
        if (extra)
            extra->GetBool(qov::VValueBag::StKey("mandatory"), mandatory);
        if (mandatory && record->IsValueMissingForMandatoryField(field)) {
            outVariable = VString(variable);
            return true;
        }
    }
    return false;
}

bool CheckMandatoryFields(saisierec* form)
{
    // Dialogs and list forms check nothing.
    if (form == nullptr || form->fEntry.fNoMandatoryCheck || form->GetDescription() == nullptr ||
        dynamic_cast<VFormListContext*>(form) != nullptr)
        return false;
    VString variable;
    if (!FindMissingMandatoryValue(form->GetTableContext(), GetFieldBoundObjects(form->GetDescription(), form->GetTable()),
                                   variable))
        return false;
    const VZqFormDescription::Object* object = nullptr;
    for (const VZqFormDescription::Object& candidate : form->GetDescription()->GetObjects())
        if (candidate.fVariable.EqualToStringRaw(variable)) {
            object = &candidate;
            break;
        }
    if (sQuestions != nullptr)
        sQuestions->AlertMandatoryValue(form, object != nullptr ? object->fName : variable);
    if (object != nullptr)
        form->SetObjectToGo(object->fName, 0);
    return true;
}

// --- The forms of a process

int32_t GetIdlingPeriodForAllFormsInCurrentProcess()
{
    const int32_t process = processid();
    int32_t period = -1;
    for (saisierec* form : sForms) {
        if (form->GetWindow() == nullptr || !form->IsOpen() || form->GetCreatingProcess() != process)
            continue;
        const int32_t own = form->GetIdlingPeriod();
        period = period < 0 ? own : (period == 0 || own == 0 ? 0 : std::gcd(period, own));
    }
    return period < 0 ? kIdlingPeriod : period;
}

namespace {

std::vector<saisierec*> ModelessDialogsOfCurrentProcess()
{
    const int32_t process = processid();
    std::vector<saisierec*> dialogs;
    for (saisierec* form : sForms)
        if (form->fModeless && form->IsOpen() && form->GetWindow() != nullptr && form->GetCreatingProcess() == process)
            dialogs.push_back(form);
    return dialogs;
}

}  // namespace

void IdleModelessDialogs()
{
    for (saisierec* form : ModelessDialogsOfCurrentProcess()) {
        if (!IsAlive(form))
            continue;   // killed by the idle work of another
        form->Idle();
        if (IsAlive(form) && form->fCloseRequested && form->GetCycleDepth() == 0)
            KillModelessDialog(form);
    }
}

void KillModelessDialog(saisierec* form)
{
    if (form == nullptr || !IsAlive(form) || !form->fModeless)
        return;
    form->Close();
    qov::VRefPtr<VWindow> window(form->GetWindow());
    delete form;
    if (window && sWindowHost != nullptr)
        sWindowHost->DisposeWindow(window.Get());
}

void RegisterModelessDialogCloser(bool (*closer)(bool force))
{
    if (closer != nullptr && std::find(sModelessClosers.begin(), sModelessClosers.end(), closer) == sModelessClosers.end())
        sModelessClosers.push_back(closer);
}

bool CloseAutoCloseModelessDialogs(bool force)
{
    std::set<saisierec*> refused;
    for (;;) {
        saisierec* next = nullptr;
        for (saisierec* form : ModelessDialogsOfCurrentProcess())
            if (form->fAutoClose && refused.count(form) == 0) {
                next = form;
                break;
            }
        if (next == nullptr)
            break;
        // The form hears of its close box as when the user clicks it, even when forced.
        const bool closing = next->HandleClose();
        if (!IsAlive(next))
            continue;
        if (force || closing)
            KillModelessDialog(next);
        else
            refused.insert(next);
    }
    bool allClosed = refused.empty();
    for (bool (*closer)(bool) : sModelessClosers)
        allClosed = closer(force) && allClosed;
    return allClosed;
}

bool drivesaisie(saisierec* running, const VFormEvent& event)
{
    saisierec* form = saisierec::GetZFromFormWindow(event.window);
    if (form == nullptr) {
        if (running != nullptr && IsAlive(running) && event.window == nullptr && (event.what == 18 || event.what == 0))
            form = running;
        else if (event.what == 3 || event.what == 5)
            return sMenuShortcutHandler != nullptr && sMenuShortcutHandler(event);
        else
            return event.what == 6;   // an update of a window without a form is taken (and dropped)
    }
    if (form->GetCreatingProcess() != processid())
        return false;
    bool consumed = false;
    if (form != running && form->GetDialZq() != nullptr) {
        IZqDialRecord* record = form->GetDialZq();
        consumed = record->CallPaletteProc(event.record);
        if (!IsAlive(form) || !record->IsPalette())
            form = nullptr;
    } else {
        consumed = form->HandleEvent(event);
    }
    if (form != nullptr && form != running)
        saisierec::AutoKillIfNecessary(form);
    return consumed;
}

void SetMenuShortcutHandler(ZqMenuShortcutHandler handler) { sMenuShortcutHandler = handler; }

VDBLanguageContext* GetLanguageContextForFormContext(VDBLanguageContext* caller, VZqDatabase* formDatabase)
{
    if (caller != nullptr && caller->GetDatabase() == formDatabase)
        return caller;
    return formDatabase != nullptr ? formDatabase->GetProcessLanguageContext() : nullptr;
}

void drivesaisie_apresgrow(saisierec* form, bool runCycle)
{
    VWindow* window = form != nullptr ? form->GetWindow() : nullptr;
    if (window == nullptr)
        return;
    const int32_t extra = form->fWithScrollBars ? saisierec::kScrollBarSize : 0;
    const int32_t width = std::max<int32_t>(0, int32_t(window->GetContentFrame().GetWidth()) - extra);
    const int32_t height = std::max<int32_t>(0, int32_t(window->GetContentFrame().GetHeight()) - extra);
    if (width == 0 && height == 0)
        return;
    if (width != form->fFormWidth || height != form->fFormHeight) {
        if (form->fFormWidth >= 0 && form->fFormHeight >= 0)
            form->ResizeObjects(width - form->fFormWidth, height - form->fFormHeight);
        form->fFormWidth = width;
        form->fFormHeight = height;
        window->InvalAll();
    } else if (!form->fResizePending) {
        return;
    }
    if (!form->IsOpen())
        return;   // no On Resize after On Unload
    if (!runCycle) {
        form->fResizePending = true;
        return;
    }
    form->fResizePending = false;
    form->CallCycle(kFormEventResize, nullptr);
}
