// ProjectChangeWatch: a 64-bit FNV-1a over the state's 32-bit words, with the left-out words read
// as zero, computed on a copy taken under a hold of the memories (the hold lasts the copy only).
#include "synth/ProjectChangeWatch.h"

#include "params/ParamIds.h"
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

// `alsoLeftOut`: one more word to leave out, or -1.
void mixMemory(uint64_t& h, const PresetMemory& m, int32_t alsoLeftOut)
{
    static const std::array<int32_t, 5> leftOut = leftOutWords();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    size_t next = 0;
    for (int32_t w = 0; w < PresetMemory::kSlots; ++w)
    {
        uint32_t word = 0;
        while (next < leftOut.size() && leftOut[next] < w) ++next;
        if ((next == leftOut.size() || leftOut[next] != w) && w != alsoLeftOut)
            std::memcpy(&word, bytes + static_cast<size_t>(w) * sizeof word, sizeof word);
        mix(h, word);
    }
}
} // namespace

struct ProjectChangeWatch::Copy
{
    PresetMemory a;
    PresetMemory b;
    float selector = 0.0f;
    unsigned char map[StateChunk::kMaxLearnBytes];
    size_t mapSize = 0;
};

ProjectChangeWatch::ProjectChangeWatch() : copy_(std::make_unique<Copy>()) {}

ProjectChangeWatch::~ProjectChangeWatch() = default;

bool ProjectChangeWatch::look(CTavorSorrel& synth, Look& out, bool wait)
{
    Copy& c = *copy_;
    if (!synth.copyKeptState(c.a, c.b, c.selector, c.map, c.mapSize, wait)) return false;
    const bool onB = c.selector >= 0.5f;
    const int32_t onSlot = ParamTable::slot(pid::kGeneralOn);
    out.on = (onB ? c.b : c.a).values[onSlot];
    uint64_t h = kOffset;
    mixMemory(h, c.a, onB ? -1 : onSlot);
    mixMemory(h, c.b, onB ? onSlot : -1);
    uint32_t selector = 0;
    std::memcpy(&selector, &c.selector, sizeof selector);
    mix(h, selector);
    mixBytes(h, c.map, c.mapSize);
    out.rest = h;
    return true;
}

bool ProjectChangeWatch::hostSwitchInPlace(const Look& now)
{
    // Loaded after the state was read: a switch stored before the look was counted before it.
    // One not yet stored stays to come.
    const uint32_t host = hostSwitch_.load();
    if (host == seenSwitch_ || now.on != ((host & 1u) != 0 ? 1.0f : 0.0f)) return false;
    seenSwitch_ = host;
    return true;
}

bool ProjectChangeWatch::changed(CTavorSorrel& synth)
{
    Look now;
    // Looked at only while the memories are free at once: a hold that waited for a block would
    // keep the next one out, which a render that runs its blocks back to back meets at every
    // look. A look refused now comes again with the next idle step.
    if (!look(synth, now, false)) return false;
    const bool hostsSwitch = hostSwitchInPlace(now);
    const bool differs = known_ && (now.rest != seen_.rest || (now.on != seen_.on && !hostsSwitch));
    seen_ = now;
    known_ = true;
    return differs;
}

void ProjectChangeWatch::adopt(CTavorSorrel& synth)
{
    Look now;
    if (!look(synth, now, true)) return;
    hostSwitchInPlace(now);
    seen_ = now;
    known_ = true;
}

void ProjectChangeWatch::hostSwitched(bool on)
{
    uint32_t switches = hostSwitch_.load();
    while (
        !hostSwitch_.compare_exchange_weak(switches, (((switches >> 1) + 1) << 1) | (on ? 1u : 0u)))
    {
    }
}
