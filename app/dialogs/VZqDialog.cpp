// Dialogs on the headless window system.
#include "app/dialogs/VZqDialog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "app/dialogs/ZqStandardDialogs.h"
#include "app/processes/processid.h"
#include "forms/context/FormFormulas.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/VDataSource.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqTokens.h"
#include "language/text/TokenStrings.h"
#include "language/values/ArrayStorage.h"
#include "language/values/NumberFormat.h"
#include "platform/fenestra/VWindowMgr.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

// The dialogs shown and not yet closed (one reference each).
std::vector<VZqDialog*>& PaletteList()
{
    static std::vector<VZqDialog*> list;
    return list;
}

std::deque<VString>& HeadlessAnswers()
{
    static std::deque<VString> answers;
    return answers;
}

// Plug-in areas of every dialog by key; the counter gives keys 1 to 4095, never 0.
std::map<int32_t, VZqDialog*>& PlugInTable()
{
    static std::map<int32_t, VZqDialog*> table;
    return table;
}
int32_t sPlugInCounter = 0;
constexpr int32_t kPlugInKeyTag = 0x18000000;

// The window class that presents a mode.
EWindowClass ClassOfMode(int32_t inMode)
{
    switch (inMode) {
        case 1: return WC_MovableModal;
        case 2: return WC_Floating;
        case 3: return WC_Plain;
        case 4: return WC_Utility;
        default: return WC_Document;
    }
}

// Window property of the program that holds a dialog window's type code.
constexpr OsType kDialogCreator = 'ZqDl';
constexpr OsType kWindowTypeTag = 'WTyp';
constexpr OsType kFormResourceType = FourCC("FOZq");

}  // namespace

VZqDialog::VZqDialog(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate) : fForm(inForm), fDelegate(inDelegate)
{
    fForm->Retain();
    // Every object with a variable gives the dialog that variable, empty: an empty text for the
    // objects that show or enter text, 0 for the others (buttons, check boxes, thermometers).
    for (const auto& object : fForm->GetObjects()) {
        if (!object.fVariable.IsEmpty()) {
            const bool text = object.fKind.EqualToUSASCIICString("input") ||
                              object.fKind.EqualToUSASCIICString("password") ||
                              object.fKind.EqualToUSASCIICString("text");
            fVariables.emplace(std::u16string(object.fVariable.View()), text ? Value(VString()) : Value(0L));
        }
        if (!object.fTitle.IsEmpty())
            fTitles[std::u16string(object.fName.View())] = object.fTitle;
        fRects[std::u16string(object.fName.View())] = {object.fLeft, object.fTop, object.fRight, object.fBottom};
    }
    for (const auto& object : fForm->GetObjects())
        if (object.fKind.EqualToUSASCIICString("thermometer"))
            fThermometers.push_back(std::make_unique<VFormObject_ThermoRuler>(object.fName, object.fVariable));
}

VFormObject_ThermoRuler* VZqDialog::GetThermometer(const VString& inObjectName) const
{
    for (const auto& thermometer : fThermometers)
        if (thermometer->GetName().EqualToString(inObjectName, true))
            return thermometer.get();
    return nullptr;
}

VZqDialog::~VZqDialog()
{
    // The form's On Unload runs while its context still lives.
    delete fZ;
    fZ = nullptr;
    for (auto it = PlugInTable().begin(); it != PlugInTable().end();)
        it = it->second == this ? PlugInTable().erase(it) : std::next(it);
    if (fWindow != nullptr) {
        if (fWindow->IsValid())
            fWindow->Close();
        fWindow->Release();
    }
    fForm->Release();
    if (fLanguageContext != nullptr)
        fLanguageContext->Release();
    if (IZqDialogDelegate* delegate = fDelegate) {
        fDelegate = nullptr;
        delegate->DoDialogDestroyed(this);
    }
}

VZqDialog* VZqDialog::Create(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate)
{
    if (inForm == nullptr)
        return nullptr;
    auto* dialog = new VZqDialog(inForm, inDelegate);
    dialog->_MakeFormContext(nullptr, 0);
    if (inDelegate != nullptr)
        inDelegate->DoDialogLoaded(dialog);
    return dialog;
}

void VZqDialog::_MakeFormContext(VDBLanguageContext* inContext, int32_t inFormMethodID)
{
    fZ = new saisierec(static_cast<IZqDialRecord*>(nullptr), inContext != nullptr ? inContext->GetDatabase() : nullptr,
                       inContext);
    fZ->LoadDetachedForm(fForm);
    fZ->SetFormMethodID(inFormMethodID);
    fZ->SetZqDialog(this, this);
}

