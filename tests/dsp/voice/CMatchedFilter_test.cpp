#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/DspMath.h"
#include "dsp/voice/CMatchedFilter.h"
#include "support/AllocationCounter.h"
#include "support/OfflineRender.h"
#include "tools/matched_grids/MatchedGridProperties.h"
#include "tools/shelf_grid/ShelfProperties.h"

namespace
{
constexpr int kBlock = 44;

std::complex<double> sectionAt(const CMatchedFilter::Section& s, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * dsp::kPi * f / rate);
    return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (s.a0 + s.a1 * z1 + s.a2 * z1 * z1);
}

std::unique_ptr<CMatchedFilter> makeFilter(float rate, int32_t type, float f, float g, float q,
                                           int32_t block = kBlock)
{
    auto m = std::make_unique<CMatchedFilter>();
    EXPECT_EQ(m->init(rate, block), 0);
    m->setType(type);
    m->setMatchedDesign(1);
    m->setTableMatching(1);
    m->setParameters(f, g, q);
    return m;
}

// Runs silent blocks until the design, the crossfade and the glides have settled, then clears
// the memory.
void settle(CMatchedFilter& m)
{
    std::vector<float> zero(kBlock, 0.0f);
    for (int n = 0; n < 40; ++n) m.process(zero.data(), zero.data(), kBlock);
    m.reset();
}

std::vector<float> impulseResponse(CMatchedFilter& m, int blocks)
{
    std::vector<float> in(kBlock), out(static_cast<size_t>(blocks) * kBlock);
    for (int b = 0; b < blocks; ++b)
    {
        for (int k = 0; k < kBlock; ++k) in[k] = (b == 0 && k == 0) ? 1.0f : 0.0f;
        m.process(in.data(), out.data() + b * kBlock, kBlock);
    }
    return out;
}

double magnitudeDb(const std::vector<float>& h, double f, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * dsp::kPi * f * n / rate);
    return 20.0 * std::log10(std::abs(sum));
}

TEST(SectionDesign, BoostTimesCutIsOne)
{
    CMatchedFilter m;
    ASSERT_EQ(m.init(44100.0f, kBlock), 0);
    for (int32_t kind : {6, 8, 10, 12})
        for (float g : {3.0f, 12.0f, 24.0f})
        {
            CMatchedFilter::Section boost, cut;
            m.designSection(2500.0f, 0.8f, 0.8f, g, kind, boost);
            m.designSection(2500.0f, 0.8f, 0.8f, -g, kind, cut);
            for (int n = 0; n < 64; ++n)
            {
                const double f = 20.0 * std::pow(1000.0, n / 63.0) * 1.05;
                const auto p = sectionAt(boost, f, 44100.0) * sectionAt(cut, f, 44100.0);
                ASSERT_NEAR(std::abs(p), 1.0, 1e-5) << kind << " " << g << " " << f;
            }
        }
}

TEST(SectionDesign, ZeroGainPassesAndZeroQBellPasses)
{
    CMatchedFilter m;
    ASSERT_EQ(m.init(48000.0f, kBlock), 0);
    for (int32_t kind : {6, 7, 8, 9, 10, 11, 12})
    {
        CMatchedFilter::Section s;
        s.b1 = 7.0; // something to overwrite
        m.designSection(3000.0f, 0.7f, 0.4f, 0.0f, kind, s);
        EXPECT_EQ(s.b0, 1.0) << kind;
        EXPECT_EQ(s.b1, 0.0) << kind;
        EXPECT_EQ(s.a1, 0.0) << kind;
        EXPECT_EQ(s.a2, 0.0) << kind;
    }
    for (int32_t kind : {11, 12})
    {
        CMatchedFilter::Section s;
        m.designSection(3000.0f, 0.0f, 0.0f, 6.0f, kind, s);
        EXPECT_EQ(s.b0, 1.0);
        EXPECT_EQ(s.a1, 0.0);
    }
    // A shelf with second Q 0 uses Q.
    CMatchedFilter::Section a, b;
    m.designSection(3000.0f, 0.9f, 0.0f, 6.0f, 7, a);
    m.designSection(3000.0f, 0.9f, 0.9f, 6.0f, 7, b);
    EXPECT_EQ(a.b1, b.b1);
}

