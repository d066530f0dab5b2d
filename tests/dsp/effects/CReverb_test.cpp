#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "dsp/common/CSharedTables.h"
#include "dsp/effects/CReverb.h"

namespace
{
constexpr int kBlock = 44;

// A reverb as the engine sets it up: wet only, early 0.25, late 0.75.
struct Reverb
{
    explicit Reverb(float fs = 44100.0f, int type = 2)
    {
        EXPECT_EQ(reverb.init(fs, kBlock), 0);
        reverb.setWetOnly(1);
        reverb.setType(static_cast<float>(type));
        reverb.setParameters(1.0f, 0.5f, 0.25f, 0.75f, 110.0f);
        reverb.setLevel(1.0f);
    }

    // One block; the input is an impulse at `impulseAt` (when inside the block) or silence.
    void block(int impulseAt = -1, float value = 1.0f)
    {
        std::fill(std::begin(in), std::end(in), 0.0f);
        if (impulseAt >= 0 && impulseAt < kBlock) in[impulseAt] = value;
        reverb.process(nullptr, 0, in, in, left, right, kBlock);
    }
    void silence(double seconds, float fs)
    {
        for (int b = 0; b < static_cast<int>(seconds * fs / kBlock); ++b) block();
    }

    CReverb reverb;
    float in[kBlock]{};
    float left[kBlock]{};
    float right[kBlock]{};
};

// A per-sample modulation source holding a constant value.
struct ConstantSource
{
    explicit ConstantSource(float value, int32_t rate = kRatePerSample)
    {
        port.allocate(kBlock, kValueFloat, rate, kPolarityBipolar);
        std::fill(port.buffer(), port.buffer() + kBlock, value);
    }
    ModOutputPort port;
};

int firstAbove(const std::vector<float>& x, float threshold)
{
    for (size_t n = 0; n < x.size(); ++n)
        if (std::fabs(x[n]) > threshold) return static_cast<int>(n);
    return -1;
}

TEST(Reverb, StartsWithDefinedTypeAndSettledDamping)
{
    CReverb r;
    ASSERT_EQ(r.init(44100.0f, kBlock), 0);
    EXPECT_EQ(r.type(), 2);
    EXPECT_EQ(r.network().type(), 2);
    EXPECT_EQ(r.changing(), 0);
    EXPECT_EQ(r.wetOnly(), 0);
    EXPECT_EQ(r.preDelayTarget(), 50.0f);
    // Parameters set before any type use the initial type's tables.
    r.setParameters(0.55f, 0.0f, 0.25f, 0.75f, 5.0f);
    EXPECT_NEAR(r.feedbackTarget(), 0.375f, 1e-6f);
}

TEST(Reverb, TypeTables)
{
    struct Case
    {
        int type;
        float time, damping;
        float feedback, pole, lowPass;
    };
    const Case cases[] = {
        {2, 0.55f, 0.5f, 0.375f, 0.65f, 10000.0f},
        {1, 0.0f, 0.0f, 0.0f, 0.35f, 15000.0f},
        {2, 0.0f, 0.0f, 0.0f, 0.4f, 15000.0f},
        {3, 0.0f, 0.0f, 0.0f, 0.3f, 15000.0f},
        {1, 1.0f, 1.0f, 0.4f, 0.9f, 5000.0f},
        {2, 1.0f, 1.0f, 0.7f, 0.9f, 5000.0f},
        {3, 1.0f, 1.0f, 0.5f, 0.9f, 5000.0f},
        {1, 0.75f, 0.75f, 0.225f, 0.75f, 7500.0f},
        {3, 0.25f, 0.65f, 0.125f, 0.65f, 8500.0f},
        {7, 0.5f, 0.5f, 0.25f, 0.55f, 10000.0f}, // any other type reads the third tables
        {1, 5.0f, -2.0f, 0.4f, 0.35f, 15000.0f}, // beyond the ends: the end points
        {1, NAN, NAN, 0.0f, 0.35f, 15000.0f},    // NaN: the first points
    };
    for (const Case& c : cases)
    {
        CReverb r;
        r.init(44100.0f, kBlock);
        r.setType(static_cast<float>(c.type));
        r.setParameters(c.time, c.damping, 0.25f, 0.75f, 5.0f);
        EXPECT_NEAR(r.feedbackTarget(), c.feedback, 1e-6f)
            << "type " << c.type << " time " << c.time;
        EXPECT_NEAR(r.poleTarget(), c.pole, 1e-6f) << "type " << c.type << " damping " << c.damping;
        EXPECT_NEAR(r.lowPassFrequency(), c.lowPass, 0.01f) << "damping " << c.damping;
        EXPECT_EQ(r.changing(), 1);
    }

    // A new type re-reads the tables with the stored time and damping; pole and feedback then
    // glide once per block with the 60 ms block coefficient and take the target within 0.01.
    Reverb r(44100.0f, 2);
    r.reverb.setParameters(0.55f, 0.5f, 0.25f, 0.75f, 5.0f);
    r.silence(1.0, 44100.0f);
    EXPECT_EQ(r.reverb.changing(), 0);
    EXPECT_EQ(r.reverb.feedback(), 0.375f);
    r.reverb.setType(1);
    EXPECT_NEAR(r.reverb.feedbackTarget(), 0.16f, 1e-6f);
    EXPECT_NEAR(r.reverb.poleTarget(), 0.6f, 1e-6f);
    r.block();
    const float s = 1.0f - std::exp(-kBlock / (44.1f * 60.0f));
    EXPECT_NEAR(r.reverb.feedback(), 0.375f + (0.16f - 0.375f) * s, 1e-6f);
    EXPECT_NEAR(r.reverb.pole(), 0.65f + (0.6f - 0.65f) * s, 1e-6f);
    r.silence(1.0, 44100.0f);
    EXPECT_EQ(r.reverb.feedback(), r.reverb.feedbackTarget());
    EXPECT_EQ(r.reverb.pole(), r.reverb.poleTarget());
    EXPECT_EQ(r.reverb.changing(), 0);
}

TEST(Reverb, PreDelayPlacesTheEarlyTaps)
{
    // After an impulse the first early tap arrives at 0.81 P on the right and 0.83 P on the left.
    const float fs = 44100.0f;
    for (float ms : {50.0f, 300.0f, 700.0f, 800.0f})
    {
        Reverb r(fs);
        r.reverb.setPreDelay(ms);
        const float p = std::min(ms, 700.0f);
        EXPECT_EQ(r.reverb.preDelayTarget(), p);
        // The pre-delay glides to its target with a 100 ms single-precision one-pole, which
        // comes to rest a little short of a long target.
        r.silence(1.5, fs);
        EXPECT_NEAR(r.reverb.preDelay(), p, 0.2f);
        const double settled = r.reverb.preDelay();
        std::vector<float> left, right;
        const int blocks = static_cast<int>(0.9 * p * fs / 1000.0f / kBlock) + 2;
        for (int b = 0; b < blocks; ++b)
        {
            r.block(b == 0 ? 0 : -1);
            left.insert(left.end(), r.left, r.left + kBlock);
            right.insert(right.end(), r.right, r.right + kBlock);
        }
        EXPECT_NEAR(firstAbove(right, 1e-3f), 0.81 * settled * fs / 1000.0, 2.0) << ms << " ms";
        EXPECT_NEAR(firstAbove(left, 1e-3f), 0.83 * settled * fs / 1000.0, 2.0) << ms << " ms";
    }
}

TEST(Reverb, PreDelayModulationScalesAndLimits)
{
    struct Case
    {
        float target, value, expected;
    };
    const Case cases[] = {
        {320.0f, 1.0f, 320.0f / 16.0f}, // +1 divides by 16
        {320.0f, -0.25f,
         320.0f * 1.059463094f * 1.059463094f * 1.059463094f * 1.059463094f * 1.059463094f *
             1.059463094f * 1.059463094f * 1.059463094f * 1.059463094f * 1.059463094f *
             1.059463094f * 1.059463094f},
        {700.0f, -1.0f, 700.0f}, // never above 700 ms
        {10.0f, 1.0f, 1.0f},     // never below 1 ms
        {0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Reverb r;
        ConstantSource source(c.value);
        EXPECT_EQ(r.reverb.connect(CReverb::kInputPreDelay, &source.port.output(), 42, 1, 0), 0);
        r.reverb.setAmount(42, CReverb::kInputPreDelay, 1.0f);
        r.reverb.setPreDelay(c.target);
        r.block();
        EXPECT_NEAR(r.reverb.preDelayNow(), c.expected, 1e-4f * c.expected)
            << "target " << c.target << " value " << c.value;
        r.reverb.disconnect(CReverb::kInputPreDelay, 42);
        r.block();
        EXPECT_EQ(r.reverb.preDelayNow(), c.target);
    }
}

// A settled pre-delay reads its early taps at fixed delays worked out once per block, summed
// ahead of the block when every tap reaches further back than it: the output is, bit for bit,
// what the sample-by-sample reads give (a zero modulation buffer takes those), for pre-delays
// whose taps lie within a block and beyond it.
TEST(Reverb, SettledEarlyTapsReadAsSampleBySample)
{
    for (float ms : {1.0f, 1.5f, 30.0f, 400.0f})
    {
        Reverb bySample;
        Reverb byBlock;
        for (Reverb* r : {&bySample, &byBlock}) r->reverb.setPreDelay(ms);
        const float zero[kBlock] = {};
        uint32_t seed = 7;
        int mismatches = 0;
        for (int b = 0; b < 3000; ++b)
        {
            float in[kBlock];
            for (float& x : in)
            {
                seed = seed * 1664525u + 1013904223u;
                x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            }
            bySample.reverb.process(zero, 0, in, in, bySample.left, bySample.right, kBlock);
            byBlock.reverb.process(nullptr, 0, in, in, byBlock.left, byBlock.right, kBlock);
            for (int i = 0; i < kBlock; ++i)
                mismatches +=
                    (bySample.left[i] != byBlock.left[i]) + (bySample.right[i] != byBlock.right[i]);
        }
        EXPECT_EQ(mismatches, 0) << ms << " ms";
        EXPECT_EQ(byBlock.reverb.preDelay(), bySample.reverb.preDelay()) << ms << " ms";
    }
}

TEST(Reverb, LevelZeroIsSilentAndLevelModulationIsLimited)
{
    const float fs = 44100.0f;
    Reverb r(fs);
    r.silence(0.5, fs);
    r.reverb.setLevel(0.0f);
    r.silence(2.0, fs);
    double peak = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        r.block(b % 10 == 0 ? 3 : -1);
        for (int i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(double(r.left[i])), std::fabs(double(r.right[i]))});
    }
    EXPECT_LT(peak, 1e-30);

