// The runtime error report: the error log, the dialog answered headless, errors ignored for the
// run, reports without a language context, the web error page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/database/tests/RestartRecorder.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/dialogs/ZqErrorDialog.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "compiler/VDebugger.h"
#include "dbbinding/interface/IZqHTTPResponse.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "forms/context/saisierec.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/tests/TestLanguage.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// The program's dialog, counted; a fixed answer instead of the dialog when one is given.
class CountingRunner : public IZqErrorDialogRunner {
public:
    int32_t RunErrorDialog(VErrorDialogDelegate& delegate) override
    {
        ++fShown;
        fForm = delegate.GetFormName().ToUTF8();
        fAbortEnabled = delegate.IsButtonEnabled(qov::VString("bAbort"));
        fTraceEnabled = delegate.IsButtonEnabled(qov::VString("bTrace"));
        fShownOn = qov::VTask::GetCurrent();
        if (fAnswer != 0)
            return fAnswer;
        return fDialog.RunErrorDialog(delegate);
    }
    VZqErrorDialogRunner fDialog;
    int fShown = 0;
    int32_t fAnswer = 0;
    std::string fForm;
    bool fAbortEnabled = true;
    bool fTraceEnabled = true;
    qov::VTask* fShownOn = nullptr;
};

bool sOptionDown = false;
bool OptionKey() { return sOptionDown; }

class ErrorReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestLanguage::Install(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"); }
    static void TearDownTestSuite() { TestLanguage::Remove(); }
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        VZqDialog::ClearHeadlessAnswers();
        VErrorDialogDelegate::ForgetIgnoredErrors();
        SetErrorDialogRunner(&fRunner);
        SetOptionKeySource(&OptionKey);
        sOptionDown = false;
        fFolder = std::filesystem::temp_directory_path() / ("zq-errorlog-" + std::to_string(::getpid()));
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
        fRoot = new VDBLanguageRoot_interpreted(true);
        fContext = new VDBLanguageContext_interpreted(fRoot);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    }
    void TearDown() override
    {
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fContext->Release();
        fRoot->Release();
        SetErrorDialogRunner(nullptr);
        SetOptionKeySource(nullptr);
        SetErrorLogFileName(qov::VString(), qov::VString());
        VZqDialog::ClearHeadlessAnswers();
        qov::VWindowMgr::Reset();
        std::filesystem::remove_all(fFolder);
    }
    // Runs a method whose first line raises an error no on-error method takes.
    int16_t RunFailing(const char* name = "failing", const char* text = "$n:=1+\"one\"")
    {
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), qov::VString(text), &error);
        std::vector<Handle> lines;
        for (int32_t n = 1; tokens != nullptr && n <= tokens->GetCount(); ++n) {
            Handle copy = nullptr;
            handletohandle(tokens->GetLine(n), copy);
            lines.push_back(copy);
        }
        qov::ReleaseRefCountable(&tokens);
        fRoot->AddProjectMethod(qov::VString(name), lines);
        const int16_t code = fContext->ExecuteProjectMethod(qov::VString(name), -1, nullptr);
        fContext->SetError(0);
        return code;
    }
    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    DialogForms fForms;
    CountingRunner fRunner;
    std::filesystem::path fFolder;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
};

TEST_F(ErrorReportTest, EachReportAppendsABlockToTheLogBesideTheProgram)
{
    SetErrorLogFileName(qov::VString("errors.log"), qov::VString(fFolder.string().c_str()));
    EXPECT_EQ((fFolder / "errors.log").string(), GetErrorLogPath());
    VZqDialog::QueueHeadlessAnswer(qov::VString("bContinue"));
    RunFailing();
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_EQ("ErrorRuntime", fRunner.fForm);
    EXPECT_FALSE(fContext->IsAborting());  // continued
    // The default button aborts.
    RunFailing();
    EXPECT_EQ(2, fRunner.fShown);
    EXPECT_TRUE(fContext->IsAborting());
    fContext->CancelAbort();

    const std::string log = ReadFile(fFolder / "errors.log");
    size_t blocks = 0;
    for (size_t at = log.find("date: "); at != std::string::npos; at = log.find("date: ", at + 1))
        ++blocks;
    EXPECT_EQ(2u, blocks);
    EXPECT_NE(std::string::npos, log.find("\nerror: ")) << log;
    EXPECT_NE(std::string::npos, log.find("\nlocation: failing, line 1\n\n")) << log;
    // "%A, %B %d, %Y %I:%M:%S %p": a weekday, a comma, and AM or PM before the line's end.
    const std::string first = log.substr(0, log.find('\n'));
    EXPECT_NE(std::string::npos, first.find(", "));
    EXPECT_TRUE(first.size() > 3 && (first.substr(first.size() - 2) == "AM" || first.substr(first.size() - 2) == "PM"))
            << first;
}