TEST(SectionDesign, LevelFlagDividesByQ)
{
    CMatchedFilter m;
    ASSERT_EQ(m.init(44100.0f, kBlock), 0);
    const float q = 2.5f;
    for (int32_t kind : {3, 5, 6, 7, 8, 9})
    {
        CMatchedFilter::Section plain, level;
        m.setLevelFlag(0);
        m.designSection(1500.0f, q, q, 6.0f, kind, plain);
        m.setLevelFlag(1);
        m.designSection(1500.0f, q, q, 6.0f, kind, level);
        const double expected = kind == 3 ? 1.0 : 1.0 / q; // the high-pass does not change
        for (double f : {50.0, 700.0, 1500.0, 9000.0})
            EXPECT_NEAR(std::abs(sectionAt(level, f, 44100.0)) /
                            std::abs(sectionAt(plain, f, 44100.0)),
                        expected, 1e-6)
                << kind << " " << f;
    }
}

TEST(SectionDesign, FirstOrderHighPassFixedPoleFromHalfTheRate)
{
    CMatchedFilter m;
    ASSERT_EQ(m.init(44100.0f, kBlock), 0);
    for (float f : {22050.0f, 30000.0f})
    {
        CMatchedFilter::Section s;
        m.designSection(f, 1.0f, 1.0f, 0.0f, 2, s);
        EXPECT_EQ(s.a1, -0.3258084466825463);
        const double a = 0.5973032165993636 * std::pow(10.0, (24.0 - 24.0 * 5e-5 * f) * 0.05);
        EXPECT_DOUBLE_EQ(s.b0, a);
        EXPECT_DOUBLE_EQ(s.b1, -a);
    }
    CMatchedFilter::Section below;
    m.designSection(1000.0f, 1.0f, 1.0f, 0.0f, 2, below);
    EXPECT_NE(below.a1, -0.3258084466825463);
    EXPECT_NEAR(std::abs(sectionAt(below, 0.0, 44100.0)), 0.0, 1e-12);
}

TEST(ShelfGrid, KeepsTheTellingColumnAndTheRanges)
{
    for (const auto& v : shelfgrid::checkGrid(kShelfSetB)) ADD_FAILURE() << v;
    // From 0 dB up at 7000 Hz, Q 0.7 the correction alone makes the shelf.
    FilterDesignLookup l;
    l.tableMatching = 1;
    l.appliedFrequency = 7000.0f;
    l.appliedQ = 0.7f;
    l.appliedGain = 2.0f;
    l.lookupShelf(12);
    EXPECT_EQ(l.sectionEnable, 0);
    EXPECT_EQ(l.correctionLength, 14);
    l.appliedGain = -4.0f;
    l.lookupShelf(12);
    EXPECT_EQ(l.sectionEnable, 1);
    EXPECT_EQ(l.main.kind, 6);
    EXPECT_EQ(l.correctionLength, 14);

    // A cell with a stored section: the high shelf takes its frequency, Q and cut, the low shelf
    // of the opposite gain its frequency and Q with its own gain.
    int32_t stored = 0;
    for (int32_t c = 0; c < shelfgrid::kCells; ++c)
    {
        if (kShelfSetB.frequency[c] == 0.0f) continue;
        ++stored;
        const float g = 2.0f * static_cast<float>(c % shelfgrid::kG - 15);
        FilterDesignLookup at;
        at.tableMatching = 1;
        at.appliedFrequency = FilterDesignTables::kShelfAxis[c / (shelfgrid::kQ * shelfgrid::kG)];
        at.appliedQ = FilterDesignTables::kShelfQAxis[(c / shelfgrid::kG) % shelfgrid::kQ];
        for (int32_t type : {12, 13})
        {
            at.appliedGain = type == 12 ? g : -g;
            at.lookupShelf(type);
            EXPECT_EQ(at.sectionEnable, 1) << c;
            EXPECT_EQ(at.main.frequency, kShelfSetB.frequency[c]) << c;
            EXPECT_EQ(at.main.q, kShelfSetB.q[c]) << c;
            EXPECT_EQ(at.main.q2, kShelfSetB.q[c]) << c;
            EXPECT_EQ(at.main.gain, type == 12 ? kShelfSetB.gain[c] : -g) << c;
        }
    }
    EXPECT_EQ(stored, shelfgrid::kCellsWithSection);
}

