// Process signals: SIGPIPE ignored, and the interrupt signal handed to a handler outside signal context.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

class VProcessSignals {
public:
    VProcessSignals() = delete;

    using Handler = void (*)(int inSignal);

    // Ignores SIGPIPE for the whole process: a write to a pipe or socket whose reader is gone then
    // fails with EPIPE instead of ending the program. (Launched programs get the default back.)
    static VError IgnoreBrokenPipe();

    // Calls inHandler once for each SIGINT received. The handler never runs inside the signal: the
    // signal only wakes a watcher thread of this class, which calls it, so the handler may lock,
    // allocate and post messages like any code, provided it is safe to call from another thread.
    // Replaces an earlier handler; null gives SIGINT its default action back. Installing a handler
    // lets through, on the calling thread, an interrupt held by HoldInterrupt: one received since
    // reaches the handler.
    static VError SetInterruptHandler(Handler inHandler);

    // Holds SIGINT on the calling thread until SetInterruptHandler installs a handler there. Called
    // first thing in the program, before any thread starts (threads take the held state with them),
    // so that an interrupt received while the program starts is kept for the handler instead of
    // ending it, or of being dropped when the program was started with SIGINT ignored.
    static VError HoldInterrupt();
};

}  // namespace qov
