// A long set, played as a musician plays one, through each built plug-in: four instances in one
// host, paced by an audio device whose clock runs fast against the wall clock (each period 10 %
// short, so that seconds of it gain the lead a sound card 100 ppm fast gains in an hour and
// more), in short periods (128 frames for Quillon, 256 for Marlow), program changes on all four
// instances in one period, a restart at another sample rate
// after an export that the host does not say is one, the sustain pedal pressed just after a key's
// release, and a chord held through a change.
//
// The audio thread (the test's own) never waits, for anything: no sleep, yield, lock or condition
// wait and no file opened inside any instance's block, counted (support/ThreadWaits,
// support/FileOpens) rather than timed, so that a busy machine judges it as a quick one does.
// Every note sent with a change sounds with the preset the change chose, a key released before
// the pedal goes down ends as it would without the change, and keys held at rest through a change
// stay silent. The longest period the four instances took within 0.6 s of each change is printed:
// a figure of the machine's, not judged.
#include "support/FactoryPlaces.h"
#include "support/FileOpens.h"
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"
#include "support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using factory_places::Place;
using hostplayers::kRate;
using hostplayers::Player;

constexpr int kInstances = 4;
constexpr double kFast = 0.10;
constexpr int kKey = 60;
constexpr double kSilentDb = -70.0;
// Where a note's spectrum is read, from its onset: past its attack.
constexpr double kSpectrumAfterOnset = 0.33;
// A note sent with a change starts once the load has landed, which the host sees when it first
// shows the new name: after the change's fade (62.5 ms), the block that puts the sound in place,
// and the host's look a period apart.
constexpr double kShownToOnsetSeconds = 0.15;

// A bass line and a brass pad: clearly different presets, as the program-change checks use.
constexpr Place kBefore{0, 0, 0, nullptr};
constexpr Place kChosen{0, 1, 0, nullptr};
// The preset whose short release shows a note held on by the pedal.
constexpr Place kShortRelease{0, 0, 2, nullptr};

// An audio device whose clock runs fast: it asks for a period 10 % sooner than the audio of the
// one before takes to play.
class FastDevice
{
public:
    explicit FastDevice(int32_t frames) : period_(frames) {}
    void period()
    {
        if (frames_ == 0) start_ = std::chrono::steady_clock::now();
        frames_ += period_;
        std::this_thread::sleep_until(
            start_ + std::chrono::microseconds(static_cast<int64_t>(
                         static_cast<double>(frames_) * 1e6 / (kRate * (1.0 + kFast)))));
    }
    // A new stream (after the host restarted the device).
    void restart() { frames_ = 0; }

private:
    int32_t period_;
    std::chrono::steady_clock::time_point start_;
    int64_t frames_ = 0;
};

// The four instances as one host's tracks: each period renders a block of every instance on the
// host's audio thread, counting that thread's waits and file opens inside the blocks.
struct Set
{
    Set(const std::function<std::unique_ptr<Player>()>& make, int32_t periodFrames)
        : frames(periodFrames), device(periodFrames)
    {
        for (int i = 0; i < kInstances; ++i)
        {
            players.push_back(make());
            out.emplace_back();
            out.back().reserve(static_cast<std::size_t>(40.0 * kRate));
        }
    }
    int blocksOf(double seconds) const
    {
        return std::max(1, static_cast<int>(seconds * kRate / frames + 0.5));
    }
    // `afterPeriod` runs after each period's blocks (a host's look at what it shows).
    void play(double seconds, bool paced = true, const std::function<void()>& afterPeriod = {})
    {
        for (int b = 0, n = blocksOf(seconds); b < n; ++b)
        {
            if (paced) device.period();
            const auto begun = std::chrono::steady_clock::now();
            const threadwaits::WaitCounter counted;
            const filecalls::OpenCounter opened;
            for (int i = 0; i < kInstances; ++i) at(i).block(outOf(i), frames);
            waits += counted.waits();
            opens += opened.opens();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - begun;
            longestCycleMs = std::max(longestCycleMs, took.count());
            if (afterPeriod) afterPeriod();
        }
    }
    double periodMs() const { return frames / kRate * 1000.0; }
    int32_t frames;
    Player& at(int i) { return *players[static_cast<std::size_t>(i)]; }
    std::vector<float>& outOf(int i) { return out[static_cast<std::size_t>(i)]; }
    std::vector<std::unique_ptr<Player>> players;
    std::vector<std::vector<float>> out;
    FastDevice device;
    int64_t waits = 0;
    int64_t opens = 0;
    double longestCycleMs = 0.0;
};

std::size_t framesOf(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate + 0.5);
}

