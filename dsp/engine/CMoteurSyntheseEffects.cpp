// The engine's routed effects chain: delay, phaser, resonator, equaliser and reverb, each taking
// its input from the bus its route selects.
#include <algorithm>

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// Bus indices, in the engine's member order.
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

// Maps a route code to the bus that effect writes. Off, Main Out and unknown codes give -1, which
// effectBus turns into null.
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

int32_t CMoteurSynthese::routeOf(int32_t effectCode) const
{
    switch (effectCode)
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

// Channel 0 reads the left bus and any other channel reads the right. The contents are whatever
// the last processEffects left there.
const float* CMoteurSynthese::effectBus(int32_t effect, int32_t channel) const
{
    const int32_t bus = busOfCode(effect);
    if (bus < 0) return nullptr;
    return channel == 0 ? busLeft_[bus] : busRight_[bus];
}

// A null right gives a mono output: the dry-only path sums both mix channels into left, while the
// later steps add only their left buses.
void CMoteurSynthese::runEffectsChain(float* left, float* right)
{
    if (active_ && left) processEffects(left, right, blockLength_);
}

void CMoteurSynthese::processEffects(float* left, float* right, int32_t block)
{
    // 1. What runs.
    const int32_t delayWanted = delayOn_ && !effectsBypass_;
    const int32_t phaserWanted = phaserOn_ && !effectsBypass_;
    // Each module is told this block's wish before it is asked whether it runs, so the answer
    // already takes into account a switch made since the last block.
    delay_.setOn(delayWanted);
    phaser_.setOn(phaserWanted);
    const bool delayRuns = delay_.isRunning(delayWanted) != 0;
    const bool phaserRuns = phaser_.isRunning(phaserWanted) != 0;
    // Step 3 can still clear these flags when an effect's route gives it no input.
    bool equaliserActive = equaliserOn_ && !effectsBypass_;
    bool reverbActive = reverbOn_ && !effectsBypass_;
    bool resonatorActive = resonatorOn_ && !effectsBypass_;

    // A resonator or an equaliser band that stops running is reset once, so that it starts from
    // rest when it runs again.
    auto stopResonator = [this]
    {
        // The flag limits the reset to the block in which the resonator stops.
        if (resonatorRunning_)
        {
            for (auto& f : resonatorBands_) f.reset();
            resonatorRunning_ = 0;
        }
    };
    auto stopBand = [this](int32_t band)
    {
        if (bandRunning_[band])
        {
            equaliser_[2 * band].reset();
            equaliser_[2 * band + 1].reset();
            bandRunning_[band] = 0;
        }
    };

    // 2. Nothing to do: the voice mix is the output. This also holds when the last running
    // effect was just switched off, so its resets are done here too.
    if (!delayRuns && !phaserRuns && !reverbActive && !equaliserActive && !resonatorActive)
    {
        stopResonator();
        stopBand(0);
        stopBand(1);
        if (right)
        {
            copy(mixLeft_, left, block);
            copy(mixRight_, right, block);
        }
        else
        {
            for (int32_t i = 0; i < block; ++i) left[i] = mixLeft_[i] + mixRight_[i];
        }
        return;
    }

    // 3. Input selection, in the order phaser, reverb, delay, equaliser, resonator.
    bool busToOutput[5] = {true, true, true, true, true};
    bool mixToOutput = true;
    int32_t takers = 0;
    const float* inLeft[5] = {};
    const float* inRight[5] = {};
    struct Selection
    {
        int32_t code;
        int32_t bus;
        int32_t routed;
        int32_t route;
        bool countsAsTaker;
        bool* activeFlag;
    };
    // Selection runs in this order, but steps 6 to 10 process the delay, phaser, resonator,
    // equaliser and reverb in that order. The delay and phaser carry no activeFlag because their
    // running state comes from the modules.
    Selection order[5] = {
        {kRoutePhaser, kBusPhaser, kRoutedPhaser, phaserRoute_, true, nullptr},
        {kRouteReverb, kBusReverb, kRoutedReverb, reverbRoute_, false, &reverbActive},
        {kRouteDelay, kBusDelay, kRoutedDelay, delayRoute_, true, nullptr},
        {kRouteEqualiser, kBusEqualiser, kRoutedEqualiser, equaliserRoute_, true, &equaliserActive},
        {kRouteResonator, kBusResonator, kRoutedResonator, resonatorRoute_, true, &resonatorActive},
    };
    for (const Selection& s : order)
    {
        const int32_t r = s.route;
        if (r == kRouteMainOut)
        {
            inLeft[s.bus] = mixLeft_;
            inRight[s.bus] = mixRight_;
            if (s.countsAsTaker)
            {
                ++takers;
                mixToOutput = false;
            }
            routed_[s.routed] = 1;
        }
        else if (r >= kRoutePhaser && r <= kRouteResonator && r != s.code)
        {
            // The other bus is read as it stands when this effect runs, so a source processed
            // later in the block gives its previous block. A delay routed from the reverb hears
            // the reverb one block late, while a reverb routed from the delay hears this block's
            // delay.
            const int32_t from = busOfCode(r);
            inLeft[s.bus] = busLeft_[from];
            inRight[s.bus] = busRight_[from];
            busToOutput[from] = false;
            routed_[s.routed] = 1;
        }
        else
        {
            // Off, or its own code: the effect reads its own bus. A bus fed from elsewhere last
            // block still holds that signal, so it is zeroed once.
            inLeft[s.bus] = busLeft_[s.bus];
            inRight[s.bus] = busRight_[s.bus];
            if (routed_[s.routed])
            {
                std::fill(busLeft_[s.bus], busLeft_[s.bus] + block, 0.0f);
                std::fill(busRight_[s.bus], busRight_[s.bus] + block, 0.0f);
                routed_[s.routed] = 0;
            }
            // The equaliser, reverb or resonator then skips processing this block, even when it is
            // switched on.
            if (s.activeFlag)
            {
                *s.activeFlag = false;
            }
            else
            {
                // The delay and the phaser run on, so that their tails ring out into their own
                // bus, but take no input: fed their own output every block, they would build up
                // without bound.
                inLeft[s.bus] = silentFloatBuffer();
                inRight[s.bus] = silentFloatBuffer();
            }
        }
    }

    // 4. Several takers of the voice mix share it.
    if (takers > 0)
    {
        // Example: the phaser and the delay both on Main Out give takers 2, so each hears the mix
        // at 0.5. The scaling happens in place, so a reverb on Main Out also hears the scaled mix.
        const float share = static_cast<float>(1.0 / takers);
        for (int32_t i = 0; i < block; ++i)
        {
            mixLeft_[i] *= share;
            mixRight_[i] *= share;
        }
    }

    // 5. The output starts with the dry mix where it goes there.
    std::fill(left, left + block, 0.0f);
    if (right) std::fill(right, right + block, 0.0f);
    auto toOutput = [&](const float* l, const float* r)
    {
        add(l, left, block);
        if (right) add(r, right, block);
    };
    if (mixToOutput) toOutput(mixLeft_, mixRight_);

    // 6. Delay.
    delay_.process(nullptr, nullptr, inLeft[kBusDelay], inRight[kBusDelay], busLeft_[kBusDelay],
                   busRight_[kBusDelay], nullptr, nullptr, block, 0);
    // The pending reset waits until the delay is neither on nor fading, so a fading tail ends
    // before its memory is cleared.
    if (delayResetPending_ && !delay_.on() && !delay_.fading())
    {
        delay_.reset();
        delayResetPending_ = 0;
    }
    // With route Off, the delay's tail still runs into its bus but is not added to the output.
    if (delayRoute_ != kRouteOff && busToOutput[kBusDelay])
        toOutput(busLeft_[kBusDelay], busRight_[kBusDelay]);

    // 7. Phaser.
    phaser_.process(inLeft[kBusPhaser], inRight[kBusPhaser], busLeft_[kBusPhaser],
                    busRight_[kBusPhaser], block);
    if (phaserRoute_ != kRouteOff && busToOutput[kBusPhaser])
        toOutput(busLeft_[kBusPhaser], busRight_[kBusPhaser]);

    // 8. Resonator.
    {
        float* bl = busLeft_[kBusResonator];
        float* br = busRight_[kBusResonator];
        bool sends = true;
        // Active implies the input is the voice mix or another bus, since step 3 clears the flag
        // otherwise. Zeroing this bus therefore never erases the input.
        if (resonatorActive)
        {
            std::fill(bl, bl + block, 0.0f);
            std::fill(br, br + block, 0.0f);
            processResonator(inLeft[kBusResonator], inRight[kBusResonator], bl, br, block);
            resonatorRunning_ = 1;
        }
        else
        {
            // Switched off but routed, the resonator passes its input through unchanged, so a
            // voice mix it took from the output still reaches it.
            stopResonator();
            if (resonatorRoute_ == kRouteOff)
                sends = false;
            else if (inLeft[kBusResonator] != bl)
            {
                copy(inLeft[kBusResonator], bl, block);
                copy(inRight[kBusResonator], br, block);
            }
        }
        if (sends && busToOutput[kBusResonator]) toOutput(bl, br);
    }

    // 9. Equaliser: two bands in series.
    {
        float* bl = busLeft_[kBusEqualiser];
        float* br = busRight_[kBusEqualiser];
        const float* il = inLeft[kBusEqualiser];
        const float* ir = inRight[kBusEqualiser];
        bool sends = true;
        auto copyInput = [&]
        {
            if (il != bl)
            {
                copy(il, bl, block);
                copy(ir, br, block);
            }
        };
        // Band 0 filters the input into the bus. Band 1 then filters the bus in place, or filters
        // the input directly when band 0 is off. With both bands off, a routed input passes
        // through unchanged.
        if (equaliserActive)
        {
            if (bandOn_[0])
            {
                if (il != bl)
                {
                    std::fill(bl, bl + block, 0.0f);
                    std::fill(br, br + block, 0.0f);
                }
                equaliser_[0].process(il, bl, block);
                equaliser_[1].process(ir, br, block);
                bandRunning_[0] = 1;
            }
            else
            {
                stopBand(0);
                if (equaliserRoute_ != kRouteOff)
                    copyInput();
                else
                    sends = false;
            }
            if (bandOn_[1])
            {
                if (bandOn_[0])
                {
                    equaliser_[2].process(bl, bl, block);
                    equaliser_[3].process(br, br, block);
                }
                else
                {
                    equaliser_[2].process(il, bl, block);
                    equaliser_[3].process(ir, br, block);
                }
                bandRunning_[1] = 1;
                sends = true;
            }
            else
            {
                stopBand(1);
                if (!bandOn_[0])
                {
                    if (equaliserRoute_ != kRouteOff)
                        copyInput();
                    else
                        sends = false;
                }
            }
        }
        else
        {
            stopBand(0);
            stopBand(1);
            if (equaliserRoute_ == kRouteOff)
                sends = false;
            else
                copyInput();
        }
        if (sends && busToOutput[kBusEqualiser]) toOutput(bl, br);
    }

    // 10. Reverb.
    {
        float* bl = busLeft_[kBusReverb];
        float* br = busRight_[kBusReverb];
        if (reverbActive)
        {
            reverb_.process(nullptr, 0, inLeft[kBusReverb], inRight[kBusReverb], bl, br, block);
        }
        else
        {
            // This return ends processEffects, which works only while the reverb is the last step.
            // Anything placed after it would be skipped whenever the reverb is inactive with route
            // Off.
            if (reverbRoute_ == kRouteOff) return;
            if (inLeft[kBusReverb] != bl)
            {
                copy(inLeft[kBusReverb], bl, block);
                copy(inRight[kBusReverb], br, block);
            }
        }
        if (busToOutput[kBusReverb]) toOutput(bl, br);
    }
}

// For each channel, three band filters run in parallel on the same input, each optionally followed
// by its second stage six places on. Their sum is scaled by the gain. Left uses filters 0 to 2 and
// 6 to 8, and right uses 3 to 5 and 9 to 11. The scratch buffers serve both channels in turn.
void CMoteurSynthese::processResonator(const float* inL, const float* inR, float* outL, float* outR,
                                       int32_t n)
{
    float g = resonatorGain_;
    // The gain moves toward 0.7943 by the fraction resonatorGlide_ once per block. For example,
    // from 1 with a glide of 0.5 it becomes 1 - 0.2057 × 0.5 ≈ 0.897, which is kept for the next
    // block.
    g = g - (g - 0.7943f) * resonatorGlide_;
    auto channel = [&](const float* in, float* out, int32_t first)
    {
        // Bands 1 and 2 read in after band 0 has written out, so in and out must be separate
        // buffers.
        resonatorBands_[first].process(in, out, n);
        if (resonatorSecondStage_) resonatorBands_[first + 6].process(out, out, n);
        resonatorBands_[first + 1].process(in, scratchA_, n);
        if (resonatorSecondStage_) resonatorBands_[first + 7].process(scratchA_, scratchA_, n);
        resonatorBands_[first + 2].process(in, scratchB_, n);
        if (resonatorSecondStage_) resonatorBands_[first + 8].process(scratchB_, scratchB_, n);
        for (int32_t i = 0; i < n; ++i) out[i] = (scratchB_[i] + scratchA_[i] + out[i]) * g;
    };
    channel(inL, outL, 0);
    channel(inR, outR, 3);
    resonatorGain_ = g;
}

// Follows routes from index 0, each step moving to the effect whose code the current route names,
// and returns 1 when the walk reaches the start again. Example: the phaser routed to the delay and
// the delay to the phaser walks 0, 1, 0 and gives 1. A cycle that does not include the start uses
// up the five steps and gives 0.
int32_t CMoteurSynthese::checkRouteLoop(int32_t startRoute, int32_t route1, int32_t route2,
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

// Each of the five effects starts one walk as index 0 of a rotated list, so any cycle is found
// from one of its own members. The first loop found returns 1; otherwise the result is 0.
int32_t CMoteurSynthese::checkEffectRoutes(int32_t phaser, int32_t delay, int32_t equaliser,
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
