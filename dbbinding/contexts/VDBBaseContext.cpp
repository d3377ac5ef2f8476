// What every base context does itself: its table contexts, trigger stack and read-only states.
#include "dbbinding/contexts/VDBBaseContext.h"

#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

VDBBaseContext::VDBBaseContext(VZqDatabase* database) : fTableContexts(10), fDatabase(database) {}

VDBBaseContext::~VDBBaseContext()
{
    VDBBaseContext::ReleaseDependencies();
}

void VDBBaseContext::ReleaseDependencies()
{
    while (!fTableContexts.empty()) {
        auto entry = fTableContexts.begin();
        VDBTableContext* context = entry->second;
        fTableContexts.erase(entry);
        fLastTable = nullptr;   // may have been this one, or one found again while releasing
        fLastTableContext = nullptr;
        fNumberedContext = nullptr;
        context->ReleaseDependencies();
        context->Release();
    }
    fLastTable = nullptr;
    fLastTableContext = nullptr;
    fNumberedContext = nullptr;
}

VDBTableContext* VDBBaseContext::GetTableContext(VDBZqTableProxy* table, bool create)
{
    if (table == nullptr)
        return nullptr;
    if (table == fLastTable)
        return fLastTableContext;
    if (const auto found = fTableContexts.find(table); found != fTableContexts.end()) {
        fLastTable = table;
        fLastTableContext = found->second;
        return found->second;
    }
    if (!create)
        return nullptr;
    VDBTableContext* context = nullptr;
    if (table->GetParent() != nullptr) {
        int16_t field = 0;
        VDBZqTableProxy* master = GetMasterCritHandle(table, &field);
        if (VDBTableContext* parent = GetTableContext(master, true))
            context = parent->CreateSubTableContext(table, field);
    } else {
        context = DoCreateTableContext(table);
    }
    if (context == nullptr)
        context = new VDBTableContext_void(this, table);
    fTableContexts[table] = context;
    if (table->GetTableNo() > fHighestTableNumber)
        fHighestTableNumber = table->GetTableNo();
    return context;
}

VDBTableContext* VDBBaseContext::GetTableContext(int16_t table, bool create)
{
    // The stamp is read before the look-up: tables changing in between leave a stale stamp kept,
    // never a stale context.
    const uint32_t stamp = fDatabase != nullptr ? fDatabase->GetTablesStamp() : 0;
    if (stamp != 0 && table == fNumberedTable && stamp == fNumberedStamp && fNumberedContext != nullptr)
        return fNumberedContext;
    VDBTableContext* context = GetTableContext(GetCritHandle(fDatabase, table), create);
    if (context != nullptr) {
        fNumberedContext = context;
        fNumberedStamp = stamp;
        fNumberedTable = table;
    }
    return context;
}

VDBTableContext* VDBBaseContext::RetainTableContext(VDBZqTableProxy* table)
{
    VDBTableContext* context = GetTableContext(table, true);
    if (context != nullptr)
        context->Retain();
    return context;
}

void VDBBaseContext::PopAllRecords()
{
    ForEachTableContext([](VDBTableContext* context) { context->PopAllRecords(); });
}

void VDBBaseContext::SetAllTablesReadOnly(bool readOnly)
{
    if (!readOnly) {
        ForEachTableContext([](VDBTableContext* context) { context->SetReadOnly(false); });
        return;
    }
    for (int16_t n = GetNextTableNo(fDatabase, 0); n != 0; n = GetNextTableNo(fDatabase, n))
        if (VDBTableContext* context = GetTableContext(n, true))
            context->SetReadOnly(true);
}

void VDBBaseContext::SetForcedLinksAuto(bool manyToOne, bool oneToMany)
{
    fForcedManyToOne = manyToOne;
    fForcedOneToMany = oneToMany;
}

bool VDBBaseContext::ShouldAutoJoinInQueryFormula() const
{
    if (fJoinMode == 0)
        return fDatabase != nullptr && fDatabase->GetBoolSetting(qov::VString("query_by_formula_uses_joins"));
    return fJoinMode == 2;
}

bool VDBBaseContext::SetJoinMode(uint8_t mode)
{
    if (mode > 2)
        return false;
    fJoinMode = mode;
    return true;
}

bool VDBBaseContext::GetNthTriggerAttributes(int32_t n, int16_t* outTable, uint8_t* outEvent, int32_t* outRecord) const
{
    if (n < 1 || n > int32_t(fTriggers.size()))
        return false;
    const TriggerEntry& entry = fTriggers[size_t(n - 1)];
    *outTable = entry.table;
    *outEvent = entry.event;
    *outRecord = entry.record;
    return true;
}

uint8_t VDBBaseContext::GetCurrentTriggerAction() const
{
    return fTriggers.empty() ? 0 : fTriggers.back().event;
}

void VDBBaseContext::PushTrigger(int32_t record, uint8_t event, int16_t table)
{
    fTriggers.push_back({record, event, table});
}

void VDBBaseContext::PopTrigger()
{
    if (!fTriggers.empty())
        fTriggers.pop_back();
}

void VDBBaseContext::DidSetTableReadOnly(int16_t, bool)
{
    ++fReadOnlyChangeCount;
}

qov::VError VDBBaseContext::FillTableReadOnlyStates(std::vector<uint8_t>& outStates) const
{
    outStates.clear();
    if (fExpressionDepth > 0)
        return qov::VE_OK;
    outStates.assign(size_t(GetLastTableNo(fDatabase)), 1);
    ForEachTableContext([&outStates](VDBTableContext* context) {
        const int16_t table = context->GetTableNumber();
        if (context->IsSubTable() || table < 1 || size_t(table) > outStates.size())
            return;
        if (context->IsExcludedFromAutoLinkActivation())
            outStates[size_t(table - 1)] = 255;
        else if (context->IsReadOnly())
            outStates[size_t(table - 1)] = 0;
    });
    return qov::VE_OK;
}

void VDBBaseContext::StreamTableReadOnlyStates(qov::VStream* stream)
{
    std::vector<uint8_t> bits(size_t((fHighestTableNumber + 7) / 8), 0);
    ForEachTableContext([&bits](VDBTableContext* context) {
        const int16_t table = context->GetTableNumber();
        if (context->IsSubTable() || table < 1 || size_t((table - 1) / 8) >= bits.size() || !context->IsReadOnly())
            return;
        bits[size_t((table - 1) / 8)] |= uint8_t(1u << ((table - 1) % 8));
    });
    stream->PutLong(qov::sLONG(bits.size()));
    if (!bits.empty())
        stream->PutData(bits.data(), bits.size());
}

bool VDBBaseContext::StreamTableReadOnlyStatesIfNecessary(qov::VStream* stream)
{
    if (fReadOnlyChangeCount == fReadOnlyStreamedCount) {
        stream->PutLong(0);
        return false;
    }
    StreamTableReadOnlyStates(stream);
    fReadOnlyStreamedCount = fReadOnlyChangeCount;
    return true;
}

void VDBBaseContext::Reinit()
{
    fForcedManyToOne = false;
    fForcedOneToMany = false;
    fJoinMode = 0;
    fExpressionDepth = 0;
    ForEachTableContext([](VDBTableContext* context) { context->Reinit(); });
}
