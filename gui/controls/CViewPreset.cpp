// CViewPreset's lists and what the user does in them: reloads from the effect interface,
// selection, the entry menu, confirmations, rename, marks and tag edits. Its drawing is in
// CViewPresetDraw.cpp.
#include "gui/controls/CViewPreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CViewPresetCallback.h"
#include "gui/controls/ValidName.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CTextEdit.h"
#include "params/PresetMemory.h"

namespace
{
// Texts the view keeps are cut to this many characters.
constexpr std::size_t kTextLimit = 127;
// A list longer than this from the data source is taken as broken and cut.
constexpr int32_t kMaxEntries = 100000;
// Preset numbers below this are treated as factory presets, and a copy that answers a lower number
// counts as failed.
constexpr PresetNumber kFirstUserNumber = 1000;

// Column headers in view order; setPresetKind restores them.
constexpr const char* kLabels[CViewPreset::kColumns] = {"BANK",  "TYPE",    "AUTHOR", "FEELING",
                                                        "STYLE", "PROJECT", "PRESET"};
// View column of each selection list, in the catalogue's order: bank, author, type, style,
// feeling, project.
constexpr int32_t kSelectionColumns[kPresetSelectionLists] = {0, 2, 1, 4, 3, 5};

// A text written by the data source into a buffer: bounded to the buffer and to kTextLimit.
std::string boundedText(const char* text, std::size_t capacity)
{
    // A null text gives an empty string. strnlen stops at the bound, so a buffer without a
    // terminator is never read past it; a 256-byte buffer passed as 255 keeps at most 127
    // characters.
    if (!text) return {};
    return std::string(text, strnlen(text, std::min(capacity, kTextLimit)));
}

// Clamps in 64 bits before narrowing, so a count of 200000 against kMaxEntries becomes 100000 and
// a negative one becomes 0.
int32_t clampInt(int64_t v, int64_t lo, int64_t hi)
{
    return static_cast<int32_t>(std::max(lo, std::min(v, hi)));
}

// The rename field: a text field that also ends the browser's rename when Escape cancels it.
class RenameField : public CTextEdit
{
public:
    // The placeholder text is replaced by the entry's text whenever the field is shown.
    RenameField(const CRect& r, IControlListener* listener, int32_t tag, CViewPreset* owner)
        : CTextEdit(r, listener, tag, "testTestTEST", nullptr, 0), owner_(owner)
    {
    }
    // Called by the view's destructor: the frame may still hold the field, and a later Escape must
    // not reach a destroyed view.
    void forgetOwner() { owner_ = nullptr; }
    // The browser takes the text only through commitRename; a press elsewhere drops it.
    bool commitsWhenLeft() const override { return false; }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        // The text field handles the key first. Escape then also ends the browser's rename, which
        // takes the field out of its parent.
        const int32_t result = CTextEdit::onKeyDown(key);
        if (key.virt == VKEY_ESCAPE && owner_) owner_->cancelRename();
        return result;
    }

private:
    CViewPreset* owner_;
};
} // namespace

// A non-finite, zero or negative scale falls back to 1.0, so every scaled length below stays
// finite.
CViewPreset::CViewPreset(CViewPresetCallback* callback, const CRect& rect,
                         IControlListener* listener, int32_t tag, CInterfaceEffetVst* dataSource,
                         CBitmap* background, int32_t layoutType, double scale)
    : CControl(rect, listener, tag, background), callback_(callback), dataSource_(dataSource),
      layoutType_(layoutType), scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0)
{
    // Focus lets Escape, the arrow keys and Return reach onKeyDown.
    setWantsFocus(true);
    const auto s = [this](double v) { return static_cast<int32_t>(v * scale_); };
    // Each base length is multiplied by the scale and truncated: at scale 1.5, 34 becomes 51 and 6
    // becomes 9.
    geometry_ = {s(100), s(380), s(200), s(400), s(6), s(34), s(20)};
    // Until the first refreshColumns, each tag column holds only All, available and selected, with
    // no current entry.
    for (auto& col : tags_)
    {
        col.texts = {"All"};
        col.available = {1};
        col.selected = {1};
        col.current = {0};
    }
    for (int32_t c = 0; c < kColumns; ++c) labels_[c] = kLabels[c];
    // The toggle rects depend on the part bitmaps; setPartBitmap recomputes them once bitmaps are
    // set.
    makeRenameField();
    computeToggleRects();
}

CViewPreset::OwnField::OwnField() = default;

// A copy starts with no field, so a copied view never shares the original's rename field; newCopy
// makes a fresh one.
CViewPreset::OwnField::OwnField(const OwnField&) : SharedPointer<CTextEdit>() {}

CViewPreset::OwnField::~OwnField() = default;

// Assignment keeps the target's own field for the same reason.
CViewPreset::OwnField& CViewPreset::OwnField::operator=(const OwnField&)
{
    return *this;
}

void CViewPreset::makeRenameField()
{
    // The field gets this view as owner so Escape inside it can end the rename.
    renameField_ =
        SharedPointer<CTextEdit>::adopt(new RenameField(CRect(), getListener(), getTag(), this));
    // The field takes only what a name may hold: a refused key shows on the field and the rest
    // of the rename stays.
    renameField_->setMaxLength(static_cast<int32_t>(kMaxNameLength));
    renameField_->setCharacterRule(isNameCharacter);
    // A new field is in no frame yet.
    renameFieldShown_ = false;
}

CViewPreset::~CViewPreset()
{
    // The owner link is cut first, since the field can outlive the view while its frame keeps a
    // reference.
    static_cast<RenameField*>(renameField_.get())->forgetOwner();
    // A field still shown is taken out of its parent so it does not stay on screen without the
    // view.
    if (CViewContainer* parent = renameField_->getParentView())
        parent->removeView(renameField_.get());
}

// ---- geometry ----

int32_t CViewPreset::columnLeft(int32_t c) const
{
    // Columns sit at a fixed step of width plus gap: with firstColumnX 100, columnWidth 200 and
    // gap 6, column 2 starts at 512.
    return geometry_.firstColumnX + c * (geometry_.columnWidth + geometry_.columnGap);
}

int32_t CViewPreset::columnRight(int32_t c) const
{
    // Only the preset column uses its own width; every other column has columnWidth.
    return columnLeft(c) +
           (c == kPresetColumn ? geometry_.presetColumnWidth : geometry_.columnWidth);
}

int32_t CViewPreset::columnAt(CCoord x) const
{
    // Both edges are inclusive, so a shared edge pixel goes to the lower column, and a point in a
    // gap gives -1.
    for (int32_t c = 0; c < kColumns; ++c)
        if (x >= columnLeft(c) && x <= columnRight(c)) return c;
    return -1;
}

int32_t CViewPreset::rowAt(CCoord y, int32_t rows) const
{
    // The bottom edge is inclusive, so a boundary pixel counts for the upper row; points outside
    // the first rows rows give -1.
    for (int32_t r = 0; r < rows; ++r)
    {
        const int32_t top = geometry_.listTop + r * geometry_.rowHeight;
        if (y >= top && y <= top + geometry_.rowHeight) return r;
    }
    return -1;
}

