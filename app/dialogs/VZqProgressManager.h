// The progress windows: the manager that notices indicators whose outermost session begins and
// opens a window for each one still running, the delegate that keeps a window in step with its
// indicator, and the copies of a server's indicators rebuilt from its "progress_message" bags.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/VZqProgressIndicator.h"

class VZqDatabase;
class VZqProgressIndicatorDelegate;

class VZqProgressManager : public qov::VObject, public qov::IRemoteProgressCreator {
public:
    static constexpr uint32_t kDelayMs = 3000;
    static constexpr int32_t kStopRequest = 93;

    // --- The one manager: made with the timer process, destroyed at quit.
    static void Init();
    static void DeInit();
    static bool Exists();
    static VZqProgressManager* Get() { return sProgressManager; }
    // No new registration is taken, and the lists are emptied (windows stay as they are).
    static void Disable();
    // The timer process's periodic work; the clock in milliseconds.
    static void Idle();
    static void Idle(uint32_t inNowMs);
    // Empties the lists and closes every progress window.
    static void Cleanup();
    // A server's "progress_message" bag for the open database: creates, follows and relays the stop
    // of the local copy of a server-side indicator.
    static void HandleRemoteMessage(const qov::VValueBag& inMessage);
    // Follows the database's "progress_message" mail on the calling task (made when missing); the
    // second stops following it.
    static void ConnectSignals(VZqDatabase* inDatabase);
    static void DisconnectSignals(VZqDatabase* inDatabase);

    // Whether the user of the process that began the session is an administrator (asked when a
    // window is made); without an answerer everybody is.
    static void SetAdministratorCheck(std::function<bool(int32_t inProcess)> inCheck);

    // --- Registrations (any task)
    static void RegisterProgressIndicator(VZqProgressIndicator* inIndicator);

    // --- The windows (timer process)
    size_t GetDialogCount() const;
    VZqDialog* GetDialog(size_t inIndex) const;   // not retained; null for an emptied entry
    size_t GetPendingCount() const;
    size_t GetWaitingCount() const { return fWaiting.size(); }
    void _UnregisterVZqDialog(VZqDialog* inDialog);
    // Opens the window of an indicator whose session still has that stamp.
    void _CreateGUI(VZqProgressIndicator* inIndicator, qov::sLONG inStamp);
    // Where a window goes: the placement of its options, moved off the other progress windows.
    void GetBestDialogPos(VZqDialog* inDialog, int16_t& outH, int16_t& outV, uint32_t inOptions) const;

    // Server copies are built from the messages, never from this interface.
    qov::VProgressIndicator* CreateRemoteProgress(const qov::VValueBag&, const qov::VUUID&) override { return nullptr; }

private:
    struct _VRegisteredProgressInfo {
        qov::VRefPtr<VZqProgressIndicator> fIndicator;
        qov::sLONG fStamp = 0;
        uint32_t fTime = 0;
    };

    VZqProgressManager();
    ~VZqProgressManager() override;
    void _Register(VZqProgressIndicator* inIndicator);
    void _Idle(uint32_t inNowMs);
    void _UpdateDialogs();
    void _Cleanup();

    static VZqProgressManager* sProgressManager;

    mutable std::mutex fLock;   // the pending list and the enabled flag
    std::list<_VRegisteredProgressInfo> fPending;
    std::list<_VRegisteredProgressInfo> fWaiting;
    std::vector<VZqDialog*> fDialogs;   // retained; an entry may be emptied during a walk
    bool fEnabled = true;
};

// Keeps a progress window in step with its indicator.
class VZqProgressIndicatorDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    VZqProgressIndicatorDelegate(VZqProgressIndicator* inIndicator, qov::sLONG inStamp);
    ~VZqProgressIndicatorDelegate() override;

    VZqProgressIndicator* GetIndicator() const { return fIndicator.Get(); }
    qov::sLONG GetSessionStamp() const { return fSessionStamp; }

    void DoDialogLoaded(VZqDialog* inDialog) override;
    void DoDialogWillShow(VZqDialog* inDialog) override;
    void DoDialogClosed(VZqDialog* inDialog) override;
    void DoDialogDestroyed(VZqDialog* inDialog) override;
    void DoDialogTimer(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

    // Brings the window's variables and thermometers up to the indicator's session.
    void _UpdateVals(VZqDialog* inDialog);

private:
    struct Level {
        VFormObject_ThermoRuler* fThermometer = nullptr;
    };
    void _UpdateStopButton(VZqDialog* inDialog, bool inShow);
    void _UpdateVal(VZqDialog* inDialog, qov::sLONG inLevel, const qov::VProgressIndicatorInfo& inInfo);

    int32_t fType;
    qov::VRefPtr<VZqProgressIndicator> fIndicator;
    qov::VProgressSessionInfo fLastShown;
    bool fShownOnce = false;
    qov::sLONG fSessionStamp;
    bool fOutsideCall;
    bool fAdministrator;
    Level fLevels[3];
};
