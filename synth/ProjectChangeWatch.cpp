// ProjectChangeWatch: a 64-bit FNV-1a over the state's 32-bit words, with the left-out words read
// as zero.
#include "synth/ProjectChangeWatch.h"

#include "params/ParamIds.h"
#include "params/ParamRecord.h"
#include "params/ParamTable.h"
#include "params/PresetMemory.h"
#include "synth/CTavorSorrel.h"
#include "synth/StateChunk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr uint64_t kOffset = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;

void mix(uint64_t& h, uint32_t word)
{
    h = (h ^ word) * kPrime;
}

void mixBytes(uint64_t& h, const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) mix(h, bytes[i]);
}

// The words of a memory the fingerprint leaves out, ascending.
std::array<int32_t, 5> leftOutWords()
{
    std::array<int32_t, 5> words = {ParamTable::slot(pid::kPitchBend),
                                    ParamTable::slot(pid::kModWheel), PresetMemory::kHoldPedalSlot,
                                    PresetMemory::kModifiedSlot, PresetMemory::kModifiedSlot + 1};
    std::sort(words.begin(), words.end());
    return words;
}

void mixMemory(uint64_t& h, const PresetMemory& m)
{
    static const std::array<int32_t, 5> leftOut = leftOutWords();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    size_t next = 0;
    for (int32_t w = 0; w < PresetMemory::kSlots; ++w)
    {
        uint32_t word = 0;
        while (next < leftOut.size() && leftOut[next] < w) ++next;
        if (next == leftOut.size() || leftOut[next] != w)
            std::memcpy(&word, bytes + static_cast<size_t>(w) * sizeof word, sizeof word);
        mix(h, word);
    }
}
} // namespace

uint64_t ProjectChangeWatch::fingerprint(const CTavorSorrel& synth)
{
    uint64_t h = kOffset;
    const ParamRecord* record = synth.record();
    if (record == nullptr) return h;
    mixMemory(h, record->memoryA);
    mixMemory(h, record->memoryB);
    uint32_t selector = 0;
    std::memcpy(&selector, &record->selector, sizeof selector);
    mix(h, selector);
    unsigned char map[StateChunk::kMaxLearnBytes];
    mixBytes(h, map, synth.getLearnRecord(map));
    return h;
}

bool ProjectChangeWatch::changed(const CTavorSorrel& synth)
{
    const uint64_t now = fingerprint(synth);
    const bool differs = known_ && now != seen_;
    seen_ = now;
    known_ = true;
    return differs;
}

void ProjectChangeWatch::adopt(const CTavorSorrel& synth)
{
    seen_ = fingerprint(synth);
    known_ = true;
}