int32_t CViewPreset::shownRows(int32_t c) const
{
    // A short list shows only its entries, so presses below them find no row.
    return std::min(getColumnCount(c), kVisibleRows);
}

CRect CViewPreset::getRowRect(int32_t c, int32_t row) const
{
    const int32_t top = geometry_.listTop + row * geometry_.rowHeight;
    return CRect(columnLeft(c), top, columnRight(c), top + geometry_.rowHeight);
}

CRect CViewPreset::getUpArrowRect(int32_t c) const
{
    const PartBitmap& a = parts_[kPartUpArrow];
    const int32_t mid = (columnLeft(c) + columnRight(c)) / 2;
    const int32_t y = geometry_.listTop + kVisibleRows * geometry_.rowHeight + 2;
    // Both arrows lie two pixels below the last visible row. The up arrow starts five pixels right
    // of the column's middle.
    return CRect(mid + 5, y, mid + 5 + a.width, y + a.frameHeight);
}

CRect CViewPreset::getDownArrowRect(int32_t c) const
{
    const PartBitmap& a = parts_[kPartDownArrow];
    const int32_t mid = (columnLeft(c) + columnRight(c)) / 2;
    const int32_t y = geometry_.listTop + kVisibleRows * geometry_.rowHeight + 2;
    // The down arrow ends five pixels left of the middle; both arrows use the size setPartBitmap
    // shares between them.
    return CRect(mid - a.width - 5, y, mid - 5, y + a.frameHeight);
}

CRect CViewPreset::getMenuEntryRect(int32_t entry) const
{
    // With no menu open there is no entry rect.
    if (menuColumn_ < 0) return CRect();
    const int32_t left = columnLeft(menuColumn_) + 2 * geometry_.columnWidth / 3;
    const int32_t h = geometry_.rowHeight / 2;
    // Entries stack one row apart from the menu row, each starting half a row higher and two
    // thirds into the column: with rowHeight 20, entry 1 of a menu at row 3 has its top at listTop
    // + 70.
    const int32_t top = geometry_.listTop + (menuRow_ + entry) * geometry_.rowHeight - h;
    return CRect(left, top, left + geometry_.columnWidth, top + geometry_.rowHeight);
}

CRect CViewPreset::getYesRect() const
{
    const int32_t cx = static_cast<int32_t>(getWidth()) / 2;
    // The confirmation buttons use fixed unscaled pixels around the view's centre: for a view 800
    // wide, Yes spans 319 to 349 and No 451 to 481, both from 215 to 235.
    return CRect(cx - 81, 215, cx - 51, 235);
}

CRect CViewPreset::getNoRect() const
{
    const int32_t cx = static_cast<int32_t>(getWidth()) / 2;
    return CRect(cx + 51, 215, cx + 81, 235);
}

CRect CViewPreset::getToggleRect(int32_t option) const
{
    // Options 11 to 13 map to the three toggle rects; any other option gets an empty rect.
    return option >= 11 && option <= 13 ? optionButtonRect_[option - 11] : CRect();
}

CRect CViewPreset::getFavouriteIconRect(int32_t row) const
{
    const PartBitmap& f = parts_[kPartFavouriteMark];
    // The favourite icon sits past the preset column and the scrollbar width, its bottom one pixel
    // above the row's bottom; the hidden icon follows right after it.
    const int32_t x = columnRight(kPresetColumn) + geometry_.scrollbarWidth;
    const int32_t bottom = geometry_.listTop + (row + 1) * geometry_.rowHeight - 1;
    return CRect(x, bottom - f.frameHeight, x + f.width, bottom);
}

CRect CViewPreset::getHiddenIconRect(int32_t row) const
{
    const PartBitmap& h = parts_[kPartHiddenMark];
    const int32_t x = static_cast<int32_t>(getFavouriteIconRect(row).right);
    const int32_t bottom = geometry_.listTop + (row + 1) * geometry_.rowHeight - 1;
    return CRect(x, bottom - h.frameHeight, x + h.width, bottom);
}

void CViewPreset::computeToggleRects()
{
    const int32_t y = geometry_.listTop - static_cast<int32_t>(120 * scale_);
    const auto place = [y](int32_t x, const PartBitmap& p)
    { return CRect(x, y, x + p.width, y + p.frameHeight); };
    optionButtonRect_[0] = place(static_cast<int32_t>(332 * scale_), parts_[kPartAllPresetsToggle]);
    optionButtonRect_[1] =
        place(static_cast<int32_t>(optionButtonRect_[0].right) + 4, parts_[kPartFavouriteMark]);
    optionButtonRect_[2] =
        place(static_cast<int32_t>(optionButtonRect_[1].right) + static_cast<int32_t>(20 * scale_),
              parts_[kPartHiddenMark]);
}

// ---- settings ----

void CViewPreset::setPartBitmap(int32_t part, int32_t frameCount, CBitmap* bitmap)
{
    // An unknown part changes nothing, but the toggle rects are recomputed all the same.
    const bool known = part == kPartUpArrow || part == kPartDownArrow || part == kPartFactoryMark ||
                       part == kPartUnused || part == kPartHiddenMark ||
                       part == kPartFavouriteMark || part == kPartAllPresetsToggle;
    if (known)
    {
        PartBitmap& p = parts_[static_cast<std::size_t>(part)];
        p.bitmap.reset(bitmap);
        // At least one frame, so the division below never divides by zero.
        p.frames = std::max(frameCount, 1);
        if (bitmap)
        {
            p.width = static_cast<int32_t>(bitmap->getWidth());
            // Frames stack vertically: a 60-pixel bitmap of 3 frames gives frameHeight 20. A null
            // bitmap keeps the previous sizes.
            p.frameHeight = static_cast<int32_t>(std::lround(bitmap->getHeight())) / p.frames;
            // The two arrows share one size.
            if (part == kPartUpArrow || part == kPartDownArrow)
            {
                PartBitmap& other = parts_[part == kPartUpArrow ? kPartDownArrow : kPartUpArrow];
                other.width = p.width;
                other.frameHeight = p.frameHeight;
            }
        }
    }
    computeToggleRects();
}

void CViewPreset::setFrameOffset(int32_t x, int32_t y)
{
    frameOffsetX_ = x;
    frameOffsetY_ = y;
}

void CViewPreset::setFont(CFontDesc* font)
{
    font_.reset(font);
}

void CViewPreset::setDisabled(int32_t flag)
{
    disabled_ = flag != 0;
    redraw();
}

void CViewPreset::updateValue(int32_t, float)
{
    redraw();
}

void CViewPreset::redraw()
{
    setDirty(true);
    invalid();
}

bool CViewPreset::takeSelectionChanged()
{
    // Answers whether the selection changed since the last call and clears the flag, so each
    // change is seen once.
    return std::exchange(selectionChanged_, false);
}

// ---- lists ----

int32_t CViewPreset::getColumnCount(int32_t c) const
{
    // Tag column counts include the All entry at index 0.
    if (c >= 0 && c < kTagColumns) return tags_[c].count();
    if (c == kPresetColumn) return static_cast<int32_t>(presetNames_.size());
    return 0;
}

