// The database cache size.
#include "app/core/ZqCacheSize.h"

#include <algorithm>

#include <unistd.h>

using namespace qov;

uLONG ComputeDatabaseBestCacheSize(sLONG8 inMaximum, sLONG8 inMinimum, sLONG8 inReserved, sLONG inPercentage,
                                   uLONG inEngineMinimum, uLONG8 inPhysicalMemory)
{
    constexpr sLONG8 kCeiling = 2500000000LL;
    sLONG8 low = std::max(inMinimum, sLONG8(inEngineMinimum));
    sLONG8 high = std::max(inMaximum, low);
    sLONG8 size = low;
    if (high != low) {
        if (inReserved < 0 || inPhysicalMemory > uLONG8(inReserved)) {
            uLONG8 available = inPhysicalMemory - uLONG8(std::max<sLONG8>(inReserved, 0));
            // Saturate rather than wrap on absurd percentages.
            long double computed = (long double)(available / 100) * (long double)inPercentage;
            size = computed > (long double)high ? high : computed < (long double)low ? low : sLONG8(computed);
        }
        size = std::clamp(size, low, high);
    }
    return uLONG(std::min(size, kCeiling));
}

uLONG8 GetPhysicalMemorySize()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uLONG8(pages) * uLONG8(pageSize);
}