VZqDialog* VZqDialog::Create(VZqFormDescription* inForm, IZqDialogDelegate* inDelegate, VDBLanguageContext* inContext,
                             int32_t inFormMethodID)
{
    if (inForm == nullptr)
        return nullptr;
    auto* dialog = new VZqDialog(inForm, inDelegate);
    dialog->fLanguageContext = RetainRefCountable(inContext);
    dialog->fLanguageContextAsked = true;
    dialog->fVariablesInContext = inContext != nullptr;
    dialog->_MakeFormContext(inContext, inContext != nullptr ? inFormMethodID : 0);
    if (inDelegate != nullptr)
        inDelegate->DoDialogLoaded(dialog);
    return dialog;
}

VZqDialog* VZqDialog::Create(CPseudoResContainer& inContainer, OsType inType, int32_t inID,
                             IZqDialogDelegate* inDelegate)
{
    VRefPtr<VZqFormDescription> form;
    form.Adopt(VZqFormDescription::FromResource(inContainer, inType, inID));
    return Create(form.Get(), inDelegate);
}

namespace {
std::atomic<CPseudoResContainer*> sInternalDialogForms{nullptr};
std::atomic<VZqDialog::InternalFormSource> sInternalFormSource{nullptr};
std::atomic<VZqDialog::LanguageContextSource> sLanguageContextSource{nullptr};
}

void VZqDialog::SetLanguageContextSource(LanguageContextSource inSource)
{
    sLanguageContextSource.store(inSource);
}

VDBLanguageContext* VZqDialog::GetLanguageContext()
{
    if (!fLanguageContextAsked) {
        fLanguageContextAsked = true;
        if (LanguageContextSource source = sLanguageContextSource.load())
            fLanguageContext = source(this);
    }
    return fLanguageContext;
}

bool VZqDialog::KeepVariablesInLanguageContext()
{
    fVariablesInContext = GetLanguageContext() != nullptr;
    return fVariablesInContext;
}

void VZqDialog::SetInternalDialogForms(CPseudoResContainer* inForms)
{
    sInternalDialogForms.store(inForms);
    InstallFormUserQuestions();
}

CPseudoResContainer* VZqDialog::GetInternalDialogForms()
{
    return sInternalDialogForms.load();
}

void VZqDialog::SetInternalFormSource(InternalFormSource inSource)
{
    sInternalFormSource.store(inSource);
    InstallFormUserQuestions();
}

VZqDialog::InternalFormSource VZqDialog::GetInternalFormSource()
{
    return sInternalFormSource.load();
}

void VZqDialog::MapWindowKind(long inKind, int32_t inLevel, bool inResizable, int32_t& outMode,
                              int32_t& outWindowType, uint32_t& outAddedOptions)
{
    outAddedOptions = 0;
    switch (inKind) {
        case 0:
        case 3:
            outMode = 0;
            outWindowType = inLevel == 4 ? 0 : (inKind == 0 ? 8 : 4);
            if (inLevel != 4)
                outAddedOptions = kOptionNoFloatingHide;
            break;
        case 1:
            outMode = 1;
            outWindowType = inResizable ? 0 : 5;
            break;
        case 2:
            outMode = 2;
            outWindowType = inResizable ? 1990 : 1984;
            outAddedOptions = kOptionNoFloatingHide;
            break;
        case 5:
            outMode = 3;
            outWindowType = 2;
            break;
        case 6:
            outMode = 4;
            outWindowType = 32;
            break;
        default:   // 4, and any other value
            outMode = 2;
            outWindowType = 1984;
            break;
    }
}

bool VZqDialog::Show(long inKind, VWindow* inParent, uint32_t inOptions, const VRect& inRect, int32_t inLevel)
{
    if (fWindow == nullptr) {
        int32_t mode = 0, type = 0;
        uint32_t added = 0;
        MapWindowKind(inKind, inLevel, fForm->IsResizable(), mode, type, added);
        fDone = fCanceled = false;
        fMode = mode;
        fWindowType = type;
        fWindowOptions = inOptions | added;
        WindowAttributes attributes = WindowAttribute(WA_CloseBox);
        if (fForm->IsResizable())
            attributes |= WindowAttribute(WA_Resizable);
        VRect frame = inRect.GetWidth() > 0 && inRect.GetHeight() > 0 ? inRect : VRect(100, 100, 400, 300);
        VWindow* window = VWindowMgr::CreateWindow(ClassOfMode(mode), attributes, frame, VString());
        if (window == nullptr)
            return false;
        if (inParent != nullptr && mode == 3)
            window->ShowSheet(inParent);
        _AttachWindow(window, mode, type, inOptions | added);
    }
    _ShowWindow();
    return true;
}

