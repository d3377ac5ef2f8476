// The number of the running process, from its application process object.
#include "app/processes/processid.h"

#include "app/tasks/VZqTask.h"

int32_t processid()
{
    return GetCurrentZqTask()->GetNumber();
}
