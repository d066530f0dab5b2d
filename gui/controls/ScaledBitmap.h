// ScaledBitmap: a skin bitmap loaded from its PNG resource and rescaled to the editor's zoom (the
// inverse of the editor's scale), so that controls draw it 1:1.
//
// Film strips (frames stacked vertically) are rescaled to a whole number of pixels per frame.
// With a view given the bitmap is pre-rendered into new pixels at the target size (scale factor
// 1); without one, or when the target is below one pixel, it keeps the loaded pixels with a scale
// factor and is scaled at every draw. A strip too small for one pixel per frame keeps the plain
// zoom as its factor. A resource that does not load gives an empty bitmap.
//
// The size is known at once; the pixels are decoded and rescaled when first drawn, a strip stored
// frame by frame one frame at a time. Skin bitmaps of the same pixels (twin resources) at the same
// zoom share their decoded pixels, in every editor of the process.
#pragma once

#include <cstdint>

#include "gui/toolkit/CBitmap.h"

class CView;

class ScaledBitmap : public CBitmap
{
public:
    ScaledBitmap(int32_t resourceId, double zoom, CView* view, int32_t frames);
};

// The height of a skin bitmap as the program reads it: the logical height rounded to whole pixels.
int32_t getRoundedHeight(const CBitmap& bitmap);