void VZqDialog::AttachWindow(VWindow* inWindow, int32_t inMode, int32_t inWindowType, uint32_t inOptions)
{
    if (fWindow != nullptr || inWindow == nullptr)
        return;
    fDone = fCanceled = false;
    _AttachWindow(inWindow, inMode, inWindowType, inOptions);
}

void VZqDialog::_AttachWindow(VWindow* inWindow, int32_t inMode, int32_t inWindowType, uint32_t inOptions)
{
    fMode = inMode;
    fWindowType = inWindowType;
    fWindowOptions = inOptions;
    inWindow->Retain();
    inWindow->SetProperty(kDialogCreator, kWindowTypeTag, inWindowType);
    fWindow = inWindow;
    fOpen = true;
    fProcess = processid();
    if (!fInPaletteList) {
        Retain();
        PaletteList().push_back(this);
        fInPaletteList = true;
        // Closing the process's modeless dialogs at quit reaches this kind too.
        RegisterModelessDialogCloser(&VZqDialog::CloseAutoCloseModelessDialogs);
    }
    if (fDelegate != nullptr)
        fDelegate->DoDialogWillShow(this);
    // On Load reaches the form's and its objects' methods.
    fZ->Open(inMode != 1);
    fSynchronizeRequested = true;
    for (const auto& [name, value] : fVariables)
        _Publish(VString(name));
    // The transcript names the dialog and the texts it shows.
    VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " opened");
    for (const auto& object : fForm->GetObjects()) {
        // A password is never written out.
        if (object.fVariable.IsEmpty() || object.fKind.ToUTF8() == "button" || object.fKind.ToUTF8() == "password")
            continue;
        const Value* value = _Find(object.fVariable);
        if (value != nullptr && std::holds_alternative<VString>(*value) && !std::get<VString>(*value).IsEmpty())
            VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " " + object.fVariable.ToUTF8() + ": " +
                              std::get<VString>(*value).ToUTF8());
    }
}

void VZqDialog::_ShowWindow()
{
    fSynchronizeRequested = false;
    if (fWindow->IsVisible()) {
        fWindow->Show();
    } else {
        fWindow->Show();
        fWindow->Select();
    }
}

bool VZqDialog::Show()
{
    if (fWindow == nullptr || !fOpen)
        return false;
    fWindow->Show();
    return true;
}

bool VZqDialog::Hide()
{
    if (fWindow == nullptr || !fOpen)
        return false;
    fWindow->Hide();
    return true;
}

bool VZqDialog::IsVisible() const
{
    return fWindow != nullptr && fOpen && fWindow->IsVisible();
}

void VZqDialog::BringToFront()
{
    if (fWindow != nullptr && fOpen)
        fWindow->Select();
}

void VZqDialog::SetWindowTitle(const VString& inTitle)
{
    if (fWindow != nullptr && fOpen)
        fWindow->SetTitle(inTitle);
}

void VZqDialog::GetWindowTitle(VString& outTitle) const
{
    outTitle = fWindow != nullptr && fOpen ? fWindow->GetTitle() : VString();
}

VZqDialog* VZqDialog::RetainDialogByWindow(const VWindow* inWindow)
{
    for (VZqDialog* dialog : PaletteList())
        if (dialog->fWindow == inWindow && inWindow != nullptr) {
            dialog->Retain();
            return dialog;
        }
    return nullptr;
}

void VZqDialog::CloseDialogInWindow(const VWindow* inWindow)
{
    if (VZqDialog* dialog = RetainDialogByWindow(inWindow)) {
        dialog->Close(true);
        dialog->Release();
    }
}

void VZqDialog::CloseAndRelease(VZqDialog*& ioDialog, bool inDeinit)
{
    if (VZqDialog* dialog = ioDialog) {
        ioDialog = nullptr;
        dialog->Close(inDeinit);
        dialog->Release();
    }
}

void VZqDialog::QueueHeadlessAnswer(const VString& inObjectName)
{
    HeadlessAnswers().push_back(inObjectName);
}

bool VZqDialog::HasHeadlessAnswers()
{
    return !HeadlessAnswers().empty();
}

void VZqDialog::ClearHeadlessAnswers()
{
    HeadlessAnswers().clear();
}

uint32_t VZqDialog::_Ticks()
{
    return VWindowMgr::GetTicks();
}