TEST_F(ErrorReportTest, ContinueWithOptionIgnoresTheSameErrorForTheRunButStillLogsIt)
{
    SetErrorLogFileName(qov::VString("errors.log"), qov::VString(fFolder.string().c_str()));
    sOptionDown = true;
    VZqDialog::QueueHeadlessAnswer(qov::VString("bContinue"));
    RunFailing();
    EXPECT_EQ(1, fRunner.fShown);
    sOptionDown = false;
    RunFailing();  // same method, line and text: continued without a dialog
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_FALSE(fContext->IsAborting());
    RunFailing("other");  // elsewhere: the dialog again (default: abort)
    EXPECT_EQ(2, fRunner.fShown);
    EXPECT_TRUE(fContext->IsAborting());
    fContext->CancelAbort();
    const std::string log = ReadFile(fFolder / "errors.log");
    EXPECT_NE(std::string::npos, log.find("location: failing, line 1\n\ndate: ")) << log;
}

// The user's answer decides whether the method goes on after the error it was shown: Continue runs
// the lines after the failing one, Abort (also the default button) stops the method there.
TEST_F(ErrorReportTest, ContinueRunsTheNextLinesAndAbortStopsTheMethod)
{
    const struct {
        const char* answer;  // none: the default button
        int16_t code;
        double after;
    } cases[] = {
            {"bContinue", 0, 1},
            {"bAbort", kErrAborted, 0},
            {nullptr, kErrAborted, 0},
    };
    int run = 0;
    for (const auto& c : cases) {
        const std::string label = c.answer != nullptr ? c.answer : "default";
        if (c.answer != nullptr)
            VZqDialog::QueueHeadlessAnswer(qov::VString(c.answer));
        const std::string name = "goesOn" + std::to_string(++run);
        EXPECT_EQ(c.code, RunFailing(name.c_str(), "vAfter:=0\r$n:=1+\"one\"\rvAfter:=vAfter+1")) << label;
        EXPECT_EQ(run, fRunner.fShown) << label;
        EXPECT_EQ(c.code == kErrAborted, fContext->IsAborting()) << label;
        champvar after;
        ASSERT_TRUE(fContext->GetVariable(1, reinterpret_cast<const uint8_t*>("\x06" "vAfter"), 0, after)) << label;
        EXPECT_EQ(kCV_Real, after.typ) << label;
        EXPECT_EQ(c.after, after.real) << label;
        DisposeCV(after);
        fContext->CancelAbort();
    }
}

// An error the on-error method takes shows no dialog: the method runs it and goes on.
TEST_F(ErrorReportTest, AnErrorTheOnErrorMethodTakesShowsNoDialog)
{
    RunFailing("catch", "vCaught:=Error");
    fContext->SetOnErrorCallback(qov::VString("catch"));
    fContext->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(0, RunFailing("taken", "vAfter:=0\r$n:=1+\"one\"\rvAfter:=vAfter+2"));
    EXPECT_EQ(0, fRunner.fShown);
    EXPECT_FALSE(fContext->IsAborting());
    champvar caught, after;
    ASSERT_TRUE(fContext->GetVariable(1, reinterpret_cast<const uint8_t*>("\x07" "vCaught"), 0, caught));
    EXPECT_EQ(kErrOperatorNotHandled, caught.longint);
    ASSERT_TRUE(fContext->GetVariable(1, reinterpret_cast<const uint8_t*>("\x06" "vAfter"), 0, after));
    EXPECT_EQ(2.0, after.real);  // the line after the failing one ran
    DisposeCV(caught);
    DisposeCV(after);
    fContext->SetOnErrorCallbackEnabled(false);
}

