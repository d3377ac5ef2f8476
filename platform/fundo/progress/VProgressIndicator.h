// Progress of long operations: the indicator that working code feeds with nested sessions, the
// picture of its sessions that a window reads, the remote form of that picture, and the
// process-wide registry of indicators by UUID.
//
// "DistantSessionInfo" (the remote picture, a value bag):
//   attributes  "changes" (long: change mask, bits below), "stopped" (bool: the operation was asked
//               to stop), "current" (long: current level, 0 for none), "stamp" (long: change stamp)
//   elements    "level", one per open session, outermost first, each with "value" and "max"
//               (long8), "number" (long), "interruptible" (bool), "message" (text) and an optional
//               unique element "extra" (the level's extra attributes)
//   change bits 0x1 sessions begun or ended, 0x2 values, 0x4 messages, 0x8 extra attributes,
//               0x10 stop state
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VUUID.h"

namespace qov {

class VProgressIndicator;

// One session level: value and maximum (a maximum of -1 is indeterminate), a further number, whether
// it may be interrupted, its message and a bag of extra attributes the working code adds.
class VProgressIndicatorInfo {
public:
    sLONG8 fValue = 0;
    sLONG8 fMax = 0;
    sLONG fNumber = 0;
    bool fInterruptible = true;
    VString fMessage;

    // The extra attributes (a new reference), or null when the level has none.
    VValueBag* RetainExtraInfoBag() const { return RetainRefCountable(fExtra.Get()); }
    void SetExtraInfoBag(VValueBag* inBag) { fExtra = VRefPtr<VValueBag>(inBag); }
    bool SameAs(const VProgressIndicatorInfo& inOther) const;

private:
    VRefPtr<VValueBag> fExtra;
};

// A picture of an indicator's sessions at one moment.
class VProgressSessionInfo {
public:
    static constexpr sLONG kMaxShownLevels = 3;

    std::vector<VProgressIndicatorInfo> fLevels;   // outermost first
    sLONG fCurrentLevel = 0;                       // 1 to the number of levels, 0 for none
    uLONG fChangeStamp = 0;

    sLONG GetLevelCount() const { return sLONG(fLevels.size()); }
    const VProgressIndicatorInfo* GetCurrentLevelInfo() const
    {
        return fCurrentLevel > 0 && fCurrentLevel <= GetLevelCount() ? &fLevels[size_t(fCurrentLevel - 1)] : nullptr;
    }
};

// The picture of a remote indicator as it travels, with what changed since the last one sent.
class VRemoteProgressSessionInfo {
public:
    enum : uLONG { kLevelsChanged = 0x1, kValuesChanged = 0x2, kMessagesChanged = 0x4, kExtraChanged = 0x8,
                   kStopChanged = 0x10 };

    VProgressSessionInfo fInfo;
    uLONG fChangeMask = 0;
    bool fStopped = false;

    void LoadFromBag(const VValueBag& inBag);
    void SaveToBag(VValueBag& ioBag) const;
};

// What the registry asks when a remote indicator is announced under a UUID.
class IRemoteProgressCreator {
public:
    virtual ~IRemoteProgressCreator() = default;
    virtual VProgressIndicator* CreateRemoteProgress(const VValueBag& inBag, const VUUID& inUUID) = 0;
};

// The indicator. Sessions nest; the outermost one begun or ended is what a window follows. The
// session stamp changes each time the outermost session ends, so a watcher that kept the stamp of
// the session it opened for knows when that session is over. A stop request is set by whoever
// wants the operation stopped; an interruptible session then answers false to Progress.
class VProgressIndicator : public VObject, public IRefCountable {
public:
    VProgressIndicator();
    explicit VProgressIndicator(const VUUID& inUUID);

    const VUUID& GetUUID() const { return fUUID; }
    VString GetTitle() const;
    virtual void SetTitle(const VString& inTitle);
    void SetCanInterrupt(bool inCan) { fCanInterrupt = inCan; }
    bool CanInterrupt() const { return fCanInterrupt; }
    // An unmanaged indicator is never shown by a progress manager.
    void SetManaged(bool inManaged) { fManaged = inManaged; }
    bool IsManaged() const { return fManaged; }

    // --- The working code
    void BeginSession(sLONG8 inMax, const VString& inMessage = VString(), bool inInterruptible = true);
    void EndSession();
    // False when the operation was asked to stop and the current session may be interrupted.
    bool Progress(sLONG8 inValue);
    bool Increment(sLONG8 inStep = 1);
    void SetMessage(const VString& inMessage);
    void SetExtraInfoBag(VValueBag* inBag);
    bool IsInterrupted() const;

    // --- Watchers
    sLONG GetSessionStamp() const { return fSessionStamp.load(); }
    sLONG GetStopRequest() const { return fStopRequest.load(); }
    void SetStopRequest(sLONG inValue) { fStopRequest.exchange(inValue); }
    // False when no session is open.
    bool GetProgressInfo(VProgressSessionInfo& outInfo) const;
    // The picture sent to a remote watcher: everything, with the given change mask.
    void GetRemoteInfo(VRemoteProgressSessionInfo& outInfo, uLONG inChangeMask) const;
    // Follows a remote indicator: levels, values and messages as received. Reaching a first level
    // begins the outermost session (DoBeginSession(1)); losing every level ends it.
    void UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& inInfo);

protected:
    ~VProgressIndicator() override = default;
    // Called once a session is begun (level 1 is the outermost) and once it has ended, outside the
    // indicator's lock.
    virtual void DoBeginSession(sLONG inLevel) {}
    virtual void DoEndSession(sLONG inLevel) {}

private:
    VUUID fUUID;
    mutable std::mutex fLock;
    VString fTitle;
    std::vector<VProgressIndicatorInfo> fLevels;
    uLONG fChangeStamp = 0;
    bool fCanInterrupt = true;
    bool fManaged = true;
    std::atomic<sLONG> fSessionStamp{1};
    std::atomic<sLONG> fStopRequest{0};
};

// The registry of indicators by UUID: an indicator registered is kept (retained) until it is
// unregistered, so that messages about it find it.
class VProgressManager {
public:
    static void Register(VProgressIndicator* inIndicator);
    static void Unregister(const VUUID& inUUID);
    // A new reference, or null.
    static VProgressIndicator* RetainProgress(const VUUID& inUUID);

    static void SetRemoteProgressCreator(IRemoteProgressCreator* inCreator);
    static IRemoteProgressCreator* GetRemoteProgressCreator();
};

}  // namespace qov
