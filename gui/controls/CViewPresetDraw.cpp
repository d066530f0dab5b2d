// CViewPreset's drawing: the tag and preset columns with their rows, arrows and scroll thumb,
// the entry menu and the confirmation box, painted in the browser's own colours from the lists
// the view keeps.
#include "gui/controls/CViewPreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/TextMeasure.h"

namespace
{
// The browser's own colours: grey entries, the current preset's values in green, the selection
// dark with light text.
constexpr CColor kUnavailableFill{135, 135, 135, 255};
constexpr CColor kUnavailableText{85, 85, 85, 255};
constexpr CColor kAvailableFill{170, 170, 170, 255};
constexpr CColor kAvailableText{20, 20, 20, 255};
constexpr CColor kCurrentFill{131, 179, 79, 255};
constexpr CColor kCurrentText{20, 20, 20, 255};
constexpr CColor kSelectedFill{45, 45, 45, 255};
constexpr CColor kSelectedText{208, 208, 208, 255};
constexpr CColor kSelectedFrame{208, 208, 208, 255};
constexpr CColor kSelectedCurrentFill{76, 129, 38, 255};
constexpr CColor kSelectedCurrentText{208, 208, 208, 255};
constexpr CColor kSelectedCurrentFrame{208, 208, 208, 255};
constexpr CColor kEntryFrame{30, 30, 30, 255};
constexpr CColor kMenuFill{200, 200, 200, 255};
constexpr CColor kMenuText{10, 10, 10, 255};
constexpr CColor kBoxFill{0, 0, 0, 255};
constexpr CColor kBoxText{250, 250, 250, 255};
constexpr CColor kThumbFill{170, 170, 170, 255};
constexpr CColor kAfterThumbFrame{208, 208, 208, 255};
constexpr CColor kLabelText{208, 208, 208, 255};

CRect shifted(CRect r, const CPoint& origin)
{
    return r.offset(origin.x, origin.y);
}
} // namespace

void CViewPreset::draw(CDrawContext* context)
{
    if (!listsLoaded_ || !context)
    {
        setDirty(false);
        return;
    }
    drawing_ = true;
    context->saveGlobalState();
    CBitmap* background = getBackground();
    if (background)
    {
        const CPoint origin(size_.left, size_.top);
        if (font_) context->setFont(font_.get());
        background->draw(context, shifted(CRect(0, 0, getWidth(), getHeight()), origin));

        // Filter toggles, each showing the state of its own option.
        const int32_t frames[3] = {option11_ == 1 ? 1 : 0, option12_ == 1 ? 0 : 1,
                                   option13_ == 1 ? 0 : 1};
        const Part toggleParts[3] = {kPartAllPresetsToggle, kPartFavouriteMark, kPartHiddenMark};
        for (int32_t i = 0; i < 3; ++i)
        {
            const PartBitmap& p = parts_[toggleParts[i]];
            if (p.bitmap)
                p.bitmap->draw(context, shifted(optionButtonRect_[i], origin),
                               CPoint(0, frames[i] * p.frameHeight));
        }

        for (int32_t c = 0; c < kColumns; ++c) drawColumn(context, c, origin);
        if (menuShown_) drawMenu(context, origin);
        if (deleteConfirm_ || exportConfirm_)
        {
            const auto [question, what] = getConfirmationLines();
            drawConfirmation(context, origin, question, what.c_str());
        }
    }
    context->restoreGlobalState();
    drawing_ = false;
    setDirty(false);
}

