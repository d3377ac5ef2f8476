// Alerts answered headless.
#include "platform/fenestra/VAlert.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/fundo/logging/VProcessLogger.h"

namespace qov {

namespace {

struct AlertState {
    std::mutex mutex;
    std::deque<sLONG> answers;
    std::vector<VString> shown;
};

AlertState& State()
{
    static AlertState state;
    return state;
}

}  // namespace

sLONG VAlert::Show(const VString& inTitle, const VString& inMessage, const std::vector<VString>& inButtons,
                   sLONG inDefaultButton)
{
    VString text(inTitle);
    if (!inTitle.IsEmpty() && !inMessage.IsEmpty())
        text += ": ";
    text += inMessage;
    sLONG answer = inDefaultButton;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().shown.push_back(text);
        if (!State().answers.empty()) {
            answer = State().answers.front();
            State().answers.pop_front();
        }
    }
    if (answer < 1 || size_t(answer) > inButtons.size())
        answer = inDefaultButton;
    VString chosen = (answer >= 1 && size_t(answer) <= inButtons.size()) ? inButtons[size_t(answer - 1)] : VString();
    VProcessLogger::Get()->Log('alrt', EML_Warning, text);
    std::string line = text.ToUTF8();
    std::fprintf(stderr, "%s [%s]\n", line.c_str(), chosen.ToUTF8().c_str());
    std::fflush(stderr);
    return answer;
}

void VAlert::PushAnswer(sLONG inButton)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().answers.push_back(inButton);
}

void VAlert::ClearAnswers()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().answers.clear();
}

std::vector<VString> VAlert::GetShownAlerts()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().shown;
}

}  // namespace qov
