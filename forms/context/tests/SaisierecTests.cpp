// The data-entry form context: event cycles of a form driven by a legacy dialog procedure, the
// object it last touched, its end by accept, cancel or Escape, its timer and the idle period of
// the process, and the modeless dialogs killed with their windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "forms/context/VFormGeometry.h"
#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using qov::VString;

namespace {

const char* kForm = R"({"name": "Ask", "objects": [
  {"name": "vName", "kind": "input", "variable": "vName", "rect": [10, 10, 200, 30]},
  {"name": "cbAll", "kind": "checkbox", "variable": "cbAll", "rect": [10, 40, 200, 60]},
  {"name": "LongObject", "kind": "button", "variable": "aVariableNameThatIsMuchLongerThanThirtyOne", "rect": [10, 70, 200, 90]},
  {"name": "bCancel", "kind": "button", "variable": "bCancel", "action": "cancel", "rect": [10, 100, 90, 120]},
  {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "default": true, "rect": [100, 100, 200, 120]}]})";

// A legacy dialog record that writes down what its procedures hear.
class LoggingRecord : public IZqDialRecord {
public:
    bool HasEventProc() const override { return fHasProc; }
    int32_t CallEventProc(const void* event, const VString& variable, int32_t formEvent, bool dirty) override
    {
        fCalls.push_back(variable.ToUTF8() + ":" + std::to_string(formEvent) + (dirty ? ":dirty" : ""));
        const auto* bytes = static_cast<const uint8_t*>(event);
        fLastEvent.assign(bytes, bytes + 16);
        fCurrentDuringCall = fCurrent;
        return 0;
    }
    const void* GetCurrentEvent() const override { return fCurrent; }
    void SetCurrentEvent(const void* event) override { fCurrent = event; }
    bool CallPaletteProc(const void*) override
    {
        fCalls.push_back("palette");
        return true;
    }
    bool IsPalette() const override { return fPalette; }
    void IncrementCloseCounter() override { ++fCloses; }

    bool fHasProc = true;
    bool fPalette = false;
    int32_t fCloses = 0;
    const void* fCurrent = nullptr;
    std::vector<uint8_t> fLastEvent;     // the event record the procedure got
    const void* fCurrentDuringCall = nullptr;
    std::vector<std::string> fCalls;
};

class Host : public IZqFormWindowHost {
public:
    void AssociateForm(saisierec*, qov::VWindow*) override {}
    void DissociateForm(saisierec*, qov::VWindow*) override {}
    void DisposeWindow(qov::VWindow* window) override
    {
        fDisposed.push_back(window);
        window->Close();
    }
    void DisposeFreeWindows(saisierec*, size_t, bool) override {}
    size_t CountStackWindows(saisierec*) override { return 0; }
    void TrashUpdateRegion(qov::VWindow* window) override { window->Validate(); }
    bool GetPendingNotices(qov::VWindow*, VFormWindowNotices& outNotices) override
    {
        outNotices = fNotices;
        return true;
    }
    void ClearPendingNotices(qov::VWindow*, const VFormWindowNotices& notices) override
    {
        fNotices.fActivate &= !notices.fActivate;
        fNotices.fDeactivate &= !notices.fDeactivate;
        fNotices.fGotFocus &= !notices.fGotFocus;
        fNotices.fLostFocus &= !notices.fLostFocus;
    }
    void PostFocusEvent(qov::VWindow*) override { ++fPosted; }
    bool WantsMouseUp(qov::VWindow*, uint32_t) override { return fMouseUpGiven; }
    bool fMouseUpGiven = true;
    VFormWindowNotices fNotices;
    int fPosted = 0;
    std::vector<qov::VWindow*> fDisposed;
};

