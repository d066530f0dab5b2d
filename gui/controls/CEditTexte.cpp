#include "gui/controls/CEditTexte.h"

#include <string>

#include "gui/toolkit/CFrame.h"

CEditTexte::CEditTexte(const CRect& size, IControlListener* listener, int32_t tag,
                       CBitmap* background, int32_t style, ParameterTextSource* effect,
                       CViewContainer* container)
    : CTextEdit(size, listener, tag, nullptr, background, style), effect_(effect),
      container_(container)
{
}

CMouseEventResult CEditTexte::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons.isLeftButton())
        if (CFrame* frame = getFrame()) frame->setFocusView(this);
    return CTextEdit::onMouseDown(where, buttons);
}

void CEditTexte::updateValue(int32_t, float)
{
    const char* display = effect_ ? effect_->getParameterDisplay(getTag()) : nullptr;
    std::string text = display ? display : "";
    if (text.size() > static_cast<size_t>(getMaxLength()))
        text.resize(static_cast<size_t>(getMaxLength()));
    setText(text.c_str());
    setDirty(true);
    invalid();
}

void CEditTexte::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
    invalid();
}

CView* CEditTexte::newCopy() const
{
    return new CEditTexte(*this);
}
