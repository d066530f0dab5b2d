// The processor state Marlow hands a host, held byte for byte against stored copies: the
// start-up sound and a sound with changed parameters. A change of what the state holds (or of
// its layout) shows here first.
#include "support/ByteFixture.h"
#include "support/vst3/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vst3test;

namespace
{
struct Change
{
    ParamID id;
    ParamValue value;
};
// Spread over the lines, the effects, the keyboard and the output.
constexpr Change kUserSound[] = {{0, 0.3125}, {5, 0.8},    {40, 0.0625}, {107, 0.25},
                                 {120, 0.7},  {200, 0.45}, {217, 0.9},   {250, 0.15}};
} // namespace

TEST(MarlowStateBytes, StartUpAndChangedSoundKeepTheirBytes)
{
    PluginPair pair;
    ASSERT_TRUE(pair.ok());
    pair.process(512);
    bytefixture::expectSame(bytefixture::withoutInstanceNames(pair.state()),
                            "marlow_startup.state");

    ParamChanges changes;
    for (const Change& c : kUserSound) changes.add(c.id, 0, c.value);
    pair.process(512, nullptr, &changes);
    pair.process(512);
    bytefixture::expectSame(bytefixture::withoutInstanceNames(pair.state()), "marlow_user.state");
}
