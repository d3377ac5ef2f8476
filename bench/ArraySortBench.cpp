// Benchmarks of array sorting: a million long integers against std::stable_sort on the same data
// (alone, and with a second array carried along), and a hundred thousand Unicode texts through the
// collator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "language/values/ArraySort.h"
#include "language/values/ArrayStorage.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

namespace {

std::vector<int32_t> ArraySortBenchLongs(size_t n)
{
    std::mt19937 random(42);
    std::vector<int32_t> values(n);
    for (int32_t& v : values)
        v = int32_t(random());
    return values;
}

void BM_ArraySortLongs(benchmark::State& state)
{
    const std::vector<int32_t> values = ArraySortBenchLongs(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        champvar array;
        NewArray(array, kCV_LongArray, 0, int32_t(values.size()));
        std::memcpy(GetArrayElementPtr(array, 1), values.data(), values.size() * sizeof(int32_t));
        state.ResumeTiming();
        SortOneArrayCV(array, true, nullptr);
        state.PauseTiming();
        effcv(array);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArraySortLongs)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same keys with a second array carried along: the sort goes through element positions.
void BM_ArraySortLongsCarried(benchmark::State& state)
{
    const std::vector<int32_t> values = ArraySortBenchLongs(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        champvar arrays[2];
        for (champvar& array : arrays) {
            NewArray(array, kCV_LongArray, 0, int32_t(values.size()));
            std::memcpy(GetArrayElementPtr(array, 1), values.data(), values.size() * sizeof(int32_t));
        }
        state.ResumeTiming();
        SortTwoArrayCV(arrays[0], arrays[1], true, nullptr);
        state.PauseTiming();
        effcv(arrays[0]);
        effcv(arrays[1]);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArraySortLongsCarried)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ArraySortLongsStdStableSort(benchmark::State& state)
{
    const std::vector<int32_t> values = ArraySortBenchLongs(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int32_t> copy = values;
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_ArraySortLongsStdStableSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ArraySortTexts(benchmark::State& state)
{
    qov::VIntlMgr* intl = qov::VIntlMgr::Create(1033);
    qov::VIntlMgr::SetCurrent(intl);
    const int32_t n = int32_t(state.range(0));
    std::mt19937 random(7);
    std::vector<qov::VString> texts(static_cast<size_t>(n));
    for (qov::VString& text : texts) {
        for (int k = 0; k < 12; ++k)
            text.AppendUniChar(qov::UniChar('a' + random() % 26));
    }
    for (auto _ : state) {
        state.PauseTiming();
        champvar array;
        NewArray(array, kCV_UnicodeTextArray, 0, n);
        for (int32_t i = 0; i < n; ++i)
            SetStringInArray(array, i + 1, texts[size_t(i)]);
        state.ResumeTiming();
        SortOneArrayCV(array, true, intl->GetCollator());
        state.PauseTiming();
        effcv(array);
        state.ResumeTiming();
    }
    qov::VIntlMgr::SetCurrent(nullptr);
    intl->Release();
}
BENCHMARK(BM_ArraySortTexts)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
