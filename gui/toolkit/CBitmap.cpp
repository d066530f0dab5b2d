#include "gui/toolkit/CBitmap.h"

#include <cairo.h>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CDrawContext.h"

PlatformBitmap::PlatformBitmap(cairo_surface_t* surface) : surface_(surface) {}

PlatformBitmap::~PlatformBitmap()
{
    cairo_surface_destroy(surface_);
}

std::shared_ptr<PlatformBitmap> PlatformBitmap::create(int32_t width, int32_t height)
{
    if (width < 1 || height < 1) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<PlatformBitmap>(s);
}

CPoint PlatformBitmap::getSize() const
{
    return {static_cast<CCoord>(cairo_image_surface_get_width(surface_)),
            static_cast<CCoord>(cairo_image_surface_get_height(surface_))};
}

CBitmap::CBitmap(int32_t resourceId) : resourceId_(resourceId)
{
    if (cairo_surface_t* s = decodeBitmapResource(resourceId))
        platformBitmap_ = std::make_shared<PlatformBitmap>(s);
}

CBitmap::CBitmap(CCoord width, CCoord height)
    : platformBitmap_(
          PlatformBitmap::create(static_cast<int32_t>(width), static_cast<int32_t>(height)))
{
}

CBitmap::CBitmap(std::shared_ptr<PlatformBitmap> platformBitmap)
    : platformBitmap_(std::move(platformBitmap))
{
}

CCoord CBitmap::getWidth() const
{
    if (!platformBitmap_) return 0;
    return platformBitmap_->getSize().x / platformBitmap_->getScaleFactor();
}

CCoord CBitmap::getHeight() const
{
    if (!platformBitmap_) return 0;
    return platformBitmap_->getSize().y / platformBitmap_->getScaleFactor();
}

void CBitmap::setPlatformBitmap(std::shared_ptr<PlatformBitmap> bitmap)
{
    platformBitmap_ = std::move(bitmap);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha)
{
    if (context && platformBitmap_) context->drawBitmap(*platformBitmap_, rect, offset, alpha);
}
