// Tests of the measure that tells a render far ahead of the wall clock from one an audio device
// paces: blocks fed with the times a host would give them.
#include "synth/RenderPace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// A host's blocks: `frames` each, the wall clock advancing `wallMs` between two of them (a list
// that repeats), starting at `startUs`.
struct Render
{
    int32_t frames;
    std::vector<double> wallMs;
    int blocks;
};

// Feeds the blocks and answers what the measure said after each.
std::vector<bool> feed(RenderPace& pace, const Render& r, int64_t& frames, int64_t& wallUs)
{
    std::vector<bool> said;
    for (int b = 0; b < r.blocks; ++b)
    {
        said.push_back(pace.blockBegins(frames, wallUs, kRate));
        frames += r.frames;
        wallUs += static_cast<int64_t>(r.wallMs[static_cast<size_t>(b) % r.wallMs.size()] * 1000);
    }
    return said;
}

int firstTrue(const std::vector<bool>& said)
{
    for (size_t i = 0; i < said.size(); ++i)
        if (said[i]) return static_cast<int>(i);
    return -1;
}
} // namespace

TEST(RenderPace, AheadOfTheClockOnlyWhenTheRenderClearlyOutrunsIt)
{
    struct Case
    {
        const char* name;
        Render render;
        bool outruns;
        int judgedFrom; // the first block judged: from it on, at every block
    };
    const double block512 = 512 / kRate * 1000.0; // 10.67 ms
    const double block4096 = 4096 / kRate * 1000.0;
    const double block8192 = 8192 / kRate * 1000.0;
    std::vector<double> aheadThenPaced(94, 0.05);
    aheadThenPaced.resize(194, block512);
    const Case cases[] = {
        {"paced, 512 frames", {512, {block512}, 400}, false, 0},
        {"paced with jitter, 64 frames", {64, {0.1, 2.5, 1.4, 1.33}, 4000}, false, 0},
        {"paced, 8192 frames, two at a time", {8192, {0.2, 2 * block8192}, 60}, false, 0},
        {"catching up after a hiccup, half as fast again", {512, {block512 / 1.5}, 400}, false, 0},
        // A device that asks for three blocks at once as it starts (170 ms queued: ahead for a
        // moment), then one a period.
        {"paced, 4096 frames, three at the start",
         {4096,
          {0.1, 0.1, block4096, block4096, block4096, block4096, block4096, block4096, block4096,
           block4096, block4096, block4096, block4096, block4096},
          14},
         false,
         6},
        // Hosts that queue audio ahead of a device: real time on average, far ahead in bursts.
        {"bursts of four 4096-frame blocks, then a sleep",
         {4096, {0.3, 0.3, 0.3, 4 * block4096 - 0.9}, 80},
         false,
         0},
        {"bursts of eight 2048-frame blocks, then a sleep",
         {2048, {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 8 * 2048 / kRate * 1000.0 - 1.4}, 160},
         false,
         0},
        {"a device primed with four 8192-frame periods",
         {8192,
          {0.1,       0.1,       0.1,       block8192, block8192, block8192, block8192, block8192,
           block8192, block8192, block8192, block8192, block8192, block8192, block8192, block8192,
           block8192, block8192, block8192, block8192, block8192, block8192},
          22},
         false,
         0},
        {"a second rendered ahead as playback starts, then paced",
         {512, aheadThenPaced, 194},
         false,
         0},
        {"8192-frame periods in 512-frame blocks, woken 12 ms late",
         {512,
          {0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05,
           8192 / kRate * 1000.0 + 12.0 - 0.75},
          320},
         false,
         0},
        {"unthrottled, 512 frames", {512, {0.4}, 400}, true, 200},
        {"unthrottled, 8192 frames", {8192, {6.0}, 40}, true, 20},
        {"twice as fast as the clock and more", {512, {block512 / 2.2}, 600}, true, 300},
    };
    for (const Case& c : cases)
    {
        RenderPace pace;
        int64_t frames = 0, wallUs = 5'000'000;
        const std::vector<bool> said = feed(pace, c.render, frames, wallUs);
        for (size_t b = static_cast<size_t>(c.judgedFrom); b < said.size(); ++b)
            ASSERT_EQ(said[b], c.outruns) << c.name << ", block " << b;
    }
}

