// Command implementations that live with the interpreter.
#pragma once

struct runtimezqLink;

// Sum, Average, Maximum and Minimum (commands 1 to 4) of a number array.
void do_sommoy(runtimezqLink& link);
// The SQL block commands; the SQL engine answers them.
void do_BeginEndSQL(runtimezqLink& link);
void do_BeginEndSQL_Begin(runtimezqLink& link);
void do_BeginEndSQL_End(runtimezqLink& link);
