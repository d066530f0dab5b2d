// COptionMenu: a control that shows the title of its current entry and, when pressed, opens a
// pop-up list of its entries inside the frame (CMenuPopup). Entries may open sub-menus, which are
// option menus themselves, nested to any depth.
//
// Indices: an entry's index counts every entry before it, separators included, in the order the
// entries were added; every operation takes and answers such indices unless its countSeparator
// argument is false, in which case separators are skipped in the count. The value of a menu is
// the index of its current entry (-1 while none is current).
//
// Choosing: a press on an entry in the pop-up closes the pop-up, makes that entry current in the
// menu that holds it, and reports that menu to its listener (valueChanged), under that menu's own
// tag; a sub-menu without a listener reports to the listener of the menu that opened the pop-up.
// Separators and disabled entries cannot be chosen. With kCheckStyle, the current entry of a menu
// carries the only check mark of that menu.
#pragma once

#include <string>
#include <vector>

#include "gui/toolkit/CMenuItem.h"
#include "gui/toolkit/CParamDisplay.h"

class CMenuPopup;

class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, IControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, CBitmap* backgroundWhenClick = nullptr,
                int32_t style = 0);
    ~COptionMenu() override;

    // Entries. index -1 appends. Each answers the entry, or null when refused (a bad index, or a
    // sub-menu that is this menu or holds it, which would nest without end).
    CMenuItem* addEntry(CMenuItem* item, int32_t index = -1); // takes over the caller's reference
    // A title of exactly "-" makes a separator.
    CMenuItem* addEntry(const std::string& title, int32_t index = -1,
                        int32_t itemFlags = CMenuItem::kNoFlags);
    CMenuItem* addEntry(COptionMenu* submenu, const std::string& title);
    CMenuItem* addSeparator(int32_t index = -1);
    bool removeEntry(int32_t index);
    void removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries_.size()); }
    CMenuItem* getEntry(int32_t index) const;
    COptionMenu* getSubMenu(int32_t index) const;
    // The index counting separators of the entry that has index countedWithoutSeparators among
    // the entries that are no separators; -1 when there is none.
    int32_t indexWithSeparators(int32_t countedWithoutSeparators) const;

    bool checkEntry(int32_t index, bool state);
    // Checks that entry and clears the marks of every other entry of this menu.
    bool checkEntryAlone(int32_t index);
    bool isCheckEntry(int32_t index) const;

    // Makes an entry current (and the value its index); an index that names no entry, or names a
    // separator, changes nothing and answers false.
    bool setCurrent(int32_t index, bool countSeparator = true);
    int32_t getCurrentIndex(bool countSeparator = true) const;
    CMenuItem* getCurrentEntry() const;
    // Stores the value; a value whose whole part names an entry other than a separator makes
    // that entry current.
    void setValue(float value) override;

    // The pop-up. popup answers false when the menu is not in a frame or has no entries.
    bool popup();
    void closePopup();
    bool isPopupOpen() const { return popup_ != nullptr; }
    CMenuPopup* getPopup() const { return popup_; }
    // The last choice made in this menu's pop-up: the menu that held the entry and its index.
    COptionMenu* getLastItemMenu(int32_t& index) const;
    int32_t getLastResult() const { return lastResult_; }

    void setBackgroundWhenClick(CBitmap* bitmap);
    CBitmap* getBackgroundWhenClick() const { return backgroundWhenClick_.get(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool takesPresses() const override { return true; }
    void removed(CViewContainer* parent) override;

    // Called by the pop-up.
    void popupClosed(CMenuPopup* popup);
    void choose(COptionMenu* menu, int32_t index);

public:
    CView* newCopy() const override;

protected:
    // The entries with copies of their sub-menus; no pop-up open, no choice made.
    COptionMenu(const COptionMenu& other);

private:
    bool holds(const COptionMenu* menu) const;

    std::vector<SharedPointer<CMenuItem>> entries_;
    int32_t currentIndex_ = -1;
    SharedPointer<CBitmap> backgroundWhenClick_;
    CMenuPopup* popup_ = nullptr;
    // The menu of the last choice; held when it is a sub-menu (holding this menu would be a
    // reference to itself).
    COptionMenu* lastMenu_ = nullptr;
    SharedPointer<COptionMenu> lastSubMenuHold_;
    int32_t lastResult_ = -1;
};