class Saisierec : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        saisierec::SetWindowHost(&host);
        description = VZqFormDescription::FromJSON(VString(kForm));
        ASSERT_NE(description, nullptr);
    }
    void TearDown() override
    {
        for (saisierec* form : saisierec::GetAllForms())
            delete form;
        saisierec::SetWindowHost(nullptr);
        qov::ReleaseRefCountable(&description);
        qov::VWindowMgr::Reset();
    }
    // An open dialog form in a new window (left at 100, top at 50).
    saisierec* OpenDialog(LoggingRecord& record, bool modeless = false)
    {
        auto* form = new saisierec(&record, nullptr, nullptr);
        form->LoadDetachedForm(description);
        qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(100, 50, 300, 200));
        form->SetWindow(window);
        EXPECT_TRUE(form->Open(modeless));
        return form;
    }
    const VZqFormDescription::Object* Object(const char* name) { return description->FindObject(VString(name)); }
    static VFormEvent Click(saisierec* form, qov::Real x, qov::Real y, int32_t clicks = 1)
    {
        VFormEvent event;
        event.what = 1;
        event.window = form->GetWindow();
        event.x = x;
        event.y = y;
        event.clickCount = clicks;
        return event;
    }
    static VFormEvent Key(saisierec* form, uint8_t character)
    {
        VFormEvent event;
        event.what = 3;
        event.window = form->GetWindow();
        event.message = character;
        return event;
    }

    Host host;
    VZqFormDescription* description = nullptr;
};

}  // namespace

TEST_F(Saisierec, TheLastTouchedObjectStaysOnlyAfterClicksDropsAndDataChanges)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    form->CallCycle(4, Object("cbAll"));
    ASSERT_EQ(form->GetDialogObject(), Object("cbAll"));
    const struct {
        int32_t event;
        bool keeps;
    } cases[] = {{3, false}, {4, true}, {13, true}, {16, true}, {19, true}, {20, true}, {38, true}, {39, true},
                 {27, false}, {24, false}, {18, false}};
    for (const auto& c : cases) {
        record.fCalls.clear();
        form->CallCycle(c.event, Object("vName"));
        ASSERT_EQ(record.fCalls.size(), 1u) << c.event;
        EXPECT_EQ(record.fCalls[0].substr(0, 6), "vName:") << c.event;   // the procedure heard of vName
        EXPECT_EQ(form->GetDialogObject(), c.keeps ? Object("vName") : Object("cbAll")) << c.event;
        EXPECT_EQ(form->GetDialogVariable().ToUTF8(), c.keeps ? "vName" : "cbAll") << c.event;
        form->CallCycle(4, Object("cbAll"));
    }
    // A variable name beyond 31 characters reaches the procedure cut, and stays cut.
    record.fCalls.clear();
    form->CallCycle(4, Object("LongObject"));
    EXPECT_EQ(record.fCalls[0], "aVariableNameThatIsMuchLongerTh:4:dirty");
    EXPECT_EQ(form->GetDialogVariable().GetLength(), 31);
}

TEST_F(Saisierec, AProcedureWithoutEventGetsAZeroedRecordAndOnlyAPlainEntryIsDirtyWhenEdited)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    form->CallCycle(27, nullptr);
    EXPECT_EQ(record.fLastEvent, std::vector<uint8_t>(16, 0));
    EXPECT_NE(record.fCurrentDuringCall, nullptr);   // the record's current event for the call only
    EXPECT_EQ(record.GetCurrentEvent(), nullptr);

    // The entry area has the focus from the opening; it is dirty once typed into.
    EXPECT_EQ(form->GetFocusedObject(), Object("vName"));
    record.fCalls.clear();
    form->CallCycle(20, Object("vName"));
    form->HandleEvent(Key(form, 'a'));
    form->CallCycle(20, Object("vName"));
    EXPECT_EQ(record.fCalls, (std::vector<std::string>{"vName:20", "vName:20:dirty"}));
}

