// Plays every factory preset through the synth object with its engine, loaded from the installed
// files as the plug-in loads it, and measures what a musician hears: the pitch (the note's
// harmonic series carries the energy), a chord that carries each of its notes, the answer to
// velocity and to the modulation wheel (a level change where the sound is heard, or a vibrato),
// the levels of a note and a chord, a click at note-on and the silence after the release. What a
// preset deliberately is (inharmonic, one voice, a click that is the sound, a pattern from one key)
// comes from its traits.
#include "presets/FactoryLibrary.h"

#include "dsp/common/SharedRandomState.h"
#include "params/ParamIds.h"
#include "support/FactoryLibraryFolder.h"
#include "support/FactoryPresetSubset.h"
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/NoteMeasures.h"
#include "support/OfflineRender.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 256;
constexpr std::size_t kFft = 32768;
constexpr int32_t kNote = 57; // A3, 220 Hz
// A chord whose upper notes lie on no harmonic of its lowest note or of that note's octave
// below, so that each one is heard only when its own voice sounds.
constexpr int32_t kChord[4] = {70, 66, 63, 60};

double frequencyOf(int32_t key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

struct Take
{
    std::vector<float> left, right, mono;
    std::size_t releasedAt = 0;
};

// A fresh synth object on the factory library, the preset loaded as the plug-in loads it, then
// the keys pressed together at `velocity` (the wheel set before), held and released.
Take play(int32_t preset, const std::vector<int32_t>& keys, int32_t velocity, double hold,
          double tail, int32_t wheel = 0)
{
    restartSharedRandomStates(); // what ran before in the process changes nothing here
    RecordingController controller;
    auto synth = std::make_unique<TestSynth>(true, factory_folder::path());
    synth->initialize(nullptr, &controller);
    EXPECT_EQ(synth->loadPreset(preset), 0) << preset;
    Take t;
    std::vector<float> l(kBlock), r(kBlock);
    float* out[2] = {l.data(), r.data()};
    for (int32_t i = 0; i < 2000 && synth->fadeActive() != 0; ++i)
        synth->processBlock(nullptr, out, kBlock);
    // The effects settle on the preset's values (the delay glides to its time).
    for (int32_t i = 0; i < static_cast<int32_t>(0.6 * kRate / kBlock); ++i)
        synth->processBlock(nullptr, out, kBlock);
    auto midi = [&](uint8_t s, uint8_t d1, uint8_t d2)
    {
        const uint8_t bytes[3] = {s, d1, d2};
        synth->decodeMidi(bytes, 0);
    };
    auto run = [&](double seconds)
    {
        const auto blocks = static_cast<int64_t>(std::ceil(seconds * kRate / kBlock));
        for (int64_t b = 0; b < blocks; ++b)
        {
            synth->processBlock(nullptr, out, kBlock);
            t.left.insert(t.left.end(), l.begin(), l.end());
            t.right.insert(t.right.end(), r.begin(), r.end());
        }
    };
    midi(0xB0, 1, static_cast<uint8_t>(wheel));
    for (int32_t key : keys) midi(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
    run(hold);
    t.releasedAt = t.left.size();
    for (int32_t key : keys) midi(0x80, static_cast<uint8_t>(key), 0);
    run(tail);
    t.mono = notes::mono(t.left, t.right);
    return t;
}

double stereoPeak(const Take& t, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    return std::max(offline::peakAbs(t.left, from, to), offline::peakAbs(t.right, from, to));
}

std::size_t at(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

// The amplitude spectrum of a take's held part, from `from` seconds on.
std::vector<double> heldSpectrum(const Take& t, double from)
{
    const std::vector<float> part(t.mono.begin() + static_cast<std::ptrdiff_t>(at(from)),
                                  t.mono.end());
    return spectrum::amplitude(part, kFft);
}

// How much brighter `b` is than `a`, in semitones of the centroid.
double brighter(const std::vector<double>& a, const std::vector<double>& b)
{
    return heard::semitonesBrighter(a, b, kFft, kRate);
}

// Loudness as the ear takes a note in: the loudest 50 ms of it, RMS in dBFS.
double loudness(const std::vector<float>& x)
{
    double loudest = 0.0;
    for (std::size_t from = 0; from + at(0.05) <= x.size(); from += at(0.025))
        loudest = std::max(loudest, offline::rms(x, from, from + at(0.05)));
    return notes::dbfs(loudest);
}

// How far the pitch swings while the note is held, from 0.1 s to 0.6 s, in cents: what a vibrato
// raises.
double vibrato(const Take& t, double f0)
{
    return heard::soundingPitchSwingCents(t.mono, at(0.1), std::min(t.releasedAt, at(0.6)), f0,
                                          kRate);
}

// How far, in cents, the nearest strong partial (within 20 dB of the strongest) lies from the
// note's octave below, the note or its octave above: a sound played in another octave or off its
// note shows here, which the harmonic share alone (a series that holds every octave up) misses.
double noteOffset(const std::vector<double>& amp, double f0)
{
    const auto partials = spectrum::strongestPartials(amp, 24, kFft, kRate, 40.0);
    double best = 1200.0;
    for (const auto& p : partials)
        if (!partials.empty() && p.db >= partials[0].db - 20.0)
            for (double f : {f0 / 2.0, f0, 2.0 * f0})
                best = std::min(best, std::fabs(1200.0 * std::log2(p.frequency / f)));
    return best;
}

struct Row
{
    const FactoryPreset* preset;
    double share = 0;         // harmonic share of A3
    double noteCents = 0;     // the nearest strong partial to f0 / 2, f0 or 2 f0
    double peakDb = 0;        // one note, velocity 100
    double loudnessDb = 0;    // the loudest 50 ms of the note
    double chordPeakDb = 0;   // four notes, velocity 100
    double chordGainDb = 0;   // the weakest of the upper chord notes over the lowest note alone
    double chordLouderDb = 0; // the chord's RMS over the lowest note's alone
    double velocityDb = 0;    // velocity 127 over velocity 40
    double brightness = 0;    // semitones brighter at velocity 127 than at velocity 40
    double wheel = 0;         // dB the full wheel moves an octave that carries the sound
    double vibrato = 0;       // cents of pitch swing the full wheel adds
    double rise = 0;          // share of the peak reached 0.5 ms after the onset
    double tailDb = 0;        // level of the last 0.3 s, seconds after the release
};

Row measure(const FactoryPreset& p)
{
    Row row{&p};
    const Take note = play(p.number, {kNote}, 100, 1.0, 7.0);
    const auto amp = heldSpectrum(note, 0.05);
    row.share = spectrum::harmonicShare(amp, frequencyOf(kNote) / 2.0, kFft, kRate);
    row.noteCents = noteOffset(amp, frequencyOf(kNote));
    row.peakDb = notes::dbfs(stereoPeak(note));
    row.loudnessDb = loudness(note.mono);
    row.rise = notes::riseShare(note.mono, notes::onset(note.mono), at(0.0005));
    row.tailDb = notes::dbfs(stereoPeak(note, note.mono.size() - at(0.3)));

    const std::vector<int32_t> chord(std::begin(kChord), std::end(kChord));
    const Take full = play(p.number, chord, 100, 1.0, 0.1);
    const Take lowest = play(p.number, {kChord[3]}, 100, 1.0, 0.1);
    row.chordPeakDb = notes::dbfs(stereoPeak(full));
    row.chordLouderDb =
        notes::dbfs(offline::rms(full.mono)) - notes::dbfs(offline::rms(lowest.mono));
    const auto chordAmp = heldSpectrum(full, 0.2);
    const auto lowAmp = heldSpectrum(lowest, 0.2);
    row.chordGainDb = 1e9;
    for (int32_t k = 0; k < 3; ++k)
    {
        // The note's own partial that stands out most over the lowest note alone, among its
        // first four (a preset without an 8' line has no fundamental).
        double gain = -1e9;
        for (int32_t m = 1; m <= 4; ++m)
        {
            const double f = m * frequencyOf(kChord[k]);
            gain = std::max(gain, spectrum::toDb(spectrum::peakNear(chordAmp, f, kFft, kRate)) -
                                      spectrum::toDb(spectrum::peakNear(lowAmp, f, kFft, kRate)));
        }
        row.chordGainDb = std::min(row.chordGainDb, gain);
    }

    const Take soft = play(p.number, {kNote}, 40, 0.8, 0.1);
    const Take hard = play(p.number, {kNote}, 127, 0.8, 0.1);
    row.velocityDb = notes::dbfs(offline::rms(hard.mono, 0, hard.releasedAt)) -
                     notes::dbfs(offline::rms(soft.mono, 0, soft.releasedAt));
    row.brightness = brighter(heldSpectrum(soft, 0.05), heldSpectrum(hard, 0.05));

    const Take plain = play(p.number, {kNote}, 100, 1.0, 0.1);
    const Take wheel = play(p.number, {kNote}, 100, 1.0, 0.1, 127);
    row.wheel = heard::octaveLevelChangeDb(heldSpectrum(plain, 0.05), heldSpectrum(wheel, 0.05),
                                           kFft, kRate);
    row.vibrato = vibrato(wheel, frequencyOf(kNote)) - vibrato(plain, frequencyOf(kNote));
    return row;
}

bool has(const FactoryPreset& p, FactoryTrait trait)
{
    return (p.traits & trait) != 0;
}
} // namespace

TEST(FactoryRender, EveryPresetPlaysInTuneTouchSensitiveLevelledAndClean)
{
    std::vector<Row> rows;
    for (const FactoryPreset& preset : FactoryLibrary::presets())
        if (factory_subset::plays(preset)) rows.push_back(measure(preset));

    std::printf("  %4s %-18s %6s %6s %6s %6s %6s %6s %6s %6s %5s %5s %6s\n", "nr", "name", "harm",
                "peak", "loud", "chord", "notes", "velo", "brite", "wheel", "vib", "rise", "tail");
    int32_t inTune = 0, pitched = 0, polyphonic = 0, poly = 0, touch = 0, wheelUseful = 0;
    double lowPeak = 0.0, highPeak = -200.0, quiet = 0.0, loud = -200.0;
    for (const Row& r : rows)
    {
        const FactoryPreset& p = *r.preset;
        std::printf(
            "  %4d %-18s %6.2f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %5.1f %5.2f %6.0f\n",
            p.number, p.name, r.share, r.peakDb, r.loudnessDb, r.chordPeakDb, r.chordGainDb,
            r.velocityDb, r.brightness, r.wheel, r.vibrato, r.rise, r.tailDb);
        SCOPED_TRACE(p.name);
        if (!has(p, kTraitInharmonic) && !has(p, kTraitPattern))
        {
            ++pitched;
            const bool tuned = r.share >= 0.8 && r.noteCents <= 10.0;
            inTune += tuned ? 1 : 0;
            EXPECT_TRUE(tuned) << "out of tune: share " << r.share << ", the note's partial "
                               << r.noteCents << " cents off";
        }
        if (!has(p, kTraitMono) && !has(p, kTraitPattern))
        {
            // Each note of a chord stands out in its partials; a sound without pitch shows its
            // voices only in the level.
            ++poly;
            const bool carries =
                has(p, kTraitInharmonic) ? r.chordLouderDb >= 3.0 : r.chordGainDb >= 10.0;
            polyphonic += carries ? 1 : 0;
            EXPECT_TRUE(carries) << "a chord does not carry each note";
        }
        const bool answers = r.velocityDb >= 3.0 || r.brightness >= 2.0;
        touch += answers ? 1 : 0;
        EXPECT_TRUE(answers) << "no answer to velocity";
        // The wheel changes the sound where it is heard (brighter, darker, louder or softer) or
        // brings in a vibrato, on every preset.
        const bool wheelHeard = r.wheel >= 1.5 || r.vibrato >= 10.0;
        wheelUseful += wheelHeard ? 1 : 0;
        EXPECT_TRUE(wheelHeard) << "the wheel changes little: " << r.wheel << " dB, " << r.vibrato
                                << " cents";
        EXPECT_GE(r.peakDb, -18.0);
        EXPECT_LE(r.peakDb, -3.0);
        EXPECT_LT(r.chordPeakDb, 0.0);
        if (!has(p, kTraitClickAttack))
        {
            EXPECT_LT(r.rise, 0.5) << "clicks at note-on";
        }
        EXPECT_LT(r.tailDb, -80.0) << "does not end silent";
        lowPeak = std::min(lowPeak, r.peakDb);
        highPeak = std::max(highPeak, r.peakDb);
        quiet = std::min(quiet, r.loudnessDb);
        loud = std::max(loud, r.loudnessDb);
    }
    const auto n = static_cast<int32_t>(rows.size());
    std::printf("  %d presets: %d of %d pitched in tune, %d of %d polyphonic carry a chord, %d "
                "answer velocity, %d answer the wheel; single-note peaks %.1f..%.1f dBFS, "
                "loudness spread %.1f dB\n",
                n, inTune, pitched, polyphonic, poly, touch, wheelUseful, lowPeak, highPeak,
                loud - quiet);
    EXPECT_LE(loud - quiet, 12.0) << "loudness spread";
}

TEST(FactoryRender, TheStartUpSoundSoundsItsNoteFirst)
{
    for (int32_t key : {57, 60}) // A3, C4
    {
        const Take take = play(FactoryLibrary::kStartupPreset, {key}, 100, 1.0, 0.1);
        const auto amp = heldSpectrum(take, 0.2);
        const auto partials = spectrum::strongestPartials(amp, 8, kFft, kRate);
        const double f0 = frequencyOf(key);
        std::printf("  start-up sound, key %d (%.1f Hz):", key, f0);
        for (const auto& p : partials) std::printf(" %.1f Hz %.1f dB,", p.frequency, p.db);
        std::printf("\n");
        ASSERT_FALSE(partials.empty());
        // The note's own frequency is among the strong partials and in tune.
        bool found = false;
        for (const auto& p : partials)
            found = found || (std::fabs(1200.0 * std::log2(p.frequency / f0)) <= 10.0 &&
                              p.db >= partials[0].db - 12.0);
        EXPECT_TRUE(found) << key;
        EXPECT_GE(spectrum::harmonicShare(amp, f0 / 2.0, kFft, kRate), 0.9) << key;
    }
}

// A VST 3 host that keeps its own copy of the parameters sends the plug-in the values that changed
// after a program change, the line switches among them: storing a factory preset's own switches
// again leaves its line levels (the line mixer's point) as they are.
TEST(FactoryRender, EveryPresetKeepsItsLineLevelsWhenItsLineSwitchesComeBack)
{
    RecordingController controller;
    auto synth = std::make_unique<TestSynth>(true, factory_folder::path());
    synth->initialize(nullptr, &controller);
    std::vector<float> l(kBlock), r(kBlock);
    float* out[2] = {l.data(), r.data()};
    for (const FactoryPreset& p : FactoryLibrary::presets())
    {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(synth->loadPreset(p.number), 0);
        for (int32_t i = 0; i < 2000 && synth->fadeActive() != 0; ++i)
            synth->processBlock(nullptr, out, kBlock);
        float amounts[3];
        for (int32_t k = 0; k < 3; ++k) amounts[k] = synth->getParameter(pid::kLineAmount1 + k);
        for (ParamId id : {pid::kLineOn1, pid::kLineOn2, pid::kLineOn3})
            synth->setParameter(id, synth->getParameter(id));
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(synth->getParameter(pid::kLineAmount1 + k), amounts[k], 1e-5)
                << "line " << k + 1;
    }
}
