// The record, selection and transaction commands of a table in the process's base context.
#pragma once

#include <cstdint>

struct runtimezqLink;
class VDBBaseContext;
class VDBTableContext;

// The table of the first argument: a table token, or the process's default table when the
// argument is absent; error 5 and 0 when neither gives one.
int16_t ParseFirstTableParam(runtimezqLink& link);
// The process's base context in the database of the call, none without one.
VDBBaseContext* GetCallBaseContext(runtimezqLink& link);

void do_general(runtimezqLink& link);
void do_StartTransaction(runtimezqLink& link);
void do_CommitTransaction(runtimezqLink& link);
void do_RollBackTransaction(runtimezqLink& link);
void do_InTransaction(runtimezqLink& link);
void do_TransactionLevel(runtimezqLink& link);
void do_PauseTransaction(runtimezqLink& link);
void do_ResumeTransaction(runtimezqLink& link);
void do_CurrentTransActive(runtimezqLink& link);
void do_RecordsInSelection(runtimezqLink& link);
void do_RecordsInTable(runtimezqLink& link);
