// Fiber switches and message round trips of the task manager.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>

#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

namespace {

class BenchTask : public VTask {
public:
    BenchTask(ETaskStyle inStyle, std::function<void(BenchTask*)> inBody)
        : VTask(nullptr, 0, inStyle, nullptr), fBody(std::move(inBody))
    {
    }

protected:
    bool DoRun() override
    {
        fBody(this);
        return false;
    }

private:
    std::function<void(BenchTask*)> fBody;
};

class NoOpMessage : public VMessage {
protected:
    void DoExecute() override {}
};

// A task that serves its messages until it is killed.
VRefPtr<BenchTask> StartServer(ETaskStyle inStyle)
{
    auto task = VRefPtr<BenchTask>::AdoptRef(new BenchTask(inStyle, [](BenchTask* self) {
        while (!self->IsDying())
            self->WaitAndExecuteMessages(-1);
    }));
    task->Run();
    return task;
}

}  // namespace

// Main fiber → fiber → main fiber: two switches per iteration.
static void BM_FiberSwitch(benchmark::State& state)
{
    std::atomic<bool> stop{false};
    auto fiber = VRefPtr<BenchTask>::AdoptRef(new BenchTask(eTaskStyleCooperative, [&](BenchTask*) {
        while (!stop)
            VTaskMgr::YieldNow();
    }));
    fiber->Run();
    for (auto _ : state)
        VTaskMgr::YieldNow();
    stop = true;
    fiber->WaitForDeath(-1);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FiberSwitch);

// Round robin among the main fiber and N fibers: N + 1 switches per iteration.
static void BM_FiberRing(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::atomic<bool> stop{false};
    std::vector<VRefPtr<BenchTask>> fibers;
    for (int i = 0; i < count; ++i) {
        fibers.push_back(VRefPtr<BenchTask>::AdoptRef(new BenchTask(eTaskStyleCooperative, [&](BenchTask*) {
            while (!stop)
                VTaskMgr::YieldNow();
        })));
        fibers.back()->Run();
    }
    for (auto _ : state)
        VTaskMgr::YieldNow();
    stop = true;
    for (auto& fiber : fibers)
        fiber->WaitForDeath(-1);
    state.SetItemsProcessed(state.iterations() * (count + 1));
}
BENCHMARK(BM_FiberRing)->Arg(3)->Arg(16);

// The main task posts a message to a task and waits until it ran.
static void BM_MessageRoundTrip(benchmark::State& state)
{
    const ETaskStyle style = state.range(0) == 1 ? eTaskStylePreemptive : eTaskStyleCooperative;
    VRefPtr<BenchTask> server = StartServer(style);
    VRefPtr<VMessage> message = VRefPtr<VMessage>::AdoptRef(new NoOpMessage());
    for (auto _ : state) {
        if (!message->PostTo(server.Get(), true, -1))
            state.SkipWithError("message not run");
    }
    server->Kill();
    server->WaitForDeath(-1);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(style == eTaskStylePreemptive ? "to a thread" : "to a fiber");
}
BENCHMARK(BM_MessageRoundTrip)->Arg(3)->Arg(1);

// A preemptive task posts to the main task and waits, while the main task executes its messages.
static void BM_MessageRoundTripToMain(benchmark::State& state)
{
    VTask* main = VTask::GetCurrent();
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    auto client = VRefPtr<BenchTask>::AdoptRef(new BenchTask(eTaskStylePreemptive, [&](BenchTask*) {
        VRefPtr<VMessage> message = VRefPtr<VMessage>::AdoptRef(new NoOpMessage());
        while (!stop) {
            if (message->PostTo(main, true, -1))
                ++done;
        }
    }));
    client->Run();
    long before = done.load();
    for (auto _ : state)
        main->ExecuteMessagesWithTimeout(1000);
    long after = done.load();
    stop = true;
    while (!client->IsDead())
        main->ExecuteMessagesWithTimeout(10);
    state.SetItemsProcessed(after - before);
}
BENCHMARK(BM_MessageRoundTripToMain);