TEST_F(Saisierec, ClicksAndKeysRunCyclesAndEndTheForm)
{
    const struct {
        const char* name;
        std::vector<VFormEvent> (*events)(saisierec*);
        std::vector<std::string> calls;
        bool ended, cancelled;
    } cases[] = {
        {"click OK", [](saisierec* f) { return std::vector<VFormEvent>{Click(f, 150, 110)}; }, {"bOK:4:dirty"}, true, false},
        {"click Cancel", [](saisierec* f) { return std::vector<VFormEvent>{Click(f, 50, 110)}; }, {"bCancel:4:dirty"}, true, true},
        {"double click", [](saisierec* f) { return std::vector<VFormEvent>{Click(f, 50, 50, 2)}; }, {"cbAll:13:dirty"}, false, false},
        {"outside objects", [](saisierec* f) { return std::vector<VFormEvent>{Click(f, 250, 130)}; }, {}, false, false},
        {"Return", [](saisierec* f) { return std::vector<VFormEvent>{Key(f, 13)}; }, {"bOK:4:dirty"}, true, false},
        {"Escape", [](saisierec* f) { return std::vector<VFormEvent>{Key(f, 27)}; }, {}, true, true},
    };
    for (const auto& c : cases) {
        LoggingRecord record;
        saisierec* form = OpenDialog(record);
        for (const VFormEvent& event : c.events(form))
            EXPECT_TRUE(drivesaisie(form, event)) << c.name;
        saisierec::AutoKillIfNecessary(form);
        EXPECT_EQ(record.fCalls, c.calls) << c.name;
        EXPECT_EQ(form->fCloseRequested, c.ended) << c.name;
        EXPECT_EQ(form->fCloseRequested && form->fCancelled, c.cancelled) << c.name;
        // A modal form that asked to end tells its record, which ends its loop; it is not killed.
        EXPECT_EQ(record.fCloses, c.ended ? 1 : 0) << c.name;
        delete form;
    }
}

TEST_F(Saisierec, AnEventForAPaletteFormGoesToItsRecordWhenAnotherFormRuns)
{
    LoggingRecord record;
    record.fPalette = true;
    saisierec* palette = OpenDialog(record, true);
    EXPECT_TRUE(drivesaisie(nullptr, Click(palette, 150, 110)));
    EXPECT_EQ(record.fCalls, (std::vector<std::string>{"palette"}));
    EXPECT_FALSE(palette->fCloseRequested);
    // The palette's own loop hands the event to the form itself.
    EXPECT_TRUE(drivesaisie(palette, Click(palette, 150, 110)));
    EXPECT_TRUE(palette->fCloseRequested);
}

TEST_F(Saisierec, TheIdlePeriodServesEveryFormTimerAndPendingWork)
{
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 6);   // no form
    LoggingRecord a, b;
    saisierec* first = OpenDialog(a);
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 6);
    first->SetTimer(10, qov::VWindowMgr::GetTicks());
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 2);   // both 6 and 10 are served
    saisierec* second = OpenDialog(b);
    second->SetTimer(9, qov::VWindowMgr::GetTicks());
    EXPECT_EQ(second->GetIdlingPeriod(), 3);
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 1);
    second->SetTimer(-1, 0);   // at every pass
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 0);
    second->SetTimer(0, 0);
    first->SetTimer(0, 0);
    first->fOutsideCall = 1;
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 0);
    first->Idle();   // the outside call runs and the wait is back
    EXPECT_EQ(a.fCalls, (std::vector<std::string>{":10"}));
    EXPECT_EQ(GetIdlingPeriodForAllFormsInCurrentProcess(), 6);
}

TEST_F(Saisierec, TheTimerRunsOnTimerOnceItsPeriodHasPassed)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    form->SetTimer(60, 1000);
    EXPECT_FALSE(form->NeedsTimer(1060));
    EXPECT_TRUE(form->NeedsTimer(1061));
    EXPECT_TRUE(form->NeedsTimer(939));   // a tick count that wrapped still counts
    form->SetTimer(-1, 0);
    form->Idle();
    form->Idle();
    EXPECT_EQ(record.fCalls, (std::vector<std::string>{":27", ":27"}));
    // A suspended form does no idle work.
    form->Suspend();
    form->Idle();
    EXPECT_EQ(record.fCalls.size(), 2u);
    form->Resume();
    form->Idle();
    EXPECT_EQ(record.fCalls.size(), 3u);
}

