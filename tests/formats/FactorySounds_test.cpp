// Every factory preset as a musician hears it through the built plug-ins, rendered as a host
// exports a song: offline (Quillon.so told by the host's process level, Marlow.vst3 by the block's
// process mode), where each plug-in loads a program change on the rendering thread with the block
// that brings it and a block never leaves its events to the next one. So every sample falls the
// same way however fast the machine renders and however its threads are scheduled: each take of a
// preset is the same in every run, and the two plug-ins hear the same blocks, events and idle
// steps. A host picks each preset by bank select (group, sub-group) and program change, walking the
// places of Quillon.so until one holds nothing; Marlow gets the same place as a VST 3 host sends
// it, the bank select and program parameters. Like a host that keeps its own copy of the
// parameters, the Marlow host reads them all again when the plug-in says they changed (after every
// load) and sends the processor those that differ from its copy, and it turns the musician's
// controllers into the parameters the plug-in maps them to.
//
// Each preset then plays middle C and is checked for pitch, level, loudness, touch, click and a
// silent end after its release, and a four-note chord for polyphony; then what the table states of
// it: the sustain pedal holds a released note, the bender reaches the table's range and comes back,
// channel pressure changes the sound where the table routes it, a legato pair glides where the
// table gives a glide; a 16-key chord keeps its headroom, and the sound summed to mono keeps its
// level. Every note starts its oscillators at random points of their cycles and the modulation runs
// free between notes, so the level and the pitch are read from three takes of the note: the median
// take's level and the verdict of the most. (Marlow's host sends the loaded values back, which the
// synth object applies again as changes: the drift, for one, then draws each voice's detune afresh.
// So Marlow's takes are other draws of the same sound than Quillon's, as two sets of takes of one
// instrument are.) The two plug-ins must sound the same, and Marlow at 96 kHz as at 48 kHz. The
// preset table's traits exempt what a preset deliberately does: partials off the played note, one
// voice, a clicking attack, a pattern of its own. The presets are played in four shares, each a
// test of its own, so that they run side by side; each share prints its table.
#include "formats/vst3/MarlowIds.h"
#include "formats/vst3/Messages.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitMemory.h"
#include "presets/PresetKeyTable.h"
#include "support/FactoryPresetSubset.h"
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"
#include "support/PristineChild.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kHighRate = 96000.0;
constexpr int32_t kBlock = 512;
constexpr int kKey = 60;
// Each note's partials are told from those of the note heard alone beside it (the top one, and
// the first for the top): among the first eight of each, none lies within 30 cents of the other's,
// so that detuned lines and a chorus, which spread a partial by some cents, keep them apart.
constexpr int kChord[4] = {60, 61, 70, 71};
// Both hands, open, over four octaves and a third.
constexpr int kFullChord[16] = {36, 43, 48, 52, 55, 60, 64, 67, 71, 72, 74, 76, 79, 83, 86, 88};
constexpr double kSilent = 0.001; // -60 dBFS
constexpr double kTailLimitSeconds = 5.0;

// The bounds a musician expects of the factory set.
constexpr double kPeakLowDb = -18.0;
constexpr double kPeakHighDb = -3.0;
constexpr double kFullChordPeakHighDb = 1.0;
// The loudness of every preset within one window of 12 dB.
constexpr double kLoudnessLowDb = -31.0;
constexpr double kLoudnessHighDb = -19.0;
constexpr double kVelocityDb = 3.0;
constexpr double kChordLouderDb = 1.0;
constexpr double kChordNoteOverDb = 10.0; // each note's series over the sound without it
constexpr double kClickStep = 0.3;        // of the note's peak, in one sample
constexpr std::size_t kTakes = 3;         // of the note and of the chord, for level and pitch
constexpr double kPedalKeepsDb = -6.0;    // half the level of the note held by its key
constexpr double kPressureDb = 3.0;       // level or brightness channel pressure changes
constexpr double kPressureCents = 20.0;   // or vibrato it adds
constexpr double kWheelDb = 1.5; // the level the wheel moves in an octave that carries the sound
constexpr double kWheelCents = 10.0; // or the vibrato it brings in
constexpr double kMonoSumDb = -3.0;  // the mono sum against the stereo sound
constexpr double kPlugInsDb = 0.5;   // Quillon against Marlow
constexpr double kRateDb = 1.5;      // 96 kHz against 48 kHz
constexpr int kShares = 4;

// A plug-in as a host drives it: MIDI in, stereo blocks out, the idle of its user interface.
class Instrument
{
public:
    virtual ~Instrument() = default;
    virtual const char* name() const = 0;
    virtual double rate() const { return kRate; }
    virtual void midi(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void renderBlock(float* left, float* right, int32_t frames) = 0;
    virtual void idle() = 0;
    // Bank select (group, sub-group) and program change as the host sends them, with the next
    // block; the name of the program the host shows.
    virtual void selectProgram(int group, int subGroup, int program) = 0;
    virtual std::string programName() = 0;
    std::size_t renderedFrames = 0; // since the instance was made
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
        vst2test::answers().processLevel = vst2::kVstProcessLevelOffline;
    }
    ~Quillon() override { vst2test::answers().processLevel = 0; }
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
        renderedFrames += static_cast<std::size_t>(frames);
    }
    // The plug-in takes at most one idle step per 50 ms of the host's clock, as a host's
    // user-interface timer would call it.
    void idle() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(55));
        fx_.call(vst2::effIdle);
    }
    void selectProgram(int group, int subGroup, int program) override
    {
        hostplayers::sendProgramChange(fx_, group, subGroup, program);
    }
    std::string programName() override { return fx_.programName(); }

private:
    vst2test::LoadedEffect fx_;
};

