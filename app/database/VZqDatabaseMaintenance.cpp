// When the open database was last verified or compacted, and how that ended.
#include "app/database/VLogFileXMLHandler.h"
#include "app/database/VZqDatabase_application.h"
#include "app/files/ZqDatabasePaths.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;

namespace {

constexpr sLONG kStatusNoLog = 0;
constexpr sLONG kStatusNoOperation = 1;
constexpr sLONG kStatusOutcomeUnknown = 2;
constexpr sLONG kStatusSucceeded = 3;
constexpr sLONG kStatusFailed = 4;
constexpr sLONG kStatusUnreadable = 5;
constexpr sLONG kStatusCanceledBit = 0x01000000;

// The status an entry of the cache tells.
sLONG StatusOf(const VValueBag& inBag)
{
    // A log that held no operation or did not parse says so again while it is unchanged.
    sLONG fixed = 0;
    if (inBag.GetLong("status", fixed))
        return fixed;
    bool success = false;
    sLONG status = inBag.GetBool("success", success) ? (success ? kStatusSucceeded : kStatusFailed) : kStatusOutcomeUnknown;
    bool canceled = false;
    if (inBag.GetBool("user_canceled", canceled) && canceled)
        status |= kStatusCanceledBit;
    return status;
}

}  // namespace

VError VZqDatabase_application::GetMaintenanceLastStatusAndDate(sLONG kind, VTime& outTime, sLONG& outStatus)
{
    outTime = VTime();
    outStatus = kStatusNoLog;
    if (fStructureFile == nullptr || (kind != kZqLog_Verify && kind != kZqLog_Compact))
        return VE_OK;
    if (fMaintenanceStatusCache.empty())
        for (const char* name : {"Verify", "Compact"})
            fMaintenanceStatusCache[name] = VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VFile> log(RetainLatestReadableZqLogFile(kind, this), VRefPtr<VFile>::AdoptTag{});
    if (!log || !log->Exists())
        return VE_OK;
    VTime modified;
    log->GetModificationTime(&modified);
    VRefPtr<VValueBag>& entry = fMaintenanceStatusCache[kind == kZqLog_Verify ? "Verify" : "Compact"];
    VValueBag& cached = *entry;

    VTime cachedModification, cachedTime;
    if (cached.GetTime("lastModificationTime", cachedModification) &&
        cachedModification.GetMilliseconds() == modified.GetMilliseconds() && cached.GetTime("time", cachedTime)) {
        outTime = cachedTime;
        outStatus = StatusOf(cached);
        return VE_OK;
    }

    // Read again: what an earlier log said goes.
    VRefPtr<VValueBag> fresh(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VLogFileXMLHandler> handler(new VLogFileXMLHandler(fresh.Get()), VRefPtr<VLogFileXMLHandler>::AdoptTag{});
    bool parsed = false;
    {
        StErrorContextInstaller quiet(false, true);
        VXMLParser parser;
        parsed = parser.Parse(*log, handler.Get());
    }
    entry = fresh;
    fresh->SetTime("lastModificationTime", modified);
    if (!parsed || !handler->FoundOperation()) {
        outStatus = parsed ? kStatusNoOperation : kStatusUnreadable;
        outTime = modified;
        VRefPtr<VValueBag> plain(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        plain->SetTime("lastModificationTime", modified);
        plain->SetTime("time", modified);
        plain->SetLong("status", outStatus);
        entry = plain;
        return VE_OK;
    }
    // Times in our logs carry their zone: no conversion from local time is needed.
    VTime time;
    if (!fresh->GetTime("time", time) || time.GetMilliseconds() == 0) {
        time = modified;
        fresh->SetTime("time", modified);
    }
    outTime = time;
    outStatus = handler->FoundOutcome() ? StatusOf(*fresh) : kStatusOutcomeUnknown;
    return VE_OK;
}