TEST_F(Saisierec, AModelessDialogIsKilledWithItsWindow)
{
    LoggingRecord record, other, quiet;
    saisierec* modeless = OpenDialog(record, true);
    saisierec* modal = OpenDialog(other);
    qov::VWindow* window = modeless->GetWindow();
    KillModelessDialog(modal);   // not modeless: stays
    EXPECT_EQ(saisierec::GetAllForms().size(), 2u);

    // The idle work of the process kills a modeless dialog that asked to end.
    IdleModelessDialogs();
    EXPECT_EQ(saisierec::GetAllForms().size(), 2u);
    modeless->IAH_InvokeAction(VString("cancel"));
    IdleModelessDialogs();
    EXPECT_EQ(saisierec::GetAllForms(), std::vector<saisierec*>{modal});
    EXPECT_EQ(host.fDisposed, std::vector<qov::VWindow*>{window});

    // At quit, a modeless dialog marked to close automatically hears of its close box: with no
    // close method it ends cancelled and goes; one not so marked stays.
    saisierec* closes = OpenDialog(quiet, true);
    closes->fAutoClose = true;
    saisierec* stays = OpenDialog(quiet, true);
    EXPECT_TRUE(CloseAutoCloseModelessDialogs(false));
    EXPECT_EQ(saisierec::GetAllForms(), (std::vector<saisierec*>{modal, stays}));
    EXPECT_FALSE(stays->fCloseRequested);
}

TEST_F(Saisierec, AFormWithoutDescriptionDoesNotOpen)
{
    LoggingRecord record;
    saisierec form(&record, nullptr, nullptr);
    EXPECT_FALSE(form.Open(false));
    EXPECT_TRUE(form.fCloseRequested);
    EXPECT_TRUE(form.fCancelled);
    EXPECT_FALSE(form.IsOpen());
}

TEST_F(Saisierec, TheFocusEventRunsOnActivateAndOnDeactivateOncePerChange)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    VFormEvent focus;
    focus.what = 38;
    focus.window = form->GetWindow();
    const struct {
        VFormWindowNotices pending;
        std::vector<std::string> calls;
        bool active, focused;
        VFormWindowNotices left;
    } cases[] = {
        {{true, false, true, false}, {":11"}, true, true, {}},
        {{true, false, false, false}, {}, true, true, {}},                 // already active
        {{true, true, false, true}, {}, true, false, {true, true, false, false}},   // they cancel out
        {{false, true, false, false}, {":12"}, false, false, {}},
    };
    for (const auto& c : cases) {
        record.fCalls.clear();
        host.fNotices = c.pending;
        EXPECT_TRUE(drivesaisie(form, focus));
        EXPECT_EQ(record.fCalls, c.calls);
        EXPECT_EQ(form->IsWindowActive(), c.active);
        EXPECT_EQ(form->WindowHasFocus(), c.focused);
        EXPECT_EQ(host.fNotices.fActivate, c.left.fActivate);
        EXPECT_EQ(host.fNotices.fDeactivate, c.left.fDeactivate);
        EXPECT_EQ(host.fNotices.fGotFocus, c.left.fGotFocus);
        EXPECT_EQ(host.fNotices.fLostFocus, c.left.fLostFocus);
    }
}