int32_t CViewPreset::maxScroll(int32_t c) const
{
    // Never negative: a list shorter than the visible rows cannot scroll.
    return std::max(getColumnCount(c) - kVisibleRows, 0);
}

int32_t CViewPreset::getScroll(int32_t c) const
{
    return c >= 0 && c < kColumns ? scroll_[c] : 0;
}

void CViewPreset::clampScrolls()
{
    // Needed after a reload, since a column may have shrunk below its scroll position.
    for (int32_t c = 0; c < kColumns; ++c) scroll_[c] = clampInt(scroll_[c], 0, maxScroll(c));
}

bool CViewPreset::presetIndexValid(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(presetNames_.size());
}

std::vector<int32_t>& CViewPreset::selectedOf(int32_t c)
{
    // c must be a tag column or the preset column; no other value is checked here.
    return c == kPresetColumn ? presetSelected_ : tags_[c].selected;
}

bool CViewPreset::isEntrySelected(int32_t c, int32_t entry) const
{
    if (c < 0 || c >= kColumns || entry < 0 || entry >= getColumnCount(c)) return false;
    // Out-of-range columns or entries answer false, so drawing can ask about any row.
    return (c == kPresetColumn ? presetSelected_[entry] : tags_[c].selected[entry]) != 0;
}

bool CViewPreset::isEntryCurrent(int32_t c, int32_t entry) const
{
    if (c < 0 || c >= kColumns || entry < 0 || entry >= getColumnCount(c)) return false;
    return c == kPresetColumn ? entry == currentPreset_ : tags_[c].current[entry] != 0;
}

const std::string& CViewPreset::getEntryText(int32_t c, int32_t entry) const
{
    // The static empty string lets out-of-range lookups still return a reference.
    static const std::string none;
    if (c < 0 || c >= kColumns || entry < 0 || entry >= getColumnCount(c)) return none;
    return c == kPresetColumn ? presetNames_[entry] : tags_[c].texts[entry];
}

int32_t CViewPreset::countSelectedPresets() const
{
    return static_cast<int32_t>(std::count_if(presetSelected_.begin(), presetSelected_.end(),
                                              [](int32_t s) { return s != 0; }));
}

// Pointers into the tag columns' selection vectors, in catalogue order. refreshColumns replaces
// those vectors, so each use takes them afresh rather than keeping them.
std::array<int32_t*, kPresetSelectionLists> CViewPreset::selections()
{
    std::array<int32_t*, kPresetSelectionLists> lists{};
    for (int32_t i = 0; i < kPresetSelectionLists; ++i)
        lists[i] = tags_[kSelectionColumns[i]].selected.data();
    return lists;
}

// Only the UI thread calls the view and drawing never reloads, so a reload cannot meet a draw in
// progress; the lists are marked unloaded while they are rebuilt all the same.
void CViewPreset::refreshColumns(PresetKind kind)
{
    // A reload for another preset kind leaves this view as it is.
    if (kind != kind_) return;
    listsLoaded_ = false;
    for (const int32_t c : kSelectionColumns)
    {
        const PresetColumn code = kColumnCodes[c];
        // The count is clamped before it sizes the vector.
        const int32_t n = clampInt(dataSource_->getTagCount(kind_, code), 0, kMaxEntries);
        // Slot 0 is All; value i of the source goes to slot i + 1.
        std::vector<std::string> texts(static_cast<std::size_t>(n) + 1);
        texts[0] = "All";
        for (int32_t i = 0; i < n; ++i)
        {
            // The zeroed buffer reads as empty if the source writes nothing, and its last byte is
            // kept out of the bound.
            char buffer[256] = {};
            dataSource_->getTagText(kind_, code, buffer, i);
            texts[i + 1] = boundedText(buffer, sizeof buffer - 1);
        }
        TagColumn& col = tags_[c];
        std::vector<int32_t> selected(texts.size(), 0);
        if (col.count() != n + 1)
        {
            // Values came or went (a save, a delete, a retag): the column starts again at "All".
            selected[0] = 1;
            col.available.assign(texts.size(), 1);
            col.current.assign(texts.size(), 0);
        }
        else
        {
            // As many values, maybe other ones in another order (a rename re-sorts the list): the
            // selection follows its texts, so that the filter stays on the values chosen, and
            // falls back to "All" when none of them is left.
            selected[0] = col.selected[0];
            // Example: old texts All, A, B with B selected and new texts All, B, C select slot 1,
            // where B now is.
            for (int32_t i = 1; i < col.count(); ++i)
            {
                if (!col.selected[static_cast<std::size_t>(i)]) continue;
                const auto it = std::find(texts.begin() + 1, texts.end(), col.texts[i]);
                if (it != texts.end()) selected[static_cast<std::size_t>(it - texts.begin())] = 1;
            }
            if (std::find(selected.begin(), selected.end(), 1) == selected.end()) selected[0] = 1;
        }
        col.selected = std::move(selected);
        col.texts = std::move(texts);
    }
    // Counts may have shrunk, so scroll positions are brought back into range before anything is
    // drawn.
    clampScrolls();
    // Availability depends on the rebuilt selections and is read before the lists count as loaded.
    refreshAvailability();
    listsLoaded_ = true;
    selectionChanged_ = true;
    multiSelection_ = false;
    // The preset list is rebuilt under the new filter, which also finds the selected preset again
    // by number.
    refreshLists();
    redraw();
}

void CViewPreset::refreshLists()
{
    listsLoaded_ = false;
    // The selection stays on the same presets (by number) when the list changes under it.
    const PresetNumber selectedNumber =
        hasSelectedPreset() ? presetNumbers_[selectedPreset_] : PresetNumber(-1);
    // Both numbers are read before the vectors below are reassigned.
    const PresetNumber lastNumber = presetIndexValid(lastSingleSelected_)
                                        ? presetNumbers_[lastSingleSelected_]
                                        : PresetNumber(-1);
    auto lists = selections();
    // The selection lists become the data source's filter. Its answer is taken as the length of
    // the filtered list and clamped like a tag count.
    const int32_t n = clampInt(dataSource_->setBrowserFilter(kind_, lists.data()), 0, kMaxEntries);
    // A new list starts at the top.
    scroll_[kPresetColumn] = 0;
    presetNames_.assign(n, std::string());
    presetNumbers_.assign(n, 0);
    presetIdentifiers_.assign(n, -1);
    presetSelected_.assign(n, 0);
    presetIsFactory_.assign(n, 0);
    presetMarks_.assign(n, 0);
    for (int32_t i = 0; i < n; ++i)
    {
        const PresetInfo* info = dataSource_->getPresetInfo(kind_, i);
        // A missing info gives an empty name and identifier -1; the name is bounded by its field's
        // size.
        presetNames_[i] = info ? boundedText(info->name, sizeof info->name) : std::string();
        presetIdentifiers_[i] = info ? info->identifier : -1;
        presetNumbers_[i] = dataSource_->getPresetNumber(kind_, i);
        // Factory status follows from the number alone.
        presetIsFactory_[i] = presetNumbers_[i] < kFirstUserNumber;
        // The mark is read by the preset's number; pressMarks and the mark setters write it back
        // the same way.
        presetMarks_[i] = dataSource_->getPresetTag(kind_, 10, presetNumbers_[i]);
    }
    // An empty list has no current preset, and a source answer that is no valid index also becomes
    // -1.
    currentPreset_ = n > 0 ? dataSource_->getPresetTag(kind_, 9, -1) : -1;
    if (!presetIndexValid(currentPreset_)) currentPreset_ = -1;
    const auto find = [this](PresetNumber number)
    {
        if (number < 0) return -1;
        const auto it = std::find(presetNumbers_.begin(), presetNumbers_.end(), number);
        return it == presetNumbers_.end() ? -1 : static_cast<int32_t>(it - presetNumbers_.begin());
    };
    // A previous selection is looked up by number; a preset the new filter leaves out gives -1.
    if (selectedPreset_ != -1) selectedPreset_ = find(selectedNumber);
    if (lastSingleSelected_ != -1) lastSingleSelected_ = find(lastNumber);
    listsLoaded_ = true;
    selectionChanged_ = true;
    redraw();
}

