// AuxBlock: the bookkeeping shared by the voice's auxiliary blocks.
//
// The auxiliary blocks take part in no sound: the voice never initialises, runs or resets them.
// They exist so that every destination and source id of the voice has a target: they keep the
// entries of their input lists, hold their single-source inputs, count the users of their
// outputs and set and clear their in-use flag. Their outputs have no buffer of their own and
// read as silence, so a connection made from one by mistake reads zeros, never null.
//
// Each block is described by an AuxLayout: contiguous list kinds, contiguous single-source kinds
// and contiguous output kinds, plus the few per-kind exceptions.
#pragma once

#include <cstdint>

#include "dsp/common/ModInputList.h"
#include "dsp/common/ModOutput.h"

struct AuxLayout
{
    int32_t firstList = 0;
    int32_t listCount = 0;
    int32_t firstSingle = 0;
    int32_t singleCount = 0;
    int32_t firstOutput = 0;
    int32_t outputCount = 1;
    bool singleOutput = true;     // one output, addressed without a kind
    bool flagsFromCaller = true;  // false: entries take range and combine flags 0
    uint32_t noAmountKinds = 0;   // bit k: list kind k ignores setAmount
    uint32_t alwaysZeroKinds = 0; // bit k: connect on list kind k answers 0 even when full
    uint32_t eventsOnlyKinds = 0; // bit k: single kind k keeps only an event source
    uint32_t eventOutputs = 0;    // bit k: output kind k carries events
};

template <int N, AuxLayout L>
class AuxBlock
{
public:
    static_assert(L.listCount <= 12 && L.singleCount <= 2 && L.outputCount <= 5);

    AuxBlock()
    {
        for (int32_t k = 0; k < L.outputCount; ++k)
            outputs_[k].describe((L.eventOutputs >> (L.firstOutput + k)) & 1u ? kValueEvents
                                                                              : kValueFloat,
                                 kRatePerSample, 0);
    }

    int32_t connect(int32_t kind, const ModOutput* source, ConnectionKey key, int32_t rangeFlag,
                    int32_t combineFlag)
    {
        if (ModInputList<N>* l = list(kind))
        {
            const int32_t full = L.flagsFromCaller ? l->connect(source, key, rangeFlag, combineFlag)
                                                   : l->connect(source, key, 0, 0);
            return bit(L.alwaysZeroKinds, kind) ? 0 : full;
        }
        if (const ModOutput** s = single(kind))
        {
            if (bit(L.eventsOnlyKinds, kind))
                *s = source && source->valueType == kValueEvents ? source : nullptr;
            else
                *s = source;
        }
        return 0;
    }

    void setAmount(ConnectionKey key, int32_t kind, float amount)
    {
        if (bit(L.noAmountKinds, kind)) return;
        if (ModInputList<N>* l = list(kind)) l->setAmount(key, amount);
    }

    void disconnect(int32_t kind, ConnectionKey key)
    {
        if (ModInputList<N>* l = list(kind))
            l->disconnect(key);
        else if (const ModOutput** s = single(kind))
            *s = nullptr;
    }

    // Several-output blocks: by kind; a kind the block does not have answers null.
    ModOutput* getSource(int32_t kind)
    {
        const int32_t k = L.singleOutput ? 0 : kind - L.firstOutput;
        if (k < 0 || k >= L.outputCount) return nullptr;
        ++moduleUses_;
        inUse_ = 1;
        second_ = 1;
        return outputs_[k].acquire();
    }
    void release(int32_t kind)
    {
        const int32_t k = L.singleOutput ? 0 : kind - L.firstOutput;
        if (k < 0 || k >= L.outputCount) return;
        outputs_[k].release();
        if (--moduleUses_ <= 0)
        {
            moduleUses_ = 0;
            inUse_ = 0;
        }
    }
    // One-output blocks.
    ModOutput* getSource() { return getSource(L.firstOutput); }
    void release() { release(L.firstOutput); }

    int32_t isInUse() const { return inUse_; }
    int32_t useCount(int32_t kind) const
    {
        const int32_t k = L.singleOutput ? 0 : kind - L.firstOutput;
        return k >= 0 && k < L.outputCount ? outputs_[k].uses() : 0;
    }
    const ModInputList<N>* inputList(int32_t kind) const
    {
        return const_cast<AuxBlock*>(this)->list(kind);
    }
    const ModInputEntry* inputEntries(int32_t kind, int32_t& count) const
    {
        return countedEntries(inputList(kind), count);
    }
    const ModOutput* singleSource(int32_t kind) const
    {
        const ModOutput* const* s = const_cast<AuxBlock*>(this)->single(kind);
        return s ? *s : nullptr;
    }

private:
    static bool bit(uint32_t mask, int32_t kind)
    {
        return kind >= 0 && kind < 32 && ((mask >> kind) & 1u);
    }
    ModInputList<N>* list(int32_t kind)
    {
        const int32_t i = kind - L.firstList;
        return i >= 0 && i < L.listCount ? &lists_[i] : nullptr;
    }
    const ModOutput** single(int32_t kind)
    {
        const int32_t i = kind - L.firstSingle;
        return i >= 0 && i < L.singleCount ? &singles_[i] : nullptr;
    }

    ModInputList<N> lists_[L.listCount > 0 ? L.listCount : 1];
    const ModOutput* singles_[2] = {nullptr, nullptr};
    ModOutputPort outputs_[L.outputCount];
    int32_t moduleUses_ = 0;
    int32_t inUse_ = 0;
    int32_t second_ = 0;
};