TEST_F(ErrorReportTest, ALogThatCannotBeOpenedSaysSoOnceAndStaysOff)
{
    std::filesystem::create_directories(fFolder / "taken");
    SetErrorLogFileName(qov::VString("taken"), qov::VString(fFolder.string().c_str()));
    fRunner.fAnswer = kErrorActionContinue;
    testing::internal::CaptureStderr();
    RunFailing();
    RunFailing();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string expected = "Zq can't open error log file at " + (fFolder / "taken").string() + "\n";
    EXPECT_NE(std::string::npos, err.find(expected)) << err;
    EXPECT_EQ(err.find(expected), err.rfind(expected));
    // A folder that is not there: no log at all.
    SetErrorLogFileName(qov::VString("missing/errors.log"), qov::VString(fFolder.string().c_str()));
    EXPECT_EQ("", GetErrorLogPath());
}

TEST_F(ErrorReportTest, AReportWithoutAContextDisablesTraceEditAndAbort)
{
    fRunner.fAnswer = kErrorActionContinue;
    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    // ThrowErrorZq without a block reports at once.
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_FALSE(fRunner.fAbortEnabled);
    EXPECT_FALSE(fRunner.fTraceEnabled);
    EXPECT_TRUE(qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty());
    EXPECT_TRUE(DisplayErrorDialog(nullptr));  // nothing left to report
}

TEST_F(ErrorReportTest, DebugWithoutADebuggerAborts)
{
    fRunner.fAnswer = kErrorActionDebug;
    RunFailing();
    EXPECT_TRUE(fContext->IsAborting());
    fContext->CancelAbort();
}

// Trace is on for a process that can be traced; chosen, the process is traced: the method goes on,
// and the next line the process runs stops in the debug window.
TEST_F(ErrorReportTest, TraceInTheDialogTracesTheProcess)
{
    VDebugWindow::GetAnswers().Clear();
    const size_t before = VDebugWindow::GetAnswers().GetShown().size();
    fRunner.fAnswer = kErrorActionTrace;
    RunFailing();
    EXPECT_TRUE(fRunner.fTraceEnabled);
    EXPECT_FALSE(fContext->IsAborting());
    ASSERT_NE(fContext->GetDebugContext(), nullptr);
    EXPECT_TRUE(fContext->GetDebugContext()->IsTraceRequested());
    RunFailing("next", "$n:=2");
    const std::vector<qov::VString> shown = VDebugWindow::GetAnswers().GetShown();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().ToUTF8().rfind("next:1", 0), 0u) << shown.back().ToUTF8();
    VDebugWindow::GetAnswers().Clear();
}

TEST_F(ErrorReportTest, AnErrorInAFormulaShowsTheFormulaDialog)
{
    VErrorDialogDelegate::ForgetIgnoredErrors();
    fRunner.fAnswer = kErrorActionContinue;
    qov::VErrorBase* error = new VErrorZq_formula(MakeZqError(kErrUnreadable), qov::VString("a+*b"), 2, 3);
    ThrowErrorAndRelease(nullptr, error, false);
    EXPECT_EQ("s_mess", fRunner.fForm);
}

// A web process answering an HTTP request sends the error page and aborts.
class PageResponse : public IZqHTTPResponse {
public:
    void SendErrorFromXml(const std::string& xml) override { fPage = xml; }
    std::string fPage;
};

