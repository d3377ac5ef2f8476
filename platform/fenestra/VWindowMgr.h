// The window server: the open windows in their bands and order, the active, key, modal and
// mouse-capture windows, the mouse, the standard dispatcher, and the transcript tests read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fenestra/VWindow.h"

namespace qov {

// All on the main thread. Windows are kept front to back: bands first (utility, modal, floating,
// document), then the order within a band.
class VWindowMgr {
public:
    VWindowMgr() = delete;

    // A new invisible window in front of its band; the server keeps a reference until it closes.
    // Null for a class the server does not know.
    static VWindow* CreateWindow(EWindowClass inClass, WindowAttributes inAttributes, const VRect& inContent,
                                 const VString& inTitle = VString());
    // Every open window, front to back (visible or not).
    static std::vector<VWindow*> GetWindows();
    static bool IsOpen(const VWindow* inWindow);
    static VWindow* FindWindowByID(sLONG inID);

    // The front window: the first visible one, floating and utility windows included or not.
    static VWindow* GetFrontWindow(bool inIncludeFloating);
    // The frontmost visible window whose structure holds the point.
    static VWindow* FindWindowByHit(Real inX, Real inY);

    // The active window (a document, modal or plain window brought to the front) and the key window,
    // which gets the keyboard (the user focus).
    static VWindow* GetActiveWindow();
    static VWindow* GetUserFocusWindow();
    // Moves the user focus; reports focus relinquished and acquired. Null takes it away.
    static void SetUserFocusWindow(VWindow* inWindow);
    // The frontmost visible modal window or alert, null when none.
    static VWindow* GetModalWindow();
    // Whether a visible modal window or alert is in front of the window.
    static bool IsUnderModalWindow(const VWindow* inWindow);

    // The window that gets every mouse event while set (null releases it).
    static void SetMouseCaptureWindow(VWindow* inWindow);
    static VWindow* GetMouseCaptureWindow();

    // The mouse and the modifiers, as the last input left them.
    static void GetMousePosition(Real& outX, Real& outY);
    static bool IsMouseButtonDown();
    static KeyModifiers GetModifiers();
    // The modifier keys held from now until the next input event: those the user holds at start
    // (the program has no keyboard of its own to ask), or a test's.
    static void SetModifiers(KeyModifiers inModifiers);
    // Ticks (1/60 s) since the window server started.
    static uLONG GetTicks();

    // Records the input state an event carries (position, button, modifiers); the event queue calls
    // it as each input event is taken.
    static void NoteInputEvent(const VEvent* inEvent);

    // --- The standard dispatcher. Sends the event to its window's handlers; what none handles, the
    // server does itself when it is its own work (select on click, close box, zoom box, drag and
    // resize, close requests); input left then goes to the application's event dispatcher, when the
    // application has one. Answers true when handled; input left to the program answers false.
    static bool DispatchEvent(VEvent* inEvent);
    // The window an input event is for: the capture window, else the window under the mouse for mouse
    // and wheel events, else the key window for key and text events; window reports name their own.
    static VWindow* GetEventTarget(const VEvent* inEvent);

    // The user's moves, as the dispatcher does them: each sends bounds changing (handlers may change
    // the proposal) and bounds changed with the user's change attributes.
    static void DragWindowTo(VWindow* inWindow, Real inLeft, Real inTop, KeyModifiers inModifiers = KM_NONE);
    static void ResizeWindowTo(VWindow* inWindow, Real inWidth, Real inHeight, KeyModifiers inModifiers = KM_NONE);
    // Starts moving a window with the mouse from a global point of it: until the button is
    // released, each move of the mouse drags the window along (as DragWindowTo does), and the
    // server takes those mouse events itself. Nothing for a window that is not open.
    static void BeginWindowDrag(VWindow* inWindow, Real inX, Real inY);
    static VWindow* GetDraggedWindow();
    static void ZoomWindow(VWindow* inWindow);
    // Takes a window that can go full screen to the whole frame of its screen (reported before, as
    // full screen entering), or back to where it was (reported after, as full screen left).
    // Whether it changed.
    static bool SetFullScreen(VWindow* inWindow, bool inFullScreen);
    static bool IsFullScreen(const VWindow* inWindow);
    // A click in the close box: close requested to the handlers; closed when none handles it.
    static void ClickCloseBox(VWindow* inWindow);
    // Collapses (or expands) every visible window that has a collapse box.
    static void CollapseAllWindows(bool inCollapse);
    // Collapses (or expands) one visible window that has a collapse box; false when nothing changed.
    static bool CollapseWindow(VWindow* inWindow, bool inCollapse);
    // Places a window in cascade on the main screen: at the top left of the working area, or a
    // title bar down and right of the window before it.
    static void CascadeWindow(VWindow* inWindow, const VWindow* inPrevious);

    // --- Transcript: one line per window created, shown, hidden, moved, activated and closed and
    // per event delivered; upper layers add their own lines.
    static void SetTranscript(std::function<void(const std::string&)> inSink);
    static void Trace(const std::string& inLine);
    static std::string Describe(const VWindow* inWindow);

    // Closes every window without reports and puts the server in its starting state (tests).
    static void Reset();

private:
    friend class VWindow;
    static void _Show(VWindow* inWindow, bool inShow);
    static void _Select(VWindow* inWindow);
    static void _BringToFront(VWindow* inWindow);
    static void _Close(VWindow* inWindow);
    static void _SetBounds(VWindow* inWindow, const VRect& inContent, uLONG inAttributes, bool inReport);
    static void _SetBand(VWindow* inWindow, EWindowBand inBand);
    static void _Activate(VWindow* inWindow);
    static void _AfterHide(VWindow* inWindow);
};

// One line of text for an input event ("mouseDown 150,120", "keyDown \"a\"").
std::string DescribeEvent(const VEvent* inEvent);

}  // namespace qov
