#include "dsp/effects/EffectsChain.h"

#include <algorithm>

#include "dsp/common/ModOutput.h"
#include "dsp/effects/CDelay.h"
#include "dsp/effects/CPhaser.h"
#include "dsp/effects/CResonatorBand.h"
#include "dsp/effects/CReverb.h"
#include "dsp/voice/CMatchedFilter.h"

namespace
{
// Bus indices.
constexpr int32_t kBusReverb = 0;
constexpr int32_t kBusPhaser = 1;
constexpr int32_t kBusDelay = 2;
constexpr int32_t kBusEqualiser = 3;
constexpr int32_t kBusResonator = 4;

// Routed-flag indices.
constexpr int32_t kRoutedPhaser = 0;
constexpr int32_t kRoutedDelay = 1;
constexpr int32_t kRoutedEqualiser = 2;
constexpr int32_t kRoutedReverb = 3;
constexpr int32_t kRoutedResonator = 4;

int32_t busOfCode(int32_t code)
{
    switch (code)
    {
    case kRoutePhaser:
        return kBusPhaser;
    case kRouteDelay:
        return kBusDelay;
    case kRouteReverb:
        return kBusReverb;
    case kRouteEqualiser:
        return kBusEqualiser;
    case kRouteResonator:
        return kBusResonator;
    default:
        return -1;
    }
}

void copy(const float* from, float* to, int32_t n)
{
    std::copy(from, from + n, to);
}

void add(const float* from, float* to, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) to[i] += from[i];
}
} // namespace

void EffectsChain::bind(const Parts& parts)
{
    parts_ = parts;
    reverbRoute_ = kRouteEqualiser;
    phaserRoute_ = kRouteDelay;
    delayRoute_ = kRouteMainOut;
    resonatorRoute_ = kRouteMainOut;
    equaliserRoute_ = kRoutePhaser;
    for (auto& r : routed_) r = 0;
    resonatorGain_ = 0.0f;
    resonatorRunning_ = 0;
    bandRunning_[0] = bandRunning_[1] = 0;
    delayResetPending_ = 0;
}

void EffectsChain::setRoute(int32_t effect, int32_t value)
{
    switch (effect)
    {
    case kRoutePhaser:
        phaserRoute_ = value;
        break;
    case kRouteDelay:
        delayRoute_ = value;
        break;
    case kRouteReverb:
        reverbRoute_ = value;
        break;
    case kRouteEqualiser:
        equaliserRoute_ = value;
        break;
    case kRouteResonator:
        resonatorRoute_ = value;
        break;
    default:
        break;
    }
}

int32_t EffectsChain::route(int32_t effect) const
{
    switch (effect)
    {
    case kRoutePhaser:
        return phaserRoute_;
    case kRouteDelay:
        return delayRoute_;
    case kRouteReverb:
        return reverbRoute_;
    case kRouteEqualiser:
        return equaliserRoute_;
    case kRouteResonator:
        return resonatorRoute_;
    default:
        return kRouteOff;
    }
}

const float* EffectsChain::bus(int32_t effect, int32_t channel) const
{
    const int32_t b = busOfCode(effect);
    if (b < 0) return nullptr;
    return channel == 0 ? parts_.busLeft[b] : parts_.busRight[b];
}

// A resonator or an equaliser band that stops running is reset once, so that it starts from rest
// when it runs again.
void EffectsChain::stopResonator()
{
    if (!resonatorRunning_) return;
    for (int32_t j = 0; j < kResonatorFilters; ++j) parts_.resonatorBands[j].reset();
    resonatorRunning_ = 0;
}

void EffectsChain::stopBand(int32_t band)
{
    if (!bandRunning_[band]) return;
    parts_.equaliser[2 * band].reset();
    parts_.equaliser[2 * band + 1].reset();
    bandRunning_[band] = 0;
}

void EffectsChain::passThrough(Block& b, int32_t bus) const
{
    float* bl = parts_.busLeft[bus];
    float* br = parts_.busRight[bus];
    if (b.inLeft[bus] == bl) return; // fed from its own bus: already there
    copy(b.inLeft[bus], bl, b.length);
    copy(b.inRight[bus], br, b.length);
}

