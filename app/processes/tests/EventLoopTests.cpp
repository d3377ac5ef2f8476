// The event loop of a form in a process: the form driven, commands going on to the application,
// idling, the process's posted requests served at each round; the application's shortcuts taken
// before the windows' input reaches a process; the access check and the refusal alerts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/processes/IZqProcessesHost.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/ZqProcessHelpers.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VEvents.h"

using qov::VEvent;

namespace {

// Answers as the test says and writes down what it was asked.
class RecordingHost : public IZqProcessesHost {
public:
    bool HandleApplicationShortcut(VZqEvent* event) override
    {
        const VEvent* key = event->GetToolboxEvent();
        return key != nullptr && key->fKeyCode == shortcutKey;
    }
    bool ProcessZqCommand(VZqCommand* command) override
    {
        log.push_back("application runs " + Code(command->GetCode()));
        return true;
    }
    void Idle() override { log.push_back("application idles"); }
    bool IsUserOfTokenInGroup(qov::IRefCountable* token, int32_t group) override
    {
        return token == nullptr ? nobodyPasses : token == member && group == 4;
    }

    static std::string Code(qov::OsType code)
    {
        return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    }
    std::vector<std::string> log;
    qov::KeyCode shortcutKey = 0;
    qov::IRefCountable* member = nullptr;
    bool nobodyPasses = true;
};

// A form that consumes the events of one class and writes down what reached it.
class Form : public IZqEventForm {
public:
    Form(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {}
    IZqEventForm* GetInputForm() override { return input; }
    bool DriveEvent(VZqEvent* event) override
    {
        fLog.push_back(fName + " gets " + std::to_string(event->GetRecord().what));
        return event->GetClass() != kZqClassCommand || consumesCommands;
    }
    void Idle() override { fLog.push_back(fName + " idles"); }
    void AutoKillIfNecessary() override { fLog.push_back(fName + " closes if marked"); }
    IZqEventForm* input = nullptr;
    bool consumesCommands = false;

private:
    std::string fName;
    std::vector<std::string>& fLog;
};

class EventLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        initprocesses();
        SetZqWindowRegistry(&registry);
        SetZqProcessesHost(&host);
    }
    void TearDown() override
    {
        SetZqProcessesHost(nullptr);
        deinitprocesses();
        SetZqWindowRegistry(nullptr);
        qov::VWindowMgr::Reset();
    }
    FakeRegistry registry;
    RecordingHost host;
};

}  // namespace

TEST_F(EventLoop, TheInnermostInputFormIsDrivenAndUnconsumedCommandsGoToTheApplication)
{
    std::vector<std::string>& log = host.log;
    Form list("list", log), input("input", log), inner("inner", log);
    list.input = &input;
    input.input = &inner;
    VZqCommand* left = nullptr;
    bool came[3] = {};
    bool ended = false;
    StartProcess(1, [&] {
        VZqEventScope scope;
        came[0] = scope.RunEventLoop(&list, 1);    // a key: the input form, whose own input form has none
        came[1] = scope.RunEventLoop(&list, 1);    // a command nobody consumes: the application runs it
        left = scope.RunEventLoopAndGetZqComand(&list, 1);   // the same command, handed back
        if (left != nullptr)
            log.push_back("handed back " + RecordingHost::Code(left->GetCode()));
        came[2] = scope.RunEventLoop(&list, 1);    // nothing comes: the application and the inner form idle
        ended = true;
    });
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) != nullptr; });
    ProcessPostEvent(EventZqRecord{kZqKeyDown, 'a', 0, 0, 0, 0}, 1);
    PostZqCommand(1, 'SAVE', 0, 0);
    PostZqCommand(1, 'PRNT', 0, 0);
    EXPECT_TRUE(PassUntil([&] { return ended; }));
    EXPECT_TRUE(came[0]);
    EXPECT_TRUE(came[1]);
    EXPECT_FALSE(came[2]);
    EXPECT_EQ(registry.windowIdles, 1);   // the process's windows idle with its form
    const std::vector<std::string> expected = {
        "input gets 3",
        "input gets 40", "application runs SAVE",
        "input gets 40", "handed back PRNT",
        "application idles", "inner idles", "inner closes if marked",
    };
    EXPECT_EQ(log, expected);

    // A form that consumes its commands keeps them from the application.
    log.clear();
    ended = false;
    Form alone("alone", log);
    alone.consumesCommands = true;
    StartProcess(2, [&] {
        VZqEventScope scope;
        came[0] = scope.RunEventLoop(&alone, 1);
        ended = true;
    });
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(2) != nullptr; });
    PostZqCommand(2, 'SAVE', 0, 0);
    EXPECT_TRUE(PassUntil([&] { return ended; }));
    EXPECT_EQ(log, std::vector<std::string>{"alone gets 40"});
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr && VZqScheduler::sInstance->GetProcess(2) == nullptr; });
}