void CViewPreset::setPresetKind(PresetKind kind)
{
    // The options are read again for the new kind, and the pending toggles of options 12 and 13
    // are dropped.
    kind_ = kind;
    for (int32_t c = 0; c < kColumns; ++c) labels_[c] = kLabels[c];
    option11_ = dataSource_->getBrowserOption(kind_, 11);
    option12_ = dataSource_->getBrowserOption(kind_, 12);
    option13_ = dataSource_->getBrowserOption(kind_, 13);
    toggle12Pending_ = toggle13Pending_ = false;
    // The columns are rebuilt first. Every column is then forced back to All, and the preset list
    // is rebuilt from the full catalogue before the current preset is marked.
    refreshColumns(kind_);
    for (auto& col : tags_)
    {
        std::fill(col.selected.begin(), col.selected.end(), 0);
        col.selected[0] = 1;
    }
    refreshLists();
    if (listsLoaded_) markCurrent(-1);
    redraw();
}

void CViewPreset::showCurrentPreset(PresetKind kind, int32_t index)
{
    if (kind != kind_ || !listsLoaded_) return;
    markCurrent(index);
}

void CViewPreset::showCurrentPresetIfKind(PresetKind kind)
{
    if (kind == kind_) showCurrentPreset(kind, -1);
}

void CViewPreset::markCurrent(int32_t index)
{
    // An entry below the first visible ones is brought to the eleventh row.
    const auto scrollTo = [](int32_t entry, int32_t count)
    {
        // Example: entry 25 of a long enough list gives scroll 15, which shows it on row 10.
        // Entries up to kVisibleRows - 2 keep scroll 0.
        return entry > kVisibleRows - 2 ? clampInt(entry - 10, 0, std::max(count - kVisibleRows, 0))
                                        : 0;
    };
    // Current flags are cleared in every column, even one for which the source answers nothing
    // valid.
    for (auto& col : tags_) std::fill(col.current.begin(), col.current.end(), 0);
    for (const int32_t c : kSelectionColumns)
    {
        TagColumn& col = tags_[c];
        // The source's answer is shifted one past All: an answer of -1 marks All as current, and
        // anything outside the column is skipped.
        const int64_t k = int64_t(dataSource_->getPresetTag(kind_, kColumnCodes[c], -1)) + 1;
        if (k < 0 || k >= col.count()) continue;
        col.current[k] = 1;
        scroll_[c] = scrollTo(static_cast<int32_t>(k), col.count());
    }
    currentPreset_ = dataSource_->getPresetTag(kind_, 9, -1);
    if (!presetIndexValid(currentPreset_)) currentPreset_ = -1;
    // index -1 selects the current preset; any other index is taken as given and checked below.
    selectedPreset_ = index == -1 ? currentPreset_ : index;
    const int32_t n = getColumnCount(kPresetColumn);
    // With an empty list or nothing to select, the preset selection flags are left as they were.
    if (n > 0 && selectedPreset_ != -1)
    {
        std::fill(presetSelected_.begin(), presetSelected_.end(), 0);
        if (presetIndexValid(selectedPreset_))
        {
            presetSelected_[selectedPreset_] = 1;
            scroll_[kPresetColumn] = scrollTo(selectedPreset_, n);
        }
        else
        {
            // An index outside the list clears every selection flag and leaves no selected preset.
            selectedPreset_ = -1;
        }
    }
    redraw();
}

void CViewPreset::refreshAvailability()
{
    auto lists = selections();
    for (int32_t c = 0; c < kTagColumns; ++c)
    {
        TagColumn& col = tags_[c];
        // The answer holds one flag per value, without All; a null answer leaves the column's
        // flags as they were.
        const int32_t* arr = dataSource_->getTagAvailability(kind_, kColumnCodes[c], lists.data());
        if (!arr) continue;
        for (int32_t j = 1; j < col.count(); ++j) col.available[j] = arr[j - 1];
        // All is always available.
        col.available[0] = 1;
    }
}

// ---- drawing ----

bool CViewPreset::modalOpen() const
{
    // While any of these is open, the wheel and every key except Escape do nothing.
    return menuShown_ || deleteConfirm_ || exportConfirm_ || renameFieldShown_;
}

CMouseEventResult CViewPreset::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Each press takes focus, so keys reach the view, and resets the arrow repeat count.
    if (CFrame* frame = getFrame()) frame->setFocusView(this);
    repeatCounter_ = 0;
    // A disabled view, or one whose lists are being rebuilt, consumes the press without acting.
    if (disabled_ || !listsLoaded_) return kMouseEventHandled;
    // From here on, presses are handled in view coordinates.
    const CPoint p(where.x - size_.left, where.y - size_.top);
    // The toggles answer before anything else, even while a menu, box or rename is open.
    if (pressToggles(p)) return kMouseEventHandled;
    if (renameFieldShown_)
    {
        // The field takes the presses inside it; any other press ends the rename unsaved.
        if (!renameField_->getViewSize().pointInside(parentToFrame(where))) cancelRename();
        return kMouseEventHandled;
    }
    const bool right = (buttons & kRButton) != 0;
    if (deleteConfirm_ || exportConfirm_)
    {
        // The box waits for its answer; nothing else in the view reacts meanwhile.
        if (!right) pressConfirmation(p);
        return kMouseEventHandled;
    }
    if (!right)
    {
        // With the menu open, every left press goes to it and closes it.
        if (menuShown_)
        {
            pressMenu(p);
            return kMouseEventHandled;
        }
        if (pressMarks(p)) return kMouseEventHandled;
    }
    // Right presses reach the lists even with the menu open, which reopens the menu on the entry
    // pressed.
    pressLists(p, buttons);
    return kMouseEventHandled;
}

