// One voice with its three lines sounding, and sixteen of them: the budget the engine is
// measured against.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AudioBench.h"
#include "support/VoiceRig.h"

namespace
{
constexpr float kRate = 44100.0f;

// Saw and pulse on every line, high-pass and low-pass with the filter envelope on the low-pass
// cutoff, the amplifier envelopes, and the line LFO on the pitch.
void soundAllLines(VoiceRig& rig)
{
    CVoice& v = *rig.voice;
    for (int32_t k = 0; k < 3; ++k)
    {
        v.setOscillatorWaveforms(k, 1, 1, 0, 0, 0, 0);
        v.setOscillatorDetune(k, 1.0f + 0.003f * k);
        v.setLineFilter(2 * k, 80.0f, 0.707f, 1.0f, 5);
        v.setLineFilter(2 * k + 1, 1200.0f, 2.0f, 1.0f, 4);
        v.setEnvelopeAttack(3 + k, 5.0f);
        v.setEnvelopeDecay(3 + k, 400.0f);
        v.setEnvelopeSustain(3 + k, 0.3f);
        v.setLfoRate(k, 5.0f, 1.0);
        v.setLfoShape(k, 0.5f, 1.0f);
        v.setLfoWaveforms(k, 0, 1, 0, 0, 0, 0);
    }
    for (int32_t d : {0, 8, 16}) v.setAmount(d, 122 + 5 * (d / 8), 0, 0.2f);
    rig.fake(107).set(0.1f); // a key above middle C
    rig.noteOn();
}

void BM_VoiceThreeLines(benchmark::State& state)
{
    VoiceRig rig(kRate);
    soundAllLines(rig);
    for (auto _ : state) rig.block();
    reportAudio(state, VoiceRig::kBlock, kRate);
}
BENCHMARK(BM_VoiceThreeLines);

void BM_SixteenVoicesThreeLines(benchmark::State& state)
{
    std::vector<std::unique_ptr<VoiceRig>> rigs;
    for (int i = 0; i < 16; ++i)
    {
        rigs.push_back(std::make_unique<VoiceRig>(kRate));
        soundAllLines(*rigs.back());
    }
    for (auto _ : state)
        for (auto& r : rigs) r->block();
    reportAudio(state, VoiceRig::kBlock, kRate);
}
BENCHMARK(BM_SixteenVoicesThreeLines);

// A voice that is not sounding: what 16 idle voices cost per block.
void BM_VoiceIdle(benchmark::State& state)
{
    VoiceRig rig(kRate);
    for (auto _ : state) rig.block();
    reportAudio(state, VoiceRig::kBlock, kRate);
}
BENCHMARK(BM_VoiceIdle);
} // namespace
