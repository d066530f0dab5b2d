/*
 * Holds the applier's pure helper rules: they turn stored values into the whole indices, switch
 * sets and engine codes that the header's setters take, and look up the modulation slot, resonator
 * band, step row or routed effect of an id. None keeps state of its own. lineLevel also reads the
 * memory and the mixer distances it is given.
 */
#include "synth/ParameterApplier.h"

#include <cmath>

void ModulationChoices::reset()
{
    // Menu indices of Velocity, AfterTch, Wheel, Arp Mod1 and Arp Mod2.
    const int32_t fixedSources[5] = {7, 8, 10, 16, 17};
    for (int32_t s = 0; s < kSlots; ++s)
    {
        // Slots 0..8 start with no source, and slots 9..13 take fixedSources in order; for
        // example, slot 11 gets 10, the Wheel. A destination of -1 marks that no choice has been
        // sent yet.
        source[s] = s < 9 ? -1 : fixedSources[s - 9];
        destination[s] = -1;
    }
}

int32_t ApplyRules::wholeIndex(float value)
{
    // Casting NaN would be undefined, so it is caught first. Clamping to ±1e6 keeps every other
    // value, infinities included, inside int32 before the cast truncates toward zero, so 2.7 gives
    // 2 and -2.7 gives -2.
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::fmin(std::fmax(value, -1.0e6f), 1.0e6f));
}

void ApplyRules::subOscWaveform(float v, int32_t switches[6])
{
    for (int32_t k = 0; k < 6; ++k) switches[k] = 0;
    // The menu runs noise, square, ramp down, ramp up, triangle, sine.
    int32_t chosen = 0; // sine
    // The test is negated because every comparison with NaN is false, which sends NaN to noise.
    // For example, v = 0.4 falls in the third sixth, ramp down, and sets switch 2.
    if (!(v >= 1.0f / 6.0f))
        chosen = 5; // noise (also for NaN)
    else if (v < 1.0f / 3.0f)
        chosen = 4; // square
    else if (v < 0.5f)
        chosen = 2; // ramp down
    else if (v < 2.0f / 3.0f)
        chosen = 3; // ramp up
    else if (v < 5.0f / 6.0f)
        chosen = 1; // triangle
    switches[chosen] = 1;
}

int32_t ApplyRules::resonatorType(float v)
{
    // By thirds of 0..1: 0.2 gives 24 and 0.5 gives 21. Anything from 2/3 up, and NaN, which fails
    // both tests, gives 23.
    if (v < 1.0f / 3.0f) return 24;
    if (v < 2.0f / 3.0f) return 21;
    return 23;
}

int32_t ApplyRules::arpThirds(float v)
{
    if (v < 1.0f / 3.0f) return 3;
    if (v < 2.0f / 3.0f) return 2;
    return 1;
}

int32_t ApplyRules::arpDirection(float up, float down)
{
    const int32_t u = on(up);
    const int32_t d = on(down);
    // Up alone gives 0, down alone 1, both 2 and neither 3.
    if (u && !d) return 0;
    if (!u && d) return 1;
    if (u && d) return 2;
    return 3;
}

int32_t ApplyRules::arpType(float menuIndex)
{
    const int32_t i = wholeIndex(menuIndex);
    // Menu index 0 gives 5 and 1 gives 4; every other index, negatives included, gives 6.
    return i == 0 ? 5 : i == 1 ? 4 : 6;
}

void ApplyRules::playMode(float modeIndex, float unisonIndex, int32_t& mode, int32_t& voices)
{
    const int32_t modes[5] = {0, 2, 4, 5, 6};
    const int32_t m = wholeIndex(modeIndex);
    // A mode index outside 0..4 falls back to mode 0 with one voice, whatever the unison index
    // holds.
    if (m < 0 || m > 4)
    {
        mode = 0;
        voices = 1;
        return;
    }
    mode = modes[m];
    const int32_t u = wholeIndex(unisonIndex);
    // For example, unison index 1 gives 2 voices; an index outside 0..4 gives 6.
    voices = u >= 0 && u <= 4 ? u + 1 : 6;
}

