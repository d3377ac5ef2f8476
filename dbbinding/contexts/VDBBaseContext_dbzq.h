// The base context over the database engine: the process's engine base context and transactions.
#pragma once

#include <map>

#include "dbbinding/contexts/VDBBaseContext.h"

class VZqTask;

class VDBBaseContext_dbzq : public VDBBaseContext {
public:
    // Asks the process's engine context for a base context on the database's engine base.
    VDBBaseContext_dbzq(VZqDatabase* database, CDBZqContext* engineContext);
    ~VDBBaseContext_dbzq() override;

    bool StartTransaction() override;
    bool CommitTransaction() override;
    bool RollBackTransaction() override;
    int32_t GetTransactionLevel() const override;
    bool PauseTransaction() override;
    bool ResumeTransaction() override;
    bool CurrentTransActive() const override;
    void SetForcedLinksAuto(bool manyToOne, bool oneToMany) override;
    CDBZqBaseContext* GetDBZqBaseContext() const override { return fEngineContext; }
    void SetDBZqBaseContext(CDBZqBaseContext* context) override;
    // Once a second or so after the current records changed, the engine may forget what this
    // process no longer holds.
    void ExecutePeriodicActions() override;
    VDBTableContext* DoCreateTableContext(VDBZqTableProxy* table) override;
    // Called at every change of a current record of the process.
    virtual void DidThingsToForget();

    // Table contexts excluded from automatic relation loading, counted.
    void ExcludeTableFromAutoLinkActivation(const VDBTableContext_dbzq_Table* context);
    void IncludeTableInAutoLinkActivation(const VDBTableContext_dbzq_Table* context);
    bool IsTableExcludedFromAutoLinkActivation(const VDBTableContext_dbzq_Table* context) const;

    // Registers with the engine the program's objects it must be able to rebuild from a stream.
    static void DidLoadDBZqComponent(CDBZqManager* manager);
    // Tells the engine who the process is: task number and name, login user, host, version. With
    // onlyWhenMissing, an identity already there is kept.
    static void UpdateDBZqBaseContextExtraData(CDBZqBaseContext* engineContext, VZqDatabase* database, VZqTask* task,
                                               bool onlyWhenMissing);

    // Ticks (1/60 s) since an arbitrary start; the periodic actions compare them.
    static uint32_t GetCurrentTicks();

private:
    void _GetCurrentRecords(std::vector<CDBZqRecord*>& outRecords) const;
    // Hands the current records of every table context to the engine's pause or resume.
    bool _PassCurrentRecords(bool pause);

    CDBZqBaseContext* fEngineContext = nullptr;
    uint32_t fLastChangeTime = 0;
    bool fThingsToForget = false;
    std::map<const VDBTableContext_dbzq_Table*, int32_t> fExclusions;
};