TEST(MatchedFilter, EqualiserShelvesFollowTheAnalogPrototypes)
{
    struct Case
    {
        float rate;
        int32_t type;
        float f, g;
    };
    const Case cases[] = {{44100.0f, 12, 8000.0f, 6.0f},
                          {48000.0f, 12, 8000.0f, 6.0f},
                          {44100.0f, 13, 100.0f, -6.0f},
                          {48000.0f, 13, 100.0f, -6.0f}};
    for (const Case& c : cases)
    {
        auto m = makeFilter(c.rate, c.type, c.f, c.g, 0.7f);
        settle(*m);
        const auto h = impulseResponse(*m, 200);
        for (double f = 20.0; f <= 20000.0; f *= 1.05)
            ASSERT_NEAR(magnitudeDb(h, f, c.rate),
                        shelfgrid::analogShelfDb(f, c.f, 0.7, c.g, c.type == 12),
                        shelfgrid::kToleranceDb)
                << c.rate << " Hz rate, type " << c.type << ", at " << f << " Hz";
    }
}

TEST(MatchedGrids, KeepTheirRanges)
{
    for (const auto& v : matchedgrids::checkShelfSetA(kShelfSetA)) ADD_FAILURE() << v;
    for (const auto& v : matchedgrids::checkBellGrid(kBellGrid)) ADD_FAILURE() << v;
    for (const auto& v : matchedgrids::checkTopRows()) ADD_FAILURE() << v;
    // Near the top of the axis the bell is corrected; there the corrections reach the lookups.
    FilterDesignLookup l;
    l.tableMatching = 1;
    l.appliedFrequency = 20000.0f;
    l.appliedQ = 0.05f;
    l.appliedGain = 30.0f;
    l.lookupBell(14);
    EXPECT_GT(l.correctionLength, 0);
    EXPECT_EQ(l.sincLength, 201);
}

// Shelf set A's fixed columns at Q 0.7 through the lookup: at 3 kHz the high shelf's gain follows
// the axis, at 20 kHz it is compressed to +-16.1 dB with a stored frequency below the band's top;
// the low shelf keeps its own gain.
TEST(MatchedGrids, ShelfSetAColumnsReachTheLookup)
{
    struct Case
    {
        float f, g, main;
    };
    const Case cases[] = {{3000.0f, 4.0f, 4.0f},    {3000.0f, -30.0f, -29.8f},
                          {3000.0f, 30.0f, 29.8f},  {3000.0f, -2.0f, -2.0f},
                          {20000.0f, 30.0f, 16.1f}, {20000.0f, -30.0f, -16.1f},
                          {20000.0f, 2.0f, 1.1f},   {20000.0f, -40.0f, -16.1f}};
    for (const Case& c : cases)
    {
        FilterDesignLookup l;
        l.tableMatching = 1;
        l.appliedFrequency = c.f;
        l.appliedQ = 0.7f;
        l.appliedGain = c.g;
        l.lookupShelf(10);
        EXPECT_EQ(l.main.gain, c.main) << c.f << " Hz, " << c.g << " dB";
        EXPECT_EQ(l.correctionLength, 0);
        if (c.f == 20000.0f)
        {
            EXPECT_GT(l.main.frequency, 0.0f);
            EXPECT_LE(l.main.frequency, matchedgrids::kShelfAMaxFrequency);
        }
        l.appliedGain = -c.g;
        l.lookupShelf(11);
        EXPECT_EQ(l.main.gain, -c.g) << c.f << " Hz, low shelf " << -c.g << " dB";
    }
}

