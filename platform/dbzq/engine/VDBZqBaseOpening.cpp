// What opening a database asks a base about its tables and indexes.
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/json/VJSONArray.h"

namespace dbzq {

using namespace qov;

void VDBZqBaseImpl::GetTablesStamps(std::vector<sLONG>& outStamps) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    sLONG count = CountTables();
    outStamps.assign(size_t(std::max<sLONG>(count, 0)), 0);
    for (sLONG n = 1; n <= count; ++n)
        if (VDBZqTableImpl* table = GetTableImpl(n))
            outStamps[size_t(n - 1)] = table->GetStamp();
}

VJSONArray* VDBZqBaseImpl::RetainIndexingWarnings() const { return new VJSONArray; }

}  // namespace dbzq
