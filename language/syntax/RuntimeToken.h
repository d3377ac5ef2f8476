// The run-time form of tokens that the evaluator and argument references work on.
#pragma once

#include <cstdint>

#include "language/syntax/Formula.h"

struct vardef;

// A run-time token is held in the same 262-byte record as a stored token. Operators, fields,
// parameters and the other kinds keep their stored layout; variables take kind 42 (tokenVariable):
//
//   offset  size  field
//   0       1     kind (42)
//   1       1     1: an unevaluated reference
//   2       1     scope: 0 local, 1 process, 2 interprocess
//   4       4     first element index, -1 for none
//   8       4     second element index, -1 for none
//   12      4     identifier (the stack frame of a local variable, 0 otherwise)
//   16      1+n   name, length-prefixed, at most 245 bytes (what the record leaves)
using champoper_runtime = champoper;

// A process variable kept in its run-time form (kind 9) has a short name and three values:
//
//   offset  size  field
//   0       1     kind (9)
//   1       1     value status
//   2       1+31  name, length-prefixed, at most 31 characters
//   34      4     first value
//   38      1     byte value
//   40      4     second value
constexpr int32_t kRuntimeProcessVariableNameMax = 31;
constexpr int32_t kRuntimeProcessVariableFirst = 34;
constexpr int32_t kRuntimeProcessVariableByte = 38;
constexpr int32_t kRuntimeProcessVariableSecond = 40;

constexpr int32_t kRuntimeTokenNameOffset = 16;
constexpr int32_t kRuntimeTokenNameMax = int32_t(sizeof(champoper)) - kRuntimeTokenNameOffset - 1;

// The run-time form of a stored token, or a copy of a run-time token. A variable token (kinds 9,
// 26, 35) becomes kind 42: with a definition, its scope, name and indexes; without one, the
// token's own name and scope and no indexes. Other tokens are copied with their payload; byte 1
// becomes the reference mark.
void CopyChampOper(const champoper& token, champoper_runtime& runtime, const vardef* definition, uint32_t identifier);

// Copies a run-time token into another: the kind and the value status, then what the kind
// carries: an operator's byte, a field with its relation path, a parameter's number, a process
// variable (kind 9, its name cut to 31 characters) or a variable reference (kind 42) whole. Other
// kinds carry nothing at run time. The target may be the source itself.
void CopyChampOper(const champoper_runtime& from, champoper_runtime& to);
