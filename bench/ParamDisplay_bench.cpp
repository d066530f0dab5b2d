// The cost of one full refresh of the host's parameter texts: every display text of host ids
// 0..308 (the host asks for all of them on each refresh), in the 8-character host form with its
// unit and as the plain text, with the factory memory and with the beats-per-minute option and
// the sync switches on. Time per iteration is one full refresh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "params/ParamDisplay.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"

namespace
{
struct Refresh
{
    explicit Refresh(bool synced) : memory(std::make_unique<PresetMemory>())
    {
        std::memset(memory.get(), 0, sizeof(PresetMemory));
        ParamTable::writeFactoryValues(*memory);
        if (synced)
        {
            for (ParamId id : {167, 171, 175, 179, 187, 197})
                memory->values[ParamTable::slot(id)] = 1.0f;
            context.freqAsBpm = true;
        }
        context.memory = memory.get();
    }

    std::unique_ptr<PresetMemory> memory;
    ParamDisplayContext context;
};

void BM_ParamDisplayHostRefresh(benchmark::State& state)
{
    Refresh refresh(state.range(0) != 0);
    char text[ParamDisplay::kHostTextLength + 1];
    for (auto _ : state)
    {
        for (ParamId id = 0; id < kHostParamCount; ++id)
        {
            ParamDisplay::hostText(id, ParamTable::storedValue(*refresh.memory, id),
                                   refresh.context, text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["texts/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kHostParamCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParamDisplayHostRefresh)->Arg(0)->Arg(1)->ArgName("synced");

void BM_ParamDisplayTextRefresh(benchmark::State& state)
{
    Refresh refresh(state.range(0) != 0);
    char text[1024];
    for (auto _ : state)
    {
        for (ParamId id = 0; id < kHostParamCount; ++id)
        {
            ParamDisplay::text(id, ParamTable::storedValue(*refresh.memory, id), refresh.context,
                               text, sizeof text);
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["texts/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kHostParamCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParamDisplayTextRefresh)->Arg(0)->Arg(1)->ArgName("synced");
} // namespace
