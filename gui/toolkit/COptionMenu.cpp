#include "gui/toolkit/COptionMenu.h"

#include <cmath>

#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuPopup.h"

COptionMenu::COptionMenu(const CRect& size, IControlListener* listener, int32_t tag,
                         CBitmap* background, CBitmap* backgroundWhenClick, int32_t style)
    : CParamDisplay(size, listener, tag, background, style),
      backgroundWhenClick_(backgroundWhenClick)
{
    // No entry is current at first; a value that is not a number means none as well.
    setMin(-1.0f);
    CControl::setValue(-1.0f);
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other), currentIndex_(other.currentIndex_),
      backgroundWhenClick_(other.backgroundWhenClick_)
{
    // Entries are the copy's own, so checking or renaming one never shows in the other menu.
    for (const SharedPointer<CMenuItem>& item : other.entries_)
    {
        SharedPointer<COptionMenu> submenu;
        if (COptionMenu* sub = item->getSubmenu())
            submenu = SharedPointer<COptionMenu>::adopt(static_cast<COptionMenu*>(sub->newCopy()));
        entries_.push_back(
            SharedPointer<CMenuItem>::adopt(new CMenuItem(item->getTitle(), 0, submenu.get())));
        entries_.back()->setEnabled(item->isEnabled());
        entries_.back()->setChecked(item->isChecked());
        entries_.back()->setIsSeparator(item->isSeparator());
    }
}

COptionMenu::~COptionMenu()
{
    closePopup();
}

bool COptionMenu::holds(const COptionMenu* menu) const
{
    if (menu == this) return true;
    for (const auto& e : entries_)
        if (const COptionMenu* sub = e->getSubmenu())
            if (sub->holds(menu)) return true;
    return false;
}

CMenuItem* COptionMenu::addEntry(CMenuItem* item, int32_t index)
{
    if (!item) return nullptr;
    const int32_t n = getNbEntries();
    if (index > n || index < -1 || (item->getSubmenu() && item->getSubmenu()->holds(this)))
    {
        item->forget();
        return nullptr;
    }
    SharedPointer<CMenuItem> held = SharedPointer<CMenuItem>::adopt(item);
    if (index == -1 || index == n)
        entries_.push_back(std::move(held));
    else
    {
        entries_.insert(entries_.begin() + index, std::move(held));
        if (currentIndex_ >= index) ++currentIndex_;
    }
    setDirty(true);
    return item;
}

CMenuItem* COptionMenu::addEntry(const std::string& title, int32_t index, int32_t itemFlags)
{
    if (title == "-") itemFlags |= CMenuItem::kSeparator;
    return addEntry(new CMenuItem(title, itemFlags), index);
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const std::string& title)
{
    if (!submenu) return nullptr;
    return addEntry(new CMenuItem(title, CMenuItem::kNoFlags, submenu));
}

CMenuItem* COptionMenu::addSeparator(int32_t index)
{
    return addEntry(new CMenuItem("-", CMenuItem::kSeparator), index);
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (!getEntry(index)) return false;
    closePopup();
    entries_.erase(entries_.begin() + index);
    if (currentIndex_ == index)
        currentIndex_ = -1;
    else if (currentIndex_ > index)
        --currentIndex_;
    setDirty(true);
    return true;
}

void COptionMenu::removeAllEntry()
{
    closePopup();
    entries_.clear();
    currentIndex_ = -1;
    setDirty(true);
}

