// The journal parser and its entries over a journal file read whole.
#pragma once

#include <memory>
#include <string>

#include "platform/dbzq/engine/VDBZqJournal.h"
#include "platform/dbzq/maintenance/CDBZqJournalParser.h"

namespace dbzq {

class VDBZqJournalParserImpl : public CDBZqJournalParser {
public:
    qov::VError Init(const qov::VFile& inJournal, qov::sLONG8& outCount, IDBZq_Progress* inProgress) override;
    bool IsTruncated() const override { return fContents->fTruncated; }
    qov::VError NextOperation(qov::sLONG8 inIndex, CDBZqJournalData** outOperation) override;
    bool IsValid(const qov::VUUID& inDataLink) const override;
    qov::VError SetEndOfJournal(qov::sLONG8 inOperation) override;
    qov::sLONG8 GetLastOperationNumber() const override;
    qov::VError DeInit() override;

    // For the base's integration.
    bool IsOpen() const { return fOpen; }
    const VDBZqJournal::Contents& GetContents() const { return *fContents; }

private:
    std::string fPath;
    bool fOpen = false;
    // Shared with the entries handed out, which stay valid whatever the parser does next.
    std::shared_ptr<VDBZqJournal::Contents> fContents = std::make_shared<VDBZqJournal::Contents>();
};

}  // namespace dbzq
