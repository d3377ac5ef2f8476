// ON EVENT CALL: a project method that sees every mouse-down and key-down of the application before
// the forms do. The controller runs a process of its own that the scheduler makes the priority
// event process: every new application event is queued to it; it fills the event variables of its
// language context, runs the method, and, unless the method filtered the event, passes the event
// on to the process of the event's window.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VMethodInfo_resource;
class VZqDatabase_application;
class VZqEvent;
class VZqTask;
namespace qov {
class VTask;
}

// Set before each wait of the loop; the language's filter command clears it: the event is then not
// passed on.
extern std::atomic<bool> gardeevent;

// What the loop does with one event, and the event variables it sets before running the method.
struct ZqOnEventDisposition {
    enum EAction { kDrop = 0, kRunMethod = 1, kPassOn = 2, kExecute = 3 };
    EAction fAction = kDrop;
    int32_t fMouseDown = 0, fMouseX = 0, fMouseY = 0, fMouseProc = 0, fKeyCode = 0, fModifiers = 0;
};
// A key-down runs the method with its key code (a function key: the negated virtual key code); a
// mouse-up is passed on; any other mouse event runs the method with the position local to the
// window under it (else the fallback window) and the window's process; other classes are executed,
// and an event without class is passed on when it is aimed at the window that wants the mouse-up.
ZqOnEventDisposition GetOnEventDisposition(VZqEvent* inEvent, int32_t inFallbackWindowProcess = 0);

// The option flags of the ON EVENT CALL process of that name.
uint32_t GetOnEventCallProcessOptions(const qov::VString& inProcessName);

class VOnEventCallBackController : public qov::VObject, public qov::IRefCountable {
public:
    static constexpr int32_t kProcessType = -8;

    explicit VOnEventCallBackController(VZqDatabase_application* inDatabase);
    ~VOnEventCallBackController() override;

    // Installs the method (none when the database has no runnable method of that name) and makes
    // sure the process runs under that name; true on success.
    bool Start(VZqDatabase_application* inDatabase, const qov::VString& inProcessName,
               const qov::VString& inMethodName);
    bool IsActive() const;
    void KillTask();
    // The toolbox task of the process, retained; null without process.
    qov::VTask* RetainVTask() const;
    const qov::VString& GetMethodName() const { return fMethodName; }
    int32_t GetProcessNumber() const { return fProcess.load(); }

private:
    static void _RunProc(VZqTask* inProcess, qov::IRefCountable* inParameter);
    void _Run(VZqTask* inProcess);
    void _CallOnEvenProc(VZqEvent* inEvent);
    void _SetVariables(const ZqOnEventDisposition& inDisposition);

    VZqDatabase_application* fDatabase;   // not retained: it owns the controller
    qov::VString fMethodName;
    std::atomic<int32_t> fProcess{0};
    std::atomic<VMethodInfo_resource*> fMethod{nullptr};   // retained
};

// The controller of the open database (none while no database is open): made when the database
// opens, its process killed and the controller released when the database closes.
void SetOnEventCallDatabase(VZqDatabase_application* inDatabase);
VOnEventCallBackController* GetOnEventCallBackController();   // not retained

// The process name the language's ON EVENT CALL gives when it names none.
constexpr const char* kOnEventCallDefaultProcessName = "$Event Manager";