TEST_F(ErrorReportTest, AWebProcessSendsTheXMLErrorPageAndAborts)
{
    PageResponse* response = new PageResponse;
    fContext->SetHTTPResponse(response);
    RunFailing();
    EXPECT_EQ(0, fRunner.fShown);
    EXPECT_TRUE(fContext->IsAborting());
    for (const char* part : {"<error>", "<method>failing</method>", "<line>1</line>", "<contents>", "<description>[",
                             "<error_stack>", "<frame component=\"ZqRT\""})
        EXPECT_NE(std::string::npos, response->fPage.find(part)) << part << "\n" << response->fPage;
    fContext->CancelAbort();
    // A SOAP request takes the dialog's road.
    fContext->SetSOAPContext(true);
    fRunner.fAnswer = kErrorActionContinue;
    RunFailing();
    EXPECT_EQ(1, fRunner.fShown);
    fContext->SetHTTPResponse(nullptr);
    response->Release();
}

}  // namespace

namespace {

// Process 1 of the tests: it runs the messages posted to it until told to stop.
std::atomic<bool> sFirstProcessStops{false};
void FirstProcess(VZqTask* inProcess, qov::IRefCountable*)
{
    while (!sFirstProcessStops.load() && !inProcess->GetTask()->IsDying())
        inProcess->GetTask()->ExecuteMessagesWithTimeout(10);
}

// A preemptive process shows no dialog of its own: process 1 shows it, and the process waits for
// the user's choice there.
TEST_F(ErrorReportTest, APreemptiveProcessWaitsForTheDialogShownByProcessOne)
{
    fRunner.fAnswer = kErrorActionContinue;
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(fRoot, nullptr, true);
    auto report = [&] {
        std::atomic<int32_t> action{-1};
        std::thread worker([&] {
            qov::VRefPtr<qov::VJSONObject> json(new qov::VJSONObject, false);
            json->SetProperty(qov::VString("errorIdentifier"), qov::VJSONValue(qov::VString("worker;1;failure")));
            qov::VRefPtr<qov::VErrorContext> errors(new qov::VErrorContext, false);
            action = VErrorDialogDelegate::Show(preemptive, json.Get(), errors.Get());
        });
        for (int i = 0; i < 500 && action == -1; ++i)
            qov::VTask::Sleep(10);
        worker.join();
        return action.load();
    };
    // Without process 1 nobody can show it: the method aborts.
    qov::VRefPtr<VZqTask> first(GetZqTask(1), qov::VRefPtr<VZqTask>::AdoptTag{});
    if (!first) {
        EXPECT_EQ(kErrorActionAbort, report());
        EXPECT_EQ(0, fRunner.fShown);
        sFirstProcessStops = false;
        if (NewZqTask(&FirstProcess, 0, qov::VString("Main process"), 0, 0, nullptr) != 1)
            GTEST_SKIP() << "process 1 is taken by another test of the program";
        first.Adopt(GetZqTask(1));
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(kErrorActionContinue, report());
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_EQ(first->GetTask(), fRunner.fShownOn);
    sFirstProcessStops = true;
    first->GetTask()->WaitForDeath(5000);
    preemptive->Release();
}

}  // namespace

namespace {

// The dialogs' language context of the tests: one context kept by the test, handed to every dialog.
VDBLanguageContext* sDialogContext = nullptr;
VDBLanguageContext* DialogContext(VZqDialog*)
{
    return qov::RetainRefCountable(sDialogContext);
}

// The process array of that name in the context, as texts, one per element.
std::vector<std::string> ArrayTexts(VDBLanguageContext* context, const char* name)
{
    uint8_t raw[32];
    raw[0] = uint8_t(std::strlen(name));
    std::memcpy(raw + 1, name, raw[0]);
    std::vector<std::string> texts;
    const champvar* array = context->GetVariableValue(1, raw, 0);
    if (array == nullptr)
        return {"<none>"};
    int32_t count = 0;
    int16_t selected = 0;
    GetArrayInfo(*array, count, selected);
    for (int32_t n = 1; n <= count; ++n) {
        qov::VString text;
        GetStringFromArrayWithFormat(*array, n, text, 0, nullptr, context);
        texts.push_back(text.ToUTF8());
    }
    return texts;
}

}  // namespace

TEST_F(ErrorReportTest, TheDialogsArraysHoldOneElementPerReportedError)
{
    VDBLanguageRoot* dialogRoot = new VDBLanguageRoot_interpreted(true);
    sDialogContext = new VDBLanguageContext_interpreted(dialogRoot);
    VZqDialog::SetLanguageContextSource(&DialogContext);
    // Two errors reported together, oldest first.
    qov::VErrorBase* posix = new qov::VErrorBase(qov::MAKE_VERROR(qov::FourCC("POSX"), 13), 0);
    qov::VErrorTaskContext::GetCurrent().GetLastContext()->PushError(posix);
    posix->Release();
    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    EXPECT_EQ(1, fRunner.fShown);

    const std::string method = std::to_string(qov::ERRCODE_FROM_VERROR(MakeZqError(kErrMethodNotFound)));
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_errorComponent"),
              (std::vector<std::string>{"POSX", "ZqRT"}));
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_errorCode"), (std::vector<std::string>{"13", method}));
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_errorNativeCode"), (std::vector<std::string>{"13", "0"}));
    const std::string task = std::to_string(qov::VTask::GetCurrentID());
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_taskID"), (std::vector<std::string>{task, task}));
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_procID"), (std::vector<std::string>{"0", "0"}));
    for (const char* name : {"Error_errorString", "Error_errorDescription", "Error_actionDescription",
                             "Error_location", "Error_taskName", "Error_dump"})
        EXPECT_EQ(ArrayTexts(sDialogContext, name).size(), 2u) << name;
    const std::vector<std::string> dumps = ArrayTexts(sDialogContext, "Error_dump");
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_FALSE(dumps[1].empty());
    EXPECT_NE(dumps[0], dumps[1]);

