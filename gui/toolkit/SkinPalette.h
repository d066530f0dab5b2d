// SkinPalette: the skin's colours, shared by the art generator and by what the toolkit and the
// controls draw themselves (menus, the preset browser), so that everything on screen reads as one
// skin: a dark, slightly warm panel, one light colour for labels, one amber accent for values and
// active states, greys for what is inactive.
#pragma once

#include <cstdint>

#include "gui/toolkit/Geometry.h"

namespace palette
{

struct Rgb
{
    double r, g, b;
};

inline constexpr Rgb kPanel{0.165, 0.149, 0.133};
inline constexpr Rgb kPanelRaised{0.212, 0.192, 0.172};
inline constexpr Rgb kEdgeLight{0.345, 0.318, 0.286};
inline constexpr Rgb kEdgeDark{0.075, 0.067, 0.059};
inline constexpr Rgb kLabel{0.925, 0.902, 0.855};
inline constexpr Rgb kSecondary{0.690, 0.655, 0.596};
inline constexpr Rgb kAccent{0.957, 0.643, 0.208};
inline constexpr Rgb kInactive{0.420, 0.396, 0.365};
inline constexpr Rgb kField{0.075, 0.071, 0.063};

// A palette colour as the toolkit's 8-bit colour.
constexpr CColor toColor(Rgb c, uint8_t alpha = 255)
{
    return {static_cast<uint8_t>(c.r * 255 + 0.5), static_cast<uint8_t>(c.g * 255 + 0.5),
            static_cast<uint8_t>(c.b * 255 + 0.5), alpha};
}

} // namespace palette
