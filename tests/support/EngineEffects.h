// EngineEffects: settings that switch on every effect of the engine at musical values, for the
// tests and benchmarks that run the whole chain.
//
//   EngineRig rig;
//   enableAllEffects(*rig.engine);   // ring modulator, chorus, delay, phaser, EQ, reverb,
//   resonator
#pragma once

#include <cstdint>

#include "dsp/engine/CMoteurSynthese.h"

inline void enableAllEffects(CMoteurSynthese& e)
{
    e.setRingModulator(5.0f, 50.0f, 0.3f, 200.0f, 0.3f);
    e.setChorus(0.5f, 0.7f, 1);
    e.setDelayTimes(250.0f, 375.0f, 1.0, 1.0, 120.0, 0);
    e.setDelayFeedback(0.5f, 0.5f);
    e.setDelayMix(0.4f, 1);
    e.setPhaser(1, 0.5f, 2000.0f, 0.7f, 0.6f, 0.5f, 0.5f);
    e.setEqBand(0, 200.0f, 0.7f, 6.0f, 1);
    e.setEqBand(1, 6000.0f, 0.7f, -6.0f, 1);
    e.setEqOn(1);
    e.setReverb(0.6f, 0.4f, 0.5f, 110.0f);
    e.setReverbPreDelay(30.0f);
    e.setReverbType(2);
    e.setReverbOn(1);
    const int32_t types[3] = {24, 21, 23};
    const float frequencies[3] = {150.0f, 800.0f, 3000.0f};
    for (int32_t b = 0; b < 3; ++b) e.setResonatorBand(b, types[b], 1, frequencies[b], 2.0f, 0.0f);
    e.setResonatorOn(1);
}

// The engine's default routes, set again where a sound may have changed them: the delay and the
// resonator from the voice mix, the phaser from the delay, the equaliser from the phaser and the
// reverb from the equaliser, so that every effect takes an input.
inline void routeEveryEffect(CMoteurSynthese& e)
{
    e.setEffectRoute(kRouteReverb, kRouteEqualiser);
    e.setEffectRoute(kRoutePhaser, kRouteDelay);
    e.setEffectRoute(kRouteDelay, kRouteMainOut);
    e.setEffectRoute(kRouteResonator, kRouteMainOut);
    e.setEffectRoute(kRouteEqualiser, kRoutePhaser);
}
