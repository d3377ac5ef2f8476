// Shared pieces of the resource manager tests: temporary structure files, a recording process host.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/VResListeners.h"

namespace restest {

using namespace qov;

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zq-resman-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(fPath); }
    std::string File(const std::string& inName) const { return fPath + "/" + inName; }

private:
    std::string fPath;
};

// A file object, released at the end of the scope.
struct FileRef {
    VFile* f;
    explicit FileRef(const std::string& inPath) : f(new VFile(VString(inPath.c_str()), FPS_POSIX)) {}
    ~FileRef() { f->Release(); }
    FileRef(const FileRef&) = delete;
    FileRef& operator=(const FileRef&) = delete;
};

// A new, empty structure file.
inline void MakeStructure(const std::string& inPath)
{
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    VError err = VE_OK;
    FileRef file(inPath);
    CDBZqBase* base = manager->CreateBase(*file.f, 0, nullptr, nullptr, &err);
    ASSERT_TRUE(base);
    base->Close();
    base->Release();
    manager->Release();
}

// Processes numbered by the test, queues per process, alerts and exits recorded.
class RecordingHost : public IResProcessHost {
public:
    RecordingHost() { fPrevious = SetResProcessHost(this); }
    ~RecordingHost() override { SetResProcessHost(fPrevious == this ? nullptr : fPrevious); }

    sLONG CurrentProcessNumber() override { return fCurrent; }
    bool PostResourceNotification(sLONG inProcess, ResChangedProc inCallback, OsType inType, sLONG inID,
                                  sWORD inAction) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fQueues[inProcess].AddMessage(inCallback, inType, inID, inAction);
        return true;
    }
    void ExecuteResourceNotifications() override
    {
        VResMessageArray pending;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            pending = std::move(fQueues[fCurrent]);
            fQueues.erase(fCurrent);
        }
        pending.CheckMessages();
    }
    void ForgetProcess(sLONG inProcess) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fQueues.erase(inProcess);
    }
    void Alert(const VString& inMessage) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fAlerts.push_back(inMessage.ToUTF8());
    }
    bool DisplayErrorDialog() override { return !fPendingError; }
    void ExitProgram(int inStatus) override { fExitStatus = inStatus; }

    sLONG fCurrent = 1;
    bool fPendingError = false;
    int fExitStatus = -1;
    std::vector<std::string> fAlerts;
    std::map<sLONG, VResMessageArray> fQueues;

private:
    std::mutex fMutex;
    IResProcessHost* fPrevious;
};

inline std::string HandleBytes(Handle inData)
{
    return inData ? std::string(*inData, size_t(GetHandleSize(inData))) : std::string("<null>");
}

}  // namespace restest
