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
        {"unthrottled, 512 frames", {512, {0.4}, 400}, true, 200},
        {"unthrottled, 8192 frames", {8192, {6.0}, 40}, true, 20},
        {"twice as fast as the clock and more", {512, {block512 / 2.2}, 400}, true, 200},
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

TEST(RenderPace, TellsAnUnthrottledRenderWithinAQuarterOfASecondOfAudioAndAPauseStartsAgain)
{
    RenderPace pace;
    int64_t frames = 0, wallUs = 1'000'000;
    // Paced, then as fast as the machine goes (an export at the same process level).
    const double block = 512 / kRate * 1000.0;
    EXPECT_EQ(firstTrue(feed(pace, {512, {block}, 200}, frames, wallUs)), -1);
    const int told = firstTrue(feed(pace, {512, {0.3}, 200}, frames, wallUs));
    ASSERT_GE(told, 0);
    EXPECT_LE(told * 512 / kRate, 0.35) << "seconds of unthrottled audio before it is told";
    // A pause of a second, then paced again: at once no longer ahead.
    wallUs += 1'000'000;
    const std::vector<bool> after = feed(pace, {512, {block}, 200}, frames, wallUs);
    EXPECT_EQ(firstTrue(after), -1);
    // A new render whose frames start again.
    frames = 0;
    EXPECT_FALSE(pace.blockBegins(frames, wallUs, kRate));
    EXPECT_FALSE(pace.blockBegins(frames, wallUs, 0.0));
}
