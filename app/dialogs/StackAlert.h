// The stack left to a process and the alert shown when it runs too short to go on.
#pragma once

#include <cstdint>

// The free bytes of the current task's stack. The smallest value seen is kept for the task.
int64_t freestack();
// The smallest value freestack answered on the current task, -1 before the first.
int64_t GetSmallestFreeStack();

// A process refused to run for want of stack: the stack-full alert goes to the main task (not for
// a task on its way out), and the process's error and the last legacy error become -9996.
void AlertStack();
