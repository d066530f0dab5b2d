#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/voice/CNoiseBank.h"
#include "support/AllocationCounter.h"
#include "support/FrequencyAnalysis.h"
#include "support/OfflineRender.h"

namespace
{
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 44;

// A per-block value under the test's control, with the polarity the per-voice inputs read.
struct TestSource
{
    explicit TestSource(float value, int32_t polarity = kPolarityBipolar)
    {
        out.rate = kRatePerBlock;
        out.polarity = polarity;
        out.data = buffer;
        std::fill(buffer, buffer + kMaxBlockLength, value);
    }
    float buffer[kMaxBlockLength];
    ModOutput out;
};

// A bank as the engine runs it: level 4, the given voices active, restarted from a fixed map
// state so that two banks produce the same stream.
std::unique_ptr<CNoiseBank> makeBank(std::initializer_list<int32_t> voices, double seed = 0.3)
{
    auto bank = std::make_unique<CNoiseBank>();
    EXPECT_EQ(bank->init(kRate, kBlock), 0);
    bank->setLevel(4.0f);
    bank->restartStream(seed);
    for (int32_t v : voices) bank->setVoiceActive(v, 1);
    return bank;
}

std::vector<float> stretch(const ModOutput* out)
{
    return std::vector<float>(out->data, out->data + kBlock);
}

TEST(NoiseBank, EveryBankStartsFromItsOwnSeed)
{
    CNoiseBank a;
    const int32_t count = CNoiseBank::constructed();
    CNoiseBank b;
    EXPECT_EQ(CNoiseBank::constructed(), count + 1);
    if (count + 1 <= 1000)
    {
        EXPECT_EQ(a.mapState(), static_cast<double>(static_cast<float>(count) / 1000.0f));
        EXPECT_EQ(b.mapState(), static_cast<double>(static_cast<float>(count + 1) / 1000.0f));
    }

    // Engines built on several threads at once each take their own count.
    const int32_t start = CNoiseBank::constructed();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 250; ++i)
                {
                    CNoiseBank bank;
                    EXPECT_GT(bank.mapState(), 0.0);
                }
            });
    for (auto& t : threads) t.join();
    EXPECT_EQ(CNoiseBank::constructed(), start + 1000);
    CNoiseBank late; // past 1000 the seed is 0.1
    EXPECT_EQ(late.mapState(), 0.1);
}

// The output gain c = (voice count >= 2 ? 0.25 / count : 0.25) x level scales the unscaled
// stream: with the engine's level 4 and no voice count, the stream passes at 1.0.
TEST(NoiseBank, LevelAndVoiceCountSetTheScale)
{
    struct Case
    {
        float level;
        int32_t counted;
        float scale;
    };
    const Case cases[] = {{4.0f, 0, 1.0f},
                          {4.0f, 1, 1.0f},
                          {4.0f, 3, 4.0f * 0.25f / 3.0f},
                          {1.0f, 0, 0.25f},
                          {2.0f, 2, 0.25f}};
    for (const Case& c : cases)
    {
        auto bank = makeBank({5});
        bank->setLevel(c.level);
        for (int i = 0; i < c.counted; ++i) bank->countVoices(1);
        const ModOutput* out = bank->getSource(CNoiseBank::kWhite, 5);
        bank->process();
        EXPECT_FLOAT_EQ(bank->gain(), c.scale) << c.level << " " << c.counted;
        const double* raw = bank->rawNoise(5);
        double peak = 0.0;
        for (int i = 0; i < kBlock; ++i)
        {
            EXPECT_FLOAT_EQ(out->data[i], static_cast<float>(raw[i]) * c.scale) << i;
            peak = std::max(peak, std::fabs(raw[i]));
        }
        EXPECT_GT(peak, 0.05) << "the stream is not silent";
    }

    // The engine clears the count after every block.
    auto bank = makeBank({0});
    bank->countVoices(1);
    bank->countVoices(1);
    bank->countVoices(2); // does nothing
    EXPECT_EQ(bank->voiceCount(), 2);
    bank->countVoices(-1);
    EXPECT_EQ(bank->voiceCount(), 0);
    bank->setLevel(std::nanf(""));
    bank->getSource(CNoiseBank::kWhite, 0);
    bank->process();
    EXPECT_EQ(bank->gain(), 1.0f) << "a level that is not a number is ignored";
}

