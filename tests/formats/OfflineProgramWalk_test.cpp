// A program-change walk rendered as a host exports a song: offline, as fast as the machine goes,
// with no idle call and no pause; the same as fast as it goes without saying it is offline
// (Quillon at process level 0, as Ardour exports it, or 2; Marlow at kRealtime); and paced by the
// wall clock as an audio device asks for blocks, with no idle call. Every two seconds
// the host sends bank select and program change with a block, the first with the instance's
// first block, and 0.3 s later a note, held for a second. Each note must sound like the preset
// its place holds, as the same walk played in real time (with the host's idle steps beside the
// audio) does, through both built plug-ins: Quillon.so told by the host's process level,
// Marlow.vst3 by the block's process mode.
//
// Where the change is loaded before its note comes, the note starts at once: offline, where the
// rendering thread loads it with its block, and paced, where the housekeeping, woken by the block
// that brings the change, has the 0.3 s of the wall clock before the note (it takes 60 to 120 ms).
// A render as fast as it goes without saying so leaves its changes to the housekeeping until it
// is far enough ahead of the clock, after a pause of the host, and while the housekeeping holds
// its lock; the keys sent meanwhile wait for the load however long it takes, which then depends on
// how the machine's threads fall and how fast it renders. So such a note is judged by its sound
// from where it starts, and one that waits past its step is counted, not judged.
//
// A note's sound is its amplitude spectrum; an offline note sounds like the chosen preset when,
// of all the real-time walk's notes, it lies nearest that step's note by the octave bands a
// listener hears (heard::octaveLevelChangeDb).
//
// The test walks a few clearly different presets in a shuffled order. TS_PROGRAM_WALK=all walks
// every place that holds a preset instead (found first, in real time), shuffled, and prints the
// figures without judging them (near-identical presets are told apart by chance).
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"
#include "support/PristineChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using hostplayers::blocksOf;
using hostplayers::kBlock;
using hostplayers::kRate;
using hostplayers::Player;
constexpr int kKey = 60;
constexpr double kStepSeconds = 2.0;
constexpr double kNoteAfter = 0.3;
constexpr double kNoteHeld = 1.0;
constexpr double kSpectrumFrom = 0.05; // after the note's start
constexpr double kSilentDb = -70.0;
// A note sent 0.3 s after its program change finds the new sound in place and starts at once.
constexpr double kPromptOnsetSeconds = 0.1;
// The note's onset: the first sample above this.
constexpr float kOnsetLevel = 1e-3f;

struct Place
{
    int group = 0, subGroup = 0, program = 0;
};

std::vector<double> spectrumOf(const std::vector<float>& x, std::size_t noteAt)
{
    const auto from = noteAt + static_cast<std::size_t>(kSpectrumFrom * kRate);
    const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(from),
                                  x.begin() + static_cast<std::ptrdiff_t>(from) +
                                      static_cast<std::ptrdiff_t>(heard::kPitchWindow));
    return spectrum::amplitude(part, heard::kPitchWindow);
}

// Real time: the change with a block, then idle steps between stretches of audio until the new
// sound has faded in; answers the name the host shows.
std::string chooseInRealTime(Player& p, const Place& place)
{
    std::vector<float> ignored;
    p.selectProgram(place.group, place.subGroup, place.program);
    p.block(ignored);
    for (int i = 0; i < 5; ++i)
    {
        p.idle();
        for (int b = 0; b < blocksOf(0.09); ++b) p.block(ignored);
    }
    p.idle();
    return p.programName();
}

// Every place that holds a preset, found in real time (a place without one leaves the name).
std::vector<Place> everyPlace(Player& p)
{
    std::vector<Place> places;
    std::set<std::string> seen;
    auto holds = [&](int group, int subGroup, int program)
    {
        Place place{group, subGroup, program};
        const std::string name = chooseInRealTime(p, place);
        if (name == "-" || !seen.insert(name).second) return false;
        places.push_back(place);
        return true;
    };
    hostplayers::walkPlaces(holds);
    return places;
}

// What a walk played: each step's note, as a spectrum, whether it was silent, and the name the
// host showed after the step. A note that starts late (it waited for its program change) is heard
// from its onset; one that starts too late to be heard whole within its step is marked.
struct Walked
{
    std::vector<std::vector<double>> spectra;
    std::vector<bool> silent;
    std::vector<bool> pastItsStep;
    // From the block a note was sent with to the first sample of it (1e9 when never heard).
    std::vector<double> onsetSeconds;
    std::vector<std::string> shown;
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
};

