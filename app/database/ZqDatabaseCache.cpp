// The database cache asked for at opening.
#include "app/database/ZqDatabaseCache.h"

#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

constexpr uLONG8 kMegabyte = 1048576;

// A size in megabytes as bytes: negative counts as 0, above 4,095 as the largest 32-bit size.
uLONG MegabytesToCacheBytes(sLONG inMegabytes)
{
    if (inMegabytes <= 0)
        return 0;
    if (inMegabytes > 4095)
        return 0xFFFFFFFF;
    return uLONG(uLONG8(inMegabytes) * kMegabyte);
}

}  // namespace

ZqDatabaseCacheRequest ComputeDatabaseCacheRequest(const VPreferences& inSettings, const ZqBestCacheSizeFunction& inBest)
{
    ZqDatabaseCacheRequest request;
    const bool adaptive = inSettings.GetValue(SettingsCacheDBZq::adaptative);
    const sLONG fixed = inSettings.GetValue(SettingsCacheDBZq::size_fixed);
    const sLONG minimum = inSettings.GetValue(SettingsCacheDBZq::size_minimum);
    request.fExpected = MegabytesToCacheBytes(adaptive ? minimum : fixed);
    if (adaptive && inBest) {
        request.fAsked = inBest(sLONG8(inSettings.GetValue(SettingsCacheDBZq::size_maximum)) * sLONG8(kMegabyte),
                                sLONG8(minimum) * sLONG8(kMegabyte),
                                sLONG8(inSettings.GetValue(SettingsCacheDBZq::size_reserved)) * sLONG8(kMegabyte),
                                inSettings.GetValue(SettingsCacheDBZq::percentage));
    } else {
        // A negative fixed size asks for no more than it expects.
        request.fAsked = MegabytesToCacheBytes(fixed);
    }
    request.fKeepInPhysicalMemory = inSettings.GetValue(SettingsCacheDBZq::keep_in_physical_memory);
    return request;
}

EZqCacheVerdict JudgeObtainedCache(uLONG8 inExpected, uLONG8 inObtained)
{
    if (inObtained + kMegabyte < inExpected)
        return EZqCacheVerdict::kTooSmall;
    if (inObtained < inExpected && double(inExpected - inObtained) / double(inExpected) > 0.01)
        return EZqCacheVerdict::kAskUser;
    return EZqCacheVerdict::kEnough;
}

bool InitDatabaseCache(CDBZqManager& ioEngine, const VPreferences& inSettings, const ZqBestCacheSizeFunction& inBest,
                       IZqCacheQuestions* inQuestions)
{
    const ZqDatabaseCacheRequest request = ComputeDatabaseCacheRequest(inSettings, inBest);
    VSize obtained = 0;
    {
        StErrorContextInstaller quiet(false, true);
        if (ioEngine.SetCacheSize(request.fAsked, request.fKeepInPhysicalMemory, &obtained) != VE_OK)
            obtained = ioEngine.GetCacheSize();
        ioEngine.SetMinimumFreeCacheSize(obtained / 10);
    }
    switch (JudgeObtainedCache(request.fExpected, uLONG8(obtained))) {
        case EZqCacheVerdict::kTooSmall:
            if (inQuestions != nullptr)
                inQuestions->AlertCacheTooSmall();
            return false;
        case EZqCacheVerdict::kAskUser:
            return inQuestions != nullptr &&
                   inQuestions->AskCacheAlert(request.fExpected / kMegabyte, uLONG8(obtained) / kMegabyte);
        case EZqCacheVerdict::kEnough:
            break;
    }
    return true;
}
