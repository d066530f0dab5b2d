#include "dsp/voice/CNoiseBank.h"
#include "dsp/common/FunctionVersions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "dsp/common/DspMath.h"
#include "dsp/common/SharedRandomState.h"

namespace
{
// Counts every bank ever built in the process; each starts its map from its own seed.
SharedRandomState<int32_t> gConstructed(0);

constexpr double kShelfFrequency = 2.0 * dsp::kPi * 8000.0; // rad/s
constexpr double kShelfQ = 0.1;
constexpr double kMapLowest = 1e-16;
constexpr double kMapHighest = 0.9999999999999999; // the largest double below 1

// A source's first value; a record without a buffer reads as 0.
float firstValue(const ModInputEntry& e)
{
    return e.source && e.source->data ? e.source->data[0] : 0.0f;
}

bool validVoice(int32_t voice)
{
    return voice >= 0 && voice < CNoiseBank::kVoices;
}

// Clamps the map state into its range; a state that is not a number restarts at the bottom.
double clampMap(double q)
{
    if (!(q >= kMapLowest)) return kMapLowest;
    return q > kMapHighest ? kMapHighest : q;
}
} // namespace

CNoiseBank::CNoiseBank()
{
    const int32_t count = gConstructed.advance(
        [](int32_t c) { return c < std::numeric_limits<int32_t>::max() ? c + 1 : c; });
    const float seed = static_cast<float>(count) / 1000.0f;
    q_ = seed > 1.0f ? 0.1 : static_cast<double>(seed);
    for (auto& kind : outputs_)
    {
        for (auto& o : kind)
        {
            o.valueType = kValueFloat;
            o.rate = kRatePerSample;
            o.polarity = kPolarityBipolar;
            o.data = silentFloatBuffer();
            o.events = nullptr;
            o.scale = 0.001f;
            o.inverseScale = 1000.0f;
            o.reserved = -1;
        }
    }
}

int32_t CNoiseBank::constructed()
{
    return gConstructed.load();
}

int32_t CNoiseBank::init(float sampleRate, int32_t blockLength)
{
    free();
    blockLength_ = std::clamp(blockLength, int32_t{1}, kMaxBlockLength);
    bufferLength_ = kVoices * blockLength_;
    setSampleRate(sampleRate);

    raw_.reset(new (std::nothrow) double[bufferLength_]());
    noise_.reset(new (std::nothrow) float[bufferLength_]());
    pinked_.reset(new (std::nothrow) float[bufferLength_]());
    if (!raw_ || !noise_ || !pinked_)
    {
        free();
        return 1;
    }
    for (int32_t v = 0; v < kVoices; ++v)
    {
        outputs_[kWhite][v].data = noise_.get() + v * blockLength_;
        outputs_[kWhiteAlias][v].data = noise_.get() + v * blockLength_;
        outputs_[kPink][v].data = pinked_.get() + v * blockLength_;
    }
    std::fill(std::begin(uses_), std::end(uses_), 0);

    mapInputs_.clear();
    for (auto& l : voiceInputs_) l.clear();
    std::fill(std::begin(voiceActive_), std::end(voiceActive_), 0);
    std::fill(std::begin(levelModulation_), std::end(levelModulation_), 0.0f);
    for (auto& s : pink_) std::fill(std::begin(s), std::end(s), 0.0f);

    dc_ = 0.0;

    factor_ = kBaseFactor;
    x1_ = x2_ = y1_ = y2_ = 0.0;
    active_ = latch_ = totalUses_ = voiceCount_ = 0;
    level_ = 1.0f;
    gain_ = 0.25f;
    return 0;
}

void CNoiseBank::setSampleRate(float sampleRate)
{
    if (std::isfinite(sampleRate) && sampleRate > 0.0f)
    {
        inverseSampleRate_ = 1.0f / sampleRate;
        sampleRate_ = sampleRate;
    }
    samplesPerMs_ = sampleRate_ * 0.001f;
    halfPeriod_ = static_cast<double>(inverseSampleRate_) * 0.5;
    halfPeriodSquared_ = halfPeriod_ * halfPeriod_;
    updateFilters();
    dcPole_ = static_cast<double>(
        static_cast<float>(std::pow(10.0, 2.0 * (-16.0 / static_cast<double>(sampleRate_)))));
    dcGain_ = 1.0 - dcPole_;
}

void CNoiseBank::free()
{
    raw_.reset();
    noise_.reset();
    pinked_.reset();
    for (auto& kind : outputs_)
        for (auto& o : kind) o.data = silentFloatBuffer();
}

