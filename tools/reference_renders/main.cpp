// reference_renders: renders every reference scenario and writes one fixture file per scenario
// (left then right, float32 little-endian) into the folder given on the command line. Run it on
// the commit whose sound the renders pin down; the unit tests compare later commits with them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ReferenceScenarios.h"

namespace
{
bool writeFloats(std::FILE* f, const std::vector<float>& v)
{
    return std::fwrite(v.data(), sizeof(float), v.size(), f) == v.size();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int32_t s = 0; s < reference::kScenarioCount; ++s)
    {
        const reference::Scenario& sc = reference::kScenarios[s];
        const EngineRig::Stereo out = reference::render(sc);
        // A second render in the same process must match the first bit for bit, or the fixture
        // would depend on the order the scenarios run in.
        const EngineRig::Stereo again = reference::render(sc);
        if (out.left != again.left || out.right != again.right)
        {
            std::fprintf(stderr, "%s: two renders differ\n", sc.name);
            return 1;
        }
        double peak = 0.0, energy = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            peak =
                std::max({peak, std::fabs(double(out.left[i])), std::fabs(double(out.right[i]))});
            energy += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
        }
        const std::string path = folder + "/" + reference::fixtureName(sc);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || !writeFloats(f, out.left) || !writeFloats(f, out.right))
        {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            if (f) std::fclose(f);
            return 1;
        }
        std::fclose(f);
        std::printf("%-18s %8lld frames  peak %.4f  rms %.5f\n", sc.name,
                    static_cast<long long>(sc.frames()), peak,
                    std::sqrt(energy / (2.0 * static_cast<double>(out.left.size()))));
    }
    return 0;
}