class Marlow final : public Instrument
{
public:
    explicit Marlow(double rate = kRate) : pair_(rate, 8192)
    {
        pair_.processMode = Steinberg::Vst::kOffline;
        if (pair_.ok()) readParameters(false);
    }
    bool ok() const { return pair_.ok(); }
    double rate() const override { return pair_.sampleRate; }
    // Bank select and program change as a VST 3 host sends them: the three parameters in one
    // block.
    void selectProgram(int group, int subGroup, int program) override
    {
        hostplayers::addProgramChange(pending_, group, subGroup, program);
    }
    std::string programName() override { return pair_.valueText(marlow::kProgramParam); }
    const char* name() const override { return rate() == kRate ? "Marlow" : "Marlow 96k"; }
    // A VST 3 host turns note messages into events, and controllers, channel pressure and pitch
    // bend into the parameters the controller assigns to them.
    void midi(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        using namespace Steinberg::Vst;
        switch (status & 0xF0)
        {
        case 0x90:
            if (data2 > 0)
            {
                events_.noteOn(0, data1, static_cast<float>(data2) / 127.0f);
                break;
            }
            [[fallthrough]];
        case 0x80:
            events_.noteOff(0, data1);
            break;
        case 0xB0:
            controller(data1, data2 / 127.0);
            break;
        case 0xD0:
            controller(ControllerNumbers::kAfterTouch, data1 / 127.0);
            break;
        case 0xE0:
            controller(ControllerNumbers::kPitchBend, ((data2 << 7) | data1) / 16383.0);
            break;
        default:
            break;
        }
    }
    void renderBlock(float* left, float* right, int32_t frames) override
    {
        using Steinberg::Vst::ProcessContext;
        ProcessContext context{};
        context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
        context.sampleRate = rate();
        context.tempo = kTempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        context.projectTimeSamples = position_;
        position_ += frames;
        process(frames, &context);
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
    void controller(Steinberg::Vst::CtrlNumber number, double value)
    {
        Steinberg::FUnknownPtr<Steinberg::Vst::IMidiMapping> mapping(pair_.controller);
        Steinberg::Vst::ParamID id = 0;
        if (mapping &&
            mapping->getMidiControllerAssignment(0, 0, number, id) == Steinberg::kResultOk)
            pending_.add(id, 0, value);
    }
    // The host's copy of every parameter as the controller shows it; with `send`, the changed
    // ones go to the processor in the next block.
    void readParameters(bool send)
    {
        const Steinberg::int32 count = pair_.controller->getParameterCount();
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (pair_.controller->getParameterInfo(i, info) != Steinberg::kResultOk ||
                info.id >= marlow::kBankSelectMsbParam)
                continue;
            const double value = pair_.controller->getParamNormalized(info.id);
            const auto known = copy_.find(info.id);
            if (send && known != copy_.end() && known->second != value)
                pending_.add(info.id, 0, value);
            copy_[info.id] = value;
        }
        restartsRead_ = pair_.handler.restartCount(Steinberg::Vst::kParamValuesChanged);
    }
    void process(int32_t frames, Steinberg::Vst::ProcessContext* context)
    {
        if (pair_.handler.restartCount(Steinberg::Vst::kParamValuesChanged) != restartsRead_)
            readParameters(true);
        pair_.process(frames, &events_, &pending_, context);
        renderedFrames += static_cast<std::size_t>(frames);
        events_.events.clear();
        pending_ = vst3test::ParamChanges();
    }

    Steinberg::int64 position_ = 0;
    vst3test::PluginPair pair_;
    vst3test::EventList events_;
    vst3test::ParamChanges pending_;
    std::map<Steinberg::Vst::ParamID, double> copy_;
    Steinberg::int32 restartsRead_ = 0;
};

// What one played phrase gave: both channels and their mix, the frame of the release and how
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

std::size_t frames(const Instrument& instrument, double seconds)
{
    return static_cast<std::size_t>(seconds * instrument.rate());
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
    while (take.mix.size() - begin < frames(instrument, limitSeconds))
    {
        const std::size_t start = take.mix.size();
        renderInto(instrument, take, frames(instrument, 0.1));
        if (std::max(heard::peak(take.left, start, take.left.size()),
                     heard::peak(take.right, start, take.right.size())) < kSilent)
            return static_cast<double>(start - begin) / instrument.rate();
    }
    return -1.0;
}

// A MIDI message at a time of the phrase.
struct Cue
{
    double seconds;
    uint8_t status, data1, data2;
};

// From silence, the cues at their times (to the block); the release is marked at `release`
// seconds, after the last cue the phrase renders until silent.
Take perform(Instrument& instrument, std::initializer_list<Cue> cues, double release)
{
    Take waiting;
    renderUntilSilent(instrument, waiting, kTailLimitSeconds); // each phrase starts from silence
    Take take;
    for (const Cue& cue : cues)
    {
        const std::size_t at = frames(instrument, cue.seconds);
        if (at > take.mix.size()) renderInto(instrument, take, at - take.mix.size());
        if (take.releaseAt == 0 && cue.seconds >= release) take.releaseAt = take.mix.size();
        instrument.midi(cue.status, cue.data1, cue.data2);
    }
    if (take.releaseAt == 0) take.releaseAt = take.mix.size();
    take.silentAfter = renderUntilSilent(instrument, take, kTailLimitSeconds);
    return take;
}

// Middle C held 0.75 s with a controller moved before it (`on`) and back after it (`off`).
Take heldWith(Instrument& instrument, Cue on, Cue off)
{
    on.seconds = 0.0;
    off.seconds = 0.75;
    return perform(instrument, {on, {0.0, 0x90, kKey, 100}, {0.75, 0x80, kKey, 0}, off}, 0.75);
}

