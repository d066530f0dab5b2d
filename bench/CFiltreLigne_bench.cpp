// Line filters: the cost of one filter, and of the six filters of a voice, per second of audio.
//   design once per block: a block-rate (or no) cutoff modulation
//   design every sample:   a per-sample cutoff source (an envelope on the cutoff)
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/CFiltreLigne.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

void runFilters(benchmark::State& state, bool perSampleCutoff)
{
    const int count = static_cast<int>(state.range(0));
    CSharedTables::acquire();
    ModOutputPort audio, cutoff;
    audio.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    cutoff.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    for (int k = 0; k < kBlock; ++k) audio.buffer()[k] = (k % 7) * 0.1f - 0.3f;
    std::vector<std::unique_ptr<CFiltreLigne>> filters;
    for (int n = 0; n < count; ++n)
    {
        auto f = std::make_unique<CFiltreLigne>();
        f->init(kRate, kBlock, CSharedTables::get(0), CSharedTables::get(CSharedTables::kRatio192));
        f->connect(CFiltreLigne::kInputAudio, &audio.output(), 1, 0, 1);
        f->setAmount(1, CFiltreLigne::kInputAudio, 1.0f);
        if (perSampleCutoff)
        {
            f->connect(CFiltreLigne::kInputCutoff, &cutoff.output(), 2, 0, 1);
            f->setAmount(2, CFiltreLigne::kInputCutoff, 24.0f);
        }
        // Lines alternate high-pass and low-pass, as in a voice.
        const bool highPass = n % 2 == 0;
        f->setParameters(highPass ? 80.0f : 2500.0f, 1.5f, 0.0f,
                         highPass ? CFiltreLigne::kModeHighPass : CFiltreLigne::kModeLowPass);
        f->getSource();
        f->setVoiceActive(1);
        filters.push_back(std::move(f));
    }
    float env = 0.0f;
    for (auto _ : state)
    {
        // A decaying envelope on the cutoff, new values every sample.
        for (int k = 0; k < kBlock; ++k)
        {
            env = env < 0.001f ? 1.0f : env * 0.9995f;
            cutoff.buffer()[k] = env;
        }
        for (auto& f : filters) f->process();
        benchmark::DoNotOptimize(filters[0]->outputBuffer()[0]);
    }
    reportAudio(state, kBlock, kRate);
    for (auto& f : filters) f->free();
    CSharedTables::release();
}

void BM_LineFilterBlockDesign(benchmark::State& state)
{
    runFilters(state, false);
}
BENCHMARK(BM_LineFilterBlockDesign)->Arg(1)->Arg(6)->ArgName("filters");

void BM_LineFilterSampleDesign(benchmark::State& state)
{
    runFilters(state, true);
}
BENCHMARK(BM_LineFilterSampleDesign)->Arg(1)->Arg(6)->ArgName("filters");
} // namespace
