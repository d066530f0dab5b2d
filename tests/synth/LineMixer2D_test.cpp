#include "support/SynthFakes.h"
#include "synth/CTavorSorrel.h"
#include "synth/LineMixer2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kTol = 1e-6;

void expectPoint(double x, double y, double ex, double ey)
{
    EXPECT_NEAR(x, ex, kTol);
    EXPECT_NEAR(y, ey, kTol);
}

void expectDistances(const LineMixer2D& m, double d1, double d2, double d3)
{
    EXPECT_NEAR(m.distance(0), d1, kTol);
    EXPECT_NEAR(m.distance(1), d2, kTol);
    EXPECT_NEAR(m.distance(2), d3, kTol);
}

TEST(LineMixer2D, TheNineDocumentedCases)
{
    // 1. Initial state.
    LineMixer2D m;
    expectDistances(m, 0.0, 1.0, 1.0);
    // 2. All lines on at the middle.
    m.computeLineDistances(0.5, 0.5);
    expectDistances(m, 0.5, 0.6196568, 0.6196568);
    // 3. Lines 1 and 2 on, line 3 switched off: the middle of arc 0.
    {
        LineMixer2D a;
        a.computeLineDistances(0.5, 0.5);
        const float on[3] = {1.0f, 1.0f, 0.0f};
        LineMixer2D::Stored s{0.5f, 0.5f, {0.3f, 0.3f, 0.3f}};
        a.lineSwitchesChanged(on, s);
        expectPoint(s.x, s.y, 0.8660254, 0.6339746);
        expectDistances(a, 0.5176381, 0.5176381, 1.0);
        EXPECT_EQ(s.mix[0], 0.5f);
        EXPECT_EQ(s.mix[1], 0.0f);
        EXPECT_EQ(s.mix[2], 1.0f);
    }
    // 4 and 5. The middles of arcs 1 and 2.
    struct Arc
    {
        float on[3];
        double x, y;
    };
    for (const Arc& c : {Arc{{0, 1, 1}, 0.5, 0.0}, Arc{{1, 0, 1}, 0.1339746, 0.6339746}})
    {
        LineMixer2D a;
        a.computeLineDistances(0.5, 0.5);
        LineMixer2D::Stored s{0.5f, 0.5f, {0.3f, 0.3f, 0.3f}};
        a.lineSwitchesChanged(c.on, s);
        expectPoint(s.x, s.y, c.x, c.y);
    }
    // 6. All lines off.
    {
        LineMixer2D a;
        const float on[3] = {0, 0, 0};
        LineMixer2D::Stored s{0.2f, 0.7f, {0.1f, 0.2f, 0.9f}};
        a.lineSwitchesChanged(on, s);
        expectPoint(s.x, s.y, 0.5, 0.5);
        expectDistances(a, 0.5, 0.5, 0.5);
        for (float mix : s.mix) EXPECT_EQ(mix, 0.5f);
    }
    // 7. A point dragged to (0, 1) with all lines on lands on line 1's centre.
    {
        float x = 0.0f;
        float y = 1.0f;
        LineMixer2D::constrainMixerPoint(x, y);
        expectPoint(x, y, 0.5, 1.0);
    }
    // 8. Only line 3 on and the pad dragged: back to line 3's centre, its distance follows.
    {
        LineMixer2D a;
        const float on[3] = {0, 0, 1};
        float x = 0.3f;
        float y = 0.4f;
        float mix[3] = {0.2f, 0.2f, 0.2f};
        a.moveMixerPoint(x, y, mix, on);
        expectPoint(x, y, 0.0, 1.0 - std::cos(0.5235987755982988));
        EXPECT_NEAR(a.distance(0), 0.99999, kTol);
        EXPECT_NEAR(a.distance(1), 0.99999, kTol);
        EXPECT_NEAR(a.distance(2), std::hypot(0.3, 0.4 - 0.1339746), 1e-6);
    }
    // 9. The amount of line 2 set to 0.7 with all lines on and MIXER_3_1 at 0.5.
    {
        LineMixer2D a;
        a.computeLineDistances(0.5, 0.5);
        const float on[3] = {1, 1, 1};
        LineMixer2D::Stored s{0.5f, 0.5f, {0.5f, 0.5f, 0.5f}};
        a.lineAmountChanged(1, 0.7f, on, s);
        expectPoint(s.x, s.y, 0.7401924, 0.2839746);
        expectDistances(a, 0.7552382, 0.3, 0.7552382);
    }
}