Take play(Instrument& instrument, std::initializer_list<int> keys, int velocity, double hold)
{
    Take waiting;
    renderUntilSilent(instrument, waiting, kTailLimitSeconds);
    Take take;
    for (int key : keys)
        instrument.midi(0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity));
    renderInto(instrument, take, frames(instrument, hold));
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
// fade-in, and a second for the effects to reach the sound's values (a delay glides to its time
// over about a second; its echoes meet a held note at another phase until then).
void settle(Instrument& instrument)
{
    Take ignored;
    for (int i = 0; i < 2; ++i)
    {
        renderInto(instrument, ignored, 4096);
        instrument.idle();
    }
    renderInto(instrument, ignored, frames(instrument, 1.2));
}

// A few values of the same measure, one per take (plain data, so that a child process can hand
// it over).
struct Levels
{
    static constexpr int kMost = 4;
    double value[kMost] = {};
    int count = 0;
    void add(double x)
    {
        if (count < kMost) value[count++] = x;
    }
    double low() const { return *std::min_element(value, value + count); }
    double high() const { return *std::max_element(value, value + count); }
};

// What the preset table states of a preset beyond its traits, read from the memory it builds.
struct Stated
{
    double bendSemitones = 0.0;
    bool pressure = false; // channel pressure reaches the level, the brightness or the vibrato
    bool glide = false;    // a legato pair glides
    const char* rateNote = nullptr;
};

Stated statedBy(const FactoryPreset& preset)
{
    auto init = std::make_unique<PresetMemory>();
    auto memory = std::make_unique<PresetMemory>();
    std::memset(init.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*init);
    Stated s;
    if (!FactoryLibrary::buildMemory(preset, *init, *memory)) return s;
    const auto stored = [&](ParamId id) { return ParamTable::storedValue(*memory, id); };
    s.bendSemitones = ParamTable::physical(pid::kBendRange, stored(pid::kBendRange));
    for (const char* key : {"AFTER_LEVEL", "AFTER_BRILLIANCE"})
        for (char line = '1'; line <= '3'; ++line)
        {
            const ParamId id = PresetKeyTable::idOf((std::string(key) + line).c_str());
            s.pressure = s.pressure || stored(id) > 0.0f;
        }
    // The pressure's depth on the sub-oscillator LFO's pitch is stored as 1 - depth.
    s.pressure = s.pressure || stored(pid::kAfterPitch) < 1.0f;
    s.glide = stored(pid::kGlide) > 0.0f && stored(pid::kLegatoOn) >= 0.5f;
    s.rateNote = preset.rateNote;
    return s;
}

struct Verdict
{
    const char* name = "";
    uint8_t traits = kTraitNone;
    Stated stated;
    double peakDb = 0.0, loudnessDb = 0.0, chordPeakDb = 0.0, fullChordPeakDb = 0.0;
    heard::Pitch pitch;
    double chordOverNoteDb = 0.0, chordNotePresenceDb = 0.0;
    double velocityLevelDb = 0.0, velocityBrightnessDb = 0.0;
    double click = 0.0;
    double silentAfter = 0.0; // the longest of the takes; -1: one did not fall silent
    int tunedTakes = 0;
    double pedalDb = 0.0, pedalSilentAfter = 0.0;
    bool bendInTune = false; // the bent note and the one after it, each in tune
    double bendShare = 0.0;  // the lower of their harmonic shares
    double pressureDb = 0.0, pressureCents = 0.0;
    double wheelDb = 0.0, wheelCents = 0.0; // brighter, darker, louder or softer, or a vibrato
    double glideSemitones = 0.0; // how far below the new note the pitch starts, 0: no glide
    double monoHeldDb = 0.0, monoSoundDb = 0.0, monoTailDb = 0.0, correlation = 1.0;
    // Each take of the note: its loudness and its level above 1 kHz.
    Levels takeLoudness, takeBrightness;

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
    bool polyphonicByTable() const { return (traits & kTraitMono) == 0; }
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
    bool pedalHolds() const { return pedalDb >= kPedalKeepsDb && pedalSilentAfter >= 0.0; }
    bool bendsAsStated() const { return bendInTune; }
    bool answersWheel() const { return wheelDb >= kWheelDb || wheelCents >= kWheelCents; }
    bool answersPressure() const
    {
        return pressureDb >= kPressureDb || pressureCents >= kPressureCents;
    }
    bool glides() const { return glideSemitones >= 0.5 && glideSemitones <= 6.5; }
    // Summed to mono, the held note and the whole sound, its tail with it, keep their level; a
    // tail of echoes or reverb alone is as wide as two unrelated channels (printed).
    bool keepsMonoSum() const { return monoHeldDb >= kMonoSumDb && monoSoundDb >= kMonoSumDb; }
};

// Mono sum against the stereo sound over [from, to), in dB: 0 for two equal channels, -3 for
// two unrelated ones, less for channels out of phase.
double monoSumDb(const Take& t, std::size_t from, std::size_t to)
{
    double mono = 0.0, stereo = 0.0;
    for (std::size_t i = from; i < to && i < t.mix.size(); ++i)
    {
        mono += static_cast<double>(t.mix[i]) * t.mix[i];
        stereo += 0.5 * (static_cast<double>(t.left[i]) * t.left[i] +
                         static_cast<double>(t.right[i]) * t.right[i]);
    }
    // A stretch below -60 dBFS counts as in line.
    const double silent = kSilent * kSilent * static_cast<double>(to > from ? to - from : 1);
    return stereo > silent ? 10.0 * std::log10(std::max(mono, 1e-30) / stereo) : 0.0;
}

// The level of both channels over [from, to), in dBFS: what a chorus or a stereo delay, whose
// channels swing against each other, leaves steady.
double stereoDb(const Take& t, std::size_t from, std::size_t to)
{
    const double l = heard::rmsDb(t.left, from, to), r = heard::rmsDb(t.right, from, to);
    return 10.0 * std::log10(0.5 * (std::pow(10.0, l / 10.0) + std::pow(10.0, r / 10.0)));
}

