// The editor's redraw cost and memory, on the real Quillon plug-in object (synth object with
// engine, the factory library in a temporary folder) with its editor window open at 100% on an
// offscreen frame, as a host shows it at first (display and line mixer closed):
//   BM_EditorKnobTurn      one step of a mouse drag on the VOLUME knob, and the repaint it asks
//                          for (the pixels repainted per step in the counter `pixels`)
//   BM_EditorPageSwitch    the display's page changed (effects, modulation, arpeggiator in turn)
//                          and repainted
//   BM_EditorOpenBrowser   the preset browser opened over the panel and repainted (closed again
//                          outside the timing)
//   BM_EditorWholeWindow   the whole window repainted
//   BM_EditorMemory/size   the resident memory the editor adds at a GUI size (0: 100%, 4: 50%): the
//                          first window opened and drawn (`firstMB`), a second instance's window
//                          at the same size (`secondMB`); one iteration; run each alone, as the
//                          first benchmark of its process
// The CPU column is the cost per iteration.
#include <benchmark/benchmark.h>

#include "support/vst2/OffscreenQuillon.h"

#include <cstdio>
#include <unistd.h>

namespace
{
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Runs one step per iteration and the repaint it asks for; reports the pixels repainted per step.
template <typename Step>
void repaintEachStep(benchmark::State& state, CFrame& frame, Step step)
{
    double pixels = 0;
    for (auto _ : state)
    {
        step();
        CRect drawn;
        frame.update(&drawn);
        pixels += drawn.getWidth() * drawn.getHeight();
    }
    state.counters["pixels"] = pixels / static_cast<double>(state.iterations());
}

void BM_EditorKnobTurn(benchmark::State& state)
{
    OffscreenQuillon bench(0);
    bench.open();
    CControl* knob = findTaggedControl(bench.frame(), pid::kVolume);
    if (knob == nullptr)
    {
        state.SkipWithError("no VOLUME knob");
        return;
    }
    CFrame& frame = bench.frame();
    CPoint at = knob->getViewSize().getCenter();
    CButtonState left(kLButton);
    frame.onMouseMoved(at, CButtonState());
    frame.onMouseDown(at, left);
    frame.update();
    int step = 0;
    repaintEachStep(
        state, frame,
        [&]
        {
            // Up and down by two pixels, as a hand turning the knob slowly.
            CPoint p(at.x, at.y + ((++step & 8) != 0 ? -2 * (step & 7) : 2 * (step & 7) - 16));
            frame.onMouseMoved(p, left);
            if ((step & 3) == 0) bench.window().idle();
        });
    frame.onMouseUp(at, left);
}
BENCHMARK(BM_EditorKnobTurn)->Unit(benchmark::kMicrosecond);

void BM_EditorPageSwitch(benchmark::State& state)
{
    OffscreenQuillon bench(0);
    bench.open();
    int page = 0;
    repaintEachStep(state, bench.frame(),
                    [&]
                    {
                        bench.window().showGrillePage(static_cast<float>(page));
                        page = (page + 1) % 3;
                    });
}
BENCHMARK(BM_EditorPageSwitch)->Unit(benchmark::kMillisecond);

void BM_EditorOpenBrowser(benchmark::State& state)
{
    OffscreenQuillon bench(0);
    bench.open();
    repaintEachStep(state, bench.frame(),
                    [&]
                    {
                        // Closed again outside the timing.
                        state.PauseTiming();
                        bench.window().closePresetBrowser();
                        bench.frame().update();
                        state.ResumeTiming();
                        bench.openBrowser();
                    });
}
BENCHMARK(BM_EditorOpenBrowser)->Unit(benchmark::kMillisecond);

void BM_EditorWholeWindow(benchmark::State& state)
{
    OffscreenQuillon bench(0);
    bench.open();
    for (auto _ : state) bench.frame().render();
}
BENCHMARK(BM_EditorWholeWindow)->Unit(benchmark::kMillisecond);

void BM_EditorMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto size = static_cast<int32_t>(state.range(0));
        OffscreenQuillon first(size);
        OffscreenQuillon second(size);
        const double before = residentMegabytes();
        first.open();
        const double afterFirst = residentMegabytes();
        second.open();
        const double afterSecond = residentMegabytes();
        state.counters["firstMB"] = afterFirst - before;
        state.counters["secondMB"] = afterSecond - afterFirst;
        second.close();
        first.close();
    }
}
BENCHMARK(BM_EditorMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(4);
} // namespace
