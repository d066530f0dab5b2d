// The host state block Quillon hands a host, held byte for byte against stored copies: the
// start-up sound and a sound with changed parameters. A change of what the block holds (or of
// its layout) shows here first.
#include "support/ByteFixture.h"
#include "support/vst2/FakeVst2Host.h"

#include "formats/vst2/CTavorSorrelVST2.h"
#include "formats/vst2/TavorSorrelEditVST2.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vst2test;

namespace
{
struct Change
{
    int32_t index; // the plug-in's parameter index as a host sees it
    float value;
};
// Spread over the lines, the effects, the keyboard and the output.
constexpr Change kUserSound[] = {{0, 0.3125f}, {5, 0.8f},    {40, 0.0625f}, {107, 0.25f},
                                 {120, 0.7f},  {200, 0.45f}, {215, 0.9f},   {250, 0.15f}};
} // namespace

TEST(QuillonStateBytes, StartUpAndChangedSoundKeepTheirBytes)
{
    resetHost();
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.render(512);
    bytefixture::expectSame(bytefixture::withoutInstanceNames(fx.chunk()), "quillon_startup.chunk");

    for (const Change& c : kUserSound) fx.effect()->setParameter(fx.effect(), c.index, c.value);
    fx.render(512);
    bytefixture::expectSame(bytefixture::withoutInstanceNames(fx.chunk()), "quillon_user.chunk");
}

// An empty chunk carries no block of the instrument: the instance starts again from the start-up
// sound, as a new instance starts.
TEST(QuillonStateBytes, AStateWithNoBlockStartsFromTheStartUpSound)
{
    resetHost();
    LoadedEffect fx;
    ASSERT_NE(fx.effect(), nullptr);
    fx.render(512);
    const std::vector<uint8_t> startUp = bytefixture::withoutInstanceNames(fx.chunk());
    // Changed in the editor (the host's parameters are none).
    auto* plugin = static_cast<CTavorSorrelVST2*>(static_cast<AudioEffect*>(fx.effect()->object));
    for (const ParamId id : {0, 5, 107}) plugin->vst2Editor()->setParameterAutomated(id, 0.25f);
    fx.render(512);
    ASSERT_NE(bytefixture::withoutInstanceNames(fx.chunk()), startUp);
    uint8_t none = 0;
    EXPECT_EQ(fx.call(vst2::effSetChunk, 0, 0, &none), 1);
    fx.render(24000);
    EXPECT_EQ(bytefixture::withoutInstanceNames(fx.chunk()), startUp);
}
