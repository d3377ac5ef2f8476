// Main-task calls: growing a window to its ideal size, from the main task and from another task,
// and the system's window-restoration preference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/menus/ZqMainTaskCalls.h"
#include "platform/fenestra/VEventQueue.h"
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
