// ParamRecord: the synth object's two preset memories, the A/B selector and the plug-in options.
//
// Memory A is the current memory while the selector is below 0.5, memory B from 0.5 up. The
// option fields hold the values of the option ids in a fixed order; `option` finds an id's field.
#pragma once

#include "params/ParamId.h"
#include "params/ParamIds.h"
#include "params/PresetMemory.h"

#include <cstdint>

struct ParamRecord
{
    static constexpr int32_t kOptionCount = 22;
    // The option id of each field, in field order.
    static constexpr ParamId kOptionIds[kOptionCount] = {pid::kSustainPedalOption,
                                                         pid::kWheelStepOption,
                                                         pid::kGuiSizeOption,
                                                         pid::kPopUpOption,
                                                         pid::kNamePopUpOption,
                                                         pid::kGuiFollowPresetOption,
                                                         pid::kFreqAsBpmOption,
                                                         pid::kSubGroupSortOption,
                                                         pid::kGroupSortOption,
                                                         pid::kSecondSubGroupSortOption,
                                                         pid::kSecondGroupSortOption,
                                                         pid::kPopUpSwitchOption,
                                                         pid::kExpressionAsAfterOption,
                                                         pid::kMultiThreadOption,
                                                         pid::kSustain,
                                                         pid::kFootExpression,
                                                         pid::kAftertouch,
                                                         pid::kPresetUp,
                                                         pid::kPresetDown,
                                                         pid::kNoDownsizeOption,
                                                         pid::kFxDontFollowOption,
                                                         pid::kBenderDontFollowOption};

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
