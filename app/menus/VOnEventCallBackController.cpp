#include "app/menus/VOnEventCallBackController.h"

#include <mutex>

#include "app/database/VZqDatabase_application.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/windows/VZqWindowManager.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/TokenStrings.h"
#include "language/values/LanguageValue.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/methods/VMethodInfo_resource.h"

using qov::VString;

std::atomic<bool> gardeevent{false};

namespace {

constexpr const char* kVariableNames[] = {"Mousedown", "Mousex", "Mousey", "Mouseproc", "Keycode", "Modifiers"};

// The program is quitting: the first process is leaving.
bool Quitting()
{
    IZqControllerHost* host = VZqControllerTask::GetHost();
    return host != nullptr && host->IsQuitting();
}

void ReleaseMethod(VMethodInfo_resource* inMethod)
{
    if (inMethod != nullptr)
        inMethod->Release();
}

}  // namespace

ZqOnEventDisposition GetOnEventDisposition(VZqEvent* inEvent, int32_t inFallbackWindowProcess)
{
    ZqOnEventDisposition result;
    if (inEvent == nullptr)
        return result;
    const EventZqRecord& record = inEvent->GetRecord();
    const qov::OsType eventClass = inEvent->GetClass();
    if (eventClass == kZqClassKey) {
        if (inEvent->GetToolboxKind() != kZqKindKeyDown)
            return result;   // other key events are dropped
        const int32_t character = int32_t(record.message & 0xFF);
        const int32_t virtualKey = int32_t((record.message >> 8) & 0xFF);
        result.fAction = ZqOnEventDisposition::kRunMethod;
        result.fKeyCode = character == 16 ? -virtualKey : character;
        result.fModifiers = record.modifiers;
        return result;
    }
    if (eventClass == kZqClassMouse) {
        if (inEvent->GetToolboxKind() == kZqKindMouseUp) {
            result.fAction = ZqOnEventDisposition::kPassOn;
            return result;
        }
        qov::VEvent* toolbox = inEvent->GetToolboxEvent();
        const double x = toolbox != nullptr ? toolbox->fX : record.whereH;
        const double y = toolbox != nullptr ? toolbox->fY : record.whereV;
        qov::VWindow* window = qov::VWindowMgr::FindWindowByHit(x, y);
        int32_t process = inFallbackWindowProcess;
        double localX = x, localY = y;
        if (window != nullptr) {
            localX = x - window->GetContentFrame().GetX();
            localY = y - window->GetContentFrame().GetY();
            if (VZqWindowState* state = GetZqWindowState(window))
                process = state->GetProcess();
        }
        result.fAction = ZqOnEventDisposition::kRunMethod;
        result.fMouseDown = 1;
        result.fMouseX = int32_t(localX);
        result.fMouseY = int32_t(localY);
        result.fMouseProc = process;
        result.fModifiers = record.modifiers;
        if (toolbox != nullptr && toolbox->fButton == 2)
            result.fModifiers |= 0x1000;   // a secondary click counts as the control key
        return result;
    }
    if (eventClass != 0) {
        result.fAction = ZqOnEventDisposition::kExecute;
        return result;
    }
    result.fAction = record.what == kZqMouseUpPluginEvent ? ZqOnEventDisposition::kPassOn
                                                          : ZqOnEventDisposition::kExecute;
    return result;
}

uint32_t GetOnEventCallProcessOptions(const VString& inProcessName)
{
    return !inProcessName.IsEmpty() && inProcessName.View()[0] == u'$' ? 0x4E : 0x4F;
}

VOnEventCallBackController::VOnEventCallBackController(VZqDatabase_application* inDatabase) : fDatabase(inDatabase) {}

VOnEventCallBackController::~VOnEventCallBackController()
{
    ReleaseMethod(fMethod.exchange(nullptr));
}

bool VOnEventCallBackController::Start(VZqDatabase_application* inDatabase, const VString& inProcessName,
                                       const VString& inMethodName)
{
    if (inDatabase != nullptr)
        fDatabase = inDatabase;
    VMethodInfo_resource* method = fDatabase != nullptr ? fDatabase->RetainRunnableMethodInfo(inMethodName) : nullptr;
    ReleaseMethod(fMethod.exchange(method));
    fMethodName = inMethodName;

    if (qov::VRefPtr<qov::VTask> task(RetainVTask(), qov::VRefPtr<qov::VTask>::AdoptTag{}); task) {
        if (task->GetState() < qov::TS_DYING) {
            task->SetName(inProcessName);
            return true;
        }
        // A dying process: woken by an empty command, awaited before the new one starts.
        PostZqCommand(fProcess.load(), qov::OsType(0), 0, 0);
        task->WaitForDeath(20000);
    }
    Retain();   // the process's parameter
    const int32_t number = NewZqTask(&_RunProc, 0, inProcessName, kProcessType,
                                     GetOnEventCallProcessOptions(inProcessName), this);
    Release();
    return number > 0;
}

bool VOnEventCallBackController::IsActive() const
{
    qov::VRefPtr<qov::VTask> task(RetainVTask(), qov::VRefPtr<qov::VTask>::AdoptTag{});
    return task && task->GetState() == qov::TS_RUNNING;
}

void VOnEventCallBackController::KillTask()
{
    if (qov::VRefPtr<qov::VTask> task(RetainVTask(), qov::VRefPtr<qov::VTask>::AdoptTag{}); task)
        task->Kill();
}

qov::VTask* VOnEventCallBackController::RetainVTask() const
{
    const int32_t number = fProcess.load();
    if (number <= 0)
        return nullptr;
    qov::VRefPtr<VZqTask> process(GetZqTask(number), qov::VRefPtr<VZqTask>::AdoptTag{});
    qov::VTask* task = process ? process->GetTask() : nullptr;
    if (task != nullptr)
        task->Retain();
    return task;
}

