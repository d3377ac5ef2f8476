// The colour panel answered headless.
#include "platform/fenestra/VColorPanel.h"

#include <cstdio>

#include "platform/fenestra/VHeadlessAnswers.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"

namespace qov {

namespace {

VHeadlessAnswers<std::optional<VColor>>& ColorAnswers()
{
    static VHeadlessAnswers<std::optional<VColor>> answers;
    return answers;
}

std::string HexOf(const VColor& inColor)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", inColor.GetRed(), inColor.GetGreen(), inColor.GetBlue());
    return text;
}

}  // namespace

bool VColorPanel::RunModal(VColor& ioColor, const VString& inPrompt, VWindow*)
{
    const std::string proposed = HexOf(ioColor);
    VWindow* window = VWindowMgr::CreateWindow(WC_MovableModal, 0, VRect(0, 0, 440, 360),
                                               inPrompt.IsEmpty() ? VString("Colors") : inPrompt);
    if (window != nullptr)
        window->Show();
    const std::optional<VColor> answer =
            ColorAnswers().Show(inPrompt + VString(": ") + VString(proposed)).value_or(std::nullopt);
    if (window != nullptr)
        window->Close();
    if (!answer) {
        VWindowMgr::Trace("color panel " + proposed + " canceled");
        return false;
    }
    ioColor = *answer;
    VWindowMgr::Trace("color panel " + proposed + " answered " + HexOf(*answer));
    return true;
}

void VColorPanel::PushAnswer(const std::optional<VColor>& inColor)
{
    ColorAnswers().Push(inColor);
}

void VColorPanel::ClearAnswers()
{
    ColorAnswers().Clear();
}

std::vector<VString> VColorPanel::GetShownPanels()
{
    return ColorAnswers().GetShown();
}

}  // namespace qov