bool CViewPreset::pressToggles(const CPoint& p)
{
    // Only the shown flag flips here; the data source is told at mouse up, so one press toggles
    // once.
    if (optionButtonRect_[1].pointInside(p))
    {
        option12_ = option12_ ? 0 : 1;
        toggle12Pending_ = true;
    }
    else if (optionButtonRect_[2].pointInside(p))
    {
        option13_ = option13_ ? 0 : 1;
        toggle13Pending_ = true;
    }
    else if (optionButtonRect_[0].pointInside(p))
    {
        option11_ = option11_ ? 0 : 1;
        toggle11Pending_ = true;
    }
    else
    {
        return false;
    }
    redraw();
    return true;
}

bool CViewPreset::pressConfirmation(const CPoint& p)
{
    const bool yes = getYesRect().pointInside(p);
    const bool no = getNoRect().pointInside(p);
    // A press outside both buttons leaves the box open.
    if (!yes && !no) return false;
    if (yes && deleteConfirm_)
    {
        // The flag is cleared before the action, since runDelete reloads and redraws the whole
        // view.
        deleteConfirm_ = false;
        runDelete();
    }
    else if (yes && exportConfirm_)
    {
        exportConfirm_ = false;
        runExport();
    }
    // Yes or No, the box closes and the menu target is forgotten.
    deleteConfirm_ = exportConfirm_ = false;
    menuColumn_ = menuRow_ = -1;
    redraw();
    return true;
}

void CViewPreset::runDelete()
{
    // Nothing happens unless the menu recorded a column.
    if (menuColumn_ < 0 || menuColumn_ >= kColumns) return;
    auto lists = selections();
    if (menuColumn_ == kPresetColumn)
    {
        // The preset the box named, only while its number still holds it (another instance may
        // have deleted it and given the number to another preset meanwhile).
        const int32_t answer = dataSource_->deleteListedPreset(kind_, lists.data(), menuNumber_,
                                                               menuIdentifier_, entryText_.c_str());
        // An answer of 1 means the preset was no longer there as named; the callback gets the name
        // the box showed.
        if (answer == 1 && callback_ != nullptr) callback_->presetNotDeleted(entryText_.c_str());
    }
    else
    {
        // A tag entry deletes the presets that carry it under the current filter; -1 names no
        // single preset.
        dataSource_->deletePresets(kind_, kColumnCodes[menuColumn_], lists.data(),
                                   entryText_.c_str(), -1);
    }
    // A full reload: every column is back at "All".
    setPresetKind(kind_);
}

void CViewPreset::runExport()
{
    if (!callback_ || menuColumn_ < 0 || menuColumn_ >= kColumns) return;
    // The presets keep their slot names (an import finds their information files by them): the
    // dialog asks for the folder they go into.
    constexpr int32_t kChooseFolder = 2;
    // Only an answer of 1 from the folder dialog goes on, and the path buffer's last byte is then
    // forced to a terminator.
    if (callback_->selectFile(exportPath_.data(), kChooseFolder, 0, kind_) != 1) return;
    exportPath_.back() = '\0';
    exportFileName_.fill('\0');
    // The file name is taken from the chosen path and bounded the same way.
    callback_->getFileName(exportPath_.data(), exportFileName_.data());
    exportFileName_.back() = '\0';
    // The export names the selected presets by number; the selection itself stays as it is.
    std::vector<int32_t> marked(presetSelected_.size(), 0);
    // marked has one slot per listed preset: the preset's number where selected, 0 elsewhere.
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (presetSelected_[i]) marked[i] = presetNumbers_[i];
    auto lists = selections();
    const int32_t written = dataSource_->exportPresets(
        kind_, exportPath_.data(), exportFileName_.data(), kColumnCodes[menuColumn_], lists.data(),
        marked.data(), static_cast<int32_t>(marked.size()));
    // The callback is told how many presets were written and where.
    callback_->presetsExported(written, exportPath_.data());
}

bool CViewPreset::pressMenu(const CPoint& p)
{
    if (menuColumn_ >= 0 && menuRow_ >= 0)
    {
        // A factory preset's menu has one entry, export, in slot 0. Other menus have delete,
        // rename and export in slots 0, 1 and 2. A press outside them closes the menu with nothing
        // done.
        if (menuExportOnly_)
        {
            if (getMenuEntryRect(0).pointInside(p)) exportConfirm_ = true;
        }
        else if (getMenuEntryRect(0).pointInside(p))
        {
            deleteConfirm_ = true;
        }
        else if (getMenuEntryRect(1).pointInside(p))
        {
            showRenameField();
        }
        else if (getMenuEntryRect(2).pointInside(p))
        {
            exportConfirm_ = true;
        }
    }
    // Every press closes the menu and ends a multi-selection.
    menuShown_ = menuOnPresets_ = menuExportOnly_ = false;
    multiSelection_ = false;
    redraw();
    return true;
}

bool CViewPreset::pressMarks(const CPoint& p)
{
    const PartBitmap& fav = parts_[kPartFavouriteMark];
    const PartBitmap& hid = parts_[kPartHiddenMark];
    const int32_t x = static_cast<int32_t>(p.x);
    const CRect favRect = getFavouriteIconRect(0);
    // Only the icon columns' x ranges are tested here, using row 0's rects; the row comes from
    // rowAt below.
    const CRect hidRect = getHiddenIconRect(0);
    const bool onFavourite = fav.width > 0 && x >= favRect.left && x <= favRect.right;
    const bool onHidden = !onFavourite && hid.width > 0 && x >= hidRect.left && x <= hidRect.right;
    // A press in an icon column is consumed even when no preset lies under it.
    if (!onFavourite && !onHidden) return false;
    const int32_t row = rowAt(p.y, shownRows(kPresetColumn));
    const int32_t entry = row < 0 ? -1 : scroll_[kPresetColumn] + row;
    if (presetIndexValid(entry))
    {
        int32_t& mark = presetMarks_[entry];
        // The favourite icon sets 1 on a preset at 0 or -1 and clears a 1 to 0. The hidden icon
        // sets -1 and clears it back to 0, so the two marks exclude each other.
        if (onFavourite)
            mark = mark <= 0 ? 1 : 0;
        else
            mark = mark < 0 ? 0 : -1;
        // The new mark is written at once by the preset's number, with the other fields passed as
        // null, and is shown from the local copy without a reload.
        dataSource_->setPresetTagsDirect(kind_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, mark, presetNumbers_[entry]);
    }
    redraw();
    return true;
}

void CViewPreset::selectSingle(int32_t column, int32_t entry)
{
    // entry must be a valid index of that column.
    auto& sel = selectedOf(column);
    std::fill(sel.begin(), sel.end(), 0);
    sel[entry] = 1;
}

