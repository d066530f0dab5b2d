// MidiLearn: the learnable table and the controller bindings.
#include "synth/MidiLearn.h"

#include <array>
#include <cstddef>

namespace
{
// The learnable ids in menu order: the sound parameters, with the three line switches last.
constexpr std::array<ParamId, MidiLearn::kLearnableCount> makeLearnables()
{
    std::array<ParamId, MidiLearn::kLearnableCount> t{};
    int32_t n = 0;
    auto range = [&](ParamId a, ParamId b)
    {
        for (ParamId id = a; id <= b; ++id) t[n++] = id;
    };
    range(0, 26);
    range(28, 53);
    range(55, 81);
    range(83, 153);
    range(164, 166);
    range(168, 170);
    range(172, 174);
    range(176, 178);
    t[n++] = 27;
    t[n++] = 54;
    t[n++] = 82;
    return t;
}

constexpr std::array<ParamId, MidiLearn::kLearnableCount> kLearnables = makeLearnables();
static_assert(kLearnables[165] == 82);
} // namespace

void MidiLearn::clear()
{
    for (int32_t& cc : learnableCc_) cc = -1;
    for (auto& r : ccRows_)
        for (int32_t& e : r) e = -1;
}

ParamId MidiLearn::learnableId(int32_t index)
{
    if (index < 0 || index >= kLearnableCount) return -1;
    return kLearnables[static_cast<size_t>(index)];
}

int32_t MidiLearn::learnableIndex(ParamId id)
{
    for (int32_t i = 0; i < kLearnableCount; ++i)
        if (kLearnables[static_cast<size_t>(i)] == id) return i;
    return -1;
}

void MidiLearn::unbindIndex(int32_t index)
{
    const int32_t old = learnableCc_[index];
    if (old < 0) return;
    for (int32_t& e : ccRows_[old])
        if (e == index) e = -1;
    learnableCc_[index] = -1;
}

bool MidiLearn::bind(ParamId id, int32_t cc)
{
    const int32_t index = learnableIndex(id);
    if (index < 0 || cc < 0 || cc >= kControllers) return false;
    unbindIndex(index);
    // The controller's first entry names the parameter it moves.
    int32_t* r = ccRows_[cc];
    const int32_t previous = r[0];
    if (previous >= 0 && previous != index) learnableCc_[previous] = -1;
    r[0] = index;
    learnableCc_[index] = cc;
    return true;
}

int32_t MidiLearn::controllerOf(int32_t index) const
{
    if (index < 0 || index >= kLearnableCount) return -1;
    return learnableCc_[index];
}

const int32_t* MidiLearn::row(int32_t cc) const
{
    if (cc < 0 || cc >= kControllers) return nullptr;
    return ccRows_[cc];
}