TEST(RenderPace, TellsAnUnthrottledRenderOnceFurtherAheadThanAnyDeviceQueuesAndStartsAgain)
{
    RenderPace pace;
    int64_t frames = 0, wallUs = 1'000'000;
    // Paced, then as fast as the machine goes (an export at the same process level): told once
    // the audio is further ahead than a device queues, some 1.5 s of it.
    const double block = 512 / kRate * 1000.0;
    EXPECT_EQ(firstTrue(feed(pace, {512, {block}, 200}, frames, wallUs)), -1);
    const int told = firstTrue(feed(pace, {512, {0.3}, 400}, frames, wallUs));
    ASSERT_GE(told, 0);
    EXPECT_GE(told * 512 / kRate, RenderPace::kQueueSeconds);
    EXPECT_LE(told * 512 / kRate, 1.7) << "seconds of unthrottled audio before it is told";
    // A pause of a second, then paced again: at once no longer ahead.
    wallUs += 1'000'000;
    EXPECT_EQ(firstTrue(feed(pace, {512, {block}, 200}, frames, wallUs)), -1);
    // An export far ahead, then the host reactivates the plug-in at once and plays in real time
    // with a device that queues 0.37 s: the restart forgets the export.
    EXPECT_GE(firstTrue(feed(pace, {512, {0.3}, 600}, frames, wallUs)), 0);
    wallUs += 50'000;
    pace.reset();
    const Render primed = {4096, {0.3, 0.3, 0.3, 4 * 4096 / kRate * 1000.0 - 0.9}, 80};
    EXPECT_EQ(firstTrue(feed(pace, primed, frames, wallUs)), -1);
    // A new render whose frames start again.
    frames = 0;
    EXPECT_FALSE(pace.blockBegins(frames, wallUs, kRate));
    EXPECT_FALSE(pace.blockBegins(frames, wallUs, 0.0));
}

// A device whose clock runs fast against the wall clock gains lead on it for as long as it plays;
// after minutes of that, a host that renders again at once the periods its device skipped (a
// burst of a third of a second after a stall) is still paced: the lead counts only what the
// render gained lately.
TEST(RenderPace, ADeviceClockRunningFastNeverMakesAPacedRenderOutrunTheClock)
{
    struct Case
    {
        const char* name;
        int32_t frames;
        double ppm;
        double seconds;
    };
    const Case cases[] = {
        {"64 frames, 500 ppm fast for an hour", 64, 500.0, 3600.0},
        {"512 frames, 1% fast for five minutes", 512, 10'000.0, 300.0},
        {"16 frames, 1% fast for a minute", 16, 10'000.0, 60.0},
    };
    for (const Case& c : cases)
    {
        RenderPace pace;
        int64_t frames = 0, wallUs = 1'000'000;
        const double periodMs = c.frames / kRate * 1000.0 / (1.0 + c.ppm * 1e-6);
        const int blocks = static_cast<int>(c.seconds * kRate / c.frames);
        // Fed in whole microseconds, as the clock reads, without losing the fractions.
        double wall = static_cast<double>(wallUs);
        int outran = 0;
        for (int b = 0; b < blocks; ++b)
        {
            outran += pace.blockBegins(frames, wallUs, kRate) ? 1 : 0;
            frames += c.frames;
            wall += periodMs * 1000.0;
            wallUs = static_cast<int64_t>(wall);
        }
        EXPECT_EQ(outran, 0) << c.name;
        // A stall of 150 ms, then a third of a second rendered at once, then paced again.
        wallUs += 150'000;
        const int catchUp = static_cast<int>(0.33 * kRate / c.frames);
        std::vector<double> wallMs(static_cast<size_t>(catchUp), 0.01);
        wallMs.resize(static_cast<size_t>(catchUp) + 400, periodMs);
        const std::vector<bool> said =
            feed(pace, {c.frames, wallMs, catchUp + 400}, frames, wallUs);
        EXPECT_EQ(firstTrue(said), -1) << c.name << ", catching up a stall";
    }
}
