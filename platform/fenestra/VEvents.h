// Keyboard and mouse events as the window system delivers them to views, and the toolbox event
// that carries every input and window report through the event queue.
#pragma once

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {

// Modifier keys held during an event.
using KeyModifiers = uLONG;
constexpr KeyModifiers KM_NONE = 0;
constexpr KeyModifiers KM_COMMAND = 0x01;
constexpr KeyModifiers KM_SHIFT = 0x02;
constexpr KeyModifiers KM_CAPSLOCK = 0x04;
constexpr KeyModifiers KM_OPTION = 0x08;
constexpr KeyModifiers KM_CONTROL = 0x10;
constexpr KeyModifiers KM_NUMPAD = 0x20;   // the key is on the numeric keypad

// Key codes of the named keys (the others carry their character in the text).
using KeyCode = sLONG;
constexpr KeyCode KC_BACKSPACE = 8;
constexpr KeyCode KC_TAB = 9;
constexpr KeyCode KC_RETURN = 13;
constexpr KeyCode KC_ESCAPE = 27;
constexpr KeyCode KC_PAGEUP = 33;
constexpr KeyCode KC_PAGEDOWN = 34;
constexpr KeyCode KC_END = 35;
constexpr KeyCode KC_HOME = 36;
constexpr KeyCode KC_ARROW_LEFT = 37;
constexpr KeyCode KC_ARROW_UP = 38;
constexpr KeyCode KC_ARROW_RIGHT = 39;
constexpr KeyCode KC_ARROW_DOWN = 40;
constexpr KeyCode KC_ENTER = 43;
constexpr KeyCode KC_DELETE = 46;
constexpr KeyCode KC_HELP = 47;
constexpr KeyCode KC_F1 = 112;
constexpr KeyCode KC_F12 = 123;

struct VMouseEvent {
    KeyModifiers fModifiers = KM_NONE;
    bool fContextualClick = false;   // a click that opens a contextual menu
};

struct VKeyEvent {
    KeyCode fKeyCode = 0;
    VString fText;                   // what the key types
    VString fSecondText;             // the text without the modifiers' effect
    KeyModifiers fModifiers = KM_NONE;
    bool fTextInput = false;         // delivered as text input rather than as a key press
};

// Event classes and kinds. The numbers are the window system's own; the program's native window
// layer registers its handlers by them, so they never change.
constexpr OsType kEventClassMouse = 'mous';
constexpr OsType kEventClassKeyboard = 'keyb';
constexpr OsType kEventClassText = 'text';
constexpr OsType kEventClassWindow = 'wind';
constexpr OsType kEventClassCommand = 'cmds';
constexpr OsType kEventClassApplication = 'appl';

constexpr sLONG kEventMouseDown = 1;
constexpr sLONG kEventMouseUp = 2;
constexpr sLONG kEventMouseMoved = 5;
constexpr sLONG kEventMouseDragged = 6;
constexpr sLONG kEventMouseWheelMoved = 10;

constexpr sLONG kEventRawKeyDown = 1;
constexpr sLONG kEventRawKeyRepeat = 2;
constexpr sLONG kEventRawKeyUp = 3;

constexpr sLONG kEventTextInputUnicodeForKeyEvent = 2;

constexpr sLONG kEventWindowDrawContent = 2;
constexpr sLONG kEventWindowActivated = 5;
constexpr sLONG kEventWindowDeactivated = 6;
constexpr sLONG kEventWindowGetClickModality = 8;
constexpr sLONG kEventWindowShown = 24;
constexpr sLONG kEventWindowHidden = 25;
constexpr sLONG kEventWindowBoundsChanging = 26;
constexpr sLONG kEventWindowBoundsChanged = 27;
constexpr sLONG kEventWindowResizeStarted = 28;
constexpr sLONG kEventWindowDragStarted = 30;
constexpr sLONG kEventWindowCloseRequested = 72;
constexpr sLONG kEventWindowClosed = 73;
constexpr sLONG kEventWindowCloseAll = 74;
constexpr sLONG kEventWindowContentClick = 85;
constexpr sLONG kEventWindowGetIdealSize = 93;
constexpr sLONG kEventWindowFocusAcquired = 200;
constexpr sLONG kEventWindowFocusRelinquish = 201;
constexpr sLONG kEventWindowFullScreenEnterStarted = 241;
constexpr sLONG kEventWindowFullScreenExitCompleted = 244;

// What moved a window (bounds-changing and bounds-changed reports).
constexpr uLONG kWindowBoundsChangeUserDrag = 0x01;
constexpr uLONG kWindowBoundsChangeUserResize = 0x02;
constexpr uLONG kWindowBoundsChangeSizeChanged = 0x04;
constexpr uLONG kWindowBoundsChangeOriginChanged = 0x08;
constexpr uLONG kWindowBoundsChangeZoom = 0x10;

// Answers of the dispatcher and of event handlers.
constexpr sLONG kEventNotHandledErr = -9874;

class VWindow;

// One event of the window system: input injected or read from a device, or a report about a
// window. Positions are global. Handlers may change the bounds (bounds changing, ideal size) and
// the click modality they answer with.
class VEvent : public VObject, public IRefCountable {
public:
    VEvent(OsType inClass, sLONG inKind) : fClass(inClass), fKind(inKind) {}

    OsType GetClass() const { return fClass; }
    sLONG GetKind() const { return fKind; }
    bool Is(OsType inClass, sLONG inKind) const { return fClass == inClass && fKind == inKind; }

    // The window the event names (window reports, or the window an input was aimed at); retained.
    VWindow* GetWindow() const { return fWindow; }
    void SetWindow(VWindow* inWindow);

    Real fX = 0, fY = 0;                 // global position (mouse, wheel)
    KeyModifiers fModifiers = KM_NONE;
    sLONG fButton = 1;                   // 1 the main button
    sLONG fClickCount = 1;
    KeyCode fKeyCode = 0;
    VString fText;                       // what a key or text input types
    Real fDeltaX = 0, fDeltaY = 0;       // wheel: the first delta is horizontal, the second vertical
    uLONG fTicks = 0;                    // when, in ticks (1/60 s) since the window system started
    uLONG fChangeAttributes = 0;         // bounds changes: what moved the window
    VRect fOriginalBounds;               // bounds changes: the content before
    VRect fCurrentBounds;                // bounds changes: proposed (changing) or new (changed) content
    VWindow* fModalWindow = nullptr;     // click modality: the modal window a handler names (not retained)
    sLONG fModality = 0;                 // click modality answered by a handler
    sLONG8 fUserData = 0;                // a value the poster chooses (command events)
    sLONG fMenu = 0, fMenuItem = 0;      // menu choices: the menu number and the item (from 1)
    OsType fCommandID = 0;               // menu choices: the command identifier (0: by menu and item)

protected:
    ~VEvent() override;

private:
    OsType fClass;
    sLONG fKind;
    VWindow* fWindow = nullptr;
};

}  // namespace qov