TEST_F(Saisierec, TheWindowLimitsFollowTheFormsSizingAndScrollBars)
{
    // The objects reach 200 across and 120 down.
    const char* objects = R"("objects": [{"name": "b", "kind": "button", "rect": [10, 20, 200, 120]}])";
    struct Case {
        const char* sizing;
        bool scrollBars;
        int16_t minWidth, maxWidth, minHeight, maxHeight;
    } cases[] = {
        {R"("windowSizingX": "fixed", "windowSizingY": "fixed")", false, 200, 200, 120, 120},
        {R"("windowSizingX": "fixed", "windowSizingY": "fixed")", true, 215, 215, 135, 135},
        {R"("windowMinHeight": 80, "windowMaxHeight": 600)", true, 0, 32767, 80, 600},
        {R"("windowSizingY": "fixed", "windowMaxHeight": 600)", false, 0, 32767, 120, 120},
        {R"("windowSizingX": "fixed", "windowMinHeight": -5)", true, 215, 215, 0, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizing + std::string(c.scrollBars ? " with scroll bars" : ""));
        VZqFormDescription* sized =
            VZqFormDescription::FromJSON(VString((std::string(R"({"name": "Sized", )") + c.sizing + ", " + objects + "}").c_str()));
        ASSERT_NE(sized, nullptr);
        LoggingRecord record;
        saisierec form(&record, nullptr, nullptr);
        form.LoadDetachedForm(sized);
        sized->Release();
        form.fWithScrollBars = c.scrollBars;
        int16_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
        form.GetMinMaxWindowBounds(minWidth, maxWidth, minHeight, maxHeight);
        EXPECT_EQ(minWidth, c.minWidth);
        EXPECT_EQ(maxWidth, c.maxWidth);
        EXPECT_EQ(minHeight, c.minHeight);
        EXPECT_EQ(maxHeight, c.maxHeight);
    }
    // Nothing loaded: a window with room for the scroll bars only.
    LoggingRecord record;
    saisierec empty(&record, nullptr, nullptr);
    empty.fWithScrollBars = true;
    int16_t minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1;
    empty.GetMinMaxWindowBounds(minWidth, maxWidth, minHeight, maxHeight);
    EXPECT_EQ((std::vector<int16_t>{minWidth, maxWidth, minHeight, maxHeight}), (std::vector<int16_t>{15, 15, 15, 15}));
}

TEST_F(Saisierec, AFormRunsInItsCallersContextOnlyWhenItBelongsToTheCallersDatabase)
{
    // Two databases, each with a process context, and a caller running in the first one's.
    struct Database : VZqDatabaseWithoutEngine {
        VDBLanguageContext* GetProcessLanguageContext() const override { return fProcess; }
        VDBLanguageContext* fProcess = nullptr;
    };
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    Database* host = new Database;
    Database* component = new Database;
    VDBLanguageContext* hostProcess = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* componentProcess = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* caller = new VDBLanguageContext_interpreted(root);
    hostProcess->SetDatabase(host);
    componentProcess->SetDatabase(component);
    caller->SetDatabase(host);
    host->fProcess = hostProcess;
    component->fProcess = componentProcess;

    EXPECT_EQ(GetLanguageContextForFormContext(caller, host), caller);
    EXPECT_EQ(GetLanguageContextForFormContext(caller, component), componentProcess);
    EXPECT_EQ(GetLanguageContextForFormContext(nullptr, host), hostProcess);
    EXPECT_EQ(GetLanguageContextForFormContext(caller, nullptr), nullptr);

    for (VDBLanguageContext* context : {caller, componentProcess, hostProcess}) {
        context->SetDatabase(nullptr);
        context->Release();
    }
    host->Release();
    component->Release();
    root->Release();
}

