// Windows opened from the language.
#include "app/windows/ZqLanguageWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/tasks/VZqTask.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/context/VFormGeometry.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VRect;
using qov::VWindow;

namespace {

int16_t ToShort(double value)
{
    return int16_t(std::clamp(std::lround(value), -32768L, 32767L));
}

// Option bits of a form window type that are no part of the kind of window.
constexpr int32_t kFormTypeOptionBits = 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x40000;
constexpr int32_t kFormTypeToolbarButton = 0x2000;

}  // namespace

VWindow* NewxWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title, int16_t type,
                    WindowLevel level, VWindow* parent, uint32_t options, int32_t refCon)
{
    IZqNativeWindowLayer* layer = GetZqNativeWindowLayer();
    return layer != nullptr ? layer->NewWindow(top, left, bottom, right, title, type, level, parent, options, refCon) : nullptr;
}

namespace {
IZqApplicationToolbar* sApplicationToolbar = nullptr;
}

void SetZqApplicationToolbar(IZqApplicationToolbar* toolbar)
{
    sApplicationToolbar = toolbar;
}

IZqApplicationToolbar* GetZqApplicationToolbar()
{
    return sApplicationToolbar;
}

VWindow* FindUserDefinedToolbarWindow()
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return nullptr;
    VWindow* own = sApplicationToolbar != nullptr ? sApplicationToolbar->GetWindow() : nullptr;
    std::vector<VWindow*> toolbars;
    manager->FindZqWindowsByLevel(kLevelToolbar, toolbars);
    for (VWindow* window : toolbars) {
        if (window != own)
            return window;
    }
    return nullptr;
}

VWindow* NewWindowFromLanguage(VWindowStack* stack, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t type,
                               WindowLevel level, const qov::VString& title, const qov::VString& closeMethod, bool closeBox,
                               bool saveGeometry, VWindow* parent, uint32_t options, VFormGeometry* geometry)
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
    if (window != nullptr) {
        // A geometry saved for another size would misplace the form's objects.
        const VRect& content = window->GetContentFrame();
        if (content.GetWidth() != right - left || content.GetHeight() != bottom - top)
            geometry = nullptr;
        if (stack != nullptr)
            stack->PushWindow(window, closeMethod, saveGeometry, geometry);
    }
    GetCurrentZqTask()->ClearPendingWindow();
    return window;
}

VRect GetToolbarWindowPlacement(float height)
{
    VRect area;
    if (!qov::VScreenMgr::GetWorkingArea(0, area))
        return VRect();
    // As wide as the screen even when the working area is inset on the left.
    return VRect(0, area.GetY(), area.GetWidth() + 2 * area.GetX(), height);
}

void RefreshToolbarWindow(VWindow* window)
{
    if (window == nullptr || !window->IsVisible())
        return;
    const VRect& content = window->GetContentFrame();
    const VRect place = GetToolbarWindowPlacement(float(content.GetHeight()));
    if (place.GetWidth() != content.GetWidth())
        mySetWindowSize(window, float(place.GetWidth()), float(content.GetHeight()), false);
    if (place.GetX() != content.GetX() || place.GetY() != content.GetY())
        mySetWindowPos(window, float(place.GetX()), float(place.GetY()));
}

void RefreshUserToolbarWindow()
{
    RefreshToolbarWindow(FindUserDefinedToolbarWindow());
}

bool FindWindowProxyIcon(int32_t number)
{
    static std::mutex lock;
    static std::set<int32_t> found;
    if (number == 0)
        return false;
    std::lock_guard guard(lock);
    if (found.count(number) != 0)
        return true;
    qov::VRefPtr<qov::VFolder> resources;
    resources.Adopt(VZqLocalizationManager::RetainApplicationResourcesFolder());
    if (!resources)
        return false;
    const std::string path = resources->GetPath().GetPosixUTF8() + "/Images/WindowIcons/windowIcon_" +
                             std::to_string(number) + ".icns";
    qov::VRefPtr<qov::VFile> file;
    file.Adopt(new qov::VFile(qov::VString(path.c_str()), qov::FPS_POSIX));
    if (!file->Exists())
        return false;
    found.insert(number);
    return true;
}

void SetWindowProxyIcon(VWindow* window, int32_t number)
{
    if (window != nullptr)
        FindWindowProxyIcon(number);
}

