// Process numbers of tasks.
#include "app/tasks/ZqProcessNumbers.h"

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