// Every grid point of shelf set A (types 10 and 11) and of the bell grid (types 14 and 19, the
// doubled bell where its sections' gains lie on the axis), with the axes' end points, designed
// at three rates and compared with the analog prototypes from 20 Hz to 20 kHz: the whole grid
// within the generator's bound, the lower band within its tighter one.
TEST(MatchedGrids, EveryGridPointFollowsItsPrototypeWithinTheGeneratorsBound)
{
    using namespace matchedgrids;
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        CMatchedFilter m;
        ASSERT_EQ(m.init(rate, kBlock), 0);
        m.setMatchedDesign(1);
        const float r = rate / 44100.0f;
        double worstShelf = 0.0, worstBell = 0.0, lowShelf = 0.0, lowBell = 0.0;
        int32_t bellPointsBeyondTolerance = 0, bellPointsBeyondTarget = 0;
        for (int32_t i = 0; i < kF; ++i)
        {
            const float axis = FilterDesignTables::kShelfAxis[i];
            const float f = axis * r;
            double shelf = 0.0, bell = 0.0;
            for (int32_t k = 0; k < kG; ++k)
            {
                const float g = 2.0f * static_cast<float>(k - 15);
                for (float q : FilterDesignTables::kShelfQAxis)
                    shelf =
                        std::max({shelf, deviation(m, 10, f, q, g), deviation(m, 11, f, q, -g)});
                for (float q : FilterDesignTables::kBellQAxis)
                {
                    double point = deviation(m, 14, f, q, g);
                    if (std::abs(k - 15) <= 7)
                        point = std::max(point, deviation(m, 19, f, 4.0f * q, 2.0f * g));
                    bell = std::max(bell, point);
                    bellPointsBeyondTolerance += point > kToleranceDb;
                    bellPointsBeyondTarget += point > kBellTargetDb;
                }
            }
            worstShelf = std::max(worstShelf, shelf);
            worstBell = std::max(worstBell, bell);
            if (axis <= kShelfSetALowBandTop) lowShelf = std::max(lowShelf, shelf);
            if (axis <= kBellLowBandTop) lowBell = std::max(lowBell, bell);
        }
        EXPECT_LE(worstShelf, shelfSetABoundDb(rate)) << rate;
        EXPECT_LE(worstBell, kBellBoundDb) << rate;
        EXPECT_LE(lowShelf, kShelfSetALowBandBoundDb) << rate;
        EXPECT_LE(lowBell, kBellLowBandBoundDb) << rate;
        EXPECT_LE(bellPointsBeyondTolerance, kBellPointsBeyondTolerance) << rate;
        EXPECT_LE(bellPointsBeyondTarget, kBellPointsBeyondTarget) << rate;
    }
}

// Halfway between the grid's frequency and Q points, at gain points and halfway between them,
// where the lookup interpolates between cells (the generator measures the same points).
TEST(MatchedGrids, PointsBetweenTheGridsPointsFollowTheirPrototypes)
{
    using namespace matchedgrids;
    // deviation() sets the type and the parameters.
    auto m = makeFilter(44100.0f, 14, 1000.0f, 0.0f, 0.7f);
    const float* fa = FilterDesignTables::kShelfAxis;
    auto half = [](const float* axis, int32_t i)
    { return axis[i] + 0.5f * (axis[i + 1] - axis[i]); };
    double shelf = 0.0, bell = 0.0;
    for (int32_t i = 0; i + 1 < kF; ++i)
        for (int32_t k = 0; k < kG; ++k)
            for (float fg : {0.0f, 0.5f})
            {
                if (k == kG - 1 && fg > 0.0f) continue;
                const float f = half(fa, i);
                const float g = 2.0f * (static_cast<float>(k - 15) + fg);
                for (int32_t j = 0; j + 1 < kShelfQ; ++j)
                {
                    const float q = half(FilterDesignTables::kShelfQAxis, j);
                    shelf =
                        std::max({shelf, deviation(*m, 10, f, q, g), deviation(*m, 11, f, q, -g)});
                }
                for (int32_t j = 0; j + 1 < kBellQ; ++j)
                {
                    const float q = half(FilterDesignTables::kBellQAxis, j);
                    bell = std::max(bell, deviation(*m, 14, f, q, g));
                    if (std::fabs(g) <= 14.0f)
                        bell = std::max(bell, deviation(*m, 19, f, 4.0f * q, 2.0f * g));
                }
            }
    EXPECT_LE(shelf, kShelfSetABetweenBoundDb);
    EXPECT_LE(bell, kBellBetweenBoundDb);
}

