// Benchmarks of language values: appending to a text, the "$t:=$t+x" loop of methods.
#include <benchmark/benchmark.h>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/Operators.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/strings/VString.h"

namespace {

struct LanguageBenchContext {
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    ~LanguageBenchContext()
    {
        context->Release();
        root->Release();
    }
};

// Appends in place: the variable's buffer is not shared, so each append is amortised O(1).
void BM_LanguageAppendInPlace(benchmark::State& state)
{
    LanguageBenchContext bench;
    champvar piece;
    VStringToCV(qov::VString("x"), piece);
    for (auto _ : state) {
        champvar text;
        VStringToCV(qov::VString(), text);
        for (int64_t i = 0; i < state.range(0); ++i)
            do_oper_append_in_place(text, piece, bench.context);
        benchmark::DoNotOptimize(text.unicode.fLength);
        effcv(text);
    }
    effcv(piece);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LanguageAppendInPlace)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The general path for comparison: "+" builds a new text, then the assignment stores it.
void BM_LanguageAppendThroughOperator(benchmark::State& state)
{
    LanguageBenchContext bench;
    champvar piece;
    VStringToCV(qov::VString("x"), piece);
    for (auto _ : state) {
        champvar text;
        VStringToCV(qov::VString(), text);
        for (int64_t i = 0; i < state.range(0); ++i) {
            champvar sum;
            sum.typ = kCV_Undefined;
            do_oper(text, piece, kOperPlus, sum, false, bench.context);
            DataSourceSetValue(text, sum, false, kSetValueMove);
        }
        benchmark::DoNotOptimize(text.unicode.fLength);
        effcv(text);
    }
    effcv(piece);
}
BENCHMARK(BM_LanguageAppendThroughOperator)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