void VZqDialog::_Act(const VZqFormDescription::Object& inObject)
{
    if (fDisabled[std::u16string(inObject.fName.View())])
        return;   // a disabled object takes no action
    VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " answered " + inObject.fName.ToUTF8());
    // A click turns a check box over; any other object's variable says it was clicked.
    if (!inObject.fVariable.IsEmpty())
        SetLong(inObject.fVariable, inObject.fKind.EqualToString(VString("checkbox")) && GetLong(inObject.fVariable) != 0 ? 0 : 1);
    // A radio button clicked on turns the other buttons of its group off.
    if (inObject.fKind.EqualToString(VString("radio")) && !inObject.fRadioGroup.IsEmpty()) {
        for (const VZqFormDescription::Object& other : fForm->GetObjects()) {
            if (&other != &inObject && !other.fVariable.IsEmpty() && other.fKind.EqualToString(VString("radio")) &&
                other.fRadioGroup.EqualToString(inObject.fRadioGroup) &&
                !other.fVariable.EqualToString(inObject.fVariable))
                SetLong(other.fVariable, 0);
        }
    }
    // The object's and the form's methods hear of the click before the object's action.
    fZ->CallCycle(kFormEventClicked, &inObject);
    if (inObject.fAction == VZqFormDescription::kAccept)
        Validate();
    else if (inObject.fAction == VZqFormDescription::kCancel)
        Cancel();
    if (fDelegate != nullptr)
        fDelegate->DoUserAction(this, inObject.fName,
                                VString(inObject.fAction == VZqFormDescription::kAccept   ? "accept"
                                        : inObject.fAction == VZqFormDescription::kCancel ? "cancel"
                                                                                          : ""));
}

void VZqDialog::_FormTimerPass(uint32_t inNow)
{
    if (fFormTimerPeriod != 0 && (fFormTimerPeriod < 0 || uint32_t(std::labs(long(int32_t(inNow - fFormTimerLastTick)))) > uint32_t(fFormTimerPeriod))) {
        fFormTimerLastTick = inNow;
        fZ->CallCycle(kFormEventTimer, nullptr);
    }
}

void VZqDialog::_DriverPass()
{
    // The form timer and the delegate timer run before the answer of the pass.
    uint32_t now = _Ticks();
    _FormTimerPass(now);
    CallDelegateTimerIfNecessary(now);
    _OutsideCallPass();
    if (fDone)
        return;
    const VZqFormDescription::Object* object = nullptr;
    while (object == nullptr && !HeadlessAnswers().empty()) {
        VString name = HeadlessAnswers().front();
        HeadlessAnswers().pop_front();
        // "object=text" types the text into the object's variable, as the user would, and the
        // next answer follows.
        const std::u16string answer(name.View());
        if (const size_t equal = answer.find(u'='); equal != std::u16string::npos && equal > 0) {
            const VString target(std::u16string_view(answer).substr(0, equal));
            const VString text(std::u16string_view(answer).substr(equal + 1));
            const VZqFormDescription::Object* field = fForm->FindObject(target);
            if (field != nullptr && !field->fVariable.IsEmpty() && IsEnabled(field->fName) &&
                IsEnterable(field->fName)) {
                if (field->fKind.EqualToUSASCIICString("list")) {
                    // Typing a row number into a list selects that row, as a click on it does,
                    // and the list's and the form's methods hear of the click.
                    const bool selected = _SelectRow(field->fVariable, text);
                    VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() +
                                      (selected ? " selected row " : " has no row ") + text.ToUTF8() + " in " +
                                      target.ToUTF8());
                    if (selected)
                        fZ->CallCycle(kFormEventClicked, field);
                    continue;
                }
                if (!IsWithinEntryBounds(field->fName, text)) {
                    VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " refused " + text.ToUTF8() + " in " +
                                      target.ToUTF8());
                    continue;
                }
                VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " typed in " + target.ToUTF8());
                SetString(field->fVariable, text);
                fZ->CallCycle(kFormEventDataChange, field);
            } else {
                VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " has no field " + target.ToUTF8());
            }
            continue;
        }
        object = fForm->FindObject(name);
        if (object == nullptr)
            VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " has no object " + name.ToUTF8());
    }
    if (object == nullptr) {
        object = fForm->GetDefaultButton();
        if (object != nullptr && !IsEnabled(object->fName))
            object = nullptr;   // a disabled default button cannot answer either
    }
    if (object != nullptr) {
        _Act(*object);
    } else {
        // Nothing can answer a form without an enabled default button: it ends canceled.
        VWindowMgr::Trace("dialog " + fForm->GetName().ToUTF8() + " canceled: no answer");
        Cancel();
    }
}

bool VZqDialog::_EventEpilogue()
{
    if (fDelegate == nullptr)
        return true;
    bool agreed = fCanceled ? fDelegate->DoDialogCanCancel(this) : fDelegate->DoDialogCanValidate(this);
    fSynchronizeRequested = false;
    if (!agreed)
        fDone = fCanceled = false;
    return agreed;
}