TEST(LineMixer2D, ArcPositionsInvertThePointsOnTheArcs)
{
    int32_t checked = 0;
    for (double r : {1.0, 0.7, 0.3})
        for (int32_t arc = 0; arc < 3; ++arc)
            for (float t = 0.0f; t <= 1.0f; t += 0.125f)
            {
                LineMixer2D m;
                m.setDistance(arc == 0 ? 2 : arc == 1 ? 0 : 1, r);
                double x = 0.0;
                double y = 0.0;
                m.pointOnMixerArc(arc, t, x, y);
                if (x <= 0.0 || x >= 1.0 || y <= 0.0 || y >= 1.0) continue; // clamped
                const float back = m.arcPositionOfPoint(arc);
                if (back < 0.0f) continue; // on the height of the lower centres
                EXPECT_NEAR(back, t, 1e-5) << "arc " << arc << " r " << r;
                ++checked;
            }
    EXPECT_GT(checked, 60);
}

// The region's steps as the mixer describes them: clamp into the unit square, then, for each
// disc the clamped point lies outside, onto that disc's edge (line 1's fixes y, then line 2's and
// line 3's fix x, the last standing). Nothing more: a point low at a side may stay a little
// outside a disc.
void constrainByTheSteps(double& x, double& y)
{
    const LineMixer2D::Point c1 = LineMixer2D::centre(0);
    const LineMixer2D::Point c2 = LineMixer2D::centre(1);
    const LineMixer2D::Point c3 = LineMixer2D::centre(2);
    x = std::clamp(x, c3.x, c2.x);
    y = std::clamp(y, 0.0, c1.y);
    auto in = [&](const LineMixer2D::Point& c)
    { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= 1.0; };
    const bool in1 = in(c1);
    const bool in2 = in(c2);
    const bool in3 = in(c3);
    if (in1 && in2 && in3) return;
    if (!in1)
    {
        const double m = 1.0 - (x - c1.x) * (x - c1.x);
        y = m > 0.0 ? c1.y - std::sqrt(m) : c1.y;
    }
    if (!in2)
    {
        const double m = 1.0 - (y - c2.y) * (y - c2.y);
        x = m > 0.0 ? c2.x - std::sqrt(m) : c2.x;
    }
    if (!in3)
    {
        const double m = 1.0 - (y - c3.y) * (y - c3.y);
        x = m > 0.0 ? c3.x + std::sqrt(m) : c3.x;
    }
}

// Over a 401 x 401 grid around the region every point lands where the steps put it, including
// the points low at the sides that end a little outside a disc, whose line then reads silent.
TEST(LineMixer2D, AConstrainedPointLandsWhereTheStepsPutIt)
{
    int32_t outside = 0;
    for (int32_t i = 0; i <= 400; ++i)
        for (int32_t j = 0; j <= 400; ++j)
        {
            float x = -0.25f + 1.5f * static_cast<float>(i) / 400.0f;
            float y = -0.25f + 1.5f * static_cast<float>(j) / 400.0f;
            double ex = x;
            double ey = y;
            constrainByTheSteps(ex, ey);
            LineMixer2D::constrainMixerPoint(x, y);
            ASSERT_EQ(x, static_cast<float>(ex)) << i << ", " << j;
            ASSERT_EQ(y, static_cast<float>(ey)) << i << ", " << j;
            LineMixer2D m;
            m.computeLineDistances(x, y);
            for (int32_t k = 0; k < 3; ++k)
            {
                const LineMixer2D::Point c = LineMixer2D::centre(k);
                if (std::hypot(x - c.x, y - c.y) > 1.0 + 1e-6)
                {
                    ++outside;
                    EXPECT_EQ(m.distance(k), 1.0); // amount 0
                }
            }
        }
    EXPECT_GT(outside, 0);

    // A drag low at the right side: (0.994, -0.2) ends outside the disc around line 1's
    // centre, so line 1 is silent.
    float x = 0.994f;
    float y = -0.2f;
    LineMixer2D::constrainMixerPoint(x, y);
    LineMixer2D m;
    m.computeLineDistances(x, y);
    EXPECT_EQ(m.distance(0), 1.0);

    // Values a host or a file may hold stay finite and in the square.
    const float odd[] = {-1e9f, -0.5f, std::nanf(""),
                         1.5f,  1e9f,  std::numeric_limits<float>::infinity()};
    for (float a : odd)
        for (float b : odd)
        {
            float px = a;
            float py = b;
            LineMixer2D::constrainMixerPoint(px, py);
            EXPECT_TRUE(px >= 0.0f && px <= 1.0f && py >= 0.0f && py <= 1.0f) << a << ", " << b;
        }
}