// A high shelf (unity at low frequencies, -2 dB at high ones, 8 kHz, Q 0.1) through the bilinear
// transform without pre-warping.
void CNoiseBank::updateFilters()
{
    const double w = kShelfFrequency;
    const double g = std::pow(10.0, -0.1);
    const double sg = std::sqrt(g);
    const double l = halfPeriod_ * w / kShelfQ;
    const double m = w * w * halfPeriodSquared_;
    const double a0 = 1.0 + l + m;
    b0_ = (g + sg * l + m) / a0;
    b1_ = 2.0 * (m - g) / a0;
    b2_ = (g - sg * l + m) / a0;
    a1_ = 2.0 * (m - 1.0) / a0;
    a2_ = (1.0 - l + m) / a0;
}

void CNoiseBank::setLevel(float level)
{
    if (std::isfinite(level)) level_ = level;
}

void CNoiseBank::setVoiceActive(int32_t voice, int32_t on)
{
    if (validVoice(voice)) voiceActive_[voice] = on != 0 ? 1 : 0;
}

void CNoiseBank::countVoices(int32_t n)
{
    if (n < 0)
        voiceCount_ = 0;
    else if (n == 1 && voiceCount_ < std::numeric_limits<int32_t>::max())
        ++voiceCount_;
}

int32_t CNoiseBank::connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t voice,
                            int32_t rangeFlag, int32_t combineFlag)
{
    if (kind == kMapModulation) return mapInputs_.connect(source, key, rangeFlag, combineFlag);
    if (kind == kVoiceLevel && validVoice(voice))
        return voiceInputs_[voice].connect(source, key, rangeFlag, combineFlag);
    return 0;
}

void CNoiseBank::setAmount(ConnectionKey key, int32_t kind, float amount, int32_t voice)
{
    if (kind == kMapModulation)
        mapInputs_.setAmount(key, amount);
    else if (kind == kVoiceLevel && validVoice(voice))
        voiceInputs_[voice].setAmount(key, amount);
}

void CNoiseBank::disconnect(int32_t kind, ConnectionKey key, int32_t voice)
{
    if (kind == kMapModulation)
        mapInputs_.disconnect(key);
    else if (kind == kVoiceLevel && validVoice(voice))
        voiceInputs_[voice].disconnect(key);
}

const ModOutput* CNoiseBank::getSource(int32_t kind, int32_t voice)
{
    if (kind < 0 || kind >= kOutputKinds || !validVoice(voice)) return &silentOutput();
    ++uses_[kind];
    ++totalUses_;
    active_ = 1;
    latch_ = 1;
    return &outputs_[kind][voice];
}

void CNoiseBank::release(int32_t kind)
{
    if (kind < 0 || kind >= kOutputKinds) return;
    if (--uses_[kind] < 0) uses_[kind] = 0;
    if (--totalUses_ <= 0)
    {
        totalUses_ = 0;
        active_ = 0;
    }
}

const double* CNoiseBank::rawNoise(int32_t voice) const
{
    if (!raw_ || !validVoice(voice)) return nullptr;
    return raw_.get() + voice * blockLength_;
}

void CNoiseBank::reset()
{
    restartStream(q_);
}

void CNoiseBank::restartStream(double mapState)
{
    q_ = clampMap(mapState);
    x1_ = x2_ = y1_ = y2_ = 0.0;
    dc_ = 0.0;
    for (auto& s : pink_) std::fill(std::begin(s), std::end(s), 0.0f);
}

void CNoiseBank::clearOutputs()
{
    if (noise_) std::fill(noise_.get(), noise_.get() + bufferLength_, 0.0f);
    if (pinked_) std::fill(pinked_.get(), pinked_.get() + bufferLength_, 0.0f);
}

void CNoiseBank::sumInputs()
{
    if (mapInputs_.empty())
    {
        factor_ = kBaseFactor;
    }
    else
    {
        float s = 0.0f;
        for (const ModInputEntry& e : mapInputs_) s += firstValue(e) * e.amount;
        double f = (s == 0.0f ? 1.0 : static_cast<double>(s + 1.0f)) * kBaseFactor;
        if (f > kBaseFactor) f = kBaseFactor;
        if (!(f >= kLowestFactor)) f = kLowestFactor; // also catches a sum that is not a number
        factor_ = f;
    }

    for (int32_t v = 0; v < kVoices; ++v)
    {
        float m = 0.0f;
        for (const ModInputEntry& e : voiceInputs_[v])
        {
            const float value = firstValue(e);
            m += e.source && e.source->polarity == kPolarityBipolar
                     ? value * e.amount
                     : (2.0f * value - 1.0f) * e.amount;
        }
        levelModulation_[v] = std::isfinite(m) ? m : 0.0f;
    }
}

