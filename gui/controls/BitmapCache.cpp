#include "gui/controls/BitmapCache.h"

#include <cmath>
#include <map>
#include <utility>

#include "gui/controls/ScaledBitmap.h"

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
    CBitmap plain(id);
    return {plain.getWidth(), static_cast<CCoord>(getRoundedHeight(plain))};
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
