// Process numbers of the running task and of a task.
#pragma once

#include <cstdint>

namespace qov {
class VTask;
}

// 0 the main task, 1 and up the application processes (tasks of kind 'zqut', whose number the task
// keeps), -1 any other task.
int32_t processid();
int32_t getprocessid(qov::VTask* task);
