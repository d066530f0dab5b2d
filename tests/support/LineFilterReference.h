// LineFilterReference: the line filter computed the long way, for the tests that hold the module
// against it: every sample designed on its own with the library's tan, pow and exp, the cutoff's
// semitone ratio read from the shared curve, the low-pass grid read corner by corner, and the
// per-block glides, drift, DC blocker, per-sample coefficient glide and saturation around it.
//
// The designs keep the module's two guards: a shelf's corner is held below 0.48 of the rate (and
// above 1 Hz) and its Q above 0.01, so that a section stays stable at every rate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/common/CSharedTables.h"
#include "dsp/common/DspMath.h"
#include "dsp/voice/CFiltreLigne.h"
#include "dsp/voice/FilterDesignTables.h"

namespace line_filter_reference
{
using Coefficients = CFiltreLigne::Coefficients;

// The high-shelf section of the low-pass mode, with the library functions.
inline Coefficients exactShelf(float sampleRate, float frequency, float q1, float q2, float gainDb)
{
    if (gainDb == 0.0f) return {};
    const float highest = CFiltreLigne::kMaxDesignFraction * sampleRate;
    if (!(frequency <= highest)) frequency = highest;
    if (!(frequency >= 1.0f)) frequency = 1.0f;
    if (!(q1 > 0.01f)) q1 = 0.01f;
    if (q2 == 0.0f) q2 = q1;
    const double a = std::pow(10.0, gainDb / 20.0);
    const float samplePeriod = 1.0f / sampleRate;
    const float argument = static_cast<float>(dsp::kPi * frequency / sampleRate);
    const float bracket = static_cast<float>(sampleRate * std::tan(argument) / dsp::kPi);
    const double w = 2.0 * dsp::kPi * bracket;
    const double v = static_cast<float>(std::sqrt(a));
    const double k = 0.5f * samplePeriod;
    const double wk2 = w * w * k * k;
    const double n1 = w * v / q2 * k;
    const double d1 = w / q1 * k;
    const double a0 = 1.0 + d1 + wk2;
    return {2.0 * (wk2 - 1.0) / a0, (1.0 - d1 + wk2) / a0, (a + n1 + wk2) / a0,
            2.0 * (wk2 - a) / a0, (a - n1 + wk2) / a0};
}

// The high-pass section from the effective corner and Q.
inline Coefficients exactHighPass(float sampleRate, float f, float q)
{
    const double w = 2.0 * dsp::kPi * sampleRate * std::tan(f / sampleRate);
    const double g = 1.0 / (w * w);
    const double h = 1.0 / (w * q);
    const double k = 0.5 / sampleRate;
    const double a0 = h * k + g + k * k;
    return {2.0 * (k * k - g) / a0, (g - h * k + k * k) / a0, g / a0, -2.0 * g / a0, g / a0};
}

// One line filter in the low-pass (4) or high-pass (5) mode, switched on at a cutoff and Q with a
// per-sample cutoff modulation (semitones, amount 1) that is 0 at the switch, and one audio
// source of amount 1.
class PerSampleLineFilter
{
public:
    PerSampleLineFilter(float rate, int32_t mode, float cutoff, float q)
        : rate_(rate), mode_(mode), cutoffTarget_(cutoff), qTarget_(q), cutoff_(cutoff), q_(q)
    {
        const float samplesPerMs = rate * 0.001f;
        modulationCoeff_ = static_cast<float>(dsp::onePole(0.5, samplesPerMs));
        parameterCoeff_ = static_cast<float>(dsp::onePole(30.0, samplesPerMs, 44.0));
        dcPole_ = static_cast<float>(std::pow(10.0, -32.0 / rate));
        ratio_ = CSharedTables::get(CSharedTables::kRatio192);
        running_ = design(0.0f);
    }

    // The design of a sample whose cutoff modulation is u semitones.
    Coefficients design(float u) const
    {
        float factor;
        if (u < -192.0f)
            factor = 0.0f; // the cutoff becomes 5 Hz
        else if (u > 192.0f)
            factor = static_cast<float>(ratio_->data[ratio_->lastIndex]);
        else
        {
            const double index = (u + 192.0) / 384.0 * 16384.0;
            const int32_t i = std::min(static_cast<int32_t>(index), 16383);
            const double t = index - i;
            factor = static_cast<float>(ratio_->data[i] * (1.0 - t) + ratio_->data[i + 1] * t);
        }
        const float f = std::clamp(cutoff_ * factor, 5.0f, 20000.0f);
        float q = std::clamp(q_, 0.5f, 40.0f) * CFiltreLigne::bandFactor(f);
        if (mode_ == CFiltreLigne::kModeHighPass) return exactHighPass(rate_, f, q);
        return lowPass(f, q);
    }

