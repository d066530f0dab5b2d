// PlayingMemory: what a saved state block says plays: the memory its A/B selector chooses, read
// back from the block's bytes, for tests that judge a plug-in by the state a host would save.
#pragma once

#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/StateChunk.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace playingmemory
{
// What `read` takes from the memory that plays; -1 when the bytes hold no valid state.
template <typename Read>
float read(const std::vector<uint8_t>& state, Read&& take)
{
    if (state.size() < StateChunk::kBytes || !StateChunk::isValid(state.data(), StateChunk::kBytes))
        return -1.0f;
    auto a = std::make_unique<PresetMemory>();
    auto b = std::make_unique<PresetMemory>();
    float selector = 0.0f;
    StateChunk::read(state.data(), *a, *b, selector);
    return take(selector < 0.5f ? *a : *b);
}

// The stored value of one parameter in the memory that plays; -1 without a valid state.
inline float value(const std::vector<uint8_t>& state, ParamId id)
{
    return read(state, [id](const PresetMemory& m) { return ParamTable::storedValue(m, id); });
}
} // namespace playingmemory