    // Kind 0 adds to the level target, limited to 0..1; a block source is smoothed in.
    ConstantSource up(0.7f, kRatePerBlock);
    r.reverb.connect(CReverb::kInputLevel, &up.port.output(), 5, 1, 0);
    r.reverb.setAmount(5, CReverb::kInputLevel, 2.0f);
    r.silence(2.0, fs);
    EXPECT_NEAR(r.reverb.level(), 1.0f, 1e-4f);
    r.reverb.setLevel(0.5f);
    r.reverb.setAmount(5, CReverb::kInputLevel, -0.5f);
    r.silence(2.0, fs);
    EXPECT_NEAR(r.reverb.level(), 0.15f, 1e-4f);
}

TEST(Reverb, StartUpFadeRunsOnce)
{
    // The network gain is 0 in the first block and rises per block with a 60 ms coefficient; it
    // is 1 from block 277 on (about 0.28 s) and nothing restarts the fade.
    Reverb r;
    const double c = 1.0 - std::exp(-kBlock / (44.1 * 60.0));
    for (int b = 0; b < 277; ++b)
    {
        r.block();
        ASSERT_NEAR(r.reverb.networkGain(), 1.0 - std::pow(1.0 - c, b), 1e-4) << "block " << b;
        ASSERT_LT(r.reverb.networkGain(), 0.99f);
    }
    EXPECT_EQ(r.reverb.startUpPhase(), 0);
    r.block();
    EXPECT_EQ(r.reverb.networkGain(), 1.0f);
    r.reverb.reset();
    r.reverb.setSampleRate(48000.0f);
    r.block();
    EXPECT_EQ(r.reverb.networkGain(), 1.0f);
}

