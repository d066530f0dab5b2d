// What every effect module owes the engine, as one typed test over the modules: its block
// processing allocates nothing (with modulation of both rates connected, while it is switched on
// and off or its settings change), and it holds the memory its buffers need from init until free.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "EffectTestSupport.h"
#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CChorus.h"
#include "dsp/effects/CDelay.h"
#include "dsp/effects/CPhaser.h"
#include "dsp/effects/CReverb.h"
#include "dsp/effects/CRingMod.h"
#include "support/AllocationCounter.h"

namespace
{
using fxtest::kBlock;
using fxtest::kRate;

// Two modulation sources, one value per sample and one per block.
struct Sources
{
    fxtest::Source perSample{kRatePerSample, 0.2f};
    fxtest::Source perBlock{kRatePerBlock, 0.1f};
};

// One internal block of a module: input, output and the block's number.
struct Block
{
    float* left;
    float* right;
    float* outLeft;
    float* outRight;
    int index;
};

const SharedTable* sharedSine()
{
    return CSharedTables::get(CSharedTables::kSine8192);
}

// Per module: how the engine initialises it, wires its inputs and runs one block, and the bytes
// it holds after init at 44.1 kHz (-1: not stated exactly, only that it holds some). Modules that
// read the shared sine read the process's default sine when they get none: no table of their own.
template <class T>
struct Fx;

template <>
struct Fx<CChorus>
{
    static constexpr bool kTakesSine = false;
    static int32_t init(CChorus& e, const SharedTable*) { return e.init(kRate, kBlock); }
    static void wire(CChorus& e, Sources& s)
    {
        e.connect(0, s.perBlock.output(), 1, 0, 1);
        e.setAmount(1, 0, 0.5f);
    }
    static void block(CChorus& e, const Block& b)
    {
        e.process(b.left, b.right, b.outLeft, b.outRight, nullptr, nullptr, kBlock);
    }
    // A 1000 ms line as 44.1 kHz needs it (44,101 samples and the 5 its reads reach past them,
    // not the 96,000 that 96 samples per ms would hold), doubled, of doubles.
    static int64_t bytes() { return 2 * 44106 * 8; }
};

template <>
struct Fx<CDelay>
{
    static constexpr bool kTakesSine = false;
    static int32_t init(CDelay& e, const SharedTable*) { return e.init(kRate, kBlock); }
    static void wire(CDelay& e, Sources& s)
    {
        e.connect(0, s.perSample.output(), 1, 0, 1);
        e.connect(1, s.perBlock.output(), 2, 0, 1);
        e.setAmount(1, 0, 1.0f);
        e.setAmount(2, 1, 1.0f);
    }
    static void block(CDelay& e, const Block& b)
    {
        e.setOn(b.index < 300 ? 1 : 0);
        e.process(nullptr, nullptr, b.left, b.right, b.outLeft, b.outRight, nullptr, nullptr,
                  kBlock, 0);
    }
    // Two 10 s lines as 44.1 kHz needs them, of doubles, each with its newest block's worth
    // (1024 + 4 samples) written twice; two block buffers of floats.
    static int64_t bytes() { return 2 * ((441006 + 1028) * 8) + 2 * kBlock * 4; }
};

template <>
struct Fx<CPhaser>
{
    static constexpr bool kTakesSine = true;
    static int32_t init(CPhaser& e, const SharedTable* sine)
    {
        return e.init(kRate, sine, kBlock, 0);
    }
    static void wire(CPhaser& e, Sources& s)
    {
        e.connect(0, s.perBlock.output(), 1, 1, 0);
        e.connect(1, s.perBlock.output(), 1, 1, 0);
        e.connect(2, s.perSample.output(), 1, 1, 0);
        e.connect(2, s.perBlock.output(), 2, 1, 0);
    }
    static void block(CPhaser& e, const Block& b)
    {
        e.setOn(b.index < 300 ? 1 : 0);
        e.process(b.left, b.right, b.outLeft, b.outRight, kBlock);
    }
    // The dry/wet modulation buffer.
    static int64_t bytes() { return (kBlock + 1) * 4; }
};

template <>
struct Fx<CRingMod>
{
    static constexpr bool kTakesSine = true;
    static int32_t init(CRingMod& e, const SharedTable* sine)
    {
        return e.init(kRate, sine, kBlock);
    }
    static void wire(CRingMod& e, Sources& s)
    {
        for (int32_t kind : {0, 3, 4}) e.connect(kind, s.perBlock.output(), 1, 1, 0);
        for (int v = 0; v < CRingMod::kVoices; ++v) e.setVoiceSource(1, s.perBlock.output(), v);
        e.setParameters(1.0f, 50.0f, 0.5f, 300.0f, 0.5f);
    }
    static void block(CRingMod& e, const Block& b)
    {
        e.process(b.left, b.right, b.outLeft, b.outRight, kBlock);
    }
    // Nothing: the sine is shared.
    static int64_t bytes() { return 0; }
};

template <>
struct Fx<CReverb>
{
    static constexpr bool kTakesSine = false;
    static int32_t init(CReverb& e, const SharedTable*)
    {
        const int32_t failed = e.init(kRate, kBlock);
        e.setType(2.0f);
        e.setParameters(1.0f, 0.5f, 0.25f, 0.75f, 110.0f);
        return failed;
    }
    static void wire(CReverb& e, Sources& s)
    {
        for (int32_t kind = 0; kind < 3; ++kind)
        {
            e.connect(kind, s.perSample.output(), 1, 1, 0);
            e.connect(kind, s.perBlock.output(), 2, 1, 0);
            e.setAmount(1, kind, 0.3f);
            e.setAmount(2, kind, -0.4f);
        }
    }
    static void block(CReverb& e, const Block& b)
    {
        // The tank changes shape and time while it rings.
        if (b.index == 100) e.setType(3.0f);
        if (b.index == 200) e.setType(1.0f);
        if (b.index == 300) e.setParameters(0.2f, 0.9f, 0.25f, 0.75f, 5.0f);
        static const float modulation[kBlock] = {0.1f};
        e.process(modulation, 0, b.left, b.right, b.outLeft, b.outRight, kBlock);
    }
    static int64_t bytes() { return -1; }
};

template <class T>
class EffectModule : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CSharedTables::acquire()); }
    void TearDown() override { CSharedTables::release(); }
};

