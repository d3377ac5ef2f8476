// Native windows: classes by type and level, the close box, snapping, zooming within a form's
// limits; and the headless scenario of two processes against its golden transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqCommand.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/ZqLanguageWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/tasks/VTask.h"

using qov::VRect;
using qov::VWindow;

namespace {

class NativeWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::SetScreens({{VRect(0, 0, 1024, 768), 22}});
        qov::VEventQueue::Get()->FlushEvents();
        initprocesses();
        InitZqWindows();
        InitZqNativeWindows();
    }
    void TearDown() override
    {
        qov::VWindowMgr::Reset();
        DeinitZqWindows();
        deinitprocesses();
        qov::VScreenMgr::Reset();
    }
    static Rect Bounds(int16_t left, int16_t top, int16_t width, int16_t height)
    {
        return Rect{top, left, int16_t(top + height), int16_t(left + width)};
    }
};

}  // namespace

TEST_F(NativeWindows, ClassesFollowTypeAndLevel)
{
    struct Case {
        int16_t type;
        WindowLevel level;
        uint32_t options;
        qov::EWindowClass windowClass;
        bool closeBox;
        WindowLevel registered;
    };
    const Case cases[] = {
        {8, kLevelNone, kZqWindowCloseBox, qov::WC_Document, true, kLevelDocument},
        {1984, kLevelNone, kZqWindowCloseBox, qov::WC_Floating, true, kLevelFloating},
        {1, kLevelNone, kZqWindowCloseBox, qov::WC_Modal, false, kLevelModal},   // never a close box
        {0, kLevelModal, kZqWindowCloseBox, qov::WC_MovableModal, true, kLevelModal},
        {4, kLevelToolbar, 0, qov::WC_Toolbar, false, kLevelToolbar},
        {255, kLevelNone, kZqWindowCloseBox, qov::WC_Help, false, kLevelHelp},
        {2, kLevelDocument, kZqWindowCloseBox, qov::WC_Plain, false, kLevelDocument},
    };
    for (const Case& c : cases) {
        VWindow* window = NewCarbonWindow(Bounds(100, 100, 200, 150), qov::VString("w"), c.type, c.level, nullptr, c.options, 8);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetClass(), c.windowClass) << c.type;
        EXPECT_EQ(window->HasAttribute(qov::WA_CloseBox), c.closeBox) << c.type;
        EXPECT_EQ(GetWindowLevel(window), c.registered) << c.type;
        EXPECT_EQ(window->GetRefCon(), 8);
    }
    // A sheet takes its parent's level and hangs from it.
    VWindow* parent = NewCarbonWindow(Bounds(100, 100, 400, 300), qov::VString("p"), 8, kLevelNone, nullptr, kZqWindowShowAndSelect, 8);
    VWindow* sheet = NewCarbonWindow(Bounds(0, 0, 200, 100), qov::VString("s"), 8, kLevelModal, parent, 0, 8);
    EXPECT_EQ(sheet->GetClass(), qov::WC_Sheet);
    EXPECT_EQ(GetSheetWindowParent(sheet), parent);
    EXPECT_EQ(GetWindowLevel(sheet), kLevelDocument);
    EXPECT_DOUBLE_EQ(sheet->GetAlpha(), 0.98);
}

TEST_F(NativeWindows, TheCloseBoxPostsACloseCommandAndTheWindowStays)
{
    VWindow* window = NewCarbonWindow(Bounds(100, 100, 200, 150), qov::VString("w"), 8, kLevelNone, nullptr,
                                      kZqWindowShowAndSelect | kZqWindowCloseBox, 8);
    qov::VTestInterface::InjectCloseBoxClick(window);
    qov::VTestInterface::DispatchPendingEvents();
    EXPECT_TRUE(qov::VWindowMgr::IsOpen(window));
    auto& queue = VZqScheduler::sInstance->GetProcess(0)->eventQueue->GetEvents();
    VZqCommand* close = nullptr;
    for (VZqEvent* event : queue)
        if (event->GetCommand() != nullptr)
            close = event->GetCommand();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetCode(), qov::OsType('CLOS'));
    EXPECT_EQ(close->GetReference(), GetZqWindowID(window));
}

