#include "synth/EffectRouteMenus.h"

#include "params/ParamTable.h"
#include "synth/ParameterApplier.h"

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// Route values of the five effects, indexed by id - kFirstRouteId (reverb, delay, phaser, EQ,
// resonator).
void readRoutes(const PresetMemory& memory, int32_t routes[5])
{
    for (int32_t k = 0; k < 5; ++k)
        routes[k] = ApplyRules::wholeIndex(
            ParamTable::storedValue(memory, EffectRouteMenus::kFirstRouteId + k));
}

int32_t check(const int32_t r[5])
{
    return CMoteurSynthese::checkEffectRoutes(r[2], r[1], r[3], r[0], r[4]);
}
} // namespace

void EffectRouteMenus::menuStates(const PresetMemory& memory, ParamId id, int32_t states[5])
{
    for (int32_t k = 0; k < 5; ++k) states[k] = 0;
    if (id < kFirstRouteId || id > kLastRouteId) return;
    int32_t routes[5];
    readRoutes(memory, routes);
    const int32_t own = id - kFirstRouteId;
    // Entries in output order with the effect each one names (as an index by id - kFirstRouteId)
    // and the route value that chooses it.
    const int32_t entryEffect[5] = {1, 2, 3, 0, 4}; // delay, phaser, EQ, reverb, resonator
    const int32_t entryValue[5] = {kRouteDelay, kRoutePhaser, kRouteEqualiser, kRouteReverb,
                                   kRouteResonator};
    for (int32_t k = 0; k < 5; ++k)
    {
        if (entryEffect[k] == own)
        {
            states[k] = 1;
            continue;
        }
        int32_t candidate[5];
        for (int32_t j = 0; j < 5; ++j) candidate[j] = routes[j];
        candidate[own] = entryValue[k];
        states[k] = check(candidate) != 0 ? 1 : 0;
    }
}

void EffectRouteMenus::computeTable(const PresetMemory& memory, int32_t table[kTableEntries])
{
    for (int32_t row = 0; row < 5; ++row) menuStates(memory, kRowIds[row], &table[5 * row]);
}

void EffectRouteMenus::toMenuOrder(const int32_t row[5], int32_t menu[5])
{
    // Row order delay, phaser, EQ, reverb, resonator to phaser, delay, reverb, EQ, resonator.
    menu[0] = row[1];
    menu[1] = row[0];
    menu[2] = row[3];
    menu[3] = row[2];
    menu[4] = row[4];
}

int32_t EffectRouteMenus::rowOf(ParamId id)
{
    for (int32_t row = 0; row < 5; ++row)
        if (kRowIds[row] == id) return row;
    return -1;
}

bool EffectRouteMenus::formsLoop(const PresetMemory& memory)
{
    int32_t routes[5];
    readRoutes(memory, routes);
    return check(routes) != 0;
}
