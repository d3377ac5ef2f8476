// The application mode's main window.
#include "app/usermode/ZqUserModeWindow.h"

#include <mutex>

#include "app/menus/ZqCustomMenus.h"
#include "app/windows/ZqLanguageWindows.h"
#include "platform/fenestra/VWindow.h"

using namespace qov;

namespace {

// A document window with a close box, as the processes' base windows are.
constexpr int16_t kUserModeWindowType = 8;
constexpr uint32_t kUserModeWindowAttributes = 13;
constexpr int32_t kUserModeWindowRefCon = 8;

std::mutex sUserModeWindowLock;
VRefPtr<VWindow> sUserModeWindow;

}  // namespace

VWindow* CreateUserModeWindow()
{
    VWindow* window = NewxWindow(40, 40, 40 + int16_t(kUserModeWindowDefaultHeight),
                                 40 + int16_t(kUserModeWindowDefaultWidth), VString(), kUserModeWindowType,
                                 kLevelNone, nullptr, kUserModeWindowAttributes, kUserModeWindowRefCon);
    if (window == nullptr)
        return nullptr;
    window->Hide();
    PlaceApplicationModeWindow(window);
    return window;
}

VWindow* GetUserModeWindow()
{
    std::lock_guard<std::mutex> lock(sUserModeWindowLock);
    return sUserModeWindow.Get();
}

void SetUserModeWindow(VWindow* inWindow)
{
    std::lock_guard<std::mutex> lock(sUserModeWindowLock);
    sUserModeWindow = VRefPtr<VWindow>(inWindow);
}