void VZqDialog::RunEventLoop()
{
    if (fInEventLoop || fDone)
        return;
    VRefPtr<VZqDialog> keep(this);
    for (;;) {
        fInEventLoop = true;
        while (!fDone)
            _DriverPass();
        fInEventLoop = false;
        _EventEpilogue();
        if (fDone)
            break;
    }
}

void VZqDialog::ProcessNextEvent()
{
    if (fInEventLoop || fDone)
        return;
    VRefPtr<VZqDialog> keep(this);
    fInEventLoop = true;
    _DriverPass();
    fInEventLoop = false;
    if (fDone)
        _EventEpilogue();
}

bool VZqDialog::HandleEvent(const VString& inObjectName)
{
    VRefPtr<VZqDialog> keep(this);
    bool handled = false;
    if (!inObjectName.IsEmpty()) {
        if (const auto* object = fForm->FindObject(inObjectName)) {
            _Act(*object);
            handled = true;
        }
    } else {
        // An idle pass runs the timers that are due, as the modal driver does.
        const uint32_t now = _Ticks();
        _FormTimerPass(now);
        CallDelegateTimerIfNecessary(now);
        _OutsideCallPass();
    }
    fSynchronizeRequested = false;
    if (!fInEventLoop && fDone && !fClosingFromHandler) {
        fClosingFromHandler = true;
        if (_EventEpilogue())
            Close(false);
        fClosingFromHandler = false;
    }
    return handled;
}

bool VZqDialog::CloseAutoCloseModelessDialogs(bool inForce)
{
    const int32_t process = processid();
    std::vector<VRefPtr<VZqDialog>> dialogs;
    for (VZqDialog* dialog : PaletteList())
        if (dialog->fProcess == process && dialog->fMode != 1 && dialog->fWindow != nullptr &&
            dialog->fWindow->HasAttribute(WA_CloseBox))
            dialogs.emplace_back(dialog);
    bool allClosed = true;
    for (const auto& dialog : dialogs) {
        if (!inForce && dialog->NeedCallCycleForCloseBox())
            dialog->fZ->CallCycle(kFormEventCloseBox, nullptr);
        else
            dialog->Close(false);
        if (dialog->fOpen)
            allClosed = false;
    }
    return allClosed;
}

void VZqDialog::Close(bool inDeinit)
{
    if (fInEventLoop || !fOpen)
        return;
    if (fDelegate != nullptr)
        fDelegate->DoDialogWillClose(this);
    fZ->Close();   // On Unload
    bool wasListed = fInPaletteList;
    if (wasListed) {
        auto& list = PaletteList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        fInPaletteList = false;
    }
    fOpen = false;
    if (!inDeinit && fWindow != nullptr) {
        if (fWindow->IsValid())
            fWindow->Close();
        fWindow->Release();
        fWindow = nullptr;
    }
    if (fDelegate != nullptr) {
        if (fCanceled)
            fDelegate->DoDialogCanceled(this);
        else
            fDelegate->DoDialogValidated(this);
        fDelegate->DoDialogClosed(this);
    }
    if (wasListed)
        Release();   // may destroy the dialog
}

void VZqDialog::StartTimer(long inPeriod, uint32_t inStartTick)
{
    fFormTimerPeriod = inPeriod;
    if (inPeriod != 0)
        fFormTimerLastTick = inStartTick != 0 ? inStartTick : _Ticks();
}

long VZqDialog::StartDelegateTimer(long inPeriod, uint32_t inStartTick)
{
    long previous = fDelegateTimerPeriod;
    fDelegateTimerPeriod = inPeriod;
    if (inPeriod != 0)
        fDelegateTimerLastTick = inStartTick != 0 ? inStartTick : _Ticks();
    return previous;
}

bool VZqDialog::CallDelegateTimerIfNecessary()
{
    return CallDelegateTimerIfNecessary(_Ticks());
}

bool VZqDialog::CallDelegateTimerIfNecessary(uint32_t inNow)
{
    bool fire;
    if (fDelegateTimerPeriod == -1)
        fire = true;
    else if (fDelegateTimerPeriod == 0)
        fire = false;
    else {
        // Measured as an absolute difference, so that a counter that went back still fires.
        int64_t difference = std::llabs(int64_t(inNow) - int64_t(fDelegateTimerLastTick));
        fire = difference > int64_t(fDelegateTimerPeriod);
    }
    if (!fire)
        return false;
    if (fDelegate != nullptr)
        fDelegate->DoDialogDelegateTimer(this);
    fDelegateTimerLastTick = inNow;
    return true;
}

bool VZqDialog::NeedCallCycleForCloseBox()
{
    return fDelegate != nullptr && fDelegate->DoNeedCallCycleForCloseBox(this);
}

