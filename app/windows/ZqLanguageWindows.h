// Windows opened from the language: created by the native layer and pushed on the process's stack.
#pragma once

#include <cstdint>

#include "app/windows/VZqWindowManager.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VRect;
class VString;
class VWindow;
}  // namespace qov
class VFormContext;
class VFormGeometry;
class VWindowStack;
struct VCurrentForm;

// A second toolbar form window of the application.
constexpr qov::VError kErrSecondToolbarWindow = qov::MAKE_VERROR('ZqRT', -10613);

// The window of a language type, level and options (content rectangle: top, left, bottom, right);
// null when it cannot be made.
qov::VWindow* NewxWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title, int16_t type,
                         WindowLevel level, qov::VWindow* parent, uint32_t options, int32_t refCon);
// Opens a window for the process whose stack is given and pushes it with its close method and the
// geometry for the form it will show (dropped when the window did not get the rectangle's size); a
// close method or the close box flag gives the window a close box. Null (with
// kErrSecondToolbarWindow for a second toolbar window, type 35) when no window was made. The
// process's pending window title and size are used up either way.
qov::VWindow* NewWindowFromLanguage(VWindowStack* stack, int16_t top, int16_t left, int16_t bottom, int16_t right,
                                    int16_t type, WindowLevel level, const qov::VString& title,
                                    const qov::VString& closeMethod, bool closeBox, bool saveGeometry,
                                    qov::VWindow* parent, uint32_t options, VFormGeometry* geometry = nullptr);

// Options of the windows the language opens.
constexpr uint32_t kZqOptionConstrainToScreen = 0x1, kZqOptionShowAndSelect = 0x2, kZqOptionCloseBox = 0x4,
                   kZqOptionCompositing = 0x8, kZqOptionTextured = 0x10, kZqOptionToolbar = 0x20,
                   kZqOptionToolbarButton = 0x100;

// Opens the window a form needs, sized from the form (its objects; a list form with room for 19
// rows) and placed by the position codes (GetAlignmentsForFormPosition) or by the geometry the user
// saved for the form, and pushes it on the stack. The context is that of the language context
// chosen for the form; the form is loaded in it for the time of the call. sheetParent is the
// window a sheet (types 33 and 34) is attached to. Null when the form does not load.
qov::VWindow* NewFormWindowFromLanguage(VWindowStack* stack, VFormContext& context, const VCurrentForm& form,
                                        int32_t type, int32_t h, int32_t v, bool useSavedGeometry,
                                        qov::VWindow* sheetParent = nullptr);

// The frame of the application-wide toolbar window of a height: across the main screen's working
// area, under the menu bar.
qov::VRect GetToolbarWindowPlacement(float height);
// Keeps a visible toolbar window across the screen under the menu bar at its height; the second
// does it for the user's toolbar form window.
void RefreshToolbarWindow(qov::VWindow* window);
void RefreshUserToolbarWindow();

// The window icon of a number, looked for as "Images/WindowIcons/windowIcon_<number>.icns" in the
// application's resource folder and kept once found (a missing icon is looked for again next
// time); whether there is one. Windows here have no proxy icon to show it: setting it finds the
// icon and changes nothing else.
bool FindWindowProxyIcon(int32_t number);
void SetWindowProxyIcon(qov::VWindow* window, int32_t number);
// The first toolbar window that is not the application's own toolbar; null when none.
qov::VWindow* FindUserDefinedToolbarWindow();

// The application's own toolbar, as the windows see it: its window (null while it shows none) is
// no user toolbar, it checks itself when a toolbar form window has opened, and it hears when a
// window goes full screen. The layer that
// shows it installs it (not owned); none is installed by default.
class IZqApplicationToolbar {
public:
    virtual ~IZqApplicationToolbar() = default;
    virtual qov::VWindow* GetWindow() const = 0;
    virtual void CheckToolBar() = 0;
    virtual void SignalEnteringFullscreen() = 0;
};
void SetZqApplicationToolbar(IZqApplicationToolbar* toolbar);
IZqApplicationToolbar* GetZqApplicationToolbar();