// The note of `walked` whose spectrum lies nearest `spectrum` by the bands a listener hears, and
// how far off it lies (notes not heard within their step have no spectrum).
std::size_t nearestNote(const Walked& walked, const std::vector<double>& spectrum, double& db)
{
    std::size_t nearest = 0;
    db = 1e9;
    for (std::size_t j = 0; j < walked.spectra.size() && !spectrum.empty(); ++j)
    {
        if (walked.spectra[j].empty()) continue;
        const double d =
            heard::octaveLevelChangeDb(walked.spectra[j], spectrum, heard::kPitchWindow, kRate);
        if (d < db)
        {
            db = d;
            nearest = j;
        }
    }
    return nearest;
}

// The walk: a step every two seconds, its note 0.3 s after the change. In real time the host
// gives the plug-in an idle step after the change and every 50 ms of audio after it until the
// note starts (a host's user-interface timer beside its audio); offline it gives none until the
// step has been heard.
// How the host gives the blocks: with its idle steps beside the audio (real time as the tests
// host it), paced by the wall clock as an audio device asks for them (no idle step: the
// housekeeping's own thread serves the plug-in), or as fast as it goes.
enum class Pace
{
    Idled,
    Paced,
    Free,
};

Walked walk(Player& p, const std::vector<Place>& places, Pace pace)
{
    Walked w;
    std::vector<float> x;
    hostplayers::Pacer pacer;
    const auto block = [&]
    {
        if (pace == Pace::Paced) pacer.block();
        p.block(x);
    };
    const int idleEvery = std::max(1, blocksOf(0.05));
    std::string shownBefore = p.programName();
    const auto start = std::chrono::steady_clock::now();
    for (const Place& place : places)
    {
        const std::size_t stepAt = x.size();
        p.selectProgram(place.group, place.subGroup, place.program);
        for (int b = 0; b < blocksOf(kNoteAfter); ++b)
        {
            block();
            if (pace == Pace::Idled && b % idleEvery == 0) p.idle();
        }
        const std::size_t noteAt = x.size();
        p.note(kKey, 100);
        for (int b = 0; b < blocksOf(kNoteHeld); ++b) block();
        p.note(kKey, 0);
        while (x.size() < stepAt + static_cast<std::size_t>(kStepSeconds * kRate)) block();
        std::size_t onsetAt = x.size();
        for (std::size_t i = noteAt; i < x.size(); ++i)
            if (std::fabs(x[i]) > kOnsetLevel)
            {
                onsetAt = i;
                break;
            }
        const double onset =
            onsetAt < x.size() ? static_cast<double>(onsetAt - noteAt) / kRate : 1e9;
        w.onsetSeconds.push_back(onset);
        const std::size_t heardAt = onset > kPromptOnsetSeconds ? onsetAt : noteAt;
        const auto from = heardAt + static_cast<std::size_t>(kSpectrumFrom * kRate);
        const bool past = from + heard::kPitchWindow > x.size();
        w.pastItsStep.push_back(past);
        w.spectra.push_back(past ? std::vector<double>() : spectrumOf(x, heardAt));
        w.silent.push_back(
            past || heard::rmsDb(x, from,
                                 std::min(x.size(), from + static_cast<std::size_t>(0.5 * kRate))) <
                        kSilentDb);
        // The host shows the name once the plug-in's idle has told it (a paced host with no idle
        // call hears of it from the housekeeping's own thread). The housekeeping's thread may be
        // telling it just as the host's idle step runs, which then finds nothing left to tell:
        // the host looks again until the name moves on from the step before's (every place of
        // the walk holds another preset), for a while far beyond any idle step.
        if (pace != Pace::Paced) p.idle();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (p.programName() == shownBefore && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (pace != Pace::Paced) p.idle();
        }
        shownBefore = p.programName();
        w.shown.push_back(shownBefore);
    }
    w.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    w.audioSeconds = static_cast<double>(x.size()) / kRate;
    return w;
}

bool wholeWalk()
{
    const char* v = std::getenv("TS_PROGRAM_WALK");
    return v != nullptr && std::string(v) == "all";
}

// How a host renders the walk with no idle step: offline, as fast as it goes without saying so, or
// paced by the wall clock.
struct FastMode
{
    const char* name;
    std::function<std::unique_ptr<Player>()> make;
    bool offline = false;
    bool paced = false;
    // Whether each change is loaded before its note comes, so that the note starts at once.
    bool prompt() const { return offline || paced; }
};

