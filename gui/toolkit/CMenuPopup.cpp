#include "gui/toolkit/CMenuPopup.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/COptionMenu.h"
#include "gui/toolkit/SkinPalette.h"
#include "gui/toolkit/TextMeasure.h"

namespace
{
constexpr CCoord kMargin = 2;  // kept free at the frame's edges
constexpr CCoord kPadding = 3; // above the first and below the last entry
// At a 12-point font; the marks and their gutters grow and shrink with the menu's font.
constexpr CCoord kCheckGutter = 22; // left of the titles: the check mark
constexpr CCoord kArrowGutter = 20; // right of the titles: the sub-menu arrow
constexpr CCoord kMarkFont = 12;
constexpr CCoord kShadow = 3;

// The skin's own colours: a raised panel, light text, the accent for the highlight and the marks.
constexpr CColor kColumnBack = palette::toColor(palette::kPanelRaised);
constexpr CColor kColumnBorder = palette::toColor(palette::kEdgeLight);
constexpr CColor kShadowColour{0, 0, 0, 90};
constexpr CColor kTextColour = palette::toColor(palette::kLabel);
constexpr CColor kDisabledColour = palette::toColor(palette::kInactive);
constexpr CColor kHighlightBack = palette::toColor(palette::kAccent);
constexpr CColor kHighlightText = palette::toColor(palette::kEdgeDark);
constexpr CColor kSeparatorColour = palette::toColor(palette::kEdgeLight);
constexpr CColor kCheckColour = palette::toColor(palette::kAccent);

void setCairoColour(cairo_t* cr, const CColor& c)
{
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void fillTriangle(cairo_t* cr, const CColor& c, CPoint a, CPoint b, CPoint d)
{
    cairo_save(cr);
    setCairoColour(cr, c);
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, d.x, d.y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}
} // namespace

CMenuPopup::CMenuPopup(COptionMenu* root, const CRect& frameSize, const CRect& anchor)
    : CView(frameSize), root_(root), frameSize_(frameSize)
{
    const CCoord fontSize = root->getFont()->getSize();
    rowHeight_ = std::floor(std::max<CCoord>(fontSize, 6) + 10);
    marks_ = std::clamp(fontSize / kMarkFont, 0.75, 2.0);
    separatorHeight_ = 7;
    arrowHeight_ = std::floor(rowHeight_ * 0.7);

    Column c = layoutColumn(root, anchor.left, anchor.bottom, -1, anchor.getWidth());
    // A list that does not fit below the control opens above it when it fits there.
    if (!c.scrolls && anchor.bottom + c.rect.getHeight() > frameSize_.bottom - kMargin &&
        anchor.top - c.rect.getHeight() >= frameSize_.top + kMargin)
        c.rect.moveTo(c.rect.left, anchor.top - c.rect.getHeight());
    columns_.push_back(c);
    const int32_t current = root->getCurrentIndex();
    if (CMenuItem* item = root->getEntry(current))
    {
        if (item->isSelectable()) columns_[0].highlighted = current;
        ensureVisible(0, current);
    }
}

CMenuPopup::~CMenuPopup()
{
    if (!closed_) root_->popupClosed(this);
}

void CMenuPopup::close()
{
    if (closed_) return;
    closed_ = true;
    SharedPointer<CMenuPopup> hold(this);
    root_->popupClosed(this);
    if (CViewContainer* parent = getParentView()) parent->removeView(this);
}

void CMenuPopup::removed(CViewContainer* parent)
{
    CView::removed(parent);
    if (!closed_)
    {
        closed_ = true;
        root_->popupClosed(this);
    }
}

COptionMenu* CMenuPopup::getColumnMenu(int32_t column) const
{
    if (column < 0 || column >= getNbColumns()) return nullptr;
    return columns_[static_cast<size_t>(column)].menu.get();
}

CRect CMenuPopup::getColumnRect(int32_t column) const
{
    if (column < 0 || column >= getNbColumns()) return CRect();
    return columns_[static_cast<size_t>(column)].rect;
}

int32_t CMenuPopup::getFirstVisible(int32_t column) const
{
    if (column < 0 || column >= getNbColumns()) return -1;
    return columns_[static_cast<size_t>(column)].first;
}

int32_t CMenuPopup::getHighlighted(int32_t column) const
{
    if (column < 0 || column >= getNbColumns()) return -1;
    return columns_[static_cast<size_t>(column)].highlighted;
}

bool CMenuPopup::isScrolling(int32_t column) const
{
    return column >= 0 && column < getNbColumns() && columns_[static_cast<size_t>(column)].scrolls;
}

CCoord CMenuPopup::entryHeight(const COptionMenu& menu, int32_t index) const
{
    CMenuItem* item = menu.getEntry(index);
    return item && item->isSeparator() ? separatorHeight_ : rowHeight_;
}

CMenuPopup::Column CMenuPopup::layoutColumn(COptionMenu* menu, CCoord left, CCoord top,
                                            CCoord flipRight, CCoord minWidth) const
{
    Column c;
    c.menu.reset(menu);
    auto context = makeMeasuringContext();
    context->setFont(root_->getFont());
    CCoord titles = 0;
    CCoord content = 2 * kPadding;
    for (int32_t i = 0; i < menu->getNbEntries(); ++i)
    {
        CMenuItem* item = menu->getEntry(i);
        if (!item->isSeparator())
            titles = std::max(titles, context->getStringWidth(item->getTitle()));
        content += entryHeight(*menu, i);
    }
    const CCoord roomX = frameSize_.getWidth() - 2 * kMargin;
    const CCoord roomY = frameSize_.getHeight() - 2 * kMargin;
    const CCoord width =
        std::min(roomX, std::max(minWidth, std::ceil(titles) +
                                               std::ceil((kCheckGutter + kArrowGutter) * marks_)));
    CCoord height = content;
    if (content > roomY)
    {
        c.scrolls = true;
        height = roomY;
        top = frameSize_.top + kMargin;
    }
    if (top + height > frameSize_.bottom - kMargin) top = frameSize_.bottom - kMargin - height;
    if (top < frameSize_.top + kMargin) top = frameSize_.top + kMargin;
    if (left + width > frameSize_.right - kMargin)
        left = flipRight >= 0 ? flipRight - width : frameSize_.right - kMargin - width;
    if (left + width > frameSize_.right - kMargin) left = frameSize_.right - kMargin - width;
    if (left < frameSize_.left + kMargin) left = frameSize_.left + kMargin;
    c.rect = CRect(std::floor(left), std::floor(top), std::floor(left) + width,
                   std::floor(top) + height);
    return c;
}

CRect CMenuPopup::entriesArea(const Column& c) const
{
    CRect r = c.rect;
    r.inset(0, kPadding);
    if (c.scrolls)
    {
        r.top += arrowHeight_;
        r.bottom -= arrowHeight_;
    }
    return r;
}

int32_t CMenuPopup::maxFirst(const Column& c) const
{
    const CCoord room = entriesArea(c).getHeight();
    CCoord used = 0;
    int32_t first = c.menu->getNbEntries();
    while (first > 0 && used + entryHeight(*c.menu, first - 1) <= room)
        used += entryHeight(*c.menu, --first);
    return first;
}

CRect CMenuPopup::getEntryRect(int32_t column, int32_t index) const
{
    if (column < 0 || column >= getNbColumns()) return CRect();
    const Column& c = columns_[static_cast<size_t>(column)];
    if (index < c.first || index >= c.menu->getNbEntries()) return CRect();
    const CRect area = entriesArea(c);
    CCoord y = area.top;
    for (int32_t i = c.first; i < c.menu->getNbEntries(); ++i)
    {
        const CCoord h = entryHeight(*c.menu, i);
        if (y + h > area.bottom) break;
        if (i == index) return CRect(c.rect.left + 1, y, c.rect.right - 1, y + h);
        y += h;
    }
    return CRect();
}

void CMenuPopup::scrollColumn(int32_t column, int32_t entries)
{
    if (column < 0 || column >= getNbColumns()) return;
    Column& c = columns_[static_cast<size_t>(column)];
    if (!c.scrolls) return;
    const int32_t first = std::clamp(c.first + entries, 0, maxFirst(c));
    if (first == c.first) return;
    // Columns opened from entries of this one would no longer sit beside their entry.
    truncateColumns(column + 1);
    c.first = first;
    invalidColumns();
}

void CMenuPopup::ensureVisible(int32_t column, int32_t index)
{
    Column& c = columns_[static_cast<size_t>(column)];
    if (!c.scrolls || index < 0) return;
    if (index < c.first) c.first = index;
    while (getEntryRect(column, index).isEmpty() && c.first < maxFirst(c)) ++c.first;
}

void CMenuPopup::truncateColumns(int32_t count)
{
    if (count < 1 || count >= getNbColumns()) return;
    invalidColumns();
    columns_.resize(static_cast<size_t>(count));
}

void CMenuPopup::openSubmenu(int32_t column, int32_t index)
{
    Column& parent = columns_[static_cast<size_t>(column)];
    CMenuItem* item = parent.menu->getEntry(index);
    if (!item || !item->isSelectable() || !item->getSubmenu()) return;
    parent.highlighted = index;
    if (column + 1 < getNbColumns() && columns_[static_cast<size_t>(column) + 1].openedBy == index)
        return;
    truncateColumns(column + 1);
    COptionMenu* sub = item->getSubmenu();
    if (sub->getNbEntries() == 0) return;
    const CRect at = getEntryRect(column, index);
    Column c = layoutColumn(sub, parent.rect.right - 1, at.top - kPadding, parent.rect.left + 1, 0);
    c.openedBy = index;
    columns_.push_back(c);
    const int32_t next = column + 1;
    const int32_t current = sub->getCurrentIndex();
    if (current >= 0) ensureVisible(next, current);
    invalidColumns();
}

CMenuPopup::Hit CMenuPopup::hitAt(const CPoint& where) const
{
    Hit hit;
    for (int32_t k = getNbColumns() - 1; k >= 0; --k)
    {
        const Column& c = columns_[static_cast<size_t>(k)];
        if (!c.rect.pointInside(where)) continue;
        hit.column = k;
        hit.part = Part::kInside;
        const CRect area = entriesArea(c);
        if (c.scrolls && where.y < area.top)
            hit.part = Part::kUpArrow;
        else if (c.scrolls && where.y >= area.bottom)
            hit.part = Part::kDownArrow;
        else
        {
            CCoord y = area.top;
            for (int32_t i = c.first; i < c.menu->getNbEntries(); ++i)
            {
                const CCoord h = entryHeight(*c.menu, i);
                if (y + h > area.bottom) break;
                if (where.y >= y && where.y < y + h)
                {
                    hit.part = Part::kEntry;
                    hit.index = i;
                    break;
                }
                y += h;
            }
        }
        return hit;
    }
    return hit;
}

CMouseEventResult CMenuPopup::onMouseDown(CPoint& where, const CButtonState&)
{
    const Hit hit = hitAt(where);
    const auto done = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (hit.part == Part::kNone)
    {
        close();
        return done;
    }
    Column& c = columns_[static_cast<size_t>(hit.column)];
    const int32_t page =
        std::max(1, static_cast<int32_t>(entriesArea(c).getHeight() / rowHeight_) - 1);
    if (hit.part == Part::kUpArrow) scrollColumn(hit.column, -page);
    if (hit.part == Part::kDownArrow) scrollColumn(hit.column, page);
    if (hit.part != Part::kEntry) return done;
    CMenuItem* item = c.menu->getEntry(hit.index);
    if (!item->isSelectable()) return done;
    if (item->getSubmenu())
    {
        openSubmenu(hit.column, hit.index);
        return done;
    }
    SharedPointer<CMenuPopup> hold(this);
    SharedPointer<COptionMenu> menu = c.menu;
    root_->choose(menu.get(), hit.index);
    return done;
}

CMouseEventResult CMenuPopup::onMouseMoved(CPoint& where, const CButtonState&)
{
    const Hit hit = hitAt(where);
    if (hit.part != Part::kEntry) return kMouseEventHandled;
    Column& c = columns_[static_cast<size_t>(hit.column)];
    CMenuItem* item = c.menu->getEntry(hit.index);
    const int32_t highlighted = item->isSelectable() ? hit.index : -1;
    if (highlighted != c.highlighted)
    {
        c.highlighted = highlighted;
        invalidColumns();
    }
    if (item->isSelectable() && item->getSubmenu())
        openSubmenu(hit.column, hit.index);
    else
        truncateColumns(hit.column + 1);
    return kMouseEventHandled;
}

bool CMenuPopup::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState&)
{
    const Hit hit = hitAt(where);
    if (hit.column >= 0 && axis == kMouseWheelAxisY && std::isfinite(distance))
    {
        const float rows = std::clamp(-distance * 3.0f, -1000.0f, 1000.0f);
        scrollColumn(hit.column, static_cast<int32_t>(std::lround(rows)));
    }
    return true;
}

