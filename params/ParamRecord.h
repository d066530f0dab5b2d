// ParamRecord: the synth object's two preset memories, the A/B selector and the plug-in options.
//
// Memory A is the current memory while the selector is below 0.5, memory B from 0.5 up. The
// option fields hold the values of the option ids in a fixed order; `option` finds an id's field.
#pragma once

#include "params/ParamId.h"
#include "params/PresetMemory.h"

#include <cstdint>

struct ParamRecord
{
    static constexpr int32_t kOptionCount = 22;
    // The option id of each field, in field order.
    static constexpr ParamId kOptionIds[kOptionCount] = {306, 293, 291, 299, 301, 296, 302, 304,
                                                         305, 307, 308, 300, 294, 295, 212, 213,
                                                         214, 215, 216, 292, 297, 298};

    PresetMemory memoryA;
    PresetMemory memoryB;
    float selector;
    float options[kOptionCount];

    bool memoryBSelected() const { return selector >= 0.5f; }
    PresetMemory& current() { return memoryBSelected() ? memoryB : memoryA; }
    const PresetMemory& current() const { return memoryBSelected() ? memoryB : memoryA; }
    PresetMemory& other() { return memoryBSelected() ? memoryA : memoryB; }

    // The field of an option id, or null for an id without one.
    float* option(ParamId id);
    const float* option(ParamId id) const;
    float optionValue(ParamId id) const
    {
        const float* field = option(id);
        return field != nullptr ? *field : 0.0f;
    }
};
