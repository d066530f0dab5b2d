// Vst2ParamNumbering: the permutation and the VST 2 names.
#include "formats/vst2/Vst2ParamNumbering.h"

#include "params/ParamIds.h"
#include "params/ParamTable.h"

namespace
{
// Ids 217 to 384 map to 215 to 382 in VST 2; for example, toVst2(300) is 298.
constexpr ParamId kShiftedFirst = 217; // first id numbered two lower
constexpr ParamId kShiftedLast = 384;  // last id numbered two lower

bool unnamedInVst2(ParamId id)
{
    return id >= pid::kSustain && id <= pid::kAftertouch;
}
} // namespace

ParamId Vst2ParamNumbering::toVst2(ParamId id)
{
    // The two preset buttons lie outside the shifted range and take its two freed top slots, 383
    // and 384.
    if (id == pid::kPresetUp) return kShiftedLast - 1;
    if (id == pid::kPresetDown) return kShiftedLast;
    if (id >= kShiftedFirst && id <= kShiftedLast) return id - 2;
    return id;
}

ParamId Vst2ParamNumbering::fromVst2(ParamId vst2Id)
{
    if (vst2Id == kShiftedLast - 1) return pid::kPresetUp;
    if (vst2Id == kShiftedLast) return pid::kPresetDown;
    // The inverse of the shift: 215 becomes 217 and 382 becomes 384. The tests for 383 and 384
    // come first so those two map back to the preset buttons.
    if (vst2Id >= kShiftedFirst - 2 && vst2Id <= kShiftedLast - 2) return vst2Id + 2;
    return vst2Id;
}

const char* Vst2ParamNumbering::name(ParamId vst2Id)
{
    const ParamId id = fromVst2(vst2Id);
    return unnamedInVst2(id) ? "DEFAULT" : ParamTable::name(id);
}

const char* Vst2ParamNumbering::shortName(ParamId vst2Id)
{
    const ParamId id = fromVst2(vst2Id);
    return unnamedInVst2(id) ? "none" : ParamTable::shortName(id);
}
