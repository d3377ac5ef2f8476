// The headless window server: screens, bands and order, activation and focus, the standard
// dispatcher, capture, invalid regions and views, the event queue, and a scenario against its golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"

using namespace qov;

namespace {

class WindowServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VWindowMgr::Reset();
        VScreenMgr::Reset();
        VEventQueue::Get()->FlushEvents();
    }
    void TearDown() override { VWindowMgr::Reset(); }

    static VWindow* Open(EWindowClass inClass, const VRect& inFrame, const char* inTitle, WindowAttributes inAttributes = 0)
    {
        VWindow* window = VWindowMgr::CreateWindow(inClass, inAttributes, inFrame, VString(inTitle));
        window->Show();
        window->Select();
        return window;
    }

    // Records the window reports a window gets, by kind.
    static void Record(VWindow* inWindow, std::vector<sLONG>& outKinds, bool inHandle = false)
    {
        inWindow->InstallEventHandler(
            [&outKinds, inHandle](VWindow*, VEvent* e) {
                if (e->GetClass() == kEventClassWindow)
                    outKinds.push_back(e->GetKind());
                return inHandle && e->GetClass() == kEventClassWindow;
            },
            {});
    }
};

std::string Titles(const std::vector<VWindow*>& inWindows)
{
    std::string titles;
    for (VWindow* window : inWindows)
        titles += window->GetTitle().ToUTF8();
    return titles;
}

}  // namespace

TEST_F(WindowServer, ScreensHaveWorkingAreasBelowTheMenuBar)
{
    VScreenMgr::SetScreens({{VRect(0, 0, 1000, 800), 20}, {VRect(1000, 0, 800, 600), 20}});
    VRect area;
    ASSERT_TRUE(VScreenMgr::GetWorkingArea(0, area));
    EXPECT_EQ(area, VRect(0, 20, 1000, 780));
    ASSERT_TRUE(VScreenMgr::GetWorkingArea(1, area));   // only the primary screen has a menu bar
    EXPECT_EQ(area, VRect(1000, 0, 800, 600));
    EXPECT_FALSE(VScreenMgr::GetWorkingArea(2, area));
    EXPECT_EQ(VScreenMgr::GetScreenOfRect(VRect(900, 10, 300, 100)), 1);   // most of it on the second
    EXPECT_EQ(VScreenMgr::GetScreenOfRect(VRect(-500, -500, 10, 10)), 0);  // on none: the primary
}

TEST_F(WindowServer, BandsKeepTheirOrderAndSelectionActivates)
{
    VWindow* palette = Open(WC_Floating, VRect(10, 30, 100, 100), "P");
    VWindow* a = Open(WC_Document, VRect(50, 50, 300, 200), "A");
    VWindow* b = Open(WC_Document, VRect(60, 60, 300, 200), "B");
    EXPECT_EQ(Titles(VWindowMgr::GetWindows()), "PBA");
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), b);
    EXPECT_EQ(VWindowMgr::GetUserFocusWindow(), b);
    EXPECT_EQ(VWindowMgr::GetFrontWindow(true), palette);
    EXPECT_EQ(VWindowMgr::GetFrontWindow(false), b);

    a->Select();
    EXPECT_EQ(Titles(VWindowMgr::GetWindows()), "PAB");
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), a);
    palette->Select();   // a floating window is brought forward but does not become active
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), a);

    VWindow* alert = Open(WC_MovableAlert, VRect(100, 100, 200, 100), "M");
    EXPECT_EQ(Titles(VWindowMgr::GetWindows()), "MPAB");
    EXPECT_EQ(VWindowMgr::GetModalWindow(), alert);
    EXPECT_TRUE(VWindowMgr::IsUnderModalWindow(a));
    EXPECT_FALSE(VWindowMgr::IsUnderModalWindow(alert));

    // Hiding or closing the active window activates the next one that can be.
    alert->Close();
    EXPECT_FALSE(alert == VWindowMgr::GetActiveWindow());
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), a);
    a->Hide();
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), b);
    EXPECT_EQ(VWindowMgr::GetUserFocusWindow(), b);
    b->Close();
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), nullptr);
    EXPECT_EQ(VWindowMgr::GetUserFocusWindow(), nullptr);
    EXPECT_EQ(VWindowMgr::FindWindowByHit(15, 40), palette);
    EXPECT_EQ(VWindowMgr::FindWindowByHit(200, 200), nullptr);   // A is hidden
}

