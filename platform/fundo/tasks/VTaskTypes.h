// Task ids, styles, states, data keys and the error codes of the task manager.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

class VTask;

using VTaskID = sLONG;
constexpr VTaskID NULL_TASK_ID = 0;

// A slot of task data, made by VTaskMgr::CreateDataKey. Every task has one pointer per key.
using VTaskDataKey = sLONG;

// How a task runs.
// - preemptive: a thread of its own, with the stack size given at creation;
// - cooperative: a fiber on the main thread, switched only at yield points and waits.
// The main task has the cooperative style: it is the main thread's own fiber.
enum ETaskStyle : sLONG {
    eTaskStylePreemptive = 1,
    eTaskStyleCooperative = 3
};

// Life of a task. A task whose state is TS_DEAD has ended for good.
enum ETaskState : sLONG {
    TS_CREATING = 0,      // built, Run not called yet
    TS_RUN_PENDING = 1,   // Run called, its body has not started yet
    TS_RUNNING = 2,
    TS_DYING = 3,         // killed while running: its body is expected to return soon
    TS_DEAD = 4
};

// The body of a task built with a run procedure (instead of a subclass overriding DoRun).
using TaskRunProcPtr = void (*)(VTask* inTask);

// Task kinds.
constexpr OsType kTASK_KIND_MAIN = 'main';
constexpr OsType kTASK_KIND_ADOPTED = 'xthr';   // a thread the toolbox did not start, met by GetCurrent

// Errors of the task manager ('qov ').
constexpr VError VE_TASK_CANNOT_CREATE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1000);      // no thread or fiber stack
constexpr VError VE_TASK_ALREADY_STARTED = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1001);
constexpr VError VE_TASK_IS_DEAD = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1002);            // message to a task that ended
constexpr VError VE_TASK_WRONG_THREAD = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1003);       // fiber operation off the main thread
constexpr VError VE_TASK_BAD_STYLE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1004);

}  // namespace qov
