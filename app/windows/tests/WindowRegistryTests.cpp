// The window registry, focus notices and capture, process windows, the window stack and placement.
#include <gtest/gtest.h>

#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/IZqWindowRegistry.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqProcessWindows.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VRect;
using qov::VWindow;

namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::Reset();
        initprocesses();
        InitZqWindows();
        manager = VZqWindowManager::Get();
    }
    void TearDown() override
    {
        DeinitZqWindows();
        deinitprocesses();
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::Reset();
    }
    VWindow* Open(const VRect& frame, WindowLevel level = kLevelDocument, qov::EWindowClass windowClass = qov::WC_Document)
    {
        VWindow* window = qov::VWindowMgr::CreateWindow(windowClass, 0, frame);
        addstatewindow(window, 0, level, nullptr);
        myShowAndSelectWindow(window);
        return window;
    }
    size_t QueuedFocusEvents()
    {
        return VZqScheduler::sInstance->GetProcess(0)->eventQueue->GetCount();
    }
    VZqWindowManager* manager = nullptr;
};

}  // namespace

TEST_F(Windows, NumbersNameLiveWindowsOnly)
{
    VWindow* first = Open(VRect(10, 40, 100, 100));
    const int32_t number = GetZqWindowID(first);
    EXPECT_EQ(number, 65536);   // serial 1, slot 0
    EXPECT_EQ(FindZqWindowByID(number), first);
    EXPECT_EQ(manager->GetProcessZqID(number), 0);
    // Registering again keeps the number and takes the new process and level.
    addstatewindow(first, 3, kLevelFloating, nullptr);
    EXPECT_EQ(GetZqWindowID(first), number);
    EXPECT_EQ(GetWindowLevel(first), kLevelFloating);
    EXPECT_EQ(manager->GetProcessZqID(number), 3);
    EXPECT_EQ(getprocessid(first), -1);   // process 3 is not alive

    delstatewindow(first);
    VWindow* second = Open(VRect(20, 40, 100, 100));   // reuses slot 0 with serial 2
    EXPECT_EQ(GetZqWindowID(second), 2 * 65536);
    EXPECT_EQ(FindZqWindowByID(number), nullptr);
    EXPECT_EQ(FindZqWindowByID(number | 0x8000), nullptr);
    EXPECT_EQ(manager->GetProcessZqID(number | 0x8000), -1);
    EXPECT_EQ(FindZqWindowByID(7), nullptr);   // a slot beyond the table

    // When the 16-bit serial wraps, serial 0 is skipped: no window of slot 0 gets the number 0.
    delstatewindow(second);
    manager->SetSerialCounter(-1);
    VWindow* wrapped = Open(VRect(30, 40, 100, 100));
    EXPECT_EQ(GetZqWindowID(wrapped), 65536);
    EXPECT_EQ(FindZqWindowByID(0), nullptr);
}

TEST_F(Windows, InvalidationsMakeWindowsDirtyForTheirProcess)
{
    VWindow* window = Open(VRect(10, 40, 100, 100));
    VZqWindowState* state = GetZqWindowState(window);
    state->InvalRegion(qov::VRegion(VRect(500, 500, 10, 10)));   // outside the content
    EXPECT_EQ(manager->GetFirstDirtyWindowState(), nullptr);
    myInvalWindow(window);
    EXPECT_EQ(manager->GetFirstDirtyWindowStateEligibleForUpdate(0), state);
    EXPECT_EQ(manager->GetFirstDirtyWindowStateEligibleForUpdate(1), nullptr);
    manager->SetUpdateEventsEnabled(window, false);
    manager->SetUpdateEventsEnabled(window, false);
    manager->SetUpdateEventsEnabled(window, true);
    EXPECT_EQ(manager->GetFirstDirtyWindowStateEligibleForUpdate(0), nullptr);   // still suspended
    EXPECT_FALSE(manager->IsUpdateEventsEnabled(window));
    EXPECT_TRUE(manager->IsUpdateEventsEnabled(nullptr));
}

