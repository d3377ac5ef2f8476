// The check of the primary keys of an open database's tables, run by the engine over its data, and
// the dialog that lists the tables with an issue, one message per table.
//
// The dialog "PRIMARY_KEYS_ERRORS" of the internal dialogs shows "tTxt_tables" (the tables' names,
// one per line) beside "tTxt_messages" (the message of each, line for line) and has the values
// "PKerrorContext" (the caller's context), "pkCompiledOnly" (true when the database holds compiled
// code only or no table lacks its key: nothing can be mended from here) and "PKresult", the
// answer: 0 close, 1 continue, 2 mend the keys.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;

namespace qov {
class VJSONObject;
}

class VPrimaryKeyValidator : public qov::VObject {
public:
    static constexpr const char* kDialogName = "PRIMARY_KEYS_ERRORS";
    // The validator's own error: no database, no engine base or no check result.
    static const qov::VError kNoDatabaseError;

    explicit VPrimaryKeyValidator(VZqDatabase* inDatabase);
    ~VPrimaryKeyValidator() override;

    // Runs the engine's check (waiting while the engine is busy, with a progress window) and
    // counts the tables it reports that the database has and that are not in the trash, and among
    // them those whose key the engine's table finds unusable. VE_OK, or kNoDatabaseError.
    qov::VError CheckValidity();
    int32_t GetTablesWithIssuesCount() const { return fIssues; }
    int32_t GetBlockingIssuesCount() const { return fBlockingIssues; }

    // Shows the dialog modally for the last check: its "PKresult" when 0, 1 or 2; 1 for any other
    // answer and whenever the dialog cannot be shown (outError is then kNoDatabaseError when the
    // database, its engine base or a check result is missing).
    int32_t ShowErrorDialog(qov::VError& outError, int32_t inContext);

    // The message for a table's state: 2 duplicate values, 3 null values, 4 no key; empty otherwise.
    static qov::VString GetMessageForState(int32_t inState);

private:
    struct Entry {
        qov::VString fName;
        int32_t fState;
    };
    // The reported tables the database has and that are not in the trash, in the check's order;
    // outBlocking, when given, receives how many of them fail the engine table's key test.
    void _CollectTables(std::vector<Entry>& outTables, int32_t* outBlocking) const;

    VZqDatabase* fDatabase;             // not retained: the database outlives its validators
    qov::VJSONObject* fResult = nullptr;   // owned
    int32_t fIssues = 0;
    int32_t fBlockingIssues = 0;
};
