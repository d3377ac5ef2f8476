// The process table of the start-up.
#include "app/startup/ZqProcesses.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

namespace {

struct ProcessEntry {
    VRefPtr<VTask> fTask;
    ZqCommandHandler fHandler;
};

struct ProcessTable {
    std::mutex fLock;
    std::map<sLONG, ProcessEntry> fProcesses;
};

ProcessTable& Table()
{
    static ProcessTable sTable;
    return sTable;
}

}  // namespace

void initprocesses()
{
    std::lock_guard<std::mutex> lock(Table().fLock);
    Table().fProcesses.clear();
}

void deinitprocesses()
{
    initprocesses();
}

bool RegisterZqProcess(sLONG inNumber, VTask* inTask, ZqCommandHandler inHandler)
{
    if (inTask == nullptr || inNumber < 1)
        return false;
    std::lock_guard<std::mutex> lock(Table().fLock);
    auto& processes = Table().fProcesses;
    if (auto found = processes.find(inNumber); found != processes.end() && !found->second.fTask->IsDead())
        return false;
    processes[inNumber] = ProcessEntry{VRefPtr<VTask>(inTask), std::move(inHandler)};
    return true;
}

void UnregisterZqProcess(sLONG inNumber)
{
    ProcessEntry gone;   // released outside the lock
    std::lock_guard<std::mutex> lock(Table().fLock);
    if (auto found = Table().fProcesses.find(inNumber); found != Table().fProcesses.end()) {
        gone = std::move(found->second);
        Table().fProcesses.erase(found);
    }
}

VTask* RetainProcessVTask(sLONG inNumber)
{
    std::lock_guard<std::mutex> lock(Table().fLock);
    auto found = Table().fProcesses.find(inNumber);
    if (found == Table().fProcesses.end())
        return nullptr;
    found->second.fTask->Retain();
    return found->second.fTask.Get();
}

std::vector<sLONG> GetZqProcessNumbers()
{
    std::vector<sLONG> numbers;
    std::lock_guard<std::mutex> lock(Table().fLock);
    for (const auto& [number, entry] : Table().fProcesses)
        if (!entry.fTask->IsDead())
            numbers.push_back(number);
    return numbers;
}

sLONG GetFrontProcessZq()
{
    const std::vector<sLONG> numbers = GetZqProcessNumbers();
    return numbers.empty() ? -1 : numbers.front();
}

bool PostZqCommand(sLONG inProcess, const VZqCommand& inCommand)
{
    const sLONG number = inProcess == -1 ? GetFrontProcessZq() : inProcess;
    VRefPtr<VTask> task;
    ZqCommandHandler handler;
    {
        std::lock_guard<std::mutex> lock(Table().fLock);
        auto found = Table().fProcesses.find(number);
        if (found == Table().fProcesses.end() || found->second.fTask->IsDead())
            return false;
        task = found->second.fTask;
        handler = found->second.fHandler;
    }
    if (!handler)
        return false;
    VRefPtr<VFunctionMessage> message(new VFunctionMessage([handler, inCommand] { handler(inCommand); }),
                                      VRefPtr<VFunctionMessage>::AdoptTag{});
    return message->PostTo(task.Get());
}

bool PostZqCommand(sLONG inProcess, OsType inCode, sWORD inMenu, sLONG inItem)
{
    return PostZqCommand(inProcess, VZqCommand{inCode, inMenu, inItem, VString()});
}

void scanprocess(bool inPullEvents, bool inGiveTime)
{
    if (inPullEvents)
        VTask::GetCurrent()->ExecuteMessages(true);
    if (inGiveTime)
        VTaskMgr::YieldToAnyThread();
}
