// Every factory preset as a musician hears it through the built plug-ins. A host picks each
// preset by bank select (group, sub-group) and program change, walking the places of Quillon.so
// until one holds nothing and running the plug-in's idle so that the deferred load happens;
// Marlow gets the same place as a VST 3 host sends it, the bank select and program parameters,
// and loads it on its own worker.
//
// Each preset then plays middle C and is checked for pitch, level, loudness, touch, click and a
// silent end after its release, and a four-note chord for polyphony and headroom. Every note
// starts its oscillators at random points of their cycles and the modulation runs free between
// notes, so the level and the pitch are read from three takes of the note: the median take's
// level and the verdict of the most. The preset table's traits exempt what a preset deliberately
// does: partials off the played note, one voice, a clicking attack, a pattern of its own. A
// summary table is printed for each plug-in.
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/Messages.h"
#include "presets/FactoryLibrary.h"
#include "support/FactoryPresetSubset.h"
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;
constexpr int kKey = 60;
// Each note's partials are told from those of the note heard alone beside it (the top one, and
// the first for the top): among the first eight of each, none lies within 30 cents of the other's,
// so that detuned lines and a chorus, which spread a partial by some cents, keep them apart.
constexpr int kChord[4] = {60, 61, 70, 71};
constexpr double kSilent = 0.001; // -60 dBFS
constexpr double kTailLimitSeconds = 5.0;

// The bounds a musician expects of the factory set.
constexpr double kPeakLowDb = -18.0;
constexpr double kPeakHighDb = -3.0;
constexpr double kChordPeakHighDb = 0.0;
constexpr double kLoudnessSpreadDb = 12.0;
constexpr double kVelocityDb = 3.0;
constexpr double kChordLouderDb = 1.0;
constexpr double kChordNoteOverDb = 10.0; // each note's series over the sound without it
constexpr double kClickStep = 0.3;        // of the note's peak, in one sample
constexpr std::size_t kTakes = 3;         // of the note and of the chord, for level and pitch

// A plug-in as a host drives it: MIDI in, stereo blocks out, the idle of its user interface.
class Instrument
{
public:
    virtual ~Instrument() = default;
    virtual const char* name() const = 0;
    virtual void midi(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void renderBlock(float* left, float* right, int32_t frames) = 0;
    virtual void idle() = 0;
};

// Both hosts give a stopped transport at 120 beats per minute, so that tempo-synchronised
// patterns run at the same rate in both plug-ins.
constexpr double kTempo = 120.0;

class Quillon final : public Instrument
{
public:
    Quillon()
    {
        vst2test::answers().time.tempo = kTempo;
        vst2test::answers().time.sampleRate = kRate;
        vst2test::answers().time.timeSigNumerator = 4;
        vst2test::answers().time.timeSigDenominator = 4;
        vst2test::answers().time.flags = vst2::kVstTempoValid;
    }
    bool ok() const { return fx_.effect() != nullptr; }
    const char* name() const override { return "Quillon"; }
    void midi(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        fx_.sendMidi(status, data1, data2);
    }
    void renderBlock(float* left, float* right, int32_t frames) override
    {
        float* outs[2] = {left, right};
        fx_.effect()->processReplacing(fx_.effect(), nullptr, outs, frames);
    }
    // The plug-in takes at most one idle step per 50 ms of the host's clock, as a host's
    // user-interface timer would call it.
    void idle() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
        fx_.call(vst2::effIdle);
    }
    std::string programName()
    {
        char text[64] = {};
        fx_.call(vst2::effGetProgramName, 0, 0, text);
        return text;
    }

private:
    vst2test::LoadedEffect fx_;
};

