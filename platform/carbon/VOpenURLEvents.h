// Open-URL events: a URL the system asks the program to open, with the process that sent it.
#pragma once

#include <functional>
#include <string>

#include "platform/fundo/base/Types.h"

namespace qov {

struct VOpenURLEvent {
    std::string fURL;            // the direct parameter, UTF-8 bytes as received
    sLONG fSenderProcessID = 0;  // the operating system's id of the sending process
};

// The in-process source of open-URL events. The handler runs on the thread that posts.
class VOpenURLEvents {
public:
    VOpenURLEvents() = delete;

    using Handler = std::function<sLONG(const VOpenURLEvent& inEvent)>;
    // Installs the handler of open-URL events (null removes it).
    static void InstallHandler(Handler inHandler);
    // Delivers an event to the handler; answers the handler's result, or -1 when none is installed.
    static sLONG Post(const VOpenURLEvent& inEvent);
};

}  // namespace qov