// The same walk in real time and, each in an instance of its own, as fast as it goes: each fast
// note must lie nearest the real-time note of its own step (by the octave bands a listener
// hears) and, where its change is loaded before it comes, start within 100 ms of audio; the host
// must show the same name after each step. A note of a render as fast as it goes without saying
// so may wait for the housekeeping: it is heard from where it starts, and one that waits past
// its step is counted.
void walkFast(const char* plugin, const std::function<std::unique_ptr<Player>()>& makeRealTime,
              const std::vector<FastMode>& modes)
{
    std::vector<Place> places;
    if (wholeWalk())
    {
        auto finder = makeRealTime();
        places = everyPlace(*finder);
    }
    else
    {
        // A bass line, a brass pad, a plucked bass, a slow pad and a fretless lead.
        places = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {4, 4, 0}, {0, 0, 1}};
    }
    std::mt19937 random(89);
    std::shuffle(places.begin(), places.end(), random);

    Walked realTime;
    {
        auto player = makeRealTime();
        realTime = walk(*player, places, Pace::Idled);
    }
    std::set<std::string> names(realTime.shown.begin(), realTime.shown.end());
    if (!wholeWalk())
    {
        ASSERT_EQ(names.size(), places.size()) << "the walk's places must hold different presets";
    }
    ASSERT_EQ(names.count("-"), 0u);

    for (const FastMode& mode : modes)
    {
        Walked fast;
        {
            auto player = mode.make();
            fast = walk(*player, places, mode.paced ? Pace::Paced : Pace::Free);
        }
        int right = 0, silent = 0, named = 0, realTimeSilent = 0, late = 0, past = 0;
        double latest = 0.0;
        const double speed = fast.audioSeconds / std::max(fast.wallSeconds, 1e-6);
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            double nearestDb = 0.0;
            const std::size_t nearest = nearestNote(realTime, fast.spectra[i], nearestDb);
            const bool sounds = !fast.silent[i] && realTime.shown[nearest] == realTime.shown[i];
            right += sounds ? 1 : 0;
            silent += fast.silent[i] && !fast.pastItsStep[i] ? 1 : 0;
            past += fast.pastItsStep[i] ? 1 : 0;
            realTimeSilent += realTime.silent[i] ? 1 : 0;
            named += fast.shown[i] == realTime.shown[i] ? 1 : 0;
            late += fast.onsetSeconds[i] > kPromptOnsetSeconds ? 1 : 0;
            latest = std::max(latest, fast.onsetSeconds[i]);
            if (wholeWalk()) continue;
            // The host shows the name the housekeeping told it, however fast it rendered.
            EXPECT_EQ(fast.shown[i], realTime.shown[i]) << mode.name;
            // A note that waited past its step for the housekeeping is not heard there.
            if (!mode.prompt() && fast.pastItsStep[i]) continue;
            EXPECT_TRUE(sounds) << mode.name << ": the note after choosing " << realTime.shown[i]
                                << " sounds like "
                                << (fast.silent[i] ? "nothing" : realTime.shown[nearest]) << " ("
                                << nearestDb << " dB off)";
            if (!mode.prompt()) continue;
            EXPECT_LE(fast.onsetSeconds[i], kPromptOnsetSeconds)
                << mode.name << ": the note after choosing " << realTime.shown[i] << " starts late";
        }
        std::printf("%s, %zu presets: %d/%zu notes sound like the chosen preset as in real "
                    "time, %d silent (real time %d), %d %s (the latest from %.0f ms on), %d past "
                    "their step, %d/%zu names right; %.1f s of audio in %.2f s (%.0fx; real time "
                    "took %.1f s)\n",
                    mode.name, places.size(), right, places.size(), silent, realTimeSilent, late,
                    mode.prompt() ? "late" : "waited for the housekeeping",
                    std::min(latest, 99.0) * 1000.0, past, named, places.size(), fast.audioSeconds,
                    fast.wallSeconds, speed, realTime.wallSeconds);
    }
    if (wholeWalk())
    {
        // How far the judge itself goes: a second real-time walk judged against the first.
        auto player = makeRealTime();
        const Walked again = walk(*player, places, Pace::Idled);
        int alike = 0;
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            double nearestDb = 0.0;
            const std::size_t nearest = nearestNote(realTime, again.spectra[i], nearestDb);
            alike += realTime.shown[nearest] == realTime.shown[i] ? 1 : 0;
        }
        std::printf("%s: a second real-time walk, judged alike: %d/%zu\n", plugin, alike,
                    places.size());
    }
}

