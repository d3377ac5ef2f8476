// The processes JSON array.
#include "app/processes/ZqProcessesJSON.h"

#include <map>

#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

namespace {

// The type shown for a task that is no language process, by the kind the engine and servers give it.
int32_t TypeOfOtherTask(const VTask& task)
{
    static const std::map<OsType, int32_t> kTypes = {
            {'WKPL', -41}, {'WKPS', -42}, {'SNET', -43}, {'SNSM', -44}, {'DBZI', -45}, {'DBZF', -46},
            {'DBZG', -47}, {'DBZU', -48}, {'DBZC', -49}, {'DBZM', -50}, {'DBZL', -51}, {'SQLS', -52},
            {'SQLN', -53}, {'SQLL', -54}, {'HTTP', -55}, {'HTLS', -56}, {'LOGG', -57}, {'HTLF', -58}};
    const auto found = kTypes.find(task.GetKind());
    if (found != kTypes.end())
        return found->second;
    return task.IsMain() ? -39 : -40;
}

}  // namespace

VJSONArray* CreateProcessesJSONArray()
{
    auto* array = new VJSONArray;
    std::vector<VRefPtr<VTask>> tasks;
    VTaskMgr::GetTasks(tasks);
    for (const auto& task : tasks) {
        VRefPtr<VJSONObject> object(new VJSONObject, VRefPtr<VJSONObject>::AdoptTag{});
        VString name = task->GetName();
        if (task->IsMain() && name.IsEmpty())
            name = VString("Main");
        object->SetProperty(VString("name"), VJSONValue(name));
        object->SetProperty(VString("sessionID"), VJSONValue(VString()));
        VRefPtr<VZqTask> process(task->GetKind() == 'zqut' ? GetZqTask(task->GetRefNum()) : nullptr,
                                 VRefPtr<VZqTask>::AdoptTag{});
        if (process && process->GetTask() != task.Get())
            process = VRefPtr<VZqTask>();
        object->SetProperty(VString("number"), VJSONValue(Real(process ? process->GetNumber() : 0)));
        object->SetProperty(VString("ID"), VJSONValue(Real(process ? process->GetUniqueID() : 0)));
        object->SetProperty(VString("visible"), VJSONValue::MakeBool(process && !process->IsHidden()));
        object->SetProperty(VString("systemID"), VJSONValue(VString(std::to_string(task->GetSystemID()))));
        object->SetProperty(VString("type"), VJSONValue(Real(process ? process->GetType() : TypeOfOtherTask(*task))));
        object->SetProperty(VString("state"), VJSONValue(Real(TaskUserStateToZqProcessState(task->GetUserState()))));
        object->SetProperty(VString("cpuUsage"), VJSONValue(task->GetCPUUsage()));
        Real user = 0, system = 0;
        task->GetCPUTimes(user, system);
        object->SetProperty(VString("cpuTime"), VJSONValue(user + system));
        object->SetProperty(VString("preemptive"), VJSONValue::MakeBool(task->IsPreemptive()));
        array->Push(VJSONValue(object.Get()));
    }
    return array;
}
