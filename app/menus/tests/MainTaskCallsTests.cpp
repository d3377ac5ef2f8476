// Main-task calls: growing a window to its ideal size, from the main task and from another task,
// and the system's window-restoration preference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/menus/ZqMainTaskCalls.h"
#include "platform/fenestra/VControl.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMouseTracking.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fundo/tasks/IFiberScheduler.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/markon/xml/VXMLParser.h"

using qov::VString;

namespace {

class MainTaskCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VXMLParser::Init();
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::SetScreens({{qov::VRect(0, 0, 1024, 768), 22}});
        initprocesses();
        InitZqWindows();
        InitZqNativeWindows();
        fFolder = std::filesystem::temp_directory_path() / ("zq_maincalls_" + std::to_string(::getpid()));
        std::filesystem::create_directories(fFolder);
    }
    void TearDown() override
    {
        gUseTrackingInProcess0 = true;
        qov::VWindowMgr::Reset();
        DeinitZqWindows();
        deinitprocesses();
        qov::VScreenMgr::Reset();
        std::filesystem::remove_all(fFolder);
    }
    qov::VRefPtr<qov::VFile> Plist(const char* inName, const char* inContent)
    {
        const auto path = fFolder / inName;
        if (inContent != nullptr)
            std::ofstream(path) << inContent;
        return qov::VRefPtr<qov::VFile>(new qov::VFile(VString(path.string()), qov::FPS_POSIX),
                                        qov::VRefPtr<qov::VFile>::AdoptTag{});
    }
    std::filesystem::path fFolder;
};

qov::VWindow* sGrowWindow = nullptr;
std::atomic<int32_t> sGrowStatus{-9};

void GrowFromTask(qov::VTask*)
{
    sGrowStatus = MAC_GrowWindow(sGrowWindow, 8, 300, 200);
}

}  // namespace

TEST_F(MainTaskCalls, GrowingZoomsToTheLargestSizeThatFitsOrTheOneAsked)
{
    qov::VWindow* window = NewCarbonWindow(Rect{100, 100, 200, 300}, VString("w"), 8, kLevelDocument, nullptr,
                                           kZqWindowShowAndSelect, 0);
    ASSERT_NE(window, nullptr);
    qov::Real left = 0, top = 0, right = 0, bottom = 0;
    window->GetFrameWidths(left, top, right, bottom);
    EXPECT_EQ(MAC_GrowWindow(window, 8, 0, 0), 0);
    EXPECT_EQ(window->GetContentFrame().GetWidth(), 1024 - left - right);
    EXPECT_EQ(window->GetContentFrame().GetHeight(), 768 - 22 - top - bottom);
    EXPECT_EQ(MAC_GrowWindow(window, 8, 0, 0), 1);   // already in that state: no zoom
    EXPECT_EQ(MAC_GrowWindow(window, 7, 0, 0), 0);   // zooming in always zooms

    // From another task the zoom is sent to the main task, which executes it while the caller waits.
    sGrowWindow = window;
    sGrowStatus = -9;
    qov::VRefPtr<qov::VTask> task(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, &GrowFromTask),
                                  qov::VRefPtr<qov::VTask>::AdoptTag{});
    ASSERT_TRUE(task->Run());
    for (int i = 0; i < 1000 && sGrowStatus == -9; ++i)
        qov::VTask::GetMain()->ExecuteMessagesWithTimeout(5);
    task->WaitForDeath(5000);
    EXPECT_EQ(sGrowStatus.load(), 0);
    EXPECT_EQ(window->GetContentFrame().GetWidth(), 300);
    EXPECT_EQ(window->GetContentFrame().GetHeight(), 200);
    EXPECT_EQ(MAC_GrowWindow(nullptr, 8, 0, 0), -1);

    EXPECT_FALSE(ExecuteInProcess0());   // the main task calls directly

    // Tracking kept in the calling task: a task zooms directly, without a message.
    gUseTrackingInProcess0 = false;
    sGrowStatus = -9;
    qov::VRefPtr<qov::VTask> direct(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, &GrowFromTask),
                                    qov::VRefPtr<qov::VTask>::AdoptTag{});
    ASSERT_TRUE(direct->Run());
    ASSERT_TRUE(direct->WaitForDeath(5000));   // no main-task message to wait for
    EXPECT_EQ(sGrowStatus.load(), 1);          // already 300 by 200
}