TEST(Reverb, SilentNetworkIsClearedOncePerSilentStretch)
{
    const float fs = 44100.0f;
    Reverb r(fs, 3);
    r.reverb.setParameters(0.3f, 0.5f, 0.25f, 0.75f, 110.0f);
    for (int stretch = 0; stretch < 2; ++stretch)
    {
        // A burst longer than the 50 ms pre-delay, so that the network is sounding at its end.
        for (int b = 0; b < 150; ++b) r.block(b % 3 == 0 ? 7 : -1, 0.5f);
        EXPECT_EQ(r.reverb.silenceCount(), 0);
        std::vector<int32_t> counts;
        double peakAtTen = -1.0;
        int clearedAt = -1;
        for (int b = 0; b < static_cast<int>(30.0 * fs / kBlock) && counts.size() < 100000; ++b)
        {
            r.block();
            const int32_t n = r.reverb.silenceCount();
            if (n == 10) peakAtTen = r.reverb.network().tank(0).peakInLines();
            if (n == 12 && clearedAt < 0)
            {
                clearedAt = b;
                for (int t = 0; t < 3; ++t)
                    EXPECT_EQ(r.reverb.network().tank(t).peakInLines(), 0.0) << "tank " << t;
            }
            counts.push_back(n);
            if (clearedAt >= 0 && b > clearedAt + 200) break;
        }
        ASSERT_GE(clearedAt, 10) << "stretch " << stretch;
        EXPECT_GT(peakAtTen, 0.0) << "the network held a faint tail before the clear";
        // The count climbs 1..10 through consecutive silent blocks, jumps to 12 at the clear and
        // never reaches 11 again during the stretch.
        for (int k = 1; k <= 10; ++k) EXPECT_EQ(counts[clearedAt - 11 + k], k);
        EXPECT_EQ(std::count(counts.begin(), counts.end(), 11), 0);
        for (size_t k = clearedAt; k < counts.size(); ++k) ASSERT_GE(counts[k], 12);
    }
}

