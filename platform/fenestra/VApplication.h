// The application base: initialisation with the command line, the main loop's queue, and the
// event dispatcher slot.
#pragma once

#include <chrono>
#include <functional>

#include "platform/fundo/process/VProcess.h"

namespace qov {

class VCommandLineParser;
class VEvent;
class VWindow;

// Where the windows hand the input that reached them and that the window server left to the program
// (the application's event handler). Each answers whether it handled the event.
class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual bool DispatchKeyEvent(VWindow* inWindow, VEvent* inEvent) = 0;
    virtual bool DispatchMouseEvent(VWindow* inWindow, VEvent* inEvent) = 0;
    virtual bool DispatchWheelEvent(VWindow* inWindow, VEvent* inEvent) = 0;
};

// The program's application object. Init parses the command line (DoParseCommandLine); the main
// loop runs the items posted to it, from any thread, on the main thread, in posting order (they
// travel through the window system's event queue, VEventQueue).
class VApplication : public VProcess {
public:
    static VApplication* Get();

    // VProcess::Init, then the command line: a parse that printed what was asked (help, version)
    // ends Init with false and exit status 0; a parse error with false and exit status 1.
    bool Init(uLONG inOptions) override;

    // --- Event dispatcher slot (the application does not own it)
    void SetEventDispatcher(IEventDispatcher* inDispatcher) { fDispatcher = inDispatcher; }
    IEventDispatcher* GetEventDispatcher() const { return fDispatcher; }

    // --- Main loop
    // Queues an item for the main loop; wakes a waiting loop. Safe from any thread or signal watcher.
    void PostToMainLoop(std::function<void()> inItem);
    // Runs the queued items; when none is queued, waits at most inTimeout for one. Answers how many ran.
    sLONG RunMainLoopOnce(std::chrono::milliseconds inTimeout);

protected:
    VApplication();
    ~VApplication() override;

    // Declares the options on the parser and parses (the parser's result: 0 go on, 2 stop, else error).
    virtual sLONG DoParseCommandLine(VCommandLineParser& ioParser);

private:
    IEventDispatcher* fDispatcher = nullptr;
};

}  // namespace qov