TEST_F(MainTaskCalls, TheRestorationPreferenceIsTrueUnlessTheGlobalPreferencesSayFalse)
{
    EXPECT_TRUE(NSQuitAlwaysKeepsWindows(Plist("missing.plist", nullptr).Get()));
    const char* off = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>AppleLocale</key><string>en_NZ</string>
<key>NSQuitAlwaysKeepsWindows</key><false/></dict></plist>)";
    EXPECT_FALSE(NSQuitAlwaysKeepsWindows(Plist("off.plist", off).Get()));
    const char* on = R"(<plist version="1.0"><dict><key>NSQuitAlwaysKeepsWindows</key><true/></dict></plist>)";
    EXPECT_TRUE(NSQuitAlwaysKeepsWindows(Plist("on.plist", on).Get()));
    const char* text = R"(<plist version="1.0"><dict><key>NSQuitAlwaysKeepsWindows</key><string>no</string></dict></plist>)";
    EXPECT_TRUE(NSQuitAlwaysKeepsWindows(Plist("text.plist", text).Get()));
    EXPECT_TRUE(NSQuitAlwaysKeepsWindows(Plist("broken.plist", "<plist><dict>").Get()));
}

namespace {

// Records, for each turn the main thread gives the other tasks, whether system event polling was
// off meanwhile.
class YieldRecorder : public qov::VObject, public qov::IFiberScheduler {
public:
    std::vector<bool> fTurnsWithPollingOff;
    int fPollingOff = 0;

    void Yield() override { YieldNow(); }
    void YieldNow() override { fTurnsWithPollingOff.push_back(fPollingOff > 0); }
    void WaitFlag(const qov::sLONG*, qov::sLONG) override {}
    void WaitFlagWithTimeout(const qov::sLONG*, qov::sLONG, qov::sLONG) override {}
    void SetSystemEventPolling(bool inPolling) override { fPollingOff += inPolling ? -1 : 1; }
    bool WithSystemEventPolling() override { return fPollingOff == 0; }
    void PollAndExecuteUpdateEvent() override {}
    void SetDirectUpdate(bool) override {}
    void WakeUpSystemEventPolling() override {}
    void RequiresSystemEventPolling() override {}
    void SetSystemCallCFRunloop(bool) override {}
    bool ExecuteInProcess0() override { return false; }
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool) override {}
};

// A blocking loop of the window system: the main loop's items and timers only, for that long.
void BlockingLoop(std::chrono::milliseconds inFor)
{
    const auto end = std::chrono::steady_clock::now() + inFor;
    while (std::chrono::steady_clock::now() < end)
        qov::VEventQueue::Get()->RunPendingItems(std::chrono::milliseconds(5));
}

}  // namespace

TEST(YieldTimer, OtherTasksGetTurnsDuringABlockingLoopWithoutPolling)
{
    YieldRecorder recorder;
    qov::IFiberScheduler* previous = qov::VTaskMgr::SetFiberScheduler(&recorder);
    {
        VYieldTimerInstaller installer;
        BlockingLoop(std::chrono::milliseconds(1));
        EXPECT_EQ(recorder.fTurnsWithPollingOff.size(), 1u);   // at once
        BlockingLoop(std::chrono::milliseconds(300));
    }
    const size_t turns = recorder.fTurnsWithPollingOff.size();
    EXPECT_GE(turns, 4u);    // every 40 ms
    EXPECT_LE(turns, 10u);
    for (bool off : recorder.fTurnsWithPollingOff)
        EXPECT_TRUE(off);
    EXPECT_EQ(recorder.fPollingOff, 0);   // polling is back on after each turn
    // Gone with its installer.
    BlockingLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.fTurnsWithPollingOff.size(), turns);
    qov::IFiberScheduler* mine = qov::VTaskMgr::SetFiberScheduler(previous);
    if (previous != nullptr)
        previous->Release();   // the task manager holds it again
    mine->Release();           // back to the test's own reference
}

namespace {

qov::VMenu* sPopUpMenu = nullptr;
std::atomic<int32_t> sPopUpChoice{-9};

void PopUpFromTask(qov::VTask*)
{
    sPopUpChoice = mainPopUpMenuSelect(sPopUpMenu, 120, 80, 1);
}

// Runs the task and executes the main task's messages until it ended.
void RunTaskServedByTheMainTask(qov::TaskRunProcPtr inProc)
{
    qov::VRefPtr<qov::VTask> task(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, inProc),
                                  qov::VRefPtr<qov::VTask>::AdoptTag{});
    ASSERT_TRUE(task->Run());
    for (int i = 0; i < 1000 && !task->WaitForDeath(0); ++i)
        qov::VTask::GetMain()->ExecuteMessagesWithTimeout(5);
    ASSERT_TRUE(task->WaitForDeath(5000));
}

}  // namespace

