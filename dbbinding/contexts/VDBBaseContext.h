// The state of one process in one database: its table contexts, running triggers and read-only tables.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "dbbinding/contexts/Forward.h"
#include "dbbinding/structure/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

class VDBLanguageContext;
namespace qov {
class VStream;
}

class VDBBaseContext : public qov::VObject, public qov::IRefCountable {
public:
    explicit VDBBaseContext(VZqDatabase* database);
    ~VDBBaseContext() override;

    VZqDatabase* GetDatabase() const { return fDatabase; }

    virtual void PopAllRecords();
    virtual bool StartTransaction() = 0;
    virtual bool CommitTransaction() = 0;
    virtual bool RollBackTransaction() = 0;
    virtual int32_t GetTransactionLevel() const = 0;
    virtual bool InTransaction() const { return GetTransactionLevel() != 0; }
    virtual bool PauseTransaction() = 0;
    virtual bool ResumeTransaction() = 0;
    virtual bool CurrentTransActive() const = 0;
    virtual void SetForcedLinksAuto(bool manyToOne, bool oneToMany);
    // Whether every relation of a direction is forced automatic for the process.
    bool IsForcedManyToOne() const { return fForcedManyToOne; }
    bool IsForcedOneToMany() const { return fForcedOneToMany; }
    virtual void ReleaseDependencies();
    virtual CDBZqBaseContext* GetDBZqBaseContext() const = 0;
    virtual void SetDBZqBaseContext(CDBZqBaseContext* context) = 0;
    virtual void ExecutePeriodicActions() {}
    virtual VDBTableContext* DoCreateTableContext(VDBZqTableProxy* table) = 0;

    // The table context of a table (not retained): created on first demand when create is true;
    // a table no kind serves gets the void kind. Null only for a null proxy or when create is false
    // and the table was not touched yet.
    VDBTableContext* GetTableContext(VDBZqTableProxy* table, bool create);
    VDBTableContext* GetTableContext(int16_t table, bool create);
    VDBTableContext* RetainTableContext(VDBZqTableProxy* table);
    void SetAllTablesReadOnly(bool readOnly);
    bool ShouldAutoJoinInQueryFormula() const;

    // The triggers running in the process, the outermost first (n counts from 1).
    bool GetNthTriggerAttributes(int32_t n, int16_t* outTable, uint8_t* outEvent, int32_t* outRecord) const;
    uint8_t GetCurrentTriggerAction() const;
    void PushTrigger(int32_t record, uint8_t event, int16_t table);
    void PopTrigger();

    // Read-only table states, as sent with requests to a server.
    void DidSetTableReadOnly(int16_t table, bool readOnly);
    qov::VError FillTableReadOnlyStates(std::vector<uint8_t>& outStates) const;
    // The count of bytes as a 32-bit integer, then a bit per table (bit t-1 for table t) set for
    // a read-only table, least significant bit first.
    void StreamTableReadOnlyStates(qov::VStream* stream);
    // Streams the states only when they changed since the last time; a 32-bit 0 otherwise.
    bool StreamTableReadOnlyStatesIfNecessary(qov::VStream* stream);

    void Reinit();

    // Raised while the engine evaluates a language expression for this process.
    int32_t GetExpressionDepth() const { return fExpressionDepth; }
    void EnterExpression() { ++fExpressionDepth; }
    void LeaveExpression() { --fExpressionDepth; }
    uint8_t GetJoinMode() const { return fJoinMode; }
    bool SetJoinMode(uint8_t mode);
    // Calls the function on every table context.
    template <class F>
    void ForEachTableContext(F&& function) const
    {
        for (const auto& [proxy, context] : fTableContexts)
            function(context);
    }

protected:
    struct TriggerEntry {
        int32_t record;
        uint8_t event;
        int16_t table;
    };

    std::unordered_map<VDBZqTableProxy*, VDBTableContext*> fTableContexts;
    // The entry found last: every field reference and record command of a line asks for its
    // table's context, mostly the same one as the line before.
    VDBZqTableProxy* fLastTable = nullptr;
    VDBTableContext* fLastTableContext = nullptr;
    // The context found last by table number, answered again while the database's tables keep
    // the stamp they had when it was found.
    VDBTableContext* fNumberedContext = nullptr;
    uint32_t fNumberedStamp = 0;
    int16_t fNumberedTable = 0;
    VZqDatabase* fDatabase;
    std::vector<TriggerEntry> fTriggers;
    int32_t fReadOnlyChangeCount = 0;
    int32_t fReadOnlyStreamedCount = 0;
    bool fForcedManyToOne = false;
    bool fForcedOneToMany = false;
    int32_t fHighestTableNumber = 0;
    uint8_t fJoinMode = 0;
    int32_t fExpressionDepth = 0;
};
