// Read-outs of an engine's patch for the engine tests: the entries of one destination, the
// entries that carry a key, and a snapshot of every list to prove that nothing was left over.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/voice/VoicePatchMap.h"

namespace patchtest
{
struct Entry
{
    int32_t key;
    const ModOutput* source;
    float amount;
    int32_t rangeFlag;
    bool operator==(const Entry&) const = default;
};

// The engine modules' inputs that a read-out can reach.
inline const std::vector<int32_t>& engineDestinations()
{
    static const std::vector<int32_t> ids = {348, 349, 350, 351, 352, 353, 354, 355, 356,
                                             381, 382, 383, 384, 385, 386, 387, 388};
    return ids;
}

inline std::vector<Entry> entries(CMoteurSynthese& e, int32_t destination, int32_t voice = 0)
{
    int32_t count = 0;
    const ModInputEntry* list = e.inputEntries(destination, voice, count);
    std::vector<Entry> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back({list[i].key, list[i].source, list[i].amount, list[i].rangeFlag});
    return out;
}

inline std::vector<Entry> withKey(CMoteurSynthese& e, int32_t destination, int32_t voice,
                                  int32_t key)
{
    std::vector<Entry> out;
    for (const Entry& x : entries(e, destination, voice))
        if (x.key == key) out.push_back(x);
    return out;
}

// Every list of every voice and of the engine modules.
inline std::vector<std::vector<Entry>> snapshot(CMoteurSynthese& e)
{
    std::vector<std::vector<Entry>> all;
    for (int32_t v = 0; v < CMoteurSynthese::kVoices; ++v)
        for (int32_t d = 0; d < kVoiceDestinationCount; ++d) all.push_back(entries(e, d, v));
    for (int32_t d : engineDestinations()) all.push_back(entries(e, d));
    return all;
}
} // namespace patchtest