double correlation(const Take& t, std::size_t from, std::size_t to)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (std::size_t i = from; i < to && i < t.mix.size(); ++i)
    {
        lr += static_cast<double>(t.left[i]) * t.right[i];
        ll += static_cast<double>(t.left[i]) * t.left[i];
        rr += static_cast<double>(t.right[i]) * t.right[i];
    }
    return ll > 0.0 && rr > 0.0 ? lr / std::sqrt(ll * rr) : 1.0;
}

// The level between 1 and 12 kHz over the same 0.34 s at every rate (from 50 ms on), in dB.
double brightnessAbove1k(const Instrument& instrument, const Take& t)
{
    const std::size_t n = instrument.rate() > kRate ? 32768 : 16384;
    const std::size_t from = frames(instrument, 0.05);
    std::vector<float> slice(n, 0.0f);
    for (std::size_t i = 0; i < n && from + i < t.mix.size(); ++i) slice[i] = t.mix[from + i];
    const auto amp = spectrum::amplitude(slice, n, spectrum::Window::Hann);
    return 10.0 * std::log10(std::max(
                      spectrum::bandPower(amp, 1000.0, 12000.0, n, instrument.rate()), 1e-30));
}

Verdict listen(Instrument& instrument, const FactoryPreset& preset)
{
    Verdict v;
    v.name = preset.name;
    v.traits = preset.traits;
    v.stated = statedBy(preset);
    const double rate = instrument.rate();
    const double f0 = heard::keyFrequency(kKey);
    const auto at = [&](double seconds) { return frames(instrument, seconds); };
    const std::size_t steady = at(0.25);
    const auto heldRms = [&](const Take& t, double from)
    { return heard::rmsDb(t.mix, at(from), t.releaseAt); };
    const auto brightness = [&](const Take& t)
    { return heard::upperBandDb(t.mix, at(0.05), 4.0 * f0, rate); };
    const auto click = [&](const Take& t) { return heard::onsetStep(t.mix, 0, t.releaseAt, rate); };

    // The note three times: the take of the median loudness gives the level, the pitch is
    // that of most takes.
    const Takes notes =
        playTakes(instrument, {kKey},
                  [&](const Take& t) { return heard::loudnessDb(t.mix, 0, t.mix.size(), rate); });
    const Take& note = notes.median();
    v.loudnessDb = notes.medianLevel();
    v.peakDb = note.peakDb();
    v.pitch = heard::pitchOf(note.mix, steady, f0, rate);
    for (const Take& t : notes.takes)
    {
        v.takeLoudness.add(heard::loudnessDb(t.mix, 0, t.mix.size(), rate));
        v.takeBrightness.add(brightnessAbove1k(instrument, t));
    }
    for (const Take& t : notes.takes)
    {
        v.tunedTakes += heard::inTune(heard::pitchOf(t.mix, steady, f0, rate)) ? 1 : 0;
        v.silentAfter = t.silentAfter < 0.0 || v.silentAfter < 0.0
                            ? -1.0
                            : std::max(v.silentAfter, t.silentAfter);
    }
    // Stereo: the mono sum of the held note, of the whole sound and of its tail; the channels'
    // likeness.
    v.monoHeldDb = monoSumDb(note, 0, note.releaseAt);
    v.monoSoundDb = monoSumDb(note, 0, note.mix.size());
    v.monoTailDb = monoSumDb(note, note.releaseAt, note.mix.size());
    v.correlation = correlation(note, 0, note.mix.size());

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
    // which a one-voice sound, playing one of them, does not.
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
            std::min(v.chordNotePresenceDb, heard::seriesDb(chord.mix, steady, key, rate) -
                                                heard::seriesDb(without.mix, steady, key, rate));
    }

    // The sustain pedal: down before the note, the key up at 0.3 s, the pedal up at 1.0 s. The
    // pedal holds the note as the key held it (against the quietest take, as free-running
    // modulation moves a note's level from take to take), and lets it end.
    const Take pedalled = perform(
        instrument,
        {{0.0, 0xB0, 64, 127}, {0.0, 0x90, kKey, 100}, {0.3, 0x80, kKey, 0}, {1.0, 0xB0, 64, 0}},
        1.0);
    double heldByKey = 1e9; // the quietest take of the note held by its key
    for (const Take& t : notes.takes)
        heldByKey = std::min(heldByKey, stereoDb(t, at(0.5), at(1.0)));
    v.pedalDb = stereoDb(pedalled, at(0.5), at(1.0)) - heldByKey;
    v.pedalSilentAfter = pedalled.silentAfter;

    // The bender: fully up before a note, then back to the centre before the next one (its
    // smoothing settles in between); each note's pitch against the plain note's, as the table's
    // range.
    if (v.checksPitch())
    {
        const Take bent = perform(instrument,
                                  {{0.0, 0xE0, 0x7F, 0x7F},
                                   {0.45, 0x90, kKey, 100},
                                   {1.15, 0x80, kKey, 0},
                                   {1.15, 0xE0, 0x00, 0x40},
                                   {1.6, 0x90, kKey, 100},
                                   {2.3, 0x80, kKey, 0}},
                                  2.3);
        // In tune with the note the table's range reaches, as the plain note is with its own.
        const double up = f0 * std::pow(2.0, v.stated.bendSemitones / 12.0);
        const heard::Pitch bentPitch = heard::pitchOf(bent.mix, at(0.47), up, rate);
        const heard::Pitch backPitch = heard::pitchOf(bent.mix, at(1.62), f0, rate);
        v.bendInTune = heard::inTune(bentPitch) && heard::inTune(backPitch);
        v.bendShare = std::min(bentPitch.harmonicShare, backPitch.harmonicShare);
    }

    // Channel pressure held through the note: louder, brighter or a vibrato where the table
    // routes it (let go after the take).
    {
        const Take pressed = heldWith(instrument, {0.0, 0xD0, 127, 0}, {0.0, 0xD0, 0, 0});
        const auto level = [&](const Take& t) { return heard::rmsDb(t.mix, at(0.1), at(0.75)); };
        v.pressureDb = std::max(std::fabs(level(pressed) - level(note)),
                                brightness(pressed) - brightness(note));
        v.pressureCents = heard::pitchSwingCents(pressed.mix, at(0.1), at(0.6), f0, rate) -
                          heard::pitchSwingCents(note.mix, at(0.1), at(0.6), f0, rate);
    }

    // The modulation wheel fully up through the note (and back after): brighter, darker, louder
    // or softer in an octave that carries the sound, or a vibrato, as the player hears it (checked
    // where the note's pitch is: a pattern's and an inharmonic sound's spectra come and go with
    // their steps and partials).
    {
        const Take wheeled = heldWith(instrument, {0.0, 0xB0, 1, 127}, {0.0, 0xB0, 1, 0});
        const auto heldSpectrum = [&](const Take& t)
        {
            const std::vector<float> part(t.mix.begin() + static_cast<std::ptrdiff_t>(at(0.05)),
                                          t.mix.begin() + static_cast<std::ptrdiff_t>(t.releaseAt));
            return spectrum::amplitude(part, heard::kPitchWindow);
        };
        v.wheelDb = heard::octaveLevelChangeDb(heldSpectrum(note), heldSpectrum(wheeled),
                                               heard::kPitchWindow, rate);
        v.wheelCents = heard::soundingPitchSwingCents(wheeled.mix, at(0.1), at(0.6), f0, rate) -
                       heard::soundingPitchSwingCents(note.mix, at(0.1), at(0.6), f0, rate);
    }

    // A legato pair: the fifth above pressed while the first key is held; how far below it the
    // pitch is 10 ms after, against 0.4 s after.
    if (v.stated.glide)
    {
        const Take pair = perform(instrument,
                                  {{0.0, 0x90, kKey, 100},
                                   {0.3, 0x90, kKey + 7, 100},
                                   {0.35, 0x80, kKey, 0},
                                   {0.8, 0x80, kKey + 7, 0}},
                                  0.8);
        const double low = 0.45 * f0, high = 1.1 * heard::keyFrequency(kKey + 7);
        const double early = heard::framePitchWithin(pair.mix, at(0.3), at(0.02), low, high, rate);
        const double late = heard::framePitchWithin(pair.mix, at(0.7), at(0.02), low, high, rate);
        v.glideSemitones = early > 0.0 && late > 0.0 ? -heard::cents(early, late) / 100.0 : 0.0;
    }

    // Headroom: sixteen keys at once, the last phrase (the instance ends with it: its tail of
    // sixteen voices is not waited for).
    {
        Take waiting;
        renderUntilSilent(instrument, waiting, kTailLimitSeconds);
        Take full;
        for (int key : kFullChord) instrument.midi(0x90, static_cast<uint8_t>(key), 100);
        renderInto(instrument, full, at(0.6));
        for (int key : kFullChord) instrument.midi(0x80, static_cast<uint8_t>(key), 0);
        renderInto(instrument, full, at(0.1));
        v.fullChordPeakDb = full.peakDb();
    }

    // A waveform that starts mid-cycle clicks or not by its phase: every onset counts.
    for (const Takes* many : {&notes, &chords})
        for (const Take& t : many->takes) v.click = std::max(v.click, click(t));
    v.click = std::max(
        {v.click, click(hard), click(soft), click(hardAgain), click(softAgain), click(top)});
    return v;
}