// Bells above the grid's last frequency (the top rows: one shape per gain whatever the bell's
// frequency and Q), single and doubled, over the grid's Q and gain axes at three rates.
TEST(MatchedGrids, BellsAboveTheGridFollowTheirPrototypesWithinTheTopRowsBound)
{
    using namespace matchedgrids;
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        auto m = makeFilter(rate, 14, 1000.0f, 0.0f, 0.7f);
        const float top = 20000.0f * rate / 44100.0f;
        double single = 0.0, doubled = 0.0;
        for (float f : {top * 1.001f, 0.49f * rate})
            for (float q : FilterDesignTables::kBellQAxis)
                for (int32_t k = 0; k < kG; ++k)
                {
                    const float g = 2.0f * static_cast<float>(k - 15);
                    single = std::max(single, deviation(*m, 14, f, q, g));
                    if (std::abs(k - 15) <= 7)
                        doubled = std::max(doubled, deviation(*m, 19, f, 4.0f * q, 2.0f * g));
                }
        EXPECT_LE(single, kTopRowsSingleBoundDb) << rate;
        EXPECT_LE(doubled, kTopRowsDoubledBoundDb) << rate;
    }
}

// Above the grid a single bell is a correction designed against a bell placed above the band: it
// lifts or cuts the top of the band and leaves the bass where it is, through the running filter.
TEST(MatchedFilter, BellsAboveTheGridLeaveTheBassAlone)
{
    struct Case
    {
        float f, q, g;
    };
    const Case cases[] = {{21000.0f, 1.0f, 5.0f},   {21000.0f, 1.0f, -5.0f},
                          {21500.0f, 0.3f, 12.0f},  {20500.0f, 2.0f, -12.0f},
                          {21000.0f, 7.0f, 30.0f},  {21000.0f, 1.0f, -30.0f},
                          {20100.0f, 0.05f, 14.0f}, {21900.0f, 0.5f, -1.0f}};
    for (const Case& c : cases)
    {
        auto m = makeFilter(44100.0f, 14, c.f, c.g, c.q);
        settle(*m);
        const auto h = impulseResponse(*m, 100);
        for (double f : {20.0, 50.0, 100.0, 200.0})
            EXPECT_NEAR(magnitudeDb(h, f, 44100.0), 0.0, 1.1)
                << c.f << " Hz, Q " << c.q << ", " << c.g << " dB: at " << f << " Hz";
        // The top of the band moves the bell's way.
        EXPECT_GT(magnitudeDb(h, 20000.0, 44100.0) * c.g, 0.0) << c.f << " Hz, " << c.g << " dB";
    }
}

// The same through the audio path: the impulse response of the running filter, axis ends and
// bells above the grid's last frequency (the top rows) included.
TEST(MatchedFilter, DesignTableTypesFollowTheirPrototypesThroughProcessing)
{
    struct Case
    {
        float rate;
        int32_t type;
        float f, q, g;
        double bound;
    };
    using matchedgrids::kBellBoundDb;
    using matchedgrids::kBellLowBandBoundDb;
    using matchedgrids::kShelfSetALowBandBoundDb;
    using matchedgrids::kTopRowsDoubledBoundDb;
    using matchedgrids::kTopRowsSingleBoundDb;
    const Case cases[] = {
        {44100.0f, 10, 1000.0f, 0.7f, 30.0f, kShelfSetALowBandBoundDb},
        {48000.0f, 11, 100.0f, 2.0f, -30.0f, kShelfSetALowBandBoundDb},
        {44100.0f, 11, 17000.0f, 1.4f, 24.0f, matchedgrids::shelfSetABoundDb(44100.0f)},
        {96000.0f, 10, 43537.4f, 0.3f, -12.0f, matchedgrids::shelfSetABoundDb(96000.0f)},
        {44100.0f, 14, 20000.0f, 0.05f, 30.0f, kBellBoundDb},
        {48000.0f, 14, 1088.435f, 7.0f, -30.0f, kBellLowBandBoundDb},
        {96000.0f, 14, 7000.0f, 1.0f, 6.0f, kBellLowBandBoundDb},
        {44100.0f, 14, 5000.0f, 0.7f, -14.0f, kBellLowBandBoundDb},
        {44100.0f, 19, 19000.0f, 2.0f, 24.0f, kBellBoundDb},
        {48000.0f, 19, 500.0f, 0.2f, -30.0f, kBellLowBandBoundDb},
        {44100.0f, 14, 21000.0f, 1.0f, 5.0f, kTopRowsSingleBoundDb},
        {96000.0f, 19, 45000.0f, 2.0f, -10.0f, kTopRowsDoubledBoundDb},
    };
    for (const Case& c : cases)
    {
        auto m = makeFilter(c.rate, c.type, c.f, c.g, c.q);
        settle(*m);
        // Long enough for the slow tail of a broad doubled cut at low frequencies.
        const auto h = impulseResponse(*m, 600);
        for (double f = 20.0; f <= 20000.0; f *= 1.05)
            ASSERT_NEAR(magnitudeDb(h, f, c.rate),
                        matchedgrids::prototypeDb(c.type, f, c.f, c.q, c.g), c.bound)
                << c.rate << " Hz rate, type " << c.type << " at " << c.f << " Hz, Q " << c.q
                << ", " << c.g << " dB: at " << f << " Hz";
    }
}