CMenuItem* COptionMenu::getEntry(int32_t index) const
{
    if (index < 0 || index >= getNbEntries()) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

COptionMenu* COptionMenu::getSubMenu(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    return item ? item->getSubmenu() : nullptr;
}

int32_t COptionMenu::indexWithSeparators(int32_t countedWithoutSeparators) const
{
    if (countedWithoutSeparators < 0) return -1;
    int32_t k = 0;
    for (int32_t i = 0; i < getNbEntries(); ++i)
    {
        if (entries_[static_cast<size_t>(i)]->isSeparator()) continue;
        if (k++ == countedWithoutSeparators) return i;
    }
    return -1;
}

bool COptionMenu::checkEntry(int32_t index, bool state)
{
    CMenuItem* item = getEntry(index);
    if (!item) return false;
    item->setChecked(state);
    return true;
}

bool COptionMenu::checkEntryAlone(int32_t index)
{
    if (!getEntry(index)) return false;
    for (int32_t i = 0; i < getNbEntries(); ++i)
        entries_[static_cast<size_t>(i)]->setChecked(i == index);
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    CMenuItem* item = getEntry(index);
    return item && item->isChecked();
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparator)
{
    const int32_t i = countSeparator ? index : indexWithSeparators(index);
    CMenuItem* item = getEntry(i);
    if (!item || item->isSeparator()) return false;
    currentIndex_ = i;
    CControl::setValue(static_cast<float>(i));
    if (getStyle() & kCheckStyle) checkEntryAlone(i);
    setDirty(true);
    return true;
}

int32_t COptionMenu::getCurrentIndex(bool countSeparator) const
{
    if (countSeparator || currentIndex_ < 0) return currentIndex_;
    int32_t k = 0;
    for (int32_t i = 0; i < currentIndex_; ++i)
        k += !entries_[static_cast<size_t>(i)]->isSeparator();
    return k;
}

CMenuItem* COptionMenu::getCurrentEntry() const
{
    return getEntry(currentIndex_);
}

void COptionMenu::setValue(float value)
{
    CControl::setValue(value);
    const float v = getValue();
    if (v >= 0.0f && v < static_cast<float>(getNbEntries()))
    {
        const int32_t i = static_cast<int32_t>(std::trunc(v));
        if (!getEntry(i)->isSeparator()) currentIndex_ = i;
    }
    setDirty(true);
}

bool COptionMenu::popup()
{
    CFrame* frame = getFrame();
    if (!frame || entries_.empty()) return false;
    closePopup();
    const CRect anchor(parentToFrame(size_.getTopLeft()), size_.getSize());
    auto* p = new CMenuPopup(this, frame->getViewSize(), anchor);
    popup_ = p;
    frame->addView(p);
    frame->setFocusView(p);
    invalid();
    return true;
}

void COptionMenu::closePopup()
{
    if (popup_) popup_->close();
}

void COptionMenu::popupClosed(CMenuPopup* popup)
{
    if (popup_ != popup) return;
    popup_ = nullptr;
    invalid();
}

COptionMenu* COptionMenu::getLastItemMenu(int32_t& index) const
{
    index = lastResult_;
    return lastMenu_;
}

void COptionMenu::choose(COptionMenu* menu, int32_t index)
{
    if (!menu) return;
    CMenuItem* item = menu->getEntry(index);
    if (!item || !item->isSelectable() || item->getSubmenu()) return;
    // The listener may change the menus or the views; keep both menus alive through the report.
    SharedPointer<COptionMenu> holdRoot(this);
    SharedPointer<COptionMenu> holdMenu(menu);
    closePopup();
    lastResult_ = index;
    lastMenu_ = menu;
    lastSubMenuHold_.reset(menu == this ? nullptr : menu);
    menu->setCurrent(index);
    menu->invalid();
    if (menu->getListener())
        menu->valueChanged();
    else if (getListener())
        getListener()->valueChanged(menu);
}

void COptionMenu::setBackgroundWhenClick(CBitmap* bitmap)
{
    backgroundWhenClick_.reset(bitmap);
    setDirty(true);
}

void COptionMenu::draw(CDrawContext* context)
{
    drawBack(context, popup_ ? backgroundWhenClick_.get() : nullptr);
    CMenuItem* item = getCurrentEntry();
    if (item && !item->isSeparator()) drawPlatformText(context, item->getTitle());
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!buttons.isLeftButton()) return kMouseEventNotHandled;
    if (getListener() && buttons.getModifierState() &&
        getListener()->controlModifierClicked(this, buttons) != 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    popup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::removed(CViewContainer* parent)
{
    closePopup();
    CParamDisplay::removed(parent);
}

CView* COptionMenu::newCopy() const
{
    return new COptionMenu(*this);
}
