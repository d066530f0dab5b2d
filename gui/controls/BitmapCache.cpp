#include "gui/controls/BitmapCache.h"

#include <cmath>
#include <map>
#include <utility>

#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/BitmapResources.h"

namespace
{
struct Cache
{
    std::map<std::pair<int32_t, double>, ScaledBitmap*> bitmaps;
    int32_t users = 0;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

double keyZoom(double zoom)
{
    return zoom > 0 && std::isfinite(zoom) ? zoom : 1.0;
}
} // namespace

ScaledBitmap* getCachedBitmap(int32_t id, double zoom, CView* view, int32_t frames)
{
    auto& bitmaps = cache().bitmaps;
    const auto key = std::make_pair(id, keyZoom(zoom));
    auto it = bitmaps.find(key);
    if (it != bitmaps.end()) return it->second;
    auto* bitmap = new ScaledBitmap(id, zoom, view, frames);
    bitmaps.emplace(key, bitmap);
    return bitmap;
}

ScaledBitmap* getCachedBitmapFor(int32_t preRender, int32_t id, double zoom, CView* view,
                                 int32_t frames)
{
    return getCachedBitmap(id, zoom, preRender != 0 ? view : nullptr, frames);
}

CPoint getBitmapSize(int32_t id, double zoom)
{
    auto& bitmaps = cache().bitmaps;
    auto it = bitmaps.find(std::make_pair(id, keyZoom(zoom)));
    if (it != bitmaps.end())
        return {it->second->getWidth(), static_cast<CCoord>(getRoundedHeight(*it->second))};
    // From the image's header: decoding the background only to learn its size would take
    // megabytes for a moment whenever a plug-in instance is made.
    int32_t width = 0;
    int32_t height = 0;
    if (!bitmapResourceSize(id, width, height)) return {0, 0};
    return {static_cast<CCoord>(width), static_cast<CCoord>(height)};
}

bool isBitmapCached(int32_t id, double zoom)
{
    return cache().bitmaps.count(std::make_pair(id, keyZoom(zoom))) != 0;
}

int32_t getCachedBitmapCount()
{
    return static_cast<int32_t>(cache().bitmaps.size());
}

void retainBitmapCache()
{
    ++cache().users;
}

void releaseBitmapCache()
{
    Cache& c = cache();
    if (c.users == 0) return;
    if (--c.users > 0) return;
    auto bitmaps = std::move(c.bitmaps);
    c.bitmaps.clear();
    for (auto& entry : bitmaps) entry.second->forget();
}

int32_t getBitmapCacheUsers()
{
    return cache().users;
}
