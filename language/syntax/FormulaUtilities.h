// Small functions over single tokenised expressions: tokenising and detokenising one expression,
// telling what it is, the formula editor's check, and the stream forms of a field reference and
// of a formula.
#pragma once

#include <cstdint>

#include "language/syntax/Formula.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VStream;
class VString;
}
class VZqDatabase;
class VDBZqTableProxy;
class VTree;
class VTreeItem;

// A new formula for the text (the caller owns it): invisible methods allowed, the restricted-methods
// flag as given. Null only when memory is short; text the parser cannot read gives error tokens.
calcrec wTokenize(VDBZqTableProxy* table, const qov::VString& text, VZqDatabase* database, bool restricted,
                  bool virtualStructure);
// The single-line text of a formula; empty for no formula.
void wDetokenize(VDBZqTableProxy* table, calcrec formula, qov::VString& text, bool virtualStructure);
// The kind of the only token of the text, or 8 (plusrien) when it does not tokenise or holds more
// than one token. For a process (9) or interprocess (35) variable its name goes to name as a
// length-prefixed string of at most size - 1 bytes.
uint8_t GetSingleTokenType(VZqDatabase* database, const qov::VString& text, uint8_t* name, int32_t size);

bool IsAssignmentFormula(calcrec formula);
// Whether the command occurs; noCommand tells whether no command token at all came before the
// search stopped.
bool wFindCommandInCalc(calcrec formula, int16_t command, bool& noCommand);
// Reads the element indexes that follow the variable token, from position on: "{n}", "{n}{m}" or
// "{the same variable}" (index -2, the current element). False, both indexes -1, for any other form.
bool GetArrayIndicesFromCalc(calcrec formula, int16_t& position, int32_t& first, int32_t& second,
                             const champoper& variable);
// Whether the debugger may evaluate the formula for a tip: no assignment, call, plug-in command,
// control keyword, and only side-effect free commands.
bool wIsCalcSimpleExpression(calcrec formula);
// The formula editor's check: false with the item of string list 872 telling what is wrong.
bool wCheckCalc(calcrec formula, bool noAssignment, qov::VString& message);
// The same check answering the item number (0 when the formula passes).
int16_t CheckCalcItem(calcrec formula, bool noAssignment);

// Field reference: table (0: none), field, path length, path entries; 16-bit words.
qov::VError wWriteCritToStream(qov::VStream& stream, int16_t table, int16_t field);
qov::VError wReadCritFromStream(qov::VStream& stream, int32_t version, int16_t& table, int16_t& field);
// Formula: the block size (32-bit, 0 for none) and the block, converted to the stream's byte order.
qov::VError wWriteCalcToStream(qov::VStream& stream, calcrec formula);
qov::VError wReadCalcFromStream(qov::VStream& stream, int32_t version, calcrec& formula);
// Converts a formula block to the other byte order (header words and token numbers). toNative
// tells in which order the block is when called: foreign (true) or native (false).
void SwapFormulaBytes(calcrec formula, bool toNative);

// The text as a long integer; "0x" or "0X" first reads it as hexadecimal.
int32_t EvalIntHexa(const qov::VString& text);

// Moves the item at position from (as shown) of a hierarchical list and returns it retained (the
// caller releases it). To -2 takes it out of the list and sets removed; to -1 or beyond the items
// shown puts it after the last item, in that item's sub-list; any other position puts it before
// the item shown there, in that item's sub-list. Null, the list unchanged, when no item is shown
// at from, or when the place named lies inside the moved item.
VTreeItem* wMoveTreeItemAndRetainFrom(VTree* tree, int32_t from, int32_t to, bool& removed);