void EffectsChain::process(const Switches& on, float* left, float* right, int32_t block)
{
    Block b;
    b.on = &on;
    b.left = left;
    b.right = right;
    b.length = block;
    if (!selectInputs(b))
    {
        // Nothing runs: the voice mix is the output. This also holds when the last running
        // effect was just switched off, so its resets are done here too.
        stopResonator();
        stopBand(0);
        stopBand(1);
        if (right)
        {
            copy(parts_.mixLeft, left, block);
            copy(parts_.mixRight, right, block);
        }
        else
        {
            for (int32_t i = 0; i < block; ++i) left[i] = parts_.mixLeft[i] + parts_.mixRight[i];
        }
        return;
    }

    // The reverb renders last and waits on memory the most: its loads start now, to run while
    // the other effects compute.
    if (b.reverbActive) parts_.reverb->prefetch(block);

    // The effects in the order they render; each bus reaches the output unless another effect
    // takes it as its input.
    static constexpr struct
    {
        int32_t bus;
        Step run;
    } kSteps[] = {
        {kBusDelay, &EffectsChain::runDelay},         {kBusPhaser, &EffectsChain::runPhaser},
        {kBusResonator, &EffectsChain::runResonator}, {kBusEqualiser, &EffectsChain::runEqualiser},
        {kBusReverb, &EffectsChain::runReverb},
    };
    for (const auto& step : kSteps)
    {
        if (!(this->*step.run)(b) || !b.busToOutput[step.bus]) continue;
        add(parts_.busLeft[step.bus], left, block);
        if (right) add(parts_.busRight[step.bus], right, block);
    }
}

// Decides what runs and which bus each effect reads; answers false when nothing runs. The output
// then starts with the dry mix where the mix goes there.
bool EffectsChain::selectInputs(Block& b)
{
    const Switches& on = *b.on;
    const int32_t block = b.length;
    const int32_t delayWanted = on.delayOn && !on.bypass;
    const int32_t phaserWanted = on.phaserOn && !on.bypass;
    parts_.delay->setOn(delayWanted);
    parts_.phaser->setOn(phaserWanted);
    const bool delayRuns = parts_.delay->isRunning(delayWanted) != 0;
    const bool phaserRuns = parts_.phaser->isRunning(phaserWanted) != 0;
    b.equaliserActive = on.equaliserOn && !on.bypass;
    b.reverbActive = on.reverbOn && !on.bypass;
    b.resonatorActive = on.resonatorOn && !on.bypass;
    if (!delayRuns && !phaserRuns && !b.reverbActive && !b.equaliserActive && !b.resonatorActive)
        return false;

    // Input selection, in the order phaser, reverb, delay, equaliser, resonator.
    bool mixToOutput = true;
    int32_t takers = 0;
    struct Selection
    {
        int32_t code;
        int32_t bus;
        int32_t routed;
        int32_t route;
        bool countsAsTaker;
        bool* activeFlag;
    };
    const Selection order[kBuses] = {
        {kRoutePhaser, kBusPhaser, kRoutedPhaser, phaserRoute_, true, nullptr},
        {kRouteReverb, kBusReverb, kRoutedReverb, reverbRoute_, false, &b.reverbActive},
        {kRouteDelay, kBusDelay, kRoutedDelay, delayRoute_, true, nullptr},
        {kRouteEqualiser, kBusEqualiser, kRoutedEqualiser, equaliserRoute_, true,
         &b.equaliserActive},
        {kRouteResonator, kBusResonator, kRoutedResonator, resonatorRoute_, true,
         &b.resonatorActive},
    };
    for (const Selection& s : order)
    {
        const int32_t r = s.route;
        if (r == kRouteMainOut)
        {
            b.inLeft[s.bus] = parts_.mixLeft;
            b.inRight[s.bus] = parts_.mixRight;
            if (s.countsAsTaker)
            {
                ++takers;
                mixToOutput = false;
            }
            routed_[s.routed] = 1;
        }
        else if (r >= kRoutePhaser && r <= kRouteResonator && r != s.code)
        {
            const int32_t from = busOfCode(r);
            b.inLeft[s.bus] = parts_.busLeft[from];
            b.inRight[s.bus] = parts_.busRight[from];
            b.busToOutput[from] = false;
            routed_[s.routed] = 1;
        }
        else
        {
            b.inLeft[s.bus] = parts_.busLeft[s.bus];
            b.inRight[s.bus] = parts_.busRight[s.bus];
            if (routed_[s.routed])
            {
                std::fill(parts_.busLeft[s.bus], parts_.busLeft[s.bus] + block, 0.0f);
                std::fill(parts_.busRight[s.bus], parts_.busRight[s.bus] + block, 0.0f);
                routed_[s.routed] = 0;
            }
            if (s.activeFlag)
            {
                *s.activeFlag = false;
            }
            else
            {
                // The delay and the phaser run on, so that their tails ring out into their own
                // bus, but take no input: fed their own output every block, they would build up
                // without bound.
                b.inLeft[s.bus] = silentFloatBuffer();
                b.inRight[s.bus] = silentFloatBuffer();
            }
        }
    }

    // Several takers of the voice mix share it.
    if (takers > 0)
    {
        const float share = static_cast<float>(1.0 / takers);
        for (int32_t i = 0; i < block; ++i)
        {
            parts_.mixLeft[i] *= share;
            parts_.mixRight[i] *= share;
        }
    }

    std::fill(b.left, b.left + block, 0.0f);
    if (b.right) std::fill(b.right, b.right + block, 0.0f);
    if (mixToOutput)
    {
        add(parts_.mixLeft, b.left, block);
        if (b.right) add(parts_.mixRight, b.right, block);
    }
    return true;
}