TEST_F(Saisierec, AFormKeepsItsWindowsBoundsInTheUsersGeometryFile)
{
    // A database that keeps the geometry of its form "Ask" in one file.
    struct Database : VZqDatabaseWithoutEngine {
        qov::VFile* RetainUserGeometryFileForForm(VDBZqTableProxy*, const VString& name) override
        {
            fAsked.push_back(name.ToUTF8());
            return qov::RetainRefCountable(fFile);
        }
        qov::VFile* fFile = nullptr;
        std::vector<std::string> fAsked;
    };
    restest::TempFolder folder;
    restest::FileRef file(folder.File("Ask.json"));
    Database* database = new Database;
    database->fFile = file.f;
    VZqFormDescription* stamped = VZqFormDescription::FromJSON(VString(R"({"name": "Ask", "geometryStamp": 4, "objects": []})"));
    ASSERT_NE(stamped, nullptr);
    {
        saisierec form(database, nullptr, nullptr);
        EXPECT_FALSE(form.SaveWindowBounds());   // nothing loaded, no window
        form.LoadDetachedForm(stamped);
        qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(100, 50, 300, 200));
        form.SetWindow(window);
        form.fMaximized.fMaximized = true;
        form.fMaximized.fX = 30;
        form.fMaximized.fY = 40;
        ASSERT_TRUE(form.SaveWindowBounds());
        form.ForgetWindow();
    }
    qov::VRefPtr<VFormGeometry> geometry;
    geometry.Adopt(VFormGeometry::CreateFromFile(file.f, 4));
    ASSERT_TRUE(geometry);
    qov::VRect bounds;
    bool maximized = false;
    float x = 0, y = 0;
    ASSERT_TRUE(geometry->GetWindowBounds(bounds, &maximized, &x, &y));
    EXPECT_TRUE(bounds == qov::VRect(100, 50, 300, 200));
    EXPECT_EQ(database->fAsked, std::vector<std::string>{"Ask"});
    EXPECT_TRUE(maximized);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(VFormGeometry::CreateFromFile(file.f, 5), nullptr);   // kept under the form's own stamp

    // A database that keeps no geometry: nothing saved.
    database->fFile = nullptr;
    saisierec other(database, nullptr, nullptr);
    other.LoadDetachedForm(stamped);
    qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(0, 0, 10, 10));
    other.SetWindow(window);
    EXPECT_FALSE(other.SaveWindowBounds());
    other.ForgetWindow();
    stamped->Release();
    database->Release();
}

TEST_F(Saisierec, AWindowSizeChangeReachesTheFormOnceAndWaitsForItsIdlePassWhenAsked)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    auto resizes = [&record] {
        return std::count_if(record.fCalls.begin(), record.fCalls.end(),
                             [](const std::string& call) { return call.size() >= 3 && call.compare(call.size() - 3, 3, ":29") == 0; });
    };
    record.fCalls.clear();
    drivesaisie_apresgrow(form, true);   // the window has the size the form took with it
    EXPECT_EQ(resizes(), 0);

    qov::VWindowMgr::ResizeWindowTo(form->GetWindow(), 250, 180);
    drivesaisie_apresgrow(form, true);
    EXPECT_EQ(resizes(), 1);
    EXPECT_EQ(form->fFormWidth, 250);
    EXPECT_EQ(form->fFormHeight, 180);
    drivesaisie_apresgrow(form, true);
    EXPECT_EQ(resizes(), 1);

    // Asked to wait: On Resize runs at the next idle pass, once.
    qov::VWindowMgr::ResizeWindowTo(form->GetWindow(), 260, 190);
    drivesaisie_apresgrow(form, false);
    EXPECT_EQ(resizes(), 1);
    EXPECT_TRUE(form->fResizePending);
    form->Idle();
    EXPECT_EQ(resizes(), 2);
    form->Idle();
    EXPECT_EQ(resizes(), 2);
    EXPECT_FALSE(form->fResizePending);
}

