// Primary keys: what a table's description states of its key, and the check of every table's key
// over the stored records.
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/dbzq/store/IDBZqStore.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace dbzq {

using namespace qov;

void VDBZqTableImpl::GetPrimaryKeyFields(std::vector<sLONG>& outFields) const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    dbzq::GetPrimaryKeyFields(GetDef(), outFields);
}

bool VDBZqTableImpl::IsPrimaryKeyValid() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    std::vector<sLONG> fields;
    return dbzq::GetPrimaryKeyFields(GetDef(), fields);
}

VError VDBZqBaseImpl::CheckPrimaryKeys(VJSONObject& ioResult, CDBZqBaseContext*, IDBZq_Progress* inProgress,
                                       sLONG8* outCount)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VRefPtr<VJSONArray> tables(new VJSONArray, VRefPtr<VJSONArray>::AdoptTag{});
    const sLONG count = fStructure.CountTables();
    if (inProgress)
        inProgress->BeginSession(sLONG8(count), VString("Checking primary keys"));
    VString journalPath;
    VUUID dataLink;
    const bool keepsJournal = GetJournalInfos(VFilePath(), journalPath, dataLink) && !journalPath.IsEmpty();
    VError err = VE_OK;
    for (sLONG n = 1; n <= count && err == VE_OK; ++n) {
        const TableDef* table = fStructure.GetTable(n);
        if (table != nullptr && JournalsTable(*table)) {
            std::vector<sLONG> fields;
            sLONG state = 0;
            if (!dbzq::GetPrimaryKeyFields(*table, fields)) {
                // A table that states no key needs one only to have its changes journaled.
                if (!fields.empty() || keepsJournal)
                    state = 4;
            } else if (fData) {
                bool hasNull = false, hasDuplicate = false;
                err = fData->CheckKeyValues(*table, fields, hasNull, hasDuplicate);
                state = hasNull ? 3 : hasDuplicate ? 2 : 0;
            }
            if (err == VE_OK && state != 0) {
                VString uuid;
                table->fUUID.GetString(uuid);
                VRefPtr<VJSONObject> entry(new VJSONObject, VRefPtr<VJSONObject>::AdoptTag{});
                entry->SetProperty(VString("ID"), VJSONValue(uuid));
                entry->SetProperty(VString("name"), VJSONValue(table->fName));
                entry->SetProperty(VString("primaryKeyValidityState"), VJSONValue(Real(state)));
                tables->Push(VJSONValue(entry.Get()));
            }
        }
        if (err == VE_OK && inProgress && inProgress->Progress(sLONG8(n)))
            err = vThrowError(VE_DBZQ_INTERRUPTED);
    }
    if (inProgress)
        inProgress->EndSession();
    ioResult.SetProperty(VString("tables"), VJSONValue(tables.Get()));
    if (outCount)
        *outCount = sLONG8(tables->GetCount());
    return err;
}

}  // namespace dbzq
