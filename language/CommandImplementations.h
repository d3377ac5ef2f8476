// Command implementations that live with the interpreter.
#pragma once

struct runtimezqLink;

using ZqCommandProc = void (*)(runtimezqLink&);

// Implementations that live above the language (commands/ and the later subsystems) register here
// under the implementation name the declaration table gives, before the language object is set up.
// A later registration of the same name replaces the earlier one.
void ZqRegisterCommandImplementation(const char* name, ZqCommandProc proc);
// Null when no implementation of that name exists yet.
ZqCommandProc ZqFindRegisteredCommandImplementation(const char* name);

// Sum, Average, Maximum and Minimum (commands 1 to 4) of a number array.
void do_sommoy(runtimezqLink& link);
// The SQL block commands; the SQL engine answers them.
void do_BeginEndSQL(runtimezqLink& link);
void do_BeginEndSQL_Begin(runtimezqLink& link);
void do_BeginEndSQL_End(runtimezqLink& link);
