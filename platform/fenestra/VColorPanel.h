// The colour panel: the user picks a colour in a movable modal window titled with the prompt.
// Headless, the choice comes from a queue a test fills; without one the panel is cancelled.
#pragma once

#include <optional>
#include <vector>

#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {

class VWindow;

class VColorPanel {
public:
    VColorPanel() = delete;

    // Shows the panel on ioColor (the parent is only where the panel appears); true with the
    // colour chosen in ioColor, false, ioColor unchanged, when the user cancels.
    static bool RunModal(VColor& ioColor, const VString& inPrompt, VWindow* inParent);

    // The answer of the next panel: a colour, or none to cancel.
    static void PushAnswer(const std::optional<VColor>& inColor);
    static void ClearAnswers();
    // What the panels shown so far showed, oldest first: "prompt: #rrggbb" of the colour proposed.
    static std::vector<VString> GetShownPanels();
};

}  // namespace qov
