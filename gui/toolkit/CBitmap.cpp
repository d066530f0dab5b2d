#include "gui/toolkit/CBitmap.h"

#include <cairo.h>

#include <climits>
#include <cmath>
#include <list>
#include <map>
#include <utility>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CDrawContext.h"

namespace
{
// The pieces of the strips, made one by one as they are drawn; the least recently drawn go first
// once the bytes they hold pass the budget. UI thread only, like all drawing.
class PieceCache
{
public:
    cairo_surface_t* find(const PlatformBitmap* owner, int32_t frame)
    {
        auto it = pieces_.find({owner, frame});
        if (it == pieces_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second.place);
        return it->second.surface;
    }
    void add(const PlatformBitmap* owner, int32_t frame, cairo_surface_t* surface)
    {
        const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                             static_cast<size_t>(cairo_image_surface_get_height(surface));
        order_.push_front({owner, frame});
        pieces_[{owner, frame}] = {surface, bytes, order_.begin()};
        bytes_ += bytes;
        // The piece just made stays, whatever the budget.
        while (bytes_ > budget_ && order_.size() > 1) drop(order_.back());
    }
    void forget(const PlatformBitmap* owner)
    {
        auto it = pieces_.lower_bound({owner, INT32_MIN});
        while (it != pieces_.end() && it->first.first == owner)
        {
            const Key key = (it++)->first;
            drop(key);
        }
    }
    void setBudget(size_t bytes) { budget_ = bytes; }
    size_t bytes() const { return bytes_; }

private:
    using Key = std::pair<const PlatformBitmap*, int32_t>;
    struct Entry
    {
        cairo_surface_t* surface;
        size_t bytes;
        std::list<Key>::iterator place;
    };
    void drop(Key key)
    {
        auto it = pieces_.find(key);
        if (it == pieces_.end()) return;
        cairo_surface_destroy(it->second.surface);
        bytes_ -= it->second.bytes;
        order_.erase(it->second.place);
        pieces_.erase(it);
    }

    std::map<Key, Entry> pieces_;
    std::list<Key> order_; // most recently drawn first
    size_t bytes_ = 0;
    size_t budget_ = 8u << 20;
};

PieceCache& pieceCache()
{
    static PieceCache cache;
    return cache;
}
} // namespace

PlatformBitmap::PlatformBitmap(cairo_surface_t* surface)
    : surface_(surface), width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface))
{
}

PlatformBitmap::PlatformBitmap(int32_t width, int32_t height, Maker make)
    : make_(std::move(make)), width_(width), height_(height)
{
}

PlatformBitmap::PlatformBitmap(int32_t width, int32_t pieceHeight, int32_t pieces,
                               PieceMaker makePiece)
    : makePiece_(std::move(makePiece)), width_(width), height_(pieceHeight * pieces),
      pieceHeight_(pieceHeight), pieces_(pieces)
{
}

PlatformBitmap::~PlatformBitmap()
{
    if (makePiece_) pieceCache().forget(this);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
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

cairo_surface_t* PlatformBitmap::getSurface() const
{
    if (surface_ != nullptr) return surface_;
    if (make_)
    {
        surface_ = make_();
        make_ = nullptr;
    }
    else if (makePiece_ && pieces_ > 0)
    {
        // The whole strip: every piece, stacked (kept from now on).
        cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        cairo_t* cr = cairo_create(whole);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        for (int32_t k = 0; k < pieces_; ++k)
        {
            double row = 0;
            cairo_surface_t* frame =
                getSurfaceFor(double(k) * pieceHeight_, double(k + 1) * pieceHeight_, row);
            if (frame == nullptr) continue;
            cairo_set_source_surface(cr, frame, 0, row);
            cairo_rectangle(cr, 0, double(k) * pieceHeight_, width_, pieceHeight_);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(whole);
        pieceCache().forget(this);
        surface_ = whole;
    }
    return surface_;
}

cairo_surface_t* PlatformBitmap::getSurfaceFor(double top, double bottom, double& firstRow) const
{
    firstRow = 0;
    if (surface_ != nullptr || !makePiece_ || pieceHeight_ < 1) return getSurface();
    const auto k = static_cast<int32_t>(std::floor(top / pieceHeight_ + 1e-6));
    // Rows across two pieces, or outside the strip: the whole image.
    if (k < 0 || k >= pieces_ || bottom > double(k + 1) * pieceHeight_ + 1e-6) return getSurface();
    firstRow = double(k) * pieceHeight_;
    PieceCache& cache = pieceCache();
    if (cairo_surface_t* hit = cache.find(this, k)) return hit;
    cairo_surface_t* made = makePiece_(k);
    if (made == nullptr) return nullptr;
    cache.add(this, k, made);
    return made;
}

bool PlatformBitmap::isMade() const
{
    return surface_ != nullptr;
}

CPoint PlatformBitmap::getSize() const
{
    return {static_cast<CCoord>(width_), static_cast<CCoord>(height_)};
}

void PlatformBitmap::setPieceCacheBudget(size_t bytes)
{
    pieceCache().setBudget(bytes);
}

size_t PlatformBitmap::pieceCacheBytes()
{
    return pieceCache().bytes();
}

CBitmap::CBitmap(int32_t resourceId) : resourceId_(resourceId)
{
    platformBitmap_ = loadResource(resourceId);
}

std::shared_ptr<PlatformBitmap> CBitmap::loadResource(int32_t resourceId)
{
    int32_t width = 0, height = 0;
    if (!bitmapResourceSize(resourceId, width, height)) return nullptr;
    const int32_t frames = bitmapResourcePieceCount(resourceId);
    if (frames > 1 && height % frames == 0)
        return std::make_shared<PlatformBitmap>(
            width, height / frames, frames,
            [resourceId](int32_t k) { return decodeBitmapResourcePiece(resourceId, k); });
    return std::make_shared<PlatformBitmap>(
        width, height, [resourceId] { return decodeBitmapResource(resourceId); });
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
