// Alerts: logged and written to the standard error, answered from a queue a test fills, else by
// the default button.
#pragma once

#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {

// Buttons are numbered from 1 in the order given.
class VAlert {
public:
    VAlert() = delete;

    // Shows an alert and answers the button chosen.
    static sLONG Show(const VString& inTitle, const VString& inMessage, const std::vector<VString>& inButtons,
                      sLONG inDefaultButton);
    // The answer of the next alert (a button number); answers are taken in the order pushed.
    static void PushAnswer(sLONG inButton);
    static void ClearAnswers();
    // What the alerts shown so far said, "title: message", oldest first (for tests and logs).
    static std::vector<VString> GetShownAlerts();
};

}  // namespace qov