TEST_F(Windows, FocusNoticesAndCapture)
{
    VWindow* a = Open(VRect(10, 40, 200, 200));
    VWindow* b = Open(VRect(300, 40, 200, 200));
    VZqWindowState* sa = GetZqWindowState(a);
    VZqWindowState* sb = GetZqWindowState(b);
    EXPECT_TRUE(SetKeyboardFocusZq(b, false));
    EXPECT_EQ(GetKeyboardFocusZq(), b);
    EXPECT_TRUE(sb->fFocusGainPending);
    const size_t before = QueuedFocusEvents();
    // A gains the focus and loses it again before any form saw the notice: A sends one notice (its
    // gain), the loss only cancels it; B's loss cancelled its own pending gain, and B's new gain is sent.
    EXPECT_TRUE(SetKeyboardFocusZq(a, false));
    EXPECT_TRUE(SetKeyboardFocusZq(b, false));
    EXPECT_FALSE(sa->fFocusGainPending);
    EXPECT_FALSE(sa->fFocusLossPending);
    EXPECT_TRUE(sb->fFocusGainPending);
    EXPECT_EQ(QueuedFocusEvents(), before + 2);
    EXPECT_FALSE(SetKeyboardFocusZq(b, false));   // already has it

    // With a capture window, no other window takes the focus; the capture window does, without notice.
    CaptureZqMouse(a);
    EXPECT_FALSE(SetKeyboardFocusZq(b, false));
    EXPECT_EQ(GetKeyboardFocusZq(), a);
    const size_t queued = QueuedFocusEvents();
    EXPECT_TRUE(SetKeyboardFocusZq(a, false));
    EXPECT_EQ(QueuedFocusEvents(), queued);
    // Closing the capture window's state releases the capture.
    delstatewindow(a);
    EXPECT_EQ(GetCaptureZqMouse(), nullptr);
}

