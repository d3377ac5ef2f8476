// Type names of the language, for headers that only pass them around, and English names beside the
// legacy ones.
#pragma once

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
struct ccrecord;
struct datum;
struct champoper;
struct vardef;
namespace qov {
struct VInlineString;
}
using ZqUnicodeText = qov::VInlineString;
class VConverterData;
class VUniToMacConverter;
class VZqFormulaBuilder;
class VZqTokenIterator;
class VZqFormulaCache;
class VZqCachedFormula;
class IZqFormulaTokenizer;
class VZqPointer;
class VDataSource;
struct runtimezqLink;
class calcblock;
class cctLink;

// The value record: a kind code, flags and the payload of that kind.
using LanguageValue = champvar;
// The text of a kind-2 value: a legacy text handle and its length.
using LegacyTextRecord = ccrecord;
// A date: day, month, year.
using DateRecord = datum;
// One token of a tokenised formula, as read into memory.
using FormulaToken = champoper;
// A variable or an array element named by a formula: scope, name and element indexes.
using VariableReference = vardef;
// The argument record of a command call: the command number, its argument cells and its result.
using CommandArguments = runtimezqLink;
// The state of one method or formula run: its parameters, current table, event and formula.
using ExecutionBlock = calcblock;
// One interpreted method run: its lines, the current line and token, its loops and its block.
using MethodRun = cctLink;