std::pair<std::string, std::string> CViewPreset::getConfirmationLines() const
{
    const bool onPresets = menuColumn_ == kPresetColumn;
    // On the preset list the box deletes that one preset; on a tag column every user preset
    // with that value.
    if (deleteConfirm_)
        return {"Are you sure you want to Delete: " + entryText_ + " ?",
                onPresets ? "This user preset will be deleted !"
                          : "All the users presets tagged by this field will be deleted !"};
    if (!exportConfirm_) return {};
    // On the preset list the export takes the selected presets alone, whatever the tag columns
    // select.
    const auto selected = static_cast<int32_t>(
        std::count_if(presetSelected_.begin(), presetSelected_.end(), [](int32_t s) { return s; }));
    std::string what = "All the presets tagged by the selected field will be exported !";
    if (onPresets && selected <= 1)
        what = "This preset will be exported !";
    else if (onPresets)
        what = "The " + std::to_string(selected) + " selected presets will be exported !";
    return {"Are you sure you want to export the selected items ?", what};
}

void CViewPreset::drawColumn(CDrawContext* c, int32_t column, const CPoint& origin)
{
    const int32_t count = getColumnCount(column);
    const int32_t left = columnLeft(column);
    const int32_t right = columnRight(column);
    const int32_t rh = geometry_.rowHeight;
    const bool isPresets = column == kPresetColumn;
    if (isPresets) scrollbarShown_ = false;
    const bool scrollable = count >= kVisibleRows;
    const int32_t rows = scrollable ? kVisibleRows : count;
    const int32_t scroll = scroll_[column];
    if (scrollable)
    {
        if (isPresets)
        {
            scrollbarShown_ = true;
            const int32_t trackHeight = kVisibleRows * rh;
            const CRect track(right + 1, geometry_.listTop, right + 1 + geometry_.scrollbarWidth,
                              geometry_.listTop + trackHeight);
            c->setFrameColor(kEntryFrame);
            c->drawRect(shifted(track, origin), kDrawStroked);
            int32_t height, offset;
            if (count < 2 * kVisibleRows)
            {
                height = rh * (2 * kVisibleRows - count);
                offset = rh * scroll;
            }
            else
            {
                // The thumb runs the whole track: at the top for the first rows, at the bottom
                // for the last ones.
                height = rh;
                const float position =
                    float((kVisibleRows - 1) * rh) * float(scroll) / float(count - kVisibleRows);
                offset = std::min((kVisibleRows - 1) * rh, static_cast<int32_t>(position + 0.5f));
            }
            height = std::max(std::min(height, trackHeight - offset), 0);
            thumbRect_ =
                CRect(track.left, track.top + offset, track.right, track.top + offset + height);
            c->setFillColor(kThumbFill);
            c->drawRect(shifted(thumbRect_, origin), kDrawFilledAndStroked);
            c->setFrameColor(kAfterThumbFrame);
        }
        const PartBitmap& up = parts_[kPartUpArrow];
        const PartBitmap& down = parts_[kPartDownArrow];
        if (scroll > 0 && up.bitmap)
            up.bitmap->draw(c, shifted(getUpArrowRect(column), origin),
                            CPoint(0, (upPressed_[column] ? 1 : 0) * up.frameHeight));
        if (scroll < count - kVisibleRows && down.bitmap)
            down.bitmap->draw(c, shifted(getDownArrowRect(column), origin),
                              CPoint(0, (downPressed_[column] ? 1 : 0) * down.frameHeight));
    }
    c->setFontColor(kLabelText);
    c->drawString(labels_[column],
                  shifted(CRect(left, geometry_.listTop - static_cast<int32_t>(30 * scale_), right,
                                geometry_.listTop),
                          origin));
    for (int32_t r = 0; r < rows; ++r)
    {
        const int32_t entry = (!isPresets && r == 0) ? 0 : scroll + r;
        if (entry < count) drawRow(c, column, entry, getRowRect(column, r), origin);
    }
}