// Where a note sent at `from` starts: the first sample that stands out of what sounded in the
// 50 ms before it (four times its peak, and -60 dBFS at the least); x.size() when none does.
std::size_t onsetOf(const std::vector<float>& x, std::size_t from)
{
    const std::size_t before = framesOf(0.05);
    const double threshold =
        std::max(1e-3, 4.0 * heard::peak(x, from > before ? from - before : 0, from));
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return i;
    return x.size();
}

std::vector<double> spectrumAt(const std::vector<float>& x, std::size_t from)
{
    if (from + heard::kPitchWindow > x.size()) return {};
    const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(from),
                                  x.begin() +
                                      static_cast<std::ptrdiff_t>(from + heard::kPitchWindow));
    return spectrum::amplitude(part, heard::kPitchWindow);
}

// The note alone on a preset, rendered offline: its spectrum after its onset.
std::vector<double> noteAlone(Player& p, const Place& place)
{
    std::vector<float> x;
    p.selectProgram(place.group, place.subGroup, place.program);
    for (int b = 0; b < hostplayers::blocksOf(0.5); ++b) p.block(x);
    const std::size_t sent = x.size();
    p.note(kKey, 100);
    for (int b = 0; b < hostplayers::blocksOf(1.5); ++b) p.block(x);
    p.note(kKey, 0);
    p.block(x);
    const std::size_t onset = onsetOf(x, sent);
    return spectrumAt(x, onset + framesOf(kSpectrumAfterOnset));
}

struct Plugin
{
    const char* name;
    std::function<std::unique_ptr<Player>(bool offline)> make;
    int32_t periodFrames;
};

// Every instance changes to `to` with a note, in one period; the notes are held 0.8 s. Each must
// start with `to`'s sound (nearer its note alone than `from`'s), within the load and the fade.
void changeEveryInstanceWithANote(Set& set, const Place& to, const std::string& toName,
                                  const std::vector<double>& toAlone,
                                  const std::vector<double>& fromAlone, const std::string& step)
{
    struct Note
    {
        std::size_t sent = 0;
        std::size_t onset = 0; // 0 until heard
        std::size_t scanned = 0;
        double threshold = 0.0;
    };
    std::vector<Note> notes;
    std::vector<std::unique_ptr<hostplayers::NameWatcher>> shown;
    for (int i = 0; i < kInstances; ++i)
    {
        set.at(i).selectProgram(to.group, to.subGroup, to.program);
        set.at(i).note(kKey, 100);
        const std::vector<float>& x = set.outOf(i);
        // Heard where it first stands out of what sounded in the 50 ms before it.
        const std::size_t before = std::min(x.size(), framesOf(0.05));
        notes.push_back({x.size(), 0, x.size(),
                         std::max(1e-3, 4.0 * heard::peak(x, x.size() - before, x.size()))});
        shown.push_back(std::make_unique<hostplayers::NameWatcher>(set.at(i), toName, x.size()));
    }
    const auto look = [&]
    {
        for (int i = 0; i < kInstances; ++i)
        {
            const std::vector<float>& x = set.outOf(i);
            Note& n = notes[static_cast<std::size_t>(i)];
            for (; n.onset == 0 && n.scanned < x.size(); ++n.scanned)
                if (std::fabs(x[n.scanned]) > n.threshold) n.onset = n.scanned;
            shown[static_cast<std::size_t>(i)]->rendered(x.size());
        }
    };
    set.longestCycleMs = 0.0;
    set.play(0.6, true, look);
    std::printf("  %s: the longest period within 0.6 s of the change took %.2f ms (the period: "
                "%.2f ms)\n",
                step.c_str(), set.longestCycleMs, set.periodMs());
    set.play(0.2, true, look);
    for (int i = 0; i < kInstances; ++i) set.at(i).note(kKey, 0);
    // Until every note has sounded long enough to tell, however late a busy machine lands the
    // loads (10 s at the most).
    const auto heardEnough = [&]
    {
        for (int i = 0; i < kInstances; ++i)
        {
            const Note& n = notes[static_cast<std::size_t>(i)];
            if (n.onset == 0 ||
                set.outOf(i).size() < n.onset + framesOf(kSpectrumAfterOnset) + heard::kPitchWindow)
                return false;
        }
        return true;
    };
    for (int b = 0; b < set.blocksOf(10.0) && !heardEnough(); ++b)
        set.play(set.frames / kRate, true, look);
    set.play(0.1, true, look);
    for (int i = 0; i < kInstances; ++i)
    {
        const std::vector<float>& x = set.outOf(i);
        const Note& n = notes[static_cast<std::size_t>(i)];
        ASSERT_GT(n.onset, 0u) << step << ", instance " << i << ": the note is heard";
        const std::vector<double> heardSpectrum =
            spectrumAt(x, n.onset + framesOf(kSpectrumAfterOnset));
        ASSERT_FALSE(heardSpectrum.empty()) << step << ", instance " << i << ": the note is heard";
        const double toChosen =
            heard::octaveLevelChangeDb(toAlone, heardSpectrum, heard::kPitchWindow, kRate);
        const double toBefore =
            heard::octaveLevelChangeDb(fromAlone, heardSpectrum, heard::kPitchWindow, kRate);
        const std::size_t shownAt = shown[static_cast<std::size_t>(i)]->shownAt();
        std::printf("  %s, instance %d: the note from %.0f ms on (the preset shown from %.0f ms "
                    "on), %.1f dB off the chosen preset's note, %.1f dB off the one before\n",
                    step.c_str(), i, static_cast<double>(n.onset - n.sent) / kRate * 1000.0,
                    shownAt > 0 ? static_cast<double>(shownAt - n.sent) / kRate * 1000.0 : -1.0,
                    toChosen, toBefore);
        EXPECT_LT(toChosen, toBefore) << step << ", instance " << i << ": with the preset chosen";
        ASSERT_GT(shownAt, 0u) << step << ", instance " << i << ": the host shows the preset";
        EXPECT_LE(n.onset, shownAt + framesOf(kShownToOnsetSeconds)) << step << ", instance " << i;
    }
}

