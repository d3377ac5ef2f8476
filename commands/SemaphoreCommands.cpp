// The semaphore commands: names a process sets for itself, in the semaphore list of its database
// (shared by the processes of the database family), cleared by the process that set them or when
// it ends.
#include <chrono>
#include <thread>

#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqSemaphoreList.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "platform/fundo/strings/VString.h"

namespace {

// The list of the process's database, none for a root that has none.
VZqSemaphoreList* SemaphoreList(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    VDBLanguageRoot* root = context != nullptr ? context->GetRoot() : nullptr;
    return root != nullptr ? root->GetSemaphoreList() : nullptr;
}

// The process number the semaphores are set under: the context's process, else the current
// task's, else 0.
int32_t SemaphoreOwner(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    VZqTask* task = context != nullptr ? context->GetZqTask() : nullptr;
    if (task == nullptr)
        task = GetCurrentZqTask();
    return task != nullptr ? task->GetNumber() : 0;
}

}  // namespace

// Set Semaphore(name {; ticks}): true when the semaphore was already set (by anyone), which leaves
// it as it was. With a number of ticks, waits that long (1/60 s each) for it to become free.
void do_semaphore(runtimezqLink& link)
{
    qov::VString name;
    GetStringParam(link, 1, name);
    int32_t ticks = 0;
    GetLongOptParam(link, 2, ticks);
    VZqSemaphoreList* list = SemaphoreList(link);
    if (list == nullptr) {
        returnBool(link, false);
        return;
    }
    const int32_t owner = SemaphoreOwner(link);
    bool wasSet = list->Set(name, owner);
    VDBLanguageContext* context = link.GetContext();
    for (int32_t waited = 0; wasSet && waited < ticks && !context->IsAborting(); ++waited) {
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        context->CheckTaskThingsToDo();
        wasSet = list->Set(name, owner);
    }
    returnBool(link, wasSet);
}
ZQ_COMMAND(do_semaphore, kSafe);

// Clear Semaphore(name): only the process that set it clears it.
void do_clearsem(runtimezqLink& link)
{
    qov::VString name;
    GetStringParam(link, 1, name);
    if (VZqSemaphoreList* list = SemaphoreList(link))
        list->Clear(name, SemaphoreOwner(link));
}
ZQ_COMMAND(do_clearsem, kSafe);

// Is Semaphore Set(name)
void do_CheckSema(runtimezqLink& link)
{
    qov::VString name;
    GetStringParam(link, 1, name);
    VZqSemaphoreList* list = SemaphoreList(link);
    returnBool(link, list != nullptr && list->IsSet(name));
}
ZQ_COMMAND(do_CheckSema, kSafe);
