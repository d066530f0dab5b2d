// ParamTable: queries over the parameter descriptors.
#include "params/ParamTable.h"

#include "params/HostParamMapping.h"
#include "params/PresetMemory.h"

#include <cmath>
#include <cstring>

extern const ParamDescriptor kParamDescriptors[kParamCount];

namespace
{
constexpr ParamDescriptor kNoEntry = {nullptr,
                                      nullptr,
                                      ParamUnitRule::None,
                                      ParamTextRule::None,
                                      ParamCurveId::None,
                                      ParamCurveInput::X,
                                      -1,
                                      ParamStorage::None,
                                      -1,
                                      0.0f,
                                      false};
} // namespace

const ParamDescriptor& ParamTable::descriptor(ParamId id)
{
    return isParamId(id) ? kParamDescriptors[id] : kNoEntry;
}

const char* ParamTable::name(ParamId id)
{
    const char* text = descriptor(id).name;
    return text != nullptr ? text : "DEFAULT";
}

const char* ParamTable::shortName(ParamId id)
{
    const char* text = descriptor(id).shortName;
    return text != nullptr ? text : "none";
}

float ParamTable::physical(ParamId id, float x)
{
    const ParamDescriptor& d = descriptor(id);
    return ParamCurve::of(d.curve).map(d.curveInput == ParamCurveInput::OneMinusX ? 1.0f - x : x);
}

int32_t ParamTable::slot(ParamId id)
{
    const ParamDescriptor& d = descriptor(id);
    return d.storage == ParamStorage::Value ? d.slot : -1;
}

float ParamTable::storedValue(const PresetMemory& memory, ParamId id)
{
    const int32_t s = slot(id);
    return s >= 0 ? memory.value(s) : 0.0f;
}

float ParamTable::defaultValue(const PresetMemory& initMemory, ParamId id)
{
    return descriptor(id).hostDefault ? storedValue(initMemory, id) : 0.0f;
}

void ParamTable::writeFactoryValues(PresetMemory& memory)
{
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const int32_t s = slot(id);
        if (s >= 0) memory.values[s] = kParamDescriptors[id].factoryValue;
    }
    std::memset(memory.chordText, 0, sizeof memory.chordText);
    std::memcpy(memory.chordText, kFactoryChordText, std::strlen(kFactoryChordText));
}

float ParamTable::heldToRange(ParamId id, float value)
{
    const ParamRange* range = HostParamMapping::range(id);
    if (range == nullptr) return std::isnan(value) ? 0.0f : std::fmin(std::fmax(value, 0.0f), 1.0f);
    if (std::isnan(value)) return range->low;
    // The factory value counts as inside: the step count's 0 (no steps set) is stored in files.
    const float factory = descriptor(id).factoryValue;
    const float v = std::fmin(std::fmax(value, std::fmin(range->low, factory)),
                              std::fmax(range->high, factory));
    return range->wholeNumbers ? std::round(v) : v;
}

void ParamTable::holdToRanges(PresetMemory& memory)
{
    // The words no id stores (the mixer paths among them) may not be numbers either.
    for (float& value : memory.values)
        if (!std::isfinite(value)) value = 0.0f;
    for (ParamId id = 0; id < kParamCount; ++id)
    {
        const ParamDescriptor& d = kParamDescriptors[id];
        if (d.slot < 0) continue;
        const int32_t count = d.storage == ParamStorage::Value     ? 1
                              : d.storage == ParamStorage::StepRow ? kStepRowLength
                                                                   : 0;
        for (int32_t i = 0; i < count && d.slot + i < PresetMemory::kValueSlots; ++i)
            memory.values[d.slot + i] = heldToRange(id, memory.values[d.slot + i]);
    }
}
