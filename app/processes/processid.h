// Process numbers: of the running task, of a task, and the task of a number.
#pragma once

#include <cstdint>

#include "app/tasks/ZqProcessNumbers.h"

// The task of a cooperative process (not retained), null when there is none.
qov::VTask* getprocessVTask(int32_t number);
