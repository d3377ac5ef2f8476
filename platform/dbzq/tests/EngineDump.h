// A text dump of a base's data for tests that compare two data files.
#pragma once

#include <string>

#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/values/VBlob.h"

namespace dbzqtest {

// Every record of every table with its number, stamp and values, and each table's next sequence
// number: two bases holding the same data give the same text.
inline std::string DumpBase(CDBZqContext* inContext, CDBZqBase* inBase)
{
    Ref<CDBZqBaseContext> bc(inContext->NewBaseContext(inBase));
    std::string out;
    for (qov::sLONG t = 1; t <= inBase->CountTables(); ++t) {
        Ref<CDBZqTable> table(inBase->RetainTable(t));
        if (!table)
            continue;
        out += "table " + std::to_string(t) + " next " + std::to_string(table->GetNextSequenceNumber(bc.get())) + "\n";
        VError err = VE_OK;
        Ref<CDBZqSelection> all(table->SelectAllRecords(bc.get(), &err));
        for (qov::sLONG8 pos = 1; all && pos <= all->CountRecords(); ++pos) {
            qov::sLONG8 id = all->GetRecordID(pos);
            Ref<CDBZqRecord> rec(table->LoadRecord(id, false, bc.get(), &err));
            out += "  #" + std::to_string(id) + " stamp " + std::to_string(rec->GetModificationStamp());
            for (qov::sLONG f = 1; f <= table->CountFields(); ++f) {
                if (rec->IsNull(f)) {
                    out += " | null";
                    continue;
                }
                const VValueSingle* value = rec->GetFieldValue(f);
                out += " | " + std::to_string(value->GetValueKind()) + ":";
                if (const auto* blob = dynamic_cast<const VBlob*>(value)) {
                    std::string bytes(blob->GetSize(), '\0');
                    blob->GetData(bytes.data(), bytes.size());
                    for (unsigned char c : bytes)
                        out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
                    continue;
                }
                VString text;
                value->GetString(text);
                out += text.ToUTF8();
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace dbzqtest
