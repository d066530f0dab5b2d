// FactoryPresetTable: the factory presets, each written in musical terms as the values in which it
// differs from one neutral base.
//
// The init memory is not a plain sound: its footage plays two octaves up, it keeps one voice, its
// ring modulator is fully wet, its global resonance raises every filter's emphasis, its attack is
// instant and velocity and the wheel reach nothing. The neutral base below states once what makes
// it plain: 8' footage, 16 voices, the ring modulator dry, no added emphasis, a 5 ms attack, no
// random drift, velocity on every line's level and brightness, the wheel opening every line's
// low-pass, the low-pass in the chain (wide open) and the output at -12 dB. Every preset starts
// from it.
//
// The helpers below speak the instrument's units: footage in feet (16' an octave below the
// played note, 8' the note, 4' an octave above), detune in cents, times in milliseconds,
// frequencies in hertz, sustain and noise on the level curve (0..1), the voice count, the
// output level in dB. A key ending in '*' sets all three lines. Effect inputs are menu indices:
// 0 Off, 1 the voice mix, 2 Phaser, 3 Delay, 4 Reverb, 5 EQ, 6 Resonator; the reverb takes
// nothing in the init memory, so presets with reverb feed it the voice mix, as a send: the dry
// sound stays in the output beside it. Traits tell the checks what a preset
// deliberately is: inharmonic (no pitch to check), one voice, a click that is the sound, a
// pattern from one held key.
//
// Every note starts each oscillator at a random point of its cycle. Two lines that share partials
// at the same pitch would add or cancel by that chance, several dB from note to note, so such lines
// are a few cents apart (they drift through each other within a fraction of a second) or sound
// partials the other has not (a triangle an octave below a saw).
//
// A line's sine joins it after the line's filters, so a line that sounds only its sine sends
// nothing through them: such a line plays with its filters out of the chain (they would filter
// silence at every voice's cost), and the wheel's reach on its low-pass has nothing to open.
#include "presets/FactoryLibrary.h"

