#include "gui/controls/ScaledBitmap.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "gui/toolkit/BitmapResources.h"
#include "platform/FreedMemory.h"

namespace
{
// A full-size picture from this size up is given back to the system once it is scaled.
constexpr size_t kLargeTemporaryBytes = size_t(1) << 20;

// An image rendered at 1/scale of the source's size into width x height new pixels.
cairo_surface_t* rendered(cairo_surface_t* source, double scale, int32_t width, int32_t height)
{
    if (source == nullptr) return nullptr;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    const bool large = static_cast<size_t>(cairo_image_surface_get_stride(source)) *
                           static_cast<size_t>(cairo_image_surface_get_height(source)) >=
                       kLargeTemporaryBytes;
    cairo_surface_destroy(source);
    // The picture at full size was a temporary: its pages go back to the system (the C allocator
    // would keep them resident for good, see FreedMemory).
    if (large) platform::returnFreedMemory();
    return out;
}

// The pixels of one skin bitmap at one zoom, shared by the twin resources of the same pixels.
struct Key
{
    int32_t twin;
    double zoom;
    int32_t frames;
    bool preRendered;
    bool operator<(const Key& o) const
    {
        return std::tie(twin, zoom, frames, preRendered) <
               std::tie(o.twin, o.zoom, o.frames, o.preRendered);
    }
};

std::map<Key, std::weak_ptr<PlatformBitmap>>& sharedPixels()
{
    static std::map<Key, std::weak_ptr<PlatformBitmap>> pixels;
    return pixels;
}

std::shared_ptr<PlatformBitmap> makePixels(int32_t id, double zoom, bool preRender, int32_t frames)
{
    std::shared_ptr<PlatformBitmap> loaded = CBitmap::loadResource(id);
    if (!loaded) return nullptr;
    loaded->setScaleFactor(zoom);
    if (zoom == 1.0) return loaded;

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
    if (!preRender || !preRenderable || w < 1 || h < 1 || w > 32767 || h > 32767)
    {
        loaded->setScaleFactor(s);
        return loaded;
    }
    const auto width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    const int32_t pieces = bitmapResourcePieceCount(id);
    if (frames >= 2 && pieces > 1 && frames % pieces == 0)
    {
        // A strip stored in pieces of whole frames: each piece decoded and rescaled alone, when
        // drawn.
        const int32_t pieceHeight = height / frames * (frames / pieces);
        return std::make_shared<PlatformBitmap>(
            width, pieceHeight, pieces,
            [id, s, width, pieceHeight](int32_t k)
            { return rendered(decodeBitmapResourcePiece(id, k), s, width, pieceHeight); });
    }
    return std::make_shared<PlatformBitmap>(
        width, height,
        [id, s, width, height] { return rendered(decodeBitmapResource(id), s, width, height); });
}
} // namespace

ScaledBitmap::ScaledBitmap(int32_t resourceId, double zoom, CView* view, int32_t frames)
    : CBitmap(std::shared_ptr<PlatformBitmap>())
{
    // A zoom that is no positive number means no scaling.
    if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1.0;
    const Key key{bitmapResourceTwin(resourceId), zoom, frames, view != nullptr};
    std::weak_ptr<PlatformBitmap>& shared = sharedPixels()[key];
    std::shared_ptr<PlatformBitmap> pixels = shared.lock();
    if (!pixels)
    {
        pixels = makePixels(resourceId, zoom, view != nullptr, frames);
        shared = pixels;
    }
    setResourceId(resourceId);
    setPlatformBitmap(std::move(pixels));
}

int32_t getRoundedHeight(const CBitmap& bitmap)
{
    return static_cast<int32_t>(bitmap.getHeight() + 0.5);
}
