// A resource changed by one process reaches the listener in the process that registered it, at
// that process's next delivery, and a process that ends takes its listeners along.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/processes/ZqResourceNotifications.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/VResListeners.h"

using namespace qov;

namespace {

struct Delivery {
    int32_t fProcess;
    OsType fType;
    sLONG fID;
    sWORD fAction;
};

std::mutex sDeliveriesLock;
std::vector<Delivery> sDeliveries;

void OnTextChanged(OsType inType, sLONG inID, sWORD inAction)
{
    std::lock_guard<std::mutex> lock(sDeliveriesLock);
    sDeliveries.push_back({processid(), inType, inID, inAction});
}

std::vector<Delivery> TakeDeliveries()
{
    std::lock_guard<std::mutex> lock(sDeliveriesLock);
    return std::exchange(sDeliveries, {});
}

// Steps a test process goes through on the test's word.
std::atomic<int> sStep{0};
std::atomic<int> sListenerDone{0};

void WaitForStep(int inStep)
{
    while (sStep.load() < inStep)
        VTask::Sleep(1);
}

// Listens to 'TEXT', then delivers what is queued when told to, and ends at step 3.
void Listen(VZqTask*, IRefCountable*)
{
    AddListener('TEXT', &OnTextChanged);
    sListenerDone = 1;
    WaitForStep(2);
    CheckResMessages();
    sListenerDone = 2;
    WaitForStep(3);
}

// A structure with its resource container, on a temporary file.
struct Structure {
    std::string fFolder;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;

    Structure()
    {
        char pattern[] = "/tmp/zq-resnotify-XXXXXX";
        fFolder = mkdtemp(pattern);
        VFile* file = new VFile(VString((fFolder + "/s.zqs").c_str()), FPS_POSIX);
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->CreateBase(*file, 0, nullptr, nullptr, &err);
        if (base) {
            base->Close();
            base->Release();
            fContainer = fManager.OpenDBZq(file, nullptr, false);
        }
        engine->Release();
        file->Release();
    }
    ~Structure()
    {
        if (fContainer)
            fContainer->Close(true);
        std::filesystem::remove_all(fFolder);
    }
};

TEST(ResourceNotifications, AChangeReachesTheListenersProcessAtItsNextDelivery)
{
    InstallZqResourceNotifications();
    sStep = 0;
    sListenerDone = 0;
    TakeDeliveries();
    Structure structure;
    ASSERT_TRUE(structure.fContainer);
    const size_t listenersBefore = CountResListeners();

    VRefPtr<VZqTask> listener(VZqTaskManager::Get()->CreateTask(&Listen, 0, VString("listener"), 4,
                                                               kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr),
                              VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(listener);
    while (sListenerDone.load() < 1)
        VTask::Sleep(1);
    EXPECT_EQ(listenersBefore + 1, CountResListeners());

    // Changed from the main task: queued in the listener's process, delivered by nobody else.
    ASSERT_EQ(kResOK, structure.fContainer->AddResData("abc", 3, 'TEXT', 128, nullptr, nullptr, true));
    ASSERT_EQ(kResOK, structure.fContainer->AddResData("abc", 3, 'PICT', 128, nullptr, nullptr, true));   // not listened to
    ASSERT_EQ(kResOK, structure.fContainer->RemoveResource('TEXT', 128));
    EXPECT_EQ(2u, listener->CountResourceNotifications());
    CheckResMessages();   // the main task's own delivery: nothing of the listener's
    EXPECT_TRUE(TakeDeliveries().empty());

    sStep = 2;
    while (sListenerDone.load() < 2)
        VTask::Sleep(1);
    std::vector<Delivery> got = TakeDeliveries();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(listener->GetNumber(), got[0].fProcess);
    EXPECT_EQ(OsType('TEXT'), got[0].fType);
    EXPECT_EQ(128, got[0].fID);
    EXPECT_EQ(kResChangeAdded, got[0].fAction);
    EXPECT_EQ(listener->GetNumber(), got[1].fProcess);
    EXPECT_EQ(kResChangeRemoved, got[1].fAction);

    // A change queued just before the process ends goes with it, and so does its listener.
    ASSERT_EQ(kResOK, structure.fContainer->AddResData("x", 1, 'TEXT', 129, nullptr, nullptr, true));
    EXPECT_EQ(1u, listener->CountResourceNotifications());
    sStep = 3;
    listener->GetTask()->WaitForDeath(-1);
    EXPECT_EQ(0u, listener->CountResourceNotifications());
    EXPECT_EQ(listenersBefore, CountResListeners());
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST(ResourceNotifications, TheMainTaskDeliversItsOwn)
{
    InstallZqResourceNotifications();
    Structure structure;
    ASSERT_TRUE(structure.fContainer);
    ASSERT_EQ(0, processid());
    AddListener('TEXT', &OnTextChanged);
    ASSERT_EQ(kResOK, structure.fContainer->AddResData("abc", 3, 'TEXT', 7, nullptr, nullptr, true));
    EXPECT_TRUE(TakeDeliveries().empty());   // queued, not called at once
    CheckResMessages();
    std::vector<Delivery> got = TakeDeliveries();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(0, got[0].fProcess);
    EXPECT_EQ(7, got[0].fID);
    DelListener('TEXT', &OnTextChanged);
}

}  // namespace
