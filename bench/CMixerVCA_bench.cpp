// Mixer-amplifiers as the voice wires them: a line mixer and an output mixer, per second of audio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "dsp/voice/CMixerVCA.h"
#include "dsp/voice/CMixerVCADouble.h"
#include "dsp/voice/CMixerVCAMulti.h"
#include "support/AudioBench.h"

namespace
{
constexpr int kBlock = 44;
constexpr float kRate = 44100.0f;

// A test source; the benchmarks change their per-block sources every block, so that nothing is
// folded away.
struct Source
{
    explicit Source(int32_t rate, float start)
    {
        out.rate = rate;
        out.polarity = kPolarityBipolar;
        out.data = buffer;
        advance(start);
    }
    // Per-block sources change element 0 only, which is all a consumer reads of them.
    void advance(float phase)
    {
        const int n = out.rate == kRatePerBlock ? 1 : kBlock;
        for (int j = 0; j < n; ++j) buffer[j] = std::sin(phase + 0.05f * static_cast<float>(j));
    }
    float buffer[kMaxBlockLength] = {};
    ModOutput out;
};

// Second line mixer of a line: the oscillator's sine in bank A, the filtered line in bank B, a
// per-block level on bank B's gain and the amplifier envelope (per sample) on the output.
void BM_LineMixer(benchmark::State& state)
{
    CMixerVCADouble mixer;
    mixer.init(kRate, kBlock);
    mixer.setModulationMode(static_cast<int32_t>(state.range(0)), 1);
    Source sine(kRatePerSample, 0.1f), filtered(kRatePerSample, 0.2f), level(kRatePerBlock, 0.3f),
        envelope(kRatePerSample, 0.4f);
    mixer.connect(CMixerVCADouble::kSignalsA, &sine.out, 1, 0, 1);
    mixer.connect(CMixerVCADouble::kSignalsB, &filtered.out, 2, 0, 1);
    mixer.connect(CMixerVCADouble::kBankGainModulationB, &level.out, 3, kRangeBipolar, 0);
    mixer.connect(CMixerVCADouble::kOutputModulation, &envelope.out, 4, kRangeUnipolar, 0);
    mixer.setAmount(1, CMixerVCADouble::kSignalsA, 0.5f);
    mixer.setAmount(2, CMixerVCADouble::kSignalsB, 1.0f);
    mixer.setAmount(3, CMixerVCADouble::kBankGainModulationB, 0.5f);
    mixer.setAmount(4, CMixerVCADouble::kOutputModulation, 1.0f);
    mixer.setGain(0.8f, CMixerVCADouble::kGainOutputLevel);
    const ModOutput* out = mixer.getSource();
    mixer.setVoiceActive(1);
    float phase = 0.0f;
    for (auto _ : state)
    {
        level.advance(phase += 0.01f);
        mixer.process();
        benchmark::DoNotOptimize(out->data[kBlock - 1]);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_LineMixer)->Arg(1)->ArgName("offsetForm");

// Output mixer: the three lines in banks A, B, C, a per-block line level on each bank gain and a
// per-block keyboard/LFO modulation on the output.
void BM_OutputMixer(benchmark::State& state)
{
    CMixerVCAMulti mixer;
    mixer.init(kRate, kBlock);
    Source lines[3] = {Source(kRatePerSample, 0.1f), Source(kRatePerSample, 0.2f),
                       Source(kRatePerSample, 0.3f)};
    Source levels[3] = {Source(kRatePerBlock, 0.4f), Source(kRatePerBlock, 0.5f),
                        Source(kRatePerBlock, 0.6f)};
    Source keyboard(kRatePerBlock, 0.7f);
    for (int32_t i = 0; i < 3; ++i)
    {
        mixer.connect(CMixerVCAMulti::kSignalsA + i, &lines[i].out, 10 + i, 0, 1);
        mixer.setAmount(10 + i, CMixerVCAMulti::kSignalsA + i, 1.0f);
        mixer.connect(CMixerVCAMulti::kBankGainModulationA + i, &levels[i].out, 20 + i,
                      kRangeBipolar, 0);
        mixer.setAmount(20 + i, CMixerVCAMulti::kBankGainModulationA + i, 0.5f);
    }
    mixer.connect(CMixerVCAMulti::kOutputModulation, &keyboard.out, 30, kRangeBipolar, 0);
    mixer.setAmount(30, CMixerVCAMulti::kOutputModulation, 0.3f);
    const ModOutput* out = mixer.getSource();
    mixer.setVoiceActive(1);
    float phase = 0.0f;
    for (auto _ : state)
    {
        phase += 0.01f;
        for (auto& l : levels) l.advance(phase);
        mixer.process();
        benchmark::DoNotOptimize(out->data[kBlock - 1]);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_OutputMixer);

// The single-bank amplifier with a per-sample signal, both modulation lists and a level glide.
void BM_SingleBankAmplifier(benchmark::State& state)
{
    CMixerVCA vca;
    vca.init(kRate, kBlock);
    Source signal(kRatePerSample, 0.1f), lfo(kRatePerBlock, 0.2f), env(kRatePerSample, 0.3f);
    vca.connect(CMixerVCA::kSignals, &signal.out, 1, 0, 1);
    vca.setAmount(1, CMixerVCA::kSignals, 1.0f);
    vca.connect(CMixerVCA::kBankGainModulation, &lfo.out, 2, kRangeBipolar, kCombineAdd);
    vca.setAmount(2, CMixerVCA::kBankGainModulation, 0.5f);
    vca.connect(CMixerVCA::kOutputModulation, &env.out, 3, kRangeUnipolar, 0);
    vca.setAmount(3, CMixerVCA::kOutputModulation, 1.0f);
    const ModOutput* out = vca.getSource();
    vca.setVoiceActive(1);
    float phase = 0.0f;
    int blocks = 0;
    for (auto _ : state)
    {
        lfo.advance(phase += 0.01f);
        if (++blocks % 200 == 0) vca.setGain((blocks / 200) % 2 ? 0.5f : 1.0f, 7);
        vca.process();
        benchmark::DoNotOptimize(out->data[kBlock - 1]);
    }
    reportAudio(state, kBlock, kRate);
}
BENCHMARK(BM_SingleBankAmplifier);
} // namespace