// All voices draw from one stream: each active voice takes the next stretch in voice order, and a
// voice that goes inactive keeps its last stretch.
TEST(NoiseBank, VoicesTakeConsecutiveStretchesOfOneStream)
{
    auto two = makeBank({2, 9});
    const ModOutput* v2 = two->getSource(CNoiseBank::kWhite, 2);
    const ModOutput* v9 = two->getSource(CNoiseBank::kWhite, 9);
    two->process();

    auto one = makeBank({2});
    const ModOutput* alone = one->getSource(CNoiseBank::kWhite, 2);
    one->process();
    EXPECT_EQ(stretch(alone), stretch(v2));
    one->process();
    EXPECT_EQ(stretch(alone), stretch(v9)) << "voice 9 continues where voice 2 ended";
    EXPECT_NE(stretch(v2), stretch(v9));

    const std::vector<float> kept = stretch(v9);
    const std::vector<float> before = stretch(v2);
    two->setVoiceActive(9, 0);
    two->process();
    EXPECT_EQ(stretch(v9), kept);
    EXPECT_NE(stretch(v2), before);
}

// The stream does not depend on how it is cut: blocks of one sample, of an odd length, of the
// engine's length and longer give the same unscaled samples, bit for bit.
TEST(NoiseBank, StreamIsTheSameWhateverTheBlockLength)
{
    constexpr int32_t kSamples = 2 * 3 * 5 * 7;
    auto streamOf = [](int32_t length)
    {
        CNoiseBank bank;
        EXPECT_EQ(bank.init(kRate, length), 0);
        bank.restartStream(0.3);
        bank.setVoiceActive(5, 1);
        bank.getSource(CNoiseBank::kWhite, 5);
        std::vector<double> s;
        while (static_cast<int32_t>(s.size()) < kSamples)
        {
            bank.process();
            s.insert(s.end(), bank.rawNoise(5), bank.rawNoise(5) + length);
        }
        return s;
    };
    const std::vector<double> single = streamOf(1);
    for (const int32_t length : {7, 30, 70}) EXPECT_EQ(streamOf(length), single) << length;
    EXPECT_NE(single[kSamples - 1], single[kSamples - 2]);
}

// Outputs 0 and 1 of a voice carry the same samples; output 2 is the pink version.
TEST(NoiseBank, OutputsZeroAndOneAreIdentical)
{
    auto bank = makeBank({0, 15});
    for (int32_t v : {0, 15})
    {
        const ModOutput* white = bank->getSource(CNoiseBank::kWhite, v);
        const ModOutput* alias = bank->getSource(CNoiseBank::kWhiteAlias, v);
        const ModOutput* pink = bank->getSource(CNoiseBank::kPink, v);
        EXPECT_EQ(white->data, alias->data);
        EXPECT_NE(white, alias);
        for (const ModOutput* o : {white, alias, pink})
        {
            EXPECT_EQ(o->valueType, kValueFloat);
            EXPECT_EQ(o->rate, kRatePerSample);
            EXPECT_EQ(o->scale, 0.001f);
            EXPECT_EQ(o->inverseScale, 1000.0f);
            EXPECT_EQ(o->reserved, -1);
        }
        bank->process();
        EXPECT_EQ(stretch(white), stretch(alias));
        EXPECT_NE(stretch(white), stretch(pink));
    }
}

// The pink filter runs only while its output is held.
TEST(NoiseBank, PinkRunsOnlyWhileHeld)
{
    auto bank = makeBank({6});
    const ModOutput* white = bank->getSource(CNoiseBank::kWhite, 6);
    const ModOutput* pink = bank->getSource(CNoiseBank::kPink, 6);
    bank->release(CNoiseBank::kPink);
    bank->process();
    EXPECT_GT(offline::peakAbs(stretch(white)), 0.0);
    EXPECT_EQ(offline::peakAbs(stretch(pink)), 0.0);
    bank->getSource(CNoiseBank::kPink, 6);
    bank->process();
    EXPECT_GT(offline::peakAbs(stretch(pink)), 0.0);
}