TEST(MatchedFilter, ZeroGainShelfPassesTheSignal)
{
    for (int32_t type : {12, 13})
    {
        auto m = makeFilter(44100.0f, type, 9000.0f, 0.0f, 0.7f);
        settle(*m);
        const auto h = impulseResponse(*m, 20);
        for (double f : {30.0, 1000.0, 9000.0, 19000.0})
            EXPECT_NEAR(magnitudeDb(h, f, 44100.0), 0.0, 0.05);
    }
}

TEST(MatchedFilter, CorrectionReachesTheAudioAfterThreeCallsAndWaitsForTheCrossfade)
{
    auto m = makeFilter(44100.0f, 12, 10000.0f, 6.0f, 0.7f);
    std::vector<float> x(kBlock, 0.0f);
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 2); // section design and sinc
    EXPECT_EQ(m->committedCorrectionLength(), 0);
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 6); // impulse response and reference; no crossfade running
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 11); // window, taps, commit
    const int32_t length = m->committedCorrectionLength();
    EXPECT_GT(length, 0);
    EXPECT_LT(m->crossfadeWeight(), 0.99f);

    // A change while the new taps fade in: the design restarts, and the commit waits until the
    // crossfade weight has passed 0.99.
    m->setParameters(10000.0f, 8.0f, 0.7f);
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 2);
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 4);
    int calls = 0;
    while (m->designState() != 11 && calls < 100)
    {
        const float before = m->crossfadeWeight();
        const int32_t state = m->designState();
        m->process(x.data(), x.data(), kBlock);
        ++calls;
        if (state == 4 && m->designState() == 6)
        {
            EXPECT_GT(m->crossfadeWeight(), 0.99f);
        }
        if (m->designState() == 11)
        {
            EXPECT_GT(before, 0.99f);
        }
    }
    EXPECT_EQ(m->designState(), 11);
    EXPECT_GT(calls, 3); // about 400 samples of crossfade at 2 ms
}

TEST(MatchedFilter, SplittingAtTheRingEdgeAndInPlaceGiveTheSameResult)
{
    // A small block length makes the ring edge come every few calls; a large one almost never.
    auto edge = makeFilter(44100.0f, 12, 12000.0f, 9.0f, 1.0f, kBlock);
    auto wide = makeFilter(44100.0f, 12, 12000.0f, 9.0f, 1.0f, 4096);
    auto separate = makeFilter(44100.0f, 12, 12000.0f, 9.0f, 1.0f, kBlock);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> in(kBlock), a(kBlock), b(kBlock), c(kBlock);
    for (int call = 0; call < 200; ++call)
    {
        for (int k = 0; k < kBlock; ++k) in[k] = noise(rng);
        a = in;
        edge->process(a.data(), a.data(), kBlock); // in place
        wide->process(in.data(), b.data(), kBlock);
        separate->process(in.data(), c.data(), kBlock);
        for (int k = 0; k < kBlock; ++k)
        {
            ASSERT_EQ(a[k], c[k]) << "in place, call " << call;
            // During glides the settle test runs once per part; once settled the parts agree.
            if (call >= 40)
            {
                ASSERT_EQ(a[k], b[k]) << "ring edge, call " << call;
            }
        }
    }
}

