// The notes a host sends while a plug-in takes a new sound are heard, with that sound, through
// both built plug-ins, in real time and offline (an export):
// - a 16-note chord in a new instance's very first block, as a render that starts at once;
// - the same chord in the block right after the host restores the instance's own state, as a
//   headless export that opens a project, restores each plug-in and renders at once;
// each at the level of the same chord sent a second into a new instance (within 3 dB over the
// chord's first two seconds);
// - a note in the same block as a MIDI program change, which sounds like the preset the change
//   chose (by the octave bands a listener hears), not like the one before it, and not silent;
//   offline it starts within 100 ms of audio, the fade of the change; a render far faster than
//   real time that does not say it is offline starts it once the housekeeping's load lands (no
//   audio thread waits in real time), at the latest once it leads the clock by more than a
//   device queues;
// - a short note released while it waits, which sounds as long as it was held;
// - notes sent while another thread restores a state of no byte, or while Quillon holds a
//   restore handed over to its housekeeping;
// - a key held through a load whose files take a second to read, never cut by it;
// and Marlow's audio processor driven alone takes its program changes and delays no later note.
// A render paced by the wall clock leaves the loads to the housekeeping, however its host queues
// blocks ahead: its audio thread opens no file, allocates nothing and never waits (no sleep,
// yield, lock or condition wait, counted rather than timed) meanwhile, also while a host thread
// saves and restores; a note sent with the change starts once the load has landed, after the
// audio the host had queued.
#include "support/AllocationCounter.h"
#include "support/FileOpens.h"
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"
#include "support/ThreadWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using hostplayers::blocksOf;
using hostplayers::kRate;
using hostplayers::Player;

// Fourths: no two keys an octave apart, whose partials would add up or cancel as their
// oscillators' phases happen to fall, so the chord's level does not hang on when it starts.
constexpr int kChord[16] = {38, 43, 48, 53, 58, 63, 68, 73, 78, 83, 88, 93, 98, 103, 108, 113};
constexpr double kChordSeconds = 2.0;
constexpr double kLevelToleranceDb = 3.0;
constexpr double kSilentDb = -70.0;

using Make = std::function<std::unique_ptr<Player>(bool offline)>;

struct Plugin
{
    const char* name;
    Make make;
};

// Blocks for `seconds` of audio; in real time the host gives an idle step every 100 ms of it.
void play(Player& p, std::vector<float>& x, double seconds, bool realTime)
{
    const int idleEvery = blocksOf(0.1);
    for (int b = 0, n = blocksOf(seconds); b < n; ++b)
    {
        p.block(x);
        if (realTime && b % idleEvery == 0) p.idle();
    }
}

// Blocks until a sound rises from `from` on (a note held back by a load that lands late, in a
// render as fast as the machine goes), then `thenSeconds` more; gives up once the sound would
// come more than 20 s of audio late.
void playUntilHeard(Player& p, std::vector<float>& x, std::size_t from, double thenSeconds,
                    bool realTime)
{
    const auto longest = from + static_cast<std::size_t>(20.0 * kRate);
    std::size_t heardAt = 0;
    for (std::size_t at = from; heardAt == 0 && x.size() < longest;)
    {
        play(p, x, 0.1, realTime);
        for (; at < x.size() && heardAt == 0; ++at)
            if (std::fabs(x[at]) > 1e-3f) heardAt = at;
    }
    if (heardAt == 0) return;
    const auto until = heardAt + static_cast<std::size_t>(thenSeconds * kRate);
    if (x.size() < until) play(p, x, static_cast<double>(until - x.size()) / kRate, realTime);
}

void pressChord(Player& p)
{
    for (int key : kChord) p.note(key, 100);
}

// The chord's level over its first two seconds, held from the block it is sent with.
double chordLevelDb(Player& p, std::vector<float>& x, bool realTime)
{
    const std::size_t from = x.size();
    pressChord(p);
    play(p, x, kChordSeconds, realTime);
    return heard::rmsDb(x, from, from + static_cast<std::size_t>(kChordSeconds * kRate));
}

Plugin quillonPlugin()
{
    return {"Quillon", [](bool offline) -> std::unique_ptr<Player> {
                return std::make_unique<hostplayers::QuillonPlayer>(offline);
            }};
}

Plugin marlowPlugin()
{
    return {"Marlow",
            [](bool offline) -> std::unique_ptr<Player>
            {
                auto m = std::make_unique<hostplayers::MarlowPlayer>(offline);
                EXPECT_TRUE(m->ok());
                return m;
            }};
}

void chordsAsTheSoundIsTaken(const Plugin& plugin)
{
    for (const bool offline : {false, true})
    {
        const bool realTime = !offline;
        const std::string mode = std::string(plugin.name) + (offline ? ", offline" : ", real time");
        std::vector<float> x;

        auto settled = plugin.make(offline);
        play(*settled, x, 1.0, realTime);
        const double reference = chordLevelDb(*settled, x, realTime);
        ASSERT_GT(reference, kSilentDb) << mode << ": the chord a second in is heard";

        auto fresh = plugin.make(offline);
        const double firstBlock = chordLevelDb(*fresh, x, realTime);

        auto restored = plugin.make(offline);
        play(*restored, x, 1.0, realTime);
        const std::vector<uint8_t> state = restored->state();
        ASSERT_FALSE(state.empty()) << mode;
        ASSERT_TRUE(restored->restore(state)) << mode;
        const double afterRestore = chordLevelDb(*restored, x, realTime);

        std::printf("%s: the chord a second in %.1f dB; in the first block %+.1f dB, right after a "
                    "restore %+.1f dB from it\n",
                    mode.c_str(), reference, firstBlock - reference, afterRestore - reference);
        EXPECT_NEAR(firstBlock, reference, kLevelToleranceDb)
            << mode << ": the chord sent with a new instance's first block";
        EXPECT_NEAR(afterRestore, reference, kLevelToleranceDb)
            << mode << ": the chord sent right after the instance's own state is restored";
    }
}

struct Place
{
    int group, subGroup, program;
};

// A bass line, then a brass pad: clearly different presets.
constexpr Place kBefore{0, 0, 0};
constexpr Place kChosen{0, 1, 0};
constexpr int kKey = 60;
// Where a note's spectrum is read, after the block it is sent with: past the fade of a program
// change however late the real-time housekeeping loads it; and at least this long after the note's
// onset, where a render leaves the note to a load that lands later.
constexpr double kSpectrumFrom = 0.4;
constexpr double kSpectrumAfterOnset = 0.33;
// Where no deadline waits, the program change is loaded with its block: its note starts after
// the fade-out of 62.5 ms, and within this.
constexpr double kPromptOnsetSeconds = 0.1;

