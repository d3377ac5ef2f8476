// The database cache the engine is asked for when a database opens: the size the settings expect,
// the size to ask for, and whether what the engine obtained is enough, short enough to ask the user,
// or too short to open.
#pragma once

#include <functional>

#include "platform/fundo/base/Types.h"

namespace qov {
class VPreferences;
}
class CDBZqManager;

struct ZqDatabaseCacheRequest {
    qov::uLONG fExpected = 0;   // bytes
    qov::uLONG fAsked = 0;      // bytes
    bool fKeepInPhysicalMemory = false;
};

// The adaptive size (maximum, minimum and reserved in bytes, percentage): the application's best
// cache size for this machine.
using ZqBestCacheSizeFunction = std::function<qov::uLONG(qov::sLONG8, qov::sLONG8, qov::sLONG8, qov::sLONG)>;

// From the cache settings (sizes in megabytes): the expected size is size_minimum when adaptative,
// else size_fixed, a negative size counting as 0 and one above 4,095 as 0xFFFFFFFF. A fixed cache is
// asked at that size; an adaptive one at the best size.
ZqDatabaseCacheRequest ComputeDatabaseCacheRequest(const qov::VPreferences& inSettings, const ZqBestCacheSizeFunction& inBest);

enum class EZqCacheVerdict {
    kEnough,     // obtained at least the expected size, or at most 1 % less
    kAskUser,    // more than 1 % short, but within 1 MB: the user chooses ("CacheAlert")
    kTooSmall,   // more than 1 MB short: the database does not open (alert 91/123)
};
// Sizes compared in 64 bits: an obtained size near 4 GB does not wrap.
EZqCacheVerdict JudgeObtainedCache(qov::uLONG8 inExpected, qov::uLONG8 inObtained);

// What the user is told or asked when the cache is short.
class IZqCacheQuestions {
public:
    virtual ~IZqCacheQuestions() = default;
    // Alert 91/123: the cache is too small to open the database.
    virtual void AlertCacheTooSmall() = 0;
    // The dialog "CacheAlert" with "bestcachesize" and "realcache" in megabytes; true to go on.
    virtual bool AskCacheAlert(qov::uLONG8 inExpectedMegabytes, qov::uLONG8 inObtainedMegabytes) = 0;
};

// Asks the engine for the cache (and a tenth of what it obtained as its minimum free size), then
// judges what it got; false when the database must not open. Without questions a short cache that
// would need the user's answer fails.
bool InitDatabaseCache(CDBZqManager& ioEngine, const qov::VPreferences& inSettings, const ZqBestCacheSizeFunction& inBest,
                       IZqCacheQuestions* inQuestions);
