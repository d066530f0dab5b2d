#include "gui/controls/CAfficheTexte.h"

CAfficheTexte::CAfficheTexte(const CRect& size, void*, int32_t tag, CBitmap* background,
                             int32_t style, ParameterTextSource* effect, CViewContainer* container,
                             const char* prefix)
    : CParamDisplay(size, background, style), effect_(effect), container_(container),
      prefix_(prefix ? std::string(prefix).substr(0, kMaxText) : std::string())
{
    setTag(tag);
    CControl::setValue(effect_ ? effect_->getParameter(tag) : 0.0f);
}

void CAfficheTexte::draw(CDrawContext* context)
{
    const char* display = fixed_    ? fixedText_.c_str()
                          : effect_ ? effect_->getParameterDisplay(getTag())
                                    : nullptr;
    text_ = prefix_;
    if (display) text_ += display;
    if (text_.size() > kMaxText) text_.resize(kMaxText);
    drawBack(context);
    drawPlatformText(context, text_);
    setDirty(false);
}

void CAfficheTexte::setFixedText(const char* text)
{
    fixed_ = text != nullptr;
    fixedText_ = text != nullptr ? text : "";
    setDirty(true);
    invalid();
}

void CAfficheTexte::updateValue(int32_t, float value)
{
    CControl::setValue(value);
    setDirty(true);
    invalid();
}

void CAfficheTexte::setShown(int32_t, int32_t shown)
{
    shown_.apply(*this, shown);
}

CView* CAfficheTexte::newCopy() const
{
    return new CAfficheTexte(*this);
}