std::unique_ptr<Player> quillonAt(vst2::IntPtr level)
{
    return std::make_unique<hostplayers::QuillonPlayer>(level);
}

std::unique_ptr<Player> marlowPlayer(bool offline)
{
    auto m = std::make_unique<hostplayers::MarlowPlayer>(offline);
    EXPECT_TRUE(m->ok());
    return m;
}

// An offline walk's samples, as a hash, rendered in a child whose libraries are pristine.
struct Rendered
{
    uint64_t hash = 1469598103934665603ull;
    uint64_t frames = 0;
    double peak = 0.0;
};

// The walk offline, as fast as it goes or with the host pausing between blocks (a few
// milliseconds every ten blocks, and 0.6 s, long enough for the plug-in to take the blocks as
// stopped, after each program change): where no deadline waits, the wall clock plays no part.
Rendered offlineWalk(Player& p, const std::vector<Place>& places, bool pausing)
{
    Rendered r;
    std::vector<float> x;
    auto block = [&](int b)
    {
        p.block(x);
        if (pausing && b % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    };
    for (const Place& place : places)
    {
        const std::size_t stepAt = x.size();
        p.selectProgram(place.group, place.subGroup, place.program);
        block(0);
        if (pausing) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        for (int b = 1; b < blocksOf(kNoteAfter); ++b) block(b);
        p.note(kKey, 100);
        for (int b = 0; b < blocksOf(kNoteHeld); ++b) block(b);
        p.note(kKey, 0);
        for (int b = 0; x.size() < stepAt + static_cast<std::size_t>(kStepSeconds * kRate); ++b)
            block(b);
    }
    for (float v : x)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        r.hash = (r.hash ^ bits) * 1099511628211ull;
        r.peak = std::max(r.peak, static_cast<double>(std::fabs(v)));
    }
    r.frames = x.size();
    return r;
}

template <class Make>
void sameAtAnySpeed(const char* plugin, Make make)
{
    const std::vector<Place> places = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    Rendered fast, paused;
    ASSERT_TRUE(pristine::inChild(fast, [&] { return offlineWalk(*make(), places, false); }));
    ASSERT_TRUE(pristine::inChild(paused, [&] { return offlineWalk(*make(), places, true); }));
    std::printf("%s: an offline walk of %llu frames, peak %.3f, as fast as it goes and with the "
                "host pausing: %s\n",
                plugin, static_cast<unsigned long long>(fast.frames), fast.peak,
                fast.hash == paused.hash ? "the same samples" : "different samples");
    ASSERT_GT(fast.peak, 0.01) << plugin;
    EXPECT_EQ(fast.frames, paused.frames) << plugin;
    EXPECT_EQ(fast.hash, paused.hash) << plugin << ": the render hangs on the host's speed";
}
} // namespace

TEST(OfflineProgramWalk, QuillonPlaysEveryNoteWithThePresetItChose)
{
    vst2test::resetHost();
    walkFast("Quillon", [] { return quillonAt(2); },
             {{"Quillon, offline", [] { return quillonAt(vst2::kVstProcessLevelOffline); }, true},
              {"Quillon, unthrottled at process level 0", [] { return quillonAt(0); }},
              {"Quillon, unthrottled at process level 2", [] { return quillonAt(2); }},
              {"Quillon, paced", [] { return quillonAt(2); }, false, true}});
}

TEST(OfflineProgramWalk, MarlowPlaysEveryNoteWithThePresetItChose)
{
    walkFast("Marlow", [] { return marlowPlayer(false); },
             {{"Marlow, offline", [] { return marlowPlayer(true); }, true},
              {"Marlow, unthrottled at kRealtime", [] { return marlowPlayer(false); }},
              {"Marlow, paced", [] { return marlowPlayer(false); }, false, true}});
}

TEST(OfflineProgramWalk, QuillonRendersTheSameSamplesAtAnySpeed)
{
    vst2test::resetHost();
    sameAtAnySpeed("Quillon", [] { return quillonAt(vst2::kVstProcessLevelOffline); });
}

TEST(OfflineProgramWalk, MarlowRendersTheSameSamplesAtAnySpeed)
{
    sameAtAnySpeed("Marlow", [] { return marlowPlayer(true); });
}
