// ModInputList: one modulatable input of a sound module, and its ModInputEntry slots.
//
// A list holds N slots of which at most N - 1 are counted (evaluated). Connecting appends;
// once N - 1 entries are counted, a further connection goes into the last slot uncounted and
// connect answers 1, each later one overwriting it. Removing a key deletes every entry with that
// key and closes the gap. Re-weighting sets `amount` only; a module moves `amountInUse` toward it
// while it runs, or copies it when the voice activates the module.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/common/ModOutput.h"

// Identifies one connection inside one list: a source id plus a key offset. Opaque to modules.
using ConnectionKey = int32_t;

constexpr ConnectionKey kNoKey = -1;

// Range flags of an entry.
constexpr int32_t kRangeBipolar = 0;     // the source runs -1..1
constexpr int32_t kRangeUnipolar = 1;    // the source runs 0..1
constexpr int32_t kRangeDepthMapped = 2; // bipolar, mapped onto 0..1 by the LFO's depth input
// Combine flag: 1 adds the entry into the input's sum; anything else multiplies the product.
constexpr int32_t kCombineAdd = 1;

// 24 bytes: the flags are narrowed so that they fill the gap before the pointer. A block walks
// the counted entries of every list of every voice, so the denser the slots, the fewer cache
// lines it touches.
struct ModInputEntry
{
    ConnectionKey key = kNoKey;
    int16_t rangeFlag = 0;
    int16_t combineFlag = 0;
    const ModOutput* source = nullptr;
    float amount = 0.0f;
    float amountInUse = 0.0f;
};
static_assert(sizeof(ModInputEntry) == 24, "the entry's layout leaves no padding");

// A flag narrowed for storage. Saturating keeps every comparison a consumer makes (equal to 0, 1
// or 2, or not) answering as it would for the full value.
inline int16_t narrowFlag(int32_t flag)
{
    return static_cast<int16_t>(flag < INT16_MIN ? INT16_MIN : flag > INT16_MAX ? INT16_MAX : flag);
}

template <int N>
struct ModInputList
{
    static_assert(N >= 2, "a list needs room for one counted entry and the spare slot");
    static constexpr int kSlots = N;

    int32_t count = 0;
    // Slots from `extent` on have not been written since the list was cleared: they hold no key,
    // so that a search by key stops there (it fills the gap before the slots).
    int32_t extent = 0;
    ModInputEntry slots[N]{};

    ModInputList() { clear(); }

    // Empties every slot: key -1, a silent output, amounts and flags 0.
    void clear(const ModOutput* silent = &silentOutput())
    {
        count = 0;
        extent = 0;
        for (auto& e : slots) e = ModInputEntry{kNoKey, 0, 0, silent, 0.0f, 0.0f};
    }

    // Appends an entry; answers 1 when the list was full (the entry then sits uncounted in the
    // last slot), else 0. A null source connects the silent record instead, so that evaluation
    // never dereferences null.
    int32_t connect(const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        const int32_t at = count < N ? count : N - 1;
        if (at >= extent) extent = at + 1;
        ModInputEntry& e = slots[at];
        e.key = key;
        e.source = source ? source : &silentOutput();
        e.amount = 0.0f;
        e.amountInUse = 0.0f;
        e.rangeFlag = narrowFlag(rangeFlag);
        e.combineFlag = narrowFlag(combineFlag);
        ++count;
        if (count >= N)
        {
            count = N - 1;
            return 1;
        }
        return 0;
    }

    // Removes every counted entry with the key; later slots move down one place and the last slot
    // keeps its previous content.
    void disconnect(ConnectionKey key)
    {
        int32_t i = 0;
        while (i < count)
        {
            if (slots[i].key == key)
            {
                for (int32_t j = i; j < N - 1; ++j) slots[j] = slots[j + 1];
                --count;
            }
            else
            {
                ++i;
            }
        }
    }

    // Sets the amount of every slot, counted or not, whose key matches.
    void setAmount(ConnectionKey key, float amount)
    {
        const int32_t end = key == kNoKey ? N : extent;
        for (int32_t i = 0; i < end; ++i)
            if (slots[i].key == key) slots[i].amount = amount;
    }

    // Activation: every counted entry takes its amount at once.
    void snapAmounts()
    {
        for (int32_t i = 0; i < count; ++i) slots[i].amountInUse = slots[i].amount;
    }

    bool empty() const { return count <= 0; }
    // The source of the list's one entry, or null for a list of any other count: a module that
    // keeps it reads the usual single wiring without the list's own line.
    const ModOutput* onlySource() const { return count == 1 ? slots[0].source : nullptr; }
    const ModInputEntry* begin() const { return slots; }
    const ModInputEntry* end() const { return slots + count; }
    ModInputEntry* begin() { return slots; }
    ModInputEntry* end() { return slots + count; }
};

static_assert(sizeof(ModInputList<16>) == 8 + 16 * sizeof(ModInputEntry),
              "the extent sits in the gap before the slots");

// Element 0 of a source; a non-finite value (an upstream fault) reads as 0, so that it cannot
// poison the state of the module reading it.
inline float finiteFirst(const ModOutput& source)
{
    const float x = source.data[0];
    return std::isfinite(x) ? x : 0.0f;
}

// A list's counted entries as a read-out: the first entry and the count (null and 0 for none).
template <int N>
const ModInputEntry* countedEntries(const ModInputList<N>* list, int32_t& count)
{
    count = list ? list->count : 0;
    return list ? list->slots : nullptr;
}

// Standard list sizes.
using ModInputList16 = ModInputList<16>;
using ModInputList5 = ModInputList<5>;
using ModInputList2 = ModInputList<2>;

// The inputs of the sub-oscillator LFO are shared by all voices: the default patch gates it with
// every voice's gate, one connection from each of the 16. They are sized so that every voice fits
// for each fixed patch row and each of the 14 modulation-matrix slots, plus the uncounted spare
// slot. The effects' inputs are plain 16-slot lists: a per-voice source routed to one fills it
// with 15 counted connections and leaves the 16th uncounted in the last slot.
constexpr int kEngineInputVoices = 16;
constexpr int kEngineInputSlots = kEngineInputVoices * (1 + 14) + 1;