    // The next report replaces them.
    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    EXPECT_EQ(ArrayTexts(sDialogContext, "Error_errorCode"), (std::vector<std::string>{method}));

    VZqDialog::SetLanguageContextSource(nullptr);
    qov::ReleaseRefCountable(&sDialogContext);
    dialogRoot->Release();
}

TEST_F(ErrorReportTest, WithoutItsFormTheErrorsAreShownInAnAlert)
{
    qov::VAlert::ClearAnswers();
    const size_t before = qov::VAlert::GetShownAlerts().size();
    // The dialog database without the form: its texts; no dialog database: each error's dump.
    {
        VZqDialog::SetInternalFormSource([](const qov::VString&) -> VZqFormDescription* { return nullptr; });
        ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
        VZqDialog::SetInternalFormSource(nullptr);
    }
    VZqDialog::SetInternalDialogForms(nullptr);
    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    const std::vector<qov::VString> shown = qov::VAlert::GetShownAlerts();
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_NE(shown[before].ToUTF8().find("Can't load Error dialog!!\n"), std::string::npos);
    EXPECT_EQ(shown[before + 1].ToUTF8().find("Can't load"), std::string::npos);
    EXPECT_NE(shown[before + 1].ToUTF8().find(std::to_string(qov::ERRCODE_FROM_VERROR(MakeZqError(kErrMethodNotFound)))),
              std::string::npos);
}

namespace {

// What the windows' update state was while the dialog showed (its language context is asked for
// then).
std::vector<qov::VWindow*> sWatched;
std::vector<bool> sUpdatesWhileShown;
VDBLanguageContext* WatchWindows(VZqDialog*)
{
    for (qov::VWindow* window : sWatched)
        sUpdatesWhileShown.push_back(IsUpdateEventsEnabled(window));
    return nullptr;
}

}  // namespace

