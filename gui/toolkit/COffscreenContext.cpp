#include "gui/toolkit/COffscreenContext.h"

#include <cairo.h>
#include <cmath>

SharedPointer<COffscreenContext> COffscreenContext::create(CCoord width, CCoord height,
                                                           double scaleFactor)
{
    if (!(scaleFactor > 0) || !(width >= 1) || !(height >= 1)) return {};
    const double w = std::floor(width * scaleFactor);
    const double h = std::floor(height * scaleFactor);
    // Larger than any skin; also keeps the pixel count inside cairo's limits.
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return {};
    auto target = PlatformBitmap::create(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!target) return {};
    return SharedPointer<COffscreenContext>::adopt(
        new COffscreenContext(std::move(target), scaleFactor));
}

COffscreenContext::COffscreenContext(std::shared_ptr<PlatformBitmap> target, double scaleFactor)
    : CDrawContext(target->getSurface()), target_(std::move(target))
{
    target_->setScaleFactor(scaleFactor);
    setBaseScale(scaleFactor);
}

void COffscreenContext::beginDraw()
{
    saveGlobalState();
}

void COffscreenContext::endDraw()
{
    restoreGlobalState();
    cairo_surface_flush(getSurface());
}

SharedPointer<CBitmap> COffscreenContext::getBitmap() const
{
    return makeOwned<CBitmap>(target_);
}
