// FactoryPlaces: where a host's program change finds each factory preset (group by bank select
// MSB, sub-group by LSB, program), found as a host finds them: the places of Quillon.so walked
// offline, where each change is in place with its block, each place's preset told by the program
// name the host shows. A place that holds no preset leaves the sound, and its name, as it was.
#pragma once

#include "presets/FactoryLibrary.h"
#include "support/HostPlayers.h"
#include "support/vst2/FakeVst2Host.h"

#include <algorithm>
#include <string>
#include <vector>

namespace factory_places
{
struct Place
{
    int group = 0, subGroup = 0, program = 0;
    const FactoryPreset* preset = nullptr;
};

inline const FactoryPreset* presetNamed(const std::string& programName)
{
    // A host's program name holds 24 characters.
    for (const FactoryPreset& p : FactoryLibrary::presets())
        if (std::string(p.name).substr(0, 24) == programName) return &p;
    return nullptr;
}

inline std::vector<Place> all()
{
    vst2test::answers().processLevel = vst2::kVstProcessLevelOffline;
    std::vector<Place> places;
    {
        vst2test::LoadedEffect quillon;
        if (quillon.effect() == nullptr) return places;
        std::vector<std::string> seen;
        const auto holds = [&](int group, int subGroup, int program)
        {
            hostplayers::sendProgramChange(quillon, group, subGroup, program);
            quillon.render(512);
            const std::string name = quillon.programName();
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) return false;
            seen.push_back(name);
            if (const FactoryPreset* preset = presetNamed(name))
                places.push_back({group, subGroup, program, preset});
            return true;
        };
        hostplayers::walkPlaces(holds);
    }
    vst2test::answers().processLevel = 0;
    return places;
}

// The place of the preset of that name, or nullptr.
inline const Place* named(const std::vector<Place>& places, const char* name)
{
    for (const Place& p : places)
        if (std::string(p.preset->name) == name) return &p;
    return nullptr;
}
} // namespace factory_places
