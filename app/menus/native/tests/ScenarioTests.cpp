// Two cooperative processes open two windows each from the language, process 1 plain windows and
// process 2 windows for a form; clicks, keys, a wheel, a close box and a process brought to the
// front reach them in order. The transcript is compared with its golden file (ZQ_UPDATE_GOLDEN=1
// writes it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/tasks/VZqCommand.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/VFormContext.h"
#include "forms/context/tests/FormResourcesInMemory.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/tasks/VTask.h"

using qov::VWindow;
using qov::VWindowMgr;

namespace {

std::string Describe(VZqEvent* event)
{
    const EventZqRecord& r = event->GetRecord();
    const std::string window = VWindowMgr::Describe(GetWindowTargetForEvent(event));
    const std::string at = " at " + std::to_string(r.whereH) + "," + std::to_string(r.whereV);
    switch (r.what) {
        case kZqMouseDown: return "mouse down" + at + " in " + window;
        case kZqMouseUp: return "mouse up" + at + " in " + window;
        case kZqKeyDown: return std::string("key down '") + char(r.message & 0xFF) + "' in " + window;
        case kZqKeyUp: return std::string("key up '") + char(r.message & 0xFF) + "' in " + window;
        case kZqWheel: return "wheel " + std::to_string(int32_t(r.message)) + at + " in " + window;
        case kZqFocus: return "focus notice for " + window;
        case kZqCommand: {
            const qov::OsType code = event->GetCommand()->GetCode();
            const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
            return std::string("command '") + text + "' for " + window;
        }
        default: return "event " + std::to_string(r.what);
    }
}

bool Settled()
{
    if (qov::VEventQueue::Get()->HasPendingEvents())
        return false;
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    for (int32_t n = 1; n < scheduler->GetProcessCount(); ++n)
        if (processinfo* p = scheduler->GetProcess(n); p != nullptr && (!p->eventQueue->IsEmpty() || !p->waitsForEvent))
            return false;
    return true;
}

// Main-loop passes until the window system's queue is empty and every process waits for events
// with nothing queued.
void Pump()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do
        scanprocess(true, true);
    while (!Settled() && std::chrono::steady_clock::now() < end);
}

}  // namespace

TEST(HeadlessScenario, TwoProcessesWithTwoWindowsEach)
{
    VWindowMgr::Reset();
    qov::VEventQueue::Get()->FlushEvents();
    initprocesses();
    InitZqWindows();
    InitZqNativeWindows();
    VZqEventDispatcher dispatcher;
    struct App : qov::VApplication {} application;
    application.SetEventDispatcher(&dispatcher);

    const std::string data = std::getenv("RESOURCES_PATH") != nullptr ? std::getenv("RESOURCES_PATH") : "";
    std::ifstream in(data + "two-processes.json");
    ASSERT_TRUE(in) << data;
    std::stringstream json;
    json << in.rdbuf();

    qov::VScenario scenario;
    qov::VScreenMgr::SetScreens({{qov::VRect(0, 0, 1024, 768), 22}});
    FormResourcesInMemory forms;
    forms.Add(1, "P2 A", R"({"name": "P2 A", "title": "P2 A", "objects": [{"name": "f", "rect": [0, 0, 300, 200]}]})");
    forms.Add(2, "P2 B", R"({"name": "P2 B", "title": "P2 B", "objects": [{"name": "f", "rect": [0, 0, 300, 200]}]})");
    bool stop = false;
    for (int32_t number = 1; number <= 2; ++number) {
        auto* task = new TestProcess(number, [&scenario, &stop, &forms, number] {
            qov::VRefPtr<VWindowStack> stack = qov::VRefPtr<VWindowStack>::AdoptRef(new VWindowStack());
            for (int i = 0; i < 2; ++i) {
                const std::string title = "P" + std::to_string(number) + " " + char('A' + i);
                const int16_t left = int16_t(50 + 450 * (number - 1) + 50 * i), top = int16_t(60 + 60 * i);
                VWindow* window = nullptr;
                if (number == 1) {
                    window = NewWindowFromLanguage(stack.Get(), top, left, int16_t(top + 200), int16_t(left + 300), 8,
                                                   kLevelNone, qov::VString(title.c_str()), qov::VString(), true, false,
                                                   nullptr, kZqWindowShowAndSelect);
                } else {
                    VFormContext context(nullptr, &forms);
                    window = NewFormWindowFromLanguage(stack.Get(), context, VCurrentForm{0, qov::VString(title.c_str())},
                                                       8, left, top, false);
                }
                scenario.NameWindow(title, window);
            }
            while (!stop) {
                VZqEvent* event = RetainNextZqEvent(30);
                if (event == nullptr)
                    continue;
                VWindowMgr::Trace("process " + std::to_string(processid()) + " got " + Describe(event));
                if (event->GetCommand() != nullptr && event->GetCommand()->GetCode() == 'CLOS') {
                    // The window closed is the last one the process opened: the top of its stack.
                    VWindow* window = FindZqWindowByID(event->GetCommand()->GetReference());
                    VWindow* top = stack->PopTopFreeWindow();
                    VWindowMgr::Trace("process " + std::to_string(processid()) + " closes " + VWindowMgr::Describe(window) +
                                      (top == window ? ", the top of its stack" : ", not the top of its stack"));
                    myDisposeWindow(window);
                }
                event->Release();
            }
        });
        VZqScheduler::sInstance->CreateProcess(number, task, 1, -1);
        task->Release();
    }
    Pump();
    scenario.SetPump(Pump);
    scenario.SetStepHandler([](const qov::VJSONObject& step, qov::VScenario& run) {
        if (qov::VScenario::GetString(step, "do") != "front")
            return false;
        const int32_t process = step.GetProperty(qov::VString("process")).GetLong();
        run.AddLine("bring process " + std::to_string(process) + " to the front");
        BringProcessWindowsToFront(process, {});
        CheckIfFrontProcessHasChanged();
        run.AddLine("front process " + std::to_string(frontProcess));
        run.Pump();
        return true;
    });
    EXPECT_TRUE(scenario.Run(json.str())) << scenario.GetTranscriptText();
    stop = true;
    for (int32_t number = 1; number <= 2; ++number)
        VZqScheduler::sInstance->WakeUpFiberEventQueue(number);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((VZqScheduler::sInstance->GetProcess(1) != nullptr || VZqScheduler::sInstance->GetProcess(2) != nullptr) &&
           std::chrono::steady_clock::now() < end)
        scanprocess(false, true);
    scenario.AddLine("windows " + qov::VTestInterface::ListWindowsJSON());
    EXPECT_EQ(qov::CompareWithGoldenFile(scenario.GetTranscriptText(), data + "two-processes.transcript"), "");

    application.SetEventDispatcher(nullptr);
    VWindowMgr::Reset();
    DeinitZqWindows();
    deinitprocesses();
    qov::VScreenMgr::Reset();
}