    // One block: x the audio, u the cutoff modulation, out the filtered audio.
    void process(const float* x, const float* u, float* out, int32_t n)
    {
        // Drift and glides, once a block.
        double z = 4.0 * driftState_ * (1.0 - driftState_);
        driftState_ = std::clamp(z, 1e-16, 0.9999999999999999);
        drift_ = static_cast<float>(drift_ - (drift_ - (1.0 - 2.0 * driftState_)) * 2e-6f);
        q_ += (qTarget_ - q_) * parameterCoeff_;
        cutoff_ += (cutoffTarget_ * (drift_ + 1.0f) - cutoff_) * parameterCoeff_;
        const double c = modulationCoeff_;
        for (int32_t k = 0; k < n; ++k)
        {
            dc_ = x[k] * (1.0f - dcPole_) + dc_ * dcPole_;
            const double in = x[k] - dc_;
            const Coefficients t = design(u[k]);
            running_ = CFiltreLigne::between(running_, t, c);
            const Coefficients& r = running_;
            const double y = r.b0 * in + r.b1 * x1_ + r.b2 * x2_ - r.a1 * y1_ - r.a2 * y2_;
            x2_ = x1_;
            x1_ = in;
            y2_ = y1_;
            y1_ = y;
            out[k] = static_cast<float>(
                mode_ == CFiltreLigne::kModeHighPass ? y : 4.0 * std::atan(y / 4.0));
        }
    }

private:
    // The low-pass design: the shelf's parameters interpolated over the grid cell of f and q.
    Coefficients lowPass(float f, float q) const
    {
        constexpr int32_t nf = FilterDesignTables::kLowPassPoints;
        constexpr int32_t nq = FilterDesignTables::kLowPass2QPoints;
        const float* fa = FilterDesignTables::kLowPassAxis;
        const float* qa = FilterDesignTables::kLowPass2QAxis;
        const float r = rate_ / 44100.0f;
        int32_t i = 0, j = 0;
        for (int32_t k = 0; k < nf; ++k)
            if (f >= fa[k] * r) i = k;
        for (int32_t k = 0; k < nq; ++k)
            if (q >= qa[k]) j = k;
        const float ff = i < nf - 1 ? (f - fa[i] * r) / ((fa[i + 1] - fa[i]) * r) : 0.0f;
        const float fq = j < nq - 1 ? (q - qa[j]) / (qa[j + 1] - qa[j]) : 0.0f;
        const DesignGrid& grid = FilterDesignTables::lowPass2();
        const auto at = [&](const float* table, int32_t a, int32_t b, float missing, float below)
        {
            const float v = table[std::min(a, nf - 1) * nq + std::min(b, nq - 1)];
            return v <= below ? missing : v;
        };
        const auto cell = [&](const float* table, float missing, float below)
        {
            return (1.0f - fq) * ((1.0f - ff) * at(table, i, j, missing, below) +
                                  ff * at(table, i + 1, j, missing, below)) +
                   fq * ((1.0f - ff) * at(table, i, j + 1, missing, below) +
                         ff * at(table, i + 1, j + 1, missing, below));
        };
        return exactShelf(rate_, cell(grid.frequency, f, 0.0f), cell(grid.q, q, 0.0f),
                          cell(grid.q2, q, 0.0f), cell(grid.gain, 0.0f, -400.0f));
    }

    float rate_;
    int32_t mode_;
    float cutoffTarget_, qTarget_, cutoff_, q_;
    float modulationCoeff_ = 0.0f, parameterCoeff_ = 0.0f;
    float dcPole_ = 0.0f, dc_ = 0.0f;
    double driftState_ = 0.1;
    float drift_ = 0.0f;
    const SharedTable* ratio_ = nullptr;
    Coefficients running_{};
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};
} // namespace line_filter_reference
