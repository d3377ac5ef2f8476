// Progress indicators, their session pictures, the remote form and the registry by UUID.
#include "platform/fundo/progress/VProgressIndicator.h"

#include <cstring>

namespace qov {

bool VProgressIndicatorInfo::SameAs(const VProgressIndicatorInfo& inOther) const
{
    return fValue == inOther.fValue && fMax == inOther.fMax && fNumber == inOther.fNumber &&
           fInterruptible == inOther.fInterruptible && fMessage.EqualToStringRaw(inOther.fMessage) &&
           fExtra.Get() == inOther.fExtra.Get();
}

// --- Remote pictures

void VRemoteProgressSessionInfo::LoadFromBag(const VValueBag& inBag)
{
    *this = VRemoteProgressSessionInfo();
    sLONG mask = 0, current = 0, stamp = 0;
    inBag.GetLong("changes", mask);
    inBag.GetLong("current", current);
    inBag.GetLong("stamp", stamp);
    inBag.GetBool("stopped", fStopped);
    fChangeMask = uLONG(mask);
    fInfo.fChangeStamp = uLONG(stamp);
    const VIndex count = inBag.GetElementsCount("level");
    for (VIndex i = 1; i <= count; ++i) {
        const VValueBag* level = inBag.GetNthElement("level", i);
        if (level == nullptr)
            continue;
        VProgressIndicatorInfo info;
        level->GetLong8("value", info.fValue);
        level->GetLong8("max", info.fMax);
        level->GetLong("number", info.fNumber);
        level->GetBool("interruptible", info.fInterruptible);
        level->GetString("message", info.fMessage);
        if (const VValueBag* extra = level->GetUniqueElement("extra")) {
            VRefPtr<VValueBag> copy(extra->Clone(), VRefPtr<VValueBag>::AdoptTag{});
            info.SetExtraInfoBag(copy.Get());
        }
        fInfo.fLevels.push_back(info);
    }
    // A current level must name one of the levels received.
    fInfo.fCurrentLevel = current >= 0 && current <= fInfo.GetLevelCount() ? current : fInfo.GetLevelCount();
}

void VRemoteProgressSessionInfo::SaveToBag(VValueBag& ioBag) const
{
    ioBag.SetLong("changes", sLONG(fChangeMask));
    ioBag.SetLong("current", fInfo.fCurrentLevel);
    ioBag.SetLong("stamp", sLONG(fInfo.fChangeStamp));
    ioBag.SetBool("stopped", fStopped);
    for (const VProgressIndicatorInfo& info : fInfo.fLevels) {
        VRefPtr<VValueBag> level(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        level->SetLong8("value", info.fValue);
        level->SetLong8("max", info.fMax);
        level->SetLong("number", info.fNumber);
        level->SetBool("interruptible", info.fInterruptible);
        level->SetString("message", info.fMessage);
        VRefPtr<VValueBag> extra(info.RetainExtraInfoBag(), VRefPtr<VValueBag>::AdoptTag{});
        if (extra) {
            VRefPtr<VValueBag> copy(extra->Clone(), VRefPtr<VValueBag>::AdoptTag{});
            level->AddElement("extra", copy.Get());
        }
        ioBag.AddElement("level", level.Get());
    }
}

// --- The indicator

VProgressIndicator::VProgressIndicator() : fUUID(true) {}

VProgressIndicator::VProgressIndicator(const VUUID& inUUID) : fUUID(inUUID) {}

VString VProgressIndicator::GetTitle() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fTitle;
}

void VProgressIndicator::SetTitle(const VString& inTitle)
{
    std::lock_guard<std::mutex> guard(fLock);
    fTitle = inTitle;
}

void VProgressIndicator::BeginSession(sLONG8 inMax, const VString& inMessage, bool inInterruptible)
{
    sLONG level = 0;
    {
        std::lock_guard<std::mutex> guard(fLock);
        VProgressIndicatorInfo info;
        info.fMax = inMax;
        info.fMessage = inMessage;
        info.fInterruptible = inInterruptible && fCanInterrupt;
        fLevels.push_back(info);
        level = sLONG(fLevels.size());
        ++fChangeStamp;
    }
    DoBeginSession(level);
}

void VProgressIndicator::EndSession()
{
    sLONG level = 0;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fLevels.empty())
            return;
        level = sLONG(fLevels.size());
        fLevels.pop_back();
        ++fChangeStamp;
        if (fLevels.empty()) {
            // The outermost session is over: a new one starts clean.
            fSessionStamp.fetch_add(1);
            fStopRequest.exchange(0);
        }
    }
    DoEndSession(level);
}

