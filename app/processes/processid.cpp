// Process numbers.
#include "app/processes/processid.h"

#include "app/processes/VZqScheduler.h"
#include "platform/fundo/tasks/VTask.h"

int32_t getprocessid(qov::VTask* task)
{
    if (task == nullptr)
        return -1;
    if (task->IsMain())
        return 0;
    return task->GetKind() == 'zqut' ? task->GetRefNum() : -1;
}

int32_t processid()
{
    return getprocessid(qov::VTask::GetCurrent());
}

qov::VTask* getprocessVTask(int32_t number)
{
    processinfo* record = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcess(number) : nullptr;
    return record != nullptr ? record->task : nullptr;
}