TEST_F(WindowServer, ReportsActivationFocusAndBounds)
{
    VWindow* a = Open(WC_Document, VRect(50, 50, 300, 200), "A");
    std::vector<sLONG> kinds;
    Record(a, kinds);
    VWindow* b = Open(WC_Document, VRect(60, 60, 300, 200), "B");
    EXPECT_EQ(kinds, (std::vector<sLONG>{kEventWindowDeactivated, kEventWindowFocusRelinquish}));
    kinds.clear();
    a->MoveTo(70, 80);
    EXPECT_EQ(kinds, (std::vector<sLONG>{kEventWindowBoundsChanging, kEventWindowBoundsChanged}));
    EXPECT_EQ(a->GetContentFrame(), VRect(70, 80, 300, 200));
    kinds.clear();
    b->Close();
    EXPECT_EQ(kinds, (std::vector<sLONG>{kEventWindowActivated, kEventWindowFocusAcquired}));
}

TEST_F(WindowServer, StandardDispatcherDoesTheServersOwnWork)
{
    VWindow* a = Open(WC_Document, VRect(100, 100, 400, 300), "A",
                      WindowAttribute(WA_CloseBox) | WindowAttribute(WA_ZoomBox) | WindowAttribute(WA_Resizable));
    VWindow* b = Open(WC_Document, VRect(600, 100, 200, 200), "B", WindowAttribute(WA_CloseBox));
    std::vector<sLONG> kinds;
    bool keepOpen = true;
    a->InstallEventHandler([&](VWindow*, VEvent* e) { kinds.push_back(e->GetKind()); return keepOpen; },
                           {{kEventClassWindow, kEventWindowCloseRequested}});

    // A click in the content of an inactive window selects it and stays the program's input.
    VRefPtr<VEvent> down(new VEvent(kEventClassMouse, kEventMouseDown), VRefPtr<VEvent>::AdoptTag{});
    down->fX = 150;
    down->fY = 150;
    EXPECT_FALSE(VWindowMgr::DispatchEvent(down.Get()));
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), a);
    EXPECT_EQ(down->GetWindow(), a);

    // The close box: a handler that takes the request keeps the window open; without one it closes.
    VTestInterface::InjectCloseBoxClick(a);
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(kinds, (std::vector<sLONG>{kEventWindowCloseRequested}));
    EXPECT_TRUE(VWindowMgr::IsOpen(a));
    VTestInterface::InjectCloseBoxClick(b);
    VTestInterface::DispatchPendingEvents();
    EXPECT_FALSE(VWindowMgr::IsOpen(b));

    // Zoom fills the working area of the window's screen (less the frame), and back.
    VWindowMgr::ZoomWindow(a);
    EXPECT_EQ(a->GetContentFrame(), VRect(1, 22 + 22, 1440 - 2, 900 - 22 - 22 - 1));
    VWindowMgr::ZoomWindow(a);
    EXPECT_EQ(a->GetContentFrame(), VRect(100, 100, 400, 300));

    // A drag proposal the handlers change is what the window gets.
    a->InstallEventHandler(
        [](VWindow*, VEvent* e) {
            if ((e->fChangeAttributes & kWindowBoundsChangeUserDrag) != 0)
                e->fCurrentBounds = VRect(0, 40, e->fCurrentBounds.GetWidth(), e->fCurrentBounds.GetHeight());
            return true;
        },
        {{kEventClassWindow, kEventWindowBoundsChanging}});
    VWindowMgr::DragWindowTo(a, 5, 45);
    EXPECT_EQ(a->GetContentFrame(), VRect(0, 40, 400, 300));
}