bool VProgressIndicator::Progress(sLONG8 inValue)
{
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fLevels.empty() && fLevels.back().fValue != inValue) {
            fLevels.back().fValue = inValue;
            ++fChangeStamp;
        }
    }
    return !IsInterrupted();
}

bool VProgressIndicator::Increment(sLONG8 inStep)
{
    sLONG8 value = 0;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fLevels.empty())
            value = fLevels.back().fValue + inStep;
    }
    return Progress(value);
}

void VProgressIndicator::SetMessage(const VString& inMessage)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (!fLevels.empty()) {
        fLevels.back().fMessage = inMessage;
        ++fChangeStamp;
    }
}

void VProgressIndicator::SetExtraInfoBag(VValueBag* inBag)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (!fLevels.empty()) {
        fLevels.back().SetExtraInfoBag(inBag);
        ++fChangeStamp;
    }
}

bool VProgressIndicator::IsInterrupted() const
{
    if (fStopRequest.load() == 0)
        return false;
    std::lock_guard<std::mutex> guard(fLock);
    return !fLevels.empty() && fLevels.back().fInterruptible;
}

bool VProgressIndicator::GetProgressInfo(VProgressSessionInfo& outInfo) const
{
    std::lock_guard<std::mutex> guard(fLock);
    if (fLevels.empty())
        return false;
    outInfo.fLevels = fLevels;
    outInfo.fCurrentLevel = sLONG(fLevels.size());
    outInfo.fChangeStamp = fChangeStamp;
    return true;
}

void VProgressIndicator::GetRemoteInfo(VRemoteProgressSessionInfo& outInfo, uLONG inChangeMask) const
{
    std::lock_guard<std::mutex> guard(fLock);
    outInfo.fInfo.fLevels = fLevels;
    outInfo.fInfo.fCurrentLevel = sLONG(fLevels.size());
    outInfo.fInfo.fChangeStamp = fChangeStamp;
    outInfo.fChangeMask = inChangeMask;
    outInfo.fStopped = fStopRequest.load() != 0;
}

void VProgressIndicator::UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& inInfo)
{
    bool began = false, ended = false;
    {
        std::lock_guard<std::mutex> guard(fLock);
        const bool wasOpen = !fLevels.empty();
        fLevels = inInfo.fInfo.fLevels;
        ++fChangeStamp;
        began = !wasOpen && !fLevels.empty();
        ended = wasOpen && fLevels.empty();
        if (ended) {
            fSessionStamp.fetch_add(1);
            fStopRequest.exchange(0);
        }
    }
    if (began)
        DoBeginSession(1);
    if (ended)
        DoEndSession(1);
}

// --- The registry

namespace {

struct ProgressRegistry {
    std::mutex fLock;
    std::map<VUUID, VRefPtr<VProgressIndicator>, bool (*)(const VUUID&, const VUUID&)> fIndicators{
        [](const VUUID& a, const VUUID& b) { return std::memcmp(a.GetBytes(), b.GetBytes(), VUUID::kSize) < 0; }};
    IRemoteProgressCreator* fCreator = nullptr;
};

ProgressRegistry& GetProgressRegistry()
{
    static ProgressRegistry* registry = new ProgressRegistry;   // lives until the process ends
    return *registry;
}

}  // namespace

void VProgressManager::Register(VProgressIndicator* inIndicator)
{
    if (inIndicator == nullptr)
        return;
    ProgressRegistry& registry = GetProgressRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    registry.fIndicators[inIndicator->GetUUID()] = VRefPtr<VProgressIndicator>(inIndicator);
}

void VProgressManager::Unregister(const VUUID& inUUID)
{
    VRefPtr<VProgressIndicator> gone;   // released outside the lock
    ProgressRegistry& registry = GetProgressRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    auto found = registry.fIndicators.find(inUUID);
    if (found != registry.fIndicators.end()) {
        gone = std::move(found->second);
        registry.fIndicators.erase(found);
    }
}

VProgressIndicator* VProgressManager::RetainProgress(const VUUID& inUUID)
{
    ProgressRegistry& registry = GetProgressRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    auto found = registry.fIndicators.find(inUUID);
    return found != registry.fIndicators.end() ? RetainRefCountable(found->second.Get()) : nullptr;
}

void VProgressManager::SetRemoteProgressCreator(IRemoteProgressCreator* inCreator)
{
    ProgressRegistry& registry = GetProgressRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    registry.fCreator = inCreator;
}

IRemoteProgressCreator* VProgressManager::GetRemoteProgressCreator()
{
    ProgressRegistry& registry = GetProgressRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    return registry.fCreator;
}

}  // namespace qov
