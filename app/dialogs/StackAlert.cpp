// The stack left to a process and the stack-full alert.
#include "app/dialogs/StackAlert.h"

#include "app/processes/ZqProcessHelpers.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

constexpr int16_t kStackFull = -9996;

qov::VTaskDataKey SmallestFreeStackKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

}  // namespace

int64_t freestack()
{
    const int64_t free = qov::VTask::GetCurrentFreeStackSize();
    // Kept in the task's data slot itself: a number, not a pointer to anything.
    const int64_t smallest = GetSmallestFreeStack();
    if (smallest < 0 || free < smallest)
        qov::VTask::SetCurrentData(SmallestFreeStackKey(), reinterpret_cast<void*>(intptr_t(free + 1)));
    return free;
}

int64_t GetSmallestFreeStack()
{
    return int64_t(reinterpret_cast<intptr_t>(qov::VTask::GetCurrentData(SmallestFreeStackKey()))) - 1;
}

void AlertStack()
{
    if (!qov::VTask::IsCurrentDying()) {
        // The alert is the main task's to show: a process with no stack left shows nothing itself.
        auto* alert = new VAlertStackMessage();
        alert->PostTo(qov::VTask::GetMain());
        alert->Release();
    }
    if (VDBLanguageContext* context = VDBLanguageContext::GetCurrent(); context != nullptr)
        context->SetError(kStackFull);
    erreure = kStackFull;
}