class EffectNames
{
public:
    template <class T>
    static std::string GetName(int)
    {
        if (std::is_same_v<T, CChorus>) return "Chorus";
        if (std::is_same_v<T, CDelay>) return "Delay";
        if (std::is_same_v<T, CPhaser>) return "Phaser";
        if (std::is_same_v<T, CRingMod>) return "RingMod";
        return "Reverb";
    }
};

using Effects = ::testing::Types<CChorus, CDelay, CPhaser, CRingMod, CReverb>;
TYPED_TEST_SUITE(EffectModule, Effects, EffectNames);

TYPED_TEST(EffectModule, ProcessAllocatesNothing)
{
    using F = Fx<TypeParam>;
    auto e = std::make_unique<TypeParam>();
    ASSERT_EQ(F::init(*e, sharedSine()), 0);
    Sources sources;
    F::wire(*e, sources);
    float left[kBlock] = {0.5f};
    float right[kBlock] = {-0.5f};
    float outLeft[kBlock] = {};
    float outRight[kBlock] = {};
    AllocationCounter count;
    for (int k = 0; k < 600; ++k)
    {
        left[0] = k % 50 == 0 ? 1.0f : 0.5f; // an impulse now and then
        F::block(*e, Block{left, right, outLeft, outRight, k});
    }
    EXPECT_EQ(count.allocations(), 0);
    e->free();
}

TYPED_TEST(EffectModule, HoldsItsBuffersFromInitUntilFree)
{
    using F = Fx<TypeParam>;
    auto e = std::make_unique<TypeParam>();
    ASSERT_EQ(F::init(*e, sharedSine()), 0);
    if (F::bytes() >= 0)
        EXPECT_EQ(e->memoryBytes(), F::bytes());
    else
        EXPECT_GT(e->memoryBytes(), 0);
    e->free();
    EXPECT_EQ(e->memoryBytes(), 0);
    if (F::kTakesSine)
    {
        auto own = std::make_unique<TypeParam>();
        ASSERT_EQ(F::init(*own, nullptr), 0);
        EXPECT_EQ(own->memoryBytes(), F::bytes()) << "the process's sine, not one of its own";
        own->free();
    }
}
} // namespace
