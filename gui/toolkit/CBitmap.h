// CBitmap: an image the views draw, loaded from a PNG resource by id or made empty at a size.
//
// The pixels live in a PlatformBitmap (cairo image surfaces) with a scale factor: the bitmap's
// logical size is its pixel size divided by the scale factor, and drawing scales the pixels by
// the inverse. A bitmap whose resource does not load is empty (0 x 0) and draws nothing. A
// bitmap's platform bitmap can be replaced (a pre-rendered copy replaces the loaded pixels).
//
// Pixels are made when first drawn, not before: a bitmap loaded from a resource knows its size
// from the file's header, and decodes when a view draws it. A film strip stored in pieces (a few
// frames each) makes only the pieces it draws, each on its own; the pieces of every strip of the
// process share one cache of a few megabytes, the least recently drawn going first.
#pragma once

#include <functional>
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
    // Pixels made when first asked for: `make` answers an image of width x height pixels, or
    // null (the bitmap then draws nothing).
    using Maker = std::function<cairo_surface_t*()>;
    PlatformBitmap(int32_t width, int32_t height, Maker make);
    // A film strip in `pieces` pieces of width x pieceHeight pixels, stacked downwards; each piece
    // is made alone by makePiece(k) when drawn, and kept in the pieces' shared cache.
    using PieceMaker = std::function<cairo_surface_t*(int32_t piece)>;
    PlatformBitmap(int32_t width, int32_t pieceHeight, int32_t pieces, PieceMaker makePiece);
    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;
    ~PlatformBitmap();

    // A new transparent image of width x height pixels; null when either is below 1.
    static std::shared_ptr<PlatformBitmap> create(int32_t width, int32_t height);

    // The whole image, made now when it is not yet (a strip's pieces stacked, and then kept);
    // null when it cannot be made.
    cairo_surface_t* getSurface() const;
    // The image that holds the pixel rows [top, bottom): one piece of a strip when the rows lie in
    // it, else the whole image; firstRow is the row of the whole image that the answer's row 0
    // stands for.
    cairo_surface_t* getSurfaceFor(double top, double bottom, double& firstRow) const;
    // Whether pixels have been made (or were given).
    bool isMade() const;
    // Size in pixels (known without making the pixels).
    CPoint getSize() const;
    double getScaleFactor() const { return scaleFactor_; }
    // A factor that is not a finite number above 0 is ignored.
    void setScaleFactor(double factor)
    {
        if (factor > 0 && factor <= 1e6) scaleFactor_ = factor;
    }

    // The pieces' shared cache: its budget in bytes, and the bytes it holds.
    static void setPieceCacheBudget(size_t bytes);
    static size_t pieceCacheBytes();

private:
    mutable cairo_surface_t* surface_ = nullptr;
    mutable Maker make_;
    PieceMaker makePiece_;
    int32_t width_ = 0, height_ = 0;
    int32_t pieceHeight_ = 0, pieces_ = 0;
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
    // The pixels of a resource as a bitmap loads them (made when first drawn); null when the id
    // has no readable image.
    static std::shared_ptr<PlatformBitmap> loadResource(int32_t resourceId);
    bool isLoaded() const { return platformBitmap_ != nullptr; }

    const std::shared_ptr<PlatformBitmap>& getPlatformBitmap() const { return platformBitmap_; }
    void setPlatformBitmap(std::shared_ptr<PlatformBitmap> bitmap);

    // Draws the part of the bitmap that starts at offset (logical units) into rect, clipped to
    // rect, composited over what is there with the given opacity.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(),
                      float alpha = 1.0f);

protected:
    void setResourceId(int32_t id) { resourceId_ = id; }

private:
    int32_t resourceId_ = -1;
    std::shared_ptr<PlatformBitmap> platformBitmap_;
};
