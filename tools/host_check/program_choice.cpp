// program_choice: tells the host check which bank select and program change to send. It opens the
// instrument's preset folder as the plug-in does (the same install directory, hence the same
// catalogue and grouping), reads where the start-up preset sits, plays the host check's held note
// with every preset that a bank select and a program change reach, through the synth object, and
// picks the one whose sound lies furthest from the start-up sound's, counted in the host check's
// own measure (third-octave band levels, see bandLevels) less what the sounds vary from one note
// to the next and within a note. Presets that play a pattern by themselves are left out (their
// spectrum moves with the step the window happens to catch), and so are sounds whose held note
// has faded far below the start-up sound's by the time the window is taken. Every candidate's
// figures go to the standard error stream; the standard output gets one line:
//   <start MSB>,<start LSB>,<start program>,<other MSB>,<other LSB>,<other program>,
//   <distance dB>,<largest note-to-note variation dB>
//
//   program_choice [sample rate]
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "support/FrequencyAnalysis.h"
#include "synth/CTavorSorrel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int32_t kBlock = 256;
constexpr std::size_t kWindow = 32768; // the host check's FFT size
constexpr int kKey = 60;
constexpr int kVelocity = 100;
constexpr int kTakes = 3; // notes played per preset, for its note-to-note variation
// The other sound's level in the window lies within this of the start-up sound's.
constexpr double kLevelsApartDb = 10.0;

// Band levels of a held note: the power of a Hann-windowed spectrum summed over third-octave
// bands centred on 1 kHz x 2^(k/3), k = -10..10 (100 Hz to 10 kHz), in dB. The host check
// computes the same bands from Ardour's FFT.
constexpr int kFirstBand = -10;
constexpr int kLastBand = 10;
constexpr double kFloorBelowTopDb = 60.0; // bands further below the louder sound's top are level

std::vector<double> bandLevels(const std::vector<float>& x, double rate)
{
    const std::vector<double> amp = spectrum::amplitude(x, kWindow);
    std::vector<double> bands;
    for (int k = kFirstBand; k <= kLastBand; ++k)
    {
        const double centre = 1000.0 * std::pow(2.0, k / 3.0);
        const double edge = std::pow(2.0, 1.0 / 6.0);
        const double power = spectrum::bandPower(amp, centre / edge, centre * edge, kWindow, rate);
        bands.push_back(10.0 * std::log10(power + 1e-30));
    }
    return bands;
}