// The per-voice level list scales a voice's noise by 1 + the sum: a bipolar source adds
// amount x value, any other adds amount x (2 value - 1).
TEST(NoiseBank, PerVoiceLevels)
{
    struct Case
    {
        int32_t polarity;
        float value;
        float amount;
        float factor;
    };
    const Case cases[] = {
        {kPolarityBipolar, -1.0f, 1.0f, 0.0f}, // silenced
        {kPolarityBipolar, 1.0f, 1.0f, 2.0f},  // doubled
        {kPolarityBipolar, 0.5f, -1.0f, 0.5f},
        {0, 1.0f, 1.0f, 2.0f},
        {0, 0.5f, 1.0f, 1.0f}, // a unipolar source at its middle adds nothing
        {0, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        auto plain = makeBank({4});
        const ModOutput* reference = plain->getSource(CNoiseBank::kWhite, 4);
        plain->process();

        TestSource source(c.value, c.polarity);
        auto bank = makeBank({4});
        EXPECT_EQ(bank->connect(CNoiseBank::kVoiceLevel, &source.out, 40, 4, 0, 1), 0);
        bank->setAmount(40, CNoiseBank::kVoiceLevel, c.amount, 4);
        const ModOutput* out = bank->getSource(CNoiseBank::kWhite, 4);
        bank->process();
        for (int i = 0; i < kBlock; ++i)
            EXPECT_FLOAT_EQ(out->data[i], reference->data[i] * c.factor)
                << c.polarity << " " << c.value << " " << c.amount << " @" << i;
    }

    // Voice indices outside 0..15 reach nothing.
    TestSource source(1.0f);
    auto bank = makeBank({});
    EXPECT_EQ(bank->connect(CNoiseBank::kVoiceLevel, &source.out, 1, 16, 0, 1), 0);
    EXPECT_EQ(bank->connect(CNoiseBank::kVoiceLevel, &source.out, 1, -1, 0, 1), 0);
    EXPECT_EQ(bank->connect(7, &source.out, 1, 0, 0, 1), 0);
    bank->setAmount(1, CNoiseBank::kVoiceLevel, 1.0f, 99);
    bank->disconnect(CNoiseBank::kVoiceLevel, 1, -5);
    bank->setVoiceActive(16, 1);
    bank->setVoiceActive(-1, 1);
    EXPECT_EQ(bank->getSource(CNoiseBank::kWhite, 16), &silentOutput());
    EXPECT_EQ(bank->getSource(3, 0), &silentOutput());
    EXPECT_EQ(bank->rawNoise(16), nullptr);
    bank->process();
    EXPECT_EQ(bank->gain(), 0.25f) << "nothing held: the bank did not run";
}

// The global list slows the map: an empty list runs it at 4 x 0.999999999999999, a sum of -0.95
// pulls the factor down to its floor of 0.1, where the map falls to a fixed point that the DC
// blocker removes.
TEST(NoiseBank, GlobalModulationSettlesToSilence)
{
    auto bank = makeBank({0, 1});
    const ModOutput* out = bank->getSource(CNoiseBank::kWhite, 1);
    const ModOutput* pink = bank->getSource(CNoiseBank::kPink, 1);
    bank->process();
    EXPECT_EQ(bank->mapFactor(), CNoiseBank::kBaseFactor);

    TestSource one(1.0f);
    ASSERT_EQ(bank->connect(CNoiseBank::kMapModulation, &one.out, 5, 0, 0, 1), 0);
    bank->setAmount(5, CNoiseBank::kMapModulation, 0.5f, 0);
    bank->process();
    EXPECT_EQ(bank->mapFactor(), CNoiseBank::kBaseFactor) << "never above the base";
    bank->setAmount(5, CNoiseBank::kMapModulation, -0.5f, 0);
    bank->process();
    EXPECT_DOUBLE_EQ(bank->mapFactor(), 0.5 * CNoiseBank::kBaseFactor);

    bank->setAmount(5, CNoiseBank::kMapModulation, -0.95f, 0);
    bank->process();
    EXPECT_EQ(bank->mapFactor(), 0.1);
    for (int b = 0; b < static_cast<int>(2.0 * kRate / kBlock); ++b) bank->process(); // settle
    auto tail = offline::renderSeconds(0.5, kRate, kBlock,
                                       [&](float* dst)
                                       {
                                           bank->process();
                                           for (int i = 0; i < kBlock; ++i)
                                               dst[i] = std::max(std::fabs(out->data[i]),
                                                                 std::fabs(pink->data[i]));
                                       });
    EXPECT_LT(offline::peakAbs(tail), 1e-9);

    // A sum that is not a number holds the map at its floor rather than poisoning it.
    one.buffer[0] = std::nanf("");
    bank->process();
    EXPECT_EQ(bank->mapFactor(), 0.1);
    EXPECT_TRUE(std::isfinite(bank->mapState()));
}

// After the last release the next block zeroes both buffers once; an output released while
// another is held keeps running.
TEST(NoiseBank, LastReleaseClearsOnce)
{
    auto bank = makeBank({3});
    const ModOutput* white = bank->getSource(CNoiseBank::kWhite, 3);
    const ModOutput* pink = bank->getSource(CNoiseBank::kPink, 3);
    bank->process();
    bank->release(CNoiseBank::kWhite);
    const std::vector<float> last = stretch(white);
    bank->process();
    EXPECT_NE(stretch(white), last) << "one output still held";

    bank->release(CNoiseBank::kPink);
    bank->release(CNoiseBank::kPink); // a surplus release changes nothing
    bank->release(9);
    bank->process();
    EXPECT_EQ(offline::peakAbs(stretch(white)), 0.0);
    EXPECT_EQ(offline::peakAbs(stretch(pink)), 0.0);

    // The bank starts again with its next user.
    bank->getSource(CNoiseBank::kWhite, 3);
    bank->process();
    EXPECT_GT(offline::peakAbs(stretch(white)), 0.0);
}

// Average power spectrum of one voice's stream over many blocks (Welch: Hann windows of 8192
// samples, half overlapped).
std::vector<double> averagePower(const ModOutput* out, CNoiseBank& bank, int segments)
{
    constexpr std::size_t kN = 8192;
    const std::size_t total = kN / 2 * (segments + 1);
    std::vector<float> signal = offline::render((total + kBlock - 1) / kBlock, kBlock,
                                                [&](float* dst)
                                                {
                                                    bank.process();
                                                    std::copy_n(out->data, kBlock, dst);
                                                });
    std::vector<double> power(kN / 2 + 1, 0.0);
    for (int s = 0; s < segments; ++s)
    {
        std::vector<float> part(signal.begin() + s * kN / 2, signal.begin() + s * kN / 2 + kN);
        const auto amp = spectrum::amplitude(part, kN);
        for (std::size_t k = 0; k < power.size(); ++k) power[k] += amp[k] * amp[k] / segments;
    }
    return power;
}

// Mean power per bin between f0 and f1, in dB.
double bandDensityDb(const std::vector<double>& power, double f0, double f1)
{
    const std::size_t n = (power.size() - 1) * 2;
    const std::size_t k0 = spectrum::frequencyBin(f0, n, kRate);
    const std::size_t k1 = spectrum::frequencyBin(f1, n, kRate);
    double sum = 0.0;
    for (std::size_t k = k0; k <= k1; ++k) sum += power[k];
    return 10.0 * std::log10(sum / static_cast<double>(k1 - k0 + 1));
}

// The white path is flat (the chaotic map's samples are uncorrelated) up to the gentle high shelf:
// relative to its 100-400 Hz level it lies within 0.55 dB up to 800 Hz, near -0.55 dB at 1 kHz,
// near -0.9 dB at 10 kHz and near -1.35 dB at 20 kHz (each within about 0.4 dB; the spread of
// the estimate between seeds is about 0.1 dB). The pink path falls close to 3 dB per octave from
// 200 Hz to 12.8 kHz: each octave step lies within 0.6 dB of -3 dB, and the slope fitted over
// the seven octave bands within 0.25 dB of it.
TEST(NoiseBank, LongRunSpectra)
{
    auto bank = makeBank({0});
    const ModOutput* white = bank->getSource(CNoiseBank::kWhite, 0);
    const ModOutput* pink = bank->getSource(CNoiseBank::kPink, 0);
    for (int b = 0; b < 100; ++b) bank->process(); // past the filters' start

    constexpr int kSegments = 200; // about 18.6 s of noise per path
    const auto whitePower = averagePower(white, *bank, kSegments);
    const double reference = bandDensityDb(whitePower, 100.0, 400.0);
    struct Band
    {
        double f0, f1, low, high; // allowed level relative to 100-400 Hz, dB
    };
    const Band bands[] = {
        {50.0, 100.0, -0.55, 0.55},    {400.0, 800.0, -0.55, 0.15},    {800.0, 1600.0, -0.9, -0.2},
        {8000.0, 12000.0, -1.3, -0.5}, {18000.0, 21000.0, -1.8, -1.0},
    };
    for (const Band& b : bands)
    {
        const double level = bandDensityDb(whitePower, b.f0, b.f1) - reference;
        EXPECT_GE(level, b.low) << b.f0;
        EXPECT_LE(level, b.high) << b.f0;
    }

    const auto pinkPower = averagePower(pink, *bank, kSegments);
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    double previous = 0.0;
    int points = 0;
    for (double f = 200.0; f <= 12800.0; f *= 2.0)
    {
        const double level = bandDensityDb(pinkPower, f / std::sqrt(2.0), f * std::sqrt(2.0));
        if (points > 0)
        {
            EXPECT_NEAR(level - previous, -3.0, 0.6) << f;
        }
        const double x = std::log2(f);
        sx += x;
        sy += level;
        sxx += x * x;
        sxy += x * level;
        previous = level;
        ++points;
    }
    const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);
    EXPECT_NEAR(slope, -3.0, 0.25);

    // Below 200 Hz the slope flattens: the slowest section is weak (its input weight is
    // 0.00555179), so the 25-50 Hz band lies about 5.2 dB above the 200 Hz octave, where a ten
    // times stronger section would put it near 7 dB.
    const double lowest = bandDensityDb(pinkPower, 25.0, 50.0) -
                          bandDensityDb(pinkPower, 200.0 / std::sqrt(2.0), 200.0 * std::sqrt(2.0));
    EXPECT_GE(lowest, 4.6);
    EXPECT_LE(lowest, 5.9);
}

