// Line filters: the cost of one filter, and of the six filters of a voice, per second of audio.
//   design once per block: a block-rate (or no) cutoff modulation
//   design every sample:   a per-sample cutoff source (an envelope on the cutoff)
//   audio-rate cutoff:     a cutoff source at the audio rate (an oscillator on the cutoff), every
//                          sample designed on its own
//   side by side:          the six filters of 16 voices as the voices run them, four at a time,
//                          each voice's envelope at its own point of its decay
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/voice/CFiltreLigne.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

// A running line filter on the audio, the cutoff modulated by semitones x the cutoff source (none
// when null): a high-pass at highCutoff or a low-pass at lowCutoff, as lines alternate in a voice.
std::unique_ptr<CFiltreLigne> makeFilter(const ModOutputPort& audio, const ModOutputPort* cutoff,
                                         float semitones, bool highPass, float highCutoff,
                                         float lowCutoff)
{
    auto f = std::make_unique<CFiltreLigne>();
    f->init(kRate, kBlock, CSharedTables::get(0), CSharedTables::get(CSharedTables::kRatio192));
    f->connect(CFiltreLigne::kInputAudio, &audio.output(), 1, 0, 1);
    f->setAmount(1, CFiltreLigne::kInputAudio, 1.0f);
    if (cutoff)
    {
        f->connect(CFiltreLigne::kInputCutoff, &cutoff->output(), 2, 0, 1);
        f->setAmount(2, CFiltreLigne::kInputCutoff, semitones);
    }
    f->setParameters(highPass ? highCutoff : lowCutoff, 1.5f, 0.0f,
                     highPass ? CFiltreLigne::kModeHighPass : CFiltreLigne::kModeLowPass);
    f->getSource();
    f->setVoiceActive(1);
    return f;
}

enum class CutoffSource
{
    kNone,
    kEnvelope,
    kAudioRate
};

void runFilters(benchmark::State& state, CutoffSource source)
{
    const bool perSampleCutoff = source != CutoffSource::kNone;
    const int count = static_cast<int>(state.range(0));
    CSharedTables::acquire();
    ModOutputPort audio, cutoff;
    audio.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    cutoff.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    for (int k = 0; k < kBlock; ++k) audio.buffer()[k] = (k % 7) * 0.1f - 0.3f;
    std::vector<std::unique_ptr<CFiltreLigne>> filters;
    for (int n = 0; n < count; ++n)
        filters.push_back(makeFilter(audio, perSampleCutoff ? &cutoff : nullptr, 24.0f, n % 2 == 0,
                                     80.0f, 2500.0f));
    float env = 0.0f, phase = 0.0f;
    for (auto _ : state)
    {
        // A decaying envelope on the cutoff, new values every sample; or a triangle wave of
        // about 1.2 kHz over +-1 (+-24 semitones).
        for (int k = 0; k < kBlock; ++k)
        {
            if (source == CutoffSource::kAudioRate)
            {
                phase = phase >= 1.0f ? phase - 1.0f : phase + 0.054f;
                cutoff.buffer()[k] = 4.0f * std::fabs(phase - 0.5f) - 1.0f;
                continue;
            }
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

void BM_LineFilterSideBySide(benchmark::State& state)
{
    constexpr int kVoices = 16, kFilters = 6;
    CSharedTables::acquire();
    ModOutputPort audio;
    audio.allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
    for (int k = 0; k < kBlock; ++k) audio.buffer()[k] = (k % 7) * 0.1f - 0.3f;
    std::vector<ModOutputPort> envelopes(kVoices);
    std::vector<float> levels(kVoices);
    std::vector<std::unique_ptr<CFiltreLigne>> filters;
    for (int v = 0; v < kVoices; ++v)
    {
        envelopes[v].allocate(kBlock, kValueFloat, kRatePerSample, kPolarityBipolar);
        levels[v] = 1.0f - 0.06f * v;
        for (int n = 0; n < kFilters; ++n)
            filters.push_back(makeFilter(audio, &envelopes[v], 36.0f, n % 2 == 0, 60.0f, 1500.0f));
    }
    float decay[kBlock + 1];
    for (int k = 0; k <= kBlock; ++k) decay[k] = std::pow(0.99995f, static_cast<float>(k));
    for (auto _ : state)
    {
        // Envelopes decaying towards 0.3 over about 500 ms, each voice struck again in turn.
        for (int v = 0; v < kVoices; ++v)
        {
            const float above = levels[v] - 0.3f;
            for (int k = 0; k < kBlock; ++k) envelopes[v].buffer()[k] = 0.3f + above * decay[k];
            levels[v] = above * decay[kBlock] < 0.0005f ? 1.0f : 0.3f + above * decay[kBlock];
        }
        // Filter by filter over the voices, as the voices run them.
        for (int n = 0; n < kFilters; ++n)
        {
            CFiltreLigne* group[kVoices];
            for (int v = 0; v < kVoices; ++v) group[v] = filters[v * kFilters + n].get();
            CFiltreLigne::processSideBySide(group, kVoices);
        }
        benchmark::DoNotOptimize(filters[0]->outputBuffer()[0]);
    }
    reportAudio(state, kBlock, kRate);
    for (auto& f : filters) f->free();
    CSharedTables::release();
}
BENCHMARK(BM_LineFilterSideBySide);

void BM_LineFilterBlockDesign(benchmark::State& state)
{
    runFilters(state, CutoffSource::kNone);
}
BENCHMARK(BM_LineFilterBlockDesign)->Arg(1)->Arg(6)->ArgName("filters");

void BM_LineFilterSampleDesign(benchmark::State& state)
{
    runFilters(state, CutoffSource::kEnvelope);
}
BENCHMARK(BM_LineFilterSampleDesign)->Arg(1)->Arg(6)->ArgName("filters");

void BM_LineFilterAudioRateDesign(benchmark::State& state)
{
    runFilters(state, CutoffSource::kAudioRate);
}
BENCHMARK(BM_LineFilterAudioRateDesign)->Arg(6)->ArgName("filters");
} // namespace
