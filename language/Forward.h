// Type names of the language, for headers that only pass them around.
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