void CMenuPopup::moveHighlight(int32_t step)
{
    const int32_t k = getNbColumns() - 1;
    Column& c = columns_[static_cast<size_t>(k)];
    const int32_t n = c.menu->getNbEntries();
    int32_t i = c.highlighted < 0 ? (step > 0 ? -1 : n) : c.highlighted;
    for (int32_t tries = 0; tries < n; ++tries)
    {
        i += step;
        if (i < 0 || i >= n) return;
        if (c.menu->getEntry(i)->isSelectable()) break;
    }
    if (i < 0 || i >= n || !c.menu->getEntry(i)->isSelectable()) return;
    c.highlighted = i;
    ensureVisible(k, i);
    invalidColumns();
}

int32_t CMenuPopup::onKeyDown(VstKeyCode& key)
{
    SharedPointer<CMenuPopup> hold(this);
    const int32_t k = getNbColumns() - 1;
    Column& c = columns_[static_cast<size_t>(k)];
    CMenuItem* item = c.menu->getEntry(c.highlighted);
    switch (key.virt)
    {
    case VKEY_ESCAPE:
        close();
        break;
    case VKEY_UP:
        moveHighlight(-1);
        break;
    case VKEY_DOWN:
        moveHighlight(1);
        break;
    case VKEY_LEFT:
        truncateColumns(k);
        break;
    case VKEY_RIGHT:
    case VKEY_RETURN:
    case VKEY_ENTER:
        if (!item || !item->isSelectable()) break;
        if (item->getSubmenu())
        {
            openSubmenu(k, c.highlighted);
            if (getNbColumns() > k + 1) moveHighlight(1);
        }
        else if (key.virt != VKEY_RIGHT)
        {
            SharedPointer<COptionMenu> menu = c.menu;
            root_->choose(menu.get(), c.highlighted);
        }
        break;
    default:
        break;
    }
    // While the list is open it takes every key.
    return 1;
}

