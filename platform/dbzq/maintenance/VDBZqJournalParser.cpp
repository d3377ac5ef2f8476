// Parsing a journal file into operations.
#include "platform/dbzq/maintenance/VDBZqJournalParser.h"

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VTime.h"

namespace dbzq {

using namespace qov;

namespace {

// One operation; it shares the contents of the journal it comes from.
class VDBZqJournalDataImpl : public CDBZqJournalData {
public:
    VDBZqJournalDataImpl(std::shared_ptr<const VDBZqJournal::Contents> inContents, const VDBZqJournal::Entry& inEntry)
        : fContents(std::move(inContents)), fEntry(inEntry)
    {
    }

    sLONG GetActionType() const override { return sLONG(fEntry.fOperation); }
    sLONG8 GetTimeStamp() const override { return fEntry.fTime; }
    void GetTime(VTime& outTime) const override { outTime.FromMilliseconds(fEntry.fTime); }
    sLONG8 GetGlobalOperationNumber() const override { return fEntry.fNumber; }
    bool GetContextID(sLONG8& outID) const override
    {
        outID = 0;
        if (!(fEntry.fFlags & VDBZqJournal::kHasContext))
            return false;
        const uBYTE* b = fEntry.fContext.GetBytes();
        uLONG8 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uLONG8(b[i] ^ b[i + 8]) << (8 * i);
        outID = sLONG8(v);
        return true;
    }
    bool GetContextUUID(VUUID& outID) const override
    {
        if (!(fEntry.fFlags & VDBZqJournal::kHasContext))
            return false;
        outID = fEntry.fContext;
        return true;
    }
    bool GetDataLen(sLONG& outLength) const override
    {
        outLength = fEntry.fDataSize;
        return (fEntry.fFlags & VDBZqJournal::kHasValues) != 0;
    }
    bool GetRecordNumber(sLONG8& outNumber) const override
    {
        outNumber = fEntry.fRecord;
        return (fEntry.fFlags & VDBZqJournal::kHasRecord) != 0;
    }
    bool GetCountOrSeqNum(sLONG8& outNumber) const override
    {
        outNumber = fEntry.fValue;
        return (fEntry.fFlags & VDBZqJournal::kHasNumber) != 0;
    }
    bool GetTableID(VUUID& outID) const override
    {
        if (!(fEntry.fFlags & VDBZqJournal::kHasTable))
            return false;
        outID = fEntry.fTableUUID;
        return true;
    }
    VValueBag* RetainExtra() const override
    {
        if (!(fEntry.fFlags & VDBZqJournal::kHasUserBag))
            return nullptr;
        VValueBag* bag = new VValueBag;
        bag->SetString(DBZqBagKeys::user_name, fEntry.fUserName);
        return bag;
    }
    sLONG CountFields() const override { return sLONG(fEntry.fValues.size()); }
    const VValueSingle* GetNthFieldValue(sLONG inIndex, sLONG* outFieldNumber) const override
    {
        if (inIndex < 1 || inIndex > sLONG(fEntry.fValues.size()))
            return nullptr;
        const auto& [field, value] = fEntry.fValues[size_t(inIndex - 1)];
        if (outFieldNumber)
            *outFieldNumber = field;
        return value.get();
    }
    sLONG CountListValues() const override { return 0; }
    const VValueSingle* GetNthListValue(sLONG) const override { return nullptr; }

private:
    std::shared_ptr<const VDBZqJournal::Contents> fContents;
    const VDBZqJournal::Entry& fEntry;
};

}  // namespace

VError VDBZqJournalParserImpl::Init(const VFile& inJournal, sLONG8& outCount, IDBZq_Progress* inProgress)
{
    outCount = 0;
    if (fOpen)
        DeInit();
    sLONG8 size = 0;
    inJournal.GetSize(&size);
    if (inProgress)
        inProgress->BeginSession(size, VString("Parsing journal"));
    auto contents = std::make_shared<VDBZqJournal::Contents>();
    VError err = VDBZqJournal::Read(inJournal, *contents);
    if (inProgress) {
        inProgress->Progress(size);
        inProgress->EndSession();
    }
    if (err != VE_OK)
        return err;
    fContents = std::move(contents);
    fPath = inJournal.GetPath().GetPosixUTF8();
    fOpen = true;
    outCount = sLONG8(fContents->fEntries.size());
    return VE_OK;
}

VError VDBZqJournalParserImpl::NextOperation(sLONG8 inIndex, CDBZqJournalData** outOperation)
{
    *outOperation = nullptr;
    if (!fOpen || inIndex < 1 || inIndex > sLONG8(fContents->fEntries.size()))
        return vThrowError(VE_DBZQ_JOURNAL_NOT_MATCHING);
    *outOperation = new VDBZqJournalDataImpl(fContents, fContents->fEntries[size_t(inIndex - 1)]);
    return VE_OK;
}

bool VDBZqJournalParserImpl::IsValid(const VUUID& inDataLink) const
{
    return fOpen && !inDataLink.IsNullUUID() && fContents->fDataLink.EqualToSameKind(inDataLink);
}

VError VDBZqJournalParserImpl::SetEndOfJournal(sLONG8 inOperation)
{
    if (!fOpen)
        return vThrowError(VE_DBZQ_JOURNAL_MISSING);
    VFile* file = new VFile(VString(fPath.c_str()), FPS_POSIX);
    VError err = VDBZqJournal::CutAfter(*file, inOperation);
    auto contents = std::make_shared<VDBZqJournal::Contents>();
    if (err == VE_OK)
        err = VDBZqJournal::Read(*file, *contents);
    if (err == VE_OK)
        fContents = std::move(contents);
    file->Release();
    return err;
}

sLONG8 VDBZqJournalParserImpl::GetLastOperationNumber() const { return fContents->fLastNumber; }

VError VDBZqJournalParserImpl::DeInit()
{
    fOpen = false;
    fPath.clear();
    fContents = std::make_shared<VDBZqJournal::Contents>();
    return VE_OK;
}

}  // namespace dbzq