// How a host renders: with its idle steps beside the audio in real time, offline, or as fast as
// it goes without saying so.
enum class Render
{
    Idled,
    Offline,
    Unthrottled,
};

struct Mode
{
    std::string name;
    std::function<std::unique_ptr<Player>()> make;
    Render render = Render::Idled;
    bool idles() const { return render == Render::Idled; }
};

// In real time a note sent with a change starts once the load has landed, which the host sees when
// it first shows the new name: after the change's fade (62.5 ms), the block that puts the sound in
// place, and the host's look a block apart.
constexpr double kShownToOnsetSeconds = 0.15;

std::vector<Mode> quillonModes()
{
    auto at = [](vst2::IntPtr level)
    { return [level] { return std::unique_ptr<Player>(new hostplayers::QuillonPlayer(level)); }; };
    return {{"Quillon, real time", at(2), Render::Idled},
            {"Quillon, offline", at(vst2::kVstProcessLevelOffline), Render::Offline},
            {"Quillon, unthrottled at process level 0", at(0), Render::Unthrottled},
            {"Quillon, unthrottled at process level 2", at(2), Render::Unthrottled}};
}

std::vector<Mode> marlowModes()
{
    auto make = [](bool offline)
    {
        return [offline]
        {
            auto m = std::make_unique<hostplayers::MarlowPlayer>(offline);
            EXPECT_TRUE(m->ok());
            return std::unique_ptr<Player>(std::move(m));
        };
    };
    return {{"Marlow, real time", make(false), Render::Idled},
            {"Marlow, offline", make(true), Render::Offline},
            {"Marlow, unthrottled at kRealtime", make(false), Render::Unthrottled}};
}

// The first sample from `from` on that stands out of what sounded just before it (four times
// its peak over 50 ms, and -60 dBFS at the least); x.size() when none does.
std::size_t onsetAfter(const std::vector<float>& x, std::size_t from)
{
    const auto before = static_cast<std::size_t>(0.05 * kRate);
    const double floor = heard::peak(x, from > before ? from - before : 0, from);
    const double threshold = std::max(1e-3, 4.0 * floor);
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return i;
    return x.size();
}

double secondsBetween(std::size_t from, std::size_t to)
{
    return static_cast<double>(to) / kRate - static_cast<double>(from) / kRate;
}

// Chooses a place, lets it settle (in real time with the host's idle steps), then plays the note
// with the block that carries `change` (or with a block of its own) and answers its spectrum,
// level and onset, and how fast it rendered.
struct HeardNote
{
    std::vector<double> spectrum;
    double levelDb = 0.0;
    double onsetSeconds = 0.0;
    double speed = 0.0;
};

// A second on `settle`, then the key pressed with the next block, which carries `change` when
// there is one; answers where the key was sent, and `speed`: how many times faster than the
// clock the host rendered the 0.3 s before (what tells the plug-in a render that outruns it).
std::size_t pressAfter(Player& p, std::vector<float>& x, const Place& settle, const Place* change,
                       bool realTime, double& speed)
{
    p.selectProgram(settle.group, settle.subGroup, settle.program);
    play(p, x, 0.7, realTime);
    const auto start = std::chrono::steady_clock::now();
    const std::size_t from = x.size();
    play(p, x, 0.3, realTime);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    speed = secondsBetween(from, x.size()) / std::max(wall, 1e-6);
    if (change != nullptr) p.selectProgram(change->group, change->subGroup, change->program);
    const std::size_t noteAt = x.size();
    p.note(kKey, 100);
    return noteAt;
}

// The amplitude spectrum of the pitch window from `from` on.
std::vector<double> spectrumFrom(const std::vector<float>& x, std::size_t from)
{
    const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(from),
                                  x.begin() +
                                      static_cast<std::ptrdiff_t>(from + heard::kPitchWindow));
    return spectrum::amplitude(part, heard::kPitchWindow);
}

HeardNote noteAfter(Player& p, const Place& settle, const Place* change, bool realTime)
{
    double speed = 0.0;
    std::vector<float> x;
    const std::size_t noteAt = pressAfter(p, x, settle, change, realTime, speed);
    play(p, x, kSpectrumFrom, realTime);
    playUntilHeard(p, x, noteAt, 1.1, realTime);
    const std::size_t onset = onsetAfter(x, noteAt);
    const std::size_t from =
        std::min(std::max(noteAt + static_cast<std::size_t>(kSpectrumFrom * kRate),
                          onset + static_cast<std::size_t>(kSpectrumAfterOnset * kRate)),
                 x.size() - heard::kPitchWindow);
    return {spectrumFrom(x, from), heard::rmsDb(x, from, from + heard::kPitchWindow),
            secondsBetween(noteAt, onset), speed};
}

// The same note alone in the chosen preset and in the one before, played in real time: what a note
// heard around a change is told by, from its spectrum (the octave bands a listener hears).
struct References
{
    explicit References(const Mode& mode)
        : chosen(noteAfter(*mode.make(), kChosen, nullptr, true)),
          before(noteAfter(*mode.make(), kBefore, nullptr, true))
    {
    }
    double toChosen(const std::vector<double>& spectrum) const
    {
        return heard::octaveLevelChangeDb(chosen.spectrum, spectrum, heard::kPitchWindow, kRate);
    }
    double toBefore(const std::vector<double>& spectrum) const
    {
        return heard::octaveLevelChangeDb(before.spectrum, spectrum, heard::kPitchWindow, kRate);
    }
    HeardNote chosen, before;
};

void noteWithAProgramChange(const std::vector<Mode>& modes)
{
    for (const Mode& mode : modes)
    {
        const HeardNote before = noteAfter(*mode.make(), kBefore, nullptr, mode.idles());
        const HeardNote chosen = noteAfter(*mode.make(), kChosen, nullptr, mode.idles());
        const HeardNote withChange = noteAfter(*mode.make(), kBefore, &kChosen, mode.idles());

        const double toChosen = heard::octaveLevelChangeDb(chosen.spectrum, withChange.spectrum,
                                                           heard::kPitchWindow, kRate);
        const double toBefore = heard::octaveLevelChangeDb(before.spectrum, withChange.spectrum,
                                                           heard::kPitchWindow, kRate);
        std::printf("%s (%.0fx real time): the note sent with the program change %.1f dB, from "
                    "%.0f ms on, %.1f dB off the chosen preset's note, %.1f dB off the one "
                    "before\n",
                    mode.name.c_str(), withChange.speed, withChange.levelDb,
                    withChange.onsetSeconds * 1000.0, toChosen, toBefore);
        ASSERT_GT(withChange.levelDb, kSilentDb) << mode.name << ": the note is heard";
        EXPECT_LT(toChosen, toBefore) << mode.name << ": the note sounds like the preset chosen";
        if (mode.render == Render::Offline)
        {
            EXPECT_LE(withChange.onsetSeconds, kPromptOnsetSeconds)
                << mode.name << ": the note starts within the change's fade";
        }
    }
}

