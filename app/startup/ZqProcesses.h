// The application's processes as the start-up knows them: their tasks by number, the commands
// posted to them, and the main thread's pass over them.
#pragma once

#include <functional>
#include <vector>

#include "app/menus/VZqCommand.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VTask;
}

using ZqCommandHandler = std::function<void(const VZqCommand&)>;

// Empties the process table (the start of a run, and its end).
void initprocesses();
void deinitprocesses();

// Enters a process in the table under its number, with what it does with the commands posted to
// it; false when the number is taken by a process still alive.
bool RegisterZqProcess(qov::sLONG inNumber, qov::VTask* inTask, ZqCommandHandler inHandler);
void UnregisterZqProcess(qov::sLONG inNumber);
// The task of a process (a new reference), null for a number no process has.
qov::VTask* RetainProcessVTask(qov::sLONG inNumber);
// The numbers of the processes alive, in number order.
std::vector<qov::sLONG> GetZqProcessNumbers();
// The front process: the first process while it runs, else the lowest number, -1 when none.
qov::sLONG GetFrontProcessZq();

// Posts the command to the process (-1: the front process) and returns after posting; false when
// no such process is running.
bool PostZqCommand(qov::sLONG inProcess, const VZqCommand& inCommand);
bool PostZqCommand(qov::sLONG inProcess, qov::OsType inCode, qov::sWORD inMenu, qov::sLONG inItem);

// One pass of the main thread: runs the main task's pending messages when asked to, then gives
// the other tasks a turn.
void scanprocess(bool inPullEvents, bool inGiveTime);
