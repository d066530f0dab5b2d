// LineRoles: which ParamId plays which part of a sound line on each of the three lines.
//
// The three sound lines have the same controls, but their ids do not follow one offset (line 2
// keeps its footage and detune apart from the rest of its run, the switches sit in later runs).
// This table is the one place that pairs a role with its three ids; the preset keys, the engine
// update, the store and the panel layout all read it. The reverse lookup (an id's line and role)
// is built at compile time, so the engine update pays one array read for it.
#pragma once

#include "params/ParamId.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum class LineRole : uint8_t
{
    PwmSpeed,
    PwmAmount,
    FmAmount,
    PulseWidth,
    NoiseLevel,
    HighPassFrequency,
    HighPassResonance,
    LowPassFrequency,
    LowPassResonance,
    FilterInitialLevel,
    FilterAttackLevel,
    FilterAttackTime,
    FilterDecayTime,
    FilterReleaseTime,
    FilterLevel,
    SineLevel,
    VcaAttack,
    VcaDecay,
    VcaSustain,
    VcaRelease,
    VcaLevel,
    InitialBrilliance,
    InitialLevel,
    AfterBrilliance,
    AfterLevel,
    Feet,
    Detune,
    Pan,
    PulseOn,
    TriangleOn,
    SawOn,
    PwmSync,
    HighPassOn,
    LowPassOn,
    KeyFollow,
    Test1,
    Test2,
    // The line's switches in the mixer: not part of the line's own settings.
    LineOn,
    LineMute,
};

struct LineRoleRow
{
    LineRole role;
    ParamId ids[3];
    // One of the line's own settings: keyed by a stem and the line digit, reset with the line.
    bool setting;
    // Editing it leaves the line's chosen built-in voice (the selection is cleared).
    bool leavesVoice;
};

struct LinePlace
{
    int8_t line = -1; // -1: the id is not a line's
    LineRole role = LineRole::PwmSpeed;
};

// One row per role, in the order of LineRole.
inline constexpr LineRoleRow kLineRoleRows[] = {
    {LineRole::PwmSpeed, {0, 28, 55}, true, true},
    {LineRole::PwmAmount, {1, 29, 56}, true, true},
    {LineRole::FmAmount, {2, 30, 57}, true, true},
    {LineRole::PulseWidth, {3, 31, 58}, true, true},
    {LineRole::NoiseLevel, {4, 32, 59}, true, true},
    {LineRole::HighPassFrequency, {5, 33, 60}, true, true},
    {LineRole::HighPassResonance, {6, 34, 61}, true, true},
    {LineRole::LowPassFrequency, {7, 35, 62}, true, true},
    {LineRole::LowPassResonance, {8, 36, 63}, true, true},
    {LineRole::FilterInitialLevel, {9, 37, 64}, true, true},
    {LineRole::FilterAttackLevel, {10, 38, 65}, true, true},
    {LineRole::FilterAttackTime, {11, 39, 66}, true, true},
    {LineRole::FilterDecayTime, {12, 40, 67}, true, true},
    {LineRole::FilterReleaseTime, {13, 41, 68}, true, true},
    {LineRole::FilterLevel, {14, 42, 69}, true, true},
    {LineRole::SineLevel, {15, 43, 70}, true, true},
    {LineRole::VcaAttack, {16, 44, 71}, true, true},
    {LineRole::VcaDecay, {17, 45, 72}, true, true},
    {LineRole::VcaSustain, {18, 46, 73}, true, true},
    {LineRole::VcaRelease, {19, 47, 74}, true, true},
    {LineRole::VcaLevel, {20, 48, 75}, true, true},
    {LineRole::InitialBrilliance, {21, 50, 78}, true, true},
    {LineRole::InitialLevel, {22, 51, 79}, true, true},
    {LineRole::AfterBrilliance, {23, 52, 80}, true, true},
    {LineRole::AfterLevel, {24, 53, 81}, true, true},
    {LineRole::Feet, {25, 49, 76}, true, false},
    {LineRole::Detune, {26, 219, 77}, true, false},
    {LineRole::Pan, {27, 54, 82}, true, false},
    {LineRole::PulseOn, {164, 168, 172}, true, true},
    {LineRole::TriangleOn, {165, 169, 173}, true, true},
    {LineRole::SawOn, {166, 170, 174}, true, true},
    {LineRole::PwmSync, {167, 171, 175}, true, true},
    {LineRole::HighPassOn, {220, 222, 224}, true, false},
    {LineRole::LowPassOn, {221, 223, 225}, true, false},
    {LineRole::KeyFollow, {226, 227, 228}, true, false},
    {LineRole::Test1, {283, 284, 285}, true, false},
    {LineRole::Test2, {286, 287, 288}, true, false},
    {LineRole::LineOn, {229, 230, 231}, false, false},
    {LineRole::LineMute, {176, 177, 178}, false, false},
};

namespace line_roles_detail
{
constexpr int32_t kLines = 3;

constexpr bool rowsInRoleOrder()
{
    int32_t k = 0;
    for (const LineRoleRow& r : kLineRoleRows)
        if (static_cast<int32_t>(r.role) != k++) return false;
    return true;
}
static_assert(rowsInRoleOrder(), "a role indexes its row");

constexpr std::array<LinePlace, kParamCount> places()
{
    std::array<LinePlace, kParamCount> p{};
    for (const LineRoleRow& r : kLineRoleRows)
        for (int32_t line = 0; line < kLines; ++line)
            p[static_cast<size_t>(r.ids[line])] = {static_cast<int8_t>(line), r.role};
    return p;
}
inline constexpr std::array<LinePlace, kParamCount> kPlaces = places();
} // namespace line_roles_detail

class LineRoles
{
public:
    static constexpr int32_t kLines = line_roles_detail::kLines;
    static constexpr int32_t kRoleCount = static_cast<int32_t>(std::size(kLineRoleRows));

    static constexpr const LineRoleRow& row(LineRole role)
    {
        return kLineRoleRows[static_cast<int32_t>(role)];
    }
    // The id of a role on line 0..2.
    static constexpr ParamId id(LineRole role, int32_t line) { return row(role).ids[line]; }
    // The line and role of an id (line -1 for ids of no line, ids outside 0..502 included).
    static constexpr LinePlace placeOf(ParamId id)
    {
        return isParamId(id) ? line_roles_detail::kPlaces[static_cast<size_t>(id)] : LinePlace{};
    }
};
