// CResonatorBand: one band filter of the engine's three-band resonator effect.
//
// A second-order low-pass, high-pass or band-pass (the audio-EQ-cookbook shapes, band-pass with
// unity peak gain) designed by the bilinear transform from a frequency, a Q and a linear gain,
// run in double precision as a direct-form-I biquad. New settings do not jump: the coefficients
// glide toward the new design with a 100 ms one-pole per sample, and the filter runs on fixed
// coefficients again once every one is within 1e-5 of its target. The first block after init,
// reset or a sample-rate change takes the design at once.
//
// The engine holds twelve instances (band b, channel c, stage s is number b + 3c + 6s), sets
// them through setParameters between blocks and once per internal block runs each band beside
// the same band of the other channel (processPair, the two in one vector); in and out may be the
// same buffer. Frequencies are kept inside 1 Hz .. 0.49 x the sample rate and Q
// inside 0.01 .. 1000 when a design is made, so that no setting can make a band unstable.
#pragma once

#include <cstdint>

#include "dsp/common/InstanceCount.h"

class CResonatorBand
{
public:
    // Filter types as stored after mapping the engine's type codes.
    enum Type : int32_t
    {
        kBandPass = 16,
        kHighPass = 18,
        kLowPass = 19
    };
    // Type codes as the engine passes them.
    enum Code : int32_t
    {
        kCodeUnset = 0, // band-pass; the engine's initial second-stage filters
        kCodeBandPass = 21,
        kCodeHighPass = 23,
        kCodeLowPass = 24
    };

    // Coefficient order of targetCoefficients / currentCoefficients.
    enum Coefficient : int32_t
    {
        kA1 = 0,
        kA2,
        kB0,
        kB1,
        kB2,
        kCoefficientCount
    };

    static constexpr float kMinimumFrequency = 1.0f;
    static constexpr float kMaximumFrequencyRatio = 0.49f; // of the sample rate
    static constexpr float kMinimumQ = 0.01f;
    static constexpr float kMaximumQ = 1000.0f;

    CResonatorBand() = default;
    ~CResonatorBand() = default;

    // Answers 0. A rate that is not a positive finite number is taken as 44100 Hz.
    int32_t init(float sampleRate, int32_t blockLength);
    // Follows a new host rate: the next block redesigns at that rate and takes the coefficients
    // at once (a glide would sweep the band across the spectrum). Invalid rates are ignored.
    void setSampleRate(float sampleRate);
    void free() {}
    void reset();

    // type code 0, 21, 23 or 24 (other codes keep the current type); frequency in Hz; linear
    // gain; Q. The Q limit, Q modulation scale and gain-table flag play no part in the sound.
    void setParameters(int32_t typeCode, float frequency, float gain, float q, float qLimit,
                       float qModulationScale, int32_t gainTableFlag);
    // A flag without effect on the sound; the engine sets 1 after init.
    void setListMode(int32_t mode) { listMode_ = mode; }

    // One block of count samples; in and out may be the same buffer.
    void process(const float* in, float* out, int32_t count);
    // The same as left.process(inLeft, outLeft, count) and right.process(inRight, outRight,
    // count), the two bands side by side in one vector while both run on fixed coefficients.
    static void processPair(CResonatorBand& left, CResonatorBand& right, const float* inLeft,
                            const float* inRight, float* outLeft, float* outRight, int32_t count);

    // The whole bank of twelve bands (b + 3c + 6s as the engine numbers them; the second stages
    // only when `second`), as processPair runs them band by band: a channel's output is
    // (band 2 + band 1 + band 0) x gain, each band's stages in series, every value rounded where
    // the band-by-band path stores it. All bands run in one pass over the block, band beside
    // band. Answers false, having changed nothing but the bands' pending designs, when that pass
    // does not apply (a band's coefficients glide, a band's output starts in its decay flush,
    // buffers overlap); the caller then runs the bands by processPair.
    static bool processBank(CResonatorBand* bands, bool second, const float* inLeft,
                            const float* inRight, float* outLeft, float* outRight, float gain,
                            int32_t count);
    // Read-outs.
    float sampleRate() const { return sampleRate_; }
    int32_t type() const { return type_; }
    float frequency() const { return frequency_; }
    float q() const { return q_; }
    float gain() const { return gain_; }
    int32_t listMode() const { return listMode_; }
    const double* targetCoefficients() const { return target_; }
    const double* currentCoefficients() const { return current_; }
    // The glide coefficient applied per sample.
    float glideCoefficient() const { return glide_; }
    static int32_t liveInstances() { return InstanceCount<CResonatorBand>::live(); }

private:
    // The settings and the design for the next block; answers whether the coefficients glide.
    bool prepare();
    void flushDecay(float* out, int32_t count);
    void design();
    void bilinear();
    void runFixed(const float* in, float* out, int32_t count);
    void runGliding(const float* in, float* out, int32_t count);
    void setRateFields(float sampleRate);

    InstanceCount<CResonatorBand> instances_;

    float sampleRate_ = 44100.0f;
    float samplePeriod_ = 1.0f / 44100.0f;
    int32_t blockLength_ = 44;
    int32_t firstRun_ = 1;
    int32_t type_ = kCodeBandPass;
    int32_t designedType_ = kCodeBandPass;
    float q_ = 0.7f;
    float baseQ_ = 0.7f;
    float frequency_ = 1000.0f;
    float baseFrequency_ = 1000.0f;
    float gain_ = 1.0f;
    float baseGain_ = 1.0f;
    int32_t changed_ = 0;
    float glide_ = 0.0f;
    int32_t listMode_ = 0;

    // x1, x2, y1, y2.
    double x1_ = 0.0;
    double x2_ = 0.0;
    double y1_ = 0.0;
    double y2_ = 0.0;

    double target_[kCoefficientCount] = {0.0, 0.0, 1.0, 0.0, 0.0};
    double current_[kCoefficientCount] = {0.0, 0.0, 1.0, 0.0, 0.0};

    // Design scratch: the analog prototype, then the digital coefficients.
    struct DesignRecord
    {
        double num0, num1, num2, den0, den1, den2;
        double a0, a1, a2, b0, b1, b2;
    };
    DesignRecord record_{};
};
