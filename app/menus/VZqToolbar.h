// The application toolbar, a replaceable singleton (the default one shows no toolbar), and the
// removal of a shown tool tip when the user types, clicks or scrolls.
#pragma once

#include "app/windows/ZqLanguageWindows.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VEvent;
class VWindow;
}  // namespace qov

// The singleton is the toolbar the windows know as the application's own.
class VZqToolbar : public qov::VObject, public IZqApplicationToolbar {
public:
    ~VZqToolbar() override = default;

    virtual bool IsVisible() const { return false; }
    virtual qov::sLONG GetToolBarHeight() const { return 0; }
    qov::VWindow* GetWindow() const override { return nullptr; }
    void CheckToolBar() override {}
    virtual void RefreshToolBar() {}
    void SignalEnteringFullscreen() override {}
    virtual void ShowToolBar() {}
    virtual void HideToolBar() {}

    // The singleton, the default toolbar until one is set.
    static VZqToolbar* Get();
    // Replaces the singleton (owned); the previous one, when different, is deleted. Null resets it.
    static void Set(VZqToolbar* inToolbar);

private:
    static VZqToolbar* sInstance;
};

// What shows tool tips. None is installed until the window layer has a tip presenter: without one
// no tip is ever shown and there is nothing to remove.
class IZqToolTipsPresenter {
public:
    virtual ~IZqToolTipsPresenter() = default;
    // The window the tips are shown in, null when none is shown.
    virtual qov::VWindow* GetWindow() const = 0;
    // The pointer moved to a global position (a shown tip that no longer belongs there goes away);
    // without a position, the presenter idles.
    virtual void ProcessMouseMoved(bool inHasPosition, qov::Real inX, qov::Real inY) = 0;
};
void SetToolTipsPresenter(IZqToolTipsPresenter* inPresenter);   // not owned
qov::VWindow* GetToolTipsWindow();
// Called with no event when the event loop found none, and with every event of a form. A key,
// mouse-button or wheel event hands the presenter a pointer move at the current position.
void CheckRemoveTip(const qov::VEvent* inEvent);
