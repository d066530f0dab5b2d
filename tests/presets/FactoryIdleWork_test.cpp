// The factory presets spend no work on what nobody hears. A line's sine joins the line after its
// filters, so a line that sounds only its sine sends nothing through them: such lines keep their
// filters out of the chain. An oscillator runs even where nobody hears it (its line off, or the
// line sounding only its noise), and its work grows with its pitch: such lines sit at 16'. Each
// is only allowed where it changes nothing: with the setting put back, through the synth object
// and its engine, every sample comes out the same.
#include "presets/FactoryLibrary.h"

#include "dsp/common/SharedRandomState.h"
#include "params/LineRoles.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "presets/InitMemory.h"
#include "support/FactoryLibraryFolder.h"
#include "support/SynthFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kBlock = 128;

bool isOn(const PresetMemory& m, LineRole role, int32_t line)
{
    return ParamTable::storedValue(m, LineRoles::id(role, line)) >= 0.5f;
}

// A sounding line none of whose waveforms or noise goes through the line's filters.
bool soundsOnlyItsSine(const PresetMemory& m, int32_t line)
{
    return isOn(m, LineRole::LineOn, line) && !isOn(m, LineRole::SawOn, line) &&
           !isOn(m, LineRole::PulseOn, line) && !isOn(m, LineRole::TriangleOn, line) &&
           ParamTable::storedValue(m, LineRoles::id(LineRole::NoiseLevel, line)) == 0.0f;
}

std::unique_ptr<PresetMemory> built(const FactoryPreset& preset)
{
    auto init = std::make_unique<PresetMemory>();
    std::memset(init.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*init);
    auto memory = std::make_unique<PresetMemory>();
    EXPECT_TRUE(FactoryLibrary::buildMemory(preset, *init, *memory)) << preset.name;
    return memory;
}

// Footage as stored: 8' (the init memory's and most lines') and 16'.
constexpr float kEightFeet = 0.8f;
constexpr float kSixteenFeet = 1.0f;

struct Change
{
    ParamId id;
    float value;
};

// The preset as the plug-in loads it, the given changes then made, a soft four-note chord with
// the wheel up (the wheel's reach opens every line's low-pass), held and released.
std::vector<float> play(int32_t preset, const std::vector<Change>& changes)
{
    restartSharedRandomStates();
    RecordingController controller;
    auto synth = std::make_unique<TestSynth>(true, factory_folder::path());
    synth->initialize(nullptr, &controller);
    EXPECT_EQ(synth->loadPreset(preset), 0);
    for (const Change& c : changes) synth->setParameter(c.id, c.value);
    std::vector<float> l(kBlock), r(kBlock), out;
    float* buffers[2] = {l.data(), r.data()};
    for (int32_t i = 0; i < 2000 && synth->fadeActive() != 0; ++i)
        synth->processBlock(nullptr, buffers, kBlock);
    auto midi = [&](uint8_t s, uint8_t d1, uint8_t d2)
    {
        const uint8_t bytes[3] = {s, d1, d2};
        synth->decodeMidi(bytes, 0);
    };
    auto run = [&](int32_t blocks)
    {
        for (int32_t b = 0; b < blocks; ++b)
        {
            synth->processBlock(nullptr, buffers, kBlock);
            out.insert(out.end(), l.begin(), l.end());
            out.insert(out.end(), r.begin(), r.end());
        }
    };
    midi(0xB0, 1, 127);
    for (uint8_t key : {45, 57, 64, 79}) midi(0x90, key, 40);
    run(100);
    for (uint8_t key : {45, 57, 64, 79}) midi(0x80, key, 0);
    run(30);
    return out;
}

// Plays the preset as stored and with the changes, and expects the same samples.
void expectUnheard(const FactoryPreset& preset, const std::vector<Change>& changes)
{
    SCOPED_TRACE(preset.name);
    const std::vector<float> asStored = play(preset.number, {});
    const std::vector<float> changed = play(preset.number, changes);
    ASSERT_EQ(asStored.size(), changed.size());
    float peak = 0.0f;
    for (float x : asStored) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 1e-3f) << "plays";
    EXPECT_EQ(std::memcmp(asStored.data(), changed.data(), asStored.size() * sizeof(float)), 0)
        << "the setting put back changes the sound";
}