// The note at 96 kHz, two takes: loudness and level above 1 kHz of each.
struct RateHeard
{
    Levels loudness, brightness;
};

RateHeard listenAtHighRate(Instrument& instrument)
{
    RateHeard heardAt;
    for (int i = 0; i < 2; ++i)
    {
        const Take t = play(instrument, {kKey}, 100, 1.0);
        heardAt.loudness.add(heard::loudnessDb(t.mix, 0, t.mix.size(), instrument.rate()));
        heardAt.brightness.add(brightnessAbove1k(instrument, t));
    }
    return heardAt;
}

// How far apart two sets of takes lie, in dB: 0 when their ranges overlap. A sound whose level
// varies from take to take (free-running modulation, oscillators that start at random points and
// beat against each other) is told apart only by more than that.
double apart(const Levels& a, const Levels& b)
{
    return std::max({0.0, b.low() - a.high(), a.low() - b.high()});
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
    std::printf("%-20s %-3s %6s %6s %5s %6s %6s %6s %6s %6s %5s %5s %5s %5s %6s %6s %5s %6s "
                "%5s %5s %5s %5s %5s %5s\n",
                "preset", "trt", "peak", "loud", "share", "f0 ct", "chordP", "chord+", "notes+",
                "16keys", "velLv", "velBr", "click", "tail", "pedal", "bend", "share", "wheel",
                "press", "glide", "monoH", "mono", "monoT", "corr");
    std::vector<std::string> outOfTune, mono, deaf, badPeak, loudness, clipping, clicking, ringing,
        unpedalled, unbent, unpressed, unglided, monoLoss, wheelless;
    int pitched = 0, chorded = 0, clickChecked = 0, polyphonic = 0, pressured = 0, glided = 0,
        wheeled = 0;
    double lowPeak = 1e9, highPeak = -1e9, quietest = 1e9, loudest = -1e9, fullHigh = -1e9,
           pedalLow = 1e9, bendLow = 1.0, monoLow = 0.0;
    for (const Verdict& v : verdicts)
    {
        std::printf("%-20.20s %-3s %6.1f %6.1f %5.2f %6.1f %6.1f %6.1f %6.1f %6.1f %5.1f %5.1f "
                    "%5.2f %5.1f %6.1f %6.0f %5.2f %5.1f %6.1f %5.1f %5.1f %5.1f %5.1f %5.2f\n",
                    v.name, traitText(v.traits).c_str(), v.peakDb, v.loudnessDb,
                    v.pitch.harmonicShare, v.pitch.fundamentalCents, v.chordPeakDb,
                    v.chordOverNoteDb, v.chordNotePresenceDb, v.fullChordPeakDb, v.velocityLevelDb,
                    v.velocityBrightnessDb, v.click, v.silentAfter, v.pedalDb,
                    v.stated.bendSemitones, v.checksPitch() ? v.bendShare : 0.0,
                    std::max(v.wheelDb, v.wheelCents / 5.0),
                    v.stated.pressure ? std::max(v.pressureDb, v.pressureCents / 10.0) : 0.0,
                    v.glideSemitones, v.monoHeldDb, v.monoSoundDb, v.monoTailDb, v.correlation);
        if (v.checksPitch())
        {
            ++pitched;
            if (!v.inTune())
                outOfTune.push_back(std::string(v.name) + " (" + std::to_string(v.tunedTakes) +
                                    " of " + std::to_string(kTakes) + " takes, strongest partial " +
                                    std::to_string(std::lround(v.pitch.strongestHz)) + " Hz)");
            if (!v.bendsAsStated())
                unbent.push_back(std::string(v.name) + " (" +
                                 std::to_string(std::lround(v.stated.bendSemitones)) +
                                 " semitones, harmonic share " +
                                 std::to_string(std::lround(100.0 * v.bendShare)) + " %)");
            bendLow = std::min(bendLow, v.bendShare);
        }
        if (v.checksChord())
        {
            ++chorded;
            if (!v.polyphonic()) mono.push_back(v.name);
        }
        if (v.polyphonicByTable())
        {
            ++polyphonic;
            if (v.fullChordPeakDb > kFullChordPeakHighDb) clipping.push_back(v.name);
            fullHigh = std::max(fullHigh, v.fullChordPeakDb);
        }
        if (v.checksClick())
        {
            ++clickChecked;
            if (v.clicks()) clicking.push_back(v.name);
        }
        if (v.stated.pressure)
        {
            ++pressured;
            if (!v.answersPressure()) unpressed.push_back(v.name);
        }
        if (v.stated.glide)
        {
            ++glided;
            if (!v.glides()) unglided.push_back(v.name);
        }
        if (!v.touchSensitive()) deaf.push_back(v.name);
        if (v.checksPitch())
        {
            ++wheeled;
            if (!v.answersWheel()) wheelless.push_back(v.name);
        }
        if (!v.peakInRange()) badPeak.push_back(v.name);
        if (v.loudnessDb < kLoudnessLowDb || v.loudnessDb > kLoudnessHighDb)
            loudness.push_back(v.name);
        if (v.silentAfter < 0.0) ringing.push_back(v.name);
        if (!v.pedalHolds()) unpedalled.push_back(v.name);
        if (!v.keepsMonoSum()) monoLoss.push_back(v.name);
        lowPeak = std::min(lowPeak, v.peakDb);
        highPeak = std::max(highPeak, v.peakDb);
        quietest = std::min(quietest, v.loudnessDb);
        loudest = std::max(loudest, v.loudnessDb);
        pedalLow = std::min(pedalLow, v.pedalDb);
        monoLow = std::min({monoLow, v.monoHeldDb, v.monoSoundDb});
    }
    const auto count = static_cast<int>(verdicts.size());
    const auto passed = [](int of, const std::vector<std::string>& failed)
    { return std::to_string(of - static_cast<int>(failed.size())) + "/" + std::to_string(of); };
    std::printf(
        "%s summary: in tune %s, polyphonic %s, velocity-sensitive %s, single-note peak "
        "%.1f .. %.1f dBFS (%s within %.0f .. %.0f), loudness %.1f .. %.1f dBFS (%s "
        "within %.0f .. %.0f, loudest 400 ms, median of %zu takes), 16-key chord peak up "
        "to %.1f dBFS (%s at most %+.0f), click-free %s, silent after release %s, pedal "
        "holds %s (down to %.1f dB), bent in tune with the table's range and back %s (harmonic "
        "share down to %.2f), the wheel answers %s, pressure "
        "answers %s, legato glides %s, mono sum within 3 dB %s (down to %.1f dB)\n",
        plugin, passed(pitched, outOfTune).c_str(), passed(chorded, mono).c_str(),
        passed(count, deaf).c_str(), lowPeak, highPeak, passed(count, badPeak).c_str(), kPeakLowDb,
        kPeakHighDb, quietest, loudest, passed(count, loudness).c_str(), kLoudnessLowDb,
        kLoudnessHighDb, kTakes, fullHigh, passed(polyphonic, clipping).c_str(),
        kFullChordPeakHighDb, passed(clickChecked, clicking).c_str(),
        passed(count, ringing).c_str(), passed(count, unpedalled).c_str(), pedalLow,
        passed(pitched, unbent).c_str(), bendLow, passed(wheeled, wheelless).c_str(),
        passed(pressured, unpressed).c_str(), passed(glided, unglided).c_str(),
        passed(count, monoLoss).c_str(), monoLow);

    EXPECT_TRUE(outOfTune.empty()) << plugin << " out of tune: " << join(outOfTune);
    EXPECT_TRUE(mono.empty()) << plugin << " a chord does not carry every note: " << join(mono);
    EXPECT_TRUE(deaf.empty()) << plugin << " velocity 40 and 127 within " << kVelocityDb
                              << " dB: " << join(deaf);
    EXPECT_TRUE(badPeak.empty()) << plugin << " single-note peak outside " << kPeakLowDb << " .. "
                                 << kPeakHighDb << " dBFS: " << join(badPeak);
    EXPECT_TRUE(loudness.empty()) << plugin << " loudness outside " << kLoudnessLowDb << " .. "
                                  << kLoudnessHighDb << " dBFS: " << join(loudness);
    EXPECT_TRUE(clipping.empty()) << plugin << " 16-key chord above " << kFullChordPeakHighDb
                                  << " dBFS: " << join(clipping);
    EXPECT_TRUE(clicking.empty()) << plugin << " click at note-on: " << join(clicking);
    EXPECT_TRUE(ringing.empty()) << plugin << " not silent " << kTailLimitSeconds
                                 << " s after the release: " << join(ringing);
    EXPECT_TRUE(unpedalled.empty())
        << plugin << " the pedal does not hold the note: " << join(unpedalled);
    EXPECT_TRUE(unbent.empty()) << plugin << " bend not as the table states: " << join(unbent);
    EXPECT_TRUE(wheelless.empty()) << plugin << " the wheel changes nothing: " << join(wheelless);
    EXPECT_TRUE(unpressed.empty())
        << plugin << " channel pressure changes nothing: " << join(unpressed);
    EXPECT_TRUE(unglided.empty()) << plugin << " a legato pair does not glide: " << join(unglided);
    EXPECT_TRUE(monoLoss.empty()) << plugin << " mono sum more than 3 dB down: " << join(monoLoss);
}

