// The engine's patch-rewiring setters: a line's filters taken into or out of its signal chain,
// the keyboard-follow source at a line's cutoffs, and the modulation wheel and expression pedal
// at the output level and the line filters. Each keeps its switch state and rewires only when
// that state changes, so applying the same value twice never doubles a connection. Every link is
// made in all 16 voices under the fixed patch's keys (the source id).
#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// The signal chain of line k: mixer output M -> [high-pass H, h] -> [low-pass L, l] -> amplifier
// input A (capitals are destinations, small letters sources).
struct LineChain
{
    int32_t mixer, highPassIn, highPassOut, lowPassIn, lowPassOut, amplifier;
    int32_t highPassCutoff, highPassResonance, lowPassCutoff, lowPassResonance;
};
constexpr LineChain kChains[3] = {
    {46, 314, 155, 317, 156, 87, 315, 316, 318, 319},
    {48, 320, 157, 323, 158, 97, 321, 322, 324, 325},
    {50, 326, 159, 329, 160, 107, 327, 328, 330, 331},
};

constexpr int32_t kKeyFollow = 107;
constexpr int32_t kModWheel = 86;
constexpr int32_t kExpression = 89;
constexpr int32_t kOutputLevel[2] = {115, 122}; // the last input of each output mixer
constexpr float kKeyFollowAmount = 48.0f;
constexpr float kFilterHighPass = static_cast<float>(24.0 * 0.33);
constexpr float kFilterLowPass = 24.0f;
constexpr float kFilterResonance = 0.1f;

bool validLine(int32_t k)
{
    return k >= 0 && k < 3;
}
} // namespace

void CMoteurSynthese::connectLink(int32_t source, int32_t destination, float amount)
{
    modifyPatch(1, source, destination, 0.0f, 0, -1, 0, 0);
    modifyPatch(2, source, destination, amount, 0, -1, 0, 0);
}

void CMoteurSynthese::removeLink(int32_t source, int32_t destination)
{
    modifyPatch(0, source, destination, 0.0f, 0, -1, 0, 0);
}

void CMoteurSynthese::setLineFilterSwitch(int32_t line, int32_t which, int32_t on)
{
    if (!validLine(line) || (which != 0 && which != 1)) return;
    on = on ? 1 : 0;
    const LineChain& c = kChains[line];
    if (which == 0)
    {
        if (on == highPassInChain_[line]) return;
        highPassInChain_[line] = on;
        // The high-pass sits between the mixer and whatever follows it: the low-pass or the
        // amplifier.
        const int32_t next = lowPassInChain_[line] ? c.lowPassIn : c.amplifier;
        if (on)
        {
            removeLink(c.mixer, next);
            connectLink(c.mixer, c.highPassIn, 1.0f);
            connectLink(c.highPassOut, next, 1.0f);
        }
        else
        {
            removeLink(c.highPassOut, next);
            removeLink(c.mixer, c.highPassIn);
            connectLink(c.mixer, next, 1.0f);
        }
        return;
    }
    if (on == lowPassInChain_[line]) return;
    lowPassInChain_[line] = on;
    // The low-pass sits between whatever comes before it (the high-pass or the mixer) and the
    // amplifier.
    const int32_t previous = highPassInChain_[line] ? c.highPassOut : c.mixer;
    if (on)
    {
        removeLink(previous, c.amplifier);
        connectLink(previous, c.lowPassIn, 1.0f);
        connectLink(c.lowPassOut, c.amplifier, 1.0f);
    }
    else if (highPassInChain_[line])
    {
        removeLink(previous, c.lowPassIn);
        removeLink(c.lowPassOut, c.amplifier);
        connectLink(previous, c.amplifier, 1.0f);
    }
    else
    {
        removeLink(c.lowPassOut, c.amplifier);
        removeLink(previous, c.lowPassIn);
        connectLink(previous, c.amplifier, 1.0f);
    }
}

void CMoteurSynthese::setFilterKeyFollow(int32_t line, int32_t on)
{
    if (!validLine(line)) return;
    on = on ? 1 : 0;
    if (on == keyFollowOn_[line]) return;
    keyFollowOn_[line] = on;
    const LineChain& c = kChains[line];
    if (on)
    {
        connectLink(kKeyFollow, c.highPassCutoff, kKeyFollowAmount);
        connectLink(kKeyFollow, c.lowPassCutoff, kKeyFollowAmount);
    }
    else
    {
        removeLink(kKeyFollow, c.highPassCutoff);
        removeLink(kKeyFollow, c.lowPassCutoff);
    }
}

void CMoteurSynthese::setExpressionRouting(int32_t toLevel, int32_t toFilters)
{
    toLevel = toLevel ? 1 : 0;
    toFilters = toFilters ? 1 : 0;
    if (toLevel != expressionToLevel_)
    {
        expressionToLevel_ = toLevel;
        for (int32_t source : {kModWheel, kExpression})
            for (int32_t destination : kOutputLevel)
            {
                if (toLevel)
                    connectLink(source, destination, 1.0f);
                else
                    removeLink(source, destination);
            }
    }
    if (toFilters != expressionToFilters_)
    {
        expressionToFilters_ = toFilters;
        for (int32_t source : {kModWheel, kExpression})
        {
            const auto link = [&](int32_t destination, float amount)
            {
                if (toFilters)
                    connectLink(source, destination, amount);
                else
                    removeLink(source, destination);
            };
            for (const LineChain& c : kChains)
            {
                link(c.highPassCutoff, kFilterHighPass);
                link(c.lowPassCutoff, kFilterLowPass);
            }
            for (const LineChain& c : kChains)
            {
                link(c.highPassResonance, kFilterResonance);
                link(c.lowPassResonance, kFilterResonance);
            }
        }
    }
}
