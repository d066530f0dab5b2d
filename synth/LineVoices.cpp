/*
 * Defines the tables behind the built-in line voices and the two lookups that use them. kSetIds
 * lists each line's 32 parameter ids in set order, so the value at position k of a filled array
 * belongs to kSetIds[line][k]. kRows maps each row of kValues to a set position and a curve.
 * normalizedValues first writes the values that no row covers, then fills the covered positions
 * from the chosen voice's column. voiceOf turns a selection id into the line and voice that
 * normalizedValues expects.
 */
#include "synth/LineVoices.h"

// Position k holds the same setting in all three lines, so ids pair up across lines by position:
// position 9 is id 5, 33 and 60.
const ParamId LineVoices::kSetIds[3][kSetSize] = {
    {0,  1,  27,  2,   3,   164, 165, 166, 4,  5,  6,  7,  8,  9,  10, 11,
     12, 13, 220, 221, 226, 14,  15,  16,  17, 18, 19, 20, 21, 22, 23, 24},
    {28, 29, 54,  30,  31,  168, 169, 170, 32, 33, 34, 35, 36, 37, 38, 39,
     40, 41, 222, 223, 227, 42,  43,  44,  45, 46, 47, 48, 50, 51, 52, 53},
    {55, 56, 82,  57,  58,  172, 173, 174, 59, 60, 61, 62, 63, 64, 65, 66,
     67, 68, 224, 225, 228, 69,  70,  71,  72, 73, 74, 75, 78, 79, 80, 81},
};

// Row i reads kValues[line][i], so this order must follow the rows of kValues. Set positions 2, 6
// and 18 to 21 appear in no row; these six plus the 26 rows cover all 32 positions.
const LineVoices::Row LineVoices::kRows[kRowCount] = {
    {0, ParamCurveId::LfoRate},           // PWM_SPEED (Hz)
    {1, ParamCurveId::ModAmount},         // PWM_AMOUNT (factor)
    {3, ParamCurveId::None},              // FM_AMOUNT
    {4, ParamCurveId::PulseWidth},        // PULSE_WIDTH (duty)
    {5, ParamCurveId::None},              // PULSE_ON
    {7, ParamCurveId::None},              // SAW_ON
    {8, ParamCurveId::None},              // NOISE_LEVEL
    {9, ParamCurveId::HighPassFrequency}, // HIGHPASS_FREQ (Hz)
    {10, ParamCurveId::LineResonance},    // HIGHPASS_RES
    {11, ParamCurveId::LowPassFrequency}, // LOWPASS_FREQ (Hz)
    {12, ParamCurveId::LineResonance},    // LOWPASS_RES
    {13, ParamCurveId::None},             // FILTRE_INITIAL_LEVEL
    {14, ParamCurveId::None},             // FILTRE_ATTACK_LEVEL
    {15, ParamCurveId::AttackTime},       // FILTRE_ATTACK_TIME (ms)
    {16, ParamCurveId::DecayTime},        // FILTRE_DECAY_TIME (ms)
    {17, ParamCurveId::ReleaseTime},      // FILTRE_RELEASE_TIME (ms)
    {22, ParamCurveId::None},             // SINE_LEVEL
    {23, ParamCurveId::AttackTime},       // VCA_ATTACK (ms)
    {24, ParamCurveId::DecayTime},        // VCA_DECAY (ms)
    {25, ParamCurveId::None},             // VCA_SUSTAIN
    {26, ParamCurveId::ReleaseTime},      // VCA_RELEASE (ms)
    {27, ParamCurveId::None},             // VCA_LEVEL
    {28, ParamCurveId::None},             // INITIAL_BRILLIANCE
    {29, ParamCurveId::None},             // INITIAL_LEVEL
    {30, ParamCurveId::None},             // AFTER_BRILLIANCE
    {31, ParamCurveId::None},             // AFTER_LEVEL
};

bool LineVoices::voiceOf(ParamId id, int32_t& line, int32_t& voice)
{
    if (id < kFirstVoiceId || id > kLastVoiceId) return false;
    line = (id - kFirstVoiceId) / kVoicesPerLine;
    voice = (id - kFirstVoiceId) % kVoicesPerLine;
    return true;
}

// Always writes all kSetSize entries, so the caller's array never keeps old contents. A line
// outside 0..2 or a voice outside 0..10 yields only the shared values, with no error reported.
void LineVoices::normalizedValues(int32_t line, int32_t voice, float values[kSetSize])
{
    // Settings every voice shares: pan centred, triangle off, both filters in, key follow on,
    // filter level full.
    for (int32_t k = 0; k < kSetSize; ++k) values[k] = 0.0f;
    // No kRows row targets positions 2, 6 or 18 to 21, so the values set here survive the row loop
    // unchanged for every voice.
    values[2] = 0.5f;
    values[6] = 0.0f;
    // The chained assignment sets all four positions, 18 to 21, to 1.
    values[18] = values[19] = values[20] = values[21] = 1.0f;
    // The check comes after the shared values, so an invalid voice still leaves a complete array.
    // It comes before the loop, so kValues is never indexed out of range.
    if (line < 0 || line > 2 || voice < 0 || voice >= kVoicesPerLine) return;
    for (const Row& row : kRows)
    {
        const float v = kValues[line][&row - kRows][voice];
        // A None row is copied as it stands; any other goes through the inverse of its curve, so
        // 3.4 Hz lands at position 0 as the LfoRate curve's normalized value for 3.4.
        values[row.setIndex] =
            row.curve == ParamCurveId::None ? v : ParamCurve::of(row.curve).toNormalized(v);
    }
}