TEST(Reverb, TypeThreeRunsTwoTanks)
{
    const float fs = 44100.0f;
    Reverb r(fs, 3);
    r.silence(0.5, fs);
    r.block(0);
    r.silence(1.0, fs);
    const CReverbNetwork& net = r.reverb.network();
    EXPECT_EQ(net.tank(2).disabled(), 1);
    EXPECT_EQ(net.tank(2).active(), 0);
    EXPECT_EQ(net.tank(2).peakInLines(), 0.0);
    EXPECT_EQ(net.tank(2).outputLeft(), 0.0f);
    EXPECT_GT(net.tank(0).peakInLines(), 0.0);
    EXPECT_NE(net.tank(0).filterState(0), 0.0) << "tank 1 recirculates";
    EXPECT_GT(net.tank(1).peakInLines(), 0.0) << "tank 2 takes input";
    EXPECT_EQ(net.tank(1).filterState(0), 0.0) << "tank 2 gets no feedback";
    EXPECT_EQ(net.tank(1).filterState(1), 0.0);
}

TEST(Reverb, ThirdTankDoesNotReplayOldAudio)
{
    const float fs = 44100.0f;
    Reverb r(fs, 2);
    r.silence(0.5, fs);
    r.block(0);
    r.silence(0.5, fs);
    const CReverbNetwork& net = r.reverb.network();
    ASSERT_GT(net.tank(2).peakInLines(), 1e-3);
    r.reverb.setType(3);
    r.silence(0.2, fs);
    r.reverb.setType(1);
    EXPECT_EQ(net.tank(2).disabled(), 0);
    EXPECT_EQ(net.tank(2).peakInLines(), 0.0);
    EXPECT_EQ(net.tank(2).outputLeft(), 0.0f);
    EXPECT_EQ(net.tank(2).outputRight(), 0.0f);
}

TEST(Reverb, FollowsANewSampleRate)
{
    // Built at 44.1 kHz and moved to 96 kHz, the reverb has the delays of one built at 96 kHz
    // (the tank delays, not only until the next type change) and the same impulse response.
    Reverb moved(44100.0f, 1), native(96000.0f, 1);
    moved.reverb.setSampleRate(96000.0f);
    moved.reverb.setSampleRate(-1.0f); // ignored
    for (int t = 0; t < 3; ++t)
        for (int c = 0; c < 2; ++c)
        {
            const CReverbTank& a = moved.reverb.network().tank(t);
            const CReverbTank& b = native.reverb.network().tank(t);
            EXPECT_EQ(a.feedbackDelay(c), b.feedbackDelay(c));
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ(a.stageDelayA(c, i), b.stageDelayA(c, i));
                EXPECT_EQ(a.stageDelayB(c, i), b.stageDelayB(c, i));
            }
            for (int i = 0; i < 3; ++i) EXPECT_EQ(a.tapDelay(c, i), b.tapDelay(c, i));
        }
    EXPECT_EQ(moved.reverb.network().tank(0).tapDelay(0, 0), 874);     // 9.1 ms at 96 kHz
    EXPECT_EQ(moved.reverb.network().tank(1).feedbackDelay(1), 29290); // 305.1 ms

    for (int b = 0; b < static_cast<int>(1.5 * 96000 / kBlock); ++b)
    {
        moved.block(b == 100 ? 5 : -1);
        native.block(b == 100 ? 5 : -1);
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(moved.left[i], native.left[i]) << "block " << b;
            ASSERT_EQ(moved.right[i], native.right[i]) << "block " << b;
        }
    }
}

