/*
 * Drives MixerTrajectory one block at a time through update with an array of per-voice states.
 * Points are set up first with setPoint, the motion with setType and the amount and speed with
 * setRandom, and positions are read back afterwards. The tests cover the random walk, the circle
 * and the chaotic bounce moving point 0, and drawn paths that step a voice's point once per note.
 * They also cover clamping of bad arguments, the engine's setters and voice wiring, and a second
 * thread that must read x and y from the same block. Path stores each index in its own x, so a
 * point's position shows which path sample was read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "dsp/engine/CMoteurSynthese.h"
#include "dsp/engine/MixerTrajectory.h"
#include "support/EngineRig.h"

namespace
{
using Voices = std::vector<MixerTrajectory::VoiceState>;

// Every voice is assigned except that voice 0 can be left unassigned, which is the one voice the
// random walk depends on.
Voices voices(bool voice0Assigned = true)
{
    Voices v(MixerTrajectory::kPoints);
    for (auto& s : v) s.assigned = true;
    v[0].assigned = voice0Assigned;
    return v;
}

// A path whose x value tells the index it was read at.
struct Path
{
    float x[MixerTrajectory::kPathLength];
    float y[MixerTrajectory::kPathLength];
    Path()
    {
        for (int32_t k = 0; k < MixerTrajectory::kPathLength; ++k)
        {
            // Samples sit 0.001 apart, so path index k adds 0.001 x k to x and subtracts it from
            // y. indexAt relies on the point's x being its start plus the path value.
            x[k] = 0.001f * static_cast<float>(k);
            y[k] = -0.001f * static_cast<float>(k);
        }
    }
};

// Index read from a point's x on an indexing path started at startX.
int32_t indexAt(const MixerTrajectory& t, int32_t p, float startX)
{
    // lround absorbs float error: 0.25 + 0.007 may read 0.25699998, which times 1000 is 6.99998;
    // lround gives 7 where truncation would give 6.
    return static_cast<int32_t>(std::lround((t.x(p) - startX) * 1000.0f));
}

TEST(MixerTrajectory, StartsStillAtTheCentre)
{
    MixerTrajectory t;
    auto v = voices();
    // No type is set, so 100 updates leave every point at 0.5.
    for (int32_t i = 0; i < 100; ++i) t.update(v.data());
    for (int32_t p = 0; p < MixerTrajectory::kPoints; ++p)
    {
        EXPECT_EQ(t.x(p), 0.5f);
        EXPECT_EQ(t.y(p), 0.5f);
    }
    // Indices past the points, 16 and -1, read as 0.
    EXPECT_EQ(t.x(16), 0.0f);
    EXPECT_EQ(t.y(-1), 0.0f);
}

TEST(MixerTrajectory, RandomWalkStaysInsideItsBoundsAndNeedsVoiceZero)
{
    struct Case
    {
        float amount, startX, startY;
        float loX, hiX, loY, hiY;
    };
    // Bounds are start +- 0.75 x amount, clipped to 0.01..0.99. With amount 1 and x starting at
    // 0.2, 0.2 - 0.75 clips to 0.01 and 0.2 + 0.75 gives 0.95. With y starting at 0.9, the range
    // is 0.15..0.99.
    const Case cases[] = {
        {0.0f, 0.3f, 0.7f, 0.3f, 0.3f, 0.7f, 0.7f},     // the bounds collapse to the start
        {0.4f, 0.5f, 0.5f, 0.2f, 0.8f, 0.2f, 0.8f},     // start +- 0.75 x amount
        {1.0f, 0.2f, 0.9f, 0.01f, 0.95f, 0.15f, 0.99f}, // clipped to 0.01..0.99
    };
    for (const Case& c : cases)
    {
        MixerTrajectory t;
        t.setPoint(0, 0, c.startX, c.startY, nullptr, nullptr);
        t.setType(MixerTrajectory::kRandomWalk, 0);
        t.setRandom(c.amount, 1.0f);
        auto idle = voices(false);
        // With voice 0 unassigned, 100 blocks must leave point 0 exactly at its start.
        for (int32_t i = 0; i < 100; ++i) t.update(idle.data());
        EXPECT_EQ(t.x(0), c.startX) << "voice 0 not assigned: the point keeps its place";
        auto v = voices();
        float minX = 1, maxX = 0, minY = 1, maxY = 0;
        // 20000 blocks let the walk reach near its bounds; the checks allow 1e-6 of float slack.
        for (int32_t i = 0; i < 20000; ++i)
        {
            t.update(v.data());
            minX = std::min(minX, t.x(0));
            maxX = std::max(maxX, t.x(0));
            minY = std::min(minY, t.y(0));
            maxY = std::max(maxY, t.y(0));
        }
        EXPECT_GE(minX, c.loX - 1e-6f) << c.amount;
        EXPECT_LE(maxX, c.hiX + 1e-6f) << c.amount;
        EXPECT_GE(minY, c.loY - 1e-6f) << c.amount;
        EXPECT_LE(maxY, c.hiY + 1e-6f) << c.amount;
        if (c.amount > 0.0f)
        {
            EXPECT_GT(maxX - minX, 0.05f) << "it wanders";
            EXPECT_GT(maxY - minY, 0.05f);
        }
        // The walk moves point 0 only; every other point stays at 0.5.
        for (int32_t p = 1; p < MixerTrajectory::kPoints; ++p) EXPECT_EQ(t.x(p), 0.5f) << p;
    }
}

TEST(MixerTrajectory, CircleAdvancesItsPhaseEveryBlock)
{
    MixerTrajectory t;
    t.setPoint(0, 0, 0.4f, 0.6f, nullptr, nullptr);
    t.setType(MixerTrajectory::kCircle, 0);
    t.setRandom(0.5f, 0.0f); // radius 0.25; speed 0 steps the phase by 0.001 / 200 x 0.25
    auto v = voices();
    // Amount 0.5 at speed 0 gives a phase step of 1.25e-6 turns per block. The angle is 2 pi x
    // phase, and offsetX reports the phase, so after 1000 blocks it reads 1.25e-3.
    const double step = 0.001 / 200.0 * 0.25;
    for (int32_t n = 1; n <= 1000; ++n)
    {
        t.update(v.data());
        // The point is drawn at the phase before the step.
        const double angle = 2.0 * 3.141592653589793 * step * (n - 1);
        ASSERT_NEAR(t.x(0), 0.4 + std::cos(angle) * 0.25, 1e-5) << n;
        ASSERT_NEAR(t.y(0), 0.6 + std::sin(angle) * 0.25, 1e-5) << n;
    }
    EXPECT_NEAR(t.offsetX(0), 1000 * step, 1e-7);
    // At full speed a turn takes 1600 blocks; the phase stays within one turn.
    t.setRandom(0.5f, 1.0f);
    for (int32_t n = 0; n < 5000; ++n)
    {
        t.update(v.data());
        ASSERT_GE(t.offsetX(0), 0.0f);
        ASSERT_LT(t.offsetX(0), 1.0f);
    }
    const float radius = std::hypot(t.x(0) - 0.4f, t.y(0) - 0.6f);
    EXPECT_NEAR(radius, 0.25f, 1e-5);
}

TEST(MixerTrajectory, ChaoticBounceStaysNearItsStart)
{
    // The point never leaves 0.5 by more than the amount, so amount 0 pins it. Each value must
    // also stay finite.
    for (const float amount : {0.0f, 0.2f, 1.0f})
    {
        MixerTrajectory t;
        t.setPoint(0, 0, 0.5f, 0.5f, nullptr, nullptr);
        t.setType(MixerTrajectory::kChaoticBounce, 0);
        t.setRandom(amount, 1.0f);
        auto v = voices();
        float spread = 0.0f;
        for (int32_t i = 0; i < 20000; ++i)
        {
            t.update(v.data());
            ASSERT_TRUE(std::isfinite(t.x(0)) && std::isfinite(t.y(0)));
            ASSERT_LE(std::fabs(t.x(0) - 0.5f), amount + 1e-6f) << amount;
            ASSERT_LE(std::fabs(t.y(0) - 0.5f), amount + 1e-6f) << amount;
            spread = std::max(spread, std::fabs(t.x(0) - 0.5f));
        }
        if (amount > 0.0f)
        {
            EXPECT_GT(spread, 0.0f);
        }
    }
}

// Each case lists the index read after each block, starting with the triggered block. At speed 1
// forward, index 1 first shows on the eighth block. A reversed path of 128 starts at index 126,
// and length 2 stops at index 1.
TEST(MixerTrajectory, DrawnPathPlaysOncePerNoteOfItsVoice)
{
    const Path path;
    struct Case
    {
        const char* name;
        int32_t length;
        int32_t reverse;
        float speed;
        std::vector<int32_t> indices; // index after each block of the note
    };
    // Speed 1 moves 0.125 of an index per block, speed 0 0.000125.
    const Case cases[] = {
        {"LengthOne", 1, 0, 1.0f, {0, 0, 0, 0}},
        {"Forward", 4, 0, 1.0f, {0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"ForwardStopsAtTheEnd", 2, 0, 1.0f, {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"Reverse", 128, 1, 1.0f, {126, 126, 126, 126, 126, 126, 126, 126, 125}},
    };
    for (const Case& c : cases)
    {
        MixerTrajectory t;
        t.setPoint(3, c.length, 0.25f, 0.75f, path.x, path.y);
        t.setType(MixerTrajectory::kDrawnPath, c.reverse);
        t.setRandom(0.0f, c.speed);
        auto v = voices();
        v[3].triggered = true;
        v[3].sounding = true;
        t.update(v.data());
        // Only the first block of the note carries the trigger; later blocks keep sounding without
        // it.
        v[3].triggered = false;
        EXPECT_EQ(indexAt(t, 3, 0.25f), c.indices[0]) << c.name;
        for (size_t b = 1; b < c.indices.size(); ++b)
        {
            t.update(v.data());
            EXPECT_EQ(indexAt(t, 3, 0.25f), c.indices[b]) << c.name << " block " << b;
        }
        // y mirrors x: index k is read as 0.75 - 0.001 x k.
        EXPECT_NEAR(t.y(3), 0.75f - 0.001f * c.indices.back(), 1e-6) << c.name;
        // The voice ends: the point goes back to its start once, then stays there.
        v[3].sounding = false;
        t.update(v.data());
        EXPECT_EQ(t.x(3), 0.25f) << c.name;
        EXPECT_EQ(t.y(3), 0.75f) << c.name;
        // Only point 3 is driven; the other points keep 0.5.
        for (int32_t p = 0; p < MixerTrajectory::kPoints; ++p)
        {
            if (p == 3) continue;
            EXPECT_EQ(t.x(p), 0.5f) << c.name << " point " << p;
        }
    }
}

TEST(MixerTrajectory, ReversePathWalksDownToZeroAndStaysThere)
{
    const Path path;
    MixerTrajectory t;
    t.setPoint(5, 128, 0.0f, 0.0f, path.x, path.y);
    t.setType(MixerTrajectory::kDrawnPath, 1);
    t.setRandom(0.0f, 1.0f);
    auto v = voices();
    v[5].triggered = v[5].sounding = true;
    t.update(v.data());
    v[5].triggered = false;
    int32_t previous = indexAt(t, 5, 0.0f);
    EXPECT_EQ(previous, 126);
    // About 126 indices x 8 blocks, roughly 1008 blocks, reach index 0, so 1100 blocks are enough.
    // The index must never rise or drop below 0 on the way.
    for (int32_t b = 0; b < 1100; ++b)
    {
        t.update(v.data());
        const int32_t now = indexAt(t, 5, 0.0f);
        ASSERT_LE(now, previous);
        ASSERT_GE(now, 0);
        previous = now;
    }
    EXPECT_EQ(previous, 0);
    // A new note starts over from the end.
    v[5].triggered = true;
    t.update(v.data());
    EXPECT_EQ(indexAt(t, 5, 0.0f), 126);
}

TEST(MixerTrajectory, PointsTakeUnsafeValuesSafely)
{
    const Path path;
    MixerTrajectory t;
    // A length of 500 is clamped to kPathLength, and -4 becomes 0.
    t.setPoint(2, 500, 0.3f, 0.4f, path.x, path.y);
    EXPECT_EQ(t.pathLength(2), MixerTrajectory::kPathLength);
    t.setPoint(2, -4, std::nanf(""), INFINITY, nullptr, nullptr);
    EXPECT_EQ(t.pathLength(2), 0);
    t.setType(MixerTrajectory::kDrawnPath, 0);
    // NaN and infinite starts leave the previous start of 0.3 and 0.4 in place.
    EXPECT_EQ(t.x(2), 0.3f) << "a start that is not a number keeps the last one";
    EXPECT_EQ(t.y(2), 0.4f);
    // Point 99 is out of range and must change nothing.
    t.setPoint(99, 3, 0.1f, 0.1f, path.x, path.y);
    // A NaN amount becomes 0 and a speed of 7 is held at 1.
    t.setRandom(std::nanf(""), 7.0f);
    EXPECT_EQ(t.amount(), 0.0f);
    EXPECT_EQ(t.speed(), 1.0f);

    // A path shortened while it plays is never read beyond its end.
    t.setPoint(2, 128, 0.0f, 0.0f, path.x, path.y);
    auto v = voices();
    v[2].triggered = v[2].sounding = true;
    t.update(v.data());
    v[2].triggered = false;
    for (int32_t b = 0; b < 800; ++b) t.update(v.data());
    // After 800 blocks at 8 blocks an index, the index is near 100, well past 90.
    EXPECT_GT(indexAt(t, 2, 0.0f), 90);
    t.setPoint(2, 10, 0.0f, 0.0f, path.x, path.y);
    t.update(v.data());
    // Shortening the path to 10 pulls the playing index to 9, the new last sample, whether it
    // plays forward or reversed.
    EXPECT_EQ(indexAt(t, 2, 0.0f), 9);
    t.setType(MixerTrajectory::kDrawnPath, 1);
    t.setPoint(2, 128, 0.0f, 0.0f, path.x, path.y);
    v[2].triggered = true;
    t.update(v.data());
    v[2].triggered = false;
    EXPECT_EQ(indexAt(t, 2, 0.0f), 126);
    t.setPoint(2, 10, 0.0f, 0.0f, path.x, path.y);
    t.update(v.data());
    EXPECT_EQ(indexAt(t, 2, 0.0f), 9);
}

// ---------------------------------------------------------------------------------------------
// Through the engine

TEST(MixerTrajectory, EngineSetterSelectsCircleChaosOrElseTheWalk)
{
    EngineRig rig(44100.0f, false);
    CMoteurSynthese& e = *rig.engine;
    // Pairs of (given, kept): types 2 and 3 are kept, and 0, 4, 7 and -1 all become type 1. The
    // reverse flag follows the second argument, which is true only for 3.
    const std::pair<int32_t, int32_t> types[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3},
                                                 {4, 1}, {7, 1}, {-1, 1}};
    for (const auto& [given, kept] : types)
    {
        e.setMixerTrajectoryType(given, given == 3);
        EXPECT_EQ(e.mixerTrajectory().type(), kept) << given;
        EXPECT_EQ(e.mixerTrajectory().reverse(), given == 3 ? 1 : 0) << given;
    }
    // A type change restarts every point at its start position.
    const Path path;
    e.setMixerPoint(0, 4, 0.2f, 0.8f, path.x, path.y);
    e.setMixerPoint(9, 4, 0.6f, 0.1f, path.x, path.y);
    e.setMixerRandom(0.5f, 1.0f);
    // Setting a type puts every point back at its start, shown on points 0 and 9.
    e.setMixerTrajectoryType(2, 0);
    EXPECT_EQ(e.getMixerPointX(0), 0.2f);
    EXPECT_EQ(e.getMixerPointY(9), 0.1f);
    rig.render(0.5);
    // Half a second of rendering turns point 0's circle, while point 9 stays put.
    EXPECT_NE(e.getMixerPointX(0), 0.2f) << "voice 0 is assigned: the circle turns";
    EXPECT_EQ(e.getMixerPointX(9), 0.6f) << "the circle moves point 0 only";
    e.setMixerTrajectoryType(2, 0);
    EXPECT_EQ(e.getMixerPointX(0), 0.2f);
}

// The engine tells the drawn paths which voices start and sound: a note moves its voice's point
// along the path; when the voice has died away the point returns to its start.
TEST(MixerTrajectory, EngineDrivesDrawnPathsFromTheVoices)
{
    EngineRig rig;
    CMoteurSynthese& e = *rig.engine;
    const Path path;
    // All points start at the same place, so the one that moved identifies the voice playing key
    // 60.
    for (int32_t p = 0; p < 16; ++p) e.setMixerPoint(p, 128, 0.1f, 0.2f, path.x, path.y);
    e.mixerTrajectory().setType(MixerTrajectory::kDrawnPath, 0);
    e.setMixerRandom(0.0f, 1.0f);
    rig.noteOn(60);
    rig.render(0.2);
    int32_t moved = -1;
    for (int32_t p = 0; p < 16; ++p)
        if (e.getMixerPointX(p) != 0.1f) moved = p;
    ASSERT_GE(moved, 0);
    EXPECT_EQ(e.keyboard().section(0).voiceKey(moved), 60);
    // After 0.2 s the point has passed index 20.
    EXPECT_GT(indexAt(e.mixerTrajectory(), moved, 0.1f), 20);
    for (int32_t p = 0; p < 16; ++p)
    {
        if (p == moved) continue;
        EXPECT_EQ(e.getMixerPointX(p), 0.1f) << p;
    }
    rig.noteOff(60);
    rig.render(0.5);
    // After the note-off and 0.5 s of rendering, the point is back at its start.
    EXPECT_EQ(e.getMixerPointX(moved), 0.1f);
    EXPECT_EQ(e.getMixerPointY(moved), 0.2f);
}

// A reader on another thread (the editor's pad) sees whole points only: on a circle every point
// it reads lies on the circle, which an x of one block paired with a y of another would not.
TEST(MixerTrajectory, ReadersOnOtherThreadsNeverSeeAHalfUpdatedPoint)
{
    MixerTrajectory t;
    t.setPoint(0, 0, 0.5f, 0.5f, nullptr, nullptr);
    t.setRandom(1.0f, 1.0f);
    t.setType(MixerTrajectory::kCircle, 0);
    const Voices v = voices();
    // One update before the thread starts puts point 0 on the circle, so the reader's first read
    // is already valid.
    t.update(v.data());
    std::atomic<bool> done{false};
    std::atomic<int64_t> off{0};
    std::atomic<int64_t> reads{0};
    std::thread reader(
        [&]
        {
            while (!done.load(std::memory_order_relaxed))
            {
                // position(0) returns x and y together. Its radius must stay within 2e-6 of 0.5,
                // which a mix of two blocks' x and y would break.
                const MixerTrajectory::Position p = t.position(0);
                const double r = std::hypot(p.x - 0.5, p.y - 0.5);
                if (std::fabs(r - 0.5) > 2e-6) off.fetch_add(1);
                reads.fetch_add(1);
            }
        });
    // The writer runs at least 400000 blocks and keeps going until the reader has made 1000 reads,
    // so the check never passes on too few samples.
    for (int32_t block = 0; block < 400000 || reads.load() < 1000; ++block) t.update(v.data());
    done = true;
    reader.join();
    EXPECT_EQ(off.load(), 0) << "of " << reads.load() << " reads";
}
} // namespace
