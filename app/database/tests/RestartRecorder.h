// A stand-in for the application that records the restarts asked of it.
#pragma once

#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/tasks/VZqControllerTask.h"

// Records the restarts asked for (the parameters of each).
class RestartRecorder : public IZqControllerHost {
public:
    bool IsApplicationRunning() const override { return true; }
    bool IsQuitting() const override { return false; }
    bool GetServerUserUUID(qov::VUUID&) const override { return false; }
    int64_t GetServerTimeDelta() const override { return 0; }
    qov::IRefCountable* CloneStartupParametersForRestart() override { return nullptr; }
    void ShowServerShutdownProgress(const qov::VTime&, int32_t, const qov::VString&) override {}
    void TerminateServerShutdownProgress() override {}
    void SignalServerShutdown(const qov::VValueBag&, qov::IRefCountable*, bool*) override {}
    void RestartAsynchronously(qov::IRefCountable* inParameters) override
    {
        fRestarts.push_back(qov::VRefPtr<VDatabaseStartupParameters>(static_cast<VDatabaseStartupParameters*>(inParameters)));
    }
    void GetLocalizedString(const char*, qov::VString&) const override {}
    void FormatTime(const qov::VTime&, qov::VString&) const override {}

    std::vector<qov::VRefPtr<VDatabaseStartupParameters>> fRestarts;
};
