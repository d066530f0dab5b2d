// The notes a host sends while a plug-in takes a new sound are heard, with that sound, through
// both built plug-ins, in real time and offline (an export):
// - a 16-note chord in a new instance's very first block, as a render that starts at once;
// - the same chord in the block right after the host restores the instance's own state, as a
//   headless export that opens a project, restores each plug-in and renders at once;
// each at the level of the same chord sent a second into a new instance (within 3 dB over the
// chord's first two seconds);
// - a note in the same block as a MIDI program change, which sounds like the preset the change
//   chose (by the octave bands a listener hears), not like the one before it, and not silent.
#include "support/FrequencyAnalysis.h"
#include "support/HeardSound.h"
#include "support/HostPlayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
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
// change however late the real-time housekeeping loads it.
constexpr double kSpectrumFrom = 0.4;

// Chooses a place, lets it settle (in real time with the host's idle steps), then plays the note
// with the block that carries `change` (or with a block of its own) and answers its spectrum and
// level.
struct HeardNote
{
    std::vector<double> spectrum;
    double levelDb = 0.0;
};

HeardNote noteAfter(Player& p, const Place& settle, const Place* change, bool realTime)
{
    std::vector<float> x;
    p.selectProgram(settle.group, settle.subGroup, settle.program);
    play(p, x, 1.0, realTime);
    if (change != nullptr) p.selectProgram(change->group, change->subGroup, change->program);
    const std::size_t noteAt = x.size();
    p.note(kKey, 100);
    play(p, x, kSpectrumFrom + 1.0, realTime);
    const auto from = noteAt + static_cast<std::size_t>(kSpectrumFrom * kRate);
    const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(from),
                                  x.begin() +
                                      static_cast<std::ptrdiff_t>(from + heard::kPitchWindow));
    return {spectrum::amplitude(part, heard::kPitchWindow),
            heard::rmsDb(x, from, from + heard::kPitchWindow)};
}

void noteWithAProgramChange(const Plugin& plugin)
{
    for (const bool offline : {false, true})
    {
        const bool realTime = !offline;
        const std::string mode = std::string(plugin.name) + (offline ? ", offline" : ", real time");
        const HeardNote before = noteAfter(*plugin.make(offline), kBefore, nullptr, realTime);
        const HeardNote chosen = noteAfter(*plugin.make(offline), kChosen, nullptr, realTime);
        const HeardNote withChange = noteAfter(*plugin.make(offline), kBefore, &kChosen, realTime);

        const double toChosen = heard::octaveLevelChangeDb(chosen.spectrum, withChange.spectrum,
                                                           heard::kPitchWindow, kRate);
        const double toBefore = heard::octaveLevelChangeDb(before.spectrum, withChange.spectrum,
                                                           heard::kPitchWindow, kRate);
        std::printf("%s: the note sent with the program change %.1f dB, %.1f dB off the chosen "
                    "preset's note, %.1f dB off the one before\n",
                    mode.c_str(), withChange.levelDb, toChosen, toBefore);
        ASSERT_GT(withChange.levelDb, kSilentDb) << mode << ": the note is heard";
        EXPECT_LT(toChosen, toBefore) << mode << ": the note sounds like the preset chosen";
    }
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
    noteWithAProgramChange(quillonPlugin());
}

TEST(NotesAsASoundIsTaken, MarlowPlaysANoteSentWithAProgramChangeWithTheNewPreset)
{
    noteWithAProgramChange(marlowPlugin());
}
