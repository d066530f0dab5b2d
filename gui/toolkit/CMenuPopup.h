// CMenuPopup: the open list of an option menu, drawn inside the frame above every other view.
//
// It covers the whole frame while open, so it takes every press: a press on an entry chooses it,
// a press on an entry with a sub-menu opens that sub-menu as a further column beside it, a press
// on a separator or a disabled entry does nothing, and a press outside every column closes the
// pop-up without a choice. Moving the pointer over an entry highlights it and opens or closes
// sub-menu columns to match. A column taller than the frame shows the part that fits, with
// arrows at its ends; the wheel scrolls the column under the pointer and a press on an arrow
// scrolls by a page. Keys: Up and Down move the highlight in the last column, Right opens the
// highlighted sub-menu, Left closes the last column, Return chooses, Escape closes.
//
// Geometry is in frame coordinates (the pop-up's parent is the frame).
#pragma once

#include <vector>

#include "gui/toolkit/CView.h"

class COptionMenu;

class CMenuPopup : public CView
{
public:
    CMenuPopup(COptionMenu* root, const CRect& frameSize, const CRect& anchor);
    ~CMenuPopup() override;

    // Takes the pop-up out of its frame (which releases it) and tells the menu.
    void close();

    int32_t getNbColumns() const { return static_cast<int32_t>(columns_.size()); }
    COptionMenu* getColumnMenu(int32_t column) const;
    CRect getColumnRect(int32_t column) const;
    // Where entry index of a column is drawn; empty when the entry is scrolled out of view.
    CRect getEntryRect(int32_t column, int32_t index) const;
    int32_t getFirstVisible(int32_t column) const;
    int32_t getHighlighted(int32_t column) const;
    // Whether a column has more entries than fit, and so scrolls.
    bool isScrolling(int32_t column) const;
    // Scrolls a column by a number of entries (negative: up), within its ends.
    void scrollColumn(int32_t column, int32_t entries);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool takesPresses() const override { return true; }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    void removed(CViewContainer* parent) override;

private:
    struct Column
    {
        SharedPointer<COptionMenu> menu;
        CRect rect;
        bool scrolls = false;
        int32_t first = 0;
        int32_t highlighted = -1;
        // The entry of the column before that opened this one.
        int32_t openedBy = -1;
    };
    enum class Part
    {
        kNone,
        kEntry,
        kUpArrow,
        kDownArrow,
        kInside,
    };
    struct Hit
    {
        int32_t column = -1;
        Part part = Part::kNone;
        int32_t index = -1;
    };

    CCoord entryHeight(const COptionMenu& menu, int32_t index) const;
    // Opens the sub-menu of an entry of a column as the next column, closing deeper ones.
    void openSubmenu(int32_t column, int32_t index);
    void truncateColumns(int32_t count);
    // Places a column of menu at left, top, kept inside the frame; a column that does not fit
    // at the right goes to the left of flipRight instead (when flipRight is not negative).
    Column layoutColumn(COptionMenu* menu, CCoord left, CCoord top, CCoord flipRight,
                        CCoord minWidth) const;
    CRect entriesArea(const Column& c) const;
    int32_t maxFirst(const Column& c) const;
    Hit hitAt(const CPoint& where) const;
    void ensureVisible(int32_t column, int32_t index);
    void moveHighlight(int32_t step);
    void invalidColumns();
    void drawColumn(CDrawContext* context, const Column& c) const;

    SharedPointer<COptionMenu> root_;
    CRect frameSize_;
    std::vector<Column> columns_;
    CCoord rowHeight_;
    CCoord separatorHeight_;
    CCoord arrowHeight_;
    // The size of the check marks and sub-menu arrows against a 12-point font.
    double marks_ = 1.0;
    bool closed_ = false;
};
