// A process of the application as the database binding sees it: number, name, engine context.
#pragma once

#include <cstdint>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VTask;
}

class VZqTask : public qov::VObject, public qov::IRefCountable {
public:
    // A process over a toolbox task (not retained: the task outlives its process object).
    VZqTask(qov::VTask* task, int32_t number, const qov::VString& name);
    ~VZqTask() override;

    qov::VTask* GetTask() const { return fTask; }
    int32_t GetNumber() const { return fNumber; }
    void GetTaskName(qov::VString& outName) const { outName = fName; }
    const qov::VString& GetTaskName() const { return fName; }

    // The engine context of the process, made on first use from the engine manager (no reference
    // added; null when the engine gives none).
    CDBZqContext* GetDBZqContext();

    // Makes this the process of the current toolbox task (null to forget it).
    static void SetCurrent(VZqTask* task);

private:
    qov::VTask* fTask;
    int32_t fNumber;
    qov::VString fName;
    CDBZqContext* fContext = nullptr;
};

// The process of the current toolbox task. A task that no process was made for (the main task of
// a tool, a thread the toolbox adopted) gets one on first use, numbered from the toolbox task's
// reference number (1 for the main task) and named after the task.
VZqTask* GetCurrentZqTask();

// The login user and the host name of the machine, for the identity other processes see.
qov::VString GetSystemLoginUserName();
qov::VString GetSystemHostName();
