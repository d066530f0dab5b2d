// CFontDesc: a font by family name, pixel size and style bits, and the toolkit's standard fonts.
//
// The standard fonts are Arial at 12, 18, 14, 9 and 10 pixels. Fonts are looked up through
// fontconfig when text is drawn, which maps Arial to a metric-compatible family where Arial is
// not installed (Liberation Sans on Debian), so text widths match Arial's.
#pragma once

#include <string>

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/Geometry.h"

enum CTxtFace : int32_t
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
    kUnderlineFace = 1 << 3,
};

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(std::string name = "Arial", CCoord size = 12, int32_t style = kNormalFace)
        : name_(std::move(name)), size_(size), style_(style)
    {
    }

    const std::string& getName() const { return name_; }
    CCoord getSize() const { return size_; }
    int32_t getStyle() const { return style_; }
    void setName(std::string name) { name_ = std::move(name); }
    void setSize(CCoord size) { size_ = size; }
    void setStyle(int32_t style) { style_ = style; }

private:
    std::string name_;
    CCoord size_;
    int32_t style_;
};

using CFontRef = CFontDesc*;

// The standard fonts live as long as the process and are never released.
extern const CFontRef kNormalFont;          // Arial 12
extern const CFontRef kNormalFontVeryBig;   // Arial 18
extern const CFontRef kNormalFontBig;       // Arial 14
extern const CFontRef kNormalFontVerySmall; // Arial 9
extern const CFontRef kNormalFontSmaller;   // Arial 10