// Built for the wider instruction sets too: their three-operand forms spare the stream's
// sample loop its register copies, and with no product fused into a sum every build gives the
// same stream.
TS_TARGET_CLONES("arch=x86-64-v3", "default") void CNoiseBank::process()
{
    if (!raw_) return;
    if (!active_)
    {
        if (latch_)
        {
            latch_ = 0;
            clearOutputs();
        }
        return;
    }
    // Nobody weighs the outputs by anything: they keep what they hold, as those of a voice that
    // takes no stretch do.
    if (!heard_) return;

    sumInputs();
    const float c = (voiceCount_ >= 2 ? 0.25f / static_cast<float>(voiceCount_) : 0.25f) * level_;
    gain_ = c;
    dc_ = dsp::flushTiny(dc_);

    // The stream: each active voice takes the next stretch.
    const int32_t n = blockLength_;
    const double r = 4.0 * factor_;
    double q = q_;
    double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_, d = dc_;
    // The coefficients in locals: the stores to the stream could otherwise alias them.
    const double b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
    const double dcGain = dcGain_, dcPole = dcPole_;
    for (int32_t v = 0; v < kVoices; ++v)
    {
        if (!voiceActive_[v]) continue;
        double* raw = raw_.get() + v * n;
        // One sample: the last output's term added last, so that the chain from one output to
        // the next is one multiply and one add.
        auto sample = [&](double inLast, double inBefore, double outLast, double outBefore,
                          double& white, double& out)
        {
            q = r * q * (1.0 - q);
            white = 2.0 * q - 1.0;
            out = (b0 * white + b1 * inLast + b2 * inBefore - a2 * outBefore) - a1 * outLast;
            d = out * dcGain + d * dcPole;
        };
        // In pairs, the filter's history renamed rather than shifted at every sample.
        int32_t i = 0;
        for (; i + 2 <= n; i += 2)
        {
            double w0, w1, o0, o1;
            sample(x1, x2, y1, y2, w0, o0);
            raw[i] = o0 - d;
            sample(w0, x1, o0, y1, w1, o1);
            raw[i + 1] = o1 - d;
            x2 = w0;
            x1 = w1;
            y2 = o0;
            y1 = o1;
        }
        if (i < n)
        {
            double w0, o0;
            sample(x1, x2, y1, y2, w0, o0);
            raw[i] = o0 - d;
            x2 = x1;
            x1 = w0;
            y2 = y1;
            y1 = o0;
        }
    }
    q_ = clampMap(q);
    x1_ = x1;
    x2_ = x2;
    y1_ = y1;
    y2_ = y2;
    dc_ = d;

    const bool pinkUsed = uses_[kPink] > 0;
    for (int32_t v = 0; v < kVoices; ++v)
    {
        if (!voiceActive_[v]) continue;
        const double* raw = raw_.get() + v * n;
        float* out = noise_.get() + v * n;
        const float level = 1.0f + levelModulation_[v];
        for (int32_t i = 0; i < n; ++i) out[i] = static_cast<float>(raw[i]) * c * level;
        if (!pinkUsed) continue;

        // Pink filter: six one-pole sections and a one-sample term, in single-precision states
        // (held in locals: the output buffers could otherwise alias them).
        float* pink = pinked_.get() + v * n;
        float* state = pink_[v];
        float s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3], s4 = state[4],
              s5 = state[5], s6 = state[6];
        for (int32_t i = 0; i < n; ++i)
        {
            const double u = out[i];
            s0 = static_cast<float>(0.99886 * s0 + 0.00555179 * u);
            s1 = static_cast<float>(0.99332 * s1 + 0.0750759 * u);
            s2 = static_cast<float>(0.969 * s2 + 0.153852 * u);
            s3 = static_cast<float>(0.8665 * s3 + 0.3104856 * u);
            s4 = static_cast<float>(0.55 * s4 + 0.5329522 * u);
            s5 = static_cast<float>(-0.7616 * s5 - 0.016898 * u);
            const double sum = static_cast<double>(s0) + s1 + s2 + s3 + s4 + s5 + s6 + 0.5362 * u;
            pink[i] = static_cast<float>(sum * c);
            s6 = static_cast<float>(0.115926 * u);
        }
        // A silenced voice lets the states decay; keep them out of the denormal range.
        const float decayed[7] = {s0, s1, s2, s3, s4, s5, s6};
        for (int32_t k = 0; k < 7; ++k) state[k] = dsp::flushTiny(decayed[k]);
    }

    dc_ = dsp::flushTiny(dc_);
}
