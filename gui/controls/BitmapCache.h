// BitmapCache: the process-wide cache of skin bitmaps shared by every editor of the process.
//
// Bitmaps are kept by resource id and zoom, so an editor opened at another size gets bitmaps
// scaled for its own size while editors at the first size keep theirs. The first request for an
// (id, zoom) fixes that bitmap's frame count and pre-rendering. Editors count themselves in when
// they are made and out when they are destroyed; when the last one leaves, the cache releases
// every bitmap, and the next request loads the resource again. The cache holds one reference to
// each bitmap; views that draw with one take their own.
#pragma once

#include <cstdint>

#include "gui/toolkit/Geometry.h"

class CView;
class ScaledBitmap;

// The bitmap of id at zoom; made on first use with these arguments (also when it fails to load).
ScaledBitmap* getCachedBitmap(int32_t id, double zoom, CView* view, int32_t frames);
// getCachedBitmap, pre-rendered with the view only when preRender is not 0.
ScaledBitmap* getCachedBitmapFor(int32_t preRender, int32_t id, double zoom, CView* view,
                                 int32_t frames);
// Width and rounded height of the cached bitmap of (id, zoom); when none is cached, the size the
// resource's image states (nothing is cached or decoded by asking).
CPoint getBitmapSize(int32_t id, double zoom);
bool isBitmapCached(int32_t id, double zoom);
int32_t getCachedBitmapCount();

void retainBitmapCache();
// One user less; at the last the cache is emptied. More releases than retains are ignored.
void releaseBitmapCache();
int32_t getBitmapCacheUsers();
