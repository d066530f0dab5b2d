/*
 * Maps a sample rate to one of three classes and hands out each class's constants and its
 * tap-major copies of the step tables. `makeRows` fills a class's three static buffers through
 * `regroup` once, when `oscillatorStepRows` is first called for that class; after that, every
 * caller shares the same rows.
 */
#include "dsp/voice/OscillatorStepTables.h"

namespace
{
constexpr OscillatorStepClass kClasses[3] = {
    {1, 512, kOscStepLength1, 8192, 11, kOscStep1, kOscSoftStep1, kOscRamp1},
    {2, 1024, kOscStepLength2, 16384, 12, kOscStep2, kOscSoftStep2, kOscRamp2},
    {3, 2048, kOscStepLength3, 16384, 24, kOscStep3, kOscSoftStep3, kOscRamp3},
};

// Row length and storage of the tap-major copies: ceil(L / P) entries per row rounded up to whole
// cache lines (16 floats), P rows, each starting on a line: a correction's row then spans as few
// lines as it can.
constexpr int32_t kLineFloats = 16;
constexpr int32_t rowStride(int32_t length, int32_t phases)
{
    // Ceiling of L / P, rounded up to a multiple of 16. For class 1: (22028 + 511) / 512 = 44
    // entries, which rounds to 48.
    return ((length + phases - 1) / phases + kLineFloats - 1) / kLineFloats * kLineFloats;
}
constexpr int32_t kStride1 = rowStride(kClasses[0].length, kClasses[0].phases);
constexpr int32_t kStride2 = rowStride(kClasses[1].length, kClasses[1].phases);
constexpr int32_t kStride3 = rowStride(kClasses[2].length, kClasses[2].phases);
alignas(64) float gRows1[3][kClasses[0].phases * kStride1];
alignas(64) float gRows2[3][kClasses[1].phases * kStride2];
alignas(64) float gRows3[3][kClasses[2].phases * kStride3];

void regroup(const OscillatorStepClass& k, int32_t stride, float* out, const float* table,
             float past)
{
    for (int32_t p = 0; p < k.phases; ++p)
        for (int32_t j = 0; j < stride; ++j)
        {
            const int32_t t = p + j * k.phases;
            // Row p, column j reads table entry p + j·P. Columns past L are filled with `past`, so
            // padded rows never read beyond the table.
            out[p * stride + j] = t < k.length ? table[t] : past;
        }
}

template <int32_t Size>
OscillatorStepRows makeRows(const OscillatorStepClass& k, int32_t stride, float (&rows)[3][Size])
{
    regroup(k, stride, rows[0], k.step, 1.0f);
    regroup(k, stride, rows[1], k.softStep, 1.0f);
    // The ramp is padded with 0, while both steps are padded with their settled value of 1.
    regroup(k, stride, rows[2], k.ramp, 0.0f);
    return {stride, rows[0], rows[1], rows[2]};
}
} // namespace

const OscillatorStepRows& oscillatorStepRows(int32_t rateClass)
{
    if (rateClass == 2)
    {
        // Function-local statics are initialised once, and the language makes that first
        // initialisation safe under concurrent calls.
        static const OscillatorStepRows rows = makeRows(kClasses[1], kStride2, gRows2);
        return rows;
    }
    if (rateClass == 3)
    {
        static const OscillatorStepRows rows = makeRows(kClasses[2], kStride3, gRows3);
        return rows;
    }
    static const OscillatorStepRows rows = makeRows(kClasses[0], kStride1, gRows1);
    return rows;
}

int32_t oscillatorRateClass(double sampleRate)
{
    if (sampleRate <= 44100.0) return 1;
    if (sampleRate <= 48000.0) return 2;
    return 3;
}

const OscillatorStepClass& oscillatorStepClass(int32_t rateClass)
{
    if (rateClass == 2) return kClasses[1];
    if (rateClass == 3) return kClasses[2];
    return kClasses[0];
}