TEST_F(MainTaskCalls, APopUpMenuAnswersTheMenuCommandOfTheChoiceAndZeroWhenDismissed)
{
    std::vector<std::string> transcript;
    qov::VWindowMgr::SetTranscript([&](const std::string& inLine) { transcript.push_back(inLine); });
    qov::VRefPtr<qov::VMenu> sub(new qov::VMenu(301, VString("More")), qov::VRefPtr<qov::VMenu>::AdoptTag{});
    sub->AppendItem(VString("Deeper"));
    qov::VRefPtr<qov::VMenu> menu(new qov::VMenu(300, VString("Choices")), qov::VRefPtr<qov::VMenu>::AdoptTag{});
    menu->AppendItem(VString("One"));
    menu->AppendItem(VString("-"));
    menu->AppendItem(VString("Off"));
    menu->SetItemEnabled(3, false);
    menu->AppendItem(VString("More"));
    menu->SetItemSubMenu(4, sub.Get());

    // From another task: shown by the main task, the caller gets the choice.
    sPopUpMenu = menu.Get();
    qov::VMenuMgr::PushPopUpAnswer(qov::VPopUpChoice{1});
    RunTaskServedByTheMainTask(&PopUpFromTask);
    EXPECT_EQ(sPopUpChoice.load(), (300 << 16) | 1);
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.back(), "pop-up menu 300 at 80,120 item 1 chose 300,1 \"One\"");
    // Nothing chosen: the menu was dismissed.
    RunTaskServedByTheMainTask(&PopUpFromTask);
    EXPECT_EQ(sPopUpChoice.load(), 0);
    EXPECT_EQ(transcript.back(), "pop-up menu 300 at 80,120 item 1 dismissed");

    const struct {
        std::optional<qov::VPopUpChoice> choice;
        int32_t expected;
    } cases[] = {
            {qov::VPopUpChoice{1, 301}, (301 << 16) | 1},   // an item of a sub-menu
            {qov::VPopUpChoice{2}, 0},                      // a separator
            {qov::VPopUpChoice{3}, 0},                      // disabled
            {qov::VPopUpChoice{4}, 0},                      // the item that opens the sub-menu
            {qov::VPopUpChoice{9}, 0},                      // no such item
            {qov::VPopUpChoice{1, 999}, 0},                 // no such menu under it
            {std::nullopt, 0},
    };
    for (const auto& c : cases) {
        qov::VMenuMgr::PushPopUpAnswer(c.choice);
        EXPECT_EQ(mainPopUpMenuSelect(menu.Get(), 10, 10, 0), c.expected)
                << (c.choice ? c.choice->fMenu : -1) << "," << (c.choice ? c.choice->fItem : -1);
    }
    EXPECT_EQ(mainPopUpMenuSelect(nullptr, 10, 10, 0), 0);
    EXPECT_EQ(qov::VMenuMgr::GetShownPopUps().back().ToUTF8(), "300: Choices");
    qov::VWindowMgr::SetTranscript(nullptr);
}

namespace {

struct TrackStep {
    int16_t result;
    Point where;
    uint16_t modifiers;
};
std::vector<TrackStep> sTracked;

void TrackUntilReleased(qov::VTask*)
{
    for (int i = 0; i < 10; ++i) {
        TrackStep step{};
        if (mainTrackMouseLocationWithOptions(0, -1, &step.where, &step.modifiers, &step.result) != 0)
            return;
        sTracked.push_back(step);
        if (step.result == qov::kMouseTrackingMouseUp || step.result == qov::kMouseTrackingUserCancelled)
            return;
    }
}

}  // namespace

