#include "gui/toolkit/CDrawContext.h"

#include <cairo.h>
#include <string>

#include "gui/toolkit/CBitmap.h"

namespace
{
// Opacity held within 0..1; a value that is not a number counts as 0.
float unitAlpha(float alpha)
{
    return alpha >= 0.0f && alpha <= 1.0f ? alpha : (alpha > 1.0f ? 1.0f : 0.0f);
}
} // namespace

CDrawContext::CDrawContext(cairo_surface_t* surface)
    : surface_(cairo_surface_reference(surface)), cr_(cairo_create(surface))
{
    double w = 0, h = 0;
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
    {
        w = cairo_image_surface_get_width(surface);
        h = cairo_image_surface_get_height(surface);
    }
    state_.clip = CRect(0, 0, w, h);
}

CDrawContext::~CDrawContext()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void CDrawContext::setBaseScale(double scale)
{
    cairo_scale(cr_, scale / baseScale_, scale / baseScale_);
    baseScale_ = scale;
    state_.clip = CRect(state_.clip.left / scale, state_.clip.top / scale,
                        state_.clip.right / scale, state_.clip.bottom / scale);
}

void CDrawContext::setGlobalAlpha(float alpha)
{
    state_.globalAlpha = unitAlpha(alpha);
}

void CDrawContext::setFont(const CFontDesc* font, CCoord size, int32_t style)
{
    if (font)
    {
        state_.fontName = font->getName();
        state_.fontSize = font->getSize();
        state_.fontStyle = font->getStyle();
    }
    if (size > 0) state_.fontSize = size;
    if (style >= 0) state_.fontStyle = style;
}

void CDrawContext::translate(CCoord dx, CCoord dy)
{
    cairo_translate(cr_, dx, dy);
    state_.offset.offset(dx, dy);
}

void CDrawContext::setClipRect(const CRect& rect)
{
    // The clip is kept in surface coordinates, so that a later origin does not move it.
    CRect r = rect;
    r.offset(state_.offset.x, state_.offset.y);
    r.normalize();
    state_.clip = r;
    cairo_reset_clip(cr_);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, baseScale_, baseScale_);
    cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_restore(cr_);
    cairo_clip(cr_);
}

CRect CDrawContext::getClipRect() const
{
    CRect r = state_.clip;
    return r.offset(-state_.offset.x, -state_.offset.y);
}

void CDrawContext::saveGlobalState()
{
    stack_.push_back(state_);
    cairo_save(cr_);
}

void CDrawContext::restoreGlobalState()
{
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_restore(cr_);
}

void CDrawContext::setSource(const CColor& c)
{
    cairo_set_source_rgba(cr_, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                          c.alpha / 255.0 * state_.globalAlpha);
}

void CDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    CRect r = rect;
    r.normalize();
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
    {
        setSource(state_.fillColor);
        cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_fill(cr_);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
    {
        const double half = state_.lineWidth / 2;
        if (r.getWidth() < state_.lineWidth || r.getHeight() < state_.lineWidth) return;
        setSource(state_.frameColor);
        cairo_set_line_width(cr_, state_.lineWidth);
        cairo_rectangle(cr_, r.left + half, r.top + half, r.getWidth() - state_.lineWidth,
                        r.getHeight() - state_.lineWidth);
        cairo_stroke(cr_);
    }
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    setSource(state_.frameColor);
    cairo_set_line_width(cr_, state_.lineWidth);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
    cairo_stroke(cr_);
}

void CDrawContext::drawPoint(const CPoint& p, const CColor& color)
{
    setSource(color);
    cairo_rectangle(cr_, p.x, p.y, 1, 1);
    cairo_fill(cr_);
}

void CDrawContext::selectFont()
{
    cairo_select_font_face(
        cr_, state_.fontName.c_str(),
        (state_.fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        (state_.fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, state_.fontSize > 0 && state_.fontSize < 1000 ? state_.fontSize : 12);
}

CCoord CDrawContext::getStringWidth(std::string_view text)
{
    if (text.empty()) return 0;
    selectFont();
    const std::string s(text);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
}

void CDrawContext::drawString(std::string_view text, const CRect& rect, CHoriTxtAlign align,
                              bool antialias)
{
    if (text.empty()) return;
    selectFont();
    const std::string s(text);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);

    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, s.c_str(), &te);
    double x = rect.left;
    if (align == kCenterText)
        x = rect.left + (rect.getWidth() - te.x_advance) / 2;
    else if (align == kRightText)
        x = rect.right - te.x_advance;
    const double y = rect.top + (rect.getHeight() + fe.ascent - fe.descent) / 2;

    cairo_save(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(cr_);
    setSource(state_.fontColor);
    cairo_move_to(cr_, static_cast<double>(static_cast<long>(x)),
                  static_cast<double>(static_cast<long>(y)));
    cairo_show_text(cr_, s.c_str());
    cairo_restore(cr_);
    if (state_.fontStyle & kUnderlineFace)
    {
        const CColor saved = state_.frameColor;
        state_.frameColor = state_.fontColor;
        const CCoord uy = static_cast<long>(y) + 1;
        drawLine({static_cast<CCoord>(static_cast<long>(x)), uy},
                 {static_cast<CCoord>(static_cast<long>(x + te.x_advance)) - 1, uy});
        state_.frameColor = saved;
    }
}

void CDrawContext::drawBitmap(const PlatformBitmap& bitmap, const CRect& rect, const CPoint& offset,
                              float alpha)
{
    CRect r = rect;
    r.normalize();
    if (r.isEmpty()) return;
    const double scale = bitmap.getScaleFactor();
    // Only the pixel rows drawn need to exist: one piece of a strip.
    double firstRow = 0;
    cairo_surface_t* source =
        bitmap.getSurfaceFor(offset.y * scale, (offset.y + r.getHeight()) * scale, firstRow);
    if (source == nullptr) return;
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr_);
    cairo_translate(cr_, r.left - offset.x, r.top - offset.y);
    cairo_scale(cr_, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr_, source, 0, firstRow);
    // 1:1 copies keep their pixels exact; scaled ones are filtered.
    cairo_pattern_set_filter(cairo_get_source(cr_),
                             scale == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr_, unitAlpha(alpha) * state_.globalAlpha);
    cairo_restore(cr_);
}
