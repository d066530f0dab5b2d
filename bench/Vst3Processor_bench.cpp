// The VST 3 processor per second of audio with 16 voices held, beside the synth object alone
// rendering the same notes: the difference is the plug-in wrapper's own cost (event conversion,
// parameter queues, transport). Both play the start-up preset at 44.1 kHz in blocks of 512.
#include <benchmark/benchmark.h>

#include "formats/vst3/TavorSorrelVST3.h"
#include "presets/FactoryLibrary.h"
#include "support/AudioBench.h"

#include "synth/CTavorSorrel.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kFrames = 512;
constexpr double kRate = 44100.0;

using namespace Steinberg;
using namespace Steinberg::Vst;

// A host's event list holding the 16 note-ons of the first block.
class Notes : public IEventList
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        e = events[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        events.push_back(e);
        return kResultOk;
    }
    std::vector<Event> events;
};

void BM_Vst3Processor16Voices(benchmark::State& state)
{
    IPtr<TavorSorrelVST3> processor = owned(new TavorSorrelVST3());
    ProcessSetup setup{kRealtime, kSample32, kFrames, kRate};
    processor->setupProcessing(setup);
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numSamples = kFrames;
    data.numOutputs = 1;
    data.outputs = &out;
    for (int i = 0; i < 100; ++i) processor->process(data); // the start-up fade
    Notes notes;
    for (int16 k = 0; k < 16; ++k)
    {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>(36 + 3 * k);
        e.noteOn.velocity = 0.8f;
        notes.events.push_back(e);
    }
    data.inputEvents = &notes;
    processor->process(data);
    data.inputEvents = nullptr;
    for (auto _ : state)
    {
        processor->process(data);
        benchmark::DoNotOptimize(left.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_Vst3Processor16Voices);

void BM_SynthObject16Voices(benchmark::State& state)
{
    auto synth = std::make_unique<CTavorSorrel>(true, FactoryLibrary::presetFolder());
    synth->initialize(nullptr, nullptr);
    synth->setSampleRate(static_cast<float>(kRate));
    std::vector<float> left(kFrames), right(kFrames);
    float* out[2] = {left.data(), right.data()};
    for (int i = 0; i < 100; ++i) synth->processBlock(nullptr, out, kFrames);
    for (int k = 0; k < 16; ++k)
    {
        const uint8_t bytes[3] = {0x90, static_cast<uint8_t>(36 + 3 * k), 102};
        synth->decodeMidi(bytes, 0);
    }
    for (auto _ : state)
    {
        synth->processBlock(nullptr, out, kFrames);
        benchmark::DoNotOptimize(left.data());
    }
    reportAudio(state, kFrames, kRate);
}
BENCHMARK(BM_SynthObject16Voices);
} // namespace