const VZqDialog::Value* VZqDialog::_Find(const VString& inName) const
{
    auto it = fVariables.find(std::u16string(inName.View()));
    return it == fVariables.end() ? nullptr : &it->second;
}

namespace {

// What a value of the context reads as: numbers, booleans and texts; other kinds as their text.
constexpr uint32_t kReadOptions = 4;
constexpr uint32_t kNumberWriteOptions = 5;
constexpr uint32_t kBooleanOptions = 12;

}  // namespace

bool VZqDialog::_SelectRow(const VString& inVariable, const VString& inRow)
{
    VDBLanguageContext* context = _VariablesContext();
    if (context == nullptr)
        return false;
    uint8_t name[256];
    VStringToTokenString(inVariable, name, sizeof name);
    champvar* array = context->GetVariableValue(1, name, 0);
    if (array == nullptr || !IsArrayKind(array->typ) || array->typ == kCV_Array2D)
        return false;
    const std::string text = inRow.ToUTF8();
    char* end = nullptr;
    const long row = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || row < 0 || row > array->array.count || row > 32767)
        return false;
    SetArrayCurrentIndex(*array, int16_t(row));
    context->SetVariable(1, name, 0, nullptr, 0x01);   // the variable changed
    return true;
}

bool VZqDialog::_GetContextVariable(const VString& inName, Value& outValue) const
{
    VDBLanguageContext* context = _VariablesContext();
    if (context == nullptr)
        return false;
    VDataSource_variable source(context, ProcessVariableToken(inName), kReadOptions);
    switch (source.GetValueKind()) {
        case kCV_Undefined:
            return false;
        case kCV_Integer:
        case kCV_LongInt: {
            int32_t number = 0;
            source.GetLong(number);
            outValue = Value(long(number));
            return true;
        }
        case kCV_Real: {
            double real = 0;
            source.GetReal(real);
            outValue = Value(real);
            return true;
        }
        case kCV_Boolean: {
            VDataSource_variable flag(context, ProcessVariableToken(inName), kBooleanOptions);
            bool value = false;
            flag.GetBool(value);
            outValue = Value(value);
            return true;
        }
        default: {
            VString text;
            source.GetString(text);
            outValue = Value(text);
            return true;
        }
    }
}

void VZqDialog::_SetContextVariable(const VString& inName, const Value& inValue)
{
    VDBLanguageContext* context = _VariablesContext();
    const champoper token = ProcessVariableToken(inName);
    if (auto* number = std::get_if<long>(&inValue)) {
        VDataSource_variable(context, token, kNumberWriteOptions).SetLong(int32_t(*number));
    } else if (auto* real = std::get_if<double>(&inValue)) {
        VDataSource_variable(context, token, kNumberWriteOptions).SetReal(*real);
    } else if (auto* flag = std::get_if<bool>(&inValue)) {
        VDataSource_variable(context, token, kBooleanOptions).SetBool(*flag);
    } else {
        VDataSource_variable(context, token, kReadOptions).SetString(std::get<VString>(inValue));
    }
}

void VZqDialog::_Store(const VString& inName, const Value& inValue)
{
    fSynchronizeRequested = true;
    // The dialog keeps the names it was given, so that its window shows them; with a context the
    // context's value is the one read.
    fVariables[std::u16string(inName.View())] = inValue;
    if (_VariablesContext() != nullptr)
        _SetContextVariable(inName, inValue);
    _Publish(inName);
}

std::optional<VZqDialog::Value> VZqDialog::_Get(const VString& inName) const
{
    // A variable the context has not set yet reads as the dialog's own (its objects' empty values).
    Value value;
    if (_GetContextVariable(inName, value))
        return value;
    if (const Value* own = _Find(inName))
        return *own;
    return std::nullopt;
}

bool VZqDialog::HasVariable(const VString& inName) const
{
    return _Get(inName).has_value();
}

long VZqDialog::GetLong(const VString& inName) const
{
    const std::optional<Value> value = _Get(inName);
    if (!value)
        return 0;
    if (auto* number = std::get_if<long>(&*value))
        return *number;
    if (auto* real = std::get_if<double>(&*value))
        return long(*real);
    if (auto* flag = std::get_if<bool>(&*value))
        return *flag ? 1 : 0;
    return std::get<VString>(*value).GetLong();
}

void VZqDialog::SetLong(const VString& inName, long inValue)
{
    _Store(inName, Value(inValue));
}

double VZqDialog::GetReal(const VString& inName) const
{
    const std::optional<Value> value = _Get(inName);
    if (!value)
        return 0;
    if (auto* real = std::get_if<double>(&*value))
        return *real;
    return double(GetLong(inName));
}

void VZqDialog::SetReal(const VString& inName, double inValue)
{
    _Store(inName, Value(inValue));
}