void VOnEventCallBackController::_RunProc(VZqTask* inProcess, qov::IRefCountable* inParameter)
{
    if (auto* controller = dynamic_cast<VOnEventCallBackController*>(inParameter))
        controller->_Run(inProcess);
}

void VOnEventCallBackController::_SetVariables(const ZqOnEventDisposition& inDisposition)
{
    VDBLanguageContext* context = fDatabase != nullptr ? fDatabase->GetProcessLanguageContext() : nullptr;
    if (context == nullptr)
        return;
    const int32_t values[] = {inDisposition.fMouseDown, inDisposition.fMouseX,   inDisposition.fMouseY,
                              inDisposition.fMouseProc, inDisposition.fKeyCode, inDisposition.fModifiers};
    for (size_t i = 0; i < 6; ++i) {
        uint8_t name[256];
        VStringToTokenString(VString(kVariableNames[i]), name, sizeof(name));
        champvar value{};
        value.typ = kCV_LongInt;
        value.longint = values[i];
        context->SetVariable(1, name, 0, &value, 0);
    }
}

void VOnEventCallBackController::_Run(VZqTask* inProcess)
{
    const int32_t number = inProcess->GetNumber();
    fProcess = number;
    if (fDatabase != nullptr)
        fDatabase->Init_LanguageContexts(inProcess);
    _SetVariables(ZqOnEventDisposition());
    setpriorityevent(number);
    qov::VTask* task = inProcess->GetTask();
    do {
        gardeevent = true;
        task->ExecuteMessages();
        SetCurrentZqEvent(nullptr);
        if (VZqScheduler::sInstance != nullptr)
            VZqScheduler::sInstance->WaitForEvent(60);
        qov::VRefPtr<VZqEvent> event(getevent(number, true), qov::VRefPtr<VZqEvent>::AdoptTag{});
        SetCurrentZqEvent(event.Get());
        if (event) {
            if (VDBLanguageContext* context = fDatabase != nullptr ? fDatabase->GetProcessLanguageContext() : nullptr)
                context->SetError(0);
            const ZqOnEventDisposition disposition = GetOnEventDisposition(event.Get());
            switch (disposition.fAction) {
                case ZqOnEventDisposition::kRunMethod:
                    _SetVariables(disposition);
                    _CallOnEvenProc(event.Get());
                    break;
                case ZqOnEventDisposition::kPassOn:
                    processpostevent(event.Get());
                    break;
                case ZqOnEventDisposition::kExecute:
                    event->Execute();
                    break;
                case ZqOnEventDisposition::kDrop:
                    break;
            }
        }
    } while (task->GetState() <= qov::TS_RUNNING && !Quitting());
    SetCurrentZqEvent(nullptr);
    if (fDatabase != nullptr)
        fDatabase->DeInit_LanguageContexts(inProcess);
    if (fProcess.load() == number) {
        priorityevent = -1;
        fProcess = 0;
    }
}

void VOnEventCallBackController::_CallOnEvenProc(VZqEvent* inEvent)
{
    VMethodInfo_resource* method = fMethod.load();
    if (method == nullptr) {
        processpostevent(inEvent);   // no method: every event goes on unchanged
        return;
    }
    method->Retain();
    qov::VRefPtr<VZqEvent> keep(inEvent);
    VDBLanguageContext* context = fDatabase != nullptr ? fDatabase->GetProcessLanguageContext() : nullptr;
    const int16_t error = context != nullptr ? context->ExecuteProjectMethod(method, -1, nullptr) : -1;
    if (error != 0) {
        // The method did not run or was aborted: the process ends.
        if (qov::VTask* current = qov::VTask::GetCurrent())
            current->Kill();
    }
    if (gardeevent)
        processpostevent(inEvent);
    method->Release();
}

namespace {

std::mutex sControllerLock;
VOnEventCallBackController* sController = nullptr;   // one reference

}  // namespace

void SetOnEventCallDatabase(VZqDatabase_application* inDatabase)
{
    VOnEventCallBackController* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(sControllerLock);
        previous = sController;
        sController = inDatabase != nullptr ? new VOnEventCallBackController(inDatabase) : nullptr;
    }
    if (previous != nullptr) {
        previous->KillTask();
        previous->Release();
    }
}

VOnEventCallBackController* GetOnEventCallBackController()
{
    std::lock_guard<std::mutex> lock(sControllerLock);
    return sController;
}

// ON EVENT CALL(method {; process name}): installs the method, or with an empty name stops the
// process.
void do_OnEventCall(runtimezqLink& link)
{
    VString method;
    GetStringParam(link, 1, method);
    VString name;
    if (!GetStringOptParam(link, 2, name) || name.IsEmpty())
        name = VString(kOnEventCallDefaultProcessName);
    VOnEventCallBackController* controller = GetOnEventCallBackController();
    if (controller == nullptr)
        return;
    if (method.IsEmpty())
        controller->KillTask();
    else
        controller->Start(nullptr, name, method);
}
ZQ_COMMAND(do_OnEventCall, kMainOnly);

// Get On Event Method: the installed method's name while the process is active.
void do_GetOnEventCall(runtimezqLink& link)
{
    VOnEventCallBackController* controller = GetOnEventCallBackController();
    returnString(link, controller != nullptr && controller->IsActive() ? controller->GetMethodName() : VString());
}
ZQ_COMMAND(do_GetOnEventCall, kMainOnly);

// FILTER EVENT: the event the method sees is not passed on.
void do_filtreevent(runtimezqLink&)
{
    gardeevent = false;
}
ZQ_COMMAND(do_filtreevent, kMainOnly);