void CViewPreset::pressLists(const CPoint& p, const CButtonState& buttons)
{
    thumbDragging_ = false;
    // A thumb drag starts from any press on the thumb, whatever column lies under it.
    if (scrollbarShown_ && thumbRect_.pointInside(p))
    {
        thumbDragging_ = true;
        thumbDragY_ = static_cast<int32_t>(p.y);
    }
    const int32_t column = columnAt(p.x);
    downColumn_ = column;
    if (column < 0) return;
    const int32_t count = getColumnCount(column);
    int32_t& scroll = scroll_[column];
    // The arrows act only when the column has at least a full view of entries and can still scroll
    // that way.
    if (count >= kVisibleRows)
    {
        if (scroll > 0 && getUpArrowRect(column).pointInside(p))
        {
            upPressed_[column] = true;
            scroll = std::max(scroll - 1, 0);
            redraw();
            return;
        }
        if (scroll < count - kVisibleRows && getDownArrowRect(column).pointInside(p))
        {
            downPressed_[column] = true;
            scroll = std::min(scroll + 1, count - kVisibleRows);
            redraw();
            return;
        }
    }
    const int32_t row = rowAt(p.y, shownRows(column));
    if (row < 0) return;
    const bool isPresets = column == kPresetColumn;
    // Tag columns show All on row 0 whatever the scroll; other rows add the scroll, so scroll 3
    // and row 2 give entry 5.
    const int32_t entry = (!isPresets && row == 0) ? 0 : scroll + row;
    if (entry >= count) return;
    const bool right = (buttons & kRButton) != 0;
    const bool control = (buttons & kControl) != 0;
    const bool shift = (buttons & kShift) != 0;

    if (isPresets && !right)
    {
        // A left press on a preset makes it the selected preset. A plain press selects only it and
        // loads it by number, while Control or Shift go on to the multi-selection below.
        selectedPreset_ = entry;
        if (!control && !shift)
        {
            selectSingle(column, entry);
            multiSelection_ = false;
            lastSingleSelected_ = entry;
            selectionChanged_ = true;
            dataSource_->selectPresetByNumber(kind_, presetNumbers_[entry]);
            redraw();
            return;
        }
        redraw();
    }
    if (!isPresets && entry == 0)
    {
        // Pressing All resets the column's filter and rebuilds the preset list, dropping the
        // selected preset.
        selectSingle(column, 0);
        refreshAvailability();
        multiSelection_ = false;
        selectedPreset_ = -1;
        refreshLists();
        selectionChanged_ = true;
        return;
    }

    auto& sel = selectedOf(column);
    if (right)
    {
        // In tag columns the All entry is not counted.
        const int32_t first = isPresets ? 0 : 1;
        int32_t selectedCount = 0, last = -1;
        for (int32_t i = first; i < count; ++i)
            if (sel[i])
            {
                ++selectedCount;
                last = i;
            }
        // With two or more selected, the selection stays and the menu opens at the last selected
        // entry, on row last - scroll clamped into the visible rows.
        if (selectedCount >= 2)
        {
            openEntryMenu(clampInt(last - scroll, 0, kVisibleRows - 1), column, last);
        }
        else
        {
            // With fewer, the pressed entry alone is selected and the menu opens on it.
            selectSingle(column, entry);
            // The preset the menu acts on is the one the info panel names, without loading it.
            if (isPresets) selectedPreset_ = entry;
            openEntryMenu(row, column, entry);
        }
    }
    else if (!control && !shift)
    {
        selectSingle(column, entry);
    }
    else
    {
        if (control)
        {
            // Control toggles the entry; in a tag column All is dropped, so the filter keeps only
            // the chosen values.
            sel[entry] = sel[entry] ? 0 : 1;
            if (!isPresets) sel[0] = 0;
        }
        if (shift)
        {
            // Shift selects from the highest selected entry above 0 (1 when none) to the pressed
            // one: with 3 selected, a Shift press on 7 selects 3 to 7, skipping unavailable tag
            // values.
            int32_t last = 1;
            for (int32_t i = count - 1; i > 0; --i)
                if (sel[i])
                {
                    last = i;
                    break;
                }
            for (int32_t i = std::min(last, entry); i <= std::max(last, entry) && i < count; ++i)
                if (isPresets || tags_[column].available[i]) sel[i] = 1;
        }
    }

    // Every press that got this far recomputes availability from the changed selections.
    refreshAvailability();
    multiSelection_ = false;
    // A tag change rebuilds the preset list and drops the selected preset.
    if (!isPresets)
    {
        selectedPreset_ = -1;
        refreshLists();
        selectionChanged_ = true;
        return;
    }
    lastSingleSelected_ = -1;
    const int32_t selectedCount = countSelectedPresets();
    // More than one selected preset switches to multi-selection with no single selected preset.
    if (selectedCount > 1)
    {
        multiSelection_ = true;
        selectedPreset_ = -1;
    }
    else
    {
        // A left press leaves the one preset still selected (or none) as the selected preset.
        if (!right)
        {
            const auto it = std::find(presetSelected_.begin(), presetSelected_.end(), 1);
            selectedPreset_ = it == presetSelected_.end()
                                  ? -1
                                  : static_cast<int32_t>(it - presetSelected_.begin());
        }
        // lastSingleSelected_ follows the single selection; a right press keeps the selected
        // preset set above.
        lastSingleSelected_ = selectedPreset_;
    }
    selectionChanged_ = true;
    redraw();
}

void CViewPreset::openEntryMenu(int32_t row, int32_t column, int32_t entry)
{
    const bool onPresets = column == kPresetColumn;
    menuShown_ = true;
    menuOnPresets_ = onPresets;
    // A factory preset offers only export.
    menuExportOnly_ = onPresets && presetIsFactory_[entry];
    menuColumn_ = column;
    menuRow_ = row;
    // The text, number and identifier are stored now, so the later delete, rename or export acts
    // on what the menu named, even after a reload.
    entryText_ = getEntryText(column, entry);
    menuNumber_ = onPresets ? presetNumbers_[entry] : PresetNumber(-1);
    menuIdentifier_ = onPresets ? presetIdentifiers_[entry] : -1;
    redraw();
}

CMouseEventResult CViewPreset::onMouseUp(CPoint&, const CButtonState&)
{
    if (disabled_) return kMouseEventHandled;
    thumbDragging_ = false;
    // Each arrow held by the press is released.
    if (downColumn_ >= 0 && downColumn_ < kColumns)
        upPressed_[downColumn_] = downPressed_[downColumn_] = false;
    // Pending toggles reach the data source only here. Each flag is then read back from the
    // source, so the view shows what the source holds.
    if (std::exchange(toggle12Pending_, false))
    {
        dataSource_->toggleBrowserOption(kind_, 12);
        option12_ = dataSource_->getBrowserOption(kind_, 12);
    }
    if (std::exchange(toggle13Pending_, false))
    {
        dataSource_->toggleBrowserOption(kind_, 13);
        option13_ = dataSource_->getBrowserOption(kind_, 13);
    }
    if (std::exchange(toggle11Pending_, false))
    {
        dataSource_->toggleBrowserOption(kind_, 11);
        option11_ = dataSource_->getBrowserOption(kind_, 11);
        // Option 11 also marks the current preset again.
        showCurrentPreset(kind_, -1);
    }
    redraw();
    return kMouseEventHandled;
}

