// SetterStress: drives engine setters with values that are not usable numbers (NaN, infinities,
// values far outside every range) and checks that none of them reaches the sound, and that the
// engine plays normally again once valid values return (nothing broken sticks in a module).
//
//   setterstress::expectBadValuesNeverReachTheSound(
//       {{"pan", [](CMoteurSynthese& e, float x) { e.setPan(2, x); }}},
//       {.restore = [](EngineRig& rig) { rig.engine->setPan(2, 0.0f); }});
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/EngineEffects.h"
#include "support/EngineRig.h"
#include "support/OfflineRender.h"

namespace setterstress
{
inline constexpr float kBadValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};

struct NamedSetter
{
    std::string name;
    std::function<void(CMoteurSynthese&, float)> set;
};

struct Options
{
    // Brings back every setting the setters change, at playable values.
    std::function<void(EngineRig&)> restore;
    // The bad value's block must stay below this peak.
    double peakLimit = std::numeric_limits<double>::infinity();
    // Time the new note gets before its sound is measured.
    double settleSeconds = 0.0;
};

// For each setter (on an engine of its own, every effect on) and each bad value: a note under the
// bad value stays finite and below the peak limit; after restore a new note sounds.
inline void expectBadValuesNeverReachTheSound(const std::vector<NamedSetter>& setters,
                                              const Options& options)
{
    for (const auto& [name, set] : setters)
    {
        EngineRig rig;
        CMoteurSynthese& e = *rig.engine;
        for (float bad : kBadValues)
        {
            SCOPED_TRACE(name + " with " + std::to_string(bad));
            enableAllEffects(e);
            set(e, bad);
            rig.noteOn(60);
            const auto out = rig.render(0.1);
            ASSERT_TRUE(offline::allFinite(out.left) && offline::allFinite(out.right));
            ASSERT_LT(offline::peakAbs(out.left), options.peakLimit);
            options.restore(rig);
            rig.noteOn(67);
            if (options.settleSeconds > 0.0) rig.render(options.settleSeconds);
            const auto again = rig.render(0.1);
            ASSERT_TRUE(offline::allFinite(again.left) && offline::allFinite(again.right));
            EXPECT_GT(offline::rms(again.left), 0.01);
            rig.noteOff(60);
            rig.noteOff(67);
        }
    }
}
} // namespace setterstress
