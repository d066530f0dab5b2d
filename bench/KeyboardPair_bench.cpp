// The keyboard pair's block step (both sections) per second of audio: eight held notes with
// glide, every controller output and every voice's poly pressure in use, with and without the
// arpeggiator. The voices themselves are not rendered.
#include <benchmark/benchmark.h>

#include <memory>

#include "dsp/engine/KeyboardPair.h"
#include "support/AudioBench.h"

namespace
{
constexpr int32_t kBlock = 44;
constexpr float kRate = 44100.0f;

void BM_KeyboardPairBlock(benchmark::State& state)
{
    auto pair = std::make_unique<KeyboardPair>();
    pair->init(kRate, kBlock, nullptr);
    for (int32_t v = 0; v < 8; ++v) pair->addVoice(0, v);
    pair->setKeyRange(0, 1, 127, -1);
    pair->setPlayMode(0, 0, 1);
    for (int32_t id : {86, 87, 88, 89, 91, 92, 93, 94, 95, 97, 102, 115, 116})
        pair->getSourceById(id, 0);
    for (int32_t v = 0; v < 8; ++v) pair->getSourceById(98, v);
    pair->setGlide(1.0f, 1, 0, 0, 0, -1, -1);
    const bool arpeggiator = state.range(0) != 0;
    pair->setArpeggiator(-1, arpeggiator ? 1 : 0, 0, 0, 2, 2, 2, 0, 5);
    pair->setClock(0, 8.0, 1.0, 120.0, 0, 0.2f, 0.5f);
    pair->setStepCount(16, 0);
    for (int32_t k = 0; k < 8; ++k) pair->noteEvent(NoteEvent{48 + 3 * k, 1, 100, 0});
    float bend = 0.0f;
    for (auto _ : state)
    {
        // Controllers keep moving so that the smoothing never settles.
        bend = bend > 0.9f ? -0.9f : bend + 0.05f;
        pair->setPitchBend(bend, 0);
        pair->setModWheel(0.5f + 0.5f * bend, 0);
        pair->setPressure(0.5f + 0.5f * bend, -1, 0);
        pair->setClockRunning(1);
        pair->processBlock();
        pair->endBlock();
    }
    reportAudio(state, kBlock, kRate);
    pair->freeBuffers();
}
BENCHMARK(BM_KeyboardPairBlock)->Arg(0)->Arg(1)->ArgName("arpeggiator");
} // namespace
