// Small services of the processes: the stack-space alert and flushing the database engine.
#pragma once

#include "platform/fundo/tasks/VMessage.h"

// Shows "Not enough stack space to complete the current method." on the task it runs on; the
// stack check sends it to the main task.
class VAlertStackMessage : public qov::VMessage {
protected:
    void DoExecute() override;
};

// Asks the engine to write everything it holds (and waits for it), when the engine exists.
void flush_all();
