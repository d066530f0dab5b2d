// Notes played around a MIDI program change as a musician and a host play them, through both built
// plug-ins, rendered offline (where every sample falls the same way however fast it renders):
// - a note sent with the change, or up to 60 ms after it, into any factory preset from the
//   start-up sound dies away after its release, arpeggio presets too (ChangeIntoEveryPreset);
// - a chord held on one preset, then a change with a new chord in the same block: the new sound
//   comes in after the fade's silence without a step, nothing of the old sound coming back;
// - a note sent with the change and released around the moment the new sound is in place, or
//   after it, sounds as long as it was held and as loud as the same note alone;
// - a chord held through a change that brings no new key rests in silence until its release.
#include "presets/FactoryLibrary.h"
#include "support/FactoryPlaces.h"
#include "support/FactoryPresetSubset.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"
#include "support/vst2/FakeVst2Host.h"
#include "support/vst3/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = hostplayers::kRate;
constexpr int kKey = 60;

int framesOf(double seconds)
{
    return static_cast<int>(seconds * kRate + 0.5);
}

// A plug-in rendered offline in blocks of one length; MIDI goes with the next block, at a frame
// of it. The output is kept as the host hears it, both channels.
class Host
{
public:
    explicit Host(int block) : block_(block) {}
    virtual ~Host() = default;
    virtual bool ok() const = 0;
    virtual void selectProgram(int group, int subGroup, int program) = 0;
    virtual void note(int key, int velocity, int offset) = 0;
    virtual std::string programName() = 0;
    void block()
    {
        renderBlock();
        left.insert(left.end(), blockLeft(), blockLeft() + block_);
        right.insert(right.end(), blockRight(), blockRight() + block_);
    }
    std::size_t at() const { return left.size(); }
    // Blocks until `frame`.
    void renderTo(std::size_t frame)
    {
        while (at() < frame) block();
    }
    // A note event at `frame`, which the blocks have not reached yet: the blocks before its own,
    // then the event with it.
    void noteAt(int key, int velocity, std::size_t frame)
    {
        renderTo(frame - frame % static_cast<std::size_t>(block_));
        note(key, velocity, static_cast<int>(frame - at()));
    }
    int blockLength() const { return block_; }
    std::vector<float> left, right;

protected:
    virtual void renderBlock() = 0;
    virtual const float* blockLeft() const = 0;
    virtual const float* blockRight() const = 0;
    int block_;
};

class QuillonHost final : public Host
{
public:
    explicit QuillonHost(int block) : Host(block)
    {
        vst2test::answers().time.tempo = 120.0;
        vst2test::answers().time.sampleRate = kRate;
        vst2test::answers().time.flags = vst2::kVstTempoValid;
        vst2test::answers().processLevel = vst2::kVstProcessLevelOffline;
    }
    ~QuillonHost() override { vst2test::answers().processLevel = 0; }
    bool ok() const override { return fx_.effect() != nullptr; }
    void selectProgram(int group, int subGroup, int program) override
    {
        hostplayers::sendProgramChange(fx_, group, subGroup, program);
    }
    void note(int key, int velocity, int offset) override
    {
        fx_.sendMidi(velocity > 0 ? 0x90 : 0x80, static_cast<uint8_t>(key),
                     static_cast<uint8_t>(velocity), offset);
    }
    std::string programName() override { return fx_.programName(); }

private:
    void renderBlock() override
    {
        float* outs[2] = {fx_.left.data(), fx_.right.data()};
        fx_.effect()->processReplacing(fx_.effect(), nullptr, outs, block_);
    }
    const float* blockLeft() const override { return fx_.left.data(); }
    const float* blockRight() const override { return fx_.right.data(); }
    vst2test::LoadedEffect fx_;
};