bool EffectsChain::runDelay(Block& b)
{
    CDelay& delay = *parts_.delay;
    delay.process(nullptr, nullptr, b.inLeft[kBusDelay], b.inRight[kBusDelay],
                  parts_.busLeft[kBusDelay], parts_.busRight[kBusDelay], nullptr, nullptr, b.length,
                  0);
    if (delayResetPending_ && !delay.on() && !delay.fading())
    {
        delay.reset();
        delayResetPending_ = 0;
    }
    return delayRoute_ != kRouteOff;
}

bool EffectsChain::runPhaser(Block& b)
{
    parts_.phaser->process(b.inLeft[kBusPhaser], b.inRight[kBusPhaser], parts_.busLeft[kBusPhaser],
                           parts_.busRight[kBusPhaser], b.length);
    return phaserRoute_ != kRouteOff;
}

bool EffectsChain::runResonator(Block& b)
{
    float* bl = parts_.busLeft[kBusResonator];
    float* br = parts_.busRight[kBusResonator];
    if (b.resonatorActive)
    {
        std::fill(bl, bl + b.length, 0.0f);
        std::fill(br, br + b.length, 0.0f);
        processResonator(*b.on, b.inLeft[kBusResonator], b.inRight[kBusResonator], bl, br,
                         b.length);
        resonatorRunning_ = 1;
        return true;
    }
    stopResonator();
    if (resonatorRoute_ == kRouteOff) return false;
    passThrough(b, kBusResonator);
    return true;
}

// Two bands in series; a band that is off passes its input on.
bool EffectsChain::runEqualiser(Block& b)
{
    float* bl = parts_.busLeft[kBusEqualiser];
    float* br = parts_.busRight[kBusEqualiser];
    const float* il = b.inLeft[kBusEqualiser];
    const float* ir = b.inRight[kBusEqualiser];
    const int32_t n = b.length;
    CMatchedFilter* eq = parts_.equaliser;
    const int32_t* bandOn = b.on->bandOn;
    // With neither band sounding the input passes through, if the equaliser is routed at all.
    auto passInput = [&]
    {
        if (equaliserRoute_ == kRouteOff) return false;
        passThrough(b, kBusEqualiser);
        return true;
    };
    if (!b.equaliserActive)
    {
        stopBand(0);
        stopBand(1);
        return passInput();
    }
    bool sends = true;
    if (bandOn[0])
    {
        if (il != bl)
        {
            std::fill(bl, bl + n, 0.0f);
            std::fill(br, br + n, 0.0f);
        }
        eq[0].process(il, bl, n);
        eq[1].process(ir, br, n);
        bandRunning_[0] = 1;
    }
    else
    {
        stopBand(0);
        sends = passInput();
    }
    if (bandOn[1])
    {
        // The second band takes the first band's output, or the input when the first is off.
        eq[2].process(bandOn[0] ? bl : il, bl, n);
        eq[3].process(bandOn[0] ? br : ir, br, n);
        bandRunning_[1] = 1;
        return true;
    }
    stopBand(1);
    if (!bandOn[0]) sends = passInput();
    return sends;
}