TEST(LineMixer2D, MovingThePointNeverWritesANegativePosition)
{
    for (int32_t state = 0; state < 8; ++state)
        for (float x = 0.0f; x <= 1.0f; x += 0.1f)
            for (float y = 0.0f; y <= 1.0f; y += 0.1f)
            {
                LineMixer2D m;
                const float on[3] = {float(state >> 2 & 1), float(state >> 1 & 1),
                                     float(state & 1)};
                float px = x;
                float py = y;
                float mix[3] = {0.5f, 0.5f, 0.5f};
                m.moveMixerPoint(px, py, mix, on);
                for (float v : mix) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << state;
                for (int32_t k = 0; k < 3; ++k) EXPECT_LE(m.distance(k), 1.0);
                EXPECT_TRUE(std::isfinite(px) && std::isfinite(py));
            }
}

TEST(LineMixer2D, TheSynthObjectMovesThePointWithTheLineSwitches)
{
    TestSynth synth(true);
    synth.initialize(nullptr, nullptr);
    synth.setParameter(229, 1.0f);
    synth.setParameter(230, 1.0f);
    synth.setParameter(231, 0.0f);
    EXPECT_NEAR(synth.getParameter(409), 0.8660254f, 1e-6);
    EXPECT_NEAR(synth.getParameter(410), 0.6339746f, 1e-6);
    EXPECT_NEAR(synth.getParameter(415), 1.0 - 0.5176381, 1e-6);
    EXPECT_NEAR(synth.getParameter(417), 0.0, 1e-6);
    EXPECT_TRUE(synth.isDirty(98));
    EXPECT_TRUE(synth.isDirty(415));
}
// Until the random trajectory first moves, its point 0 and the arc positions it gives read as
// the middle: the pad and the three mix values show (0.5, 0.5) and 0.5.
TEST(LineMixer2D, TheTrajectoryStartsInTheMiddle)
{
    TestSynth synth(false);
    synth.initialize(nullptr, nullptr);
    for (ParamId id : {229, 230, 231}) synth.setParameter(id, 1.0f);
    synth.setParameter(259, 1.0f);
    EXPECT_EQ(synth.getParameter(409), 0.5f);
    EXPECT_EQ(synth.getParameter(410), 0.5f);
    for (ParamId id : {98, 99, 100}) EXPECT_EQ(synth.getParameter(id), 0.5f) << id;
}

TEST(LineMixer2D, TrajectoryPointsFromTheProcessorMoveTheMix)
{
    TestSynth synth(false);
    synth.initialize(nullptr, nullptr);
    for (ParamId id : {229, 230, 231}) synth.setParameter(id, 1.0f);
    synth.setParameter(259, 1.0f); // the random trajectory drives the point
    float x[16] = {};
    float y[16] = {};
    x[0] = 0.0f; // outside the region: kept inside
    y[0] = 0.0f;
    synth.setMixerPoints(x, y);
    const float px = synth.getParameter(409);
    const float py = synth.getParameter(410);
    for (int32_t k = 0; k < 3; ++k)
    {
        const LineMixer2D::Point c = LineMixer2D::centre(k);
        EXPECT_LE(std::hypot(px - c.x, py - c.y), 1.0 + 1e-6);
    }
    EXPECT_TRUE(synth.isDirty(415));
    for (ParamId id : {98, 99, 100})
    {
        const float mix = synth.getParameter(id);
        EXPECT_TRUE(mix >= 0.0f && mix <= 1.0f) << id;
    }
    synth.setMixerPoints(nullptr, y); // ignored
}

// With the random trajectory on, block processing moves the mix as the engine moves the point
// away from the middle where both start.
TEST(LineMixer2D, RandomTrajectoryMovesTheMixWhileBlocksRender)
{
    TestSynth synth(true);
    synth.initialize(nullptr, nullptr);
    for (ParamId id : {229, 230, 231}) synth.setParameter(id, 1.0f);
    synth.setParameter(263, 1.0f); // the walk's amount
    synth.setParameter(264, 1.0f); // and speed
    synth.setParameter(259, 1.0f);
    std::vector<float> left(64), right(64);
    float* out[2] = {left.data(), right.data()};
    const float startX = synth.getParameter(409);
    const float startY = synth.getParameter(410);
    bool moved = false;
    for (int32_t block = 0; block < 2000 && !moved; ++block)
    {
        synth.processBlock(nullptr, out, 64);
        moved = synth.getParameter(409) != startX || synth.getParameter(410) != startY;
    }
    EXPECT_TRUE(moved);
}
} // namespace