// A 49 ms note, after a second on `settle`: pressed (with the program change, when there is one),
// released 2352 frames later (in the fifth block, at its frame 304). Answers its peak level as
// heard (the loudest 5 ms, whatever the phases its oscillators start at) and how long it sounds:
// from its onset to the end of the last 5 ms whose level lies within 30 dB of that peak.
struct ShortNote
{
    double peakDb = 0.0;
    double soundsSeconds = 0.0;
    double onsetSeconds = 0.0;
    double speed = 0.0;
};

constexpr int kShortNoteFrames = 2352;

ShortNote shortNote(Player& p, const Place& settle, const Place* change, bool realTime)
{
    double speed = 0.0;
    std::vector<float> x;
    const std::size_t noteAt = pressAfter(p, x, settle, change, realTime, speed);
    for (int b = 0; b < kShortNoteFrames / hostplayers::kBlock; ++b) p.block(x);
    p.note(kKey, 0, kShortNoteFrames % hostplayers::kBlock);
    playUntilHeard(p, x, noteAt, 2.0, realTime);
    const std::size_t onset = onsetAfter(x, noteAt);
    const auto ms = static_cast<std::size_t>(kRate / 1000.0);
    std::vector<double> level; // the 5 ms level from each millisecond on
    for (std::size_t at = onset; at + 5 * ms <= x.size(); at += ms)
        level.push_back(heard::rmsDb(x, at, at + 5 * ms));
    if (level.empty()) return {-200.0, 0.0, 1e9, speed}; // never heard
    const double loudest = *std::max_element(level.begin(), level.end());
    std::size_t end = 0;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i] > loudest - 30.0) end = i + 5;
    return {loudest, static_cast<double>(end) / 1000.0, secondsBetween(noteAt, onset), speed};
}

// The median of three takes, figure by figure: every note starts its oscillators at random points.
ShortNote medianTake(const Mode& mode, const Place& settle, const Place* change)
{
    std::vector<ShortNote> takes;
    for (int t = 0; t < 3; ++t)
        takes.push_back(shortNote(*mode.make(), settle, change, mode.idles()));
    const auto median = [&](double ShortNote::*figure)
    {
        double v[3] = {takes[0].*figure, takes[1].*figure, takes[2].*figure};
        std::sort(std::begin(v), std::end(v));
        return v[1];
    };
    // Judged by the slowest take's speed.
    return {median(&ShortNote::peakDb), median(&ShortNote::soundsSeconds),
            median(&ShortNote::onsetSeconds),
            std::min({takes[0].speed, takes[1].speed, takes[2].speed})};
}

// The short note sent with the change against the same note alone on the chosen preset.
void shortNoteWithAProgramChange(const std::vector<Mode>& modes)
{
    for (const Mode& mode : modes)
    {
        // The bass line's short release shows where the note ends.
        const ShortNote alone = medianTake(mode, kBefore, nullptr);
        const ShortNote withChange = medianTake(mode, kChosen, &kBefore);
        // However late the load lands, the note waits for it and then sounds as it was played.
        std::printf("%s (%.0fx real time): a 49 ms note alone peaks at %.1f dB and sounds %.0f ms; "
                    "sent with the program change, from %.0f ms on, %.1f dB and %.0f ms (median "
                    "takes)\n",
                    mode.name.c_str(), withChange.speed, alone.peakDb, alone.soundsSeconds * 1000.0,
                    withChange.onsetSeconds * 1000.0, withChange.peakDb,
                    withChange.soundsSeconds * 1000.0);
        EXPECT_NEAR(withChange.peakDb, alone.peakDb, 3.0) << mode.name;
        EXPECT_NEAR(withChange.soundsSeconds, alone.soundsSeconds, 0.010) << mode.name;
    }
}

// The audio thread's file opens, allocations and waits inside its blocks while a program change
// is taken.
struct AudioThreadWork
{
    int64_t opens = 0;
    int64_t allocations = 0;
    int64_t waits = 0;
};

// One block, its work on the audio thread added to `work` (the host's own sleep between blocks
// is no wait of the plug-in's).
void countedBlock(Player& p, std::vector<float>& x, AudioThreadWork& work)
{
    const filecalls::OpenCounter opens;
    const AllocationCounter allocations;
    const threadwaits::WaitCounter waits;
    p.block(x);
    work.opens += opens.opens();
    work.allocations += allocations.allocations();
    work.waits += waits.waits();
}

// Blocks paced by the wall clock as an audio device paces them, with no idle step.
void playPaced(Player& p, hostplayers::Pacer& pacer, std::vector<float>& x, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        pacer.block();
        p.block(x);
    }
}

// A note played for 0.8 s from the next block, then released: its onset after the block it was
// sent with, in seconds (1e9 when never heard), and its level while held.
struct Onset
{
    double seconds = 1e9;
    double levelDb = -200.0;
};

Onset pacedNote(Player& p, hostplayers::Pacer& pacer, std::vector<float>& x, int key)
{
    const std::size_t sent = x.size();
    p.note(key, 100);
    playPaced(p, pacer, x, blocksOf(0.8));
    p.note(key, 0);
    playPaced(p, pacer, x, blocksOf(0.5));
    // The note starts where it first comes within 10 dB of its held peak (what sounded before
    // it, a tail fading out with a restore, lies further below).
    const auto at = [sent](double seconds)
    { return sent + static_cast<std::size_t>(seconds * kRate); };
    const double held = heard::peak(x, at(0.6), at(0.8));
    Onset o;
    o.levelDb = heard::rmsDb(x, at(0.6), at(0.8));
    for (std::size_t i = sent; i < at(0.8) && held > 1e-3; ++i)
        if (std::fabs(x[i]) > 0.3 * held)
        {
            o.seconds = secondsBetween(sent, i);
            break;
        }
    return o;
}

