// MidiLearn: the learnable table and the controller map.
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

constexpr auto kRelaxed = std::memory_order_relaxed;
// A change's entries are stored with release and a copy's read with acquire: a copy that reads
// one entry of a change then reads that the change count moved, and takes the map again.
constexpr auto kChange = std::memory_order_release;
constexpr auto kCopy = std::memory_order_acquire;
} // namespace

void MidiLearn::beginChange()
{
    uint32_t count = changes_.load(kRelaxed);
    while ((count & 1u) != 0 ||
           !changes_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
    {
        if ((count & 1u) != 0) count = changes_.load(kRelaxed);
    }
}

void MidiLearn::endChange()
{
    changes_.fetch_add(1, std::memory_order_release);
}

void MidiLearn::clear()
{
    beginChange();
    for (auto& cc : learnableCc_) cc.store(-1, kChange);
    for (auto& r : ccRows_)
        for (auto& e : r) e.store(-1, kChange);
    endChange();
}

bool MidiLearn::copyFrom(const MidiLearn& other)
{
    if (other.kind_ != kind_) return false;
    if (&other == this) return true;
    int16_t learnable[kLearnableCount];
    int16_t rows[kControllers][kRowEntries];
    while (true)
    {
        const uint32_t before = other.changes_.load(std::memory_order_acquire);
        if ((before & 1u) != 0) continue;
        for (int32_t i = 0; i < kLearnableCount; ++i)
            learnable[i] = other.learnableCc_[i].load(kCopy);
        for (int32_t cc = 0; cc < kControllers; ++cc)
            for (int32_t k = 0; k < kRowEntries; ++k)
                rows[cc][k] = other.ccRows_[cc][k].load(kCopy);
        if (other.changes_.load(kRelaxed) == before) break;
    }
    beginChange();
    for (int32_t i = 0; i < kLearnableCount; ++i) learnableCc_[i].store(learnable[i], kChange);
    for (int32_t cc = 0; cc < kControllers; ++cc)
        for (int32_t k = 0; k < kRowEntries; ++k) ccRows_[cc][k].store(rows[cc][k], kChange);
    endChange();
    return true;
}

void MidiLearn::setKind(Kind kind)
{
    kind_ = kind;
    clear();
}

int32_t MidiLearn::controllerCount() const
{
    return kind_ == Kind::HostMapped ? kControllers : 128;
}

bool MidiLearn::sameAs(const MidiLearn& other) const
{
    for (int32_t cc = 0; cc < kControllers; ++cc)
        for (int32_t k = 0; k < kRowEntries; ++k)
            if (ccRows_[cc][k].load(kRelaxed) != other.ccRows_[cc][k].load(kRelaxed)) return false;
    return true;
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

bool MidiLearn::isReserved(int32_t cc) const
{
    // A host that maps controllers to parameters hands the plug-in none of them as MIDI.
    if (kind_ == Kind::HostMapped) return false;
    return cc == 0 || cc == 1 || cc == 11 || cc == 32 || cc == 64 || (cc >= 123 && cc <= 127);
}

void MidiLearn::unbindIndex(int32_t index)
{
    const int32_t old = learnableCc_[index].load(kRelaxed);
    if (old < 0) return;
    // The row closes up behind the parameter, so it keeps the order the others were bound in.
    auto& r = ccRows_[old];
    int32_t to = 0;
    for (int32_t k = 0; k < kRowEntries; ++k)
    {
        const int16_t e = r[k].load(kRelaxed);
        if (e == index) continue;
        if (to != k) r[to].store(e, kChange);
        ++to;
    }
    for (; to < kRowEntries; ++to) r[to].store(-1, kChange);
    learnableCc_[index].store(-1, kChange);
}

MidiLearn::BindResult MidiLearn::bind(ParamId id, int32_t cc)
{
    const int32_t index = learnableIndex(id);
    if (index < 0) return BindResult::NotLearnable;
    if (cc < 0 || cc >= controllerCount()) return BindResult::NoController;
    if (isReserved(cc)) return BindResult::Reserved;
    if (learnableCc_[index].load(kRelaxed) == cc) return BindResult::Bound;
    auto& r = ccRows_[cc];
    int32_t free = -1;
    for (int32_t k = 0; k < kRowEntries && free < 0; ++k)
        if (r[k].load(kRelaxed) < 0) free = k;
    // A host-mapped controller's row is emptied first, so it is never full.
    if (free < 0 && kind_ != Kind::HostMapped) return BindResult::RowFull;
    beginChange();
    // The host asks which one parameter a controller moves: the one it moved gives way.
    if (kind_ == Kind::HostMapped)
    {
        for (int32_t e = r[0].load(kRelaxed); e >= 0; e = r[0].load(kRelaxed)) unbindIndex(e);
        free = 0;
    }
    unbindIndex(index);
    r[free].store(static_cast<int16_t>(index), kChange);
    learnableCc_[index].store(static_cast<int16_t>(cc), kChange);
    endChange();
    return BindResult::Bound;
}

bool MidiLearn::unbind(ParamId id)
{
    const int32_t index = learnableIndex(id);
    if (index < 0 || learnableCc_[index].load(kRelaxed) < 0) return false;
    beginChange();
    unbindIndex(index);
    endChange();
    return true;
}

int32_t MidiLearn::controllerOf(int32_t index) const
{
    if (index < 0 || index >= kLearnableCount) return -1;
    return learnableCc_[index].load(kRelaxed);
}

int32_t MidiLearn::row(int32_t cc, int32_t* indices) const
{
    if (cc < 0 || cc >= controllerCount() || indices == nullptr) return 0;
    int32_t n = 0;
    for (const auto& e : ccRows_[cc])
    {
        const int32_t index = e.load(kRelaxed);
        if (index >= 0 && index < kLearnableCount) indices[n++] = index;
    }
    return n;
}

int32_t MidiLearn::boundCount() const
{
    int32_t n = 0;
    for (const auto& cc : learnableCc_)
        if (cc.load(kRelaxed) >= 0) ++n;
    return n;
}