TEST_F(NativeWindows, FloatingWindowsSnapToScreenEdgesAndToEachOther)
{
    // A palette's frame: 1 point left, right and bottom, a 16-point title bar.
    VWindow* palette = NewCarbonWindow(Bounds(300, 300, 100, 100), qov::VString("p"), 1984, kLevelNone, nullptr, kZqWindowShowAndSelect, 8);
    struct Case {
        double left;   // where the drag puts the content's left edge
        double expected;
    };
    // Frame left = content left - 1: 16 points from the screen's edge snaps, 17 does not.
    for (const Case& c : {Case{17, 1}, Case{18, 18}}) {
        qov::VWindowMgr::DragWindowTo(palette, c.left, 300);
        EXPECT_EQ(palette->GetContentFrame().GetX(), c.expected) << c.left;
    }
    qov::VWindowMgr::DragWindowTo(palette, 300, 300);
    VWindow* other = NewCarbonWindow(Bounds(600, 300, 100, 100), qov::VString("o"), 1984, kLevelNone, nullptr, kZqWindowShowAndSelect, 8);
    // The other's frame starts at 599; ours ends at content right + 1.
    for (const Case& c : {Case{490, 498}, Case{489, 489}}) {
        qov::VWindowMgr::DragWindowTo(palette, c.left, 300);
        EXPECT_EQ(palette->GetContentFrame().GetX(), c.expected) << c.left;   // frames touch at 8, not at 9
    }
    // With Control held the drag goes where it is put.
    qov::VWindowMgr::DragWindowTo(palette, 10, 300, qov::KM_CONTROL);
    EXPECT_EQ(palette->GetContentFrame().GetX(), 10);
    (void)other;
}

TEST_F(NativeWindows, ZoomAndResizeKeepTheFormsLimits)
{
    VWindow* window = NewCarbonWindow(Bounds(100, 100, 300, 200), qov::VString("w"), 8, kLevelNone, nullptr, kZqWindowShowAndSelect, 8);
    VZqWindowState* state = GetZqWindowState(window);
    state->fHasSizeConstraints = true;
    state->fSizeConstraints = WindowSizeConstraints{250, 600, 100, 32767};
    qov::VWindowMgr::ZoomWindow(window);
    EXPECT_EQ(window->GetContentFrame().GetWidth(), 600);
    qov::VWindowMgr::ZoomWindow(window);
    qov::VWindowMgr::ResizeWindowTo(window, 100, 200);
    EXPECT_EQ(window->GetContentFrame().GetWidth(), 250);
}