TEST_F(ErrorReportTest, TheWindowsOfTheFailingContextTakeNoUpdateWhileTheDialogShows)
{
    initprocesses();
    InitZqWindows();
    qov::VWindow* mine = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(0, 0, 200, 100));
    qov::VWindow* other = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(0, 0, 200, 100));
    addstatewindow(mine, 0, kLevelDocument, nullptr);
    addstatewindow(other, 0, kLevelDocument, nullptr);
    VDBLanguageContext* otherContext = new VDBLanguageContext_interpreted(fRoot);
    {
        saisierec failingForm(nullptr, fContext, nullptr);
        saisierec otherForm(nullptr, otherContext, nullptr);
        VZqWindowManager::Get()->AssociateZwithWindow(&failingForm, mine);
        VZqWindowManager::Get()->AssociateZwithWindow(&otherForm, other);
        sWatched = {mine, other};
        sUpdatesWhileShown.clear();
        VZqDialog::SetLanguageContextSource(&WatchWindows);
        RunFailing();
        VZqDialog::SetLanguageContextSource(nullptr);
        EXPECT_EQ(sUpdatesWhileShown, (std::vector<bool>{false, true}));
        EXPECT_TRUE(IsUpdateEventsEnabled(mine));
        EXPECT_TRUE(IsUpdateEventsEnabled(other));
        VZqWindowManager::Get()->AssociateZwithWindow(nullptr, mine);
        VZqWindowManager::Get()->AssociateZwithWindow(nullptr, other);
    }
    otherContext->Release();
    fContext->CancelAbort();
    DeinitZqWindows();
    deinitprocesses();
}

namespace {

// The application as the timer process sees it: its fatal network error dialog stays up until the
// test closes it.
struct NetworkErrorHost : public RestartRecorder {
    std::atomic<bool> fQuitting{false};
    std::atomic<bool> fShowing{false};
    qov::VSyncEvent fClose;

    bool IsQuitting() const override { return fQuitting.load(); }
    void ShowNetworkFatalErrorDialog(qov::VError, qov::VSyncEvent* inEvent) override
    {
        fShowing = true;
        fClose.Wait();
        fShowing = false;
        inEvent->Set();
    }
};

// A process that raises an error no method takes and reports it.
std::atomic<int> sReported{0};
std::atomic<int> sShownWhenReported{-1};
CountingRunner* sCounting = nullptr;
void FailingProcess(VZqTask*, qov::IRefCountable*)
{
    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    DisplayErrorDialog(nullptr);
    sShownWhenReported = sCounting->fShown;
    ++sReported;
}

// Runs the main task's fibers for up to a few seconds until the condition holds.
template <typename Condition>
bool WaitUntil(Condition condition, int rounds = 500)
{
    for (int i = 0; i < rounds && !condition(); ++i)
        qov::VTask::Sleep(10);
    return condition();
}

}  // namespace

