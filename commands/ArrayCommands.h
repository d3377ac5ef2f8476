// The array commands: size, declaration, copy, insertion and deletion, append, and searches.
#pragma once

struct runtimezqLink;

// Sum, Average, Maximum and Minimum of a number array.
void do_sommoy(runtimezqLink& link);
void do_arraysize(runtimezqLink& link);
void do_genarray(runtimezqLink& link);
void do_copyarray(runtimezqLink& link);
void do_insdelrows(runtimezqLink& link);
void do_AppendToArray(runtimezqLink& link);
void do_findinarray(runtimezqLink& link);
void do_FindInSortedArray(runtimezqLink& link);
