// Timings of the toolbox string's hot paths: equality, collation order, appending, hashing.
#include <benchmark/benchmark.h>

#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

using qov::VString;

namespace {

// Same length, differing only in the letter case of the last character.
const VString kStringBenchASCII1("The quick brown fox jumps over the lazy dog, again and again");
const VString kStringBenchASCII2("The quick brown fox jumps over the lazy dog, again and agaiN");
const VString kStringBenchAccented1(std::u16string_view(u"L'\u00E9t\u00E9 \u00E0 la plage, o\u00F9 l'on mange des cr\u00EApes"));
const VString kStringBenchAccented2(std::u16string_view(u"L'ETE A LA PLAGE, OU L'ON MANGE DES CREPES"));

void StringBenchEqualASCII(benchmark::State& state)
{
    bool diacritical = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchASCII1.EqualToString(kStringBenchASCII2, diacritical));
}
BENCHMARK(StringBenchEqualASCII)->Arg(0)->Arg(1);

void StringBenchEqualAccented(benchmark::State& state)
{
    bool diacritical = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchAccented1.EqualToString(kStringBenchAccented2, diacritical));
}
BENCHMARK(StringBenchEqualAccented)->Arg(0)->Arg(1);

void StringBenchEqualRaw(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchASCII1.EqualToStringRaw(kStringBenchASCII2));
}
BENCHMARK(StringBenchEqualRaw);

void StringBenchCompareASCII(benchmark::State& state)
{
    bool diacritical = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchASCII1.CompareToString(kStringBenchASCII2, diacritical));
}
BENCHMARK(StringBenchCompareASCII)->Arg(0)->Arg(1);

void StringBenchCompareAccented(benchmark::State& state)
{
    bool diacritical = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchAccented1.CompareToString(kStringBenchAccented2, diacritical));
}
BENCHMARK(StringBenchCompareAccented)->Arg(0)->Arg(1);

void StringBenchLike(benchmark::State& state)
{
    const VString pattern("the@fox@lazy@");
    for (auto _ : state)
        benchmark::DoNotOptimize(kStringBenchASCII1.EqualToString_Like(pattern, false));
}
BENCHMARK(StringBenchLike);

// A loop of appends, as the language's s:=s+x: linear in the final length.
void StringBenchAppend(benchmark::State& state)
{
    const VString piece("abcdefgh");
    for (auto _ : state) {
        VString s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.AppendString(piece);
        benchmark::DoNotOptimize(s.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringBenchAppend)->Arg(1000)->Arg(100000);

void StringBenchAppendUniChar(benchmark::State& state)
{
    for (auto _ : state) {
        VString s;
        for (int64_t i = 0; i < state.range(0); ++i)
            s.AppendUniChar(qov::UniChar('a' + i % 26));
        benchmark::DoNotOptimize(s.GetCPointer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringBenchAppendUniChar)->Arg(100000);

void StringBenchHash(benchmark::State& state)
{
    const VString& text = state.range(0) ? kStringBenchAccented1 : kStringBenchASCII1;
    for (auto _ : state)
        benchmark::DoNotOptimize(text.GetHashValue());
}
BENCHMARK(StringBenchHash)->Arg(0)->Arg(1);

}  // namespace
