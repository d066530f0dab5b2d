// The host state block Quillon hands a host, held byte for byte against stored copies: the
// start-up sound and a sound with changed parameters. A change of what the block holds (or of
// its layout) shows here first.
#include "support/ByteFixture.h"
#include "support/vst2/FakeVst2Host.h"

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