TEST_F(NativeWindows, AWindowShowingAFormZoomsWithinTheFormsLimits)
{
    // A form 400 wide at most 600 high: a fixed width (plus the scroll bar) and a limited height.
    VZqFormDescription* description = VZqFormDescription::FromJSON(qov::VString(
        R"({"name": "Tall", "windowSizingX": "fixed", "windowMaxHeight": 600,
            "objects": [{"name": "b", "kind": "button", "rect": [0, 0, 400, 100]}]})"));
    ASSERT_NE(description, nullptr);
    VWindow* window = NewCarbonWindow(Bounds(100, 60, 300, 200), qov::VString("w"), 8, kLevelNone, nullptr, kZqWindowShowAndSelect, 8);
    {
        saisierec form(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
        form.LoadDetachedForm(description);
        form.fWithScrollBars = true;
        form.SetWindow(window);
        qov::VWindowMgr::ZoomWindow(window);
        EXPECT_EQ(window->GetContentFrame().GetWidth(), 415);
        EXPECT_EQ(window->GetContentFrame().GetHeight(), 600);
        form.ForgetWindow();
    }
    description->Release();
}

TEST_F(NativeWindows, WindowsFromTheLanguageJoinTheStack)
{
    auto* stack = new VWindowStack();
    VWindow* plain = NewWindowFromLanguage(stack, 100, 100, 300, 400, 8, kLevelNone, qov::VString("Orders"),
                                           qov::VString("OrdersClose"), false, false, nullptr, kZqWindowShowAndSelect);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->HasAttribute(qov::WA_CloseBox));   // a close method gives a close box
    EXPECT_EQ(plain->GetRefCon(), 8);
    EXPECT_EQ(stack->GetTopWindowCloseMethod().ToUTF8(), "OrdersClose");
    VWindow* popup = NewWindowFromLanguage(stack, 10, 10, 60, 110, 32, kLevelHelp, qov::VString(), qov::VString(), false,
                                           false, nullptr, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetRefCon(), -1111);
    EXPECT_EQ(GetWindowLevel(popup), kLevelHelp);
    EXPECT_EQ(stack->GetCount(), 2u);

    // One toolbar form window per application.
    ASSERT_NE(NewWindowFromLanguage(stack, 22, 0, 60, 1024, 35, kLevelToolbar, qov::VString(), qov::VString(), false, false,
                                    nullptr, kZqWindowToolbar),
              nullptr);
    qov::VTask::FlushErrors();
    EXPECT_EQ(NewWindowFromLanguage(stack, 22, 0, 60, 1024, 35, kLevelToolbar, qov::VString(), qov::VString(), false, false,
                                    nullptr, kZqWindowToolbar),
              nullptr);
    EXPECT_EQ(qov::vGetLastError(), kErrSecondToolbarWindow);
    EXPECT_EQ(stack->GetCount(), 3u);
    stack->Release();
}

// A window going full screen ends the mouse capture (its window is asked to close), marks the transition and tells the application
// toolbar; leaving full screen ends the transition and gives the window its bounds back.
TEST_F(NativeWindows, GoingFullScreenEndsTheCaptureAndTellsTheToolbar)
{
    struct Toolbar : IZqApplicationToolbar {
        VWindow* GetWindow() const override { return nullptr; }
        void CheckToolBar() override {}
        void SignalEnteringFullscreen() override { ++signals; }
        int signals = 0;
    } toolbar;
    SetZqApplicationToolbar(&toolbar);
    VWindow* plain = NewCarbonWindow(Bounds(50, 60, 200, 100), qov::VString("plain"), 8, kLevelNone, nullptr,
                                     kZqWindowShowAndSelect, 8);
    VWindow* window = NewCarbonWindow(Bounds(100, 100, 300, 200), qov::VString("w"), 8, kLevelNone, nullptr,
                                      kZqWindowShowAndSelect | kZqWindowFullScreen, 8);
    EXPECT_FALSE(qov::VWindowMgr::SetFullScreen(plain, true));   // cannot go full screen
    const auto closesAsked = [plain] {
        int count = 0;
        for (VZqEvent* event : VZqScheduler::sInstance->GetProcess(processid())->eventQueue->GetEvents())
            count += event->GetCommand() != nullptr && event->GetCommand()->GetCode() == qov::OsType('CLOS') &&
                     GetWindowTargetForEvent(event) == plain;
        return count;
    };
    CaptureZqMouse(plain);   // the capture window's process is asked to close it
    ASSERT_TRUE(qov::VWindowMgr::SetFullScreen(window, true));
    EXPECT_EQ(closesAsked(), 1);
    EXPECT_TRUE(VZqWindowManager::Get()->IsInFullScreenTransition());
    EXPECT_EQ(toolbar.signals, 1);
    EXPECT_EQ(window->GetContentFrame(), VRect(0, 0, 1024, 768));
    ASSERT_TRUE(qov::VWindowMgr::SetFullScreen(window, false));
    EXPECT_FALSE(VZqWindowManager::Get()->IsInFullScreenTransition());
    EXPECT_EQ(toolbar.signals, 1);
    EXPECT_EQ(window->GetContentFrame(), VRect(100, 100, 300, 200));
    SetZqApplicationToolbar(nullptr);
}