class MarlowHost final : public Host
{
public:
    explicit MarlowHost(int block) : Host(block), pair_(kRate, 8192)
    {
        pair_.processMode = Steinberg::Vst::kOffline;
    }
    bool ok() const override { return pair_.ok(); }
    void selectProgram(int group, int subGroup, int program) override
    {
        hostplayers::addProgramChange(changes_, group, subGroup, program);
    }
    void note(int key, int velocity, int offset) override
    {
        if (velocity > 0)
            events_.noteOn(offset, static_cast<Steinberg::int16>(key), velocity / 127.0f);
        else
            events_.noteOff(offset, static_cast<Steinberg::int16>(key));
    }
    std::string programName() override { return pair_.valueText(marlow::kProgramParam); }

private:
    void renderBlock() override
    {
        pair_.process(block_, &events_, &changes_);
        events_.events.clear();
        changes_ = vst3test::ParamChanges{};
    }
    const float* blockLeft() const override { return pair_.left.data(); }
    const float* blockRight() const override { return pair_.right.data(); }
    vst3test::PluginPair pair_;
    vst3test::EventList events_;
    vst3test::ParamChanges changes_;
};

struct Plugin
{
    const char* name;
    std::unique_ptr<Host> (*open)(int block);
};

const Plugin kPlugins[] = {
    {"Quillon",
     [](int block) -> std::unique_ptr<Host> { return std::make_unique<QuillonHost>(block); }},
    {"Marlow",
     [](int block) -> std::unique_ptr<Host> { return std::make_unique<MarlowHost>(block); }},
};

double db(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-20));
}

double rmsDbOf(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return heard::rmsDb(x, from, std::min(to, x.size()));
}

// ---------------------------------------------------------------------------------------------
// A note sent with a change into every factory preset

using factory_places::Place;

constexpr double kHeldSeconds = 1.0;
constexpr double kTailAfterSeconds = 3.5;
constexpr double kTailWindowSeconds = 0.1;
constexpr double kTailDownDb = 90.0;
// A pad's release and a long echo still sound 3.5 s on, as loud whenever the note came: such a
// tail may lie as far above the same note's sent after the change's wait, take to take.
constexpr double kTailAsTheLaterNotesDb = 15.0;
// The note sent after the change's wait, as any note played on the preset, and those sent
// while the change is being taken.
constexpr int kLaterNoteMs = 200;
constexpr int kNoteAfterMs[] = {kLaterNoteMs, 0, 20, 40, 60};

// The note's peak while held and its level 3.5 s after its release, each the louder channel's.
struct NoteTail
{
    double peakDb = 0.0, tailDb = 0.0;
};

// Chooses the start-up sound (by its place), then `place` with the next block, and plays a note
// `afterMs` after that change, held for a second.
NoteTail noteAfterAChange(Host& host, const Place& startup, const Place& place, int afterMs)
{
    // Each note is heard on its own: the one before, or what its preset plays by itself, is
    // faded out by the change to the start-up sound.
    host.left.clear();
    host.right.clear();
    host.selectProgram(startup.group, startup.subGroup, startup.program);
    host.renderTo(static_cast<std::size_t>(framesOf(0.2)));
    host.selectProgram(place.group, place.subGroup, place.program);
    const std::size_t noteAt = host.at() + static_cast<std::size_t>(framesOf(afterMs / 1000.0));
    host.noteAt(kKey, 100, noteAt);
    const std::size_t releaseAt = noteAt + static_cast<std::size_t>(framesOf(kHeldSeconds));
    host.noteAt(kKey, 0, releaseAt);
    const std::size_t tailAt = releaseAt + static_cast<std::size_t>(framesOf(kTailAfterSeconds));
    const std::size_t tailEnd = tailAt + static_cast<std::size_t>(framesOf(kTailWindowSeconds));
    host.renderTo(tailEnd);
    return {db(std::max(heard::peak(host.left, noteAt, releaseAt),
                        heard::peak(host.right, noteAt, releaseAt))),
            std::max(rmsDbOf(host.left, tailAt, tailEnd), rmsDbOf(host.right, tailAt, tailEnd))};
}