void CViewPreset::drawRow(CDrawContext* c, int32_t column, int32_t entry, const CRect& rect,
                          const CPoint& origin)
{
    const bool isPresets = column == kPresetColumn;
    const bool selected = !disabled_ && isEntrySelected(column, entry);
    if (isPresets)
    {
        const int32_t row =
            static_cast<int32_t>((rect.top - geometry_.listTop) / std::max(geometry_.rowHeight, 1));
        const int32_t mark = presetMarks_[entry];
        const PartBitmap& fav = parts_[kPartFavouriteMark];
        const PartBitmap& hid = parts_[kPartHiddenMark];
        const PartBitmap& fac = parts_[kPartFactoryMark];
        const CRect favRect = getFavouriteIconRect(row);
        const CRect hidRect = getHiddenIconRect(row);
        if (fav.bitmap)
            fav.bitmap->draw(c, shifted(favRect, origin),
                             CPoint(0, (mark > 0 ? 0 : 1) * fav.frameHeight));
        if (hid.bitmap)
            hid.bitmap->draw(c, shifted(hidRect, origin),
                             CPoint(0, (mark < 0 ? 0 : 1) * hid.frameHeight));
        if (fac.bitmap && presetIsFactory_[entry])
        {
            const CRect facRect(hidRect.right, rect.bottom - 1 - fac.frameHeight,
                                hidRect.right + fac.width, rect.bottom - 1);
            fac.bitmap->draw(c, shifted(facRect, origin));
        }
    }
    const bool current = isEntryCurrent(column, entry);
    const bool available = isPresets || tags_[column].available[entry] != 0;
    CColor fill, text, frame = kEntryFrame;
    if (selected && current)
    {
        fill = kSelectedCurrentFill;
        text = kSelectedCurrentText;
        frame = kSelectedCurrentFrame;
    }
    else if (selected)
    {
        fill = kSelectedFill;
        text = kSelectedText;
        frame = kSelectedFrame;
    }
    else if (current)
    {
        fill = kCurrentFill;
        text = kCurrentText;
    }
    else if (available && !disabled_)
    {
        fill = kAvailableFill;
        text = kAvailableText;
    }
    else
    {
        fill = kUnavailableFill;
        text = kUnavailableText;
    }
    c->setFillColor(fill);
    c->setFrameColor(frame);
    c->drawRect(shifted(rect, origin), kDrawFilledAndStroked);
    c->setFontColor(text);
    const std::size_t limit = isPresets ? kNameTextShown : kTagTextShown;
    c->drawString(firstCharacters(getEntryText(column, entry), limit), shifted(rect, origin));
}

void CViewPreset::drawBox(CDrawContext* c, const CRect& r, const CPoint& origin, const char* text)
{
    c->drawRect(shifted(r, origin), kDrawFilledAndStroked);
    c->drawString(text, shifted(r, origin));
}

void CViewPreset::drawMenu(CDrawContext* c, const CPoint& origin)
{
    // One box per entry, filled and framed, its text centred; the export-only menu has its one
    // entry on the first entry's place.
    c->setFillColor(kMenuFill);
    c->setFontColor(kMenuText);
    if (menuExportOnly_)
    {
        drawBox(c, getMenuEntryRect(0), origin, "Export Selected");
        return;
    }
    drawBox(c, getMenuEntryRect(0), origin, "Delete");
    drawBox(c, getMenuEntryRect(1), origin, "Rename");
    drawBox(c, getMenuEntryRect(2), origin, "Export Selected");
}

void CViewPreset::drawConfirmation(CDrawContext* c, const CPoint& origin, const std::string& line1,
                                   const char* line2)
{
    const int32_t cx = static_cast<int32_t>(getWidth()) / 2;
    c->setFillColor(kBoxFill);
    c->setFrameColor(kBoxText);
    c->setFontColor(kBoxText);
    c->drawRect(shifted(CRect(cx - 200, 175, cx + 200, 275), origin), kDrawFilledAndStroked);
    c->drawString(line1, shifted(CRect(cx - 200, 185, cx + 200, 205), origin));
    c->drawString(line2, shifted(CRect(cx - 200, 245, cx + 200, 265), origin));
    c->setFillColor(kMenuFill);
    c->setFontColor(kMenuText);
    drawBox(c, getYesRect(), origin, "Yes");
    drawBox(c, getNoRect(), origin, "No");
}

// ---- mouse ----
