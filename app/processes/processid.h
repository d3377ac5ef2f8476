// The number of the running process.
#pragma once

#include <cstdint>

// The process number of the current task (its application process), 1 for the main process.
int32_t processid();
