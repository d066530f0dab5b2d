// EngineChainProbe: the engine's effects chain driven on its own. The test writes the voice mix
// (two steady tones unless it gives its own signal), runs one pass of the chain per step and
// reads the output and every effect's bus.
//
//   chainprobe::ChainProbe p;
//   p.routes(0, 1, 0, 0, 1);       // phaser, delay, reverb, equaliser, resonator
//   p.e.setResonatorOn(1);
//   p.steps(100);
//   auto bus = p.bus(kRouteResonator, 0);
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/common/DspMath.h"
#include "dsp/engine/CMoteurSynthese.h"
#include "support/EngineRig.h"

namespace chainprobe
{
constexpr float kRate = 44100.0f;
constexpr int kBlock = 44;

using Block = std::vector<float>;
// The voice mix: the value of a channel (0 left, 1 right) at a sample index.
using Signal = std::function<float(int channel, int64_t sample)>;

inline float twoTones(int channel, int64_t sample)
{
    const double t = static_cast<double>(sample) / kRate;
    return channel == 0 ? static_cast<float>(0.3 * std::sin(2.0 * dsp::kPi * 440.0 * t))
                        : static_cast<float>(0.2 * std::sin(2.0 * dsp::kPi * 660.0 * t + 1.0));
}

class ChainProbe
{
public:
    explicit ChainProbe(bool stereo = true, Signal signal = twoTones)
        : rig_(kRate, false), e(*rig_.engine), signal_(std::move(signal)), stereo_(stereo)
    {
    }

    // Routes of the phaser, delay, reverb, equaliser and resonator.
    void routes(int phaser, int delay, int reverb, int equaliser, int resonator)
    {
        e.setEffectRoute(kRoutePhaser, static_cast<float>(phaser));
        e.setEffectRoute(kRouteDelay, static_cast<float>(delay));
        e.setEffectRoute(kRouteReverb, static_cast<float>(reverb));
        e.setEffectRoute(kRouteEqualiser, static_cast<float>(equaliser));
        e.setEffectRoute(kRouteResonator, static_cast<float>(resonator));
    }

    void step()
    {
        previousMixLeft = mixLeft;
        previousMixRight = mixRight;
        float* l = e.voiceMixBus(0);
        float* r = e.voiceMixBus(1);
        for (int i = 0; i < kBlock; ++i)
        {
            l[i] = signal_(0, time_ + i);
            r[i] = signal_(1, time_ + i);
        }
        mixLeft.assign(l, l + kBlock);
        mixRight.assign(r, r + kBlock);
        outLeft.assign(kBlock, 99.0f);
        outRight.assign(kBlock, 99.0f);
        e.runEffectsChain(outLeft.data(), stereo_ ? outRight.data() : nullptr);
        time_ += kBlock;
    }

    void steps(int n)
    {
        for (int i = 0; i < n; ++i) step();
    }

    // Runs n blocks and returns the left output of all of them.
    Block record(int n)
    {
        Block all;
        for (int i = 0; i < n; ++i)
        {
            step();
            all.insert(all.end(), outLeft.begin(), outLeft.end());
        }
        return all;
    }

    Block bus(int effect, int channel) const
    {
        const float* b = e.effectBus(effect, channel);
        return Block(b, b + kBlock);
    }

    Block mix(int channel) const { return channel == 0 ? mixLeft : mixRight; }
    Block out(int channel) const { return channel == 0 ? outLeft : outRight; }

    EngineRig rig_;
    CMoteurSynthese& e;
    Block mixLeft, mixRight, previousMixLeft, previousMixRight, outLeft, outRight;

private:
    Signal signal_;
    bool stereo_;
    int64_t time_ = 0;
};

inline Block sum(const Block& a, const Block& b, float scaleB = 1.0f)
{
    Block s(a.size());
    for (size_t i = 0; i < a.size(); ++i) s[i] = a[i] + scaleB * b[i];
    return s;
}

inline Block scaled(const Block& a, float k)
{
    Block s(a.size());
    for (size_t i = 0; i < a.size(); ++i) s[i] = a[i] * k;
    return s;
}

inline double maxDifference(const Block& a, const Block& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(static_cast<double>(a[i]) - b[i]));
    return d;
}

inline double peak(const Block& a)
{
    double p = 0.0;
    for (float v : a) p = std::max(p, std::fabs(static_cast<double>(v)));
    return p;
}

// The largest step between neighbouring samples of x[from..to).
inline double largestStep(const Block& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, x.size()); ++i)
        s = std::max(s, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return s;
}
} // namespace chainprobe
