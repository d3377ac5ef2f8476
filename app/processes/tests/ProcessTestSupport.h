// Cooperative processes for the tests, and a window registry over the window server's windows.
#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqScheduler.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tests/FunctionTask.h"

// A cooperative process numbered n whose body is a function.
class TestProcess : public FunctionTask {
public:
    TestProcess(int32_t number, std::function<void()> body) : FunctionTask(std::move(body))
    {
        SetKind('zqut');
        SetRefNum(number);
    }
};

// Creates process n in the scheduler; the scheduler keeps the task.
inline void StartProcess(int32_t number, std::function<void()> body)
{
    auto* task = new TestProcess(number, std::move(body));
    VZqScheduler::sInstance->CreateProcess(number, task, 1, -1);
    task->Release();
}

// Runs main-loop passes until the predicate holds (at most for a generous bound, 20 s).
inline bool PassUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end)
        scanprocess(false, true);
    return done();
}

// Windows numbered by their window-server id, each with an owning process; a dirty list by process.
class FakeRegistry : public IZqWindowRegistry {
public:
    std::map<qov::VWindow*, int32_t> owners;
    std::map<int32_t, int32_t> dirty;   // process → window number
    qov::VWindow* capture = nullptr;
    qov::VWindow* wantsUp = nullptr;
    qov::VWindow* focus = nullptr;
    qov::VWindow* frontDocument = nullptr;
    int32_t updatesDone = 0;

    qov::VWindow* FindWindowByNumber(int32_t number) override
    {
        for (auto& o : owners)
            if (qov::VWindowMgr::IsOpen(o.first) && o.first->GetID() == number)   // a closed window is gone
                return o.first;
        return nullptr;
    }
    int32_t GetWindowNumber(qov::VWindow* w) override { return owners.count(w) ? w->GetID() : 0; }
    int32_t GetProcessOfWindow(qov::VWindow* w) override { return owners.count(w) ? owners[w] : -1; }
    int32_t GetProcessOfNumber(int32_t n) override { return GetProcessOfWindow(FindWindowByNumber(n)); }
    bool HasWindowState(qov::VWindow* w) override { return owners.count(w) != 0; }
    int32_t GetFirstDirtyWindowEligibleForUpdate(int32_t p) override { return dirty.count(p) ? dirty[p] : 0; }
    bool ExecuteUpdate(int32_t) override { return false; }
    qov::VWindow* GetCaptureWindow() override { return capture; }
    qov::VWindow* GetWantsMouseUpWindow() override { return wantsUp; }
    qov::VWindow* GetKeyboardFocusWindow() override { return focus; }
    qov::VWindow* GetSystemFocusWindow() override { return focus; }
    qov::VWindow* GetFrontWindow() override { return qov::VWindowMgr::GetFrontWindow(false); }
    qov::VWindow* GetFrontDocumentWindow() override { return frontDocument; }
    qov::VWindow* GetActiveWindow() override { return qov::VWindowMgr::GetActiveWindow(); }
    qov::VWindow* GetSheetOf(qov::VWindow*) override { return nullptr; }
    void SetLastMouseUpTicks(uint32_t) override {}
    void CloseCaptureIfDifferent(qov::VWindow*) override {}
    void CheckKeyboardFocus(bool) override {}
    void WindowClosed(qov::VWindow*) override {}
    void ApplyWindowGrow(qov::VWindow*) override {}
    void RemoveProcessWindows(int32_t) override {}
    void IdleWindows() override { ++windowIdles; }
    int32_t windowIdles = 0;
};