void CMenuPopup::invalidColumns()
{
    CRect r;
    for (const Column& c : columns_)
    {
        CRect cr = c.rect;
        cr.right += kShadow;
        cr.bottom += kShadow;
        r.unite(cr);
    }
    invalidRect(r);
}

void CMenuPopup::draw(CDrawContext* context)
{
    for (const Column& c : columns_) drawColumn(context, c);
    setDirty(false);
}

void CMenuPopup::drawColumn(CDrawContext* context, const Column& c) const
{
    cairo_t* cr = context->getCairo();
    CRect shadow = c.rect;
    shadow.offset(kShadow, kShadow);
    context->setFillColor(kShadowColour);
    context->drawRect(shadow, kDrawFilled);
    context->setFillColor(kColumnBack);
    context->drawRect(c.rect, kDrawFilled);
    context->setFrameColor(kColumnBorder);
    context->setLineWidth(1);
    context->drawRect(c.rect, kDrawStroked);

    context->saveGlobalState();
    CRect inner = c.rect;
    inner.inset(1, 1);
    context->setClipRect(inner);
    context->setFont(root_->getFont());
    const CRect area = entriesArea(c);
    CCoord y = area.top;
    for (int32_t i = c.first; i < c.menu->getNbEntries(); ++i)
    {
        const CCoord h = entryHeight(*c.menu, i);
        if (y + h > area.bottom) break;
        const CRect row(c.rect.left + 1, y, c.rect.right - 1, y + h);
        y += h;
        CMenuItem* item = c.menu->getEntry(i);
        const CCoord mid = std::floor(row.top + h / 2);
        if (item->isSeparator())
        {
            context->setFrameColor(kSeparatorColour);
            context->drawLine(CPoint(row.left + 6, mid), CPoint(row.right - 7, mid));
            continue;
        }
        const bool lit = i == c.highlighted && item->isSelectable();
        if (lit)
        {
            context->setFillColor(kHighlightBack);
            context->drawRect(CRect(row.left + 2, row.top + 1, row.right - 2, row.bottom - 1),
                              kDrawFilled);
        }
        const CColor text = !item->isEnabled() ? kDisabledColour
                            : lit              ? kHighlightText
                                               : kTextColour;
        if (item->isChecked())
        {
            cairo_save(cr);
            setCairoColour(cr, lit ? kHighlightText : item->isEnabled() ? kCheckColour : text);
            cairo_set_line_width(cr, 1.8 * marks_);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, row.left + 7 * marks_, mid);
            cairo_line_to(cr, row.left + 10.5 * marks_, mid + 3.5 * marks_);
            cairo_line_to(cr, row.left + 16 * marks_, mid - 4 * marks_);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        context->setFontColor(text);
        context->drawString(item->getTitle(),
                            CRect(row.left + std::round(kCheckGutter * marks_) - 1, row.top,
                                  row.right - std::round(kArrowGutter * marks_) + 1, row.bottom),
                            kLeftText);
        if (item->getSubmenu())
            fillTriangle(cr, text, CPoint(row.right - 12 * marks_, mid - 4 * marks_),
                         CPoint(row.right - 12 * marks_, mid + 5 * marks_),
                         CPoint(row.right - 7 * marks_, mid + 0.5 * marks_));
    }
    if (c.scrolls)
    {
        const CCoord cx = std::floor((c.rect.left + c.rect.right) / 2);
        const CCoord upMid = c.rect.top + kPadding + arrowHeight_ / 2;
        const CCoord downMid = c.rect.bottom - kPadding - arrowHeight_ / 2;
        fillTriangle(cr, c.first > 0 ? kTextColour : kDisabledColour, CPoint(cx - 5, upMid + 2.5),
                     CPoint(cx + 5, upMid + 2.5), CPoint(cx, upMid - 2.5));
        fillTriangle(cr, c.first < maxFirst(c) ? kTextColour : kDisabledColour,
                     CPoint(cx - 5, downMid - 2.5), CPoint(cx + 5, downMid - 2.5),
                     CPoint(cx, downMid + 2.5));
    }
    context->restoreGlobalState();
}
