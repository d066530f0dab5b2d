// The cost of one parameter change through the synth object's road (store, editor action, engine
// update, GUI notice): on the processor half, as host automation arrives, and on the editor half
// with a GUI that is told at once. One id of each kind of store and notice reaction: a plain
// line knob, a mixer balance, the octave, an arpeggiator switch, the 2D pad mode, an effect route,
// a line-voice selection and an option. Time per iteration is one setParameter call.
#include <benchmark/benchmark.h>

#include "support/SynthFakes.h"

#include <memory>

namespace
{
void BM_SetParameterRoad(benchmark::State& state)
{
    const bool editor = state.range(1) != 0;
    RecordingController controller;
    RecordingGui gui;
    auto synth = std::make_unique<TestSynth>(!editor);
    synth->initialize(editor ? &gui : nullptr, editor ? nullptr : &controller);
    // The editor's own changes are shown at once; host automation is marked for the idle tick.
    if (editor) synth->setDeferredUpdates(0);
    const ParamId id = static_cast<ParamId>(state.range(0));
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value < 0.5f ? 0.75f : 0.25f;
        synth->setParameter(id, value);
        gui.clear();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetParameterRoad)
    ->ArgNames({"id", "editor"})
    ->ArgsProduct({{7, 98, 211, 229, 259, 278, 418, 294}, {0, 1}});
} // namespace
