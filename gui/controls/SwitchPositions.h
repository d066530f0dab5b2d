// SwitchPositions: the values of a control with n positions, and the film-strip frame it shows.
//
// Position k of n is represented by its centre (k + 0.5) / n, so the values run from the first
// centre 0.5 / n to the last 1 - 0.5 / n. A control without frames counts as one position, so
// no value is ever divided by zero.
#pragma once

#include <cstdint>

#include "gui/toolkit/Geometry.h"

class CControl;
class CDrawContext;

struct SwitchPositions
{
    explicit SwitchPositions(int32_t count) : n(count > 0 ? count : 1) {}

    float step() const { return 1.0f / n; }
    float first() const { return 0.5f / n; }
    float last() const { return 1.0f - 0.5f / n; }
    // The value brought into first..last (not a number gives the first centre).
    float clamp(float value) const;
    // The position of a value: trunc(n x value), within 0..n-1.
    int32_t positionOf(float value) const;

    int32_t n;
};

// Draws the frame of the control's value (brought into the centre range and stored back) from its
// background strip into rect: frame trunc(n x value), counted from the end when inverse.
void drawPositionFrame(CControl& control, CDrawContext* context, const CRect& rect,
                       int32_t positions, CCoord frameHeight, bool inverse);
