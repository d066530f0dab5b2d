// Renders a chord with every factory preset through the engine and checks that it is finite and
// not silent. The synth object that applies a whole memory to the engine is built elsewhere; this
// test applies the line parameters (oscillators, filters, envelopes, levels, footage, detune, pan)
// with the engine's setters, as the synth object does, which is what makes a preset sound.
#include "presets/FactoryLibrary.h"

#include "presets/InitMemory.h"
#include "support/EngineRig.h"
#include "synth/FormulaCurves.h"
#include "synth/ParamTable.h"
#include "synth/PresetMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
struct LineIds
{
    ParamId pwmAmount, fmAmount, pulseWidth, noise, hpFreq, hpRes, lpFreq, lpRes, fltInitial,
        fltAttackLevel, fltAttack, fltDecay, fltRelease, fltLevel, sine, attack, decay, sustain,
        release, vcaLevel, feet, detune, pan, pulseOn, triangleOn, sawOn, hpOn, lpOn, lineOn;
};

constexpr LineIds kLines[3] = {
    {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14, 15,
     16, 17, 18, 19, 20, 25, 26, 27, 164, 165, 166, 220, 221, 229},
    {29, 30, 31, 32, 33, 34, 35,  36, 37,  38,  39,  40,  41,  42, 43,
     44, 45, 46, 47, 48, 49, 219, 54, 168, 169, 170, 222, 223, 230},
    {56, 57, 58, 59, 60, 61, 62, 63, 64,  65,  66,  67,  68,  69, 70,
     71, 72, 73, 74, 75, 76, 77, 82, 172, 173, 174, 224, 225, 231},
};

float v(const PresetMemory& m, ParamId id)
{
    return ParamTable::storedValue(m, id);
}

float curve(const PresetMemory& m, ParamId id)
{
    return ParamTable::physical(id, v(m, id));
}

int32_t on(const PresetMemory& m, ParamId id)
{
    return v(m, id) >= 0.5f ? 1 : 0;
}

void applyLines(CMoteurSynthese& e, const PresetMemory& m)
{
    e.setLinesOn(on(m, 229), on(m, 230), on(m, 231));
    e.setLineLevels(on(m, 229), on(m, 230), on(m, 231));
    for (int32_t k = 0; k < 3; ++k)
    {
        const LineIds& ids = kLines[k];
        e.setPwmAmount(k, curve(m, ids.pwmAmount));
        e.setFmAmount(k, curve(m, ids.fmAmount));
        e.setPulseWidth(k, curve(m, ids.pulseWidth));
        e.setNoiseLevel(k, v(m, ids.noise));
        e.setLineFilters(k, curve(m, ids.lpFreq), curve(m, ids.lpRes), curve(m, ids.hpFreq),
                         curve(m, ids.hpRes));
        e.setEnvelopeAttack(3 + k, curve(m, ids.fltAttack));
        e.setEnvelopeDecay(3 + k, curve(m, ids.fltDecay));
        e.setEnvelopeRelease(3 + k, curve(m, ids.fltRelease));
        e.setEnvelopeInitialLevel(
            3 + k, -0.5f * ParamCurve::of(ParamCurveId::Level).map(v(m, ids.fltInitial)));
        e.setEnvelopeAttackLevel(3 + k,
                                 ParamCurve::of(ParamCurveId::Level).map(v(m, ids.fltAttackLevel)));
        e.setFilterLevel(k, v(m, ids.fltLevel));
        e.setSineLevel(k, v(m, ids.sine));
        e.setEnvelopeAttack(k, curve(m, ids.attack));
        e.setEnvelopeDecay(k, curve(m, ids.decay));
        e.setEnvelopeSustain(k, curve(m, ids.sustain));
        e.setEnvelopeRelease(k, curve(m, ids.release));
        e.setVcaLevel(k, v(m, ids.vcaLevel));
        e.setOscFeet(k, FormulaCurves::feet(v(m, ids.feet), nullptr, 0));
        if (k != 1) e.setDetune(k, 1.0f - 2.0f * v(m, ids.detune));
        e.setPan(k, 2.0f * v(m, ids.pan) - 1.0f);
        e.setOscWaveforms(k, on(m, ids.sawOn), on(m, ids.pulseOn), on(m, ids.triangleOn));
        e.setLineFilterSwitch(k, 0, on(m, ids.hpOn));
        e.setLineFilterSwitch(k, 1, on(m, ids.lpOn));
    }
}
} // namespace

TEST(FactoryRender, EveryPresetPlaysAChord)
{
    auto init = std::make_unique<PresetMemory>();
    auto memory = std::make_unique<PresetMemory>();
    std::memset(init.get(), 0, sizeof(PresetMemory));
    InitMemory::reset(*init);
    for (const FactoryPreset& preset : FactoryLibrary::presets())
    {
        ASSERT_TRUE(FactoryLibrary::buildMemory(preset, *init, *memory));
        EngineRig rig;
        applyLines(*rig.engine, *memory);
        for (int32_t key : {48, 55, 60, 64}) rig.noteOn(key);
        const auto held = rig.render(0.6);
        for (int32_t key : {48, 55, 60, 64}) rig.noteOff(key);
        const auto released = rig.render(0.2);
        double peak = 0.0;
        bool finite = true;
        for (const auto* part : {&held, &released})
            for (const auto* channel : {&part->left, &part->right})
                for (float x : *channel)
                {
                    finite = finite && std::isfinite(x);
                    peak = std::max(peak, static_cast<double>(std::fabs(x)));
                }
        std::printf("  %4d %-18s peak %.3f\n", preset.number, preset.name, peak);
        EXPECT_TRUE(finite) << preset.name;
        EXPECT_GT(peak, 1e-3) << preset.name;
        EXPECT_LT(peak, 20.0) << preset.name;
    }
}