// Every factory preset chosen from the start-up sound, a note sent 0, 20, 40 and 60 ms after the
// change (while it is being taken) and held for a second: 3.5 s after its release the note lies
// more than 90 dB under its peak, or no more above the same note sent 200 ms after the change
// than one take of a long tail lies above another. One instance a plug-in, offline, blocks of 256.
void everyPresetsNoteDiesAway(const Plugin& plugin)
{
    const std::vector<Place> places = factory_places::all();
    ASSERT_EQ(places.size(), FactoryLibrary::presets().size())
        << "not every factory preset has a place for a program change";
    const auto startup = std::find_if(
        places.begin(), places.end(),
        [](const Place& p) { return p.preset->number == FactoryLibrary::kStartupPreset; });
    ASSERT_NE(startup, places.end());
    auto host = plugin.open(256);
    ASSERT_TRUE(host->ok());
    int judged = 0;
    for (const Place& place : places)
    {
        if (!factory_subset::plays(*place.preset)) continue;
        double later = 0.0;
        double worst = -1e9;
        int worstAfterMs = 0;
        for (const int afterMs : kNoteAfterMs)
        {
            const NoteTail n = noteAfterAChange(*host, *startup, place, afterMs);
            const double down = n.tailDb - n.peakDb;
            if (afterMs == kLaterNoteMs)
            {
                later = n.tailDb;
                continue;
            }
            if (n.tailDb - later > worst)
            {
                worst = n.tailDb - later;
                worstAfterMs = afterMs;
            }
            if (down < -kTailDownDb) continue;
            EXPECT_LT(n.tailDb, later + kTailAsTheLaterNotesDb)
                << plugin.name << ", " << place.preset->name << ": the note sent " << afterMs
                << " ms after the change still sounds 3.5 s after its release, " << -down
                << " dB under its peak of " << n.peakDb << " dBFS, at " << n.tailDb
                << " dBFS rms, where the note sent " << kLaterNoteMs << " ms after it lies at "
                << later << " dBFS";
        }
        std::printf("%s, %-24s: 3.5 s after the release the note sent %d ms after the change "
                    "at %.0f dBFS, those sent while it is taken %+.0f dB from it at the most "
                    "(sent %d ms after it)\n",
                    plugin.name, place.preset->name, kLaterNoteMs, later, worst, worstAfterMs);
        ++judged;
    }
    EXPECT_GT(judged, 0);
}

} // namespace

TEST(ChangeIntoEveryPreset, QuillonNoteSentWithTheChangeDiesAwayAfterItsRelease)
{
    everyPresetsNoteDiesAway(kPlugins[0]);
}

TEST(ChangeIntoEveryPreset, MarlowNoteSentWithTheChangeDiesAwayAfterItsRelease)
{
    everyPresetsNoteDiesAway(kPlugins[1]);
}

namespace
{

// ---------------------------------------------------------------------------------------------
// A chord held, then a change with a new chord in the same block

// Reverb and delay in the old sound, pads and strings that start softly in the new one.
struct ChordChange
{
    const char* from;
    const char* to;
};
constexpr ChordChange kChordChanges[] = {
    {"Glass Pad", "Frozen Lake"},
    {"Warm Strings", "Evening Haze"},
    {"Big Unison Lead", "Warm Strings"},
};
constexpr int kOldChord[] = {48, 55, 60, 64, 67};
constexpr int kNewChord[] = {50, 57, 62, 65, 69};
constexpr std::size_t kStepSamples = 48;
constexpr double kStepLimitDb = -50.0;

// The largest step from one sample to the next over the first 48 samples after the fade's
// silence (the run of exact zeros after the change), both channels; answers false when there is
// no such silence.
bool stepAfterSilence(const Host& h, std::size_t changeAt, double& stepDb, std::size_t& soundAt)
{
    std::size_t i = changeAt;
    const auto silent = [&](std::size_t k) { return h.left[k] == 0.0f && h.right[k] == 0.0f; };
    while (i < h.left.size() && !silent(i)) ++i;
    while (i < h.left.size() && silent(i)) ++i;
    if (i + kStepSamples > h.left.size()) return false;
    double step = 0.0;
    for (std::size_t k = i; k < i + kStepSamples; ++k)
        step = std::max({step, std::fabs(double{h.left[k]} - h.left[k - 1]),
                         std::fabs(double{h.right[k]} - h.right[k - 1])});
    stepDb = db(step);
    soundAt = i;
    return true;
}
} // namespace