void VZqDialog::GetString(const VString& inName, VString& outText) const
{
    const std::optional<Value> value = _Get(inName);
    outText.Clear();
    if (!value)
        return;
    if (auto* text = std::get_if<VString>(&*value))
        outText = *text;
    else if (auto* number = std::get_if<long>(&*value))
        outText.FromLong(*number);
    else if (auto* real = std::get_if<double>(&*value))
        outText.FromReal(*real);
    else
        outText = VString(std::get<bool>(*value) ? "True" : "False");
}

void VZqDialog::SetString(const VString& inName, const VString& inText)
{
    _Store(inName, Value(inText));
}

bool VZqDialog::GetBool(const VString& inName) const
{
    const std::optional<Value> value = _Get(inName);
    if (!value)
        return false;
    if (auto* flag = std::get_if<bool>(&*value))
        return *flag;
    return GetLong(inName) != 0;
}

void VZqDialog::SetBool(const VString& inName, bool inValue)
{
    _Store(inName, Value(inValue));
}

void VZqDialog::AskOutsideCall()
{
    fZ->fOutsideCall = 1;
}

void VZqDialog::_OutsideCallPass()
{
    if (fZ->fOutsideCall <= 0)
        return;
    fZ->fOutsideCall = 0;
    fZ->CallCycle(kFormEventOutsideCall, nullptr);
}

void VZqDialog::DoCycle(saisierec*, int32_t inEvent, const VZqFormDescription::Object* inObject)
{
    if (fDelegate == nullptr)
        return;
    switch (inEvent) {
        case kFormEventOutsideCall: fDelegate->DoDialogOutsideCall(this); break;
        case kFormEventActivate: fDelegate->DoDialogActivated(this); break;
        case kFormEventDeactivate: fDelegate->DoDialogDeactivated(this); break;
        case kFormEventMenuSelected: {
            // The menu number in the high half of the process's last selected item, the item in the low half.
            VDBLanguageContext* context = GetLanguageContext();
            const int32_t item = context != nullptr ? context->GetLastSelectedMenu() : 0;
            if (item != 0)
                fDelegate->DoDialogMenuCommand(this, long(item >> 16), long(item & 0xFFFF));
            break;
        }
        case kFormEventDataChange:
            if (inObject != nullptr)
                fDelegate->DoObjectDataChanged(this, inObject->fName);
            break;
        case kFormEventCloseBox: fDelegate->DoUserCloseWindow(this); break;
        case kFormEventTimer: fDelegate->DoDialogTimer(this); break;
        case kFormEventResize: fDelegate->DoDialogResized(this); break;
        default: break;
    }
}

void VZqDialog::_Publish(const VString& inName)
{
    if (fWindow == nullptr)
        return;
    VString text;
    GetString(inName, text);
    // A variable a password object shows appears as one bullet per character.
    for (const auto& object : fForm->GetObjects())
        if (object.fVariable == inName && object.fKind.ToUTF8() == "password") {
            text = VString(std::u16string(size_t(text.GetLength()), u'\u2022'));
            break;
        }
    // The display format of the first object that shows the variable with one.
    for (const auto& object : fForm->GetObjects()) {
        auto format = fDisplayFormats.find(std::u16string(object.fName.View()));
        if (object.fVariable != inName || format == fDisplayFormats.end() || object.fKind.ToUTF8() == "password")
            continue;
        const std::optional<Value> value = _Get(inName);
        const bool number = value && (std::holds_alternative<long>(*value) || std::holds_alternative<double>(*value));
        VString prepared(format->second);
        transformat(GetZqFormatSource(), prepared, number ? kCV_Real : kCV_Text);
        if (prepared.IsEmpty())
            break;
        if (number) {
            const double real = std::holds_alternative<long>(*value) ? double(std::get<long>(*value)) : std::get<double>(*value);
            TransUsing(text, prepared, &real);
        } else {
            TextTransUsing(text, prepared);
        }
        break;
    }
    fWindow->SetContentValue(inName, text);
}

void VZqDialog::SetEnabled(const VString& inObject, bool inEnabled)
{
    fSynchronizeRequested = true;
    if (fForm->FindObject(inObject) != nullptr)
        fDisabled[std::u16string(inObject.View())] = !inEnabled;
}

bool VZqDialog::IsEnabled(const VString& inObject) const
{
    auto it = fDisabled.find(std::u16string(inObject.View()));
    return fForm->FindObject(inObject) != nullptr && (it == fDisabled.end() || !it->second);
}

