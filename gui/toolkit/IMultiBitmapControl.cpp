#include "gui/toolkit/IMultiBitmapControl.h"

#include <cmath>

#include "gui/toolkit/CBitmap.h"

void IMultiBitmapControl::recountSubPixmaps(const CBitmap& bitmap)
{
    if (heightOfOneImage_ <= 0)
    {
        subPixmaps_ = 0;
        return;
    }
    const double height = std::trunc(bitmap.getHeight() + 0.5);
    subPixmaps_ = static_cast<int32_t>(height / heightOfOneImage_);
}

int32_t IMultiBitmapControl::frameForValue(float value, int32_t frames, bool inverse)
{
    if (frames < 1) return 0;
    double v = std::isnan(value) ? 0.0 : value;
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (inverse) v = 1 - v;
    const auto frame = static_cast<int32_t>(std::floor(v * (frames - 1)));
    return frame < frames ? frame : frames - 1;
}