class Marlow final : public Instrument
{
public:
    bool ok() const { return pair_.ok(); }
    // Bank select and program change as a host sends them: the three parameters in one block.
    // Plays blocks, each followed by the editor's idle message, until the processor has told the
    // controller of a load and the controller shows the program `named`; answers whether that
    // happened within two seconds of audio. The idle messages keep the processor's own
    // housekeeping thread quiet, so the load falls on the same block in every run and the sound
    // that follows does not depend on the machine's load.
    template <class Named>
    bool choose(int group, int subGroup, int program, Named named)
    {
        using namespace Steinberg;
        const auto step = [](int n)
        { return static_cast<Vst::ParamValue>(n) / marlow::kMidiDataSteps; };
        const int32 notices = pair_.toController.count(kLoadNotice);
        idle();
        vst3test::ParamChanges changes;
        changes.add(marlow::kBankSelectMsbParam, 0, step(group));
        changes.add(marlow::kBankSelectLsbParam, 0, step(subGroup));
        changes.add(marlow::kProgramParam, 0, step(program));
        pair_.process(kBlock, nullptr, &changes);
        constexpr int kMostBlocks = static_cast<int>(2.0 * kRate) / kBlock;
        for (int blocks = 0;
             pair_.toController.count(kLoadNotice) == notices || !named(programName()); ++blocks)
        {
            if (blocks == kMostBlocks) return false;
            idle();
            pair_.process(kBlock);
        }
        return true;
    }
    std::string programName()
    {
        Steinberg::Vst::String128 text{};
        pair_.controller->getParamStringByValue(
            marlow::kProgramParam, pair_.controller->getParamNormalized(marlow::kProgramParam),
            text);
        std::string name;
        for (int i = 0; text[i] != 0; ++i) name += static_cast<char>(text[i]);
        return name;
    }
    const char* name() const override { return "Marlow"; }
    // A VST 3 host turns note messages into events; nothing else of MIDI reaches the processor.
    void midi(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if ((status & 0xF0) == 0x90 && data2 > 0)
            events_.noteOn(0, data1, static_cast<float>(data2) / 127.0f);
        else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90)
            events_.noteOff(0, data1);
    }
    void renderBlock(float* left, float* right, int32_t frames) override
    {
        using Steinberg::Vst::ProcessContext;
        ProcessContext context{};
        context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
        context.sampleRate = kRate;
        context.tempo = kTempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.projectTimeSamples = position_;
        position_ += frames;
        pair_.process(frames, &events_, nullptr, &context);
        events_.events.clear();
        std::copy_n(pair_.left.begin(), frames, left);
        std::copy_n(pair_.right.begin(), frames, right);
    }
    // Without a run loop from the host, the processor takes its idle step from the controller's
    // idle message.
    void idle() override
    {
        auto message = vst3test::makeMessage(marlow::msg::kIdle);
        message->getAttributes()->setInt(marlow::msg::kIdle, 0);
        pair_.processorPoint->notify(message);
    }

private:
    static constexpr const char* kLoadNotice = "PresetChargeProcesseur";
    Steinberg::int64 position_ = 0;
    vst3test::PluginPair pair_{kRate, 8192};
    vst3test::EventList events_;
};

// What one played phrase gave: both channels and their mix, the frame of the note-off and how
// long after it the sound fell silent (-1: not within the limit).
struct Take
{
    std::vector<float> left, right, mix;
    std::size_t releaseAt = 0;
    double silentAfter = -1.0;
    double peakDb() const
    {
        return spectrum::toDb(
            std::max(heard::peak(left, 0, left.size()), heard::peak(right, 0, right.size())));
    }
};

