// IMultiBitmapControl: the film-strip geometry of a control that draws one frame of a bitmap
// holding several frames stacked vertically: the height of one frame, the number of frames, and
// which frame a value shows.
//
// A value v of 0..1 shows frame floor(v x (frames - 1)), so 0 shows the first frame and 1 the
// last; an inverse strip counts from the other end. Values outside 0..1 show the end frames.
// Frame counts come from the bitmap's height rounded to whole pixels, so a strip rescaled at draw
// time (whose logical height may fall a hair short of a whole number) keeps all its frames.
#pragma once

#include <cstdint>

#include "gui/toolkit/Geometry.h"

class CBitmap;

class IMultiBitmapControl
{
public:
    virtual ~IMultiBitmapControl() = default;

    void setHeightOfOneImage(CCoord height) { heightOfOneImage_ = height > 0 ? height : 0; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage_; }
    void setNumSubPixmaps(int32_t count) { subPixmaps_ = count > 0 ? count : 0; }
    int32_t getNumSubPixmaps() const { return subPixmaps_; }

    // Sets the frame count to the whole frames of the current frame height in the bitmap.
    void recountSubPixmaps(const CBitmap& bitmap);
    // The frame of value (see above); 0 when there are no frames.
    static int32_t frameForValue(float value, int32_t frames, bool inverse = false);

private:
    CCoord heightOfOneImage_ = 0;
    int32_t subPixmaps_ = 0;
};
