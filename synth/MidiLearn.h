// MidiLearn: the table of learnable parameters and the bindings of MIDI controllers to them.
//
// 166 parameters can be learned; a parameter's position in the table is its learnable index.
// Each learnable index is bound to at most one controller 0..127, and each controller row holds up
// to kRowEntries learnable indices. The editor and the controller side of a binding drive it on the
// user-interface thread; every operation checks its indices and controller numbers.
#pragma once

#include "params/ParamId.h"

#include <cstdint>

class MidiLearn
{
public:
    static constexpr int32_t kLearnableCount = 166;
    static constexpr int32_t kControllers = 128;
    static constexpr int32_t kRowEntries = 16;

    MidiLearn() { clear(); }

    // Forgets every binding.
    void clear();

    static int32_t learnableCount() { return kLearnableCount; }
    // The ParamId at a learnable index, or -1 outside 0..165.
    static ParamId learnableId(int32_t index);
    // The learnable index of an id, or -1 when it cannot be learned.
    static int32_t learnableIndex(ParamId id);

    // Binds a controller to a learnable parameter; a rebound parameter leaves its old controller.
    // Answers false (and changes nothing) for an id that cannot be learned or a controller outside
    // 0..127.
    bool bind(ParamId id, int32_t cc);

    // The controller bound to a learnable index, or -1.
    int32_t controllerOf(int32_t index) const;
    // The learnable indices bound to a controller (kRowEntries entries, -1 for free), or null.
    const int32_t* row(int32_t cc) const;

private:
    void unbindIndex(int32_t index);

    int32_t learnableCc_[kLearnableCount];
    int32_t ccRows_[kControllers][kRowEntries];
};