// A window dragged by a point of it follows the mouse, through the bounds reports, until the button
// is released; the server takes those mouse events, and the next ones go to the windows again.
TEST_F(WindowServer, AWindowDraggedByAPointFollowsTheMouseUntilTheButtonIsReleased)
{
    VWindow* a = Open(WC_Document, VRect(100, 100, 400, 300), "A");
    std::vector<std::string> got;
    a->InstallEventHandler([&got](VWindow*, VEvent* e) { got.push_back(DescribeEvent(e)); return false; },
                           {{kEventClassMouse, kEventMouseDragged}, {kEventClassMouse, kEventMouseUp},
                            {kEventClassWindow, kEventWindowBoundsChanged}});
    VWindowMgr::BeginWindowDrag(a, 150, 120);
    EXPECT_EQ(VWindowMgr::GetDraggedWindow(), a);
    VTestInterface::InjectMouse(kEventMouseDragged, 170, 150);
    VTestInterface::InjectMouse(kEventMouseDragged, 250, 140);
    VTestInterface::InjectMouse(kEventMouseUp, 260, 160);
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(a->GetContentFrame(), VRect(210, 140, 400, 300));
    EXPECT_EQ(VWindowMgr::GetDraggedWindow(), nullptr);
    EXPECT_EQ(got, (std::vector<std::string>(3, "event 'wind' 27")));   // bounds changed, no mouse event

    VTestInterface::InjectMouse(kEventMouseUp, 300, 200);
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(a->GetContentFrame(), VRect(210, 140, 400, 300));
    EXPECT_EQ(got.back(), "mouseUp 300,200");

    // A window closed while dragged ends the drag.
    VWindowMgr::BeginWindowDrag(a, 220, 150);
    a->Close();
    EXPECT_EQ(VWindowMgr::GetDraggedWindow(), nullptr);
    VWindowMgr::BeginWindowDrag(a, 220, 150);
    EXPECT_EQ(VWindowMgr::GetDraggedWindow(), nullptr);
}

TEST_F(WindowServer, ClicksBehindAModalWindowAndCaptureRouting)
{
    VWindow* a = Open(WC_Document, VRect(100, 100, 400, 300), "A");
    VWindow* b = Open(WC_Document, VRect(600, 100, 200, 200), "B");
    std::vector<std::string> got;
    for (VWindow* w : {a, b})
        w->InstallEventHandler([&got](VWindow* win, VEvent* e) { got.push_back(win->GetTitle().ToUTF8() + DescribeEvent(e)); return false; },
                               {{kEventClassMouse, kEventMouseUp}, {kEventClassKeyboard, kEventRawKeyDown}});

    // With A holding the capture, a mouse up over B and a key go to A.
    VWindowMgr::SetMouseCaptureWindow(a);
    VTestInterface::InjectMouse(kEventMouseUp, 650, 150);
    VTestInterface::InjectKey(kEventRawKeyDown, VString("x"));
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(got, (std::vector<std::string>{"AmouseUp 650,150", "AkeyDown \"x\""}));
    VWindowMgr::SetMouseCaptureWindow(nullptr);

    VWindow* modal = Open(WC_Modal, VRect(300, 300, 200, 100), "M");
    std::vector<sLONG> kinds;
    Record(a, kinds);
    VTestInterface::InjectMouse(kEventMouseDown, 150, 150);
    VTestInterface::DispatchPendingEvents();
    EXPECT_EQ(kinds, (std::vector<sLONG>{kEventWindowGetClickModality}));
    EXPECT_EQ(VWindowMgr::GetActiveWindow(), modal);
}