// The same preset in both plug-ins, and in Marlow at both rates: the takes' loudness and level
// above 1 kHz of each.
struct Compared
{
    std::string name;
    const char* rateNote = nullptr;
    Levels loudness[3], brightness[3]; // Quillon, Marlow, Marlow at 96 kHz
    double plugInsDb() const
    {
        return std::max(apart(loudness[0], loudness[1]), apart(brightness[0], brightness[1]));
    }
    double rateDb() const
    {
        return std::max(apart(loudness[1], loudness[2]), apart(brightness[1], brightness[2]));
    }
};

std::string range(const Levels& takes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.1f..%-6.1f", takes.low(), takes.high());
    return text;
}

void judgeAlike(const std::vector<Compared>& compared)
{
    std::printf("\nThe takes of the note (loudness, level above 1 kHz, dB) in Quillon, Marlow and "
                "Marlow at 96 kHz, and how far apart they lie\n%-20s %-14s %-14s %-14s %-14s "
                "%-14s %-14s %8s %6s  %s\n",
                "preset", "Q loud", "M loud", "M96 loud", "Q >1k", "M >1k", "M96 >1k", "plug-ins",
                "96k", "why it differs at 96 kHz");
    std::vector<std::string> unlike, rateDependent;
    double worstPlugIns = 0.0, worstRate = 0.0;
    for (const Compared& c : compared)
    {
        std::printf("%-20.20s %s %s %s %s %s %s %8.2f %6.2f  %s\n", c.name.c_str(),
                    range(c.loudness[0]).c_str(), range(c.loudness[1]).c_str(),
                    range(c.loudness[2]).c_str(), range(c.brightness[0]).c_str(),
                    range(c.brightness[1]).c_str(), range(c.brightness[2]).c_str(), c.plugInsDb(),
                    c.rateDb(), c.rateNote != nullptr ? c.rateNote : "");
        worstPlugIns = std::max(worstPlugIns, c.plugInsDb());
        if (c.plugInsDb() > kPlugInsDb) unlike.push_back(c.name);
        if (c.rateNote != nullptr) continue;
        worstRate = std::max(worstRate, c.rateDb());
        if (c.rateDb() > kRateDb) rateDependent.push_back(c.name);
    }
    std::printf("alike: Quillon and Marlow within %.1f dB %d/%zu (worst %.2f dB); 96 kHz within "
                "%.1f dB of 48 kHz where the table gives no reason %zu/%zu (worst %.2f dB)\n",
                kPlugInsDb, static_cast<int>(compared.size() - unlike.size()), compared.size(),
                worstPlugIns, kRateDb, compared.size() - rateDependent.size(), compared.size(),
                worstRate);
    EXPECT_TRUE(unlike.empty()) << "Quillon and Marlow differ by more than " << kPlugInsDb
                                << " dB: " << join(unlike);
    EXPECT_TRUE(rateDependent.empty())
        << "96 kHz differs from 48 kHz by more than " << kRateDb << " dB: " << join(rateDependent);
}

