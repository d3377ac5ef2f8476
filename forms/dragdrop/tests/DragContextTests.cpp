// The drag context: what a drag event's method reads of the drag, installed on its process for
// the length of the event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "forms/dragdrop/VDragContext.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

std::atomic<int> sSeenElsewhere{-1};

void LookForADrag(VZqTask*, qov::IRefCountable*)
{
    sSeenElsewhere = VDragContext::GetCurrent() != nullptr ? 1 : 0;
}

qov::VRefPtr<qov::VEvent> MouseAt(qov::Real x, qov::Real y)
{
    qov::VRefPtr<qov::VEvent> event(new qov::VEvent(qov::kEventClassMouse, qov::kEventMouseDown),
                                    qov::VRefPtr<qov::VEvent>::AdoptTag{});
    event->fX = x;
    event->fY = y;
    event->fModifiers = qov::KM_SHIFT;
    return event;
}

TEST(DragContext, InstalledOnItsProcessForTheEventOnly)
{
    EXPECT_EQ(VDragContext::GetCurrent(), nullptr);
    qov::VScrap* scrap = qov::VScrap::GetPublicScrap();
    {
        StDragContextInstaller outer(*MouseAt(12.7, 30.2), scrap, 3, nullptr);
        VDragContext* drag = VDragContext::GetCurrent();
        ASSERT_EQ(drag, outer.GetContext());
        long h = 0, v = 0;
        drag->GetMouseLocation(&h, &v);
        EXPECT_EQ(h, 12);
        EXPECT_EQ(v, 30);
        EXPECT_EQ(drag->GetModifiers(), qov::KM_SHIFT);
        EXPECT_EQ(drag->GetScrap(), scrap);
        long column = 0, row = 0;
        drag->GetDropPosition(column, row);
        EXPECT_EQ(column, -1);
        EXPECT_EQ(row, -1);
        drag->SetDropPosition(2, 5);
        drag->GetDropPosition(column, row);
        EXPECT_EQ(column, 2);
        EXPECT_EQ(row, 5);
        EXPECT_EQ(drag->GetDragAndDropAction(), 3u);
        drag->SetDragAndDropAction(0);
        EXPECT_EQ(drag->GetDragAndDropAction(), 0u);
        EXPECT_FALSE(drag->GetCanOpenWindowOnDragOver());
        {
            // A drag event inside another: the inner drag while it runs, then the outer one again.
            StDragContextInstaller inner(*MouseAt(1, 1), nullptr, 1, nullptr);
            EXPECT_EQ(VDragContext::GetCurrent(), inner.GetContext());
            EXPECT_EQ(VDragContext::GetCurrent()->GetScrap(), nullptr);
        }
        EXPECT_EQ(VDragContext::GetCurrent(), outer.GetContext());

        // Another process has no drag in progress.
        sSeenElsewhere = -1;
        qov::VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&LookForADrag, 0, qov::VString("other"), 4,
                                                                       kZqTaskPreemptive | kZqTaskWaitForStart,
                                                                       nullptr, nullptr),
                                      qov::VRefPtr<VZqTask>::AdoptTag{});
        ASSERT_TRUE(process);
        for (int n = 0; n < 500 && !process->GetTask()->IsDead(); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(sSeenElsewhere.load(), 0);
    }
    EXPECT_EQ(VDragContext::GetCurrent(), nullptr);
}

}  // namespace
