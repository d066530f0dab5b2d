// StateChunk: the host's saved state of a synth object, the block behind getChunk and setChunk.
//
// A host stores this block in its project and hands it back when the project is reopened, so it
// must bring back the sound exactly: it holds both preset memories and the A/B selector, behind a
// tag, a format version and a checksum. A block that is too short, foreign, of another version or
// damaged, or that holds a float that is not a number, is refused as a whole before anything is
// read, so a refused block changes nothing.
// Values are kept in the machine's byte order, like the whole-preset message.
//
// The controller map follows the block as a record of its own (a tag, a version, the number of
// bindings and a checksum, then one entry per binding). A state written before the map was kept
// has none; a damaged record is refused on its own, and the block before it still restores.
#pragma once

#include "params/PresetMemory.h"

class MidiLearn;

#include <cstddef>
#include <cstdint>

class StateChunk
{
public:
    static constexpr uint32_t kTag = 0x53745354; // "TStS" in little-endian byte order
    static constexpr uint32_t kVersion = 1;

    struct Header
    {
        uint32_t tag;
        uint32_t version;
        uint32_t payloadBytes;
        uint32_t checksum; // FNV-1a over everything after the header
        float selector;
        uint32_t reserved[3];
    };

    static constexpr size_t kPayloadBytes = sizeof(float) * 4 + 2 * sizeof(PresetMemory);
    static constexpr size_t kBytes = sizeof(Header) - sizeof(float) * 4 + kPayloadBytes;

    // Writes a block of kBytes.
    static void write(const PresetMemory& memoryA, const PresetMemory& memoryB, float selector,
                      void* out);
    // True when the block is one this version wrote and arrived undamaged.
    static bool isValid(const void* data, size_t size);
    // Reads a block that isValid accepted; the texts of both memories get their terminators and
    // every value its id's range.
    static void read(const void* data, PresetMemory& memoryA, PresetMemory& memoryB,
                     float& selector);

    // The controller map's record.
    static constexpr uint32_t kLearnTag = 0x6C6D5354; // "TSml" in little-endian byte order
    static constexpr uint32_t kLearnVersion = 1;
    static constexpr size_t kLearnHeaderBytes = 16;
    static constexpr size_t kLearnEntryBytes = 4; // ParamId (16 bits), controller, 0
    static constexpr size_t kMaxLearnBytes = kLearnHeaderBytes + kLearnEntryBytes * 166;
    // Writes the map's record into `out` (room for kMaxLearnBytes); answers its size.
    static size_t writeLearnRecord(const MidiLearn& map, void* out);
    // Reads a record into `map`; false, with `map` unchanged, when the size, tag, version or
    // checksum is wrong or an entry is no binding the map could hold.
    static bool readLearnRecord(const void* data, size_t size, MidiLearn& map);
};

static_assert(sizeof(StateChunk::Header) == 32);
