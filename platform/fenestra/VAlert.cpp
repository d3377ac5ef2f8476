// Alerts answered headless.
#include "platform/fenestra/VAlert.h"

#include <cstdio>

#include "platform/fenestra/VHeadlessAnswers.h"
#include "platform/fundo/logging/VProcessLogger.h"

namespace qov {

namespace {

VHeadlessAnswers<sLONG>& AlertAnswers()
{
    static VHeadlessAnswers<sLONG> answers;
    return answers;
}

}  // namespace

sLONG VAlert::Show(const VString& inTitle, const VString& inMessage, const std::vector<VString>& inButtons,
                   sLONG inDefaultButton)
{
    VString text(inTitle);
    if (!inTitle.IsEmpty() && !inMessage.IsEmpty())
        text += ": ";
    text += inMessage;
    sLONG answer = AlertAnswers().Show(text).value_or(inDefaultButton);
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
    AlertAnswers().Push(inButton);
}

void VAlert::ClearAnswers()
{
    AlertAnswers().Clear();
}

std::vector<VString> VAlert::GetShownAlerts()
{
    return AlertAnswers().GetShown();
}

}  // namespace qov