// Energy of the impulse response (both channels) in windows of 0.25 s, over 30 s.
std::vector<double> impulseEnergy(int type, float fs)
{
    Reverb r(fs, type);
    r.silence(0.5, fs); // past the start-up fade
    std::vector<double> windows;
    const int windowLength = static_cast<int>(0.25 * fs);
    double sum = 0.0;
    int filled = 0;
    for (int b = 0; b < static_cast<int>(30.0 * fs / kBlock); ++b)
    {
        r.block(b == 0 ? 0 : -1);
        for (int i = 0; i < kBlock; ++i)
        {
            sum += double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
            if (++filled == windowLength)
            {
                windows.push_back(sum);
                sum = 0.0;
                filled = 0;
            }
        }
    }
    return windows;
}

// Seconds until the window energy falls 60 dB below the loudest window (interpolated in dB).
double decayTime(const std::vector<double>& e)
{
    const size_t top = std::max_element(e.begin(), e.end()) - e.begin();
    const double limit = e[top] * 1e-6;
    for (size_t k = top + 1; k < e.size(); ++k)
        if (e[k] < limit)
        {
            const double a = 10 * std::log10(e[k - 1] / e[top]);
            const double b = 10 * std::log10(std::max(e[k], 1e-300) / e[top]);
            const double f = b < a ? (-60.0 - a) / (b - a) : 0.0;
            return (static_cast<double>(k - 1) + std::clamp(f, 0.0, 1.0)) * 0.25;
        }
    return -1.0;
}

class ReverbImpulse : public ::testing::TestWithParam<int>
{
};

TEST_P(ReverbImpulse, DecaysAtTheSameRateAt44And96kHz)
{
    // Time 1, damping 0.5: the energy never grows after its peak, falls by 60 dB within the 30 s,
    // and takes the same time to do so (within 10 %) at both rates.
    const int type = GetParam();
    double times[2];
    int index = 0;
    for (float fs : {44100.0f, 96000.0f})
    {
        const std::vector<double> e = impulseEnergy(type, fs);
        ASSERT_TRUE(std::isfinite(std::accumulate(e.begin(), e.end(), 0.0)));
        const size_t top = std::max_element(e.begin(), e.end()) - e.begin();
        EXPECT_LE(top, 1u);
        for (size_t k = top + 1; k < e.size(); ++k)
            ASSERT_LE(e[k], e[k - 1]) << "type " << type << " at " << fs << " Hz, window " << k;
        times[index] = decayTime(e);
        ASSERT_GT(times[index], 0.5) << "type " << type << " at " << fs << " Hz";
        ++index;
    }
    EXPECT_NEAR(times[1] / times[0], 1.0, 0.1)
        << "type " << type << ": " << times[0] << " s against " << times[1] << " s";
}

INSTANTIATE_TEST_SUITE_P(Types, ReverbImpulse, ::testing::Values(1, 2, 3));

TEST(Reverb, OutsideValuesStayFinite)
{
    Reverb r;
    r.reverb.setLevel(NAN);
    r.reverb.setPreDelay(NAN);
    r.reverb.setType(NAN);
    r.reverb.setType(1e30f);
    r.reverb.setParameters(NAN, NAN, NAN, INFINITY, NAN);
    std::vector<float> in(100, 0.5f), outL(100), outR(100);
    for (int b = 0; b < 200; ++b)
    {
        r.reverb.process(nullptr, 0, in.data(), in.data(), outL.data(), outR.data(), 100);
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
    }
    r.reverb.setType(2);
    r.reverb.setParameters(1.0f, 0.5f, 0.25f, 0.75f, 1e9f);
    r.reverb.setLevel(5.0f);
    for (int b = 0; b < 200; ++b)
    {
        r.block(3);
        for (int i = 0; i < kBlock; ++i) ASSERT_TRUE(std::isfinite(r.left[i]));
    }
    EXPECT_LE(r.reverb.level(), 1.0f);
}
} // namespace
