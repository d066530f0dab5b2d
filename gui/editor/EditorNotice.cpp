#include "gui/editor/EditorNotice.h"

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFontDesc.h"

EditorNotice::EditorNotice(const CRect& size, std::string text, CFontDesc* font)
    : CView(size), text_(std::move(text)), font_(font)
{
    if (font_ != nullptr) font_->remember();
}

EditorNotice::~EditorNotice()
{
    if (font_ != nullptr) font_->forget();
}

void EditorNotice::setText(std::string text)
{
    text_ = std::move(text);
    setDirty(true);
}

void EditorNotice::draw(CDrawContext* context)
{
    const CRect r = getViewSize();
    context->setFillColor(CColor{40, 20, 20, 230});
    context->drawRect(r, kDrawFilled);
    context->setFontColor(kWhiteCColor);
    context->setFont(font_ != nullptr ? font_ : kNormalFont);
    context->drawString(text_, r, kCenterText);
    setDirty(false);
}
