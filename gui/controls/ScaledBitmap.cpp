#include "gui/controls/ScaledBitmap.h"

#include <cmath>

#include "gui/toolkit/COffscreenContext.h"

ScaledBitmap::ScaledBitmap(int32_t resourceId, double zoom, CView* view, int32_t frames)
    : CBitmap(resourceId)
{
    const std::shared_ptr<PlatformBitmap> loaded = getPlatformBitmap();
    if (!loaded) return;
    // A zoom that is no positive number means no scaling.
    if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1.0;
    loaded->setScaleFactor(zoom);
    if (zoom == 1.0) return;

    const CPoint pixels = loaded->getSize();
    const double W = std::trunc(pixels.x);
    const double H = std::trunc(pixels.y);
    double h = std::trunc(H / zoom + 0.5);
    double w = std::trunc(W / zoom + 0.5);
    double s = zoom;
    bool preRenderable = true;
    if (frames >= 2)
    {
        const double frameHeight = std::trunc(H / zoom / frames + 0.5);
        if (frameHeight >= 1)
        {
            h = frames * frameHeight;
            s = H / h;
            w = std::trunc(W / s + 0.5);
        }
        else
        {
            // Less than half a pixel a frame: no whole-pixel frames exist at this zoom.
            preRenderable = false;
        }
    }

    SharedPointer<COffscreenContext> offscreen;
    if (preRenderable && view) offscreen = COffscreenContext::create(w, h, 1.0);
    if (offscreen)
    {
        offscreen->beginDraw();
        loaded->setScaleFactor(s);
        offscreen->drawBitmap(*loaded, CRect(0, 0, w, h), CPoint(0, 0), 1.0f);
        offscreen->endDraw();
        std::shared_ptr<PlatformBitmap> rendered = offscreen->getBitmap()->getPlatformBitmap();
        rendered->setScaleFactor(1.0);
        setPlatformBitmap(std::move(rendered));
        return;
    }
    loaded->setScaleFactor(s);
}

int32_t getRoundedHeight(const CBitmap& bitmap)
{
    return static_cast<int32_t>(bitmap.getHeight() + 0.5);
}