TEST_F(MainTaskCalls, MouseTrackingFollowsTheQueuedMouseEventsUntilTheRelease)
{
    qov::VEventQueue::Get()->FlushEvents();
    qov::VTestInterface::InjectKey(qov::kEventRawKeyDown, VString("a"));
    qov::VTestInterface::InjectMouse(qov::kEventMouseDragged, 50, 60, qov::KM_SHIFT);
    qov::VTestInterface::InjectMouse(qov::kEventMouseDragged, 70, 80);
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, 72, 81);
    sTracked.clear();
    RunTaskServedByTheMainTask(&TrackUntilReleased);
    ASSERT_EQ(sTracked.size(), 3u);
    EXPECT_EQ(sTracked[0].result, qov::kMouseTrackingMouseDragged);
    EXPECT_EQ(sTracked[0].where.h, 50);
    EXPECT_EQ(sTracked[0].where.v, 60);
    EXPECT_EQ(sTracked[0].modifiers, shiftKey);
    EXPECT_EQ(sTracked[1].modifiers, 0);
    EXPECT_EQ(sTracked[2].result, qov::kMouseTrackingMouseUp);
    EXPECT_EQ(sTracked[2].where.h, 72);
    EXPECT_EQ(sTracked[2].where.v, 81);

    // The other events stay queued for the program.
    qov::VRefPtr<qov::VEvent> key(qov::VEventQueue::Get()->ReceiveNextEvent(std::chrono::milliseconds(0)),
                                  qov::VRefPtr<qov::VEvent>::AdoptTag{});
    ASSERT_NE(key.Get(), nullptr);
    EXPECT_EQ(key->GetClass(), qov::kEventClassKeyboard);

    // Nothing more to come: cancelled with no limit, timed out with one.
    Point where{};
    int16_t result = 0;
    EXPECT_EQ(mainTrackMouseLocation(&where, &result), 0);
    EXPECT_EQ(result, qov::kMouseTrackingUserCancelled);
    EXPECT_EQ(where.h, 72);
    EXPECT_EQ(mainTrackMouseLocationWithOptions(0, 0.05, &where, nullptr, &result), 0);
    EXPECT_EQ(result, qov::kMouseTrackingTimedOut);

    // Asked to, the release stays queued for the program's own dispatch.
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, 5, 6);
    EXPECT_EQ(mainTrackMouseLocationWithOptions(qov::kTrackMouseLocationOptionDontConsumeMouseUp, -1, &where, nullptr,
                                                &result), 0);
    EXPECT_EQ(result, qov::kMouseTrackingMouseUp);
    qov::VRefPtr<qov::VEvent> up(qov::VEventQueue::Get()->ReceiveNextEvent(std::chrono::milliseconds(0)),
                                 qov::VRefPtr<qov::VEvent>::AdoptTag{});
    ASSERT_NE(up.Get(), nullptr);
    EXPECT_TRUE(up->Is(qov::kEventClassMouse, qov::kEventMouseUp));
}

TEST(YieldTimer, OtherTasksGetTurnsWhileAPopUpMenuIsOpen)
{
    YieldRecorder recorder;
    qov::IFiberScheduler* previous = qov::VTaskMgr::SetFiberScheduler(&recorder);
    qov::VRefPtr<qov::VMenu> menu(new qov::VMenu(310, VString("Pop")), qov::VRefPtr<qov::VMenu>::AdoptTag{});
    menu->AppendItem(VString("Only"));
    qov::VMenuMgr::PushPopUpAnswer(qov::VPopUpChoice{1});
    EXPECT_EQ(mainPopUpMenuSelect(menu.Get(), 0, 0, 0), (310 << 16) | 1);
    EXPECT_EQ(recorder.fTurnsWithPollingOff, std::vector<bool>{true});
    BlockingLoop(std::chrono::milliseconds(60));   // closed: no more turns
    EXPECT_EQ(recorder.fTurnsWithPollingOff.size(), 1u);
    qov::IFiberScheduler* mine = qov::VTaskMgr::SetFiberScheduler(previous);
    if (previous != nullptr)
        previous->Release();
    mine->Release();
}

namespace {

qov::VControl* sControl = nullptr;
std::atomic<int32_t> sControlPart{-9};
std::vector<std::pair<int16_t, qov::VTask*>> sActions;   // the part and the task each call ran in

void RecordAction(qov::VControl*, int16_t inPart)
{
    sActions.emplace_back(inPart, qov::VTask::GetCurrent());
}

void ClickFromTask(qov::VTask*)
{
    sControlPart = mainTrackControl(sControl, Point{25, 30}, &RecordAction);
}

}  // namespace

