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

std::string_view cutAtCharacter(std::string_view text, size_t bytes)
{
    if (bytes >= text.size()) return text;
    // A byte 10xxxxxx continues a character: the cut moves back to where one starts.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

std::string_view firstCharacters(std::string_view text, size_t characters)
{
    size_t bytes = 0;
    for (size_t n = 0; bytes < text.size() && n < characters; ++n)
    {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    return text.substr(0, bytes);
}

std::string fitWithEllipsis(CDrawContext& context, std::string_view text, CCoord width)
{
    if (context.getStringWidth(text) <= width) return std::string(text);
    static constexpr std::string_view kEllipsis = "\u2026";
    // The longest start that fits, found by halving.
    size_t low = 0, high = text.size();
    while (low < high)
    {
        const size_t middle = (low + high + 1) / 2;
        std::string trial(cutAtCharacter(text, middle));
        trial += kEllipsis;
        if (context.getStringWidth(trial) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    std::string fitted(cutAtCharacter(text, low));
    while (!fitted.empty() && fitted.back() == ' ') fitted.pop_back();
    return fitted + std::string(kEllipsis);
}