TEST_F(Windows, StacksKeepTheirBaseAndTheirFormWindows)
{
    VWindow* base = Open(VRect(10, 40, 200, 200));
    VWindow* top = Open(VRect(30, 60, 200, 200));
    auto* stack = new VWindowStack();
    stack->SetBaseWindow(base, qov::VString(), false);
    EXPECT_EQ(stack->PopTopFreeWindow(), nullptr);   // only the base window
    EXPECT_EQ(stack->GetCount(), 1u);
    SetKeyboardFocusableZq(base, false);
    stack->SaveTopWindowFocusableState();
    SetKeyboardFocusableZq(base, true);
    stack->PushWindow(top, qov::VString("closeMe"), false);
    EXPECT_EQ(stack->GetTopWindowCloseMethod().ToUTF8(), "closeMe");
    // A window that shows a form is never popped.
    saisierec shown(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    saisierec* form = &shown;
    manager->AssociateZwithWindow(form, top);
    EXPECT_EQ(stack->PopTopFreeWindow(), nullptr);
    manager->AssociateZwithWindow(nullptr, top);
    EXPECT_EQ(stack->PopTopFreeWindow(), top);
    EXPECT_FALSE(manager->GetKeyboardFocusableZq(base));   // back to what it was under the popped window
    stack->Release();
}

TEST_F(Windows, PlacementAndTheScreenRule)
{
    qov::VScreenMgr::SetScreens({{VRect(0, 0, 1000, 800), 20}});
    VWindow* window = Open(VRect(100, 100, 300, 200), kLevelDocument, qov::WC_Plain);   // no frame
    SetWindowPlacement(window, 3, 8, 20, 0);
    EXPECT_EQ(window->GetContentFrame(), VRect(20, 100, 960, 200));

    // The form position codes (65536, 262144) centre across and down, not at a third.
    AlignStyle h, v;
    int32_t left, top;
    GetAlignmentsForFormPosition(65536, 262144, h, v, left, top);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(v, 1);
    SetWindowPlacement(window, h, v, 0, 0);
    EXPECT_EQ(window->GetContentFrame(), VRect(20, 20 + (780 - 200) / 2, 960, 200));
    SetWindowPlacement(window, 7, 7, 0, 0);   // the default: a third of the free height above
    EXPECT_NEAR(window->GetContentFrame().GetY(), 20 + (780 - 200) / 3.0, 0.001);

    struct Case {
        VRect in, out;
    };
    const Case cases[] = {
        {VRect(5000, 100, 300, 200), VRect(700, 100, 300, 200)},   // right of every screen: flush right
        {VRect(100, 3000, 300, 200), VRect(100, 600, 300, 200)},   // below: flush with the bottom
        {VRect(100, 0, 300, 200), VRect(100, 20, 300, 200)},       // overlapping: only the top comes down
        {VRect(100, 100, 300, 2000), VRect(100, 100, 300, 780)},   // taller than the working area
    };
    for (const Case& c : cases) {
        VRect rect = c.in;
        ConstrainWindowCoordsToScreen(rect, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rect, c.out) << c.in.GetX() << "," << c.in.GetY();
    }
}

TEST_F(Windows, RegistryFormsOfKindsHiddenFlagsAndInvalidRegions)
{
    VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, VRect(10, 40, 200, 100));
    // Looking a system window's state up registers it only when asked to.
    VZqWindowState* state = manager->GetStateByID(65536);
    EXPECT_FALSE(GetWStateAddr(window, state, false));
    EXPECT_EQ(state, nullptr);
    EXPECT_FALSE(GetWStateAddr(nullptr, state, true));
    ASSERT_TRUE(GetWStateAddr(window, state, true));
    EXPECT_EQ(state->GetWindow(), window);
    EXPECT_EQ(state->GetProcess(), 0);
    VZqWindowState* again = nullptr;
    EXPECT_TRUE(GetWStateAddr(window, again, false));
    EXPECT_EQ(again, state);
    delstatewindow(window);
    // Marking an unregistered window hidden registers it for the current process.
    EXPECT_FALSE(WindowMustStayHidden(window));
    SetWindowHidden(window, true);
    EXPECT_TRUE(WindowMustStayHidden(window));
    EXPECT_EQ(manager->GetProcessZqID(GetZqWindowID(window)), 0);
    changePID(window, 4);
    EXPECT_EQ(manager->GetProcessZqID(GetZqWindowID(window)), 4);
    EXPECT_FALSE(IsSheetWindow(window));

    SetZqWindowKind(window, 'USER');
    SwapAssociatedWindowKinds('USER', 'user', false);
    EXPECT_EQ(GetZqWindowKind(window), qov::OsType('user'));
    SwapAssociatedWindowKinds('USER', 'user', true);
    EXPECT_EQ(GetZqWindowKind(window), qov::OsType('USER'));

    EXPECT_EQ(SetUpdateEventsEnabledCounter(window, 3, false), 0);
    EXPECT_EQ(SetUpdateEventsEnabledCounter(window, -1, true), 3);
    EXPECT_FALSE(IsUpdateEventsEnabled(window));
    EXPECT_EQ(SetUpdateEventsEnabledCounter(window, 0, false), 2);
    EXPECT_EQ(SetUpdateEventsEnabledCounter(nullptr, 5, false), 0);

    // The legacy rectangle is top, left, bottom, right.
    myInvalWindowRect(window, 10, 20, 30, 60);
    qov::VRegion region;
    GetZqWindowInvalRegion(window, region);
    EXPECT_EQ(region.GetBounds(), VRect(20, 10, 40, 20));
    EXPECT_TRUE(IsUpdatePending(window));
    UpdateSystemUpdateRegion(window);   // handed to the root view to display
    GetZqWindowInvalRegion(window, region);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_TRUE(window->GetRootView()->NeedsDisplay());
    myInvalWindow(window);
    EXPECT_TRUE(FetchZqWindowInvalRegion(window, region));
    EXPECT_EQ(region.GetBounds(), VRect(0, 0, 200, 100));
    EXPECT_FALSE(FetchZqWindowInvalRegion(window, region));
    myInvalWindow(window);
    TrashUpdateRegion(window);
    GetZqWindowInvalRegion(window, region);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_TRUE(window->GetInvalidRegion().IsEmpty());
    delstatewindow(window);
    window->Close();
}

TEST_F(Windows, PalettesFollowTheKindOfTheFrontDocument)
{
    VWindow* document = Open(VRect(10, 40, 300, 200));
    SetZqWindowKind(document, 'ORDR');
    VWindow* orders = Open(VRect(400, 40, 100, 100), kLevelFloating, qov::WC_Floating);
    VWindow* invoices = Open(VRect(520, 40, 100, 100), kLevelFloating, qov::WC_Floating);
    SetPaletteParentWindowKind(orders, 'ORDR');
    SetPaletteParentWindowKind(invoices, 'INVC');
    DoHideWindow(orders);
    CheckIfFrontProcessHasChanged();
    IdleWindows();
    EXPECT_TRUE(orders->IsVisible());
    EXPECT_FALSE(WindowMustStayHidden(orders));
    EXPECT_FALSE(invoices->IsVisible());
    EXPECT_TRUE(WindowMustStayHidden(invoices));
    // Nothing more until the front document changes again.
    myShowWindow(invoices);
    IdleWindows();
    EXPECT_TRUE(invoices->IsVisible());
}

