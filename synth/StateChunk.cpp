// StateChunk: writing, checking and reading the saved state.
#include "synth/StateChunk.h"

#include "params/ParamTable.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kMemoryAOffset = sizeof(StateChunk::Header);
constexpr size_t kMemoryBOffset = kMemoryAOffset + sizeof(PresetMemory);
// The checksum covers the selector, the reserved words and both memories.
constexpr size_t kCheckedOffset = offsetof(StateChunk::Header, selector);

uint32_t fnv1a(const unsigned char* bytes, size_t count)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; ++i)
    {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

// Every float of a memory in the block is a number: its values and the pitch of both records.
// The readers turn some of them into integers (the octave, menu indices), where a NaN or an
// infinity has no defined result.
bool allFinite(const unsigned char* memoryBytes)
{
    auto finiteAt = [memoryBytes](size_t offset)
    {
        float x;
        std::memcpy(&x, memoryBytes + offset, sizeof x);
        return std::isfinite(x);
    };
    for (int32_t slot = 0; slot < PresetMemory::kValueSlots; ++slot)
        if (!finiteAt(sizeof(float) * static_cast<size_t>(slot))) return false;
    return finiteAt(offsetof(PresetMemory, presetInfo) + offsetof(PresetInfo, pitch)) &&
           finiteAt(offsetof(PresetMemory, sequenceInfo) + offsetof(PresetInfo, pitch));
}
} // namespace

static_assert(StateChunk::kBytes == kMemoryBOffset + sizeof(PresetMemory));

void StateChunk::write(const PresetMemory& memoryA, const PresetMemory& memoryB, float selector,
                       void* out)
{
    auto* bytes = static_cast<unsigned char*>(out);
    Header header{};
    header.tag = kTag;
    header.version = kVersion;
    header.payloadBytes = static_cast<uint32_t>(kPayloadBytes);
    header.selector = selector;
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + kMemoryAOffset, &memoryA, sizeof(PresetMemory));
    std::memcpy(bytes + kMemoryBOffset, &memoryB, sizeof(PresetMemory));
    header.checksum = fnv1a(bytes + kCheckedOffset, kBytes - kCheckedOffset);
    std::memcpy(bytes, &header, sizeof header);
}

bool StateChunk::isValid(const void* data, size_t size)
{
    if (data == nullptr || size != kBytes) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    Header header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.tag != kTag || header.version != kVersion || header.payloadBytes != kPayloadBytes)
        return false;
    if (!std::isfinite(header.selector)) return false;
    if (header.checksum != fnv1a(bytes + kCheckedOffset, kBytes - kCheckedOffset)) return false;
    return allFinite(bytes + kMemoryAOffset) && allFinite(bytes + kMemoryBOffset);
}

void StateChunk::read(const void* data, PresetMemory& memoryA, PresetMemory& memoryB,
                      float& selector)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    Header header;
    std::memcpy(&header, bytes, sizeof header);
    selector = header.selector;
    std::memcpy(&memoryA, bytes + kMemoryAOffset, sizeof(PresetMemory));
    std::memcpy(&memoryB, bytes + kMemoryBOffset, sizeof(PresetMemory));
    memoryA.terminateTexts();
    memoryB.terminateTexts();
    ParamTable::holdToRanges(memoryA);
    ParamTable::holdToRanges(memoryB);
}
