// Small services over the preference keys: window positions, the cache flush delay as text, the
// compatibility settings of an older database, the legacy data-entry shortcuts record and the
// font of a database's messages.
#pragma once

/*
** LEGACY SHORTCUTS RECORD ("shortcuts", 12 bytes)
**
** Filled from the data-entry shortcut settings for the code that still reads the older record.
** Three entries of 4 bytes, in this order: add subform, accept input form, cancel input form.
**
**   offset  size  content (per entry)
**   0       2     key code, u16, native byte order (little-endian on every machine we build for)
**   2       1     always 0
**   3       1     modifier flags: 0x01 command, 0x02 shift, 0x08 alt, 0x10 ctrl
**
** The record is never written to a file by this program; the layout is kept because the code
** that reads it indexes the bytes directly.
*/

#include <cstdint>
#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {
class VFont;
class VPreferences;
class VRect;
class VValueBag;
}  // namespace qov

namespace IUPrefs::WindowsPos {
// Reads the saved position of a window: true when a rectangle was read. The three outputs may be
// null; the maximized origin is 0 when the window was not saved maximized.
bool Get(qov::VPreferences* inPrefs, const qov::VString& inName, qov::VRect& outRect, bool* outMaximized, float* outX,
         float* outY);
// Saves the position of a window under its name, replacing what was saved under that name. The
// maximized origin is stored as whole numbers (truncated toward zero). The last argument is unused.
void Set(qov::VPreferences* inPrefs, const qov::VString& inName, const qov::VRect& inRect, bool inMaximized, float inX,
         float inY, qov::VValueBag* inUnused = nullptr);
}  // namespace IUPrefs::WindowsPos

namespace SettingsCacheDBZq {
// The flush delay is kept as text: a whole number of minutes ("2"), else whole seconds and "s"
// ("90s").
void SetFlushDelayMilliseconds(qov::VPreferences* inPrefs, long inMilliseconds);
long GetFlushDelayMilliseconds(const qov::VPreferences* inPrefs);
// The text form of a delay, and the delay a text stands for (an empty text is 0).
qov::VString FlushDelayToText(long inMilliseconds);
long FlushDelayFromText(const qov::VString& inText);
}  // namespace SettingsCacheDBZq

class VSettingsAndCompatibilities {
public:
    // Type codes of the listed keys.
    static constexpr unsigned char kBooleanKey = 6;
    static constexpr unsigned char kLongKey = 9;

    // The settings a database of an older parameters version behaves by, as the preferences dialog
    // lists them: each listed key's path ("/preferences/com.zq/..."), name and type code. A key is
    // listed at once when the version is below the one that changed it, otherwise only when the
    // settings give it a value other than its default. Nothing is listed without settings or for
    // version 0.
    static void GetSettingsCompatibilities(qov::sWORD inParametersVersion, const qov::VPreferences* inSettings,
                                           bool inRemote, std::vector<qov::VString>& outPaths,
                                           std::vector<qov::VString>& outNames, std::vector<unsigned char>& outTypes);
};

// One entry of the legacy shortcuts record (layout at the top of this header).
struct shortcutEntry {
    uint16_t keyCode;
    uint8_t zero;
    uint8_t flags;
};

struct shortcuts {
    static constexpr uint8_t kCommand = 0x01;
    static constexpr uint8_t kShift = 0x02;
    static constexpr uint8_t kAlt = 0x08;
    static constexpr uint8_t kCtrl = 0x10;

    shortcutEntry addSubform;
    shortcutEntry acceptInputForm;
    shortcutEntry cancelInputForm;
};
static_assert(sizeof(shortcuts) == 12, "the legacy shortcuts record is 12 bytes");

// Fills the record from the data-entry shortcut settings; does nothing without preferences.
void DataEntryShortCutsToOldShortcuts(const qov::VPreferences* inPrefs, shortcuts& ioShortcuts);

// The font of a database's messages (a new reference): the settings' "font_name" at "font_size"
// points (their defaults without settings), "default_font" standing for the platform's standard
// font; with a style, that face of it. Null when no font can be made.
qov::VFont* RetainMessageFont(const qov::VPreferences* inSettings, qov::uLONG inStyle);
