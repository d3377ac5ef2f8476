// The clipboard window: one window that shows what the public pasteboard holds.
#pragma once

namespace qov {

class VWindow;

class VClipboardWindow {
public:
    VClipboardWindow() = delete;

    // Shows the clipboard window in front (made on first use, kept until its close box closes
    // it) with the pasteboard's content as it is now: "text" its plain text (empty when it has
    // none) and "kinds" its kinds, one per line. Not retained for the caller.
    static VWindow* Show();
    // The open clipboard window, null when none.
    static VWindow* Find();
};

}  // namespace qov
