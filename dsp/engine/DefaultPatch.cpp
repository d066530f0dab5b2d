/*
 * Sets one voice's start values for three parallel lines, the two output mixers, three amplifiers
 * and three oscillators. Each pass of the first loop configures one line's amplifier envelope,
 * filter envelope, two envelope shapes and two mixers. The later loops set the output mixers,
 * amplifiers, two-stage release and oscillators, and the last two calls set drift and instability.
 */
#include "dsp/engine/DefaultPatch.h"

#include "dsp/voice/CVoice.h"

void applyDefaultVoiceSettings(CVoice& v)
{
    // Envelopes, their shapes and the line mixers, line by line.
    for (int32_t line = 0; line < 3; ++line)
    {
        const int32_t amp = line;
        const int32_t filter = line + 3;
        v.setEnvelopeSustain(amp, 1.0f);
        v.setEnvelopeAttack(amp, 1.0f);
        v.setEnvelopeDecay(amp, 0.0f);
        v.setEnvelopeRelease(amp, 10.0f);
        v.setEnvelopeFlags(amp, 0, 0, 0, 0, 0);
        v.setEnvelopeSustain(filter, 0.0f);
        v.setEnvelopeAttack(filter, 0.5f);
        v.setEnvelopeDecay(filter, 0.0f);
        v.setEnvelopeRelease(filter, 10.0f);
        v.setEnvelopeFlags(filter, 0, 0, 0, 0, 0);
        v.setEnvelopeShape(2 * line, 1);
        v.setEnvelopeShape(2 * line + 1, 1);
        // Mixer 2k takes the line's noise (its sine slot inverted), mixer 2k + 1 the filtered
        // line, the sine and the amplifier levels.
        const int32_t noiseMixer = 2 * line;
        const int32_t lineMixer = 2 * line + 1;
        v.setMixerGain(noiseMixer, -1.0f, 0);
        v.setMixerGain(noiseMixer, 1.0f, 1);
        v.setMixerGain(noiseMixer, 1.0f, 6);
        v.setMixerGain(noiseMixer, 1.0f, 7);
        v.setMixerGain(lineMixer, 1.0f, 0);
        v.setMixerGain(lineMixer, 1.0f, 1);
        v.setMixerGain(lineMixer, lineMixer == 5 ? 0.0f : 1.0f, 6);
        v.setMixerGain(lineMixer, 1.0f, 7);
        v.setMixerModulationMode(noiseMixer, 1, 1);
        v.setMixerModulationMode(lineMixer, 1, lineMixer == 5 ? 0 : 1);
    }
    for (int32_t m = 0; m < 2; ++m)
    {
        // Both output mixers get unit gain on the same five slots.
        for (int32_t kind : {0, 1, 2, 6, 7}) v.setOutputMixerGain(m, 1.0f, kind);
        v.setOutputMixerModulationMode(m, 1, 1);
    }
    v.setAmplifierGain(0, 1.0f, 0);
    // Amplifier 0 alone has slot 6 at zero; amplifiers 1 and 2 get 1.0 on slots 0, 6 and 7 below.
    v.setAmplifierGain(0, 0.0f, 6);
    v.setAmplifierGain(0, 1.0f, 7);
    for (int32_t a = 1; a < 3; ++a)
        for (int32_t kind : {0, 6, 7}) v.setAmplifierGain(a, 1.0f, kind);
    // This reaches every envelope up to kEnvelopes, not only the six configured above.
    for (int32_t e = 0; e < CVoice::kEnvelopes; ++e) v.setEnvelopeTwoStageRelease(e, 1);
    for (int32_t o = 0; o < 3; ++o)
    {
        v.setOscillatorRange(o, 11);
        v.setOscillatorPulseWidth(o, 0.0f, 0, 1);
        v.setOscillatorWaveforms(o, 1, 0, 0, 0, 0, 0);
        v.setOscillatorOutputLevel(o, 1.0f, 0);
        v.setOscillatorOutputLevel(o, 1.0f, 1);
        v.setOscillatorFeet(o, 1.0f);
    }
    v.setDrift(0.5f);
    v.setOscillatorInstability(0.5f);
}
