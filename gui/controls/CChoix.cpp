#include "gui/controls/CChoix.h"

#include <cmath>
#include <cstring>

namespace
{
// An entry number from the plug-in side; anything that is no number in range names no entry.
int32_t entryNumber(float value)
{
    if (!(value > -1e9f && value < 1e9f)) return -1;
    return static_cast<int32_t>(std::trunc(value));
}
} // namespace

CChoix::CChoix(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
               CBitmap* popupBackground, CBitmap* third, int32_t style, int32_t count,
               ParameterTextSource* effect)
    : COptionMenu(size, listener, tag, background, popupBackground, style), effect_(effect),
      background_(background), popupBackground_(popupBackground), third_(third), count_(count),
      frameRect_(size), targetTag_(tag)
{
}

CChoix::~CChoix() = default;

void CChoix::addItem(const char* text, int32_t enabled)
{
    if (!text) return;
    addEntry(text, -1, enabled ? CMenuItem::kNoFlags : CMenuItem::kDisabled);
}

void CChoix::addSubMenu(CChoix* subMenu, const char* title)
{
    addEntry(subMenu, title ? title : "");
}

void CChoix::setItem(int32_t index, const char* text, int32_t enabled)
{
    CMenuItem* item = getEntry(index);
    if (!item || !text) return;
    item->setEnabled(enabled != 0);
    item->setTitle(text);
    item->setIsSeparator(std::strcmp(text, "-") == 0);
    setDirty(true);
}

int32_t CChoix::setFixedText(int32_t on, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= kFixedTextSize)
    {
        fixedTextMode_ = 0;
        invalid();
        return static_cast<int32_t>(length);
    }
    fixedTextMode_ = on;
    fixedText_.assign(text ? text : "", length);
    invalid();
    return 0;
}

void CChoix::setDisplayDepth(int32_t depth)
{
    displayDepth_ = depth;
    invalid();
}

COptionMenu* CChoix::firstLevel() const
{
    return getSubMenu(getCurrentIndex());
}

COptionMenu* CChoix::secondLevel() const
{
    // The sub-menu of the first level's current entry, by its index counting separators like
    // every other index of the menus.
    COptionMenu* s = firstLevel();
    return s ? s->getSubMenu(s->getCurrentIndex()) : nullptr;
}

CMenuItem* CChoix::getShownEntry() const
{
    switch (displayDepth_)
    {
    case 0:
        return getCurrentEntry();
    case 1:
    {
        COptionMenu* s = firstLevel();
        return s ? s->getCurrentEntry() : getCurrentEntry();
    }
    case 2:
    {
        COptionMenu* s = firstLevel();
        if (!s) return getCurrentEntry();
        COptionMenu* t = secondLevel();
        return t ? t->getCurrentEntry() : s->getCurrentEntry();
    }
    default:
        return nullptr;
    }
}

void CChoix::draw(CDrawContext* context)
{
    if (fixedTextMode_)
    {
        if (CBitmap* b = getDrawBackground()) b->draw(context, size_, CPoint(), 1.0f);
        drawPlatformText(context, fixedText_);
    }
    else if (displayDepth_ == 0 || ((displayDepth_ == 1 || displayDepth_ == 2) && !firstLevel()))
    {
        COptionMenu::draw(context);
        return;
    }
    else if (displayDepth_ == 1 || displayDepth_ == 2)
    {
        drawBack(context, isPopupOpen() ? getBackgroundWhenClick() : nullptr);
        CMenuItem* item = getShownEntry();
        if (item && !item->isSeparator()) drawPlatformText(context, item->getTitle());
    }
    // Whatever was drawn, the view is up to date, so it is not drawn again until something
    // changes.
    setDirty(false);
}

void CChoix::updateValue(int32_t, float value)
{
    COptionMenu::setValue(value);
    setCurrent(entryNumber(value));
    looseFocus();
    invalid();
}

void CChoix::selectSubEntry(int32_t, float entry, float subEntry)
{
    for (int32_t i = 0; i < getNbEntries(); ++i)
    {
        checkEntry(i, false);
        if (COptionMenu* sub = getSubMenu(i))
            for (int32_t j = 0; j < sub->getNbEntries(); ++j) sub->checkEntry(j, false);
    }
    COptionMenu::setValue(entry);
    setCurrent(entryNumber(entry));
    if (COptionMenu* s = firstLevel()) s->setCurrent(entryNumber(subEntry));
    looseFocus();
    invalid();
}

void CChoix::selectEntryPath(int32_t, float entry, float subEntry, float subSubEntry)
{
    COptionMenu::setValue(entry);
    setCurrent(entryNumber(entry));
    if (COptionMenu* s = firstLevel())
    {
        s->setCurrent(entryNumber(subEntry));
        if (COptionMenu* t = secondLevel()) t->setCurrent(entryNumber(subSubEntry));
    }
    looseFocus();
    invalid();
}

void CChoix::enableEntry(float entry, int32_t enabled)
{
    if (CMenuItem* item = getEntry(entryNumber(entry)))
    {
        item->setEnabled(enabled != 0);
        if (COptionMenu* sub = item->getSubmenu())
            for (int32_t j = 0; j < sub->getNbEntries(); ++j)
                sub->getEntry(j)->setEnabled(enabled != 0);
    }
    looseFocus();
    invalid();
}

void CChoix::selectLook(int32_t, int32_t look)
{
    if (look == 0)
    {
        if (popupBackground_) setBackground(popupBackground_.get());
    }
    else if (background_)
        setBackground(background_.get());
    setDirty(true);
}

int32_t CChoix::findTagAt(int32_t x, int32_t y)
{
    return shown_ && frameRect_.pointInside(CPoint(x, y)) ? getTag() : -1;
}

CBitmap* CChoix::getLookBitmap()
{
    return getBackground();
}

int32_t CChoix::getReceiverTag()
{
    return getTag();
}

const char* CChoix::getEntryText(int32_t index)
{
    CMenuItem* item = getEntry(index);
    return item ? item->getTitle().c_str() : nullptr;
}

CView* CChoix::newCopy() const
{
    return new CChoix(*this);
}