// Notes sent while a host thread restores a state of no byte, which starts the instance again
// from the start-up sound and reads that sound's files: each note is sent while one of those
// reads is held up (a slow disk), so that it surely falls inside the restore however the machine
// schedules the two threads, and must be heard. The reads held up take turns: the preset's data,
// then its information.
void notesDuringAnEmptyRestore(const char* name,
                               const std::function<std::unique_ptr<Player>()>& make)
{
    auto p = make();
    std::vector<float> x;
    play(*p, x, 0.5, false);
    constexpr int kNotes = 12;
    int inside = 0, heardCount = 0;
    for (int round = 0; round < kNotes; ++round)
    {
        // The host idles now and then, as one with an editor open does, so that the plug-in's own
        // housekeeping thread stays out and the restore runs inside the host's call (a busy
        // housekeeping would take it over, after the call: the files are read all the same).
        if (round % 4 == 0) p->idle();
        const int key = 48 + round % 24;
        filecalls::slowNextOpen(round % 2 == 0 ? ".prt" : ".inf", 40);
        std::thread host([&p] { EXPECT_TRUE(p->restore({})); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!filecalls::slowOpenBegun() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        const bool begun = filecalls::slowOpenBegun();
        const std::size_t sentAt = x.size();
        p->note(key, 100);
        p->block(x);
        inside += begun && !filecalls::slowOpenEnded() ? 1 : 0;
        host.join();
        for (int b = 0; b < blocksOf(0.4); ++b) p->block(x);
        p->note(key, 0);
        p->block(x);
        // The restore fades out and resets what sounded before it: what is heard while the key
        // is held is the key.
        const auto at = [sentAt](double seconds)
        { return sentAt + static_cast<std::size_t>(seconds * kRate); };
        const double heldDb = heard::rmsDb(x, at(0.25), at(0.4));
        EXPECT_TRUE(begun) << name << ": the restore read the start-up sound's files";
        heardCount += heldDb > kSilentDb ? 1 : 0;
        if (heldDb <= kSilentDb)
            std::printf("%s: key %d, sent while the restore read its files, %.1f dBFS while held\n",
                        name, key, heldDb);
    }
    std::printf("%s: %d of %d notes sent while a state of no byte was restored were heard (%d "
                "with their whole block inside the held-up read)\n",
                name, heardCount, kNotes, inside);
    EXPECT_EQ(heardCount, kNotes) << name;
}
} // namespace

TEST(NotesAsASoundIsTaken, QuillonPlaysAChordSentAtTheStartAndRightAfterARestore)
{
    vst2test::resetHost();
    chordsAsTheSoundIsTaken(quillonPlugin());
}

TEST(NotesAsASoundIsTaken, MarlowPlaysAChordSentAtTheStartAndRightAfterARestore)
{
    chordsAsTheSoundIsTaken(marlowPlugin());
}

TEST(NotesAsASoundIsTaken, QuillonPlaysANoteSentWithAProgramChangeWithTheNewPreset)
{
    vst2test::resetHost();
    noteWithAProgramChange(quillonModes());
}

TEST(NotesAsASoundIsTaken, MarlowPlaysANoteSentWithAProgramChangeWithTheNewPreset)
{
    noteWithAProgramChange(marlowModes());
}

TEST(NotesAsASoundIsTaken, QuillonPlaysANoteReleasedWhileItWaitsAsLongAsItWasHeld)
{
    vst2test::resetHost();
    shortNoteWithAProgramChange(quillonModes());
}

TEST(NotesAsASoundIsTaken, MarlowPlaysANoteReleasedWhileItWaitsAsLongAsItWasHeld)
{
    shortNoteWithAProgramChange(marlowModes());
}

// A Marlow processor that no controller is connected to keeps its housekeeping (the process's
// worker thread), which loads its program changes: a note sent with one sounds after the load
// and the fade, a later one at once, as after a restore, and so does one sent 400 blocks after a
// change sent alone.
TEST(NotesAsASoundIsTaken, MarlowProcessorAloneTakesItsProgramChanges)
{
    hostplayers::MarlowPlayer p(false, vst3test::PluginPair::Wiring::ProcessorAlone);
    ASSERT_TRUE(p.ok());
    hostplayers::Pacer pacer;
    std::vector<float> x;
    playPaced(p, pacer, x, blocksOf(0.5));
    const std::vector<uint8_t> saved = p.state();
    ASSERT_FALSE(saved.empty());

    struct Step
    {
        const char* what;
        std::function<void()> before;
        double within;
    };
    const double bound = 0.3; // the load, the fade and the blocks the onset lies in
    const double atOnce = 0.02;
    const Step steps[] = {
        {"a note with a program change", [&] { p.selectProgram(0, 0, 3); }, bound},
        {"a note 400 blocks later", [&] { playPaced(p, pacer, x, 400); }, atOnce},
        {"a note right after a restore", [&] { EXPECT_TRUE(p.restore(saved)); }, bound},
        {"a note 400 blocks after the restore", [&] { playPaced(p, pacer, x, 400); }, atOnce},
        {"a note 400 blocks after a program change sent alone",
         [&]
         {
             p.selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
             playPaced(p, pacer, x, 400);
         },
         atOnce},
    };
    int key = 60;
    for (const Step& step : steps)
    {
        step.before();
        const Onset o = pacedNote(p, pacer, x, key++);
        std::printf("Marlow's processor alone: %s is heard from %.0f ms on, at %.1f dBFS\n",
                    step.what, o.seconds * 1000.0, o.levelDb);
        EXPECT_LE(o.seconds, step.within) << step.what;
        EXPECT_GT(o.levelDb, kSilentDb) << step.what;
    }
}

// A host that paces its blocks by the wall clock, as an audio device does, renders in real time:
// its audio thread does no file work (it allocates nothing) while the housekeeping loads the
// program change, and the note sent with the change sounds like the preset chosen.
TEST(NotesAsASoundIsTaken, APacedRenderLeavesTheProgramChangeToTheHousekeeping)
{
    vst2test::resetHost();
    // The test host's record of the plug-in's calls grows on the audio thread.
    vst2test::answers().recordCalls = false;
    const std::string chosen =
        hostplayers::programNameAt(kChosen.group, kChosen.subGroup, kChosen.program);
    const Mode modes[] = {quillonModes()[0], marlowModes()[0]};
    for (const Mode& mode : modes)
    {
        const References references(mode);
        auto p = mode.make();
        hostplayers::Pacer pacer;
        std::vector<float> x;
        // Room for every block, so that the test's own buffer never allocates.
        x.reserve(static_cast<std::size_t>(14.0 * kRate));
        p->selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
        playPaced(*p, pacer, x, blocksOf(1.0));
        p->block(x);
        p->selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
        const std::size_t noteAt = x.size();
        p->note(kKey, 100);
        std::size_t onset = x.size();
        AudioThreadWork work;
        {
            hostplayers::NameWatcher shown(*p, chosen, x.size());
            // Until the note has sounded a while, however late a busy machine lands the load.
            const auto until = [&] { return onset + static_cast<std::size_t>(0.75 * kRate); };
            for (int b = 0; b < blocksOf(10.0) && (onset == x.size() || x.size() < until()); ++b)
            {
                pacer.block();
                countedBlock(*p, x, work);
                shown.rendered(x.size());
                onset = onsetAfter(x, noteAt);
            }
            ASSERT_GT(shown.shownAt(), 0u) << mode.name << ": the host shows the preset chosen";
            EXPECT_LE(onset,
                      shown.shownAt() + static_cast<std::size_t>(kShownToOnsetSeconds * kRate))
                << mode.name;
        }
        const std::vector<double> heardSpectrum =
            spectrumFrom(x, onset + static_cast<std::size_t>(kSpectrumAfterOnset * kRate));
        const double toChosen = references.toChosen(heardSpectrum);
        const double toBefore = references.toBefore(heardSpectrum);
        std::printf("%s, paced: the note sent with the program change from %.0f ms on, %.1f dB "
                    "off the chosen preset's note, %.1f dB off the one before; %lld allocations, "
                    "%lld files opened and %lld waits on the audio thread\n",
                    mode.name.c_str(), secondsBetween(noteAt, onset) * 1000.0, toChosen, toBefore,
                    static_cast<long long>(work.allocations), static_cast<long long>(work.opens),
                    static_cast<long long>(work.waits));
        EXPECT_EQ(work.allocations, 0) << mode.name;
        EXPECT_EQ(work.opens, 0) << mode.name;
        EXPECT_EQ(work.waits, 0) << mode.name;
        EXPECT_LT(toChosen, toBefore) << mode.name;
    }
    vst2test::answers().recordCalls = true;
}

// A state of no byte starts the instance again from the start-up sound; the notes the audio thread
// is sent meanwhile wait for that sound and are heard.
TEST(NotesAsASoundIsTaken, QuillonPlaysTheNotesSentWhileAnEmptyStateIsRestored)
{
    vst2test::resetHost();
    notesDuringAnEmptyRestore(
        "Quillon", [] { return std::unique_ptr<Player>(new hostplayers::QuillonPlayer(false)); });
}

TEST(NotesAsASoundIsTaken, MarlowPlaysTheNotesSentWhileAnEmptyStateIsRestored)
{
    notesDuringAnEmptyRestore(
        "Marlow", [] { return std::unique_ptr<Player>(new hostplayers::MarlowPlayer(false)); });
}

namespace
{
// The wall clock since a render began, in seconds.
class WallClock
{
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void sleepUntil(double seconds) const
    {
        std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   std::chrono::duration<double>(seconds)));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

constexpr double kBlockSeconds = hostplayers::kBlock / kRate;

// How a host that queues audio ahead of its device asks for blocks: when block `b` of the render
// may begin, in seconds of its wall clock, and how much audio it queues at most. Each is real time
// on average.
struct QueuingHost
{
    const char* name;
    std::function<double(int)> due;
    double queuedSeconds;
    // An export as fast as the machine goes first, at the same process level, and the plug-in
    // activated again 50 ms after it.
    bool afterExport = false;
};

std::vector<QueuingHost> queuingHosts()
{
    const auto grouped = [](int group, double lateSeconds)
    {
        return [group, lateSeconds](int b)
        {
            const int g = b / group;
            return g == 0 ? 0.0 : g * group * kBlockSeconds + lateSeconds;
        };
    };
    const auto primed = [](int blocksAhead)
    { return [blocksAhead](int b) { return std::max(0, b - blocksAhead) * kBlockSeconds; }; };
    const auto seconds = [](int blocks) { return blocks * kBlockSeconds; };
    return {
        {"16,384 frames back to back (four of 4096, eight of 2048), then a sleep", grouped(32, 0.0),
         seconds(32)},
        {"a device primed with four periods of 8192 frames", primed(64), seconds(64)},
        {"a second rendered ahead as playback starts", primed(94), seconds(94)},
        {"8192-frame periods in 512-frame blocks, woken 12 ms late", grouped(16, 0.012),
         seconds(16) + 0.012},
        {"paced right after an unthrottled export, activated again 50 ms later", primed(0), 0.0,
         true},
    };
}

// A program change and a note with the first block of the host's pattern, 2.5 s of it (the note
// starts after the audio queued ahead); `x` gets the blocks, from the note on.
// (The render goes on until the note has been heard long enough to tell, however late the load
// lands on a busy machine; 20 s at the most.) `shownAt` is where the host first showed the chosen
// preset's name, 0 when it never did.
AudioThreadWork changeWithAQueuingHost(Player& p, const QueuingHost& host, std::vector<float>& x,
                                       const std::string& chosen, std::size_t& shownAt)
{
    const std::size_t noteAt = x.size();
    p.selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
    p.note(kKey, 100);
    hostplayers::NameWatcher shown(p, chosen, x.size());
    const WallClock clock;
    AudioThreadWork work;
    const auto heardEnough = [&]
    {
        const std::size_t onset = onsetAfter(x, noteAt);
        return onset < x.size() && x.size() > onset +
                                                  static_cast<std::size_t>(kSpectrumFrom * kRate) +
                                                  heard::kPitchWindow;
    };
    for (int b = 0; b < blocksOf(20.0) && (b < blocksOf(2.5) || !heardEnough()); ++b)
    {
        clock.sleepUntil(host.due(b));
        countedBlock(p, x, work);
        shown.rendered(x.size());
    }
    shownAt = shown.shownAt();
    return work;
}
} // namespace

// Hosts that queue audio ahead of their device run ahead of the wall clock in bursts, at the start
// of playback, or right after an export, yet play in real time: their audio thread opens no file,
// allocates nothing and never waits while the housekeeping loads a program change, and the note
// sent with it sounds like the preset chosen, once the load has landed: after the audio the host
// had queued, the load and the fade.
TEST(NotesAsASoundIsTaken, HostsThatQueueAheadReadNoFileOnTheirAudioThread)
{
    vst2test::resetHost();
    vst2test::answers().recordCalls = false;
    const std::string chosen =
        hostplayers::programNameAt(kChosen.group, kChosen.subGroup, kChosen.program);
    const Mode modes[] = {quillonModes()[0], marlowModes()[0]};
    for (const Mode& mode : modes)
    {
        const References references(mode);
        for (const QueuingHost& host : queuingHosts())
        {
            const std::string name = mode.name + ", " + host.name;
            auto p = mode.make();
            std::vector<float> x;
            // Room for every block, so that the test's own buffer never allocates.
            x.reserve(static_cast<std::size_t>(25.0 * kRate));
            p->selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
            hostplayers::Pacer pacer;
            playPaced(*p, pacer, x, blocksOf(0.5));
            if (host.afterExport)
            {
                for (int b = 0; b < blocksOf(3.0); ++b) p->block(x);
                p->reactivate(50);
            }
            const std::size_t noteAt = x.size();
            std::size_t shownAt = 0;
            const AudioThreadWork work = changeWithAQueuingHost(*p, host, x, chosen, shownAt);
            const std::size_t onset = onsetAfter(x, noteAt);
            ASSERT_LT(onset + static_cast<std::size_t>(kSpectrumFrom * kRate) + heard::kPitchWindow,
                      x.size())
                << name << ": the note is heard";
            const std::vector<double> heardSpectrum =
                spectrumFrom(x, onset + static_cast<std::size_t>(kSpectrumFrom * kRate));
            const double toChosen = references.toChosen(heardSpectrum);
            const double toBefore = references.toBefore(heardSpectrum);
            const double onsetSeconds = secondsBetween(noteAt, onset);
            std::printf(
                "%s: %lld files opened, %lld allocations and %lld waits on the audio "
                "thread; the note from %.0f ms on (%.0f ms queued; the host showed the "
                "preset from %.0f ms on), %.1f dB off the chosen preset's, %.1f dB off the "
                "one before\n",
                name.c_str(), static_cast<long long>(work.opens),
                static_cast<long long>(work.allocations), static_cast<long long>(work.waits),
                onsetSeconds * 1000.0, host.queuedSeconds * 1000.0,
                shownAt > 0 ? secondsBetween(noteAt, shownAt) * 1000.0 : -1.0, toChosen, toBefore);
            // Once the load has landed (the host shows its name), the fade and a block: after the
            // audio the host had queued, however long a busy machine makes the load.
            ASSERT_GT(shownAt, 0u) << name << ": the host shows the preset chosen";
            EXPECT_LE(onset, shownAt + static_cast<std::size_t>(kShownToOnsetSeconds * kRate))
                << name;
            EXPECT_EQ(work.opens, 0) << name;
            EXPECT_EQ(work.allocations, 0) << name;
            EXPECT_EQ(work.waits, 0) << name;
            EXPECT_LT(toChosen, toBefore) << name;
        }
    }
    vst2test::answers().recordCalls = true;
}

namespace
{
// A host whose device queue is filled at once as playback starts (eight blocks of 2048 frames:
// 32 of 512), then paced, with a program change and a note in the very first block; `storm`
// saves and restores the state on a host thread meanwhile. Answers the audio thread's work
// inside the blocks of every run, and `longest`, the longest block in ms (a figure of the
// machine's, printed, not judged).
AudioThreadWork blocksWithAFilledQueue(const Mode& mode, bool storm, int runs, double& longest)
{
    AudioThreadWork work;
    longest = 0.0;
    for (int run = 0; run < runs; ++run)
    {
        auto p = mode.make();
        const std::vector<uint8_t> saved = p->state();
        std::atomic<bool> stop{false};
        std::thread host;
        if (storm)
            host = std::thread(
                [&]
                {
                    while (!stop.load())
                    {
                        (void)p->state();
                        EXPECT_TRUE(p->restoreProcessing(saved));
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    }
                });
        std::vector<float> x;
        x.reserve(static_cast<std::size_t>(kRate));
        p->selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
        p->note(kKey, 100);
        const WallClock clock;
        for (int b = 0, n = 32 + blocksOf(0.25); b < n; ++b)
        {
            clock.sleepUntil(std::max(0, b - 32) * kBlockSeconds);
            const double begun = clock.seconds();
            {
                const threadwaits::WaitCounter waits;
                const filecalls::OpenCounter opens;
                p->block(x);
                work.waits += waits.waits();
                work.opens += opens.opens();
            }
            longest = std::max(longest, (clock.seconds() - begun) * 1000.0);
        }
        stop.store(true);
        if (host.joinable()) host.join();
    }
    return work;
}
} // namespace

// A render thread never waits for the housekeeping, nor for anything else: with a program change
// in the first block of a host that fills its queue at once, no block sleeps, yields, locks or
// waits on a condition, nor opens a file, also while another host thread saves and restores the
// state. Counted, not timed: a busy machine stops any thread now and then.
TEST(NotesAsASoundIsTaken, NoBlockWaitsWhenAHostFillsItsQueueWithAProgramChange)
{
    vst2test::resetHost();
    // The test host's record of the plug-in's calls takes a lock of its own.
    vst2test::answers().recordCalls = false;
    const Mode modes[] = {quillonModes()[0], marlowModes()[0]};
    for (const Mode& mode : modes)
        for (const bool storm : {false, true})
        {
            double longest = 0.0;
            const AudioThreadWork work = blocksWithAFilledQueue(mode, storm, 30, longest);
            std::printf("%s%s: 30 runs' blocks made %lld waits and opened %lld files (the "
                        "longest took %.1f ms)\n",
                        mode.name.c_str(), storm ? ", a host thread saving and restoring" : "",
                        static_cast<long long>(work.waits), static_cast<long long>(work.opens),
                        longest);
            EXPECT_EQ(work.waits, 0) << mode.name << (storm ? ", storm" : "");
            EXPECT_EQ(work.opens, 0) << mode.name << (storm ? ", storm" : "");
        }
    vst2test::answers().recordCalls = true;
}

// A load whose files take a second to read is waited for: the key pressed with the program
// change sounds once it has landed, with the preset chosen, and is held as long as the key is,
// never cut by the load it waited for.
TEST(NotesAsASoundIsTaken, AKeyHeldThroughASlowLoadSoundsWithTheNewPreset)
{
    vst2test::resetHost();
    const std::string chosen =
        hostplayers::programNameAt(kChosen.group, kChosen.subGroup, kChosen.program);
    const Mode modes[] = {quillonModes()[0], marlowModes()[0]};
    for (const Mode& mode : modes)
    {
        const References references(mode);
        auto p = mode.make();
        hostplayers::Pacer pacer;
        std::vector<float> x;
        p->selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
        playPaced(*p, pacer, x, blocksOf(0.8));
        filecalls::slowNextOpen(".prt", 1000);
        p->selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
        const std::size_t noteAt = x.size();
        p->note(kKey, 100);
        // Where the held-up read had ended, and where the host first showed the preset chosen,
        // as the blocks go on.
        std::size_t readAt = 0, shownAt = 0;
        {
            hostplayers::NameWatcher shown(*p, chosen, x.size());
            const auto play = [&](double seconds)
            {
                for (int b = 0; b < blocksOf(seconds); ++b)
                {
                    pacer.block();
                    p->block(x);
                    shown.rendered(x.size());
                    if (readAt == 0 && filecalls::slowOpenEnded()) readAt = x.size();
                }
            };
            play(2.0);
            p->note(kKey, 0);
            play(0.3);
            // However late a busy machine lands the load, the key is heard a while.
            for (int b = 0;
                 b < blocksOf(10.0) &&
                 x.size() < onsetAfter(x, noteAt) + static_cast<std::size_t>(1.1 * kRate);
                 ++b)
                play(kBlockSeconds);
            shownAt = shown.shownAt();
        }
        ASSERT_TRUE(filecalls::slowOpenEnded()) << mode.name << ": the load read its files";
        const std::size_t onset = onsetAfter(x, noteAt);
        const double onsetSeconds = secondsBetween(noteAt, onset);
        const auto at = [noteAt](double s) { return noteAt + static_cast<std::size_t>(s * kRate); };
        const double heldDb = heard::rmsDb(x, at(1.8), at(2.0));
        ASSERT_LT(onset + static_cast<std::size_t>(0.35 * kRate) + heard::kPitchWindow, x.size())
            << mode.name << ": the key is heard";
        // Read as the references are, a third of a second into the note.
        const std::vector<double> heardSpectrum =
            spectrumFrom(x, onset + static_cast<std::size_t>(0.33 * kRate));
        const double toChosen = references.toChosen(heardSpectrum);
        const double toBefore = references.toBefore(heardSpectrum);
        std::printf("%s, a load held up a second: the key sounds from %.0f ms on, %.1f dB off the "
                    "chosen preset's note, %.1f dB off the one before, %.1f dBFS at the end of "
                    "its 2 s\n",
                    mode.name.c_str(), onsetSeconds * 1000.0, toChosen, toBefore, heldDb);
        // The key waits for the load, which cannot land before its read ends (found a block
        // late at the most), and starts once the host shows the preset.
        ASSERT_GT(readAt, 0u);
        EXPECT_GE(onset + hostplayers::kBlock, readAt)
            << mode.name << ": the key waits for the load";
        ASSERT_GT(shownAt, 0u) << mode.name << ": the host shows the preset chosen";
        EXPECT_LE(onset, shownAt + static_cast<std::size_t>(kShownToOnsetSeconds * kRate))
            << mode.name;
        EXPECT_LT(toChosen, toBefore) << mode.name << ": with the preset chosen";
        EXPECT_GT(heldDb, kSilentDb) << mode.name << ": never cut while held";
    }
}

// A state that Quillon is given from inside a block (a host that restores from its answer to the
// time request) is handed over and taken by the housekeeping later: the keys sent meanwhile wait
// for it and sound with the restored sound, not with the old one cut short by the restore.
TEST(NotesAsASoundIsTaken, QuillonPlaysTheKeysSentWhileARestoreIsHandedOver)
{
    vst2test::resetHost();
    const References references(quillonModes()[0]);
    hostplayers::QuillonPlayer p(vst2::IntPtr{2});
    hostplayers::Pacer pacer;
    std::vector<float> x;
    p.selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
    playPaced(p, pacer, x, blocksOf(0.8));
    std::vector<uint8_t> state = p.state();
    ASSERT_FALSE(state.empty());
    p.selectProgram(kBefore.group, kBefore.subGroup, kBefore.program);
    playPaced(p, pacer, x, blocksOf(0.8));

    std::atomic<int> handedOver{0};
    vst2test::answers().duringTimeRequest = [&](vst2::AEffect* fx)
    {
        if (handedOver.load() != 0) return;
        handedOver.store(fx->dispatcher(fx, vst2::effSetChunk, 0,
                                        static_cast<vst2::IntPtr>(state.size()), state.data(),
                                        0.0f) == 1
                             ? 1
                             : -1);
    };
    pacer.block();
    p.block(x);
    vst2test::answers().duringTimeRequest = nullptr;
    ASSERT_EQ(handedOver.load(), 1) << "the restore was handed over";
    const std::size_t noteAt = x.size();
    p.note(kKey, 100);
    playPaced(p, pacer, x, blocksOf(1.2));
    p.note(kKey, 0);
    playPaced(p, pacer, x, blocksOf(0.3));
    const auto at = [noteAt](double s) { return noteAt + static_cast<std::size_t>(s * kRate); };
    const double heldDb = heard::rmsDb(x, at(1.0), at(1.2));
    const std::vector<double> heardSpectrum = spectrumFrom(x, at(kSpectrumFrom + 0.3));
    const double toChosen = references.toChosen(heardSpectrum);
    const double toBefore = references.toBefore(heardSpectrum);
    std::printf("Quillon, a restore handed over: the key sent after it %.1f dBFS while held, "
                "%.1f dB off the restored preset's note, %.1f dB off the one before\n",
                heldDb, toChosen, toBefore);
    EXPECT_GT(heldDb, kSilentDb) << "the key is not cut by the restore";
    EXPECT_LT(toChosen, toBefore) << "the key sounds with the restored sound";
}

namespace
{
// Threads that keep cores busy while they live, as other programs on a musician's machine do.
class BusyMachine
{
public:
    explicit BusyMachine(int threads)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back(
                [this]
                {
                    volatile uint64_t n = 0;
                    while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
                });
    }
    ~BusyMachine()
    {
        stop_.store(true);
        for (std::thread& t : threads_) t.join();
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// How a host asks for blocks in the walk below.
enum class Asks
{
    Paced,       // one block a period, as a device asks
    QueuedAhead, // a second of audio at once as playback starts, then paced
    Unthrottled, // as fast as it goes at the real-time level
    Offline,     // an export
};

struct HostKind
{
    const char* name;
    Asks asks;
    bool processorAlone = false;
};

// What a musician hears of a note sent with a program change in the instance's very first block.
struct FirstBlockChange
{
    double onsetSeconds = 1e9;
    std::vector<double> spectrum;
    double heldDb = -600.0;
    double tailDb = -600.0; // 2 s after the release
    int64_t opens = 0;      // on the audio thread
    int64_t waits = 0;
    std::size_t shownAt = 0; // where the host first showed the preset chosen (0: never)
};

// The blocks a host that queues a second ahead at the start renders at once.
constexpr int kQueuedAheadBlocks = 94;

// `chosen` is the name the host shows once the change is in place ("" for none to watch).
FirstBlockChange changeInTheFirstBlock(Player& p, Asks asks, bool change = true,
                                       const std::string& chosen = "")
{
    FirstBlockChange heard;
    std::vector<float> x;
    x.reserve(static_cast<std::size_t>(21.0 * kRate));
    if (change) p.selectProgram(kChosen.group, kChosen.subGroup, kChosen.program);
    p.note(kKey, 100);
    std::unique_ptr<hostplayers::NameWatcher> shown;
    if (!chosen.empty()) shown = std::make_unique<hostplayers::NameWatcher>(p, chosen, 0);
    const WallClock clock;
    AudioThreadWork work;
    const auto due = [asks](int b)
    {
        if (asks == Asks::Unthrottled || asks == Asks::Offline) return 0.0;
        return std::max(0, b - (asks == Asks::QueuedAhead ? kQueuedAheadBlocks : 0)) *
               kBlockSeconds;
    };
    // Held 0.8 s; a note that waits for a load that lands later (a render as fast as the
    // machine goes leaves it to the housekeeping) sounds as long from its onset: heard until 3 s
    // after it rises, 20 s of audio at the most.
    const int held = blocksOf(0.8);
    std::size_t heardAt = 0;
    for (int b = 0; b < blocksOf(20.0); ++b)
    {
        if (b == held) p.note(kKey, 0);
        clock.sleepUntil(due(b));
        countedBlock(p, x, work);
        if (shown) shown->rendered(x.size());
        for (std::size_t i = x.size() - hostplayers::kBlock; heardAt == 0 && i < x.size(); ++i)
            if (std::fabs(x[i]) > 1e-3f) heardAt = i;
        if (b >= held && heardAt != 0 &&
            x.size() >= heardAt + static_cast<std::size_t>(3.2 * kRate))
            break;
    }
    heard.opens = work.opens;
    heard.waits = work.waits;
    if (shown) heard.shownAt = shown->shownAt();
    const std::size_t onset = onsetAfter(x, 0);
    const auto at = [onset](double s) { return onset + static_cast<std::size_t>(s * kRate); };
    heard.onsetSeconds = secondsBetween(0, onset);
    if (at(0.33) + heard::kPitchWindow < x.size()) heard.spectrum = spectrumFrom(x, at(0.33));
    if (at(3.0) <= x.size())
    {
        heard.heldDb = heard::rmsDb(x, at(0.6), at(0.8));
        heard.tailDb = heard::rmsDb(x, at(2.8), at(3.0));
    }
    return heard;
}
} // namespace

// A program change played as every kind of host plays it, from the instance's very first block, on
// a machine kept busy by other work: the note sent with it sounds with the preset chosen and
// starts within its fade and the load (at once offline, after the audio queued ahead where a host
// queues it), dies away after its release, and no real-time audio thread opens a file or waits.
TEST(NotesAsASoundIsTaken, EveryHostPlaysAChangeFromTheFirstBlockOnABusyMachine)
{
    vst2test::resetHost();
    // The test host's record of the plug-in's calls takes a lock of its own.
    vst2test::answers().recordCalls = false;
    const std::string chosen =
        hostplayers::programNameAt(kChosen.group, kChosen.subGroup, kChosen.program);
    const References quillon(quillonModes()[0]);
    const References marlow(marlowModes()[0]);
    // The start-up sound, which a new instance plays before the change.
    const std::vector<double> startUp =
        changeInTheFirstBlock(*quillonModes()[1].make(), Asks::Offline, false).spectrum;
    ASSERT_FALSE(startUp.empty());
    const HostKind kinds[] = {{"paced", Asks::Paced},
                              {"a second queued ahead at the start", Asks::QueuedAhead},
                              {"unthrottled at the real-time level", Asks::Unthrottled},
                              {"offline", Asks::Offline},
                              {"its processor alone, paced", Asks::Paced, true}};
    const BusyMachine busy(2);
    for (const HostKind& kind : kinds)
        for (const bool inMarlow : {false, true})
        {
            if (kind.processorAlone && !inMarlow) continue;
            const bool offline = kind.asks == Asks::Offline;
            std::unique_ptr<Player> p;
            if (inMarlow)
                p = std::make_unique<hostplayers::MarlowPlayer>(
                    offline, kind.processorAlone ? vst3test::PluginPair::Wiring::ProcessorAlone
                                                 : vst3test::PluginPair::Wiring::Pair);
            else
                p = std::make_unique<hostplayers::QuillonPlayer>(
                    offline ? vst2::kVstProcessLevelOffline : vst2::IntPtr{2});
            const std::string name = std::string(inMarlow ? "Marlow, " : "Quillon, ") + kind.name;
            // A processor alone has no controller to show a name.
            const bool watched = !offline && !kind.processorAlone;
            const FirstBlockChange heard =
                changeInTheFirstBlock(*p, kind.asks, true, watched ? chosen : "");
            const References& references = inMarlow ? marlow : quillon;
            ASSERT_FALSE(heard.spectrum.empty()) << name << ": the note is heard";
            const double toChosen = references.toChosen(heard.spectrum);
            const double toBefore =
                heard::octaveLevelChangeDb(startUp, heard.spectrum, heard::kPitchWindow, kRate);
            std::printf("%s, busy machine: the note from %.0f ms on, %.1f dB off the chosen "
                        "preset's, %.1f dB off the start-up sound's; %.1f dBFS held, %.1f dBFS 2 s "
                        "after its release; %lld files opened and %lld waits on the audio "
                        "thread\n",
                        name.c_str(), heard.onsetSeconds * 1000.0, toChosen, toBefore, heard.heldDb,
                        heard.tailDb, static_cast<long long>(heard.opens),
                        static_cast<long long>(heard.waits));
            EXPECT_LT(toChosen, toBefore) << name << ": with the preset chosen";
            EXPECT_GT(heard.heldDb, kSilentDb) << name << ": heard as long as it was held";
            EXPECT_LT(heard.tailDb, heard.heldDb - 50.0) << name << ": dies away";
            // Offline the change is in place with its block; in real time the note starts once
            // the housekeeping's load has landed (the host shows the name), after the audio a
            // host queued ahead and however late a busy machine makes the load.
            if (offline)
            {
                EXPECT_LE(heard.onsetSeconds, kPromptOnsetSeconds) << name;
            }
            else if (watched)
            {
                ASSERT_GT(heard.shownAt, 0u) << name << ": the host shows the preset chosen";
                EXPECT_LE(heard.onsetSeconds,
                          secondsBetween(0, heard.shownAt) + kShownToOnsetSeconds)
                    << name;
            }
            if (!offline)
            {
                EXPECT_EQ(heard.opens, 0) << name;
                EXPECT_EQ(heard.waits, 0) << name;
            }
        }
    vst2test::answers().recordCalls = true;
}