CMouseEventResult CViewPreset::onMouseMoved(CPoint& where, const CButtonState&)
{
    const CPoint p(where.x - size_.left, where.y - size_.top);
    const int32_t rh = geometry_.rowHeight;
    const int32_t presets = getColumnCount(kPresetColumn);
    const int32_t span = (kVisibleRows - 1) * rh;
    // The thumb drags only while the preset list is longer than the visible rows.
    if (scrollbarShown_ && thumbDragging_ && presets > kVisibleRows && span > 0)
    {
        // The move is clamped to one span, then step = d / span * n + 0.5, truncated: span 200, n
        // 40 and d 10 give 2.0 + 0.5 = 2.5, so step 2.
        const int32_t d = clampInt(static_cast<int64_t>(p.y - thumbDragY_), -span, span);
        const int32_t n = presets - kVisibleRows;
        int32_t step = static_cast<int32_t>(float(d) / float(span) * float(n) + 0.5f);
        // A move too small for a step still scrolls one once it passes half a row. thumbDragY_
        // moves only when a step was made, so small moves add up.
        if (step == 0)
        {
            if (d > rh / 2)
                step = 1;
            else if (d < -(rh / 2))
                step = -1;
        }
        if (step != 0) thumbDragY_ = static_cast<int32_t>(p.y);
        scroll_[kPresetColumn] = clampInt(int64_t(scroll_[kPresetColumn]) + step, 0, n);
        redraw();
    }
    if (downColumn_ >= 0 && downColumn_ < kColumns &&
        (upPressed_[downColumn_] || downPressed_[downColumn_]))
    {
        // The arrow shown held follows the direction of the mouse, against its own arrow.
        const bool upHeld = p.y > lastMouse_.y;
        upPressed_[downColumn_] = upHeld;
        downPressed_[downColumn_] = !upHeld;
        // Every fourth move event with an arrow held scrolls one entry in the direction shown.
        if (++repeatCounter_ > 3)
        {
            repeatCounter_ = 0;
            int32_t& scroll = scroll_[downColumn_];
            scroll =
                upHeld
                    ? std::max(scroll - 1, 0)
                    : std::max(std::min(scroll + 1, getColumnCount(downColumn_) - kVisibleRows), 0);
        }
        redraw();
    }
    lastMouse_ = p;
    return kMouseEventHandled;
}

bool CViewPreset::onWheel(const CPoint& where, const CMouseWheelAxis&, const float& distance,
                          const CButtonState&)
{
    // The wheel is always consumed, but it scrolls nothing while a menu, box or rename is open or
    // the lists are loading.
    if (modalOpen() || !listsLoaded_) return true;
    const int32_t column = columnAt(where.x - size_.left);
    if (column < 0 || getColumnCount(column) < kVisibleRows) return true;
    int32_t& scroll = scroll_[column];
    const int32_t old = scroll;
    // A positive distance scrolls one entry up and a negative one one entry down, within the
    // column's range.
    if (distance > 0)
        scroll = std::max(scroll - 1, 0);
    else if (distance < 0)
        scroll = std::min(scroll + 1, maxScroll(column));
    if (scroll != old) redraw();
    return true;
}

int32_t CViewPreset::onKeyDown(VstKeyCode& key)
{
    if (key.virt == VKEY_ESCAPE)
    {
        // Escape ends an open rename at any time; the key is still answered -1.
        cancelRename();
        redraw();
        return -1;
    }
    if (modalOpen()) return -1;
    const int32_t count = getColumnCount(kPresetColumn);
    if ((key.virt == VKEY_DOWN || key.virt == VKEY_UP) && count > 0)
    {
        const auto it = std::find(presetSelected_.begin(), presetSelected_.end(), 1);
        // Arrows start from the first selected preset; with none selected they do nothing.
        if (it == presetSelected_.end()) return -1;
        int32_t p = static_cast<int32_t>(it - presetSelected_.begin());
        const bool down = key.virt == VKEY_DOWN;
        p = down ? std::min(p + 1, count - 1) : std::max(p - 1, 0);
        selectedPreset_ = p;
        // When the list is longer than the view, it scrolls one entry with each step, within
        // range.
        if (count > kVisibleRows)
            scroll_[kPresetColumn] =
                clampInt(int64_t(scroll_[kPresetColumn]) + (down ? 1 : -1), 0, maxScroll(6));
        // The new preset is selected alone and loaded by number, as a plain press would do.
        selectSingle(kPresetColumn, p);
        multiSelection_ = false;
        lastSingleSelected_ = p;
        dataSource_->selectPresetByNumber(kind_, presetNumbers_[p]);
        redraw();
        selectionChanged_ = true;
    }
    else if (key.virt == VKEY_RETURN && !disabled_ && countSelectedPresets() == 1)
    {
        const auto it = std::find(presetSelected_.begin(), presetSelected_.end(), 1);
        dataSource_->selectPresetByNumber(kind_, presetNumbers_[it - presetSelected_.begin()]);
        redraw();
    }
    // Every key answers -1.
    return -1;
}

// ---- rename ----

CTextEdit* CViewPreset::getRenameField() const
{
    return renameField_.get();
}

void CViewPreset::showRenameField()
{
    CFrame* frame = getFrame();
    if (!frame || menuColumn_ < 0) return;
    // The field covers the row the menu opened on, converted to frame coordinates.
    const CRect row = getRowRect(menuColumn_, menuRow_);
    const CPoint topLeft = parentToFrame(CPoint(size_.left + row.left, size_.top + row.top));
    const CRect r(topLeft.x, topLeft.y, topLeft.x + row.getWidth(), topLeft.y + row.getHeight());
    renameField_->setViewSize(r, false);
    renameField_->setMouseableArea(r);
    // A text the field refuses leaves it empty, so the rename starts blank.
    if (!renameField_->setText(entryText_.c_str())) renameField_->setText("");
    // The frame takes a reference of its own; the view keeps its one.
    renameField_->remember();
    frame->addView(renameField_.get());
    renameFieldShown_ = true;
    frame->setFocusView(renameField_.get());
}

void CViewPreset::hideRenameField()
{
    // The flag is cleared first; removal happens only when the field has a parent.
    renameFieldShown_ = false;
    if (CViewContainer* parent = renameField_->getParentView())
        parent->removeView(renameField_.get());
}

void CViewPreset::cancelRename()
{
    // Without an open rename, nothing happens.
    if (!renameFieldShown_) return;
    hideRenameField();
    redraw();
}

void CViewPreset::setFrame(CFrame* frame)
{
    // A view leaving its frame takes an unfinished rename with it.
    if (frame != getFrame() && renameFieldShown_) hideRenameField();
    CControl::setFrame(frame);
}