TEST(MatchedFilter, ProcessAllocatesNothingDuringARedesign)
{
    auto m = makeFilter(44100.0f, 12, 10000.0f, 6.0f, 0.7f);
    std::vector<float> x(kBlock, 0.1f);
    m->process(x.data(), x.data(), kBlock);
    AllocationCounter count;
    for (int call = 0; call < 30; ++call)
    {
        if (call % 7 == 0) m->setParameters(10000.0f + 300.0f * call, 6.0f, 0.7f);
        m->process(x.data(), x.data(), kBlock);
    }
    EXPECT_EQ(count.allocations(), 0);
}

TEST(MatchedFilter, ZeroAndNotANumberParametersNeverReachTheState)
{
    const float nan = std::nanf("");
    struct Params
    {
        float f, g, q;
    };
    const Params params[] = {
        {0.0f, 6.0f, 0.0f}, {1e9f, 500.0f, 1e6f}, {100.0f, -500.0f, 0.3f}, {30000.0f, 12.0f, 2.0f}};
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(kBlock);
    for (float rate : {22050.0f, 44100.0f, 96000.0f})
        for (int32_t type = 2; type <= 20; ++type)
            for (const Params& p : params)
            {
                auto m = makeFilter(rate, type, p.f, p.g, p.q);
                for (int call = 0; call < 30; ++call)
                {
                    if (call == 10) m->setParameters(nan, nan, nan);
                    for (float& v : x) v = noise(rng);
                    m->process(x.data(), x.data(), kBlock);
                    ASSERT_TRUE(offline::allFinite(x)) << rate << " type " << type << " f " << p.f;
                }
                // Not-a-number requests are not taken over, so nothing redesigns every call.
                EXPECT_EQ(m->designState(), 11) << type;
            }
}

TEST(MatchedFilter, CorrectionLengthsBeyondTheBuffersAreCut)
{
    // A grid that asks for 59 taps (as long as the longest bell cells can) everywhere.
    auto data = std::make_unique<ShelfGridData>();
    for (int c = 0; c < FilterDesignTables::kShelfCells; ++c)
    {
        data->correctionLength[c] = 59;
        data->sincCentre[c] = 0.5f;
        data->sincIndex[c] = 19; // 1801 points: more than the reference holds
        data->windowFlat[c] = 0.3f;
        data->kind[c] = 6;
        data->frequency[c] = data->q[c] = data->gain[c] = 0.0f;
    }
    const DesignGrid grid{
        data->correctionLength, data->sincCentre, data->sincIndex, data->windowFlat, data->kind,
        data->frequency,        data->q,          data->q,         data->gain,       nullptr};
    auto m = makeFilter(44100.0f, 12, 5000.0f, 6.0f, 0.7f);
    m->lookup().shelfSetBGrid = &grid;
    std::vector<float> x(kBlock, 0.2f);
    for (int call = 0; call < 10; ++call) m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->committedCorrectionLength(), CMatchedFilter::kMaxCorrectionLength);
    EXPECT_TRUE(offline::allFinite(x));
}

// The stored bell grid's cells that ask for more taps than the buffers hold, through the
// filter that reads them: single and doubled bells on those grid points run the longest
// correction the buffers hold and stay finite.
TEST(MatchedFilter, StoredBellCellsBeyondTheBuffersRunTheLongestCorrection)
{
    using namespace matchedgrids;
    int32_t long_ = 0;
    for (int32_t c = 0; c < kBellCells; ++c)
    {
        if (kBellGrid.correctionLength[c] <= CMatchedFilter::kMaxCorrectionLength) continue;
        ++long_;
        const int32_t i = c / (kBellQ * kG), j = (c / kG) % kBellQ, k = c % kG;
        const float f = FilterDesignTables::kShelfAxis[i];
        const float q = FilterDesignTables::kBellQAxis[j];
        const float g = 2.0f * static_cast<float>(k - 15);
        for (int32_t type : {14, 19})
        {
            auto m =
                makeFilter(44100.0f, type, f, type == 19 ? 2.0f * g : g, type == 19 ? 4.0f * q : q);
            std::vector<float> x(kBlock, 0.2f);
            for (int call = 0; call < 10; ++call) m->process(x.data(), x.data(), kBlock);
            EXPECT_EQ(m->committedCorrectionLength(), CMatchedFilter::kMaxCorrectionLength)
                << "type " << type << " at " << f << " Hz, Q " << q << ", " << g << " dB";
            EXPECT_TRUE(offline::allFinite(x));
        }
    }
    EXPECT_EQ(long_, kBellLengthsOverBuffers);
}

