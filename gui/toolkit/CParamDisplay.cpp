#include "gui/toolkit/CParamDisplay.h"

#include <cstdio>

#include "gui/toolkit/TextMeasure.h"

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32_t style)
    : CControl(size, nullptr, -1, background), font_(kNormalFont), style_(style)
{
}

CParamDisplay::CParamDisplay(const CRect& size, IControlListener* listener, int32_t tag,
                             CBitmap* background, int32_t style)
    : CControl(size, listener, tag, background), font_(kNormalFont), style_(style)
{
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::draw(CDrawContext* context)
{
    drawBack(context);
    if (!(style_ & kNoTextStyle))
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(getValue()));
        drawPlatformText(context, text);
    }
    setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext* context, CBitmap* replacement)
{
    if (CBitmap* bitmap = replacement ? replacement : getDrawBackground())
        bitmap->draw(context, size_);
    else if (!getTransparency())
    {
        context->setFillColor(backColor_);
        context->drawRect(size_, kDrawFilled);
    }
    if (style_ & kFrameStyle)
    {
        context->setFrameColor(frameColor_);
        context->setLineWidth(1);
        context->drawRect(size_, kDrawStroked);
    }
}

void CParamDisplay::drawPlatformText(CDrawContext* context, std::string_view text)
{
    if (style_ & kNoTextStyle) return;
    context->setFont(font_.get());
    context->setFontColor(fontColor_);
    // A text too long for the field ends with an ellipsis rather than running under its edges.
    const CRect r = getTextRect();
    context->drawString(fitWithEllipsis(*context, text, r.getWidth()), r, horiAlign_, antialias_);
}

CRect CParamDisplay::getTextRect() const
{
    CRect r = size_;
    r.left += textInset_;
    r.right -= textInset_ + roomRight_;
    if (r.right < r.left) r.right = r.left;
    return r;
}

void CParamDisplay::setFont(CFontDesc* font)
{
    if (!font) return;
    font_.reset(font);
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    fontColor_ = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color)
{
    backColor_ = color;
    setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor_ = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiAlign_ = align;
    setDirty(true);
}

void CParamDisplay::setTextInset(CCoord inset)
{
    textInset_ = inset > 0 ? inset : 0;
    setDirty(true);
}

void CParamDisplay::setStyle(int32_t style)
{
    style_ = style;
    setDirty(true);
}

CView* CParamDisplay::newCopy() const
{
    return new CParamDisplay(*this);
}