bool EffectsChain::runReverb(Block& b)
{
    if (b.reverbActive)
    {
        parts_.reverb->process(nullptr, 0, b.inLeft[kBusReverb], b.inRight[kBusReverb],
                               parts_.busLeft[kBusReverb], parts_.busRight[kBusReverb], b.length);
        return true;
    }
    if (reverbRoute_ == kRouteOff) return false;
    passThrough(b, kBusReverb);
    return true;
}

void EffectsChain::processResonator(const Switches& on, const float* inL, const float* inR,
                                    float* outL, float* outR, int32_t n)
{
    CResonatorBand* bands = parts_.resonatorBands;
    float* scratchA = parts_.scratchA;
    float* scratchB = parts_.scratchB;
    float g = resonatorGain_;
    g = g - (g - 0.7943f) * on.resonatorGlide;
    const bool second = on.resonatorSecondStage != 0;
    if (CResonatorBand::processBank(bands, second, inL, inR, outL, outR, g, n))
    {
        resonatorGain_ = g;
        return;
    }
    // Band b of the left channel runs beside the same band of the right one (b + 3), then its
    // second stage (b + 6 beside b + 9). A channel's output is (band 2 + band 1 + band 0) x g:
    // the third and second bands' sum is formed in the scratch buffers before the first band
    // takes the output buffers.
    auto band = [&](int32_t b, float* left, float* right)
    {
        CResonatorBand::processPair(bands[b], bands[b + 3], inL, inR, left, right, n);
        if (second)
            CResonatorBand::processPair(bands[b + 6], bands[b + 9], left, right, left, right, n);
    };
    band(2, scratchA, scratchB);
    band(1, outL, outR);
    for (int32_t i = 0; i < n; ++i)
    {
        scratchA[i] += outL[i];
        scratchB[i] += outR[i];
    }
    band(0, outL, outR);
    for (int32_t i = 0; i < n; ++i)
    {
        outL[i] = (scratchA[i] + outL[i]) * g;
        outR[i] = (scratchB[i] + outR[i]) * g;
    }
    resonatorGain_ = g;
}

int32_t EffectsChain::checkRouteLoop(int32_t startRoute, int32_t route1, int32_t route2,
                                     int32_t route3, int32_t route4, int32_t startCode,
                                     int32_t code1, int32_t code2, int32_t code3, int32_t code4)
{
    const int32_t routes[5] = {startRoute, route1, route2, route3, route4};
    const int32_t codes[5] = {startCode, code1, code2, code3, code4};
    auto indexOf = [&](int32_t code)
    {
        for (int32_t i = 0; i < 5; ++i)
            if (codes[i] == code) return i;
        return -1;
    };
    int32_t at = 0;
    for (int32_t step = 0; step < 5; ++step)
    {
        const int32_t r = routes[at];
        if (r < kRoutePhaser || r > kRouteResonator || r == codes[at])
            return 0; // Off, Main Out or its own bus end the walk
        const int32_t next = indexOf(r);
        if (next < 0) return 0;
        if (next == 0) return 1;
        at = next;
    }
    return 0;
}

int32_t EffectsChain::checkEffectRoutes(int32_t phaser, int32_t delay, int32_t equaliser,
                                        int32_t reverb, int32_t resonator)
{
    struct Node
    {
        int32_t route;
        int32_t code;
    };
    // The walks start from the phaser, the delay, the resonator, the reverb and the equaliser.
    const Node nodes[5] = {{phaser, kRoutePhaser},
                           {delay, kRouteDelay},
                           {resonator, kRouteResonator},
                           {reverb, kRouteReverb},
                           {equaliser, kRouteEqualiser}};
    for (int32_t s = 0; s < 5; ++s)
    {
        const Node& a = nodes[s];
        const Node& b = nodes[(s + 1) % 5];
        const Node& c = nodes[(s + 2) % 5];
        const Node& d = nodes[(s + 3) % 5];
        const Node& e = nodes[(s + 4) % 5];
        const int32_t r = checkRouteLoop(a.route, b.route, c.route, d.route, e.route, a.code,
                                         b.code, c.code, d.code, e.code);
        if (r) return r;
    }
    return 0;
}
