/*
 * Checks that choosing one of the 33 line voices (ids 418 to 450, three lines of eleven) writes
 * that voice's table values into the current memory. It also checks that only the chosen voice's
 * flag stays lit, and how flags are cleared or copied. A last test renders each voice through the
 * engine. Each test builds its own synth with `makeSynth`, sets parameters, and reads back either
 * raw stored values or `getParameter` results.
 */
#include "params/ParamCurve.h"
#include "params/ParamTable.h"
#include "support/SynthFakes.h"
#include "synth/CTavorSorrel.h"
#include "synth/LineVoices.h"

#include "dsp/engine/CMoteurSynthese.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The flag goes straight to `TestSynth`; only the engine test passes true and then uses
// `engine()`.
std::unique_ptr<TestSynth> makeSynth(bool withEngine = true)
{
    auto synth = std::make_unique<TestSynth>(withEngine);
    synth->initialize(nullptr, nullptr);
    return synth;
}

// Reads the value held in the current memory rather than what `getParameter` reports, so flags and
// stored settings can be told apart.
float stored(CTavorSorrel& s, ParamId id)
{
    return ParamTable::storedValue(s.getCurrentMemory(), id);
}

TEST(LineVoices, EveryVoiceValueLandsInTheCurrentMemory)
{
    auto synth = makeSynth(false);
    int32_t checked = 0;
    for (ParamId id = 418; id <= 450; ++id)
    {
        synth->setParameter(id, 1.0f);
        const int32_t line = (id - 418) / 11;
        const int32_t voice = (id - 418) % 11;
        for (int32_t r = 0; r < LineVoices::kRowCount; ++r)
        {
            const LineVoices::Row& row = LineVoices::kRows[r];
            const float physical = LineVoices::kValues[line][r][voice];
            // Rows without a curve store the physical table value as is; the others store it
            // converted to normalized form by the row's curve.
            const float expected = row.curve == ParamCurveId::None
                                       ? physical
                                       : ParamCurve::of(row.curve).toNormalized(physical);
            // `kSetIds` maps a line and a set index to the parameter id that receives the row's
            // value.
            const ParamId target = LineVoices::kSetIds[line][row.setIndex];
            EXPECT_EQ(stored(*synth, target), expected) << "voice id " << id << " row " << r;
            ++checked;
        }
        // The shared settings, and the flags: only the chosen one of its line is lit.
        EXPECT_EQ(stored(*synth, LineVoices::kSetIds[line][2]), 0.5f);
        // Set indices 2, 6 and 18 to 21 hold fixed values for every voice: 0.5, 0.0 and 1.0.
        EXPECT_EQ(stored(*synth, LineVoices::kSetIds[line][6]), 0.0f);
        for (int32_t k = 18; k <= 21; ++k)
            EXPECT_EQ(stored(*synth, LineVoices::kSetIds[line][k]), 1.0f);
        // Within the chosen voice's line, only that voice's flag reads 1.
        for (ParamId k = 418 + 11 * line; k < 418 + 11 * (line + 1); ++k)
            EXPECT_EQ(synth->getParameter(k), k == id ? 1.0f : 0.0f);
    }
    // 33 voices times `kRowCount` rows gives 858, so the table has 26 rows.
    EXPECT_EQ(checked, 858);
}

TEST(LineVoices, PhysicalValuesUseTheRightEndOfFallingCurves)
{
    // Voice 9 of line 3 plays a narrow pulse (duty 0.1), not the square at the curve's start.
    auto synth = makeSynth(false);
    synth->setParameter(448, 1.0f);
    EXPECT_NEAR(ParamTable::physical(58, stored(*synth, 58)), 0.1f, 1e-6);
    EXPECT_EQ(stored(*synth, 172), 1.0f);
}

