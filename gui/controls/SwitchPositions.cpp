#include "gui/controls/SwitchPositions.h"

#include <cmath>

#include "gui/toolkit/CControl.h"

float SwitchPositions::clamp(float value) const
{
    if (std::isnan(value)) return first();
    return value < first() ? first() : (value > last() ? last() : value);
}

int32_t SwitchPositions::positionOf(float value) const
{
    const auto k = static_cast<int32_t>(std::trunc(n * clamp(value)));
    return k < 0 ? 0 : (k > n - 1 ? n - 1 : k);
}

void drawPositionFrame(CControl& control, CDrawContext* context, const CRect& rect,
                       int32_t positions, CCoord frameHeight, bool inverse)
{
    if (CBitmap* strip = control.getDrawBackground())
    {
        const SwitchPositions p(positions);
        control.setValue(p.clamp(control.getValue()));
        int32_t frame = p.positionOf(control.getValue());
        if (inverse) frame = p.n - 1 - frame;
        strip->draw(context, rect, CPoint(0, frame * frameHeight));
    }
    control.setDirty(false);
}
