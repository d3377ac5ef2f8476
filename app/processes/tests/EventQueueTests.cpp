// Application events: the queue's rules, taking events with updates first, targets and commands.
#include <gtest/gtest.h>

#include "app/processes/VZqEvent.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/tasks/VZqCommand.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using qov::VEvent;

namespace {

VZqEvent* Legacy(uint16_t what, uint32_t message = 0)
{
    EventZqRecord record;
    record.what = what;
    record.message = message;
    return new VZqEvent(record);
}

VZqEvent* FromToolbox(qov::OsType eventClass, qov::sLONG kind, qov::Real x = 0, qov::Real y = 0)
{
    auto* toolbox = new VEvent(eventClass, kind);
    toolbox->fX = x;
    toolbox->fY = y;
    toolbox->fDeltaY = kind == qov::kEventMouseWheelMoved ? -2 : 0;
    auto* event = new VZqEvent(toolbox);
    toolbox->Release();
    return event;
}

void Add(VZqEventQueue& queue, VZqEvent* event)
{
    addevent(&queue, event);
    event->Release();
}

std::vector<uint16_t> Whats(VZqEventQueue& queue)
{
    std::vector<uint16_t> whats;
    for (VZqEvent* event : queue.GetEvents())
        whats.push_back(event->GetRecord().what);
    return whats;
}

class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        initprocesses();
        SetZqWindowRegistry(&registry);
    }
    void TearDown() override
    {
        deinitprocesses();
        SetZqWindowRegistry(nullptr);
        qov::VWindowMgr::Reset();
    }
    qov::VWindow* Window(int32_t process, const qov::VRect& frame)
    {
        qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, 0, frame);
        window->Show();
        window->Select();
        registry.owners[window] = process;
        return window;
    }
    FakeRegistry registry;
};

}  // namespace

TEST(EventRecord, IsSixteenBytesAndCarriesWhatEachEventSays)
{
    EXPECT_EQ(sizeof(EventZqRecord), 16u);
    VZqEvent* wheel = FromToolbox(qov::kEventClassMouse, qov::kEventMouseWheelMoved, 30.7, 40.2);
    EXPECT_EQ(wheel->GetRecord().what, kZqWheel);
    EXPECT_EQ(int32_t(wheel->GetRecord().message), -2);
    EXPECT_EQ(wheel->GetRecord().modifiers, 512);
    EXPECT_EQ(wheel->GetRecord().whereH, 30);
    EXPECT_EQ(wheel->GetRecord().whereV, 40);
    wheel->Release();
    auto* command = new VZqCommand('CLOS', 3, 0x10002, qov::VString());
    VZqEvent* event = new VZqEvent(command);
    EXPECT_EQ(event->GetRecord().what, kZqCommand);
    EXPECT_EQ(uint32_t(event->GetRecord().message), uint32_t('CLOS'));
    EXPECT_EQ(event->GetRecord().modifiers, 3);
    EXPECT_FALSE(event->Execute());
    EXPECT_TRUE(event->Execute());   // an executed event answers true
    event->Release();
    command->Release();
}

TEST(EventQueueRules, WheelsCoalesceAndTheOldestInputGoesPast200)
{
    VZqEventQueue queue;
    Add(queue, FromToolbox(qov::kEventClassMouse, qov::kEventMouseWheelMoved));
    Add(queue, FromToolbox(qov::kEventClassMouse, qov::kEventMouseWheelMoved));
    Add(queue, Legacy(kZqDragAndDrop));
    EXPECT_EQ(Whats(queue), (std::vector<uint16_t>{kZqWheel, kZqDragAndDrop}));
    // While a repeating key waits, no other key joins.
    Add(queue, FromToolbox(qov::kEventClassKeyboard, qov::kEventRawKeyRepeat));
    Add(queue, FromToolbox(qov::kEventClassKeyboard, qov::kEventRawKeyDown));
    EXPECT_EQ(Whats(queue), (std::vector<uint16_t>{kZqWheel, kZqDragAndDrop, kZqAutoKey}));

    VZqEventQueue full;
    Add(full, Legacy(kZqUpdate));
    Add(full, Legacy(kZqMouseUp));
    for (int i = 0; i < 198; ++i)
        Add(full, Legacy(kZqCommand));
    Add(full, Legacy(kZqKeyDown));   // the 201st: the oldest mouse up goes
    EXPECT_EQ(full.GetCount(), 200u);
    EXPECT_EQ(Whats(full)[0], kZqUpdate);
    EXPECT_EQ(Whats(full)[1], kZqCommand);
    VZqEventQueue others;
    for (int i = 0; i < 201; ++i)
        Add(others, Legacy(kZqCommand));
    EXPECT_EQ(others.GetCount(), 201u);   // nothing droppable: the queue grows
}

