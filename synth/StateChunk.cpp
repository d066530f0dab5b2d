// StateChunk: writing, checking and reading the saved state.
#include "synth/StateChunk.h"

#include "params/ParamTable.h"
#include "synth/MidiLearn.h"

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

static_assert(StateChunk::kMaxLearnBytes ==
              StateChunk::kLearnHeaderBytes +
                  StateChunk::kLearnEntryBytes * static_cast<size_t>(MidiLearn::kLearnableCount));

namespace
{
struct LearnHeader
{
    uint32_t tag;
    uint32_t version;
    uint32_t count;
    uint32_t checksum; // FNV-1a over the entries
};
static_assert(sizeof(LearnHeader) == StateChunk::kLearnHeaderBytes);
} // namespace

size_t StateChunk::writeLearnRecord(const MidiLearn& live, void* out)
{
    // Written from a copy taken between two changes: a rebind on another thread meanwhile never
    // makes the record name a parameter twice.
    MidiLearn map(live.kind());
    (void)map.copyFrom(live);
    auto* bytes = static_cast<unsigned char*>(out);
    unsigned char* entry = bytes + kLearnHeaderBytes;
    uint32_t count = 0;
    int32_t row[MidiLearn::kRowEntries];
    for (int32_t cc = 0; cc < MidiLearn::kControllers; ++cc)
    {
        const int32_t n = map.row(cc, row);
        for (int32_t k = 0; k < n && count < MidiLearn::kLearnableCount; ++k, ++count)
        {
            const auto id = static_cast<uint16_t>(MidiLearn::learnableId(row[k]));
            std::memcpy(entry, &id, sizeof id);
            entry[2] = static_cast<unsigned char>(cc);
            entry[3] = 0;
            entry += kLearnEntryBytes;
        }
    }
    const size_t entries = kLearnEntryBytes * count;
    LearnHeader header{kLearnTag, kLearnVersion, count, fnv1a(bytes + kLearnHeaderBytes, entries)};
    std::memcpy(bytes, &header, sizeof header);
    return kLearnHeaderBytes + entries;
}

bool StateChunk::readLearnRecord(const void* data, size_t size, MidiLearn& map)
{
    if (data == nullptr || size < kLearnHeaderBytes || size > kMaxLearnBytes) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    LearnHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.tag != kLearnTag || header.version != kLearnVersion ||
        header.count > static_cast<uint32_t>(MidiLearn::kLearnableCount) ||
        size != kLearnHeaderBytes + kLearnEntryBytes * header.count)
        return false;
    if (header.checksum != fnv1a(bytes + kLearnHeaderBytes, size - kLearnHeaderBytes)) return false;
    // Every entry must bind a parameter not bound before in the record: the map is built apart
    // and taken only when the whole record holds.
    MidiLearn read(map.kind());
    for (uint32_t i = 0; i < header.count; ++i)
    {
        const unsigned char* entry = bytes + kLearnHeaderBytes + kLearnEntryBytes * i;
        uint16_t id = 0;
        std::memcpy(&id, entry, sizeof id);
        const int32_t index = MidiLearn::learnableIndex(static_cast<ParamId>(id));
        if (entry[3] != 0 || index < 0 || read.controllerOf(index) >= 0) return false;
        if (read.bind(static_cast<ParamId>(id), entry[2]) != MidiLearn::BindResult::Bound)
            return false;
    }
    return map.copyFrom(read);
}
