// Forms run by processes on the headless window system: a process opens an internal dialog with an
// event procedure and waits for its events as long as its forms allow; clicks injected on the
// screen reach the procedure with the object they touched; a modeless dialog that is cancelled is
// killed with its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/tests/DialogFormsFixture.h"

#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqFormWindows.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "dbbinding/tests/MethodLines.h"
#include "forms/context/saisierec.h"
#include "language/tests/TestLanguage.h"
#include "language/values/ValueAssign.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VRect;
using qov::VString;
using qov::VWindow;

namespace {

class FormsInProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartHeadlessDialogs();
        fApplication.SetEventDispatcher(&fDispatcher);
    }
    void TearDown() override
    {
        fStop = true;
        for (int32_t number = 1; number <= 2; ++number)
            if (VZqScheduler::sInstance->GetProcess(number) != nullptr)
                VZqScheduler::sInstance->WakeUpFiberEventQueue(number);
        PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr && VZqScheduler::sInstance->GetProcess(2) == nullptr; });
        fApplication.SetEventDispatcher(nullptr);
        StopHeadlessDialogs();
    }
    // Main-loop passes that pull the window system's events, until the predicate holds.
    static bool Pump(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end)
            scanprocess(true, true);
        return done();
    }
    // Clicks the middle of a form object in the window.
    static void Click(VWindow* window, const VZqFormDescription::Object& object)
    {
        const VRect content = window->GetContentFrame();
        qov::VTestInterface::InjectClick(content.GetX() + (object.fLeft + object.fRight) / 2,
                                         content.GetY() + (object.fTop + object.fBottom) / 2);
    }

    DialogForms fForms;
    VZqEventDispatcher fDispatcher;
    struct App : qov::VApplication {} fApplication;
    bool fStop = false;
};

}  // namespace