namespace
{
constexpr FactoryUnit P = FactoryUnit::Physical;

constexpr FactorySetting on(const char* key)
{
    return {key, 1.0f};
}
constexpr FactorySetting off(const char* key)
{
    return {key, 0.0f};
}
// Footage in feet: 16, 8, 4 or 2, and the mutations 5 (5 1/3', a fifth above 8') and 3 (2 2/3',
// an octave and a fifth above 8'). The stored value runs from 2' at 0 to 16' at 1.
constexpr FactorySetting feet(const char* key, int footage)
{
    return {key, footage == 16  ? 1.0f
                 : footage == 8 ? 0.8f
                 : footage == 5 ? 0.6f
                 : footage == 4 ? 0.4f
                 : footage == 3 ? 0.2f
                                : 0.0f};
}
// The footage of a line whose oscillator nobody hears (the line is off, or sounds only its noise):
// the oscillator runs all the same, and its work grows with its pitch, so it sits at 16'.
constexpr FactorySetting idleFootage(const char* key)
{
    return feet(key, 16);
}
// Detune of a line in cents, sharp when positive: the line plays 1 - 2 x stored semitones.
constexpr FactorySetting cents(const char* key, float c)
{
    return {key, 0.5f - c / 200.0f};
}
constexpr FactorySetting ms(const char* key, float milliseconds)
{
    return {key, milliseconds, P};
}
constexpr FactorySetting hz(const char* key, float hertz)
{
    return {key, hertz, P};
}
// A value of the level curve 0..1 (sustain, noise level).
constexpr FactorySetting level(const char* key, float x)
{
    return {key, x, P};
}
// A filter's emphasis, 0 (none) to 6 (self-oscillation).
constexpr FactorySetting emphasis(const char* key, float q)
{
    return {key, q, P};
}
// A plain share 0..1 as stored (sine level, envelope amounts, effect levels).
constexpr FactorySetting share(const char* key, float x)
{
    return {key, x};
}
constexpr FactorySetting voices(int count)
{
    return {"NBR_VOICE_POLYPHONY", static_cast<float>(count - 1)};
}
enum PlayMode
{
    kPolyCycle = 0,
    kPolyReset = 1,
    kMonoLow = 2,
    kMonoHigh = 3,
    kMonoLast = 4,
};
constexpr FactorySetting playMode(PlayMode mode)
{
    return {"MODE_JEUX", static_cast<float>(mode)};
}
// Voices sounding each note together (detuned against each other by the drift).
constexpr FactorySetting unison(int count)
{
    return {"NBR_UNISSON", static_cast<float>(count - 1)};
}
// The random drift of each voice's pitch, which keeps the voices of a unison note from sounding as
// one: without it the two copies add or cancel by the points their oscillators start at.
constexpr FactorySetting kUnisonDrift = {"DETUNE", 0.25f};
// The ring modulator's wet share (the stored value is the dry share).
constexpr FactorySetting ringModulator(float wet)
{
    return {"RING_MODULATION", 1.0f - wet};
}
// How much of every line's level follows velocity: 0 none, 1 the level is the velocity.
constexpr FactorySetting velocityToLevel(float depth)
{
    return {"INITIAL_LEVEL*", depth};
}
// How far a full velocity opens every line's low-pass (and a third of it the high-pass).
constexpr FactorySetting velocityToBrightness(float semitones)
{
    return {"INITIAL_BRILLIANCE*", semitones / 72.0f};
}
// A vibrato of the sub-oscillator LFO on every line's pitch: depth in cents.
constexpr FactorySetting vibratoRate(float hertz)
{
    return {"LFO_MONO_SPEED", hertz, P};
}
constexpr FactorySetting vibratoDepth(float c)
{
    return {"LFO_MONO_VCO", c / 4800.0f, P};
}
// The sub-oscillator LFO on every line's cutoff: depth in semitones.
constexpr FactorySetting lfoToCutoff(float semitones)
{
    return {"LFO_MONO_VCF", semitones / 48.0f, P};
}
// The wheel's reach on every line's low-pass, in semitones at full wheel.
constexpr FactorySetting wheelToBrightness(const char* key, float semitones)
{
    return {key, 0.5f + semitones / 192.0f};
}
// How far the bender reaches each way, in semitones (an instrument's own: 2 for most, 12 for a
// lead or an effect that dives).
constexpr FactorySetting bendRange(float semitones)
{
    return {"PITCH_BEND_RANGE", semitones, FactoryUnit::Physical};
}
// A glide between overlapping notes, in ms, with kLegato (a note after silence starts on its own
// pitch). Without the glide switch (PORTAMENTO_ON, which hands the glide to the sustain pedal) it
// needs no pedal, and the pedal sustains.
constexpr FactorySetting legatoGlide(float milliseconds)
{
    return {"GLIDE", milliseconds, FactoryUnit::Physical};
}
constexpr FactorySetting kLegato = {"LEGATO_ON", 1.0f};
// Channel pressure (aftertouch) on every line: how far full pressure opens the low-pass (and a
// third of it the high-pass), in semitones; how much of the level follows it (0..1, the level at
// no pressure being 1 - depth); the vibrato of the sub-oscillator LFO it adds, in cents.
constexpr FactorySetting aftertouchToBrightness(float semitones)
{
    return {"AFTER_BRILLIANCE*", semitones / 72.0f};
}
constexpr FactorySetting aftertouchToLevel(float depth)
{
    return {"AFTER_LEVEL*", depth};
}
constexpr FactorySetting aftertouchToVibrato(float c)
{
    return {"AFTER_VCO", 1.0f - c / 1200.0f};
}
// The high-pass in the chain at a few tens of hertz (HIGHPASS_FREQ sets where; kHighPassOn puts it
// in): nothing of the tone goes, only the slow swing below the audible band that a note's start
// leaves, which sixteen notes struck together add in phase.
constexpr FactorySetting kHighPassOn = {"FILTRE_HP_ON*", 1.0f};
constexpr FactorySetting lowCut(float hertz)
{
    return {"HIGHPASS_FREQ*", hertz, FactoryUnit::Physical};
}
// How much of the level a note loses per octave below and above middle C (key 60), 0..0.5: an
// even answer across the keyboard for sounds whose low or high notes come out louder.
constexpr FactorySetting levelFallBelowMiddleC(float sharePerOctave)
{
    return {"KEY_LEVEL_LOW", 0.5f + sharePerOctave};
}
constexpr FactorySetting levelFallAboveMiddleC(float sharePerOctave)
{
    return {"KEY_LEVEL_HIGH", 0.5f + sharePerOctave};
}
// A line's place between the speakers: -1 left, 0 centre, 1 right.
constexpr FactorySetting pan(const char* key, float position)
{
    return {key, 0.5f + 0.5f * position};
}
// The output level in dB (the curve's top is 0.7, about -3.1 dB).
constexpr float gainOfDb(float db)
{
    // 10^(db / 20) by halving the exponent until small, a short series, then squaring back.
    double x = static_cast<double>(db) * 0.11512925464970229;
    int halvings = 0;
    while (x < -0.01 || x > 0.01)
    {
        x *= 0.5;
        ++halvings;
    }
    double e = 1.0 + x + x * x / 2.0 + x * x * x / 6.0 + x * x * x * x / 24.0;
    for (int i = 0; i < halvings; ++i) e *= e;
    return static_cast<float>(e);
}
constexpr FactorySetting outputDb(float db)
{
    return {"VOLUME_GENERAL", gainOfDb(db), P};
}
// Entries of the modulation slots' menus: the wheel among the sources, the low-pass cutoff of
// each line and the sub-oscillator LFO's depth among the destinations.
constexpr float kSourceWheel = 10;
constexpr float kSubOscLfoDepth = 73;
constexpr float kLowPassOfLine1 = 24;
constexpr float kLowPassOfLine2 = 28;
constexpr float kLowPassOfLine3 = 32;
constexpr float kRingModulatorSpeed = 69;
constexpr float kNoiseOfLine1 = 85;
constexpr float kPulseWidthOfLine1 = 35;
// A pulse's duty cycle (0.5 square down to 0.1), the depth of its width modulation and the
// line LFO's rate that drives it.
constexpr FactorySetting duty(const char* key, float d)
{
    return {key, d, P};
}
constexpr FactorySetting pwmDepth(const char* key, float depth)
{
    return {key, depth, P};
}
// The line LFO on its line's pitch, in semitones (an audio-rate LFO makes it frequency
// modulation).
constexpr FactorySetting lineLfoToPitch(const char* key, float semitones)
{
    return {key, semitones / 24.0f, P};
}
// The sub-oscillator LFO on every line's level (0..1).
constexpr FactorySetting lfoToLevel(float depth)
{
    return {"LFO_MONO_VCA", depth, P};
}
// The ring modulator's depth 0..1 (the stored value is 1 - depth).
constexpr FactorySetting ringDepth(float depth)
{
    return {"RING_DEPTH", 1.0f - depth};
}
// The arpeggiator plays the step sequence (rows below), of `count` steps.
constexpr FactorySetting stepSequence()
{
    return {"ARP_TYPE_JEUX", 2};
}
constexpr FactorySetting sequenceSteps(int count)
{
    return {"NBR_STEP_ARP_EXT", static_cast<float>(count)};
}
// The wheel's own slot takes over the sub-oscillator LFO's depth: no vibrato at rest, the full
// vibratoDepth() at full wheel, for sounds whose brightness the wheel cannot open (sines, or a
// filter the envelope opens wide). Not for presets that use the LFO at rest.
constexpr FactorySetting kWheelToVibrato = {"MENU_DESTINATION_WHEEL", kSubOscLfoDepth};
constexpr FactorySetting kWheelFullDepth = {"MODWHEEL_AMOUNT", 1.0f};
// The wheel's own slot on line 1's pulse width, for a narrow pulse whose low-pass is already open
// (so that opening it further changes only what lies far below the sound): the full wheel widens
// the pulse by 0.35 of its range, a 15 % pulse toward the square.
constexpr FactorySetting kWheelToPulseWidth1 = {"MENU_DESTINATION_WHEEL", kPulseWidthOfLine1};
constexpr FactorySetting kWheelWidensPulse = {"MODWHEEL_AMOUNT", 0.85f};
// The reverb takes the voice mix beside the dry sound. (Fed from another effect's bus it would take
// that bus off the output and leave the sound all reverb, whose two channels hardly agree: half
// its level would be lost in a mono sum.)
constexpr FactorySetting kReverbRoute = {"REVERB_ROUTE", 1.0f};

constexpr FactorySetting kNeutralBase[] = {
    feet("FEET*", 8),
    voices(16),
    ringModulator(0.0f),
    {"RESONANCE", 1.0f}, // no emphasis added to the lines' own
    ms("VCA_ATTACK*", 5),
    {"DETUNE", 0.0f}, // no random drift of the oscillators
    velocityToLevel(1),
    velocityToBrightness(12),
    on("FILTRE_LP_ON*"),
    hz("LOWPASS_FREQ*", 20000),
    share("FILTRE_LEVEL*", 1), // the filtered oscillators at full level in the line's mix
    // The wheel: slots 7 to 9 take the wheel to the low-pass of lines 1 to 3.
    {"MENU_SOURCE7", kSourceWheel},
    {"MENU_SOURCE8", kSourceWheel},
    {"MENU_SOURCE9", kSourceWheel},
    {"MENU_DESTINATION7", kLowPassOfLine1},
    {"MENU_DESTINATION8", kLowPassOfLine2},
    {"MENU_DESTINATION9", kLowPassOfLine3},
    wheelToBrightness("MOD7_AMOUNT", 36),
    wheelToBrightness("MOD8_AMOUNT", 36),
    wheelToBrightness("MOD9_AMOUNT", 36),
    bendRange(2),
    outputDb(-12),
};

// Why a sound under a low cutoff is darker at 96 kHz than at 48 kHz.
constexpr const char* kLowPassAtHighRates =
    "its low-pass takes its corrections from a design grid made at 44.1 kHz, looked up at the "
    "cutoff scaled by the rate: a low cutoff closes further at 96 kHz, about 2 dB less above 1 kHz";
// Why a noise sound is quieter at 96 kHz than at 48 kHz.
constexpr const char* kNoiseAtHighRates =
    "its noise draws every sample from one spread: at 96 kHz the power covers twice the band, so "
    "the band its filters keep is 3 dB quieter";

const FactoryPreset kPresets[] = {
    // ---- Basses ----
    {1,
     "Round Sub",
     "Factory",
     "Bass",
     "Analog",
     "Warm",
     {off("SAW_ON*"), share("SINE_LEVEL1", 0.6f), off("FILTRE_LP_ON1"), on("TRIANGLE_ON2"),
      off("LINE3_ON"), feet("FEET1", 16), hz("LOWPASS_FREQ*", 500), ms("VCA_ATTACK*", 5),
      ms("VCA_DECAY*", 400), level("VCA_SUSTAIN*", 0.8f), ms("VCA_RELEASE*", 80),
      playMode(kMonoLast), kLegato, vibratoRate(5), vibratoDepth(20), kWheelToVibrato,
      kWheelFullDepth, idleFootage("FEET3"), outputDb(-15.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {2,
     "Acid Line",
     "Factory",
     "Bass",
     "Techno",
     "Aggressive",
     {off("LINE2_ON"), off("LINE3_ON"), feet("FEET1", 16), hz("LOWPASS_FREQ1", 300),
      emphasis("LOWPASS_RES1", 3), share("FILTRE_ATTACK_LEVEL1", 0.8f),
      ms("FILTRE_DECAY_TIME1", 180), ms("FILTRE_RELEASE_TIME1", 60), ms("VCA_ATTACK1", 6),
      ms("VCA_DECAY1", 300), level("VCA_SUSTAIN1", 0.5f), ms("VCA_RELEASE1", 40),
      velocityToBrightness(24), playMode(kMonoLast), kLegato, legatoGlide(60), idleFootage("FEET2"),
      idleFootage("FEET3"), outputDb(-18)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {3,
     "Pulse Bass",
     "Factory",
     "Bass",
     "Funk",
     "Bright",
     {off("SAW_ON1"), on("PULSE_ON1"), duty("PULSE_WIDTH1", 0.3f), off("LINE3_ON"),
      feet("FEET*", 16), cents("DETUNE_CH2", -8), hz("LOWPASS_FREQ*", 350),
      emphasis("LOWPASS_RES*", 1), share("FILTRE_ATTACK_LEVEL*", 0.7f),
      ms("FILTRE_DECAY_TIME*", 250), ms("VCA_DECAY*", 500), level("VCA_SUSTAIN*", 0.6f),
      ms("VCA_RELEASE*", 60), kHighPassOn, lowCut(20), outputDb(-18.5f)}},
    {4,
     "Growl Unison",
     "FactoryTAVOR4",
     "Bass",
     "Electronic",
     "Aggressive",
     {feet("FEET*", 16), cents("DETUNE_CH1", -7), cents("DETUNE_CH3", 7), hz("LOWPASS_FREQ*", 500),
      emphasis("LOWPASS_RES*", 2), ms("VCA_ATTACK*", 6), ms("VCA_RELEASE*", 100),
      playMode(kMonoLast), unison(2), kUnisonDrift, outputDb(-24.2f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {5,
     "Deep Reese",
     "FactoryTAVOR3",
     "Bass",
     "Electronic",
     "Dark",
     {off("LINE3_ON"), feet("FEET*", 16), cents("DETUNE_CH1", -8), cents("DETUNE_CH2", 8),
      hz("LOWPASS_FREQ*", 350), emphasis("LOWPASS_RES*", 0.5f), ms("VCA_RELEASE*", 150),
      levelFallBelowMiddleC(0.1f), pan("PAN_LEFTRIGHT1", -0.4f), pan("PAN_LEFTRIGHT2", 0.4f),
      on("CHORUS_ON"), share("CHORUS_SPEED", 0.28f), share("CHORUS_AMOUNT", 0.3f), kHighPassOn,
      lowCut(20), outputDb(-17)}},
    {6,
     "Fretless",
     "Factory",
     "Bass",
     "Jazz",
     "Soft",
     {off("SAW_ON*"), on("TRIANGLE_ON1"), off("LINE2_ON"), off("LINE3_ON"), feet("FEET*", 16),
      hz("LOWPASS_FREQ*", 500), ms("VCA_ATTACK*", 20), ms("VCA_DECAY*", 1000),
      level("VCA_SUSTAIN*", 0.5f), ms("VCA_RELEASE*", 200), velocityToLevel(1), playMode(kMonoLast),
      kLegato, legatoGlide(120), vibratoRate(5), vibratoDepth(20), kWheelToVibrato, kWheelFullDepth,
      outputDb(-16.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {7,
     "Snap Bass",
     "FactoryFM",
     "Bass",
     "Funk",
     "Bright",
     {off("LINE3_ON"), feet("FEET1", 16), off("SAW_ON2"), share("SINE_LEVEL2", 0.5f),
      off("FILTRE_LP_ON2"), cents("DETUNE_CH2", 7), hz("LOWPASS_FREQ*", 1200),
      share("FILTRE_ATTACK_LEVEL*", 0.6f), ms("FILTRE_DECAY_TIME*", 100), ms("VCA_DECAY*", 300),
      level("VCA_SUSTAIN*", 0.3f), ms("VCA_RELEASE*", 50), velocityToBrightness(24), kHighPassOn,
      off("FILTRE_HP_ON2"), lowCut(20), idleFootage("FEET3"), outputDb(-18.5f)}},

    // ---- Leads ----
    {10,
     "Solo Saw",
     "Factory",
     "Lead",
     "Pop",
     "Bright",
     {off("LINE3_ON"), cents("DETUNE_CH2", -4), hz("LOWPASS_FREQ*", 2600),
      emphasis("LOWPASS_RES*", 1), ms("VCA_RELEASE*", 150), playMode(kMonoLast), kLegato,
      legatoGlide(50), vibratoRate(5), vibratoDepth(6), aftertouchToBrightness(24),
      aftertouchToVibrato(45), idleFootage("FEET3"), outputDb(-17.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {11,
     "Square Hero",
     "Factory",
     "Lead",
     "Retro",
     "Bright",
     {off("SAW_ON*"), on("PULSE_ON*"), off("LINE3_ON"), duty("PULSE_WIDTH2", 0.35f),
      feet("FEET2", 4), hz("LOWPASS_FREQ*", 2000), ms("VCA_RELEASE*", 120), playMode(kMonoLast),
      vibratoRate(5.5f), aftertouchToVibrato(45), on("DELAY_ON"), ms("DELAY_TIME_LEFT", 300),
      ms("DELAY_TIME_RIGHT", 450), share("DELAY_DRYWET", 0.2f), share("DELAY_FEEDBACK_LEFT", 0.25f),
      share("DELAY_FEEDBACK_RIGHT", 0.25f), idleFootage("FEET3"), outputDb(-18.2f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {12,
     "Sync Scream",
     "FactoryTAVOR4",
     "Lead",
     "Electronic",
     "Aggressive",
     {off("LINE3_ON"),
      feet("FEET2", 4),
      cents("DETUNE_CH2", 3),
      hz("LOWPASS_FREQ*", 1500),
      emphasis("LOWPASS_RES*", 2),
      share("FILTRE_ATTACK_LEVEL*", 0.5f),
      ms("FILTRE_DECAY_TIME*", 700),
      ms("VCA_ATTACK*", 10),
      ms("VCA_RELEASE*", 100),
      velocityToBrightness(24),
      playMode(kMonoLast),
      on("PHASER_ON"),
      vibratoRate(5.5f),
      vibratoDepth(30),
      kWheelToVibrato,
      kWheelFullDepth,
      aftertouchToLevel(0.5f),
      bendRange(12),
      idleFootage("FEET3"),
      outputDb(-7)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {13,
     "Soft Whistle",
     "Factory",
     "Lead",
     "Ambient",
     "Dreamy",
     {off("SAW_ON*"),
      share("SINE_LEVEL1", 0.5f),
      off("FILTRE_LP_ON1"),
      on("TRIANGLE_ON2"),
      feet("FEET2", 4),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ*", 1200),
      ms("VCA_ATTACK*", 60),
      ms("VCA_RELEASE*", 400),
      vibratoRate(5.5f),
      vibratoDepth(8),
      playMode(kMonoLast),
      kLegato,
      legatoGlide(100),
      aftertouchToVibrato(45),
      {"MENU_DESTINATION_WHEEL", kNoiseOfLine1},
      {"MODWHEEL_AMOUNT", 0.75f},
      on("REVERB_ON"),
      kReverbRoute,
      idleFootage("FEET3"),
      outputDb(-17.7f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {14,
     "Brass Lead",
     "FactoryLayer",
     "Brass",
     "Pop",
     "Bright",
     {off("LINE3_ON"), cents("DETUNE_CH2", 6), hz("LOWPASS_FREQ*", 500),
      share("FILTRE_ATTACK_LEVEL*", 0.8f), ms("FILTRE_ATTACK_TIME*", 50),
      ms("FILTRE_DECAY_TIME*", 700), ms("VCA_ATTACK*", 30), ms("VCA_RELEASE*", 200),
      velocityToBrightness(24), vibratoRate(5.5f), vibratoDepth(30), kWheelToVibrato,
      kWheelFullDepth, aftertouchToLevel(0.5f), kHighPassOn, lowCut(30), idleFootage("FEET3"),
      outputDb(-14)}},
    {15,
     "Mono Fifths",
     "FactoryTAVOR3",
     "Lead",
     "Progressive",
     "Aggressive",
     {feet("FEET2", 5), off("SAW_ON2"), on("PULSE_ON2"), off("LINE3_ON"), hz("LOWPASS_FREQ*", 1200),
      emphasis("LOWPASS_RES*", 1.5f), ms("VCA_RELEASE*", 120), playMode(kMonoLast), kLegato,
      vibratoRate(5.5f), aftertouchToVibrato(45), idleFootage("FEET3"), outputDb(-18.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},

    // ---- Pads ----
    {20,
     "Warm Strings",
     "Factory",
     "Strings",
     "Cinematic",
     "Warm",
     {cents("DETUNE_CH1", -6), cents("DETUNE_CH3", 6), hz("LOWPASS_FREQ*", 2600),
      ms("VCA_ATTACK*", 400), ms("VCA_RELEASE*", 1200), vibratoRate(5), aftertouchToVibrato(45),
      on("CHORUS_ON"), share("CHORUS_SPEED", 0.28f), share("CHORUS_DRYWET", 0.5f), on("REVERB_ON"),
      kReverbRoute, outputDb(-24.5f)}},
    {21,
     "Glass Pad",
     "FactoryLayer",
     "Pad",
     "Ambient",
     "Dreamy",
     {off("SAW_ON1"),
      on("TRIANGLE_ON1"),
      feet("FEET1", 4),
      cents("DETUNE_CH1", -5),
      off("SAW_ON3"),
      on("PULSE_ON3"),
      cents("DETUNE_CH3", 7),
      duty("PULSE_WIDTH3", 0.2f),
      pwmDepth("PWM_AMOUNT3", 0.36f),
      hz("PWM_SPEED3", 0.3f),
      hz("LOWPASS_FREQ*", 5000),
      ms("VCA_ATTACK*", 700),
      ms("VCA_RELEASE*", 2500),
      vibratoRate(5),
      vibratoDepth(20),
      kWheelToVibrato,
      kWheelFullDepth,
      aftertouchToLevel(0.5f),
      on("REVERB_ON"),
      kReverbRoute,
      outputDb(-16.7f)}},
    {22,
     "Slow Sweep",
     "Factory",
     "Pad",
     "Cinematic",
     "Dark",
     {cents("DETUNE_CH1", -7), cents("DETUNE_CH3", 7), hz("LOWPASS_FREQ*", 150),
      emphasis("LOWPASS_RES*", 1), share("FILTRE_ATTACK_LEVEL*", 0.7f),
      ms("FILTRE_ATTACK_TIME*", 1000), ms("FILTRE_DECAY_TIME*", 5000), ms("VCA_ATTACK*", 1000),
      ms("VCA_RELEASE*", 2500), vibratoRate(5), vibratoDepth(30), kWheelToVibrato, kWheelFullDepth,
      aftertouchToLevel(0.5f), on("PHASER_ON"), hz("PHASER_SPEED", 0.1f), kHighPassOn, lowCut(30),
      outputDb(-9)}},
    {23,
     "Choir Dream",
     "FactoryLayer",
     "Pad",
     "Ambient",
     "Soft",
     {off("SAW_ON*"), on("PULSE_ON*"), cents("DETUNE_CH1", -7), cents("DETUNE_CH3", 7),
      pwmDepth("PWM_AMOUNT*", 0.3f), hz("PWM_SPEED1", 0.5f), hz("PWM_SPEED2", 0.7f),
      hz("PWM_SPEED3", 0.9f), hz("LOWPASS_FREQ*", 2600), ms("VCA_ATTACK*", 600),
      ms("VCA_RELEASE*", 2000), vibratoRate(5), aftertouchToVibrato(45), on("CHORUS_ON"),
      share("CHORUS_SPEED", 0.28f), on("REVERB_ON"), kReverbRoute, outputDb(-28)}},
    {24,
     "Noise Wind",
     "FactoryTAVOR3",
     "Pad",
     "Cinematic",
     "Dark",
     // One line: a voice's lines all take the same noise, so two more lines through the same
     // filters only made it 2 dB louder, at twice the work again.
     {off("SAW_ON*"), level("NOISE_LEVEL*", 0.6f), off("LINE2_ON"), off("LINE3_ON"),
      on("FILTRE_HP_ON*"), hz("LOWPASS_FREQ*", 1200), hz("HIGHPASS_FREQ*", 500),
      emphasis("LOWPASS_RES*", 2.5f), ms("VCA_ATTACK*", 1000), ms("VCA_RELEASE*", 2500),
      vibratoRate(0.1f), lfoToCutoff(6), aftertouchToBrightness(24), idleFootage("FEET*"),
      outputDb(-18.95f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitInharmonic,
     kNoiseAtHighRates},
    {25,
     "Analog Brass Pad",
     "Factory",
     "Brass",
     "Pop",
     "Warm",
     {cents("DETUNE_CH1", -6), cents("DETUNE_CH3", 6), hz("LOWPASS_FREQ*", 350),
      share("FILTRE_ATTACK_LEVEL*", 0.7f), ms("FILTRE_ATTACK_TIME*", 150),
      ms("FILTRE_DECAY_TIME*", 1000), ms("VCA_ATTACK*", 80), ms("VCA_RELEASE*", 600),
      velocityToBrightness(24), on("CHORUS_ON"), share("CHORUS_SPEED", 0.28f), vibratoRate(5),
      vibratoDepth(30), kWheelToVibrato, kWheelFullDepth, aftertouchToLevel(0.5f), kHighPassOn,
      lowCut(30), outputDb(-19.2f)}},
    {26,
     "Evening Haze",
     "FactoryTAVOR4",
     "Pad",
     "Ambient",
     "Dreamy",
     {off("SAW_ON2"), on("TRIANGLE_ON2"), feet("FEET2", 16), cents("DETUNE_CH3", 6),
      hz("LOWPASS_FREQ*", 1200), ms("VCA_ATTACK*", 1000), ms("VCA_RELEASE*", 2000), vibratoRate(5),
      aftertouchToVibrato(45), on("DELAY_ON"), ms("DELAY_TIME_LEFT", 450),
      ms("DELAY_TIME_RIGHT", 600), share("DELAY_DRYWET", 0.35f), share("DELAY_FEEDBACK_LEFT", 0.3f),
      share("DELAY_FEEDBACK_RIGHT", 0.3f), on("REVERB_ON"), kReverbRoute, outputDb(-15.5f)}},

    // ---- Keys ----
    {30,
     "Electric Tines",
     "Factory",
     "Keys",
     "Soul",
     "Warm",
     {off("SAW_ON*"),
      share("SINE_LEVEL1", 0.6f),
      off("FILTRE_LP_ON1"),
      on("TRIANGLE_ON2"),
      feet("FEET2", 4),
      hz("LOWPASS_FREQ2", 1500),
      off("LINE3_ON"),
      ms("VCA_DECAY*", 1000),
      level("VCA_SUSTAIN*", 0.3f),
      ms("VCA_RELEASE*", 300),
      velocityToBrightness(24),
      vibratoRate(5.5f),
      vibratoDepth(30),
      kWheelToVibrato,
      kWheelFullDepth,
      aftertouchToLevel(0.5f),
      levelFallBelowMiddleC(0.15f),
      levelFallAboveMiddleC(0.15f),
      on("PHASER_ON"),
      idleFootage("FEET3"),
      outputDb(-9)}},
    {31,
     "Funk Pluck Keys",
     "Factory",
     "Keys",
     "Funk",
     "Bright",
     {off("SAW_ON*"),
      on("PULSE_ON*"),
      duty("PULSE_WIDTH*", 0.15f),
      off("LINE2_ON"),
      off("LINE3_ON"),
      on("FILTRE_HP_ON*"),
      hz("HIGHPASS_FREQ*", 100),
      hz("LOWPASS_FREQ*", 2600),
      emphasis("LOWPASS_RES*", 1),
      ms("VCA_DECAY*", 600),
      level("VCA_SUSTAIN*", 0.2f),
      ms("VCA_RELEASE*", 30),
      velocityToBrightness(24),
      vibratoRate(5.5f),
      aftertouchToVibrato(45),
      kWheelToPulseWidth1,
      kWheelWidensPulse,
      idleFootage("FEET2"),
      idleFootage("FEET3"),
      outputDb(-25)}},
    {32,
     "Drawbar Organ",
     "Factory",
     "Organ",
     "Rock",
     "Warm",
     {off("SAW_ON1"),
      off("SAW_ON2"),
      share("SINE_LEVEL1", 0.4f),
      share("SINE_LEVEL2", 0.4f),
      off("FILTRE_LP_ON1"),
      off("FILTRE_LP_ON2"),
      feet("FEET1", 16),
      on("PULSE_ON3"),
      off("SAW_ON3"),
      feet("FEET3", 4),
      hz("LOWPASS_FREQ3", 800),
      ms("VCA_ATTACK*", 5),
      ms("VCA_RELEASE*", 30),
      velocityToLevel(0.6f),
      vibratoRate(6.5f),
      aftertouchToVibrato(45),
      pan("PAN_LEFTRIGHT1", -0.3f),
      pan("PAN_LEFTRIGHT3", 0.3f),
      on("CHORUS_ON"),
      {"CHORUS_TYPE", 1}, // the slow chorus: a ninth of the speed, full depth
      on("FILTRE_HP_ON3"),
      lowCut(20),
      outputDb(-24)}},
    {33,
     "Poly Piano",
     "FactoryLayer",
     "Keys",
     "Pop",
     "Soft",
     {off("SAW_ON2"),
      on("TRIANGLE_ON2"),
      feet("FEET2", 16),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ*", 1200),
      share("FILTRE_ATTACK_LEVEL*", 0.6f),
      ms("FILTRE_DECAY_TIME*", 700),
      ms("VCA_DECAY*", 1000),
      level("VCA_SUSTAIN*", 0.1f),
      ms("VCA_RELEASE*", 400),
      velocityToBrightness(24),
      vibratoRate(5),
      vibratoDepth(30),
      kWheelToVibrato,
      kWheelFullDepth,
      aftertouchToLevel(0.5f),
      kHighPassOn,
      lowCut(30),
      idleFootage("FEET3"),
      outputDb(-10.5f)}},
    {34,
     "Bell Keys",
     "FactoryFM",
     "Bell",
     "Ambient",
     "Bright",
     {off("SAW_ON*"), share("SINE_LEVEL1", 0.35f), share("SINE_LEVEL2", 0.35f),
      off("FILTRE_LP_ON1"), off("FILTRE_LP_ON2"), feet("FEET2", 2), on("TRIANGLE_ON3"),
      feet("FEET3", 3), hz("LOWPASS_FREQ3", 3000), ms("VCA_DECAY*", 2500),
      level("VCA_SUSTAIN*", 0.0f), ms("VCA_RELEASE*", 1000), on("REVERB_ON"), kReverbRoute,
      vibratoRate(6), vibratoDepth(25), kWheelToVibrato, kWheelFullDepth, outputDb(-19)}},
    {35,
     "Toy Glock",
     "FactoryFM",
     "Bell",
     "Pop",
     "Bright",
     {off("SAW_ON*"),
      on("TRIANGLE_ON1"),
      feet("FEET1", 4),
      share("SINE_LEVEL2", 0.5f),
      off("FILTRE_LP_ON2"),
      feet("FEET2", 2),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ1", 1500),
      ms("VCA_DECAY*", 700),
      level("VCA_SUSTAIN*", 0.0f),
      ms("VCA_RELEASE*", 500),
      vibratoRate(6),
      vibratoDepth(20),
      kWheelToVibrato,
      kWheelFullDepth,
      on("DELAY_ON"),
      ms("DELAY_TIME_LEFT", 375),
      ms("DELAY_TIME_RIGHT", 250),
      share("DELAY_DRYWET", 0.25f),
      kHighPassOn,
      off("FILTRE_HP_ON2"),
      lowCut(40),
      idleFootage("FEET3"),
      outputDb(-15.7f)}},
    {83,
     "Hollow Keys",
     "FactoryTAVOR3",
     "Keys",
     "Jazz",
     "Soft",
     {off("SAW_ON*"), on("PULSE_ON*"), duty("PULSE_WIDTH*", 0.5f), off("LINE3_ON"),
      feet("FEET2", 4), hz("LOWPASS_FREQ*", 1200), ms("VCA_DECAY*", 1000),
      level("VCA_SUSTAIN*", 0.3f), ms("VCA_RELEASE*", 300), aftertouchToBrightness(24), kHighPassOn,
      lowCut(40), idleFootage("FEET3"), outputDb(-19.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitNone,
     kLowPassAtHighRates},

    // ---- Plucks ----
    {40,
     "Pluck Bright",
     "Factory",
     "Pluck",
     "Electronic",
     "Bright",
     {off("LINE3_ON"), cents("DETUNE_CH2", -4), hz("LOWPASS_FREQ*", 350),
      share("FILTRE_ATTACK_LEVEL*", 0.9f), ms("FILTRE_DECAY_TIME*", 200),
      ms("FILTRE_RELEASE_TIME*", 100), ms("VCA_ATTACK*", 6), ms("VCA_DECAY*", 400),
      level("VCA_SUSTAIN*", 0.0f), ms("VCA_RELEASE*", 200), velocityToBrightness(24),
      on("DELAY_ON"), ms("DELAY_TIME_LEFT", 375), ms("DELAY_TIME_RIGHT", 250),
      share("DELAY_DRYWET", 0.3f), kHighPassOn, lowCut(40), idleFootage("FEET3"),
      outputDb(-12.5f)}},
    {41,
     "Harp Pluck",
     "Factory",
     "Pluck",
     "Cinematic",
     "Soft",
     {off("SAW_ON*"), on("TRIANGLE_ON*"), off("LINE3_ON"), feet("FEET2", 4),
      hz("LOWPASS_FREQ*", 1500), ms("VCA_DECAY*", 1000), level("VCA_SUSTAIN*", 0.0f),
      ms("VCA_RELEASE*", 700), vibratoRate(5), vibratoDepth(20), kWheelToVibrato, kWheelFullDepth,
      on("REVERB_ON"), kReverbRoute, kHighPassOn, lowCut(30), idleFootage("FEET3"),
      outputDb(-17.5f)}},
    {42,
     "Muted Guitar",
     "FactoryTAVOR3",
     "Pluck",
     "Funk",
     "Dark",
     {off("SAW_ON2"), on("PULSE_ON2"), feet("FEET2", 16), off("LINE3_ON"), hz("LOWPASS_FREQ*", 500),
      emphasis("LOWPASS_RES*", 1.5f), share("FILTRE_ATTACK_LEVEL*", 0.5f),
      ms("FILTRE_DECAY_TIME*", 80), ms("VCA_ATTACK*", 6), ms("VCA_DECAY*", 400),
      level("VCA_SUSTAIN*", 0.0f), ms("VCA_RELEASE*", 50), velocityToBrightness(24), kHighPassOn,
      lowCut(30), idleFootage("FEET3"), outputDb(-19.5f)}},
    {43,
     "Koto Pluck",
     "FactoryFM",
     "Pluck",
     "World",
     "Bright",
     {off("SAW_ON*"),
      on("PULSE_ON1"),
      duty("PULSE_WIDTH1", 0.3f),
      share("SINE_LEVEL2", 0.5f),
      off("FILTRE_LP_ON2"),
      feet("FEET2", 4),
      cents("DETUNE_CH2", 6),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ1", 3000),
      ms("VCA_DECAY*", 900),
      level("VCA_SUSTAIN*", 0.0f),
      ms("VCA_RELEASE*", 300),
      velocityToBrightness(24),
      levelFallBelowMiddleC(0.15f),
      levelFallAboveMiddleC(0.15f),
      vibratoRate(5),
      vibratoDepth(20),
      kWheelToVibrato,
      kWheelFullDepth,
      idleFootage("FEET3"),
      outputDb(-19.5f)}},
    {44,
     "Marimba",
     "FactoryFM",
     "Pluck",
     "World",
     "Warm",
     {off("SAW_ON*"), share("SINE_LEVEL*", 0.4f), off("FILTRE_LP_ON1"), off("FILTRE_LP_ON2"),
      feet("FEET2", 2), off("LINE3_ON"), ms("VCA_DECAY*", 300), level("VCA_SUSTAIN*", 0.0f),
      ms("VCA_RELEASE*", 200), vibratoRate(6), vibratoDepth(25), kWheelToVibrato, kWheelFullDepth,
      idleFootage("FEET3"), outputDb(-18)}},

    // ---- Effects ----
    {50,
     "Laser Zap",
     "FactoryTAVOR4",
     "FX",
     "Electronic",
     "Aggressive",
     {off("LINE2_ON"), off("LINE3_ON"), lineLfoToPitch("FM_AMOUNT1", 24), hz("PWM_SPEED1", 30),
      hz("LOWPASS_FREQ1", 150), emphasis("LOWPASS_RES1", 4), share("FILTRE_ATTACK_LEVEL1", 1),
      ms("FILTRE_DECAY_TIME1", 300), ms("VCA_ATTACK1", 6), ms("VCA_DECAY1", 500),
      level("VCA_SUSTAIN1", 0.0f), bendRange(12), idleFootage("FEET2"), idleFootage("FEET3"),
      outputDb(-25)},
     nullptr,
     nullptr,
     nullptr,
     kTraitInharmonic},
    {51,
     "Ring Bells",
     "FactoryTAVOR3",
     "FX",
     "Experimental",
     "Dark",
     {ringModulator(0.35f),
      hz("RING_SPEED", 200),
      ringDepth(0.8f),
      off("SAW_ON*"),
      on("TRIANGLE_ON*"),
      feet("FEET2", 4),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ*", 1200),
      ms("VCA_DECAY*", 1000),
      level("VCA_SUSTAIN*", 0.1f),
      ms("VCA_RELEASE*", 1000),
      {"MENU_DESTINATION_WHEEL", kRingModulatorSpeed},
      kWheelFullDepth,
      bendRange(12),
      on("REVERB_ON"),
      kReverbRoute,
      idleFootage("FEET3"),
      outputDb(-13)},
     nullptr,
     nullptr,
     nullptr,
     kTraitInharmonic},
    {52,
     "Ocean Surf",
     "FactoryTAVOR3",
     "FX",
     "Cinematic",
     "Soft",
     {off("SAW_ON*"), level("NOISE_LEVEL1", 0.8f), off("LINE2_ON"), off("LINE3_ON"),
      hz("LOWPASS_FREQ1", 1200), vibratoRate(0.1f), lfoToCutoff(6), lfoToLevel(0.15f),
      ms("VCA_ATTACK1", 1000), ms("VCA_RELEASE1", 2500), idleFootage("FEET*"), outputDb(-16.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitInharmonic,
     kNoiseAtHighRates},
    {53,
     "Phase Drone",
     "FactoryTAVOR4",
     "FX",
     "Ambient",
     "Dark",
     {feet("FEET*", 16), cents("DETUNE_CH1", -10), cents("DETUNE_CH3", 10),
      hz("LOWPASS_FREQ*", 350), emphasis("LOWPASS_RES*", 2), ms("VCA_ATTACK*", 800),
      ms("VCA_RELEASE*", 2500), on("PHASER_ON"), hz("PHASER_SPEED", 0.05f),
      share("PHASER_DRYWET", 0.8f), outputDb(-17.5f)}},
    {54,
     "Echo Blip",
     "FactoryTAVOR4",
     "FX",
     "Retro",
     "Dreamy",
     {off("SAW_ON*"), on("PULSE_ON1"), off("LINE2_ON"), off("LINE3_ON"), hz("LOWPASS_FREQ1", 3000),
      ms("VCA_DECAY1", 200), level("VCA_SUSTAIN1", 0.3f), ms("VCA_RELEASE1", 80), on("DELAY_ON"),
      ms("DELAY_TIME_LEFT", 375), ms("DELAY_TIME_RIGHT", 500), share("DELAY_FEEDBACK_LEFT", 0.45f),
      share("DELAY_FEEDBACK_RIGHT", 0.45f), share("DELAY_DRYWET", 0.45f), kHighPassOn, lowCut(40),
      idleFootage("FEET2"), idleFootage("FEET3"), outputDb(-17)}},

    // ---- Arpeggiated ----
    {60,
     "Arp Sparkle",
     "FactorySeq",
     "Arp",
     "Electronic",
     "Bright",
     {off("LINE3_ON"), cents("DETUNE_CH2", 7), hz("LOWPASS_FREQ*", 2600), ms("VCA_DECAY*", 200),
      level("VCA_SUSTAIN*", 0.3f), ms("VCA_RELEASE*", 100), on("ARP_ON"), on("ARP_UP"),
      share("ARP_OCTAVE", 0.5f), on("CLOCK_RATE_SYNC"), share("ARP_GATE", 0.5f), on("DELAY_ON"),
      ms("DELAY_TIME_LEFT", 375), ms("DELAY_TIME_RIGHT", 250), share("DELAY_DRYWET", 0.3f),
      idleFootage("FEET3"), outputDb(-10.5f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitPattern},
    {61,
     "Arp Up Down",
     "FactorySeq",
     "Arp",
     "Retro",
     "Warm",
     {off("SAW_ON*"), on("PULSE_ON*"), off("LINE3_ON"), cents("DETUNE_CH2", 7),
      hz("LOWPASS_FREQ*", 1200), emphasis("LOWPASS_RES*", 1), ms("VCA_DECAY*", 300),
      level("VCA_SUSTAIN*", 0.2f), on("ARP_ON"), on("ARP_UP"), on("ARP_DOWN"),
      share("ARP_OCTAVE", 0.5f), on("CLOCK_RATE_SYNC"), idleFootage("FEET3"), outputDb(-17)},
     nullptr,
     nullptr,
     nullptr,
     kTraitPattern},
    {62,
     "Chord Stabs",
     "FactorySeq",
     "Arp",
     "House",
     "Bright",
     {off("LINE3_ON"),
      cents("DETUNE_CH2", 7),
      hz("LOWPASS_FREQ*", 1200),
      share("FILTRE_ATTACK_LEVEL*", 0.6f),
      ms("FILTRE_DECAY_TIME*", 150),
      ms("VCA_DECAY*", 400),
      level("VCA_SUSTAIN*", 0.15f),
      levelFallBelowMiddleC(0.1f),
      levelFallAboveMiddleC(0.1f),
      vibratoRate(5.5f),
      vibratoDepth(60),
      kWheelToVibrato,
      kWheelFullDepth,
      on("ARP_ON"),
      on("ARP_POLY"),
      share("ARP_OCTAVE", 1),
      on("CLOCK_RATE_SYNC"),
      share("ARP_GATE", 0.5f),
      on("REVERB_ON"),
      kReverbRoute,
      kHighPassOn,
      lowCut(40),
      idleFootage("FEET3"),
      outputDb(-18.7f)},
     "047",
     nullptr,
     nullptr,
     kTraitPattern},
    {63,
     "Random Bubbles",
     "FactorySeq",
     "Arp",
     "Experimental",
     "Dreamy",
     {off("SAW_ON*"),
      share("SINE_LEVEL1", 0.5f),
      off("FILTRE_LP_ON1"),
      on("TRIANGLE_ON2"),
      cents("DETUNE_CH2", 6),
      off("LINE3_ON"),
      hz("LOWPASS_FREQ*", 3000),
      ms("VCA_DECAY*", 150),
      level("VCA_SUSTAIN*", 0.0f),
      ms("VCA_RELEASE*", 150),
      on("ARP_ON"),
      share("ARP_OCTAVE", 0),
      share("CLOCK_RATE", 0.6f),
      on("DELAY_ON"),
      ms("DELAY_TIME_LEFT", 300),
      ms("DELAY_TIME_RIGHT", 200),
      share("DELAY_DRYWET", 0.4f),
      vibratoRate(6),
      vibratoDepth(60),
      kWheelToVibrato,
      kWheelFullDepth,
      idleFootage("FEET3"),
      outputDb(-12)},
     nullptr,
     nullptr,
     nullptr,
     kTraitPattern},
    {64,
     "Trance Gate",
     "FactorySeq",
     "Arp",
     "Trance",
     "Aggressive",
     {cents("DETUNE_CH1", -7), cents("DETUNE_CH3", 7), hz("LOWPASS_FREQ*", 2600),
      ms("VCA_DECAY*", 100), level("VCA_SUSTAIN*", 0.6f), on("ARP_ON"), on("ARP_UP"),
      share("ARP_OCTAVE", 1), on("CLOCK_RATE_SYNC"), share("ARP_GATE", 0.3f), on("REVERB_ON"),
      kReverbRoute, outputDb(-15)},
     nullptr,
     nullptr,
     nullptr,
     kTraitPattern},

    // ---- Sequenced ----
    {70,
     "Step Bassline",
     "FactorySeq",
     "Seq",
     "Techno",
     "Dark",
     {off("LINE2_ON"), off("LINE3_ON"), feet("FEET1", 16), hz("LOWPASS_FREQ1", 350),
      emphasis("LOWPASS_RES1", 2), share("FILTRE_ATTACK_LEVEL1", 0.7f),
      ms("FILTRE_DECAY_TIME1", 150), ms("VCA_ATTACK1", 6), ms("VCA_DECAY1", 200),
      level("VCA_SUSTAIN1", 0.3f), on("ARP_ON"), stepSequence(), share("ARP_OCTAVE", 1),
      on("CLOCK_RATE_SYNC"), sequenceSteps(16), idleFootage("FEET2"), idleFootage("FEET3"),
      outputDb(-17)},
     nullptr,
     "9070507090705030",
     "x.xxx.x.xx.xx.x.",
     kTraitPattern},
    {71,
     "Pulse Sequence",
     "FactorySeq",
     "Seq",
     "Electronic",
     "Bright",
     {off("SAW_ON*"), on("PULSE_ON*"), off("LINE3_ON"), cents("DETUNE_CH2", 7),
      hz("LOWPASS_FREQ*", 1200), ms("VCA_DECAY*", 150), level("VCA_SUSTAIN*", 0.1f), on("ARP_ON"),
      stepSequence(), share("ARP_OCTAVE", 0.5f), on("CLOCK_RATE_SYNC"), sequenceSteps(16),
      on("DELAY_ON"), ms("DELAY_TIME_LEFT", 375), ms("DELAY_TIME_RIGHT", 250),
      share("DELAY_DRYWET", 0.3f), idleFootage("FEET3"), outputDb(-12)},
     nullptr,
     "1357913579135791",
     "xxxxxxxxxxxxxxxx",
     kTraitPattern,
     kLowPassAtHighRates},
    {72,
     "Berlin School",
     "FactorySeq",
     "Seq",
     "Ambient",
     "Dreamy",
     {off("LINE3_ON"),
      cents("DETUNE_CH2", -7),
      hz("LOWPASS_FREQ*", 1500),
      emphasis("LOWPASS_RES*", 2),
      share("FILTRE_ATTACK_LEVEL*", 0.6f),
      ms("FILTRE_DECAY_TIME*", 300),
      ms("VCA_DECAY*", 300),
      level("VCA_SUSTAIN*", 0.5f),
      velocityToLevel(1),
      vibratoRate(5.5f),
      vibratoDepth(30),
      kWheelToVibrato,
      kWheelFullDepth,
      on("ARP_ON"),
      stepSequence(),
      on("CLOCK_RATE_SYNC"),
      sequenceSteps(16),
      on("DELAY_ON"),
      ms("DELAY_TIME_LEFT", 375),
      ms("DELAY_TIME_RIGHT", 500),
      share("DELAY_DRYWET", 0.4f),
      on("REVERB_ON"),
      kReverbRoute,
      idleFootage("FEET3"),
      outputDb(-12)},
     nullptr,
     "0369036903690369",
     "xxxxxxx.xxxxxx.x",
     kTraitPattern},
    {73,
     "Broken Beat Seq",
     "FactorySeq",
     "Seq",
     "Breaks",
     "Aggressive",
     {off("SAW_ON*"), on("PULSE_ON1"), level("NOISE_LEVEL2", 0.3f), off("LINE3_ON"),
      hz("LOWPASS_FREQ*", 2600), ms("VCA_DECAY*", 80), level("VCA_SUSTAIN*", 0.0f), on("ARP_ON"),
      stepSequence(), on("CLOCK_RATE_SYNC"), sequenceSteps(16), idleFootage("FEET2"),
      idleFootage("FEET3"), outputDb(-9.5f)},
     nullptr,
     "9000600090030600",
     "x..x..x.x..x.x..",
     kTraitPattern},

    // ---- More basses, leads and pads across the banks ----
    {80,
     "Warm Funk Bass",
     "FactoryTAVOR4",
     "Bass",
     "Funk",
     "Warm",
     {off("LINE3_ON"), off("SAW_ON*"), on("PULSE_ON*"), feet("FEET1", 16), hz("LOWPASS_FREQ*", 150),
      emphasis("LOWPASS_RES*", 1.5f), share("FILTRE_ATTACK_LEVEL*", 0.8f),
      ms("FILTRE_DECAY_TIME*", 300), level("VCA_SUSTAIN*", 0.9f), ms("VCA_RELEASE*", 60),
      velocityToBrightness(24), playMode(kMonoLast), idleFootage("FEET3"), outputDb(-19.7f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {81,
     "Velvet Lead",
     "FactoryTAVOR4",
     "Lead",
     "Soul",
     "Soft",
     {off("SAW_ON*"), on("TRIANGLE_ON*"), off("LINE3_ON"), feet("FEET2", 4),
      hz("LOWPASS_FREQ*", 1500), ms("VCA_ATTACK*", 30), ms("VCA_RELEASE*", 300), vibratoRate(5),
      vibratoDepth(25), kWheelToVibrato, kWheelFullDepth, aftertouchToLevel(0.5f),
      playMode(kMonoLast), pan("PAN_LEFTRIGHT1", -0.3f), pan("PAN_LEFTRIGHT2", 0.3f),
      on("CHORUS_ON"), share("CHORUS_SPEED", 0.28f), idleFootage("FEET3"), outputDb(-14.7f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {82,
     "Frozen Lake",
     "FactoryTAVOR3",
     "Pad",
     "Cinematic",
     "Dreamy",
     {off("SAW_ON*"),
      on("TRIANGLE_ON1"),
      share("SINE_LEVEL2", 0.5f),
      off("FILTRE_LP_ON2"),
      cents("DETUNE_CH2", 7),
      on("PULSE_ON3"),
      pwmDepth("PWM_AMOUNT3", 0.25f),
      feet("FEET3", 4),
      hz("LOWPASS_FREQ*", 3000),
      ms("VCA_ATTACK*", 1000),
      ms("VCA_RELEASE*", 2500),
      levelFallAboveMiddleC(0.2f),
      vibratoRate(5),
      aftertouchToVibrato(45),
      on("CHORUS_ON"),
      share("CHORUS_SPEED", 0.28f),
      on("REVERB_ON"),
      kReverbRoute,
      share("TEMPS_DIFFUSION", 0.5f),
      outputDb(-22)}},
    {84,
     "Stereo Strings",
     "FactoryLayer",
     "Strings",
     "Cinematic",
     "Warm",
     {share("PAN_LEFTRIGHT1", 0.3f), share("PAN_LEFTRIGHT3", 0.7f), cents("DETUNE_CH1", -6),
      cents("DETUNE_CH3", 6), hz("LOWPASS_FREQ*", 2600), ms("VCA_ATTACK*", 300),
      ms("VCA_RELEASE*", 1000), vibratoRate(5), aftertouchToVibrato(45), on("CHORUS_ON"),
      share("CHORUS_SPEED", 0.28f), outputDb(-24.0f)}},
    {85,
     "Big Unison Lead",
     "FactoryLayer",
     "Lead",
     "Trance",
     "Aggressive",
     {cents("DETUNE_CH1", -5), cents("DETUNE_CH3", 5), hz("LOWPASS_FREQ*", 3500),
      ms("VCA_RELEASE*", 200), playMode(kMonoLast), unison(2), kUnisonDrift, vibratoRate(5.5f),
      aftertouchToVibrato(45), bendRange(12), on("DELAY_ON"), ms("DELAY_TIME_LEFT", 375),
      ms("DELAY_TIME_RIGHT", 250), share("DELAY_DRYWET", 0.25f), outputDb(-20)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono},
    {86,
     "Tape Flute",
     "FactoryFM",
     "Lead",
     "Retro",
     "Soft",
     {off("SAW_ON*"), share("SINE_LEVEL1", 0.5f), level("NOISE_LEVEL1", 0.05f),
      hz("LOWPASS_FREQ1", 2000), off("LINE2_ON"), off("LINE3_ON"), ms("VCA_ATTACK1", 80),
      ms("VCA_RELEASE1", 200), vibratoRate(4.5f), vibratoDepth(8), aftertouchToVibrato(45),
      playMode(kMonoLast), idleFootage("FEET2"), idleFootage("FEET3"), outputDb(-21.2f)},
     nullptr,
     nullptr,
     nullptr,
     kTraitMono,
     kNoiseAtHighRates},

    // ---- The start-up sound: a saw with a soft triangle an octave below, a touch of chorus and
    // room. The triangle's partials (odd multiples of the sub-octave) never meet the saw's, so the
    // note's level does not depend on where the two oscillators happen to start. ----
    {485,
     "Quillon Welcome",
     "Factory",
     "Pad",
     "Analog",
     "Warm",
     {off("LINE2_ON"),
      off("SAW_ON3"),
      on("TRIANGLE_ON3"),
      feet("FEET3", 16),
      share("VCA_LEVEL3", 0.5f),
      hz("LOWPASS_FREQ*", 1800),
      emphasis("LOWPASS_RES*", 0.5f),
      share("FILTRE_ATTACK_LEVEL*", 0.3f),
      ms("FILTRE_DECAY_TIME*", 700),
      ms("VCA_ATTACK*", 8),
      ms("VCA_DECAY*", 700),
      level("VCA_SUSTAIN*", 0.7f),
      ms("VCA_RELEASE*", 500),
      velocityToBrightness(18),
      on("CHORUS_ON"),
      share("CHORUS_SPEED", 0.28f),
      on("REVERB_ON"),
      kReverbRoute,
      kHighPassOn,
      lowCut(20),
      vibratoRate(5),
      aftertouchToVibrato(45),
      outputDb(-19)}},
};
} // namespace

std::span<const FactoryPreset> FactoryLibrary::presets()
{
    return kPresets;
}

std::span<const FactorySetting> FactoryLibrary::neutralBase()
{
    return kNeutralBase;
}
