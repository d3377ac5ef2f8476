// Rounding of reals, the super-global (interprocess) variable marker, and the names of special keys.
#pragma once

#include <cstdint>

namespace qov {
class VString;
}

// Nearest 32-bit integer, halves away from zero.
int32_t Num2Longint(double x);
// The same, without a call for a whole number in the 32-bit range (the case met most).
inline int32_t Num2LongintQuick(double x)
{
    if (x >= -2147483648.0 && x <= 2147483647.0) {
        const int32_t whole = int32_t(x);
        if (double(whole) == x)
            return whole;
    }
    return Num2Longint(x);
}
// The same, then the low 16 bits as a signed 16-bit integer.
int16_t Num2Integer(double x);
double Rint(double x);
double XpwrY(double x, double y);
// Floating-point rounding mode from a code (0: to nearest).
void SetRound(int16_t code);

// The marker of interprocess variable names ("<>"), set when the language loads its operators.
void InitSuperGlobalSymbol(const uint8_t* legacyString);
void InsertSuperGlobalSymbol(qov::VString& name);
bool IsSuperGlobal(const qov::VString& name);
// Older names begin with the lozenge (U+25CA, byte 215 in legacy strings): it becomes the marker.
void ReformatSuperGlobal(qov::VString& name);
void ReformatSuperGlobal(uint8_t* legacyString);
bool RemoveLozengeFromVariableName(qov::VString& name);

// Key codes of the special keys and their bracketed names ("[F1]", "[Return]" …).
bool IsNavigationKey(const qov::VString& text);
bool IsNavigationKeyCode(int32_t keyCode);
void KeyCodeToVString(int32_t keyCode, qov::VString& text);
int32_t VStringToKeyCode(const qov::VString& text);
// The display text of a menu shortcut: the localized name of a special key (string list 9000), or
// for a plain key (code 0) the key text itself, letters in upper case. Other key codes leave the
// text unchanged; code 0 with no key text empties it.
void KeyString(qov::VString& text, const qov::VString* keyText, int32_t keyCode, bool unused = false);
// The menu glyph code of a key name, bracketed or plain; 0 for any other text.
int32_t GetPlatformMenuCommandChar(const qov::VString& text, bool unused = false);