VWindow* NewFormWindowFromLanguage(VWindowStack* stack, VFormContext& context, const VCurrentForm& form, int32_t type,
                                   int32_t h, int32_t v, bool useSavedGeometry, VWindow* sheetParent)
{
    type = std::abs(type);
    if (!context.LoadForm(form))
        return nullptr;
    qov::VRefPtr<VZqFormDescription> description(context.GetDescription());
    const VZqFormDescription::Header& header = description->GetHeader();
    int32_t width = 0, height = 0;
    context.ComputeFormVirtualSize(width, height);
    if (header.fFormType == 2) {
        // A list form opens with room for 19 rows of its detail area.
        height += 19 * (header.fDetailMarker - header.fHeaderMarker);
        if (!description->IsFixedHeight())
            height = std::max(int32_t(header.fMinHeight), std::min(height, int32_t(header.fMaxHeight)));
    }
    const bool resizable = description->IsResizable();
    const bool textured = header.fTextured;
    const bool toolbarButton = header.fToolbarButton || (type & kFormTypeToolbarButton) != 0;
    bool saveGeometry = header.fMemorizeGeometry;
    const qov::VString title = context.LocalizeText(header.fTitle);

    uint32_t options = kZqOptionCompositing;
    if (textured)
        options |= kZqOptionTextured;
    if (toolbarButton)
        options |= kZqOptionToolbarButton;

    const int32_t kind = type & ~kFormTypeOptionBits;
    int16_t windowType = 0;
    WindowLevel level = kLevelNone;   // the native layer's level for the window type
    bool closeBox = true;
    VWindow* parent = nullptr;
    switch (kind) {
        case 1:
            windowType = 1;
            break;
        case 5:
            windowType = resizable ? 8 : 5;
            level = kLevelModal;
            break;
        case 32:
            windowType = 32;
            level = kLevelHelp;
            closeBox = false;
            break;
        case 33:
        case 34:
            windowType = resizable ? 8 : 1;
            level = kLevelModal;
            parent = sheetParent;
            if (textured)
                options &= ~(kZqOptionCompositing | kZqOptionTextured);
            break;
        case 35:
            windowType = 35;
            level = kLevelToolbar;
            break;
        case 720:
        case 1984:
            windowType = resizable ? 1990 : 1984;
            break;
        default:
            windowType = resizable ? 8 : 4;
            break;
    }

    // The bounds the user left the window at, when the database keeps them for this version of
    // the form.
    qov::VRefPtr<VFormGeometry> geometry;
    bool direct = kind == 35;
    VRect bounds;
    if (useSavedGeometry && context.GetDatabase() != nullptr) {
        qov::VRefPtr<qov::VFile> file;
        VZqDatabase* database = context.GetDatabase();
        file.Adopt(database->RetainUserGeometryFileForForm(form.fTable != 0 ? database->GetCritHandle(form.fTable) : nullptr,
                                                           form.fName));
        geometry.Adopt(VFormGeometry::CreateFromFile(file.Get(), header.fGeometryStamp));
        saveGeometry = true;
        if (geometry && geometry->GetWindowBounds(bounds)) {
            options |= kZqOptionConstrainToScreen;
            direct = true;
            if (!header.fMemorizeGeometry)
                geometry = nullptr;
        } else {
            geometry = nullptr;
        }
    }

    if (direct) {
        if (kind == 35) {
            bounds = GetToolbarWindowPlacement(float(height));
            options |= kZqOptionToolbar;
            geometry = nullptr;
            saveGeometry = false;
        }
        if (parent == nullptr)
            options |= kZqOptionShowAndSelect;
        VWindow* window = NewWindowFromLanguage(stack, ToShort(bounds.GetTop()), ToShort(bounds.GetLeft()),
                                                ToShort(bounds.GetBottom()), ToShort(bounds.GetRight()), windowType, level,
                                                title, qov::VString(), closeBox, saveGeometry, parent, options, geometry.Get());
        if (window != nullptr && kind == 35 && sApplicationToolbar != nullptr)
            sApplicationToolbar->CheckToolBar();
        return window;
    }

    AlignStyle alignH = 8, alignV = 8;
    int32_t left = 0, top = 0;
    GetAlignmentsForFormPosition(h, v, alignH, alignV, left, top);
    VWindow* window = NewWindowFromLanguage(stack, ToShort(top), ToShort(left), ToShort(double(top) + height),
                                            ToShort(double(left) + width), windowType, level, title, qov::VString(),
                                            closeBox, saveGeometry, parent, options);
    if (window == nullptr)
        return nullptr;
    if (alignH != 8 || alignV != 8)
        SetWindowPlacement(window, alignH, alignV, 0, 0);
    if (parent == nullptr)
        mySelectWindow(window, true);
    return window;
}
