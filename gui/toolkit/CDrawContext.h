// CDrawContext: drawing on a cairo image surface with the state the views use: fill, frame and
// font colours, line width, font, clip rectangle and the origin of the current view's parent.
//
// Filled rectangles cover exactly their pixels; stroked rectangles and lines are drawn through
// pixel centres so that a 1-pixel outline lies inside the rectangle and a line covers the pixels
// from its first point to its last, both included. Text is placed by the font's ascent and
// descent, so that a string centred in a rectangle sits at the same height whatever its letters.
// saveGlobalState/restoreGlobalState keep and bring back the whole state, clip and origin included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class PlatformBitmap;

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked,
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

class CDrawContext : public CBaseObject
{
public:
    // Draws on the surface (the context takes a reference of its own).
    explicit CDrawContext(cairo_surface_t* surface);
    ~CDrawContext() override;

    cairo_surface_t* getSurface() const { return surface_; }
    cairo_t* getCairo() const { return cr_; }

    void setFillColor(const CColor& c) { state_.fillColor = c; }
    CColor getFillColor() const { return state_.fillColor; }
    void setFrameColor(const CColor& c) { state_.frameColor = c; }
    CColor getFrameColor() const { return state_.frameColor; }
    void setFontColor(const CColor& c) { state_.fontColor = c; }
    CColor getFontColor() const { return state_.fontColor; }
    void setLineWidth(CCoord width) { state_.lineWidth = width > 0 ? width : 1; }
    CCoord getLineWidth() const { return state_.lineWidth; }
    void setGlobalAlpha(float alpha);
    float getGlobalAlpha() const { return state_.globalAlpha; }
    // Selects a font; size 0 keeps the font's own size, style -1 the font's own style.
    void setFont(const CFontDesc* font, CCoord size = 0, int32_t style = -1);
    const std::string& getFontName() const { return state_.fontName; }
    CCoord getFontSize() const { return state_.fontSize; }
    int32_t getFontStyle() const { return state_.fontStyle; }

    // The origin of the coordinates that follow, relative to the current one.
    void translate(CCoord dx, CCoord dy);
    CPoint getOffset() const { return state_.offset; }
    // Restricts drawing to rect (in current coordinates) within the clip of the surface.
    void setClipRect(const CRect& rect);
    CRect getClipRect() const;

    void saveGlobalState();
    void restoreGlobalState();

    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void drawLine(const CPoint& from, const CPoint& to);
    void drawPoint(const CPoint& p, const CColor& color);
    void drawString(std::string_view text, const CRect& rect, CHoriTxtAlign align = kCenterText,
                    bool antialias = true);
    CCoord getStringWidth(std::string_view text);
    // The pixels of bitmap from offset (logical units) into rect, clipped to rect.
    void drawBitmap(const PlatformBitmap& bitmap, const CRect& rect, const CPoint& offset,
                    float alpha);

protected:
    // Image pixels per logical pixel of the surface (offscreen images drawn at a higher density).
    void setBaseScale(double scale);

private:
    struct State
    {
        CColor fillColor = kWhiteCColor;
        CColor frameColor = kBlackCColor;
        CColor fontColor = kWhiteCColor;
        CCoord lineWidth = 1;
        float globalAlpha = 1.0f;
        std::string fontName = "Arial";
        CCoord fontSize = 12;
        int32_t fontStyle = kNormalFace;
        CPoint offset;
        CRect clip;
    };

    void setSource(const CColor& c);
    void selectFont();

    cairo_surface_t* surface_;
    cairo_t* cr_;
    double baseScale_ = 1.0;
    State state_;
    std::vector<State> stack_;
};
