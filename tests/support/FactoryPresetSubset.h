// FactoryPresetSubset: the factory presets that the whole-library sound checks play in this run.
// All of them, unless the environment variable TS_FACTORY_PRESETS names some (comma-separated
// names): the sanitizer run plays a few presets, one of each kind of sound, that way instead of
// the whole library. A name that is no factory preset's fails the test that asks, so that a
// renamed preset cannot leave the subset empty and the checks passing on nothing.
#pragma once

#include "presets/FactoryLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace factory_subset
{
// The names TS_FACTORY_PRESETS gives, or none when it is unset or empty (then every preset plays).
// Read once per test program: the first test that asks reports a name that is no preset's.
inline std::set<std::string> readNamedPresets()
{
    std::set<std::string> names;
    const char* text = std::getenv("TS_FACTORY_PRESETS");
    if (text == nullptr) return names;
    const std::string all(text);
    std::size_t from = 0;
    while (from <= all.size())
    {
        std::size_t to = all.find(',', from);
        if (to == std::string::npos) to = all.size();
        if (to > from) names.insert(all.substr(from, to - from));
        from = to + 1;
    }
    for (const std::string& name : names)
    {
        bool known = false;
        for (const FactoryPreset& p : FactoryLibrary::presets()) known = known || name == p.name;
        EXPECT_TRUE(known) << "TS_FACTORY_PRESETS names " << name << ", which is no factory preset";
    }
    return names;
}

inline const std::set<std::string>& namedPresets()
{
    static const std::set<std::string> names = readNamedPresets();
    return names;
}

// Whether this run plays `preset`.
inline bool plays(const FactoryPreset& preset)
{
    const std::set<std::string>& names = namedPresets();
    return names.empty() || names.count(preset.name) != 0;
}
} // namespace factory_subset
