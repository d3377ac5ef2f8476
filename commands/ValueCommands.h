// The value commands: parameter count, kinds of values, choosing among values, boolean and null.
#pragma once

struct runtimezqLink;

void do_countparams(runtimezqLink& link);
void do_indefini(runtimezqLink& link);
void do_type(runtimezqLink& link);
void do_ValueType(runtimezqLink& link);
void do_Select(runtimezqLink& link);
void do_TrueFalse(runtimezqLink& link);
void do_Null(runtimezqLink& link);
void do_Bool(runtimezqLink& link);
