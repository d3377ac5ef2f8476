// The database cache size the program asks the engine for.
#pragma once

#include "platform/fundo/base/Types.h"

// The cache size in bytes from the settings (sizes in bytes): between the larger of the minimum and
// the engine's smallest accepted size, and the larger of the maximum and that low bound; inside
// those bounds, the percentage of the physical memory left above the reserve. Never above
// 2,500,000,000 bytes.
qov::uLONG ComputeDatabaseBestCacheSize(qov::sLONG8 inMaximum, qov::sLONG8 inMinimum, qov::sLONG8 inReserved,
                                        qov::sLONG inPercentage, qov::uLONG inEngineMinimum,
                                        qov::uLONG8 inPhysicalMemory);
// The machine's physical memory in bytes.
qov::uLONG8 GetPhysicalMemorySize();