void CViewPreset::commitRename()
{
    if (!renameFieldShown_) return;
    const std::string& typed = renameField_->getText();
    // A text of 128 characters or more becomes empty, which the check below refuses.
    const std::string newText = typed.size() < 128 ? typed : std::string();
    // An empty, too long or invalid text is refused: the rename ends and nothing changes.
    if (isValidName(newText) && newText != entryText_ && menuColumn_ >= 0)
    {
        auto lists = selections();
        if (menuColumn_ == kPresetColumn)
        {
            // A preset rename goes by the menu's preset number, and the preset list is rebuilt
            // after it.
            dataSource_->renameTag(kind_, 9, lists.data(), entryText_.c_str(), newText.c_str(),
                                   menuNumber_);
            refreshLists();
        }
        else
        {
            // A tag rename applies across the filtered presets; the columns are rebuilt because
            // the value list changed.
            dataSource_->renameTag(kind_, kColumnCodes[menuColumn_], lists.data(),
                                   entryText_.c_str(), newText.c_str(), -1);
            refreshColumns(kind_);
        }
        // The current preset is marked again after the rebuild, and entryText_ takes the new text.
        showCurrentPreset(kind_, -1);
        entryText_ = newText;
    }
    // Refused or not, the field shows the kept text before it is hidden.
    renameField_->setText(entryText_.c_str());
    hideRenameField();
    redraw();
}

// ---- operations of the editor ----

void CViewPreset::setMarkOfSelected(int32_t mark)
{
    // Acts on the single selected preset only; with none, nothing is written.
    if (!hasSelectedPreset()) return;
    dataSource_->setPresetTagsDirect(kind_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, mark, presetNumbers_[selectedPreset_]);
    refreshLists();
}

void CViewPreset::setMarkOfMultiSelection(int32_t mark)
{
    for (std::size_t i = 0; i < presetSelected_.size(); ++i)
        if (presetSelected_[i])
            dataSource_->setPresetTagsDirect(kind_, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, mark, presetNumbers_[i]);
    // One reload after all marks are written.
    refreshLists();
}

void CViewPreset::copySelectedToUser(const char* bank, const char* author, const char* type,
                                     const char* style, const char* feeling, const char* project,
                                     const char* name)
{
    if (!hasSelectedPreset()) return;
    const PresetNumber n = dataSource_->copyPresetToUser(kind_, presetNumbers_[selectedPreset_]);
    // A copy lands on a user number; any other answer is a failed copy, which gets no tags.
    if (n < kFirstUserNumber) return;
    dataSource_->setPresetTagsDirect(kind_, bank, author, type, style, feeling, project, name, 0,
                                     n);
    // The columns are rebuilt, since the copy's tags may add values.
    refreshColumns(kind_);
}

void CViewPreset::setTagsOfSelected(const char* bank, const char* author, const char* type,
                                    const char* style, const char* feeling, const char* project,
                                    const char* name, int32_t mark)
{
    if (!hasSelectedPreset()) return;
    dataSource_->setPresetTagsDirect(kind_, bank, author, type, style, feeling, project, name, mark,
                                     presetNumbers_[selectedPreset_]);
    refreshColumns(kind_);
    // The edit is shown with the last single selection, which the rebuild found again by number.
    showCurrentPreset(kind_, lastSingleSelected_);
}

void CViewPreset::setTagsOfMultiSelection(const char* bank, const char* author, const char* type,
                                          const char* style, const char* feeling,
                                          const char* project)
{
    std::vector<PresetNumber> numbers;
    // Numbers are gathered first; each selected preset then gets the tags with no name and mark 0.
    for (std::size_t i = 0; i < presetSelected_.size(); ++i)
        if (presetSelected_[i]) numbers.push_back(presetNumbers_[i]);
    for (const PresetNumber number : numbers)
        dataSource_->setPresetTagsDirect(kind_, bank, author, type, style, feeling, project,
                                         nullptr, 0, number);
    refreshColumns(kind_);
}

const char* CViewPreset::getTagEntryText(PresetColumn code, int32_t index) const
{
    for (int32_t c = 0; c < kTagColumns; ++c)
    {
        if (kColumnCodes[c] != code) continue;
        // index counts real values only, so 0 is the text after All. The pointer lives until the
        // column is rebuilt.
        if (index < 0 || index + 1 >= tags_[c].count()) return nullptr;
        return tags_[c].texts[index + 1].c_str();
    }
    return nullptr;
}

const char* CViewPreset::getPresetName(int32_t flag)
{
    // flag 0 names the selected preset, else the current one, else Unknown.
    if (flag == 0)
    {
        if (hasSelectedPreset()) return presetNames_[selectedPreset_].c_str();
        if (presetIndexValid(currentPreset_)) return presetNames_[currentPreset_].c_str();
        return "Unknown";
    }
    // Any other flag asks the source for the current preset and caches its name and factory flag.
    // An index past the list gives Unknown, and any other invalid index gives the name cached
    // last.
    const int32_t current = dataSource_->getPresetTag(kind_, 9, -1);
    if (presetIndexValid(current))
    {
        presetNameBuffer_ = presetNames_[current];
        currentIsFactory_ = presetIsFactory_[current] != 0;
        return presetNameBuffer_.c_str();
    }
    if (current >= getColumnCount(kPresetColumn)) return "Unknown";
    return presetNameBuffer_.c_str();
}

std::pair<std::string, std::string> CViewPreset::getPresetDates(int32_t flag)
{
    int32_t index = -1;
    if (flag != 0)
        index = dataSource_->getPresetTag(kind_, 9, -1);
    else if (hasSelectedPreset())
        index = selectedPreset_;
    else
        index = currentPreset_;
    const PresetInfo* info =
        presetIndexValid(index) ? dataSource_->getPresetInfo(kind_, index) : nullptr;
    // No valid index, or no info, gives - for both dates; each date is bounded by its field's
    // size.
    if (info == nullptr) return {"-", "-"};
    const auto text = [](const char* field, size_t size)
    { return std::string(field, strnlen(field, size)); };
    return {text(info->creationDate, sizeof info->creationDate),
            text(info->modificationDate, sizeof info->modificationDate)};
}

int32_t CViewPreset::getSelectionTagIndex(PresetColumn code)
{
    // Answers the tag shared by every selected preset, or -1 when they differ or none is selected:
    // tags 2, 2 give 2, and tags 2, 3 give -1.
    int32_t common = -1;
    bool any = false;
    for (std::size_t i = 0; i < presetSelected_.size(); ++i)
    {
        if (!presetSelected_[i]) continue;
        const int32_t tag = dataSource_->getPresetTag(kind_, code, presetNumbers_[i]);
        if (any && tag != common) return -1;
        common = tag;
        any = true;
    }
    return any ? common : -1;
}

int32_t CViewPreset::getCurrentTagIndex(PresetColumn code)
{
    // Only these codes are passed to the source; any other code answers -1.
    switch (code)
    {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return dataSource_->getPresetTag(kind_, code, -1);
    default:
        return -1;
    }
}

int32_t CViewPreset::hasSelection() const
{
    // 1 with a selected preset or a multi-selection, else -1.
    return hasSelectedPreset() || multiSelection_ ? 1 : -1;
}

int32_t CViewPreset::isSelectionFactory() const
{
    // Without a selected preset, this falls back to the flag getPresetName cached last.
    if (hasSelectedPreset()) return presetIsFactory_[selectedPreset_];
    return currentIsFactory_ ? 1 : 0;
}

CView* CViewPreset::newCopy() const
{
    auto* copy = new CViewPreset(*this);
    // The copy's OwnField starts empty, so it gets a rename field of its own, with itself as
    // owner.
    copy->makeRenameField();
    return copy;
}
