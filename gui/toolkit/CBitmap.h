// CBitmap: an image the views draw, loaded from a PNG resource by id or made empty at a size.
//
// The pixels live in a PlatformBitmap (a cairo image surface) with a scale factor: the bitmap's
// logical size is its pixel size divided by the scale factor, and drawing scales the pixels by
// the inverse. A bitmap whose resource does not load is empty (0 x 0) and draws nothing. A
// bitmap's platform bitmap can be replaced (a pre-rendered copy replaces the loaded pixels).
#pragma once

#include <memory>

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;
class CDrawContext;

class PlatformBitmap
{
public:
    // Takes over the caller's reference to the surface.
    explicit PlatformBitmap(cairo_surface_t* surface);
    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;
    ~PlatformBitmap();

    // A new transparent image of width x height pixels; null when either is below 1.
    static std::shared_ptr<PlatformBitmap> create(int32_t width, int32_t height);

    cairo_surface_t* getSurface() const { return surface_; }
    // Size in pixels.
    CPoint getSize() const;
    double getScaleFactor() const { return scaleFactor_; }
    // A factor that is not a finite number above 0 is ignored.
    void setScaleFactor(double factor)
    {
        if (factor > 0 && factor <= 1e6) scaleFactor_ = factor;
    }

private:
    cairo_surface_t* surface_;
    double scaleFactor_ = 1.0;
};

class CBitmap : public CBaseObject
{
public:
    // Loads the PNG resource of that id; empty when it does not load.
    explicit CBitmap(int32_t resourceId);
    // An empty bitmap of that logical size (transparent pixels).
    CBitmap(CCoord width, CCoord height);
    explicit CBitmap(std::shared_ptr<PlatformBitmap> platformBitmap);

    // Logical size: pixel size / scale factor (0 when nothing loaded).
    CCoord getWidth() const;
    CCoord getHeight() const;
    int32_t getResourceId() const { return resourceId_; }
    bool isLoaded() const { return platformBitmap_ != nullptr; }

    const std::shared_ptr<PlatformBitmap>& getPlatformBitmap() const { return platformBitmap_; }
    void setPlatformBitmap(std::shared_ptr<PlatformBitmap> bitmap);

    // Draws the part of the bitmap that starts at offset (logical units) into rect, clipped to
    // rect, composited over what is there with the given opacity.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(),
                      float alpha = 1.0f);

private:
    int32_t resourceId_ = -1;
    std::shared_ptr<PlatformBitmap> platformBitmap_;
};