TEST_F(Windows, ContentAndFrameCoordinates)
{
    VWindow* window = Open(VRect(100, 100, 300, 200));
    EXPECT_EQ(GetClientGlobalCoords(window), VRect(100, 100, 300, 200));
    EXPECT_EQ(GetClientLocalCoords(window), VRect(0, 0, 300, 200));
    EXPECT_EQ(GetClientGlobalCoords(nullptr), VRect());
    VRect frame;
    GetWindowGlobalCoords(window, frame);
    EXPECT_EQ(frame, window->GetStructureFrame());
    EXPECT_GT(frame.GetHeight(), 200);   // the title bar
    mySetWindowPos(window, 50, 60);
    mySetWindowSize(window, 250, 150, true);
    EXPECT_EQ(window->GetContentFrame(), VRect(50, 60, 250, 150));
    qov::VRegion region;
    GetZqWindowInvalRegion(window, region);
    EXPECT_EQ(region.GetBounds(), VRect(0, 0, 250, 150));
}

TEST_F(Windows, CascadeAndCollapse)
{
    qov::VScreenMgr::SetScreens({{VRect(0, 0, 1000, 800), 20}});
    VWindow* first = Open(VRect(500, 400, 200, 100));
    VWindow* second = Open(VRect(10, 600, 200, 100));
    VWindow* plain = Open(VRect(300, 300, 100, 100), kLevelDocument, qov::WC_Plain);
    myCascadeWindows();
    // Each frame a title bar (22) down and right of the one before, from the working area's corner.
    EXPECT_EQ(first->GetStructureFrame().GetX(), 0);
    EXPECT_EQ(first->GetStructureFrame().GetY(), 20);
    EXPECT_EQ(second->GetStructureFrame().GetX(), 22);
    EXPECT_EQ(second->GetStructureFrame().GetY(), 42);
    EXPECT_EQ(plain->GetStructureFrame().GetX(), 44);
    EXPECT_EQ(plain->GetStructureFrame().GetY(), 64);

    first->ChangeAttributes(qov::WindowAttribute(qov::WA_CollapseBox), 0);
    myHideWindow(second);
    second->ChangeAttributes(qov::WindowAttribute(qov::WA_CollapseBox), 0);
    myCollapseAllWindows(true);
    EXPECT_TRUE(first->IsCollapsed());
    EXPECT_FALSE(second->IsCollapsed());   // hidden
    EXPECT_FALSE(plain->IsCollapsed());    // no collapse box
    myCollapseAllWindows(false);
    EXPECT_FALSE(first->IsCollapsed());
}

namespace {

// An open form of a one-button description in the window.
saisierec* OpenForm(VWindow* window)
{
    qov::VRefPtr<VZqFormDescription> description(
        VZqFormDescription::FromJSON(qov::VString(R"({"name": "M", "objects": [{"name": "b", "kind": "button"}]})")),
        qov::VRefPtr<VZqFormDescription>::AdoptTag{});
    auto* form = new saisierec(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    form->LoadDetachedForm(description.Get());
    form->SetWindow(window);
    form->Open(false);
    return form;
}

}  // namespace

TEST_F(Windows, OnlyWindowsShowingAFormThatHandlesMenusHandleThem)
{
    const struct {
        WindowLevel level;
        bool withForm, formHandles, answer;
    } cases[] = {
        {kLevelDocument, true, true, true},   {kLevelDocument, true, false, false}, {kLevelDocument, false, false, false},
        {kLevelModal, true, true, true},      {kLevelToolbar, true, true, false},   {kLevelFloating, true, true, false},
        {kLevelHelp, true, true, false},
    };
    for (const auto& c : cases) {
        VWindow* window = Open(VRect(10, 40, 200, 200), c.level);
        saisierec* form = c.withForm ? OpenForm(window) : nullptr;
        if (form != nullptr) {
            EXPECT_EQ(GetZFromWindow(window), form);
            form->fHandlesMenus = c.formHandles;
        }
        EXPECT_EQ(IsMenuHandler(window), c.answer) << c.level << " " << c.withForm;
        delete form;
        EXPECT_EQ(GetZFromWindow(window), nullptr);   // a destroyed form leaves its window
    }
    VWindow* unregistered = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, VRect(0, 40, 100, 100));
    EXPECT_FALSE(IsMenuHandler(unregistered));
}

