// EffectRouteMenus: which entries of the five effect-route menus would form a loop.
//
// Each routed effect (phaser, delay, reverb, equaliser, resonator) takes its input from one route
// value 0..6 ("Off", "Main Out", "Phaser", "Delay", "Reverb", "EQ", "Resonator"). An entry of an
// effect's menu is marked when choosing it would make a loop through the effects, or is the
// effect itself; "Off" and "Main Out" are always allowed. The test is the engine's own route
// check, which needs no engine instance. The synth object keeps the 25 states as a table with one
// row per effect (phaser, delay, reverb, EQ, resonator), each row in the entry order delay,
// phaser, EQ, reverb, resonator. Pure functions of the stored routes; nothing allocates.
#pragma once

#include "params/ParamId.h"
#include "params/ParamIds.h"

#include <cstdint>

struct PresetMemory;

class EffectRouteMenus
{
public:
    static constexpr ParamId kFirstRouteId =
        pid::kReverbRoute; // reverb, delay, phaser, EQ, resonator
    static constexpr ParamId kLastRouteId = pid::kResonatorRoute;
    static constexpr int32_t kTableEntries = 25;
    // Route ids in table row order.
    static constexpr ParamId kRowIds[5] = {pid::kPhaserRoute, pid::kDelayRoute, pid::kReverbRoute,
                                           pid::kEqRoute, pid::kResonatorRoute};

    // The five states of one route id's menu, in the order delay, phaser, EQ, reverb, resonator;
    // five zeros for an id that is no route id.
    static void menuStates(const PresetMemory& memory, ParamId id, int32_t states[5]);
    // The whole table, rows phaser, delay, reverb, EQ, resonator.
    static void computeTable(const PresetMemory& memory, int32_t table[kTableEntries]);
    // A row of the table in the order the editor's menu shows its entries: phaser, delay,
    // reverb, EQ, resonator.
    static void toMenuOrder(const int32_t row[5], int32_t menu[5]);
    // The table row of a route id, or -1.
    static int32_t rowOf(ParamId id);
    // Whether the five routes (as stored, truncated to whole numbers) form a loop.
    static bool formsLoop(const PresetMemory& memory);
};
