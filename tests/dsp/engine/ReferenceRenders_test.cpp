// The engine's sound against the recorded reference renders (tests/fixtures/reference_renders,
// written by tools/reference_renders from the scenarios in support/ReferenceScenarios.h): every
// scenario renders within -90 dB of its reference (RMS of the difference against the RMS of the
// reference), whatever ran before in the process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ReferenceScenarios.h"

namespace
{
const std::string kFolder = std::string(TS_SOURCE_DIR) + "/tests/fixtures/reference_renders/";

// Left then right; empty when the file is missing or has another length.
std::vector<float> readFixture(const reference::Scenario& s)
{
    const size_t count = 2 * static_cast<size_t>(s.frames());
    std::vector<float> data(count);
    std::FILE* f = std::fopen((kFolder + reference::fixtureName(s)).c_str(), "rb");
    if (!f) return {};
    const size_t read = std::fread(data.data(), sizeof(float), count, f);
    const bool longer = std::fgetc(f) != EOF;
    std::fclose(f);
    if (read != count || longer) return {};
    return data;
}

// 20 log10(rms(render - reference) / rms(reference)); -inf for identical signals.
double differenceDb(const EngineRig::Stereo& out, const std::vector<float>& ref)
{
    const size_t n = out.left.size();
    double diff = 0.0, energy = 0.0;
    for (size_t i = 0; i < 2 * n; ++i)
    {
        const double r = ref[i];
        const double x = i < n ? out.left[i] : out.right[i - n];
        diff += (x - r) * (x - r);
        energy += r * r;
    }
    if (diff == 0.0) return -INFINITY;
    return 10.0 * std::log10(diff / energy);
}

class ReferenceRenders : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(ReferenceRenders, MatchWithinMinus90Db)
{
    const reference::Scenario& s = reference::kScenarios[GetParam()];
    const std::vector<float> ref = readFixture(s);
    ASSERT_FALSE(ref.empty()) << "missing or wrong-sized fixture " << reference::fixtureName(s);
    double energy = 0.0;
    for (float v : ref) energy += double(v) * v;
    ASSERT_GT(energy, 0.0) << s.name << ": a silent reference checks nothing";

    const EngineRig::Stereo out = reference::render(s);
    const double db = differenceDb(out, ref);
    RecordProperty("difference_db", std::to_string(db));
    std::printf("[ reference ] %-18s difference %.1f dB\n", s.name, db);
    EXPECT_LT(db, -90.0) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ReferenceRenders,
                         ::testing::Range<int32_t>(0, reference::kScenarioCount),
                         [](const ::testing::TestParamInfo<int32_t>& info)
                         { return std::string(reference::kScenarios[info.param].name); });

// Two renders in one process, with another engine run in between, are identical: the renders
// restart the process-wide random states.
TEST(ReferenceRendersSetUp, RendersAreRepeatable)
{
    const reference::Scenario& s = reference::kScenarios[4];
    const EngineRig::Stereo first = reference::render(s);
    {
        EngineRig other;
        other.noteOn(60);
        other.render(0.1);
    }
    const EngineRig::Stereo second = reference::render(s);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}
} // namespace