// Periods until the host's user interface shows instance 0's program as `name` (the load has
// landed), 10 s at most.
void playUntilShown(Set& set, const char* name)
{
    hostplayers::NameWatcher shown(set.at(0), name, set.outOf(0).size());
    for (int b = 0; b < set.blocksOf(10.0) && shown.shownAt() == 0; ++b)
        set.play(set.frames / kRate, true, [&] { shown.rendered(set.outOf(0).size()); });
}

void playALongSet(const Plugin& plugin)
{
    const std::vector<Place> places = factory_places::all();
    const Place* warmStrings = factory_places::named(places, "Warm Strings");
    const Place* ringBells = factory_places::named(places, "Ring Bells");
    ASSERT_NE(warmStrings, nullptr);
    ASSERT_NE(ringBells, nullptr);
    const std::string beforeName =
        hostplayers::programNameAt(kBefore.group, kBefore.subGroup, kBefore.program);
    const std::string chosenName =
        hostplayers::programNameAt(kChosen.group, kChosen.subGroup, kChosen.program);
    const std::vector<double> beforeAlone = noteAlone(*plugin.make(true), kBefore);
    const std::vector<double> chosenAlone = noteAlone(*plugin.make(true), kChosen);
    ASSERT_FALSE(beforeAlone.empty());
    ASSERT_FALSE(chosenAlone.empty());

    Set set([&] { return plugin.make(false); }, plugin.periodFrames);
    const auto judgeWaits = [&](const char* step)
    {
        std::printf("%s, %s: %lld waits and %lld files opened on the audio thread\n", plugin.name,
                    step, static_cast<long long>(set.waits), static_cast<long long>(set.opens));
        EXPECT_EQ(set.waits, 0) << plugin.name << ", " << step;
        EXPECT_EQ(set.opens, 0) << plugin.name << ", " << step;
        set.waits = set.opens = 0;
    };

    // Minutes of playing compressed into seconds: the device's clock gains half a second.
    for (int i = 0; i < kInstances; ++i)
        set.at(i).selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
    set.play(5.0);
    judgeWaits("paced, the device's clock 10 % fast");

    changeEveryInstanceWithANote(set, kChosen, chosenName, chosenAlone, beforeAlone,
                                 std::string(plugin.name) + ", four instances changing at once");
    judgeWaits("four instances changing in one period");

    // An export at 96 kHz that the host does not say is one, then real time at 48 kHz again.
    for (int i = 0; i < kInstances; ++i) set.at(i).reactivate(50, 2.0 * kRate);
    for (int b = 0; b < set.blocksOf(1.0); ++b)
        for (int i = 0; i < kInstances; ++i) set.at(i).block(set.outOf(i), set.frames);
    for (int i = 0; i < kInstances; ++i) set.at(i).reactivate(50, kRate);
    set.device.restart();
    set.play(0.3);
    changeEveryInstanceWithANote(set, kBefore, beforeName, beforeAlone, chosenAlone,
                                 std::string(plugin.name) + ", after a restart at 96 kHz");
    judgeWaits("a change right after a restart at another sample rate");

    // A key sent with a change, held half a second; the pedal goes down 30 ms after its release
    // and up 2 s later. The preset's release is short: the note is gone well before the pedal's.
    {
        Player& p = set.at(0);
        std::vector<float>& x = set.outOf(0);
        p.selectProgram(kShortRelease.group, kShortRelease.subGroup, kShortRelease.program);
        p.note(kKey, 100);
        const std::size_t sent = x.size();
        set.play(0.5);
        p.note(kKey, 0);
        const std::size_t released = x.size();
        set.play(0.03);
        p.controller(64, 127);
        set.play(2.0);
        p.controller(64, 0);
        set.play(0.3);
        // The key sounds as long as it was held from where it starts, however late a busy
        // machine lands the load; its release comes then.
        const std::size_t onset = onsetOf(x, sent);
        const std::size_t ends = std::max(released, onset + (released - sent));
        const double heldDb = heard::rmsDb(x, onset + framesOf(0.35), onset + framesOf(0.45));
        const double afterDb = heard::rmsDb(x, ends + framesOf(0.2), ends + framesOf(0.3));
        const double underPedalDb = heard::rmsDb(x, ends + framesOf(0.5), released + framesOf(2.0));
        std::printf(
            "%s, the pedal 30 ms after a key sent with a change: from %.0f ms on, held %.1f dBFS, "
            "200-300 ms after its release %.1f dBFS (%.0f ms after the key's), under the pedal "
            "%.1f dBFS\n",
            plugin.name, static_cast<double>(onset - sent) / kRate * 1000.0, heldDb, afterDb,
            static_cast<double>(ends - released) / kRate * 1000.0, underPedalDb);
        EXPECT_GT(heldDb, kSilentDb) << plugin.name << ": the key is heard";
        EXPECT_LT(afterDb, -85.0) << plugin.name << ": the key ends before the pedal goes down";
        EXPECT_LT(underPedalDb, -85.0) << plugin.name << ": the pedal holds nothing";
    }
    judgeWaits("the sustain pedal pressed just after a key's release");

    // A chord held on Warm Strings through a change into Ring Bells: the load's all-notes-off
    // releases it, and the keys, still held, rest silent under the new sound.
    {
        Player& p = set.at(0);
        std::vector<float>& x = set.outOf(0);
        p.selectProgram(warmStrings->group, warmStrings->subGroup, warmStrings->program);
        set.play(0.5);
        constexpr int kWarmChord[] = {48, 55, 60, 64, 67};
        for (int key : kWarmChord) p.note(key, 100);
        set.play(1.0);
        const double chordDb = heard::rmsDb(x, x.size() - framesOf(0.3), x.size());
        p.selectProgram(ringBells->group, ringBells->subGroup, ringBells->program);
        set.play(set.frames / kRate);
        playUntilShown(set, ringBells->preset->name);
        // Past the fade-out, the silence and the fade-in.
        set.play(0.3);
        const std::size_t restFrom = x.size();
        set.play(1.0);
        const double restPeakDb =
            20.0 * std::log10(std::max(heard::peak(x, restFrom, x.size()), 1e-12));
        for (int key : kWarmChord) p.note(key, 0);
        set.play(0.3);
        std::printf("%s, a Warm Strings chord (%.1f dBFS) held into Ring Bells: %.1f dBFS peak at "
                    "rest\n",
                    plugin.name, chordDb, restPeakDb);
        EXPECT_GT(chordDb, kSilentDb) << plugin.name << ": the chord is heard";
        EXPECT_LE(restPeakDb, -80.0) << plugin.name << ": keys at rest through a change";
    }
    judgeWaits("a chord held through a change");
}

const Plugin kQuillon{"Quillon",
                      [](bool offline) -> std::unique_ptr<Player>
                      { return std::make_unique<hostplayers::QuillonPlayer>(offline); },
                      128};
const Plugin kMarlow{"Marlow",
                     [](bool offline) -> std::unique_ptr<Player>
                     {
                         auto m = std::make_unique<hostplayers::MarlowPlayer>(offline);
                         EXPECT_TRUE(m->ok());
                         return m;
                     },
                     256};
} // namespace

TEST(LongSet, QuillonPlaysALongSetWithoutEverWaitingOnItsAudioThread)
{
    vst2test::resetHost();
    vst2test::answers().recordCalls = false;
    playALongSet(kQuillon);
    vst2test::answers().recordCalls = true;
}

TEST(LongSet, MarlowPlaysALongSetWithoutEverWaitingOnItsAudioThread)
{
    playALongSet(kMarlow);
}
