// ByteFixture: holds bytes a test wrote (a preset file, a host state block) against a committed
// file in tests/fixtures/stored_bytes/, so that any change to what the instrument stores shows.
// Parts that differ from run to run by design are blanked first. After a deliberate change of a
// stored format or sound, run the tests once with TS_WRITE_BYTE_FIXTURES=1 in the environment: they
// then write the fixtures instead of comparing.
#pragma once

#include "params/PresetMemory.h"
#include "presets/InitMemory.h"
#include "synth/StateChunk.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace bytefixture
{
inline std::string path(const std::string& name)
{
    return std::string(TS_SOURCE_DIR) + "/tests/fixtures/stored_bytes/" + name;
}

inline std::vector<uint8_t> readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Compares `bytes` with the fixture `name` and reports the first differing offset.
inline void expectSame(const std::vector<uint8_t>& bytes, const std::string& name)
{
    const char* write = std::getenv("TS_WRITE_BYTE_FIXTURES");
    if (write != nullptr && *write != '\0' && *write != '0')
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << "could not write " << path(name);
        return;
    }
    const std::vector<uint8_t> stored = readFile(path(name));
    ASSERT_FALSE(stored.empty()) << "no fixture " << path(name);
    size_t first = 0;
    while (first < bytes.size() && first < stored.size() && bytes[first] == stored[first]) ++first;
    EXPECT_TRUE(bytes == stored) << name << ": " << bytes.size() << " bytes written, "
                                 << stored.size() << " stored, first difference at " << first;
}

// A state block with what differs between instances blanked: each memory's name, which carries
// the instance's number, and so the checksum.
inline std::vector<uint8_t> withoutInstanceNames(std::vector<uint8_t> block)
{
    if (block.size() < StateChunk::kBytes) return block;
    auto probe = std::make_unique<PresetMemory>();
    const size_t nameOffset = static_cast<size_t>(InitMemory::nameOf(*probe) -
                                                  reinterpret_cast<const char*>(probe.get()));
    const size_t checksumOffset = offsetof(StateChunk::Header, checksum);
    std::memset(block.data() + checksumOffset, 0, sizeof(uint32_t));
    for (size_t memory : {size_t{0}, size_t{1}})
        std::memset(block.data() + sizeof(StateChunk::Header) + memory * sizeof(PresetMemory) +
                        nameOffset,
                    '*', InitMemory::kNameBytes);
    return block;
}

inline void expectSame(const std::string& text, const std::string& name)
{
    expectSame(std::vector<uint8_t>(text.begin(), text.end()), name);
}
} // namespace bytefixture
