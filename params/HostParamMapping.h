// HostParamMapping: the host's normalized 0..1 view of the ids that keep physical values.
//
// Inside the system a few ids hold a physical value rather than a normalized one: the octave
// transpose (-2..2), the fine tuning (-50..50), menu indices (modulation sources and destinations,
// play mode, unison, polyphony, arpeggiator type), effect routes (0..6), step counts, the GUI
// size, the wheel step and the browser sort columns. The display page is not among them: it keeps
// the page selector's own 0..1 value, a third of the range per page. A host sends and reads every
// parameter as 0..1, so the format bindings convert these ids here, at the boundary, and the rest
// of the system keeps the physical values. Whole-number ranges round to the nearest step.
//
// Any float is valid input: NaN reads as the low end, values beyond either end as that end.
#pragma once

#include "params/ParamId.h"

#include <cstdint>

struct ParamRange
{
    float low;
    float high;
    bool wholeNumbers;
};

class HostParamMapping
{
public:
    // The physical range of an id that keeps a physical value; null for a normalized id.
    static const ParamRange* range(ParamId id);
    // A host value 0..1 to the value the system stores (normalized ids: clamped to 0..1).
    static float fromHost(ParamId id, float hostValue);
    // A stored value to the host's 0..1.
    static float toHost(ParamId id, float value);
    // A value held inside the id's range (and on a whole number where the range has steps);
    // a normalized id's value passes unchanged except NaN, which becomes 0.
    static float clampToRange(ParamId id, float value);
};
