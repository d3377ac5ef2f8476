// The processes JSON array: the main task and a language process on a thread.
#include <gtest/gtest.h>

#include <atomic>

#include "app/processes/ZqProcessesJSON.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

std::atomic<bool> sRun{true};

void Wait(VZqTask*, IRefCountable*)
{
    while (sRun.load())
        VTask::Sleep(2);
}

}  // namespace

TEST(ProcessesJSON, MainTaskAndALanguageProcess)
{
    VTask::GetMain()->SetName(VString());
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&Wait, 0, VString("Worker one"), 4,
                                                              kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    VRefPtr<VJSONArray> array(CreateProcessesJSONArray(), VRefPtr<VJSONArray>::AdoptTag{});
    sRun = false;
    process->GetTask()->WaitForDeath(-1);

    VString whole;
    ASSERT_EQ(array->Stringify(whole), VE_OK);
    const std::string text = whole.ToUTF8();
    const std::string main = "{\"name\":\"Main\",\"sessionID\":\"\",\"number\":0,\"ID\":0,\"visible\":false,\"systemID\":\"";
    EXPECT_EQ(text.find(main), 1u) << text;   // the main task first
    EXPECT_NE(text.find("\"type\":-39,"), std::string::npos) << text;
    const size_t own = text.find("{\"name\":\"Worker one\",\"sessionID\":\"\",\"number\":" +
                                 std::to_string(process->GetNumber()) + ",\"ID\":" +
                                 std::to_string(process->GetUniqueID()) + ",\"visible\":true,\"systemID\":\"");
    ASSERT_NE(own, std::string::npos) << text;
    const std::string rest = text.substr(own, text.find('}', own) - own);
    EXPECT_NE(rest.find("\"type\":4,\"state\":"), std::string::npos) << rest;
    EXPECT_NE(rest.find(",\"cpuUsage\":"), std::string::npos) << rest;
    EXPECT_NE(rest.find(",\"cpuTime\":"), std::string::npos) << rest;
    EXPECT_NE(rest.find(",\"preemptive\":true"), std::string::npos) << rest;
}

namespace {

std::atomic<bool> sServe{true};

// Serves its requests between steps, as code of the language does between statements.
void Serve(VZqTask* process, IRefCountable*)
{
    while (sServe.load() && !process->GetTask()->IsDying()) {
        process->CheckThingsToDo();
        VTask::Sleep(2);
    }
}

// The "state" of the process's object in a fresh array.
std::string StateOf(VZqTask* process)
{
    VRefPtr<VJSONArray> array(CreateProcessesJSONArray(), VRefPtr<VJSONArray>::AdoptTag{});
    VString whole;
    if (array->Stringify(whole) != VE_OK)
        return "";
    const std::string text = whole.ToUTF8();
    const size_t own = text.find("\"ID\":" + std::to_string(process->GetUniqueID()) + ",");
    const size_t state = text.find("\"state\":", own);
    if (own == std::string::npos || state == std::string::npos)
        return "";
    return text.substr(state + 8, text.find(',', state) - state - 8);
}

template <class Condition>
bool Eventually(Condition condition)
{
    for (int n = 0; n < 10000 && !condition(); ++n)
        VTask::Sleep(2);
    return condition();
}

}  // namespace

TEST(ProcessesJSON, SleepingAndFrozenProcessesShowTheirState)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    VRefPtr<VZqTask> process(manager->CreateTask(&Serve, 0, VString("served"), 4,
                                                 kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    EXPECT_EQ(StateOf(process.Get()), "0");

    manager->SleepTask(process->GetNumber(), 600000);
    EXPECT_TRUE(Eventually([&] { return StateOf(process.Get()) == "1"; }));
    manager->AwakeTask(process->GetNumber());
    EXPECT_TRUE(Eventually([&] { return StateOf(process.Get()) == "0"; }));

    manager->FreezeTask(process->GetNumber());
    EXPECT_TRUE(Eventually([&] { return StateOf(process.Get()) == "5"; }));
    manager->AwakeTask(process->GetNumber());
    EXPECT_TRUE(Eventually([&] { return StateOf(process.Get()) == "0"; }));

    sServe = false;
    process->GetTask()->WaitForDeath(-1);
}