TEST_F(MainTaskCalls, AControlClickIsTrackedByTheMainTaskAndItsActionRunsInTheCaller)
{
    qov::VWindow* window = NewCarbonWindow(Rect{100, 200, 300, 500}, VString("w"), 8, kLevelDocument, nullptr,
                                           kZqWindowShowAndSelect, 0);
    ASSERT_NE(window, nullptr);
    const qov::Real x0 = window->GetContentFrame().GetX(), y0 = window->GetContentFrame().GetY();
    // A scroller: an up arrow (code 20) and a down arrow (code 21) at both ends.
    sControl = qov::VControl::Create(window, qov::VRect(10, 10, 100, 40), VString("scroller"));
    ASSERT_NE(sControl, nullptr);
    sControl->AddPart(20, qov::VRect(0, 0, 30, 40));
    sControl->AddPart(21, qov::VRect(70, 0, 30, 40));
    qov::VEventQueue::Get()->FlushEvents();

    // Pressed in the up arrow, dragged out and back, released in it: the up arrow, and the routine
    // ran in the calling task each time the mouse was in it.
    qov::VTestInterface::InjectMouse(qov::kEventMouseDragged, x0 + 26, y0 + 31);
    qov::VTestInterface::InjectMouse(qov::kEventMouseDragged, x0 + 60, y0 + 31);
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, x0 + 27, y0 + 32);
    sActions.clear();
    qov::VTask* task = nullptr;
    {
        qov::VRefPtr<qov::VTask> caller(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, &ClickFromTask),
                                        qov::VRefPtr<qov::VTask>::AdoptTag{});
        task = caller.Get();
        ASSERT_TRUE(caller->Run());
        for (int i = 0; i < 1000 && !caller->WaitForDeath(0); ++i)
            qov::VTask::GetMain()->ExecuteMessagesWithTimeout(5);
        ASSERT_TRUE(caller->WaitForDeath(5000));
        EXPECT_EQ(sControlPart.load(), 20);
        ASSERT_EQ(sActions.size(), 2u);
        for (const auto& action : sActions) {
            EXPECT_EQ(action.first, 20);
            EXPECT_EQ(action.second, task);
        }
    }
    qov::sLONG8 attached = 0;
    EXPECT_FALSE(sControl->GetProperty('ZqV6', 'mgTC', attached));   // detached after the tracking
    EXPECT_EQ(sControl->GetHilitedPart(), 0);

    // Released outside the part pressed: nothing; a click beside every part: no tracking at all.
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, x0 + 95, y0 + 30);
    EXPECT_EQ(mainTrackControl(sControl, Point{25, 30}, nullptr), 0);
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, x0 + 50, y0 + 30);
    EXPECT_EQ(mainTrackControl(sControl, Point{25, 50}, nullptr), 0);
    EXPECT_TRUE(qov::VEventQueue::Get()->HasPendingEvents());   // the release was not taken
    qov::VEventQueue::Get()->FlushEvents();
    // The press the program took, then no more input: released where it went down; the control's
    // own routine runs.
    qov::VTestInterface::InjectMouse(qov::kEventMouseDown, x0 + 90, y0 + 25);
    qov::VRefPtr<qov::VEvent> down(qov::VEventQueue::Get()->ReceiveNextEvent(std::chrono::milliseconds(0)),
                                   qov::VRefPtr<qov::VEvent>::AdoptTag{});
    int ownCalls = 0;
    sControl->SetActionRoutine([&](qov::VControl*, qov::sLONG inPart) { ownCalls += inPart == 21 ? 1 : 100; });
    EXPECT_EQ(mainHandleControlClick(sControl, Point{25, 90}, 0, kZqControlOwnAction), 21);
    EXPECT_EQ(ownCalls, 1);
    sControl->SetEnabled(false);
    EXPECT_EQ(mainTrackControl(sControl, Point{25, 90}, nullptr), 0);

    // Tracking kept in the calling task: no message to the main task, which runs none here.
    sControl->SetEnabled(true);
    gUseTrackingInProcess0 = false;
    qov::VTestInterface::InjectMouse(qov::kEventMouseUp, x0 + 27, y0 + 32);
    sActions.clear();
    sControlPart = -9;
    qov::VRefPtr<qov::VTask> direct(new qov::VTask(nullptr, 0, qov::eTaskStylePreemptive, &ClickFromTask),
                                    qov::VRefPtr<qov::VTask>::AdoptTag{});
    ASSERT_TRUE(direct->Run());
    ASSERT_TRUE(direct->WaitForDeath(5000));
    EXPECT_EQ(sControlPart.load(), 20);
    ASSERT_EQ(sActions.size(), 1u);
    EXPECT_EQ(sActions[0].second, direct.Get());
}