TEST(NotesAroundAProgramChange, NothingOfTheOldSoundReturnsAsTheWaitingChordComesIn)
{
    const std::vector<Place> places = factory_places::all();
    for (const Plugin& plugin : kPlugins)
        for (const int block : {256, 512})
            for (const ChordChange& c : kChordChanges)
            {
                const Place* from = factory_places::named(places, c.from);
                const Place* to = factory_places::named(places, c.to);
                ASSERT_TRUE(from != nullptr && to != nullptr) << c.from << ", " << c.to;
                auto host = plugin.open(block);
                ASSERT_TRUE(host->ok());
                host->selectProgram(from->group, from->subGroup, from->program);
                host->renderTo(static_cast<std::size_t>(framesOf(0.3)));
                for (const int key : kOldChord) host->noteAt(key, 100, host->at());
                host->renderTo(host->at() + static_cast<std::size_t>(framesOf(1.5)));
                const double oldDb = rmsDbOf(host->left, host->at() - framesOf(0.2), host->at());
                const std::size_t changeAt = host->at();
                host->selectProgram(to->group, to->subGroup, to->program);
                for (const int key : kNewChord) host->noteAt(key, 100, changeAt);
                host->renderTo(changeAt + static_cast<std::size_t>(framesOf(1.0)));
                double stepDb = 0.0;
                std::size_t soundAt = 0;
                ASSERT_TRUE(stepAfterSilence(*host, changeAt, stepDb, soundAt))
                    << plugin.name << ": no silence after the change";
                const double newDb =
                    rmsDbOf(host->left, soundAt + framesOf(0.5), soundAt + framesOf(0.7));
                std::printf("%s, blocks of %d, %s to %s: the old chord %.1f dB rms; after the "
                            "fade's silence (%.1f ms after the change) a step of %.1f dBFS at the "
                            "most; the new chord %.1f dB rms\n",
                            plugin.name, block, c.from, c.to, oldDb,
                            1000.0 * static_cast<double>(soundAt - changeAt) / kRate, stepDb,
                            newDb);
                EXPECT_LT(stepDb, kStepLimitDb)
                    << plugin.name << ", blocks of " << block << ", " << c.from << " to " << c.to;
                EXPECT_GT(newDb, -60.0) << plugin.name << ": the new chord is heard";
            }
}

namespace
{
// ---------------------------------------------------------------------------------------------
// A short note sent with the change

// A bass line with a short release, which shows where a note ends, and a brass pad before it.
constexpr Place kBass{0, 0, 0};
constexpr Place kBrass{0, 1, 0};

struct Sounded
{
    double peakDb = -200.0; // the loudest 5 ms
    double soundsMs = 0.0;  // from the onset to the end of the last 5 ms within 30 dB of it
};

Sounded soundOf(const Host& h, std::size_t from, std::size_t to)
{
    std::vector<float> x;
    for (std::size_t i = from; i < to && i < h.left.size(); ++i)
        x.push_back(0.5f * (h.left[i] + h.right[i]));
    std::size_t onset = 0;
    while (onset < x.size() && std::fabs(x[onset]) <= 1e-3f) ++onset;
    const auto ms = static_cast<std::size_t>(kRate / 1000.0);
    std::vector<double> level;
    for (std::size_t at = onset; at + 5 * ms <= x.size(); at += ms)
        level.push_back(heard::rmsDb(x, at, at + 5 * ms));
    Sounded s;
    if (level.empty()) return s;
    s.peakDb = *std::max_element(level.begin(), level.end());
    std::size_t end = 0;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i] > s.peakDb - 30.0) end = i + 5;
    s.soundsMs = static_cast<double>(end);
    return s;
}

