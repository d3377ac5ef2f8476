// Keyboard and mouse events as the window system delivers them to views.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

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

}  // namespace qov
