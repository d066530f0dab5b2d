#include "gui/controls/CPopUp.h"

#include <cmath>

#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/TextMeasure.h"

CPopUp::CPopUp(const CRect& size, CBitmap* background, CBitmap* second, CBitmap* third,
               CBitmap* fourth, void*, ParameterTextSource* effect, CViewContainer* container)
    : CView(size),
      effect_(effect), bitmaps_{SharedPointer<CBitmap>(second), SharedPointer<CBitmap>(third),
                                SharedPointer<CBitmap>(fourth)},
      container_(container), font_(kNormalFont)
{
    setBackground(background);
    setMouseEnabled(false);
}

CPopUp::~CPopUp() = default;

CCoord CPopUp::backgroundHeight() const
{
    CBitmap* b = getBackground();
    return b ? getRoundedHeight(*b) : 0;
}

void CPopUp::showParameter(int32_t tag, int32_t withName)
{
    tag_ = tag;
    if (tag == -1) return;
    std::string text;
    if (withName != 0 && effect_)
    {
        const char* name = effect_->getParameterName(tag, 0);
        text = name ? name : "";
        text += " : ";
    }
    // The display text, a blank and the unit; a display of one character or none (such as "-")
    // adds nothing. (The display is copied before the unit is asked for: both may come from the
    // plug-in side's one text buffer.)
    const char* display = effect_ ? effect_->getParameterDisplay(tag) : nullptr;
    const std::string displayText = display ? display : "";
    if (displayText.size() > 1)
    {
        const char* unit = effect_->getParameterUnit(tag);
        text += displayText;
        text += " ";
        text += unit ? unit : "";
    }
    if (text.size() > kMaxText) text.resize(kMaxText);
    text_ = text;
    // The width the text takes, known before the pop-up is placed (the editor keeps it inside
    // the window by it).
    width_ = static_cast<int32_t>(std::trunc(measureTextWidth(font_.get(), text_) + 15.0));
    CBitmap* b = getBackground();
    setViewSize(CRect(x_, y_, x_ + (b ? b->getWidth() : 0), y_ + backgroundHeight()), true);
}

void CPopUp::setPosition(int32_t x, int32_t y)
{
    x_ = x;
    y_ = y;
}

void CPopUp::setFont(CFontDesc* font)
{
    if (font) font_.reset(font);
}

void CPopUp::draw(CDrawContext* context)
{
    context->setFont(font_.get());
    context->setFontColor(kWhiteCColor);
    context->setFrameColor(kWhiteCColor);
    width_ = static_cast<int32_t>(std::trunc(context->getStringWidth(text_) + 15.0));
    CRect rect(x_, y_, x_ + width_, y_ + backgroundHeight());
    rect.normalize();
    // An unchanged rectangle invalidates nothing, so redrawing does not ask for another redraw.
    setViewSize(rect, true);
    CView::draw(context);
    context->setLineWidth(1);
    context->drawRect(rect, kDrawStroked);
    context->drawString(text_, rect, kCenterText, true);
    setDirty(false);
}

void CPopUp::updateValue(int32_t, float)
{
    setDirty(true);
}

void CPopUp::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
}

CView* CPopUp::newCopy() const
{
    return new CPopUp(*this);
}