// Each length from 40 to 130 ms, by the millisecond: the note alone on the bass line, then the
// same note sent with the change to it from the brass pad.
constexpr int kShortestMs = 40;
constexpr int kLongestMs = 130;
} // namespace

TEST(NotesAroundAProgramChange, ANoteSentWithTheChangeSoundsAsLongAndAsLoudAsItWasHeld)
{
    for (const Plugin& plugin : kPlugins)
    {
        auto alone = plugin.open(128);
        auto changed = plugin.open(128);
        ASSERT_TRUE(alone->ok() && changed->ok());
        alone->selectProgram(kBass.group, kBass.subGroup, kBass.program);
        alone->renderTo(static_cast<std::size_t>(framesOf(0.3)));
        int failed = 0;
        for (int heldMs = kShortestMs; heldMs <= kLongestMs; ++heldMs)
        {
            const auto held = static_cast<std::size_t>(framesOf(heldMs / 1000.0));
            const std::size_t aloneAt = alone->at();
            alone->noteAt(kKey, 100, aloneAt);
            alone->noteAt(kKey, 0, aloneAt + held);
            alone->renderTo(aloneAt + static_cast<std::size_t>(framesOf(0.4)));
            const Sounded a = soundOf(*alone, aloneAt, alone->at());

            changed->selectProgram(kBrass.group, kBrass.subGroup, kBrass.program);
            changed->renderTo(changed->at() + static_cast<std::size_t>(framesOf(0.2)));
            const std::size_t changeAt = changed->at();
            changed->selectProgram(kBass.group, kBass.subGroup, kBass.program);
            changed->noteAt(kKey, 100, changeAt);
            changed->noteAt(kKey, 0, changeAt + held);
            changed->renderTo(changeAt + static_cast<std::size_t>(framesOf(0.5)));
            const Sounded c = soundOf(*changed, changeAt, changed->at());
            const bool ok =
                std::fabs(c.peakDb - a.peakDb) <= 3.0 && std::fabs(c.soundsMs - a.soundsMs) <= 10.0;
            if (!ok || heldMs % 10 == 0)
                std::printf("%s: held %d ms, alone %.1f dB for %.0f ms, sent with the change %.1f "
                            "dB for %.0f ms%s\n",
                            plugin.name, heldMs, a.peakDb, a.soundsMs, c.peakDb, c.soundsMs,
                            ok ? "" : "  <--");
            EXPECT_NEAR(c.peakDb, a.peakDb, 3.0) << plugin.name << ", held " << heldMs << " ms";
            EXPECT_NEAR(c.soundsMs, a.soundsMs, 10.0)
                << plugin.name << ", held " << heldMs << " ms";
            failed += ok ? 0 : 1;
            if (failed > 10) break;
        }
    }
}