std::size_t frames(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

void renderInto(Instrument& instrument, Take& take, std::size_t count)
{
    float left[kBlock];
    float right[kBlock];
    for (std::size_t done = 0; done < count; done += kBlock)
    {
        const auto n = static_cast<int32_t>(std::min<std::size_t>(kBlock, count - done));
        instrument.renderBlock(left, right, n);
        for (int32_t i = 0; i < n; ++i)
        {
            take.left.push_back(left[i]);
            take.right.push_back(right[i]);
            take.mix.push_back(0.5f * (left[i] + right[i]));
        }
    }
}

// Renders in 100 ms steps until one is below -60 dBFS; answers the seconds that took.
double renderUntilSilent(Instrument& instrument, Take& take, double limitSeconds)
{
    const std::size_t begin = take.mix.size();
    while (take.mix.size() - begin < frames(limitSeconds))
    {
        const std::size_t start = take.mix.size();
        renderInto(instrument, take, frames(0.1));
        if (std::max(heard::peak(take.left, start, take.left.size()),
                     heard::peak(take.right, start, take.right.size())) < kSilent)
            return static_cast<double>(start - begin) / kRate;
    }
    return -1.0;
}

Take play(Instrument& instrument, std::initializer_list<int> keys, int velocity, double hold)
{
    Take waiting;
    renderUntilSilent(instrument, waiting, kTailLimitSeconds); // each phrase starts from silence
    Take take;
    for (int key : keys)
        instrument.midi(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
    renderInto(instrument, take, frames(hold));
    take.releaseAt = take.mix.size();
    for (int key : keys) instrument.midi(0x80, static_cast<uint8_t>(key), 0);
    take.silentAfter = renderUntilSilent(instrument, take, kTailLimitSeconds);
    return take;
}

// The same phrase played kTakes times at velocity 100, held a second, with a level of each take.
struct Takes
{
    std::vector<Take> takes;
    std::vector<std::pair<double, std::size_t>> byLevel; // ascending
    const Take& median() const { return takes[byLevel[kTakes / 2].second]; }
    double medianLevel() const { return byLevel[kTakes / 2].first; }
};

template <class Level>
Takes playTakes(Instrument& instrument, std::initializer_list<int> keys, Level level)
{
    Takes many;
    for (std::size_t i = 0; i < kTakes; ++i)
    {
        many.takes.push_back(play(instrument, keys, 100, 1.0));
        many.byLevel.emplace_back(level(many.takes.back()), i);
    }
    std::sort(many.byLevel.begin(), many.byLevel.end());
    return many;
}

// After a new sound was taken: the fade-out, all parameters applied on the next idle step, the
// fade-in.
void settle(Instrument& instrument)
{
    Take ignored;
    for (int i = 0; i < 2; ++i)
    {
        renderInto(instrument, ignored, 4096);
        instrument.idle();
    }
    renderInto(instrument, ignored, 4096);
}

struct Verdict
{
    std::string name;
    uint8_t traits = kTraitNone;
    double peakDb = 0.0, loudnessDb = 0.0, chordPeakDb = 0.0;
    heard::Pitch pitch;
    double chordOverNoteDb = 0.0, chordNotePresenceDb = 0.0;
    double velocityLevelDb = 0.0, velocityBrightnessDb = 0.0;
    double click = 0.0;
    double silentAfter = 0.0; // the longest of the takes; -1: one did not fall silent
    int tunedTakes = 0;

    // A pattern plays other keys than the one held (its chord, its steps' transpositions), so
    // the held key's series is not what it sounds.
    bool checksPitch() const { return (traits & (kTraitInharmonic | kTraitPattern)) == 0; }
    // An inharmonic sound's notes cannot be told apart in a chord, and a noise sound's swell
    // varies more from take to take than a chord adds; the in-process render checks those
    // chords with the random states restarted.
    bool checksChord() const
    {
        return (traits & (kTraitMono | kTraitPattern | kTraitInharmonic)) == 0;
    }
    bool checksClick() const { return (traits & kTraitClickAttack) == 0; }
    bool inTune() const { return 2 * static_cast<std::size_t>(tunedTakes) > kTakes; }
    bool polyphonic() const
    {
        // The partials of an inharmonic sound need not follow the key.
        return chordOverNoteDb >= kChordLouderDb &&
               (!checksPitch() || chordNotePresenceDb >= kChordNoteOverDb);
    }
    bool touchSensitive() const
    {
        return std::max(velocityLevelDb, velocityBrightnessDb) >= kVelocityDb;
    }
    bool peakInRange() const { return peakDb >= kPeakLowDb && peakDb <= kPeakHighDb; }
    bool clicks() const { return click > kClickStep; }
};

Verdict listen(Instrument& instrument, const FactoryPreset& preset)
{
    Verdict v;
    v.name = preset.name;
    v.traits = preset.traits;
    const double f0 = heard::keyFrequency(kKey);
    const std::size_t steady = frames(0.25);
    const auto heldRms = [](const Take& t, double from)
    { return heard::rmsDb(t.mix, frames(from), t.releaseAt); };
    const auto brightness = [&](const Take& t)
    { return heard::upperBandDb(t.mix, frames(0.05), 4.0 * f0, kRate); };
    const auto click = [](const Take& t) { return heard::onsetStep(t.mix, 0, t.releaseAt, kRate); };

    // The note three times: the take of the median loudness gives the level, the pitch is
    // that of most takes.
    const Takes notes =
        playTakes(instrument, {kKey},
                  [](const Take& t) { return heard::loudnessDb(t.mix, 0, t.mix.size(), kRate); });
    const Take& note = notes.median();
    v.loudnessDb = notes.medianLevel();
    v.peakDb = note.peakDb();
    v.pitch = heard::pitchOf(note.mix, steady, f0, kRate);
    for (const Take& t : notes.takes)
    {
        v.tunedTakes += heard::inTune(heard::pitchOf(t.mix, steady, f0, kRate)) ? 1 : 0;
        v.silentAfter = t.silentAfter < 0.0 || v.silentAfter < 0.0
                            ? -1.0
                            : std::max(v.silentAfter, t.silentAfter);
    }

    // Touch: both notes at 127 louder or brighter than both at 40, played in turn, so that the
    // drift of free-running modulation from note to note is not taken for it.
    const Take hard = play(instrument, {kKey}, 127, 0.8);
    const Take soft = play(instrument, {kKey}, 40, 0.8);
    const Take hardAgain = play(instrument, {kKey}, 127, 0.8);
    const Take softAgain = play(instrument, {kKey}, 40, 0.8);
    v.velocityLevelDb = std::min(heldRms(hard, 0.05), heldRms(hardAgain, 0.05)) -
                        std::max(heldRms(soft, 0.05), heldRms(softAgain, 0.05));
    v.velocityBrightnessDb = std::min(brightness(hard), brightness(hardAgain)) -
                             std::max(brightness(soft), brightness(softAgain));

    // Polyphony: the chord is louder than its first note alone, both taken three times (a note's
    // level varies with the phases its oscillators start at: the medians), and each of its notes
    // adds its harmonic series over what the last note alone (the first, for the last) has there,
    // which a one-voice sound, playing one of them, does not. No take of the chord clips.
    const auto held = [&](const Take& t) { return heldRms(t, 0.1); };
    const Take top = play(instrument, {kChord[3]}, 100, 1.0);
    const Takes chords = playTakes(instrument, {kChord[0], kChord[1], kChord[2], kChord[3]}, held);
    const Take& chord = chords.median();
    v.chordPeakDb = -1e9;
    for (const Take& t : chords.takes) v.chordPeakDb = std::max(v.chordPeakDb, t.peakDb());
    std::vector<double> noteLevels;
    for (const Take& t : notes.takes) noteLevels.push_back(held(t));
    std::sort(noteLevels.begin(), noteLevels.end());
    v.chordOverNoteDb = chords.medianLevel() - noteLevels[kTakes / 2];
    v.chordNotePresenceDb = 1e9;
    for (int i = 0; i < 4; ++i)
    {
        const double key = heard::keyFrequency(kChord[i]);
        const Take& without = i == 3 ? note : top;
        v.chordNotePresenceDb =
            std::min(v.chordNotePresenceDb, heard::seriesDb(chord.mix, steady, key, kRate) -
                                                heard::seriesDb(without.mix, steady, key, kRate));
    }

    // A waveform that starts mid-cycle clicks or not by its phase: every onset counts.
    for (const Takes* many : {&notes, &chords})
        for (const Take& t : many->takes) v.click = std::max(v.click, click(t));
    v.click = std::max(
        {v.click, click(hard), click(soft), click(hardAgain), click(softAgain), click(top)});
    return v;
}

std::string traitText(uint8_t traits)
{
    std::string t;
    if (traits & kTraitInharmonic) t += 'I';
    if (traits & kTraitMono) t += 'M';
    if (traits & kTraitClickAttack) t += 'C';
    if (traits & kTraitPattern) t += 'P';
    return t.empty() ? "-" : t;
}

std::string join(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// Prints the table and the summary and checks every verdict.
void judge(const char* plugin, const std::vector<Verdict>& verdicts)
{
    std::printf("\n%s: %zu factory presets at key %d (traits: I inharmonic, M mono, C click, "
                "P pattern)\n",
                plugin, verdicts.size(), kKey);
    std::printf("%-24s %-4s %7s %7s %6s %7s %7s %7s %7s %6s %6s %6s %6s\n", "preset", "trt", "peak",
                "loud", "share", "f0 ct", "chordPk", "chord+", "notes+", "velLv", "velBr", "click",
                "tail");
    std::vector<std::string> outOfTune, mono, deaf, badPeak, clipping, clicking, ringing;
    int pitched = 0, chorded = 0, clickChecked = 0;
    double lowPeak = 1e9, highPeak = -1e9, quietest = 1e9, loudest = -1e9, chordHigh = -1e9;
    for (const Verdict& v : verdicts)
    {
        std::printf("%-24.24s %-4s %7.1f %7.1f %6.2f %7.1f %7.1f %7.1f %7.1f %6.1f %6.1f %6.2f "
                    "%6.1f\n",
                    v.name.c_str(), traitText(v.traits).c_str(), v.peakDb, v.loudnessDb,
                    v.pitch.harmonicShare, v.pitch.fundamentalCents, v.chordPeakDb,
                    v.chordOverNoteDb, v.chordNotePresenceDb, v.velocityLevelDb,
                    v.velocityBrightnessDb, v.click, v.silentAfter);
        if (v.checksPitch())
        {
            ++pitched;
            if (!v.inTune())
                outOfTune.push_back(v.name + " (" + std::to_string(v.tunedTakes) + " of " +
                                    std::to_string(kTakes) + " takes, strongest partial " +
                                    std::to_string(std::lround(v.pitch.strongestHz)) + " Hz)");
        }
        if (v.checksChord())
        {
            ++chorded;
            if (!v.polyphonic()) mono.push_back(v.name);
        }
        if (v.checksClick())
        {
            ++clickChecked;
            if (v.clicks()) clicking.push_back(v.name);
        }
        if (!v.touchSensitive()) deaf.push_back(v.name);
        if (!v.peakInRange()) badPeak.push_back(v.name);
        if (v.chordPeakDb > kChordPeakHighDb) clipping.push_back(v.name);
        if (v.silentAfter < 0.0) ringing.push_back(v.name);
        lowPeak = std::min(lowPeak, v.peakDb);
        highPeak = std::max(highPeak, v.peakDb);
        quietest = std::min(quietest, v.loudnessDb);
        loudest = std::max(loudest, v.loudnessDb);
        chordHigh = std::max(chordHigh, v.chordPeakDb);
    }
    const auto count = static_cast<int>(verdicts.size());
    std::printf("%s summary: in tune %d/%d, polyphonic %d/%d, velocity-sensitive %d/%d, "
                "single-note peak %.1f .. %.1f dBFS (%d/%d within %.0f .. %.0f), loudness spread "
                "%.1f dB (%.1f .. %.1f dBFS, loudest 400 ms, median of %zu takes), chord peak up "
                "to %.1f dBFS (%d above 0), "
                "click-free %d/%d, silent after release %d/%d\n",
                plugin, pitched - static_cast<int>(outOfTune.size()), pitched,
                chorded - static_cast<int>(mono.size()), chorded,
                count - static_cast<int>(deaf.size()), count, lowPeak, highPeak,
                count - static_cast<int>(badPeak.size()), count, kPeakLowDb, kPeakHighDb,
                loudest - quietest, quietest, loudest, kTakes, chordHigh,
                static_cast<int>(clipping.size()), clickChecked - static_cast<int>(clicking.size()),
                clickChecked, count - static_cast<int>(ringing.size()), count);

    EXPECT_TRUE(outOfTune.empty()) << plugin << " out of tune: " << join(outOfTune);
    EXPECT_TRUE(mono.empty()) << plugin << " a chord does not carry every note: " << join(mono);
    EXPECT_TRUE(deaf.empty()) << plugin << " velocity 40 and 127 within " << kVelocityDb
                              << " dB: " << join(deaf);
    EXPECT_TRUE(badPeak.empty()) << plugin << " single-note peak outside " << kPeakLowDb << " .. "
                                 << kPeakHighDb << " dBFS: " << join(badPeak);
    EXPECT_LE(loudest - quietest, kLoudnessSpreadDb) << plugin << " loudness spread";
    EXPECT_TRUE(clipping.empty()) << plugin << " chord above 0 dBFS: " << join(clipping);
    EXPECT_TRUE(clicking.empty()) << plugin << " click at note-on: " << join(clicking);
    EXPECT_TRUE(ringing.empty()) << plugin << " not silent " << kTailLimitSeconds
                                 << " s after the release: " << join(ringing);
}

const FactoryPreset* factoryPresetNamed(const std::string& programName)
{
    // A host's program name holds 24 characters.
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (std::string(p.name).substr(0, 24) == programName) return &p;
    return nullptr;
}
} // namespace

TEST(FactorySounds, EveryPresetPlaysInTuneTouchSensitiveLevelledAndCleanInBothPlugIns)
{
    Quillon quillon;
    Marlow marlow;
    ASSERT_TRUE(quillon.ok());
    ASSERT_TRUE(marlow.ok());
    settle(quillon);

    std::vector<Verdict> heardInQuillon, heardInMarlow;
    std::set<std::string> seen;
    std::set<const FactoryPreset*> found;
    // A place that holds no preset leaves the sound, and so its name, as it was.
    auto choose = [&](int group, int subGroup, int program)
    {
        quillon.midi(0xB0, 0, static_cast<uint8_t>(group));
        quillon.midi(0xB0, 32, static_cast<uint8_t>(subGroup));
        quillon.midi(0xC0, static_cast<uint8_t>(program), 0);
        Take ignored;
        renderInto(quillon, ignored, kBlock);
        quillon.idle();
        if (!seen.insert(quillon.programName()).second) return false;
        settle(quillon);
        return true;
    };
    for (int group = 0; group < 128 && choose(group, 0, 0); ++group)
    {
        for (int subGroup = 0; subGroup < 128 && (subGroup == 0 || choose(group, subGroup, 0));
             ++subGroup)
        {
            for (int program = 0;
                 program < 128 && (program == 0 || choose(group, subGroup, program)); ++program)
            {
                const FactoryPreset* preset = factoryPresetNamed(quillon.programName());
                if (preset == nullptr) continue; // a user's preset
                found.insert(preset);
                if (!factory_subset::plays(*preset)) continue;
                heardInQuillon.push_back(listen(quillon, *preset));
                ASSERT_TRUE(marlow.choose(group, subGroup, program,
                                          [&](const std::string& name)
                                          { return factoryPresetNamed(name) == preset; }))
                    << "Marlow did not load " << preset->name << " from bank " << group << "/"
                    << subGroup << ", program " << program << " (it shows " << marlow.programName()
                    << ")";
                settle(marlow);
                heardInMarlow.push_back(listen(marlow, *preset));
            }
        }
    }
    EXPECT_EQ(found.size(), FactoryLibrary::presets().size())
        << "not every factory preset has a place for a program change";
    judge(quillon.name(), heardInQuillon);
    judge(marlow.name(), heardInMarlow);
}