void VZqDialog::SetDisplayFormat(const VString& inObject, const VString& inFormat)
{
    const VZqFormDescription::Object* object = fForm->FindObject(inObject);
    if (object == nullptr)
        return;
    if (inFormat.IsEmpty())
        fDisplayFormats.erase(std::u16string(inObject.View()));
    else
        fDisplayFormats[std::u16string(inObject.View())] = inFormat;
    if (!object->fVariable.IsEmpty())
        _Publish(object->fVariable);
}

void VZqDialog::SetEnterable(const VString& inObject, bool inEnterable)
{
    if (fForm->FindObject(inObject) != nullptr)
        fNotEnterable[std::u16string(inObject.View())] = !inEnterable;
}

bool VZqDialog::IsEnterable(const VString& inObject) const
{
    auto it = fNotEnterable.find(std::u16string(inObject.View()));
    return fForm->FindObject(inObject) != nullptr && (it == fNotEnterable.end() || !it->second);
}

void VZqDialog::SetEntryBound(const VString& inObject, double inBound, bool inMinimum)
{
    if (fForm->FindObject(inObject) != nullptr)
        fEntryBounds[std::u16string(inObject.View())][inMinimum ? 0 : 1] = inBound;
}

bool VZqDialog::IsWithinEntryBounds(const VString& inObject, const VString& inText) const
{
    auto it = fEntryBounds.find(std::u16string(inObject.View()));
    if (it == fEntryBounds.end())
        return true;
    // Only a number is held to the bounds; an empty entry is no number.
    const std::string text = inText.ToUTF8();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0')
        return true;
    const auto& [least, greatest] = it->second;
    return (!least || number >= *least) && (!greatest || number <= *greatest);
}

void VZqDialog::SetVisible(const VString& inObject, bool inVisible)
{
    fSynchronizeRequested = true;
    if (fForm->FindObject(inObject) != nullptr)
        fHidden[std::u16string(inObject.View())] = !inVisible;
}

bool VZqDialog::GetVisible(const VString& inObject) const
{
    if (fForm->FindObject(inObject) == nullptr)
        return false;
    auto it = fHidden.find(std::u16string(inObject.View()));
    return it == fHidden.end() || !it->second;
}

void VZqDialog::NewPlugIn(const VString& inAreaName)
{
    fPlugInAreas.emplace(std::u16string(inAreaName.View()), 0);
}

int32_t VZqDialog::InitPlugInArea(const VString& inAreaName)
{
    auto area = fPlugInAreas.find(std::u16string(inAreaName.View()));
    if (area == fPlugInAreas.end() || fDelegate == nullptr)
        return kPlugInRefused;
    auto& table = PlugInTable();
    if (table.size() >= 4095)
        return kPlugInRefused;   // every key is taken
    int32_t key;
    do {
        sPlugInCounter = sPlugInCounter >= 4095 ? 1 : sPlugInCounter + 1;
        key = sPlugInCounter | kPlugInKeyTag;
    } while (table.count(key) != 0);
    if (!fDelegate->DoCreatePlugIn(this, inAreaName, key)) {
        area->second = kPlugInRefused;
        return kPlugInRefused;
    }
    table[key] = this;
    area->second = key;
    return key;
}

void VZqDialog::ReleasePlugInArea(const VString& inAreaName)
{
    auto area = fPlugInAreas.find(std::u16string(inAreaName.View()));
    if (area == fPlugInAreas.end())
        return;
    PlugInTable().erase(area->second);
    area->second = 0;
}

bool VZqDialog::IsPlugInKeyInUse(int32_t inKey)
{
    return PlugInTable().count(inKey) != 0;
}

void VZqDialog::SetObjectTitle(const VString& inObject, const VString& inTitle)
{
    if (fForm->FindObject(inObject) != nullptr)
        fTitles[std::u16string(inObject.View())] = inTitle;
}

VString VZqDialog::GetObjectTitle(const VString& inObject) const
{
    auto found = fTitles.find(std::u16string(inObject.View()));
    return found != fTitles.end() ? found->second : VString();
}

const VZqFormDescription::Object* VZqDialog::FindObjectShowing(const VString& inVariable) const
{
    for (const auto& object : fForm->GetObjects())
        if (object.fVariable.View() == inVariable.View())
            return &object;
    return nullptr;
}

bool VZqDialog::GetObjectRect(const VString& inObject, int32_t outEdges[4]) const
{
    auto found = fRects.find(std::u16string(inObject.View()));
    if (found == fRects.end())
        return false;
    for (size_t i = 0; i < 4; ++i)
        outEdges[i] = found->second[i];
    return true;
}

void VZqDialog::SetObjectRect(const VString& inObject, const int32_t inEdges[4])
{
    auto found = fRects.find(std::u16string(inObject.View()));
    if (found != fRects.end())
        found->second = {inEdges[0], inEdges[1], inEdges[2], inEdges[3]};
}
