// Windows opened from the language.
#include "app/windows/ZqLanguageWindows.h"

#include <vector>

#include "app/windows/VWindowStack.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/errors/VErrorBase.h"

using qov::VWindow;

VWindow* NewxWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title, int16_t type,
                    WindowLevel level, VWindow* parent, uint32_t options, int32_t refCon)
{
    IZqNativeWindowLayer* layer = GetZqNativeWindowLayer();
    return layer != nullptr ? layer->NewWindow(top, left, bottom, right, title, type, level, parent, options, refCon) : nullptr;
}

VWindow* FindUserDefinedToolbarWindow()
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return nullptr;
    // The application's own toolbar does not exist in this system: every toolbar window is the user's.
    std::vector<VWindow*> toolbars;
    manager->FindZqWindowsByLevel(kLevelToolbar, toolbars);
    return toolbars.empty() ? nullptr : toolbars.front();
}

VWindow* NewWindowFromLanguage(VWindowStack* stack, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t type,
                               WindowLevel level, const qov::VString& title, const qov::VString& closeMethod, bool closeBox,
                               bool saveGeometry, VWindow* parent, uint32_t options)
{
    if (type == 35 && FindUserDefinedToolbarWindow() != nullptr) {
        qov::vThrowError(kErrSecondToolbarWindow);
        return nullptr;
    }
    if (stack != nullptr)
        stack->SaveTopWindowFocusableState();
    if (!closeMethod.IsEmpty() || closeBox)
        options |= 0x4;
    const int32_t refCon = type == 32 ? -1111 : 8;
    VWindow* window = NewxWindow(top, left, bottom, right, title, type, level, parent, options, refCon);
    if (window != nullptr && stack != nullptr)
        stack->PushWindow(window, closeMethod, saveGeometry);
    return window;
}
