// Windows opened from the language: created by the native layer and pushed on the process's stack.
#pragma once

#include <cstdint>

#include "app/windows/VZqWindowManager.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VString;
class VWindow;
}  // namespace qov
class VWindowStack;

// A second toolbar form window of the application.
constexpr qov::VError kErrSecondToolbarWindow = qov::MAKE_VERROR('ZqRT', -10613);

// The window of a language type, level and options (content rectangle: top, left, bottom, right);
// null when it cannot be made.
qov::VWindow* NewxWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title, int16_t type,
                         WindowLevel level, qov::VWindow* parent, uint32_t options, int32_t refCon);
// Opens a window for the process whose stack is given and pushes it with its close method; a close
// method or the close box flag gives the window a close box. Null (with kErrSecondToolbarWindow for
// a second toolbar window, type 35) when no window was made.
qov::VWindow* NewWindowFromLanguage(VWindowStack* stack, int16_t top, int16_t left, int16_t bottom, int16_t right,
                                    int16_t type, WindowLevel level, const qov::VString& title,
                                    const qov::VString& closeMethod, bool closeBox, bool saveGeometry,
                                    qov::VWindow* parent, uint32_t options);
// The first toolbar window that is not the application's own toolbar; null when none.
qov::VWindow* FindUserDefinedToolbarWindow();
