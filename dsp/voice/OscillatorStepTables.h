// OscillatorStepTables: the stored band-limited step shapes that the oscillator adds around every
// discontinuity of its saw and pulse and every corner of its triangle.
//
// Three sample-rate classes, each with three float tables indexed by time in 1/P-sample units,
// where index Z is the instant of the discontinuity:
//   step      a band-limited unit step (0 at index 0, 1 at the end), for the saw;
//   softStep  a softer unit step with almost no overshoot, for the pulse;
//   ramp      the normalised integral of a band-limited step with its knee at Z (about 0 before
//             Z, (t - Z) / (L - Z) after it), for the corners of the triangle.
// The values are generated offline by tools/oscillator_steps and stored as constant data in
// dsp/voice/generated/. The oscillator reads them through a tap-major copy of the same values
// (oscillatorStepRows), made once per class.
#pragma once

#include <cstdint>

struct OscillatorStepClass
{
    int32_t rateClass;  // 1, 2 or 3
    int32_t phases;     // P: table entries per sample
    int32_t length;     // L: entries per table
    int32_t zeroIndex;  // Z: the instant of the discontinuity
    int32_t eventDelay; // D: samples between a crossing and its correction
    const float* step;
    const float* softStep;
    const float* ramp;
};

// The class of a sample rate: 1 up to 44100 Hz, 2 up to 48000 Hz, 3 above.
int32_t oscillatorRateClass(double sampleRate);
// The constants and tables of class 1, 2 or 3 (any other value answers class 1).
const OscillatorStepClass& oscillatorStepClass(int32_t rateClass);

// The tables of a class regrouped tap-major: row p (0 <= p < P) holds the entries p, p + P,
// p + 2P, ... of a table next to each other, `stride` per row, so that a correction, which reads
// one entry per sample, reads a few cache lines instead of one per entry. Entries past the
// table's end read the step's final 1 (step, softStep) or 0 (ramp). The copy is made on the first
// call for a class (the oscillator's init and rate change make it, never its block processing) and
// is shared by the process.
struct OscillatorStepRows
{
    int32_t stride;
    const float* step;
    const float* softStep;
    const float* ramp;
};
const OscillatorStepRows& oscillatorStepRows(int32_t rateClass);

// Table sizes, fixed by the stored data.
constexpr int32_t kOscStepLength1 = 22028;
constexpr int32_t kOscStepLength2 = 45056;
constexpr int32_t kOscStepLength3 = 81920;

extern const float kOscStep1[kOscStepLength1];
extern const float kOscSoftStep1[kOscStepLength1];
extern const float kOscRamp1[kOscStepLength1];
extern const float kOscStep2[kOscStepLength2];
extern const float kOscSoftStep2[kOscStepLength2];
extern const float kOscRamp2[kOscStepLength2];
extern const float kOscStep3[kOscStepLength3];
extern const float kOscSoftStep3[kOscStepLength3];
extern const float kOscRamp3[kOscStepLength3];
