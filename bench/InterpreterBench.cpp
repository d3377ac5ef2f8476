// Benchmarks of the interpreter on method text tokenised by the parser: a counting loop and a loop
// of text appends.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/syntax/CParser.h"
#include "language/syntax/Formula.h"
#include "platform/fundo/strings/VString.h"

namespace {

struct InterpreterBenchRun {
    VLegacyLanguage language;
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);

    InterpreterBenchRun()
    {
        // The prototype file sits in the source tree's resources, beside this folder.
        std::string folder = __FILE__;
        folder.erase(folder.find_last_of('/') + 1);
        language.Init(folder + "../resources/gram.zqsyntax");
        VLegacyLanguage::Set(&language);
    }
    ~InterpreterBenchRun()
    {
        context->Release();
        root->Release();
        VLegacyLanguage::Set(nullptr);
    }

    // Tokenises the lines (one statement each) as the method "bench".
    bool Define(const std::vector<std::u16string>& text)
    {
        std::vector<calcrec> lines;
        for (const std::u16string& line : text) {
            CParser parser(true, nullptr, false, nullptr, 1);
            if (parser.Parse(nullptr, line, false, nullptr) != 0)
                return false;
            lines.push_back(parser.GetBuilder().Create());
        }
        root->AddProjectMethod(qov::VString("bench"), lines);
        return true;
    }
    int16_t Run() { return context->ExecuteProjectMethod(qov::VString("bench"), -1, nullptr); }
};

// Defines the method "<first>; For($i;1;n); <body>; End for" with n the benchmark's argument and
// runs it once per iteration; false when it could not run.
bool InterpreterBenchLoop(benchmark::State& state, const char16_t* inFirst, const char16_t* inBody)
{
    InterpreterBenchRun run;
    const std::u16string count = std::u16string(u"For($i;1;") +
                                 std::u16string(qov::VString().AppendLong8(state.range(0)).View()) + u")";
    if (!run.Define({inFirst, count, inBody, u"End for"})) {
        state.SkipWithError("the method does not parse");
        return false;
    }
    for (auto _ : state) {
        if (run.Run() != 0) {
            state.SkipWithError("the method failed");
            return false;
        }
    }
    return true;
}

// For($i;1;n) $s:=$s+$i End for: the statement loop, the evaluator and the assignment.
void BM_InterpreterForLoopSum(benchmark::State& state)
{
    if (InterpreterBenchLoop(state, u"$s:=0", u"$s:=$s+$i"))
        state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_InterpreterForLoopSum)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// $t:=$t+"x" n times: each append is amortised constant, so the time grows linearly.
void BM_InterpreterTextAppends(benchmark::State& state)
{
    if (!InterpreterBenchLoop(state, u"$t:=\"\"", u"$t:=$t+\"x\""))
        return;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InterpreterTextAppends)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
