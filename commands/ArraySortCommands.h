// The array sort commands: one key with parallel arrays, and several keys.
#pragma once

struct runtimezqLink;

// The most arrays one sort takes: the key array and the arrays carried along.
constexpr int kSortArraysMaxArrays = 128;

void do_sortarrays(runtimezqLink& link);
void do_multisortarrays(runtimezqLink& link);
