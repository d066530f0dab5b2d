// program_choice: tells the host check which bank select and program change to send. It opens the
// instrument's preset folder as the plug-in does (the same install directory, hence the same
// catalogue and grouping), reads where the start-up preset sits, plays one note with every preset
// of that bank through the synth object and picks the one whose level differs most from the
// start-up sound's. Every preset's level goes to the standard error stream; the standard output
// gets one line:
//   <bank MSB>,<bank LSB>,<start-up program>,<other program>,<start-up peak dBFS>,<other peak dBFS>
//
//   program_choice [sample rate]
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "synth/CTavorSorrel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int32_t kBlock = 256;

// Renders `seconds` and answers the peak of both channels.
float render(CTavorSorrel& synth, float rate, float seconds)
{
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    float peak = 0.0f;
    for (int32_t done = 0; done < static_cast<int32_t>(rate * seconds); done += kBlock)
    {
        synth.processBlock(nullptr, channels, kBlock);
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    }
    return peak;
}

// The peak (dBFS) of the note the host check plays: key 60, velocity 100, held 0.6 s.
float notePeakDb(CTavorSorrel& synth, float rate)
{
    render(synth, rate, 0.3f); // the preset's fade
    const uint8_t on[3] = {0x90, 60, 100};
    const uint8_t off[3] = {0x80, 60, 0};
    synth.decodeMidi(on, 0);
    const float peak = render(synth, rate, 0.6f);
    synth.decodeMidi(off, 0);
    render(synth, rate, 1.5f);
    return peak > 0.0f ? 20.0f * std::log10(peak) : -200.0f;
}
} // namespace

int main(int argc, char** argv)
{
    const float rate = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 48000.0f;
    CTavorSorrel synth(true, FactoryLibrary::presetFolder());
    synth.initialize(nullptr, nullptr);
    CClassePreset* presets = synth.presetManager();
    if (!synth.isInitialised() || presets == nullptr || !(rate >= 8000.0f))
    {
        std::fprintf(stderr, "program_choice: no preset catalogue\n");
        return 1;
    }
    synth.setSampleRate(rate);
    const int32_t sub = presets->getSelectedGroup(CClassePreset::kSubGroupLevel);
    const int32_t group = presets->getSelectedGroup(CClassePreset::kGroupLevel);
    const int32_t start = presets->getSelectedIndex();
    const int32_t count =
        std::min(128, presets->getGroupPresetCount(CClassePreset::kSubGroupLevel, sub, group));
    if (group > 127 || sub > 127 || start < 0 || start >= count)
    {
        std::fprintf(stderr, "program_choice: the start-up preset has no program number\n");
        return 1;
    }
    std::vector<float> peaks(static_cast<size_t>(count));
    for (int32_t p = 0; p < count; ++p)
    {
        synth.loadPresetAt(sub, group, p);
        peaks[static_cast<size_t>(p)] = notePeakDb(synth, rate);
        std::fprintf(stderr, "program_choice: program %3d preset %4d peak %6.1f dBFS%s\n", p,
                     presets->getPresetNumberAt(sub, group, p), peaks[static_cast<size_t>(p)],
                     p == start ? " (start-up)" : "");
    }
    const float base = peaks[static_cast<size_t>(start)];
    int32_t other = -1;
    for (int32_t p = 0; p < count; ++p)
    {
        const float d = std::fabs(peaks[static_cast<size_t>(p)] - base);
        if (p != start && (other < 0 || d > std::fabs(peaks[static_cast<size_t>(other)] - base)))
            other = p;
    }
    if (other < 0)
    {
        std::fprintf(stderr, "program_choice: the start-up bank holds no other preset\n");
        return 1;
    }
    std::printf("%d,%d,%d,%d,%.1f,%.1f\n", group, sub, start, other, base,
                peaks[static_cast<size_t>(other)]);
    return 0;
}