TEST_F(Saisierec, AnObjectHoldingTheMouseTakesItsClicksUntilTheMouseUp)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    host.fMouseUpGiven = false;   // the button is up already: no mouse-up to wait for
    EXPECT_FALSE(form->SetCapture(Object("cbAll")));
    EXPECT_EQ(form->GetCaptureObject(), nullptr);
    host.fMouseUpGiven = true;
    ASSERT_TRUE(form->SetCapture(Object("cbAll")));
    EXPECT_TRUE(drivesaisie(form, Click(form, 20, 20)));   // on vName, but cbAll holds the mouse
    VFormEvent up = Click(form, 20, 20);
    up.what = 2;
    EXPECT_TRUE(drivesaisie(form, up));
    EXPECT_TRUE(drivesaisie(form, up));   // the mouse is free again: nobody hears this one
    EXPECT_EQ(record.fCalls, (std::vector<std::string>{"cbAll:4:dirty", "cbAll:2:dirty"}));
    EXPECT_EQ(form->GetCaptureObject(), nullptr);
    ASSERT_TRUE(form->SetCapture(Object("cbAll")));
    EXPECT_TRUE(form->SetCapture(nullptr));
    EXPECT_EQ(form->GetCaptureObject(), nullptr);
}

TEST_F(Saisierec, AnUpdateDrawsTheWindowsPendingRegion)
{
    LoggingRecord record;
    saisierec* form = OpenDialog(record);
    form->GetWindow()->Validate();
    form->GetWindow()->InvalRect(qov::VRect(10, 10, 40, 20));
    const qov::VRegion pending = form->GetWindow()->GetInvalidRegion();
    VFormEvent update;
    update.what = 6;
    update.window = form->GetWindow();
    EXPECT_TRUE(drivesaisie(form, update));
    EXPECT_TRUE(form->GetDrawnRegion().Intersects(qov::VRect(10, 10, 40, 20)));
    EXPECT_FALSE(form->GetDrawnRegion().Intersects(qov::VRect(60, 40, 10, 10)));
    EXPECT_TRUE(form->GetWindow()->GetInvalidRegion().IsEmpty());
}

TEST_F(Saisierec, ObjectsFollowTheWindowsSizeAsTheirSizingSays)
{
    const char* json = R"({"name": "Sizes", "windowSizingY": "fixed", "objects": [
      {"name": "fixed", "kind": "text", "rect": [10, 10, 50, 30]},
      {"name": "moves", "kind": "button", "sizingX": "move", "sizingY": "move", "rect": [100, 10, 150, 30]},
      {"name": "grows", "kind": "input", "sizingX": "grow", "sizingY": "grow", "rect": [10, 40, 150, 60]}]})";
    qov::VRefPtr<VZqFormDescription> sizes(VZqFormDescription::FromJSON(VString(json)),
                                           qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    ASSERT_TRUE(sizes);
    auto* form = new saisierec(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    form->LoadDetachedForm(sizes.Get());
    form->SetWindow(qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(100, 50, 200, 100)));
    ASSERT_TRUE(form->Open(false));
    qov::VWindowMgr::ResizeWindowTo(form->GetWindow(), 230, 120);
    drivesaisie_apresgrow(form, true);
    auto rect = [&](const char* name) {
        const qov::VRect r = form->GetObjectRect(*sizes->FindObject(VString(name)));
        return std::vector<qov::Real>{r.GetX(), r.GetY(), r.GetWidth(), r.GetHeight()};
    };
    // 30 points wider; the form's height is fixed, so nothing follows the 20 points of height.
    EXPECT_EQ(rect("fixed"), (std::vector<qov::Real>{10, 10, 40, 20}));
    EXPECT_EQ(rect("moves"), (std::vector<qov::Real>{130, 10, 50, 20}));
    EXPECT_EQ(rect("grows"), (std::vector<qov::Real>{10, 40, 170, 20}));
    // Clicks find the objects where they are now.
    EXPECT_EQ(form->FindObjectAt(135, 15), sizes->FindObject(VString("moves")));
    EXPECT_EQ(form->FindObjectAt(105, 15), nullptr);
    // Back to the first size: everything is back in place.
    qov::VWindowMgr::ResizeWindowTo(form->GetWindow(), 200, 100);
    drivesaisie_apresgrow(form, true);
    EXPECT_EQ(rect("moves"), (std::vector<qov::Real>{100, 10, 50, 20}));
    EXPECT_EQ(rect("grows"), (std::vector<qov::Real>{10, 40, 140, 20}));
}
