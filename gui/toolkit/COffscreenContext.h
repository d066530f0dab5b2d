// COffscreenContext: a drawing context on a new transparent image, whose result is a bitmap.
//
// create() gives none when the size is below one pixel. Drawing between beginDraw and endDraw
// goes into the image; getBitmap() then answers a bitmap that shares those pixels.
#pragma once

#include "gui/toolkit/CBitmap.h"
#include "gui/toolkit/CDrawContext.h"

class COffscreenContext : public CDrawContext
{
public:
    // width x height logical pixels at scaleFactor image pixels per logical pixel.
    static SharedPointer<COffscreenContext> create(CCoord width, CCoord height,
                                                   double scaleFactor = 1.0);

    void beginDraw();
    void endDraw();
    // The image drawn so far, as a bitmap with the context's scale factor.
    SharedPointer<CBitmap> getBitmap() const;

private:
    COffscreenContext(std::shared_ptr<PlatformBitmap> target, double scaleFactor);

    std::shared_ptr<PlatformBitmap> target_;
};