TEST_F(EventLoop, EachRoundServesTheProcesssPostedRequests)
{
    int32_t pendingBefore = -1, pendingAfter = -1;
    bool ended = false;
    StartProcess(1, [&] {
        VZqTask* self = GetCurrentZqTask();
        self->AskToSleep(1);
        pendingBefore = self->GetPendingRequests();
        VZqEvent* event = RetainNextZqEvent(1);
        qov::ReleaseRefCountable(&event);
        pendingAfter = self->GetPendingRequests();
        ended = true;
    });
    EXPECT_TRUE(PassUntil([&] { return ended; }));
    EXPECT_EQ(pendingBefore, VZqTask::kSleepRequested);
    EXPECT_EQ(pendingAfter, 0);
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; });
}

TEST_F(EventLoop, ApplicationShortcutsNeverReachAProcess)
{
    StartProcess(1, [] {
        VZqEvent* event = nullptr;
        while (event == nullptr)
            event = RetainNextZqEvent(1);
        event->Release();
    });
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) != nullptr; });
    qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, qov::VRect(10, 40, 100, 100));
    registry.owners[window] = 1;
    host.shortcutKey = 120;
    VZqEventDispatcher dispatcher;
    for (qov::KeyCode code : {qov::KeyCode(120), qov::KeyCode(4)}) {
        auto* key = new VEvent(qov::kEventClassKeyboard, qov::kEventRawKeyDown);
        key->fKeyCode = code;
        EXPECT_TRUE(dispatcher.DispatchKeyEvent(window, key));
        key->Release();
    }
    auto& queue = VZqScheduler::sInstance->GetProcess(1)->eventQueue->GetEvents();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front()->GetToolboxEvent()->fKeyCode, 4);
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; });
    window->Close();
}

TEST_F(EventLoop, TheAccessCheckLooksForALoginToken)
{
    VZqCommand token('TOKN', 0, 0, qov::VString());
    VZqCommand stranger('STRG', 0, 0, qov::VString());
    host.member = &token;
    // Nobody logged in: the application says whether that restricts; group 0 is everybody's.
    EXPECT_TRUE(ok2pass(4, nullptr));
    host.nobodyPasses = false;
    EXPECT_FALSE(ok2pass(4, nullptr));
    EXPECT_TRUE(ok2pass(0, nullptr));
    host.nobodyPasses = true;
    EXPECT_TRUE(ok2pass(0, &stranger));
    EXPECT_TRUE(ok2pass(4, &token));
    EXPECT_FALSE(ok2pass(5, &token));
    EXPECT_FALSE(ok2pass(4, &stranger));
    // Without a token of its own the current process's login is asked.
    GetCurrentZqTask()->SetLoginToken(&stranger);
    EXPECT_FALSE(ok2pass(4, nullptr));
    GetCurrentZqTask()->SetLoginToken(&token);
    EXPECT_TRUE(ok2pass(4, nullptr));
    // A token the application cannot judge is refused.
    SetZqProcessesHost(nullptr);
    EXPECT_FALSE(ok2pass(4, nullptr));
    EXPECT_TRUE(ok2pass(0, nullptr));
    GetCurrentZqTask()->SetLoginToken(nullptr);
}

TEST(RefusalAlerts, AFormRefusalAlertsAndFailsTheRunningMethod)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext::SetCurrent(context);
    const size_t shown = qov::VAlert::GetShownAlerts().size();
    sorrymenu();
    EXPECT_EQ(context->GetError(), 0);
    sorryform();
    EXPECT_EQ(context->GetError(), kErrFormNotAllowed);
    const std::vector<qov::VString> alerts = qov::VAlert::GetShownAlerts();
    ASSERT_EQ(alerts.size(), shown + 2);
    EXPECT_NE(alerts[shown], alerts[shown + 1]);
    VDBLanguageContext::SetCurrent(nullptr);
    context->Release();
    root->Release();
}