// The RMS over the bands of the difference in dB, each band held at least at the louder sound's
// strongest band less kFloorBelowTopDb (so that two silences far down do not count).
double distance(const std::vector<double>& a, const std::vector<double>& b)
{
    const double top =
        std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    const double floor = top - kFloorBelowTopDb;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const double d = std::max(a[i], floor) - std::max(b[i], floor);
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

// Renders `seconds`: the left and right channels summed, as the host check's scope sums them;
// `peak` takes the largest magnitude of either channel.
std::vector<float> render(CTavorSorrel& synth, float rate, float seconds, float& peak)
{
    std::vector<float> left(kBlock), right(kBlock), out;
    float* channels[2] = {left.data(), right.data()};
    for (int32_t done = 0; done < static_cast<int32_t>(rate * seconds); done += kBlock)
    {
        synth.processBlock(nullptr, channels, kBlock);
        for (int32_t i = 0; i < kBlock; ++i)
        {
            out.push_back(left[i] + right[i]);
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    return out;
}

struct Sound
{
    std::vector<std::vector<double>> takes;   // band levels of each note
    std::vector<std::vector<double>> earlier; // ... of its window taken a little earlier
    double peakDb = -200.0;                   // of either channel
    double windowRmsDb = 0.0;                 // the lowest over the notes' windows
};

// The note the host check holds: key 60, velocity 100, the window taken 0.3 s after its start;
// then its release.
Sound playNotes(CTavorSorrel& synth, float rate)
{
    Sound sound;
    float peak = 0.0f;
    float ignored = 0.0f;
    render(synth, rate, 0.3f, ignored); // the preset's fade
    for (int take = 0; take < kTakes; ++take)
    {
        const uint8_t on[3] = {0x90, kKey, kVelocity};
        const uint8_t off[3] = {0x80, kKey, 0};
        synth.decodeMidi(on, 0);
        const std::vector<float> held = render(synth, rate, 0.3f + kWindow / rate, peak);
        synth.decodeMidi(off, 0);
        render(synth, rate, 1.5f, ignored);
        // The window as the host check takes it, and once more a tenth of a second earlier: the
        // host's timing moves it by some blocks, so a sound that changes over that time is no
        // measure of a program change.
        for (const float early : {0.0f, 0.1f})
        {
            const auto end = held.end() - static_cast<std::ptrdiff_t>(early * rate);
            const std::vector<float> window(end - static_cast<std::ptrdiff_t>(kWindow), end);
            (early == 0.0f ? sound.takes : sound.earlier).push_back(bandLevels(window, rate));
            if (early == 0.0f)
            {
                double sum = 0.0;
                for (float v : window) sum += static_cast<double>(v) * v;
                sound.windowRmsDb =
                    std::min(sound.windowRmsDb, 10.0 * std::log10(sum / kWindow + 1e-30));
            }
        }
    }
    sound.peakDb = peak > 0.0f ? 20.0 * std::log10(peak) : -200.0;
    return sound;
}

double largestVariation(const Sound& s)
{
    double v = 0.0;
    for (std::size_t i = 0; i < s.takes.size(); ++i)
    {
        v = std::max(v, distance(s.takes[i], s.earlier[i]));
        for (std::size_t j = i + 1; j < s.takes.size(); ++j)
            v = std::max(v, distance(s.takes[i], s.takes[j]));
    }
    return v;
}

double smallestDistance(const Sound& a, const Sound& b)
{
    double d = 1e9;
    for (const auto& x : a.takes)
        for (const auto& y : b.takes) d = std::min(d, distance(x, y));
    return d;
}

uint8_t traitsOf(int32_t number)
{
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (p.number == number) return p.traits;
    return kTraitNone;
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
    const int32_t startSub = presets->getSelectedGroup(CClassePreset::kSubGroupLevel);
    const int32_t startGroup = presets->getSelectedGroup(CClassePreset::kGroupLevel);
    const int32_t startIndex = presets->getSelectedIndex();
    if (startGroup < 0 || startGroup > 127 || startSub < 0 || startSub > 127 || startIndex < 0 ||
        startIndex > 127)
    {
        std::fprintf(stderr, "program_choice: the start-up preset has no program number\n");
        return 1;
    }
    synth.loadPresetAt(startSub, startGroup, startIndex);
    const Sound start = playNotes(synth, rate);
    const double startVariation = largestVariation(start);
    std::fprintf(stderr,
                 "program_choice: start-up %d/%d program %d: peak %.1f dBFS, window %.1f dB RMS, "
                 "varies %.1f dB\n",
                 startGroup, startSub, startIndex, start.peakDb, start.windowRmsDb, startVariation);

    struct Choice
    {
        int32_t group = -1, sub = -1, program = -1;
        double distance = 0.0, variation = 0.0, score = -1e9;
    } best;
    const int32_t groups = std::min(128, presets->getGroupCount(CClassePreset::kGroupLevel, -1));
    for (int32_t group = 0; group < groups; ++group)
    {
        const int32_t subs =
            std::min(128, presets->getGroupCount(CClassePreset::kSubGroupLevel, group));
        for (int32_t sub = 0; sub < subs; ++sub)
        {
            const int32_t count = std::min(
                128, presets->getGroupPresetCount(CClassePreset::kSubGroupLevel, sub, group));
            for (int32_t p = 0; p < count; ++p)
            {
                const int32_t number = presets->getPresetNumberAt(sub, group, p);
                if (number < 0 || (group == startGroup && sub == startSub && p == startIndex) ||
                    (traitsOf(number) & kTraitPattern) != 0)
                    continue;
                synth.loadPresetAt(sub, group, p);
                const Sound other = playNotes(synth, rate);
                const double d = smallestDistance(start, other);
                const double ownVariation = largestVariation(other);
                const double variation = std::max(startVariation, ownVariation);
                // The held note must still sound in the window, about as loud as the start-up
                // sound's: the difference is then one of timbre, not a pluck that has died away.
                const bool sounding =
                    other.peakDb > -30.0 &&
                    std::fabs(other.windowRmsDb - start.windowRmsDb) <= kLevelsApartDb;
                // A sound that moves by itself counts thrice against it: the host's window may
                // catch it anywhere.
                const double score = sounding ? d - startVariation - 3.0 * ownVariation : -1e9;
                std::fprintf(
                    stderr,
                    "program_choice: %d/%d program %3d preset %4d: peak %6.1f dBFS, window "
                    "%6.1f dB RMS, distance %5.1f dB, varies %4.1f dB\n",
                    group, sub, p, number, other.peakDb, other.windowRmsDb, d, ownVariation);
                if (score > best.score) best = {group, sub, p, d, variation, score};
            }
        }
    }
    if (best.program < 0)
    {
        std::fprintf(stderr, "program_choice: no other preset to switch to\n");
        return 1;
    }
    std::printf("%d,%d,%d,%d,%d,%d,%.1f,%.1f\n", startGroup, startSub, startIndex, best.group,
                best.sub, best.program, best.distance, best.variation);
    return 0;
}