TEST_F(WindowServer, InvalidRegionsViewsAndDrawRequests)
{
    VWindow* a = Open(WC_Document, VRect(100, 100, 400, 300), "A", WindowAttribute(WA_Resizable));
    a->Validate();
    a->InvalRect(VRect(500, 500, 10, 10));   // outside the content
    EXPECT_TRUE(a->GetInvalidRegion().IsEmpty());
    a->InvalRect(VRect(390, 290, 50, 50));   // kept within the content
    EXPECT_EQ(a->GetInvalidRegion().GetBounds(), VRect(390, 290, 10, 10));
    a->Validate();
    VWindowMgr::ResizeWindowTo(a, 500, 350);   // a new size needs the whole window drawn
    EXPECT_EQ(a->GetInvalidRegion().GetBounds(), VRect(0, 0, 500, 350));

    VView* root = a->GetRootView();
    VView* panel = root->AddChild(std::make_unique<VView>(VRect(10, 10, 100, 100), VString("panel")));
    VView* button = panel->AddChild(std::make_unique<VView>(VRect(5, 5, 20, 20), VString("button")));
    EXPECT_EQ(root->HitTest(20, 20), button);
    EXPECT_EQ(root->HitTest(50, 50), panel);
    EXPECT_EQ(root->HitTest(300, 300), root);
    EXPECT_EQ(root->HitTest(600, 10), nullptr);
    EXPECT_EQ(a->FindPart(595, 445), WP_Grow);
    EXPECT_EQ(a->FindPart(300, 90), WP_Drag);

    root->SetNeedsDisplay(VRegion(VRect(0, 0, 50, 50)));
    std::vector<VRegion> requests = a->TakeDrawRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].GetBounds(), VRect(0, 0, 50, 50));
    EXPECT_FALSE(root->NeedsDisplay());
    EXPECT_TRUE(a->TakeDrawRequests().empty());
}

TEST(EventQueue, AWaitWithoutTimeOutIsWokenByAnotherThread)
{
    VEventQueue* queue = VEventQueue::Get();
    queue->FlushEvents();
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        VTestInterface::InjectKey(kEventRawKeyDown, VString("q"));
    });
    VEvent* event = queue->ReceiveNextEvent(std::chrono::milliseconds(-1));
    poster.join();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->fText.ToUTF8(), "q");
    event->Release();

    // Timers and main-loop items run inside the wait; a wait with nothing for it times out.
    std::vector<int> ran;
    queue->AddTimer(std::chrono::milliseconds(0), std::chrono::milliseconds(0), [&ran] { ran.push_back(1); });
    const sLONG repeating = queue->AddTimer(std::chrono::milliseconds(0), std::chrono::milliseconds(1), [&ran] { ran.push_back(2); });
    queue->PostToMainLoop([&ran] { ran.push_back(0); });
    EXPECT_EQ(queue->ReceiveNextEvent(std::chrono::milliseconds(5)), nullptr);
    queue->RemoveTimer(repeating);
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(std::vector<int>(ran.begin(), ran.begin() + 3), (std::vector<int>{0, 1, 2}));
}

TEST(Scenario, TranscriptEqualsItsGoldenFile)
{
    VWindowMgr::Reset();
    VEventQueue::Get()->FlushEvents();
    const std::string data = std::getenv("RESOURCES_PATH") != nullptr ? std::getenv("RESOURCES_PATH") : "";
    std::ifstream in(data + "windows-scenario.json");
    ASSERT_TRUE(in) << data;
    std::stringstream text;
    text << in.rdbuf();
    VScenario scenario;
    EXPECT_TRUE(scenario.Run(text.str())) << scenario.GetTranscriptText();
    EXPECT_EQ(CompareWithGoldenFile(scenario.GetTranscriptText(), data + "windows-scenario.transcript"), "");
    VWindowMgr::Reset();
    VScreenMgr::Reset();
}
