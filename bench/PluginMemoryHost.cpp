// PluginMemoryHost: a process that holds plug-in instances as a host does, for the memory
// benchmark (BM_QuillonMemory in InstanceMemory_bench.cpp). It loads the built Quillon.so through
// the VST 2 test host, makes N instances one after the other, each set to 44.1 kHz and 128-frame
// blocks, playing a chord of the start-up sound for a second and releasing it, and writes the
// process's resident memory in kB, one figure a line, to the file given: before loading, after
// loading, after each instance, then the highest the process held.
//
//   ts_plugin_memory_host N FILE
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "support/ResidentMemory.h"
#include "support/vst2/FakeVst2Host.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const int32_t instances = std::atoi(argv[1]);
    if (instances < 1) return 2;
    constexpr int32_t kFrames = 128;
    constexpr int32_t kBlocksPerSecond = 345;

    std::vector<double> kb{memorybench::residentKb()};
    if (vst2test::QuillonLibrary::entry() == nullptr) return 1;
    kb.push_back(memorybench::residentKb());

    std::vector<std::unique_ptr<vst2test::LoadedEffect>> held;
    std::vector<float> left(kFrames), right(kFrames);
    float* out[2] = {left.data(), right.data()};
    for (int32_t i = 0; i < instances; ++i)
    {
        held.push_back(std::make_unique<vst2test::LoadedEffect>());
        vst2test::LoadedEffect& e = *held.back();
        if (e.effect() == nullptr) return 1;
        e.call(vst2::effMainsChanged, 0, 0);
        e.call(vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e.call(vst2::effSetBlockSize, 0, kFrames);
        e.call(vst2::effMainsChanged, 0, 1);
        auto render = [&](int32_t blocks)
        {
            for (int32_t b = 0; b < blocks; ++b)
                e.effect()->processReplacing(e.effect(), nullptr, out, kFrames);
        };
        render(kBlocksPerSecond / 4); // the start-up fade
        for (uint8_t key : {48, 55, 60, 64}) e.sendMidi(0x90, key, 100);
        render(kBlocksPerSecond);
        for (uint8_t key : {48, 55, 60, 64}) e.sendMidi(0x80, key, 0);
        render(kBlocksPerSecond / 4);
        vst2test::resetHost(); // the test host's record of calls is not the plug-in's
        kb.push_back(memorybench::residentKb());
    }
    kb.push_back(memorybench::peakResidentKb());

    std::FILE* f = std::fopen(argv[2], "w");
    if (f == nullptr) return 1;
    for (double v : kb) std::fprintf(f, "%.0f\n", v);
    return std::fclose(f) == 0 ? 0 : 1;
}