// Plays each preset with lines that `chosen` picks (given the built preset) as stored and with
// `changesOf` each such line made, and expects the same samples; answers the presets played.
template <typename Chosen, typename ChangesOf>
int32_t expectChangesUnheard(Chosen chosen, ChangesOf changesOf)
{
    int32_t played = 0;
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        const auto memory = built(preset);
        std::vector<Change> changes;
        for (int32_t line = 0; line < 3; ++line)
            if (chosen(*memory, line))
                for (const Change& c : changesOf(line)) changes.push_back(c);
        if (changes.empty()) continue;
        ++played;
        expectUnheard(preset, changes);
    }
    return played;
}

// Calls `check` with each preset's built memory and each of its lines that `chosen` picks; answers
// the number of lines checked.
template <typename Chosen, typename Check>
int32_t checkLines(Chosen chosen, Check check)
{
    int32_t lines = 0;
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        const auto memory = built(preset);
        for (int32_t line = 0; line < 3; ++line)
        {
            if (!chosen(preset, *memory, line)) continue;
            ++lines;
            SCOPED_TRACE(std::string(preset.name) + ", line " + std::to_string(line + 1));
            check(*memory, line);
        }
    }
    return lines;
}

// A line whose oscillator nobody hears: off, or sounding none of its waveforms.
bool oscillatorUnheard(const PresetMemory& m, int32_t line)
{
    return !isOn(m, LineRole::LineOn, line) ||
           (!isOn(m, LineRole::SawOn, line) && !isOn(m, LineRole::PulseOn, line) &&
            !isOn(m, LineRole::TriangleOn, line) &&
            ParamTable::storedValue(m, LineRoles::id(LineRole::SineLevel, line)) == 0.0f);
}
} // namespace

TEST(FactoryIdleWork, ALineThatSoundsOnlyItsSineHasNoFilterInItsChain)
{
    const int32_t sineLines = checkLines([](const FactoryPreset&, const PresetMemory& m,
                                            int32_t line) { return soundsOnlyItsSine(m, line); },
                                         [](const PresetMemory& m, int32_t line)
                                         {
                                             EXPECT_FALSE(isOn(m, LineRole::LowPassOn, line));
                                             EXPECT_FALSE(isOn(m, LineRole::HighPassOn, line));
                                         });
    EXPECT_GE(sineLines, 10);
}

TEST(FactoryIdleWork, ALowPassOutOfASoundingLinesChainWouldNotBeHeard)
{
    const int32_t played = expectChangesUnheard(
        [](const PresetMemory& m, int32_t line)
        { return isOn(m, LineRole::LineOn, line) && !isOn(m, LineRole::LowPassOn, line); },
        [](int32_t line)
        {
            return std::vector<Change>{{LineRoles::id(LineRole::LowPassOn, line), 1.0f},
                                       {LineRoles::id(LineRole::HighPassOn, line), 1.0f}};
        });
    EXPECT_GE(played, 10);
}

TEST(FactoryIdleWork, ALineWhoseOscillatorNobodyHearsSitsAtSixteenFeet)
{
    const int32_t idleLines = checkLines(
        // The start-up sound's stored bytes stay as hosts have kept them in their projects.
        [](const FactoryPreset& p, const PresetMemory& m, int32_t line)
        { return p.number != FactoryLibrary::kStartupPreset && oscillatorUnheard(m, line); },
        [](const PresetMemory& m, int32_t line) {
            EXPECT_EQ(ParamTable::storedValue(m, LineRoles::id(LineRole::Feet, line)),
                      kSixteenFeet);
        });
    EXPECT_GE(idleLines, 40);
}

TEST(FactoryIdleWork, ALineAtSixteenFeetThatIsNotHeardWouldNotBeHeardAtEight)
{
    const int32_t played = expectChangesUnheard(
        oscillatorUnheard,
        [](int32_t line) {
            return std::vector<Change>{{LineRoles::id(LineRole::Feet, line), kEightFeet}};
        });
    EXPECT_GE(played, 30);
}