const FactoryPreset* factoryPresetNamed(const std::string& programName)
{
    // A host's program name holds 24 characters.
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (std::string(p.name).substr(0, 24) == programName) return &p;
    return nullptr;
}

// Where a host finds a factory preset: bank select (group, sub-group) and program change.
struct Place
{
    int group = 0, subGroup = 0, program = 0;
    const FactoryPreset* preset = nullptr;
};

// Every place of Quillon that holds a factory preset, in the order of the walk (offline, each
// change is in place with its block): a place that holds no preset leaves the sound, and so its
// name, as it was.
std::vector<Place> walk(Quillon& quillon)
{
    std::vector<Place> places;
    std::set<std::string> seen;
    auto choose = [&](int group, int subGroup, int program)
    {
        quillon.midi(0xB0, 0, static_cast<uint8_t>(group));
        quillon.midi(0xB0, 32, static_cast<uint8_t>(subGroup));
        quillon.midi(0xC0, static_cast<uint8_t>(program), 0);
        Take ignored;
        renderInto(quillon, ignored, kBlock);
        if (!seen.insert(quillon.programName()).second) return false;
        if (const FactoryPreset* preset = factoryPresetNamed(quillon.programName()))
            places.push_back({group, subGroup, program, preset}); // else a user's preset
        return true;
    };
    hostplayers::walkPlaces(choose);
    return places;
}

