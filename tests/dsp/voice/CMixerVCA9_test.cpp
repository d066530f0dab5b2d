/*
 * Typed tests run over the nine- and thirteen-bank mixers and check two things. Connections go
 * into one list per kind, and setAmount and disconnect touch only the named list. The output
 * buffer reads as zeros, while getSource and release move a use count up and down.
 */
#include <gtest/gtest.h>

#include "MixerTestSupport.h"
#include "dsp/voice/CMixerVCA13.h"
#include "dsp/voice/CMixerVCA9.h"

namespace
{
using namespace mixer_test;

// The four- and six-bank mixers only keep connections and users.
template <class Mixer>
class ConnectionOnlyMixer : public ::testing::Test
{
};
using ConnectionOnlyMixers = ::testing::Types<CMixerVCA9, CMixerVCA13>;
TYPED_TEST_SUITE(ConnectionOnlyMixer, ConnectionOnlyMixers);

TYPED_TEST(ConnectionOnlyMixer, KeepsConnectionsPerKind)
{
    TypeParam mixer;
    TestSource a(0.5f), b(0.25f);
    const int32_t last = TypeParam::kLists - 1;
    EXPECT_EQ(mixer.connect(0, a.get(), 7, kRangeUnipolar, kCombineAdd), 0);
    EXPECT_EQ(mixer.connect(last, b.get(), 8, 0, 0), 0);
    // Key 7 lands in slot 1 because key 8 took slot 0 of this list first.
    EXPECT_EQ(mixer.connect(last, a.get(), 7, 0, 0), 0);
    EXPECT_EQ(mixer.connect(TypeParam::kLists, a.get(), 9, 0, 0), 0) << "no such kind";
    EXPECT_EQ(mixer.connect(-1, a.get(), 9, 0, 0), 0);
    mixer.setAmount(7, last, 0.75f);
    EXPECT_EQ(mixer.list(last).slots[1].amount, 0.75f);
    EXPECT_EQ(mixer.list(0).slots[0].amount, 0.0f) << "other kinds untouched";
    mixer.disconnect(last, 8);
    ASSERT_EQ(mixer.list(last).count, 1);
    // Removing key 8 moves key 7 down to slot 0.
    EXPECT_EQ(mixer.list(last).slots[0].key, 7);
    EXPECT_EQ(mixer.list(0).count, 1);
}

// Nothing ever computes the output, so what it hands out reads as silence, never as a missing
// buffer.
TYPED_TEST(ConnectionOnlyMixer, OutputReadsAsSilence)
{
    const int32_t before = TypeParam::instances();
    TypeParam mixer;
    EXPECT_EQ(TypeParam::instances(), before + 1);
    const ModOutput* out = mixer.getSource();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->data, nullptr);
    for (int32_t j = 0; j < kMaxBlockLength; ++j) ASSERT_EQ(out->data[j], 0.0f) << j;
    EXPECT_EQ(mixer.isInUse(), 1);
    EXPECT_EQ(mixer.clearPending(), 1);

    // This is the second getSource, so two releases are needed before isInUse drops to 0.
    mixer.getSource();
    mixer.release();
    EXPECT_EQ(mixer.isInUse(), 1);
    mixer.release();
    // This release is one too many; useCount stays at 0 instead of going negative.
    mixer.release();
    EXPECT_EQ(mixer.isInUse(), 0);
    EXPECT_EQ(mixer.useCount(), 0);
}
} // namespace
