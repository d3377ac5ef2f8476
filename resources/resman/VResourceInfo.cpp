// The name and modification time of a resource, and the legacy time stamps.
#include "resources/resman/VResourceInfo.h"

#include <ctime>

#include "platform/fundo/streams/VStream.h"

using namespace qov;

namespace {

// 1904-01-01T00:00:00Z in milliseconds since 1970.
constexpr sLONG8 kResEpoch1904Ms = -2'082'844'800'000LL;

// The local offset from UTC, in seconds, that applied at the given UTC instant.
sLONG8 ResLocalOffsetSeconds(sLONG8 inUTCSeconds)
{
    std::time_t t = std::time_t(inUTCSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    return sLONG8(local.tm_gmtoff);
}

}  // namespace

VResourceInfo::VResourceInfo(const VString* inName, const VTime& inTime) : fTime(inTime) { SetName(inName); }

VResourceInfo::VResourceInfo(bool inNow)
{
    if (inNow)
        fTime.FromSystemTime();
    else {
        fName = std::make_unique<VString>();
        fTime.FromMilliseconds(0);
    }
}

VResourceInfo::VResourceInfo(const VResourceInfo& inOther) : VObject(inOther), fTime(inOther.fTime)
{
    SetName(inOther.GetName());
}

VResourceInfo& VResourceInfo::operator=(const VResourceInfo& inOther)
{
    if (this != &inOther) {
        SetName(inOther.GetName());
        fTime = inOther.fTime;
    }
    return *this;
}

void VResourceInfo::SetName(const VString* inName)
{
    fName = inName ? std::make_unique<VString>(*inName) : nullptr;
}

VError VResourceInfo::WriteToStream(VStream* ioStream) const
{
    VError err = fName ? fName->WriteToStream(ioStream) : VString().WriteToStream(ioStream);
    if (err == VE_OK)
        err = fTime.WriteToStream(ioStream);
    return err;
}

VError VResourceInfo::ReadFromStream(VStream* ioStream)
{
    auto name = std::make_unique<VString>();
    VError err = name->ReadFromStream(ioStream);
    if (err == VE_OK)
        err = fTime.ReadFromStream(ioStream);
    if (err == VE_OK)
        fName = std::move(name);
    return err;
}

void VResourceInfo::ConvertTimeStampToVTime(sLONG inStamp, VTime& outTime, bool inLocal)
{
    sLONG8 origin = kResEpoch1904Ms;
    if (inLocal)
        origin -= ResLocalOffsetSeconds(origin / 1000) * 1000;
    outTime.FromMilliseconds(origin + sLONG8(inStamp) * 1000);
}

void VResourceInfo::ConvertVTimeToTimeStamp(const VTime& inTime, uLONG& outStamp)
{
    sLONG8 ms = inTime.GetMilliseconds() - kResEpoch1904Ms;
    sLONG8 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    outStamp = uLONG(uLONG8(seconds));
}

uLONG VResourceInfo::GetModificationTimeAsTimeStamp(const VResourceInfo* inInfo)
{
    VTime time;
    if (inInfo)
        time = inInfo->GetTime();
    else
        time.FromSystemTime();
    uLONG stamp = 0;
    ConvertVTimeToTimeStamp(time, stamp);
    return stamp;
}