// Takes the preset of a place, as a host's bank select and program change, on one schedule in
// every instrument: an idle step, the change with a block (which loads it), then idle steps, with
// nothing rendered, until the name the host shows is the preset's, then an idle step after each
// 90 ms of audio, four times, while the new sound fades in. Marlow's controller hears of the load
// from an idle step, the host's or one its housekeeping's thread takes by itself, and its host
// sends the values it reads then with its next block: so that block is the one after the change
// however the threads fell. Answers whether the host shows the preset (within a bound far beyond
// any idle step: only a load that is never told meets it).
bool select(Instrument& instrument, const Place& place)
{
    instrument.idle();
    instrument.selectProgram(place.group, place.subGroup, place.program);
    Take ignored;
    renderInto(instrument, ignored, kBlock);
    const auto named = [&] { return factoryPresetNamed(instrument.programName()) == place.preset; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    instrument.idle();
    while (!named() && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        instrument.idle();
    }
    if (!named()) return false;
    for (int i = 0; i < 4; ++i)
    {
        renderInto(instrument, ignored, frames(instrument, 0.09));
        instrument.idle();
    }
    return true;
}

struct Walked
{
    static constexpr int kMost = 128;
    Place places[kMost];
    int count = 0;
};

// One preset heard in a new instance of one plug-in.
struct Heard
{
    bool loaded = false;
    Verdict verdict;
    RateHeard atHighRate;
};

// How long after an instance was made its first note comes: what runs free (the modulation, a
// delay gliding to its time) then stands at the same point in every instrument.
constexpr double kFirstNoteSeconds = 2.0;

template <class Plugin>
Heard hearIn(Plugin& plugin, const Place& place, bool atHighRate)
{
    Heard heard;
    if (!plugin.ok()) return heard;
    settle(plugin);
    heard.loaded = select(plugin, place);
    if (!heard.loaded) return heard;
    Take ignored;
    const std::size_t first = frames(plugin, kFirstNoteSeconds);
    if (plugin.renderedFrames < first) renderInto(plugin, ignored, first - plugin.renderedFrames);
    if (atHighRate)
        heard.atHighRate = listenAtHighRate(plugin);
    else
        heard.verdict = listen(plugin, *place.preset);
    return heard;
}

// Plays each kShares-th factory preset of the walk from the `share`-th in both plug-ins and in
// Marlow at 96 kHz, each in a new instance of a pristine library.
void playShare(int share)
{
    Walked walked;
    ASSERT_TRUE(pristine::inChild(walked,
                                  []
                                  {
                                      Walked w;
                                      Quillon walker;
                                      if (!walker.ok()) return w;
                                      settle(walker);
                                      const std::vector<Place> places = walk(walker);
                                      for (const Place& p : places)
                                          if (w.count < Walked::kMost) w.places[w.count++] = p;
                                      return w;
                                  }))
        << "the walk through Quillon's places did not finish";
    std::set<const FactoryPreset*> found;
    for (int i = 0; i < walked.count; ++i) found.insert(walked.places[i].preset);
    EXPECT_EQ(found.size(), FactoryLibrary::presets().size())
        << "not every factory preset has a place for a program change";

    std::vector<Verdict> heardInQuillon, heardInMarlow;
    std::vector<Compared> compared;
    for (int i = share; i < walked.count; i += kShares)
    {
        const Place& place = walked.places[i];
        if (!factory_subset::plays(*place.preset)) continue;
        Heard q, m, high;
        ASSERT_TRUE(pristine::inChild(q,
                                      [&]
                                      {
                                          Quillon quillon;
                                          return hearIn(quillon, place, false);
                                      }) &&
                    q.loaded)
            << "Quillon did not load " << place.preset->name;
        for (const auto& [heard, rate] : {std::pair{&m, kRate}, std::pair{&high, kHighRate}})
            ASSERT_TRUE(pristine::inChild(*heard,
                                          [&, rate = rate]
                                          {
                                              Marlow marlow(rate);
                                              return hearIn(marlow, place, rate != kRate);
                                          }) &&
                        heard->loaded)
                << "Marlow at " << rate << " Hz did not load " << place.preset->name
                << " from bank " << place.group << "/" << place.subGroup << ", program "
                << place.program;
        heardInQuillon.push_back(q.verdict);
        heardInMarlow.push_back(m.verdict);
        Compared c;
        c.name = place.preset->name;
        c.rateNote = place.preset->rateNote;
        c.loudness[0] = q.verdict.takeLoudness;
        c.loudness[1] = m.verdict.takeLoudness;
        c.loudness[2] = high.atHighRate.loudness;
        c.brightness[0] = q.verdict.takeBrightness;
        c.brightness[1] = m.verdict.takeBrightness;
        c.brightness[2] = high.atHighRate.brightness;
        compared.push_back(c);
    }
    judge("Quillon", heardInQuillon);
    judge("Marlow", heardInMarlow);
    judgeAlike(compared);
}
} // namespace

TEST(FactorySounds, FirstShareOfThePresetsPlaysAsTheTableStatesInBothPlugIns)
{
    playShare(0);
}

TEST(FactorySounds, SecondShareOfThePresetsPlaysAsTheTableStatesInBothPlugIns)
{
    playShare(1);
}

TEST(FactorySounds, ThirdShareOfThePresetsPlaysAsTheTableStatesInBothPlugIns)
{
    playShare(2);
}

TEST(FactorySounds, FourthShareOfThePresetsPlaysAsTheTableStatesInBothPlugIns)
{
    playShare(3);
}
