// Reading and writing records of a structure base's "Resources" table in the engine tests.
#pragma once

#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

// The structure base of a base with a context of its own, and its "Resources" table.
struct StructureBaseAccess {
    Ref<CDBZqBase> fBase;
    Ref<CDBZqContext> fContext;
    Ref<CDBZqBaseContext> fBC;
    Ref<CDBZqTable> fTable;

    explicit StructureBaseAccess(CDBZqManager* inManager, CDBZqBase* inOwner)
    {
        fBase.reset(inOwner->RetainStructDatabase("test"));
        if (!fBase)
            return;
        fContext.reset(inManager->NewContext(nullptr, false));
        fBC.reset(fContext->NewBaseContext(fBase.get()));
        fTable.reset(fBase->RetainTableByName(VString("Resources")));
    }

    VError Put(qov::OsType inType, qov::sLONG inID, const std::string& inData, qov::sLONG inStamp = 1)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(fTable->NewRecord(&err, fBC.get()));
        if (!rec)
            return err;
        rec->SetFieldValue(1, VLong(qov::sLONG(inType)));
        rec->SetFieldValue(2, VLong(inID));
        rec->SetFieldValue(3, VBlobWithPtr(inData.data(), inData.size()));
        rec->SetFieldValue(4, VBoolean(true));
        rec->SetFieldValue(5, VLong(inStamp));
        return rec->Save();
    }

    // The records of (type, id), in record-number order.
    std::vector<qov::sLONG8> Find(qov::OsType inType, qov::sLONG inID)
    {
        Ref<CDBZqQuery> query(fTable->NewQuery());
        Ref<CDBZqField> type(fTable->RetainNthField(1)), id(fTable->RetainNthField(2));
        query->AddCriterion(type.get(), DBZq_Equal, VLong(qov::sLONG(inType)));
        query->AddConjunction(DBZq_And);
        query->AddCriterion(id.get(), DBZq_Equal, VLong(inID));
        VError err = VE_OK;
        Ref<CDBZqQueryResult> result(fTable->ExecuteQuery(query.get(), fBC.get(), nullptr, nullptr, &err));
        std::vector<qov::sLONG8> ids;
        if (result && result->GetSelection())
            result->GetSelection()->GetRecordIDs(ids);
        return ids;
    }

    // The data of the first record of (type, id); "<none>" when there is none.
    std::string Get(qov::OsType inType, qov::sLONG inID, qov::sLONG* outStamp = nullptr)
    {
        std::vector<qov::sLONG8> ids = Find(inType, inID);
        if (ids.empty())
            return "<none>";
        Ref<CDBZqRecord> rec(fTable->LoadRecord(ids.front(), false, fBC.get()));
        if (!rec)
            return "<none>";
        if (outStamp)
            *outStamp = rec->GetFieldValue(5)->GetLong();
        auto* blob = static_cast<VBlob*>(rec->GetFieldValue(3));
        std::string bytes(blob->GetSize(), '\0');
        blob->GetData(bytes.data(), bytes.size());
        return bytes;
    }
};

}  // namespace dbzqtest
