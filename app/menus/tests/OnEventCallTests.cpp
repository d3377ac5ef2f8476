// ON EVENT CALL: what the loop does with each kind of event and the event variables it sets, and
// the option flags of its process.
#include <gtest/gtest.h>

#include "app/menus/VOnEventCallBackController.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VRefPtr;
using qov::VString;

namespace {

VRefPtr<VZqEvent> Input(qov::OsType inClass, qov::sLONG inKind, std::function<void(qov::VEvent&)> inFill)
{
    VRefPtr<qov::VEvent> event(new qov::VEvent(inClass, inKind), VRefPtr<qov::VEvent>::AdoptTag{});
    inFill(*event);
    return VRefPtr<VZqEvent>(new VZqEvent(event.Get()), VRefPtr<VZqEvent>::AdoptTag{});
}

class OnEventCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        qov::VScreenMgr::SetScreens({{qov::VRect(0, 0, 1024, 768), 22}});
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
};

}  // namespace

TEST_F(OnEventCall, EachEventKindIsRunPassedOnExecutedOrDropped)
{
    // A function key gives the negated virtual key code; another key its character.
    auto functionKey = Input(qov::kEventClassKeyboard, qov::kEventRawKeyDown, [](qov::VEvent& e) {
        e.fText = VString("\x10");
        e.fKeyCode = 122;
        e.fModifiers = qov::KM_SHIFT;
    });
    ZqOnEventDisposition d = GetOnEventDisposition(functionKey.Get());
    EXPECT_EQ(d.fAction, ZqOnEventDisposition::kRunMethod);
    EXPECT_EQ(d.fKeyCode, -122);
    EXPECT_EQ(d.fModifiers, GetLegacyModifiers(qov::KM_SHIFT));
    EXPECT_EQ(d.fMouseDown, 0);
    auto letter = Input(qov::kEventClassKeyboard, qov::kEventRawKeyDown, [](qov::VEvent& e) {
        e.fText = VString("a");
        e.fKeyCode = 0;
    });
    EXPECT_EQ(GetOnEventDisposition(letter.Get()).fKeyCode, 97);
    auto keyUp = Input(qov::kEventClassKeyboard, qov::kEventRawKeyUp, [](qov::VEvent& e) { e.fText = VString("a"); });
    EXPECT_EQ(GetOnEventDisposition(keyUp.Get()).fAction, ZqOnEventDisposition::kDrop);

    // A mouse-up never runs the method.
    auto up = Input(qov::kEventClassMouse, qov::kEventMouseUp, [](qov::VEvent& e) { e.fX = 10; e.fY = 10; });
    EXPECT_EQ(GetOnEventDisposition(up.Get()).fAction, ZqOnEventDisposition::kPassOn);

    // A click in a window: local position, the window's process; a secondary click adds 0x1000.
    qov::VWindow* window = NewCarbonWindow(Rect{100, 200, 300, 500}, VString("w"), 8, kLevelDocument, nullptr,
                                           kZqWindowShowAndSelect, 0);
    ASSERT_NE(window, nullptr);
    auto secondary = Input(qov::kEventClassMouse, qov::kEventMouseDown, [](qov::VEvent& e) {
        e.fX = 250;
        e.fY = 130;
        e.fButton = 2;
    });
    d = GetOnEventDisposition(secondary.Get(), 77);
    EXPECT_EQ(d.fAction, ZqOnEventDisposition::kRunMethod);
    EXPECT_EQ(d.fMouseDown, 1);
    EXPECT_EQ(d.fMouseX, 50);
    EXPECT_EQ(d.fMouseY, 30);
    EXPECT_EQ(d.fMouseProc, GetZqWindowState(window)->GetProcess());
    EXPECT_EQ(d.fModifiers & 0x1000, 0x1000);
    EXPECT_EQ(d.fKeyCode, 0);
    auto primary = Input(qov::kEventClassMouse, qov::kEventMouseDown, [](qov::VEvent& e) { e.fX = 900; e.fY = 700; });
    d = GetOnEventDisposition(primary.Get(), 77);
    EXPECT_EQ(d.fModifiers & 0x1000, 0);
    EXPECT_EQ(d.fMouseProc, 77);   // no window under it: the fallback's process

    // Commands are executed in the process; classless events only the mouse-up aimed at a window
    // are passed on.
    VRefPtr<VZqCommand> command(new VZqCommand('QUIT', 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    VRefPtr<VZqEvent> commandEvent(new VZqEvent(command.Get()), VRefPtr<VZqEvent>::AdoptTag{});
    EXPECT_EQ(GetOnEventDisposition(commandEvent.Get()).fAction, ZqOnEventDisposition::kExecute);
    EventZqRecord record;
    record.what = kZqMouseUpPluginEvent;
    VRefPtr<VZqEvent> plugin(new VZqEvent(record), VRefPtr<VZqEvent>::AdoptTag{});
    EXPECT_EQ(GetOnEventDisposition(plugin.Get()).fAction, ZqOnEventDisposition::kPassOn);
    record.what = kZqUpdate;
    VRefPtr<VZqEvent> other(new VZqEvent(record), VRefPtr<VZqEvent>::AdoptTag{});
    EXPECT_EQ(GetOnEventDisposition(other.Get()).fAction, ZqOnEventDisposition::kExecute);
}

TEST_F(OnEventCall, ADollarProcessNameGivesTheOptionFlags4E)
{
    EXPECT_EQ(GetOnEventCallProcessOptions(VString("$Events")), 0x4Eu);
    EXPECT_EQ(GetOnEventCallProcessOptions(VString("Events")), 0x4Fu);
    EXPECT_EQ(GetOnEventCallProcessOptions(VString()), 0x4Fu);
}

TEST_F(OnEventCall, TheLanguageCommandsAreRegisteredAndFilterEventKeepsTheEvent)
{
    for (const char* name : {"do_OnEventCall", "do_GetOnEventCall", "do_filtreevent"})
        EXPECT_NE(ZqFindRegisteredCommandImplementation(name), nullptr) << name;
    gardeevent = true;
    runtimezqLink link;
    ZqFindRegisteredCommandImplementation("do_filtreevent")(link);
    EXPECT_FALSE(gardeevent);
    // No database open: no controller.
    SetOnEventCallDatabase(nullptr);
    EXPECT_EQ(GetOnEventCallBackController(), nullptr);
}