TEST_F(FormsInProcesses, ClicksReachTheEventProcedureOfAProcesssDialogWithTheObjectTheyTouched)
{
    std::vector<std::string> calls;
    std::vector<int32_t> periods;
    DialZqRec* record = nullptr;
    bool ended = false;
    StartProcess(1, [&] {
        record = NewEmptyDialZqForComponent("doconfirm");
        NewDialZqStrWithTitle(VString("doconfirm"), VString(), VRect(), 0, 8, 0, nullptr, record, false, 0);
        record->fEventProc = [&](DialZqRec* inRecord, const void*, const VString& inName, int32_t inEvent, bool) {
            calls.push_back(inName.ToUTF8() + " " + std::to_string(inEvent) + " in process " + std::to_string(processid()));
            if (inEvent == 4 && inName.ToUTF8() == "bOK")
                DialZqStartTimer(inRecord, 0, 0);   // no more ticks once answered
            return 0;
        };
        DialZqStartTimer(record, 9, 0);
        saisierec* form = record->fZ;
        while (!fStop && form->fCloseRequested == false) {
            const int32_t period = GetIdlingPeriodForAllFormsInCurrentProcess();
            periods.push_back(period);
            VZqFormEventDriver driver(form);
            VZqEventScope scope;
            scope.RunEventLoop(&driver, period);
        }
        ended = form->fCloseRequested && !form->fCancelled;
        CloseDialZq(record, false);
        record = nullptr;
    });
    ASSERT_TRUE(Pump([&] { return record != nullptr && record->GetWindow() != nullptr && !periods.empty(); }));
    EXPECT_EQ(getprocessid(record->GetWindow()), 1);
    EXPECT_EQ(GetZFromWindow(record->GetWindow()), record->fZ);

    // Its timer of 9 ticks and the usual wait of 6 are both served by waiting 3.
    EXPECT_EQ(periods.front(), 3);
    auto heard = [&](const char* inCall) { return std::find(calls.begin(), calls.end(), inCall) != calls.end(); };
    ASSERT_TRUE(Pump([&] { return heard(" 27 in process 1"); }));   // On Timer, about no object
    EXPECT_EQ(calls.front(), " 11 in process 1");   // On Activate, as the window came to the front

    const VZqFormDescription* form = record->fForm->GetForm();
    Click(record->GetWindow(), *form->FindObject(VString("mess0")));
    ASSERT_TRUE(Pump([&] { return heard("mess0 4 in process 1"); }));
    EXPECT_EQ(record->fZ->GetDialogVariable().ToUTF8(), "mess0");   // a click keeps it
    EXPECT_FALSE(record->fZ->fCloseRequested);

    Click(record->GetWindow(), *form->FindObject(VString("bOK")));
    ASSERT_TRUE(Pump([&] { return record == nullptr; }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(calls.back(), "bOK 4 in process 1");
}

TEST_F(FormsInProcesses, ACancelledModelessDialogIsKilledWithItsWindow)
{
    qov::VRefPtr<VZqFormDescription> description(RetainInternalDialogForm(VString("doconfirm")),
                                                 qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    ASSERT_TRUE(description);
    VWindow* window = nullptr;
    saisierec* form = nullptr;
    int32_t windowNumber = 0;
    StartProcess(2, [&] {
        window = NewxWindow(100, 100, 260, 480, VString("Modeless"), 8, kLevelDocument, nullptr, 0, 0);
        windowNumber = GetZqWindowID(window);
        form = new saisierec(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
        form->LoadDetachedForm(description.Get());
        form->SetWindow(window);
        form->fAutoClose = true;
        form->Open(true);
        myShowAndSelectWindow(window);
        // The process's own event loop, with no form of its own running.
        while (!fStop) {
            VZqEventScope scope;
            scope.RunEventLoop(nullptr, GetIdlingPeriodForAllFormsInCurrentProcess());
        }
    });
    ASSERT_TRUE(Pump([&] { return form != nullptr && window != nullptr && window->IsVisible(); }));
    EXPECT_EQ(GetZFromWindow(window), form);
    EXPECT_TRUE(form->fModeless);

    Click(window, *description->FindObject(VString("bCancel")));
    ASSERT_TRUE(Pump([&] { return saisierec::GetAllForms().empty(); }));
    EXPECT_EQ(FindZqWindowByID(windowNumber), nullptr);   // the window went with it
    for (VWindow* open : qov::VWindowMgr::GetWindows())
        EXPECT_NE(open->GetTitle().ToUTF8(), "Modeless");
}

TEST_F(FormsInProcesses, AProcessWaitsForItsModelessDialogsWithoutCloseBoxThenClosesTheOthers)
{
    qov::VRefPtr<VZqFormDescription> description(RetainInternalDialogForm(VString("doconfirm")),
                                                 qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    ASSERT_TRUE(description);
    VWindow* waited = nullptr;
    bool done = false, answer = false;
    StartProcess(1, [&] {
        auto open = [&](const char* title, bool closeBox) {
            VWindow* window = NewxWindow(100, 100, 260, 480, VString(title), 8, kLevelDocument, nullptr, 0, 0);
            auto* form = new saisierec(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
            form->LoadDetachedForm(description.Get());
            form->SetWindow(window);
            form->fAutoClose = closeBox;
            form->Open(true);
            myShowAndSelectWindow(window);
            return window;
        };
        open("With close box", true);
        waited = open("Without close box", false);
        answer = WaitForModelessDialogs();
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return waited != nullptr && waited->IsVisible(); }));
    for (int pass = 0; pass < 50; ++pass)
        scanprocess(true, true);   // the process waits on
    EXPECT_FALSE(done);
    EXPECT_EQ(saisierec::GetAllForms().size(), 2u);
    Click(waited, *description->FindObject(VString("bOK")));
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(saisierec::GetAllForms().empty());   // the one with a close box went too
}

TEST_F(FormsInProcesses, DeletingTheRecordOfAFormIsConfirmedByTheUser)
{
    qov::VRefPtr<VZqFormDescription> description(RetainInternalDialogForm(VString("doconfirm")),
                                                 qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    saisierec form(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    form.LoadDetachedForm(description.Get());
    form.fEntry.fModifiable = true;
    VZqDialog::QueueHeadlessAnswer(VString("bCancel"));
    EXPECT_TRUE(form.IAH_InvokeAction(VString("deleteRecord")));
    EXPECT_FALSE(form.fCloseRequested);
    EXPECT_TRUE(form.fClosingAction.IsEmpty());
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    EXPECT_TRUE(form.IAH_InvokeAction(VString("deleteRecord")));
    EXPECT_TRUE(form.fCloseRequested && form.fCancelled);
    EXPECT_EQ(form.fClosingAction.ToUTF8(), "deleteRecord");
    form.fEntry.fModifiable = false;   // no entry: no deletion to offer
    EXPECT_FALSE(form.IAH_InvokeAction(VString("deleteRecord")));
}

namespace {

// The same, with a language context whose project methods serve as the form's methods.
class FormMethodsInProcesses : public FormsInProcesses {
protected:
    static void SetUpTestSuite() { TestLanguage::Install(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"); }
    static void TearDownTestSuite() { TestLanguage::Remove(); }
    void SetUp() override
    {
        FormsInProcesses::SetUp();
        fRoot = new VDBLanguageRoot_interpreted(true);
        fContext = new VDBLanguageContext_interpreted(fRoot);
    }
    void TearDown() override
    {
        FormsInProcesses::TearDown();
        fContext->Release();
        fRoot->Release();
    }
    void AddMethod(const char* name, const char* text)
    {
        fRoot->AddProjectMethod(VString(name), TokenizeMethodLines(text));
    }
    std::string Log()
    {
        const champvar* value = fContext->GetVariableValue(1, reinterpret_cast<const uint8_t*>("\x04vLog"), 0);
        VString text;
        if (value != nullptr)
            CVToString(*value, text);
        return text.ToUTF8();
    }

    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
};

}  // namespace

TEST_F(FormMethodsInProcesses, ClicksOnTheScreenRunTheObjectsMethodThenTheFormsInTheFormsProcess)
{
    AddMethod("FormM", "vLog:=vLog+\"form\"+String(Form Event Code)+\" \"");
    AddMethod("GoM", "vLog:=vLog+\"go\"+String(Form Event Code)+\" \"");
    AddMethod("Init", "vLog:=\"\"");
    ASSERT_EQ(fContext->ExecuteProjectMethod(VString("Init"), -1, nullptr), 0);
    qov::VRefPtr<VZqFormDescription> description(
            VZqFormDescription::FromJSON(VString(R"({"name": "Steps", "method": "FormM",
              "events": ["onLoad", "onClick", "onUnload"], "objects": [
              {"name": "bGo", "kind": "button", "method": "GoM", "events": ["onClick"], "rect": [10, 10, 90, 30]},
              {"name": "bQuiet", "kind": "button", "rect": [10, 40, 90, 60]},
              {"name": "bCancel", "kind": "button", "action": "cancel", "rect": [10, 70, 90, 90]}]})")),
            qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    ASSERT_TRUE(description);
    VWindow* window = nullptr;
    StartProcess(2, [&] {
        window = NewxWindow(100, 100, 260, 480, VString("Steps"), 8, kLevelDocument, nullptr, 0, 0);
        auto* form = new saisierec(static_cast<VZqDatabase*>(nullptr), fContext, nullptr);
        form->LoadDetachedForm(description.Get());
        form->SetWindow(window);
        form->Open(true);
        myShowAndSelectWindow(window);
        while (!fStop) {
            VZqEventScope scope;
            scope.RunEventLoop(nullptr, GetIdlingPeriodForAllFormsInCurrentProcess());
        }
    });
    ASSERT_TRUE(Pump([&] { return window != nullptr && window->IsVisible(); }));
    EXPECT_EQ(Log(), "form1 ");
    const std::pair<const char*, const char*> clicks[] = {
        {"bGo", "form1 go4 form4 "},
        {"bQuiet", "form1 go4 form4 form4 "},
        // Cancelling ends the form: On Unload follows the click.
        {"bCancel", "form1 go4 form4 form4 form4 form24 "},
    };
    for (const auto& [object, log] : clicks) {
        Click(window, *description->FindObject(VString(object)));
        EXPECT_TRUE(Pump([&, log = log] { return Log() == log; })) << object << ": " << Log();
    }
    EXPECT_TRUE(Pump([] { return saisierec::GetAllForms().empty(); }));
}
