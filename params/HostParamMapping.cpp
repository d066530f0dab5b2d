// HostParamMapping: the ranges of the ids that keep physical values.
#include "params/HostParamMapping.h"

#include <cmath>

namespace
{
struct RangedId
{
    ParamId first;
    ParamId last;
    ParamRange range;
};

// Modulation menus: 29 sources, 88 destinations.
constexpr RangedId kRangedIds[] = {
    {211, 211, {-2.0f, 2.0f, true}},    // octave transpose
    {235, 235, {1.0f, 16.0f, true}},    // step count of the step arpeggiator
    {236, 244, {0.0f, 28.0f, true}},    // matrix source menus
    {245, 258, {0.0f, 87.0f, true}},    // matrix destination menus
    {265, 265, {0.0f, 2.0f, true}},     // arpeggiator type
    {267, 267, {0.0f, 15.0f, true}},    // arpeggiator restart length
    {268, 268, {0.0f, 5.0f, true}},     // unison voices
    {269, 269, {0.0f, 4.0f, true}},     // play mode
    {274, 274, {0.0f, 15.0f, true}},    // polyphony index: 1..16 voices
    {277, 281, {0.0f, 6.0f, true}},     // effect routes
    {282, 282, {-50.0f, 50.0f, false}}, // fine tuning in cents
    {291, 291, {0.0f, 5.0f, true}},     // GUI size index
    {293, 293, {0.0f, 2.0f, true}},     // mouse-wheel step choice
    {304, 305, {0.0f, 10.0f, true}},    // browser sort columns
    {307, 308, {0.0f, 10.0f, true}},
};
} // namespace

const ParamRange* HostParamMapping::range(ParamId id)
{
    for (const RangedId& r : kRangedIds)
        if (id >= r.first && id <= r.last) return &r.range;
    return nullptr;
}

float HostParamMapping::clampToRange(ParamId id, float value)
{
    const ParamRange* r = range(id);
    if (std::isnan(value)) return r != nullptr ? r->low : 0.0f;
    if (r == nullptr) return value;
    float v = std::fmin(std::fmax(value, r->low), r->high);
    if (r->wholeNumbers) v = std::round(v);
    return v;
}

float HostParamMapping::fromHost(ParamId id, float hostValue)
{
    float x = std::isnan(hostValue) ? 0.0f : std::fmin(std::fmax(hostValue, 0.0f), 1.0f);
    const ParamRange* r = range(id);
    if (r == nullptr) return x;
    return clampToRange(id, r->low + x * (r->high - r->low));
}

float HostParamMapping::toHost(ParamId id, float value)
{
    const ParamRange* r = range(id);
    if (r == nullptr) return std::isnan(value) ? 0.0f : std::fmin(std::fmax(value, 0.0f), 1.0f);
    return (clampToRange(id, value) - r->low) / (r->high - r->low);
}