TEST_F(Events, UpdatesComeBeforeMouseAndClosedWindowsLoseTheirFocusEvents)
{
    VZqScheduler::sInstance->CreateProcess(1, new TestProcess(1, [] {}), 1, -1);
    processinfo* record = VZqScheduler::sInstance->GetProcess(1);
    record->task->Release();   // the scheduler keeps it
    VZqEvent* down = FromToolbox(qov::kEventClassMouse, qov::kEventMouseDown);
    ProcessPostZqEvent(down, 1);
    down->Release();
    registry.dirty[1] = 65536;
    VZqEvent* first = getevent(1, true);
    EXPECT_EQ(first->GetClass(), kZqClassUpdate);
    first->Release();
    registry.dirty.clear();
    VZqEvent* second = getevent(1, true);
    EXPECT_EQ(second->GetClass(), kZqClassMouse);
    second->Release();
    // Looking without removing leaves the queue as it was; an empty queue with a dirty window answers an update.
    registry.dirty[1] = 65536;
    VZqEvent* look = getevent(1, false);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->GetClass(), kZqClassUpdate);
    look->Release();
    EXPECT_TRUE(record->eventQueue->IsEmpty());
    registry.dirty.clear();

    qov::VWindow* window = Window(1, qov::VRect(10, 40, 100, 100));
    VZqEvent* focus = VZqEvent::CreateFocusEvent(window);
    ProcessPostZqEvent(focus, 1);
    focus->Release();
    window->Close();
    EXPECT_EQ(getevent(1, true), nullptr);
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; });
}

TEST_F(Events, TargetsOfMouseEventsAndCommands)
{
    StartProcess(1, [] { qov::VTaskMgr::YieldNow(); });
    StartProcess(2, [] { qov::VTaskMgr::YieldNow(); });
    qov::VWindow* a = Window(1, qov::VRect(10, 40, 100, 100));
    qov::VWindow* b = Window(2, qov::VRect(300, 40, 100, 100));
    qov::VWindow* c = Window(2, qov::VRect(600, 40, 100, 100));
    // A mouse up over B while A holds the capture goes to A.
    registry.capture = a;
    VZqEvent* up = FromToolbox(qov::kEventClassMouse, qov::kEventMouseUp, 350, 80);
    EXPECT_EQ(GetWindowTargetForEvent(up), a);
    EXPECT_EQ(GetProcessTargetForEvent(up), 1);
    // Without capture, B registered for the mouse up while the mouse is over C: B, part 0.
    registry.capture = nullptr;
    registry.wantsUp = b;
    up->Release();
    up = FromToolbox(qov::kEventClassMouse, qov::kEventMouseUp, 650, 80);
    int16_t part = -1;
    EXPECT_EQ(GetWindowTargetForEvent(up, &part), b);
    EXPECT_EQ(part, 0);
    up->Release();
    VZqEvent* down = FromToolbox(qov::kEventClassMouse, qov::kEventMouseDown, 650, 80);
    EXPECT_EQ(GetWindowTargetForEvent(down, &part), c);
    EXPECT_EQ(part, 3);
    down->Release();

    // A drag goes to the window under it.
    auto* drag = new VDragAndDropEvent(320, 60);
    EXPECT_EQ(GetWindowTargetForEvent(drag), b);
    EXPECT_EQ(GetProcessTargetForEvent(drag), 2);
    EXPECT_EQ(drag->GetRecord().whereH, 320);
    drag->Release();

    // An editing command with no focus window goes nowhere; another goes to the front process.
    frontProcess = 2;
    PostZqCommand(-1, 'COPY', 0, 0);
    PostZqCommand(-1, 'QUIT', 0, 0);
    EXPECT_TRUE(VZqScheduler::sInstance->GetProcess(1)->eventQueue->IsEmpty());
    auto& queue = VZqScheduler::sInstance->GetProcess(2)->eventQueue->GetEvents();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(uint32_t(queue.front()->GetRecord().message), uint32_t('QUIT'));
    // With a focus window, the editing command goes to its process, addressed to it.
    registry.focus = a;
    PostZqCommand(-1, 'COPY', 0, 0);
    auto& first = VZqScheduler::sInstance->GetProcess(1)->eventQueue->GetEvents();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front()->GetCommand()->GetReference(), a->GetID());
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr && VZqScheduler::sInstance->GetProcess(2) == nullptr; });
}