// While the timer process shows the fatal network error dialog, a process's error waits for it to
// close, the other processes running meanwhile, and then shows its own dialog. During a quit, or
// from the timer process itself, no dialog is allowed while the network error stands.
TEST_F(ErrorReportTest, AnErrorWaitsForTheNetworkErrorDialogWhileTheOtherProcessesRun)
{
    NetworkErrorHost host;
    VZqControllerTask::SetHost(&host);
    ASSERT_TRUE(VZqControllerTask::StartTask());
    VZqControllerTask* controller = VZqControllerTask::Get();
    bool mustNot = true;
    EXPECT_TRUE(controller->CanDisplayErrorDialog(false, &mustNot));   // no network error yet
    EXPECT_FALSE(mustNot);

    VZqControllerTask::SignalCriticalNetworkError(qov::VE_UNKNOWN_ERROR);
    ASSERT_TRUE(WaitUntil([&] { return host.fShowing.load(); }));
    fRunner.fAnswer = kErrorActionContinue;
    sCounting = &fRunner;
    sReported = 0;
    ASSERT_GT(NewZqTask(&FailingProcess, 0, qov::VString("Failing"), 0, 0, nullptr), 0);
    // The main task goes on running while the failing process waits (nothing blocks the thread).
    EXPECT_FALSE(WaitUntil([] { return sReported.load() > 0; }, 30));
    EXPECT_EQ(0, fRunner.fShown);
    EXPECT_FALSE(controller->CanDisplayErrorDialog(false, &mustNot));
    EXPECT_TRUE(mustNot);

    host.fClose.Set();
    ASSERT_TRUE(WaitUntil([] { return sReported.load() > 0; }));
    EXPECT_EQ(1, sShownWhenReported.load());
    EXPECT_TRUE(controller->CanDisplayErrorDialog(true, &mustNot));
    EXPECT_FALSE(mustNot);

    // The network error stands until the next database loop: refused during a quit, and to the
    // timer process itself without asking for an abort.
    host.fQuitting = true;
    EXPECT_FALSE(controller->CanDisplayErrorDialog(true, &mustNot));
    EXPECT_TRUE(mustNot);
    RunFailing();   // refused: no dialog, and the method's process is aborted for good
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_TRUE(fContext->IsAborting());
    host.fQuitting = false;
    qov::VRefPtr<VZqTask> timer(GetZqTask(VZqControllerTask::GetProcessID()), qov::VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(timer);
    bool timerCan = true, timerMustNot = true;
    qov::VRefPtr<qov::VFunctionMessage> ask(
            new qov::VFunctionMessage([&] { timerCan = controller->CanDisplayErrorDialog(true, &timerMustNot); }), false);
    ASSERT_TRUE(ask->PostToAndWaitExecutingMessages(timer->GetTask(), 5000));
    EXPECT_FALSE(timerCan);
    EXPECT_FALSE(timerMustNot);

    VZqControllerTask::KillTask(5000);
    VZqControllerTask::SetHost(nullptr);
    sCounting = nullptr;
}

namespace {

// A process with a window that holds the mouse and a hidden window, behind another process's
// window; it reports an error through the program's dialog and notes what it saw afterwards.
struct CaptureWatch {
    qov::VWindow* fCaptured = nullptr;
    std::atomic<bool> fDone{false};
    bool fZqCaptureLeft = true, fSystemCaptureLeft = true, fStillHidden = true, fVisible = false;
    qov::VWindow* fFront = nullptr;
};
CaptureWatch* sCaptureWatch = nullptr;

void CapturingProcess(VZqTask* inProcess, qov::IRefCountable*)
{
    CaptureWatch& watch = *sCaptureWatch;
    const int32_t number = inProcess->GetNumber();
    watch.fCaptured = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(0, 0, 200, 100));
    addstatewindow(watch.fCaptured, number, kLevelDocument, nullptr);
    myShowWindow(watch.fCaptured);
    CaptureZqMouse(watch.fCaptured);
    qov::VWindowMgr::SetMouseCaptureWindow(watch.fCaptured);
    qov::VWindow* other = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(0, 0, 200, 100));
    addstatewindow(other, 0, kLevelDocument, nullptr);
    myShowWindow(other);
    DoHideWindow(watch.fCaptured);
    SetProcessHidden(number, true);

    ThrowErrorZq(static_cast<calcblock*>(nullptr), kErrMethodNotFound);
    DisplayErrorDialog(nullptr);
    watch.fZqCaptureLeft = GetCaptureZqMouse() != nullptr;
    watch.fSystemCaptureLeft = qov::VWindowMgr::GetMouseCaptureWindow() != nullptr;
    watch.fStillHidden = IsProcessHidden(number);
    watch.fVisible = watch.fCaptured->IsVisible();
    watch.fFront = GetFrontZqWindow(false);
    watch.fDone = true;
}

}  // namespace

// Before the dialog shows, no window keeps the mouse and the reporting process's windows are shown
// in front.
TEST_F(ErrorReportTest, TheDialogReleasesTheMouseAndBringsTheProcesssWindowsToTheFront)
{
    // The process runs in the scheduler, as the application's do.
    initprocesses();
    InitZqWindows();
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t number, qov::VTask* task) {
        VZqScheduler::sInstance->CreateProcess(number, task, 1, -1);
    });
    CaptureWatch watch;
    sCaptureWatch = &watch;
    ASSERT_GT(NewZqTask(&CapturingProcess, 0, qov::VString("Capturing"), 0, 0, nullptr), 0);
    ASSERT_TRUE(WaitUntil([&] { return watch.fDone.load(); }));
    EXPECT_EQ(1, fRunner.fShown);
    EXPECT_FALSE(watch.fZqCaptureLeft);
    EXPECT_FALSE(watch.fSystemCaptureLeft);
    EXPECT_FALSE(watch.fStillHidden);
    EXPECT_TRUE(watch.fVisible);
    EXPECT_EQ(watch.fCaptured, watch.fFront);
    sCaptureWatch = nullptr;
    VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
    DeinitZqWindows();
    deinitprocesses();
}