TEST(NoiseBank, ProcessDoesNotAllocate)
{
    auto bank = makeBank({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    TestSource mod(0.2f);
    bank->connect(CNoiseBank::kMapModulation, &mod.out, 1, 0, 0, 1);
    bank->connect(CNoiseBank::kVoiceLevel, &mod.out, 2, 7, 0, 1);
    bank->getSource(CNoiseBank::kWhite, 0);
    bank->getSource(CNoiseBank::kPink, 7);
    AllocationCounter count;
    for (int b = 0; b < 20; ++b) bank->process();
    bank->release(CNoiseBank::kWhite);
    bank->release(CNoiseBank::kPink);
    bank->process();
    EXPECT_EQ(count.allocations(), 0);
}
} // namespace

namespace
{
// A bank re-tuned to another rate renders what a bank built at that rate renders.
TEST(NoiseBank, SampleRateChangeMatchesABankBuiltAtTheRate)
{
    CNoiseBank moved, built;
    ASSERT_EQ(moved.init(44100.0f, kBlock), 0);
    ASSERT_EQ(built.init(48000.0f, kBlock), 0);
    moved.setSampleRate(48000.0f);
    for (CNoiseBank* b : {&moved, &built})
    {
        b->setLevel(4.0f);
        b->restartStream(0.3);
        b->setVoiceActive(3, 1);
    }
    const ModOutput* a = moved.getSource(CNoiseBank::kPink, 3);
    const ModOutput* b = built.getSource(CNoiseBank::kPink, 3);
    for (int block = 0; block < 50; ++block)
    {
        moved.process();
        built.process();
        ASSERT_EQ(stretch(a), stretch(b)) << "block " << block;
    }
}
} // namespace
