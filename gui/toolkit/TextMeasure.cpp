#include "gui/toolkit/TextMeasure.h"

#include <cairo.h>

SharedPointer<CDrawContext> makeMeasuringContext()
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    auto context = makeOwned<CDrawContext>(s);
    cairo_surface_destroy(s);
    return context;
}

CCoord measureTextWidth(const CFontDesc* font, std::string_view text)
{
    auto context = makeMeasuringContext();
    context->setFont(font);
    return context->getStringWidth(text);
}
