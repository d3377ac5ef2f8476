// The record, selection and transaction commands: each picks the process's table or base context
// and calls one of its operations.
#include "commands/RecordCommands.h"

#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/syntax/Formula.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"

namespace {

// Language error of a table argument that names no table.
constexpr int16_t kErrNoTable = 5;
// Language error of a record stack that cannot take the record.
constexpr int16_t kErrRecordStack = 42;

VDBTableContext* CallTableContext(runtimezqLink& link, int16_t table)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    return base != nullptr && table > 0 ? base->GetTableContext(table, true) : nullptr;
}

bool MultiLevelTransactions(VDBBaseContext* base)
{
    return base->GetDatabase() == nullptr || base->GetDatabase()->AreMultiLevelTransactionsAllowed();
}

}  // namespace

VDBBaseContext* GetCallBaseContext(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    return context != nullptr ? context->GetBaseContext() : nullptr;
}

int16_t ParseFirstTableParam(runtimezqLink& link)
{
    const champoper* token = link.fCount >= 1 ? GetReferenceToken(link, 1) : nullptr;
    int16_t table = 0;
    if (token != nullptr && token->kind == xcritere && token->GetWord(2) == 0)
        table = token->GetWord(4);
    else if (link.fCount < 1 && link.GetContext() != nullptr)
        table = link.GetContext()->GetDefaultTable();
    if (table <= 0)
        zsyntax(kErrNoTable, link);
    return table;
}

void do_general(runtimezqLink& link)
{
    const int16_t table = ParseFirstTableParam(link);
    VDBTableContext* context = CallTableContext(link, table);
    if (context == nullptr)
        return;
    switch (link.fCommand) {
        case 47: context->AllRecords(0); break;
        case 50: context->FirstRecord(0); break;
        case 51: context->NextRecord(0); break;
        case 52: {
            const int32_t position = context->GetCurrentSelectedRecordNumber();
            if (position >= 0) {
                context->UnloadCurrentRecord(true);
                context->GotoSelectedRecord(position, 0);
            }
            break;
        }
        case 53: context->SaveCurrentRecord(1); break;
        case 58: context->DeleteCurrentRecord(context->IsCurrentRecordLoaded() ? 0 : 2); break;
        case 66: context->DeleteSelectedRecords(link.GetContext()); break;
        case 68: context->CreateRecord(0); break;
        case 110: context->PreviousRecord(0); break;
        case 176:
            if (!context->PushRecord())
                zsyntax(kErrRecordStack, link);
            break;
        case 177: context->PullRecord(); break;
        case 189: context->OneRecordSelect(); break;
        case 200: context->LastRecord(0); break;
        case 212: {
            context->UnloadCurrentRecord(true);
            CDBZqTable* engineTable = context->GetDBZqTable();
            CDBZqBaseContext* engineContext = context->GetDBZqBaseContext();
            if (engineTable != nullptr && engineContext != nullptr && engineTable->GetOwner() != nullptr)
                engineTable->GetOwner()->SyncThingsToForget(engineContext);
            break;
        }
        case 225: context->DetachCurrentRecord(); break;
        default: break;
    }
}
ZQ_COMMAND(do_general, kSafe);

void do_StartTransaction(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    if (base == nullptr)
        return;
    if (MultiLevelTransactions(base) || !base->InTransaction())
        base->StartTransaction();
}
ZQ_COMMAND(do_StartTransaction, kSafe);

void do_CommitTransaction(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    if (base == nullptr || !base->InTransaction()) {
        SetOKVariable(link, true);
        return;
    }
    if (MultiLevelTransactions(base)) {
        SetOKVariable(link, base->CommitTransaction());
        return;
    }
    while (base->InTransaction()) {
        if (!base->CommitTransaction()) {
            SetOKVariable(link, false);
            return;
        }
    }
    SetOKVariable(link, true);
}
ZQ_COMMAND(do_CommitTransaction, kSafe);

void do_RollBackTransaction(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    if (base == nullptr || !base->InTransaction())
        return;
    if (MultiLevelTransactions(base)) {
        base->RollBackTransaction();
        return;
    }
    while (base->InTransaction())
        if (!base->RollBackTransaction())
            return;
}
ZQ_COMMAND(do_RollBackTransaction, kSafe);

void do_InTransaction(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    returnBool(link, base != nullptr && base->InTransaction());
}
ZQ_COMMAND(do_InTransaction, kSafe);

void do_TransactionLevel(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    returnLong(link, base != nullptr ? base->GetTransactionLevel() : 0);
}
ZQ_COMMAND(do_TransactionLevel, kSafe);

void do_PauseTransaction(runtimezqLink& link)
{
    if (VDBBaseContext* base = GetCallBaseContext(link))
        base->PauseTransaction();
}
ZQ_COMMAND(do_PauseTransaction, kSafe);

void do_ResumeTransaction(runtimezqLink& link)
{
    if (VDBBaseContext* base = GetCallBaseContext(link))
        base->ResumeTransaction();
}
ZQ_COMMAND(do_ResumeTransaction, kSafe);

void do_CurrentTransActive(runtimezqLink& link)
{
    VDBBaseContext* base = GetCallBaseContext(link);
    returnBool(link, base != nullptr && base->CurrentTransActive());
}
ZQ_COMMAND(do_CurrentTransActive, kSafe);

// Records In Selection and Records In Table {([table])}: 0 without a table.
void do_RecordsInSelection(runtimezqLink& link)
{
    VDBTableContext* context = CallTableContext(link, ParseFirstTableParam(link));
    returnLong(link, context != nullptr ? context->CountSelectedRecords() : 0);
}
ZQ_COMMAND(do_RecordsInSelection, kSafe);

void do_RecordsInTable(runtimezqLink& link)
{
    VDBTableContext* context = CallTableContext(link, ParseFirstTableParam(link));
    returnLong(link, context != nullptr ? context->CountRecords() : 0);
}
ZQ_COMMAND(do_RecordsInTable, kSafe);