namespace
{
// ---------------------------------------------------------------------------------------------
// A chord held through a change that brings no new key

// The keys held through the change are released by it, and the reset that puts the new sound in
// place ends what is left of theirs: while they rest, until their release a second later, nothing
// sounds. From Warm Strings (chorus and reverb) into every factory preset; from a plain piano, two
// phaser sounds and a mono lead, whose voice stays on between notes, into a few.
constexpr const char* kRestingFrom = "Warm Strings";
constexpr ChordChange kRestingChanges[] = {
    {"Poly Piano", "Ring Bells"}, {"Slow Sweep", "Pulse Bass"}, {"Phase Drone", "Poly Piano"},
    {"Sync Scream", "Solo Saw"},  {"Sync Scream", "Round Sub"},
};
constexpr double kRestingSeconds = 1.0;
constexpr double kAtRestLimitDb = -80.0;

struct AtRest
{
    double chordDb = 0.0;   // the chord before the change, rms
    double peakDb = -400.0; // while the keys rest: the largest sample
    double stepDb = -400.0; // ... and the largest step from one sample to the next
};

// Chooses `from`, holds the chord for a second, then chooses `to` with no new key and releases
// the chord a second later. The keys rest from the end of the fade's silence to their release.
bool chordHeldThroughAChange(Host& host, const Place& from, const Place& to, AtRest& r)
{
    host.left.clear();
    host.right.clear();
    host.selectProgram(from.group, from.subGroup, from.program);
    host.renderTo(static_cast<std::size_t>(framesOf(0.3)));
    for (const int key : kOldChord) host.noteAt(key, 100, host.at());
    host.renderTo(host.at() + static_cast<std::size_t>(framesOf(1.0)));
    const std::size_t changeAt = host.at();
    r.chordDb = std::max(rmsDbOf(host.left, changeAt - framesOf(0.2), changeAt),
                         rmsDbOf(host.right, changeAt - framesOf(0.2), changeAt));
    host.selectProgram(to.group, to.subGroup, to.program);
    const std::size_t releaseAt = changeAt + static_cast<std::size_t>(framesOf(kRestingSeconds));
    for (const int key : kOldChord) host.noteAt(key, 0, releaseAt);
    host.renderTo(releaseAt);
    const auto silent = [&](std::size_t k)
    { return host.left[k] == 0.0f && host.right[k] == 0.0f; };
    std::size_t i = changeAt;
    while (i < releaseAt && !silent(i)) ++i;
    if (i == releaseAt) return false;
    while (i < releaseAt && silent(i)) ++i;
    double peak = 0.0, step = 0.0;
    for (std::size_t k = i; k < releaseAt; ++k)
    {
        peak = std::max({peak, std::fabs(double{host.left[k]}), std::fabs(double{host.right[k]})});
        step = std::max({step, std::fabs(double{host.left[k]} - host.left[k - 1]),
                         std::fabs(double{host.right[k]} - host.right[k - 1])});
    }
    r.peakDb = db(peak);
    r.stepDb = db(step);
    return true;
}
} // namespace

TEST(NotesAroundAProgramChange, KeysHeldThroughAChangeRestInSilence)
{
    const std::vector<Place> places = factory_places::all();
    const Place* warm = factory_places::named(places, kRestingFrom);
    ASSERT_NE(warm, nullptr);
    std::vector<std::pair<const Place*, const Place*>> changes;
    for (const Place& to : places)
        if (factory_subset::plays(*to.preset)) changes.emplace_back(warm, &to);
    for (const ChordChange& c : kRestingChanges)
    {
        const Place* from = factory_places::named(places, c.from);
        const Place* to = factory_places::named(places, c.to);
        ASSERT_TRUE(from != nullptr && to != nullptr) << c.from << ", " << c.to;
        changes.emplace_back(from, to);
    }
    for (const Plugin& plugin : kPlugins)
    {
        auto host = plugin.open(512);
        ASSERT_TRUE(host->ok());
        for (const auto& [from, to] : changes)
        {
            AtRest r;
            ASSERT_TRUE(chordHeldThroughAChange(*host, *from, *to, r))
                << plugin.name << ", " << from->preset->name << " to " << to->preset->name
                << ": no silence after the change";
            std::printf("%s, %s held into %-24s the chord %.1f dB rms; at rest a peak of %.1f "
                        "dBFS, a step of %.1f dBFS\n",
                        plugin.name, from->preset->name, to->preset->name, r.chordDb, r.peakDb,
                        r.stepDb);
            EXPECT_LE(r.peakDb, kAtRestLimitDb)
                << plugin.name << ", " << from->preset->name << " held into " << to->preset->name
                << " (a step of " << r.stepDb << " dBFS)";
        }
    }
}