TEST_F(Windows, TheMessageDialogOnTopGoesWithTheFreeWindowsWhenAsked)
{
    VWindow* base = Open(VRect(10, 40, 200, 200));
    VWindow* message = Open(VRect(30, 60, 200, 200));
    qov::VRefPtr<VWindow> held(message);   // to look at it once disposed of
    auto* stack = new VWindowStack();
    stack->SetBaseWindow(base, qov::VString(), false);
    stack->PushWindow(message, qov::VString(), false);
    saisierec* form = OpenForm(message);
    form->fMessageDialog = true;
    stack->DisposeFreeWindows(0);   // the window shows a form: nothing goes
    EXPECT_EQ(stack->GetCount(), 2u);
    EXPECT_EQ(saisierec::GetAllForms().size(), 1u);
    stack->DisposeFreeWindows(0, true);   // the message dialog first, then its window
    EXPECT_EQ(stack->GetCount(), 1u);
    EXPECT_TRUE(saisierec::GetAllForms().empty());
    EXPECT_FALSE(message->IsValid());

    // Another form on top is not the message dialog: it stays with its window.
    VWindow* other = Open(VRect(30, 60, 200, 200));
    stack->PushWindow(other, qov::VString(), false);
    saisierec* kept = OpenForm(other);
    stack->DisposeMessageDialog();
    stack->DisposeFreeWindows(0, true);
    EXPECT_EQ(stack->GetCount(), 2u);
    EXPECT_EQ(GetZFromWindow(other), kept);
    delete kept;
    stack->Release();
}

TEST_F(Windows, TheFormOfAWindowTakesItsUpdateUnlessUpdatesAreSuspended)
{
    VWindow* window = Open(VRect(10, 40, 200, 200));
    saisierec* form = OpenForm(window);
    VZqWindowState* state = GetZqWindowState(window);
    auto update = [&] {
        qov::VRefPtr<VZqUpdateEvent> event(new VZqUpdateEvent(GetZqWindowID(window)),
                                           qov::VRefPtr<VZqUpdateEvent>::AdoptTag{});
        return event->Execute();
    };
    state->InvalRegion(qov::VRegion(VRect(0, 0, 50, 50)));
    SetUpdateEventsEnabledCounter(window, 1, false);
    EXPECT_FALSE(update());   // later
    EXPECT_FALSE(state->GetInvalidRegion().IsEmpty());
    SetUpdateEventsEnabledCounter(window, 0, false);
    EXPECT_TRUE(update());    // taken by the form, its region dropped
    EXPECT_TRUE(state->GetInvalidRegion().IsEmpty());
    delete form;
}

// A window showing a form holds an activity named after the form while a form is in it; the name
// of the first form stays while forms change, and the activity ends with the last form or the window.
TEST_F(Windows, AWindowShowingAFormHoldsAnActivityNamedAfterIt)
{
    const auto current = [] {
        size_t count = 0;
        for (const qov::VString& text : qov::VActivityToken::GetCurrentActivities())
            count += text.ToUTF8() == "Form: M";
        return count;
    };
    VWindow* window = Open(VRect(10, 40, 200, 200));
    VZqWindowState* state = GetZqWindowState(window);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetActivityToken(), nullptr);
    saisierec* first = OpenForm(window);
    ASSERT_NE(state->GetActivityToken(), nullptr);
    EXPECT_EQ(state->GetActivityToken()->GetText().ToUTF8(), "Form: M");
    EXPECT_EQ(current(), 1u);
    qov::VActivityToken* token = state->GetActivityToken();
    saisierec* second = OpenForm(window);
    EXPECT_EQ(GetZFromWindow(window), second);
    EXPECT_EQ(state->GetActivityToken(), token);
    delete second;   // the window shows no form any more
    EXPECT_EQ(state->GetActivityToken(), nullptr);
    EXPECT_EQ(current(), 0u);
    delete first;

    saisierec* third = OpenForm(window);
    EXPECT_EQ(current(), 1u);
    delstatewindow(window);
    EXPECT_EQ(current(), 0u);
    delete third;
    window->Close();
}

TEST_F(Windows, AWindowSizeChangeIsAppliedToTheFormShownInIt)
{
    VWindow* window = Open(VRect(10, 40, 200, 200), kLevelDocument);
    saisierec* form = OpenForm(window);
    window->Validate();
    qov::VWindowMgr::ResizeWindowTo(window, 320, 240);
    window->Validate();
    GetZqWindowRegistry()->ApplyWindowGrow(window);
    EXPECT_EQ(form->fFormWidth, 320);
    EXPECT_EQ(form->fFormHeight, 240);
    EXPECT_FALSE(window->GetInvalidRegion().IsEmpty());   // redrawn at its new size
    EXPECT_FALSE(form->fResizePending);
    delete form;
}
