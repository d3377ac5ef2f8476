// Native windows: creation by window type, level and options, and the handler of their reports.
#pragma once

#include <cstdint>

#include "app/windows/VZqWindowManager.h"
#include "platform/carbon/QuickDrawTypes.h"

namespace qov {
class VEvent;
class VString;
class VWindow;
}  // namespace qov

// Creation options.
constexpr uint32_t kZqWindowConstrain = 0x1;
constexpr uint32_t kZqWindowShowAndSelect = 0x2;
constexpr uint32_t kZqWindowCloseBox = 0x4;
constexpr uint32_t kZqWindowCompositing = 0x8;
constexpr uint32_t kZqWindowTextured = 0x10;
constexpr uint32_t kZqWindowToolbar = 0x20;
constexpr uint32_t kZqWindowKeepGrowBox = 0x80;
constexpr uint32_t kZqWindowToolbarButton = 0x100;
constexpr uint32_t kZqWindowFullScreen = 0x400;
constexpr uint32_t kZqWindowUnified = 0x800;

// A window of the language's type at a level, registered for the current process (or, with a
// parent, as its sheet); null when it cannot be made. The rectangle is the content.
qov::VWindow* NewCarbonWindow(const Rect& bounds, const qov::VString& title, int16_t type, WindowLevel level,
                              qov::VWindow* parent, uint32_t options, int32_t refCon);
void InstallWindowCarbonEvents(qov::VWindow* window);
// The handler of a registered window's reports; true when handled.
bool CarbonEvent_Window(qov::VWindow* window, qov::VEvent* event);
void InvalToolbarWindowsExcept(qov::VWindow* window);
// Installs the native layer into the registry, so that every registered window gets the handler.
void InitZqNativeWindows();
