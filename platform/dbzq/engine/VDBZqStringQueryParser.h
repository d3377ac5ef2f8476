// The engine's reader of query texts: names resolved on one table, terms added to an engine query.
#pragma once

#include "platform/dbzq/CDBZqQuery.h"
#include "platform/fundo/strings/VString.h"

namespace dbzq {

class VDBZqTableImpl;

class VDBZqStringQueryParser : public CDBZqStringQueryParser {
public:
    explicit VDBZqStringQueryParser(VDBZqTableImpl* inTable);

    CDBZqTable* GetTable() const override;
    VDBZqTableImpl* GetTableImpl() const { return fTable; }

    // Reads the whole text first and adds its terms to the query only when it parses, so a
    // faulty text leaves the query as it was. On an error outErrorText says what and where.
    qov::VError Parse(const qov::VString& inText, CDBZqQuery* ioQuery, qov::VString& outErrorText) const;

    // Nesting and size bounds of a text: a deeper or longer text is refused rather than risking
    // the stack or a statement the store cannot prepare.
    static constexpr qov::sLONG kMaxDepth = 256;
    static constexpr qov::sLONG kMaxComparisons = 500;

protected:
    ~VDBZqStringQueryParser() override;

private:
    VDBZqTableImpl* fTable;   // one reference
};

}  // namespace dbzq