TEST(MatchedFilter, BellAtZeroDecibelsCopiesAndMainStageStopsWhenDisabled)
{
    auto bell = makeFilter(44100.0f, 14, 1000.0f, 0.0f, 1.0f);
    std::vector<float> in(kBlock), out(kBlock, 9.0f);
    for (int k = 0; k < kBlock; ++k) in[k] = 0.01f * k;
    bell->process(in.data(), out.data(), kBlock); // the first call takes the type over
    bell->process(in.data(), out.data(), kBlock);
    EXPECT_EQ(out, in);

    // The 7 kHz, +2 dB shelf is made by the correction alone: the main stage glides to a
    // pass-through and stops.
    auto shelf = makeFilter(44100.0f, 12, 7000.0f, 2.0f, 0.7f);
    std::vector<float> x(kBlock, 0.0f);
    for (int call = 0; call < 20; ++call) shelf->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(shelf->committedSectionEnable(), 0);
    EXPECT_EQ(shelf->mainStageRunning(), 0);
    EXPECT_EQ(shelf->main1().running.b0, 1.0);
}

TEST(MatchedFilter, WithoutTableMatchingThePlainDesignRunsAndResetSnaps)
{
    auto m = makeFilter(44100.0f, 12, 10000.0f, 6.0f, 0.7f);
    m->setTableMatching(0);
    std::vector<float> x(kBlock, 0.5f);
    m->process(x.data(), x.data(), kBlock);
    EXPECT_EQ(m->designState(), 11); // no correction: committed in the first call
    EXPECT_EQ(m->committedCorrectionLength(), 0);
    EXPECT_EQ(m->crossfadeWeight(), 1.0f);
    EXPECT_EQ(m->lookup().main.kind, 6);
    EXPECT_EQ(m->lookup().main.frequency, 10000.0f);
    // The plain kind-6 section at the applied values, gliding towards it; reset snaps it.
    CMatchedFilter::Section plain;
    m->designSection(10000.0f, 0.7f, 0.7f, 6.0f, 6, plain);
    EXPECT_DOUBLE_EQ(m->main1().target.b0, plain.b0);
    EXPECT_NE(m->main1().running.b0, plain.b0);
    m->reset();
    EXPECT_DOUBLE_EQ(m->main1().running.b0, plain.b0);
    EXPECT_EQ(m->main1().y1, 0.0);
}

// The stages' denormal guard compares a part's first output sample signed: every part that
// starts below 1e-20 (a negative sample of any size included) counts, and from the 21st such
// part in a row the part's samples of magnitude below 1e-37 become 0; blocks that start at
// 1e-20 or above keep them.
TEST(MatchedFilter, DenormalGuardCountsEveryBlockThatStartsBelowItsThreshold)
{
    for (const float first : {-0.5f, -1e-30f, 0.5f})
    {
        SCOPED_TRACE(first);
        // A 0 dB shelf without table matching: the main stage runs a pass-through section.
        auto m = makeFilter(44100.0f, 12, 10000.0f, 0.0f, 0.7f);
        m->setTableMatching(0);
        std::vector<float> in(kBlock, 5e-38f), out(kBlock);
        in[0] = first;
        for (int block = 1; block <= 30; ++block)
        {
            m->process(in.data(), out.data(), kBlock);
            // A call runs one or two parts (split at its history ring's edge), each counted.
            if (block > 10 && block < 30) continue;
            const bool flushed = first < 1e-20f && block == 30;
            EXPECT_EQ(out[0], first) << block;
            for (int k = 1; k < kBlock; ++k)
                ASSERT_EQ(out[k], flushed ? 0.0f : 5e-38f) << block << " " << k;
        }
    }
}
} // namespace