TEST(LineVoices, SelectionFlagsDeselectingAndCopies)
{
    auto synth = makeSynth(false);
    synth->setParameter(418, 1.0f);
    synth->setParameter(431, 1.0f);
    for (float v : {0.5f, 0.0f})
    {
        // A value other than 1 on a lit flag leaves it lit and changes nothing stored.
        synth->setParameter(431, v); // neither darkens nor stores
        EXPECT_EQ(synth->getParameter(431), 1.0f);
    }
    synth->setParameter(27 + 27, 0.2f); // PAN_LEFTRIGHT2 keeps the flag
    synth->setParameter(227, 0.0f);     // FILTRE_KEYB2
    synth->setParameter(49, 0.3f);      // FEET2
    EXPECT_EQ(synth->getParameter(431), 1.0f);
    synth->setParameter(35, 0.4f); // LOWPASS_FREQ2 darkens line 2
    for (ParamId k = 429; k <= 439; ++k) EXPECT_EQ(synth->getParameter(k), 0.0f);
    EXPECT_EQ(synth->getParameter(418), 1.0f);

    // Copy line 1 into line 2: the value of the action does not matter.
    synth->setDeferredUpdates(0);
    const float feet2 = stored(*synth, 49);
    const float detune2 = stored(*synth, 219);
    synth->setParameter(431, 1.0f);
    synth->setParameter(454, 0.0f);
    for (int32_t k = 0; k < LineVoices::kSetSize; ++k)
        EXPECT_EQ(stored(*synth, LineVoices::kSetIds[1][k]),
                  stored(*synth, LineVoices::kSetIds[0][k]))
            << k;
    EXPECT_EQ(stored(*synth, 49), feet2);
    EXPECT_EQ(stored(*synth, 219), detune2);
    EXPECT_EQ(synth->getParameter(431), 0.0f);
    EXPECT_EQ(synth->getParameter(418), 1.0f);
}

TEST(LineVoices, MemoryBTakesTheFlagsAlone)
{
    auto synth = makeSynth(false);
    // With memory B current, a voice choice writes only into memory B; memory A must match byte
    // for byte.
    synth->setParameter(289, 1.0f); // memory B current
    const PresetMemory a = synth->record()->memoryA;
    synth->setParameter(440, 1.0f);
    EXPECT_EQ(ParamTable::storedValue(synth->record()->memoryB, 440), 1.0f);
    EXPECT_EQ(std::memcmp(&a, &synth->record()->memoryA, sizeof a), 0);
}

TEST(LineVoicesEngine, EveryVoiceOfEveryLineSounds)
{
    auto synth = makeSynth(true);
    // Starts from the init memory so each voice is heard over the same base settings.
    std::memcpy(&synth->getCurrentMemory(), &synth->initMemory(), sizeof(PresetMemory));
    std::vector<float> left(4096), right(4096);
    for (ParamId id = 418; id <= 450; ++id)
    {
        const int32_t line = (id - 418) / 11;
        PresetMemory& m = synth->getCurrentMemory();
        // Switches on only the line under test through ids 229 to 231.
        for (int32_t k = 0; k < 3; ++k)
            m.values[ParamTable::slot(229 + k)] = k == line ? 1.0f : 0.0f;
        synth->setParameter(id, 1.0f);
        synth->applyAllParameters();
        CMoteurSynthese& e = *synth->engine();
        e.process(nullptr, nullptr, left.data(), right.data(), 64, 0, 2);
        for (int32_t key : {48, 60, 64}) e.pushNoteEvent(key, 1, 0, 100);
        double energy = 0.0;
        bool finite = true;
        // Renders 4096 samples in blocks of at most 64 and stops early if `process` returns zero
        // or less.
        for (int32_t done = 0; done < 4096;)
        {
            const int32_t got = e.process(nullptr, nullptr, left.data() + done, right.data() + done,
                                          std::min(64, 4096 - done), 0, 2);
            if (got <= 0) break;
            done += got;
        }
        for (size_t i = 0; i < left.size(); ++i)
        {
            finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
            energy += left[i] * left[i] + right[i] * right[i];
        }
        for (int32_t key : {48, 60, 64}) e.pushNoteEvent(key, 0, 0, 0);
        EXPECT_TRUE(finite) << id;
        EXPECT_GT(energy, 1e-4) << id;
        // After the note-offs, 44100 samples are rendered so that notes can decay before the next
        // voice. Left and right share one buffer because this output is thrown away.
        std::vector<float> tail(44100);
        for (int32_t done = 0; done < 44100;)
        {
            const int32_t got = e.process(nullptr, nullptr, tail.data(), tail.data(), 512, 0, 2);
            if (got <= 0) break;
            done += got;
        }
    }
}
} // namespace
