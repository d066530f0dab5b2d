// PresetHandOver: hands a whole preset memory from the user-interface thread to the audio thread.
//
// Three memories rotate between the two sides. The writer fills the one it owns, then swaps it
// with the middle one and marks the middle one fresh; the reader swaps the one it owns with the
// middle one only when that is fresh, and copies it. Each side touches only the memory it owns at
// that moment, so a memory is never read while it is being written, and neither side waits,
// locks or allocates. A newer memory replaces one that the reader has not taken yet.
//
// One thread writes (writeMemory, publish, discard) and one thread reads (take); pending may be
// asked from either.
#pragma once

#include "synth/PresetMemory.h"

#include <atomic>
#include <cstdint>
#include <memory>

class PresetHandOver
{
public:
    PresetHandOver();

    // Writer side: the memory to fill before publish. Its content is whatever it last held.
    PresetMemory& writeMemory();
    // Offers the filled memory to the reader; it replaces an offer not yet taken.
    void publish();
    // Withdraws an offer that the reader has not taken yet.
    void discard();

    // Reader side: copies the newest offer into `target`; false (target untouched) when none is
    // waiting.
    bool take(PresetMemory& target);

    bool pending() const;

private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndex = 3;
    std::unique_ptr<PresetMemory[]> memories_;
    std::atomic<uint32_t> middle_{1};
    uint32_t writer_ = 0;
    uint32_t reader_ = 2;
};
