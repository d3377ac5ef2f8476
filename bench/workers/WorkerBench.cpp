// 100,000 messages posted to one worker whose method is an empty project method: messages per
// second, from the first post to the last message run.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/database/VZqDatabase_application.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

long sRun = 0;

int16_t CountingExecutor(VZqWorkerMessage& message)
{
    ++sRun;
    return VZqDatabase_application::ExecuteWorkerMessage(message);
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 100000;
    VZqDatabase_application* database = VZqDatabase_application::CreateWithoutStructure();
    VZqDatabase_application::SetApplicationDatabase(database);
    database->GetLanguageRoot()->AddProjectMethod(VString("Empty"), {});
    VZqWorkerMessage::SetExecutor(&CountingExecutor);
    VZqTaskManager::Get()->SetProcessEndHandler(&VZqDatabase_application::ProcessWillEnd);
    VZqWorker* worker = VZqTaskManager::Get()->RetainWorkerOrCreatePersistent(VString("bench"), VString("Empty"));

    const VString method("Empty");
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; n < count; ++n) {
        VZqWorkerMessage* message = VZqWorkerMessage::CreateProjectMethodMessage(method, nullptr, false);
        worker->PostMessage(message);
        message->Release();
        if (n == 0)
            worker->CreateTaskIfNecessary();
    }
    while (sRun < count)
        VTask::Sleep(1);   // the worker's process runs meanwhile
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    VZqTaskManager::Get()->KillPublicWorker(worker);
    worker->Release();
    while (VZqTaskManager::Get()->HasActiveTasks())
        VTask::Sleep(1);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
    std::printf("%.0f\n", double(count) / seconds);
    return 0;
}