int32_t ApplyRules::polyphony(float index)
{
    // Index 7.9 becomes 7 + 1 = 8 voices; the result is clamped to 1..16.
    const int32_t n = wholeIndex(index) + 1;
    return n < 1 ? 1 : n > 16 ? 16 : n;
}

int32_t ApplyRules::stepArpLength(float v)
{
    // A stored count of 0 (the init memory, and every preset that stores none) gives -1, which
    // switches the step sequence off: the arpeggio then plays plainly, whatever the rows hold.
    // The keyboard keeps its count for a length past its 32 steps.
    return wholeIndex(v) - 1;
}

int32_t ApplyRules::reverbType(float v)
{
    if (v < 1.0f / 3.0f) return 2;
    if (v < 2.0f / 3.0f) return 1;
    return 3;
}

float ApplyRules::effectRoute(float v)
{
    for (int32_t r = 0; r <= 6; ++r)
        if (v == static_cast<float>(r)) return v;
    return 0.0f;
}

float ApplyRules::lineLevel(const PresetMemory& m, const ApplyInputs& in, int32_t n)
{
    // A line that is switched off or muted is silent, whatever the mixer distances are.
    if (ParamTable::storedValue(m, LineRoles::id(LineRole::LineOn, n)) < 0.5f ||
        ParamTable::storedValue(m, LineRoles::id(LineRole::LineMute, n)) > 0.5f)
        return 0.0f;
    // With no distances, or a reference distance that is not positive (NaN included), a line that
    // is on plays at full level.
    if (in.lineDistance == nullptr || !(in.referenceDistance > 0.0)) return 1.0f;
    // For example, a distance of 0.25 with a reference of 1 gives 0.75; the result is clamped to
    // 0..1.
    const double level = 1.0 - in.lineDistance[n] / in.referenceDistance;
    return static_cast<float>(level < 0.0 ? 0.0 : level > 1.0 ? 1.0 : level);
}

int32_t ApplyRules::menuSlot(ParamId id)
{
    for (int32_t s = 0; s < ModulationChoices::kSlots; ++s)
        if (id == pid::kModulationSlots[s].source || id == pid::kModulationSlots[s].destination)
            return s;
    return -1;
}

int32_t ApplyRules::amountSlot(ParamId id)
{
    for (int32_t s = 0; s < ModulationChoices::kSlots; ++s)
        if (id == pid::kModulationSlots[s].amount) return s;
    return -1;
}

ParamId ApplyRules::amountIdOfSlot(int32_t slot)
{
    return pid::kModulationSlots[slot].amount;
}

ParamId ApplyRules::sourceIdOfSlot(int32_t slot)
{
    return pid::kModulationSlots[slot].source;
}

ParamId ApplyRules::destinationIdOfSlot(int32_t slot)
{
    return pid::kModulationSlots[slot].destination;
}

int32_t ApplyRules::resonatorBandOf(ParamId id)
{
    for (int32_t band = 0; band < 3; ++band)
    {
        const pid::ResonatorBandIds& b = pid::kResonatorBands[band];
        if (id == b.frequency || id == b.emphasis || id == b.gain) return band;
    }
    return -1;
}

int32_t ApplyRules::stepRowOf(ParamId id)
{
    for (int32_t row = 0; row < 3; ++row)
        if (id == pid::kStepRows[row]) return row;
    return -1;
}

int32_t ApplyRules::routedEffect(ParamId id)
{
    // The effects of the engine's chain that the route menus send.
    struct Route
    {
        ParamId id;
        int32_t effect;
    };
    // Maps each route menu's id to the number of the effect it sends in the engine's chain.
    constexpr Route kRoutes[5] = {{pid::kReverbRoute, 4},
                                  {pid::kDelayRoute, 3},
                                  {pid::kPhaserRoute, 2},
                                  {pid::kEqRoute, 5},
                                  {pid::kResonatorRoute, 6}};
    for (const Route& r : kRoutes)
        if (r.id == id) return r.effect;
    return -1;
}
