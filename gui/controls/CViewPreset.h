// CViewPreset: the preset browser. One control draws the catalogue as seven side-by-side lists:
// six tag columns (bank, type, author, feeling, style, project), each holding "All" and the
// distinct values of its tag, and the presets that the entries selected in the tag columns let
// through. The user filters, selects, loads, marks, renames, deletes and exports presets in it.
//
// Everything shown comes from the effect interface and is copied into the view's own lists when
// the editor (or the view itself, after an edit) asks for a reload; drawing reads only those
// copies. Every index into the lists is checked against the lists as they are at that moment, so
// a reload that shrinks a list leaves no selection, scroll position or menu pointing past its end.
// The in-view menu keeps the preset number and the text of the entry it was opened on, so a
// delete or a rename acts on what the user chose even when the lists moved in between; the wheel
// and the list keys do nothing while the menu, a confirmation box or the rename field is open.
//
// The rename field is a text field the view owns; while a rename is under way it is also a child
// of the frame (placed over the entry), and the view takes it out again when the rename ends, when
// the view leaves the frame, and when the view is destroyed. The view tree is never changed while
// the view is drawing. Only the UI thread calls the view.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/CFonctionsVST.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/toolkit/CControl.h"

class CInterfaceEffetVst;
class CViewPresetCallback;
class CTextEdit;
class CFontDesc;

class CViewPreset : public CControl, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kColumns = 7;
    static constexpr int32_t kTagColumns = 6;
    static constexpr int32_t kPresetColumn = 6;
    static constexpr int32_t kVisibleRows = 16;
    // Characters drawn of a tag text and of a preset name.
    static constexpr int32_t kTagTextShown = 14;
    static constexpr int32_t kNameTextShown = 29;
    // The catalogue column each view column stands for.
    static constexpr std::array<PresetColumn, kColumns> kColumnCodes{0, 6, 1, 4, 5, 2, 9};

    // Parts of setPartBitmap.
    enum Part
    {
        kPartUpArrow = 0,
        kPartDownArrow = 1,
        kPartFactoryMark = 2,
        kPartUnused = 4,
        kPartHiddenMark = 6,
        kPartFavouriteMark = 7,
        kPartAllPresetsToggle = 8,
    };

    CViewPreset(CViewPresetCallback* callback, const CRect& rect, IControlListener* listener,
                int32_t tag, CInterfaceEffetVst* dataSource, CBitmap* background,
                int32_t layoutType, double scale);
    ~CViewPreset() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    void setFrame(CFrame* frame) override;

    // Takes no value: redraws.
    void updateValue(int32_t tag, float value) override;

    void setPartBitmap(int32_t part, int32_t frameCount, CBitmap* bitmap);
    void setFrameOffset(int32_t x, int32_t y);
    void setFont(CFontDesc* font);
    void setDisabled(int32_t flag);

    // Loading.
    void setPresetKind(PresetKind kind);
    void refreshColumns(PresetKind kind);
    void refreshLists();
    void showCurrentPreset(PresetKind kind, int32_t index);
    void showCurrentPresetIfKind(PresetKind kind);
    void refreshAvailability();
    int32_t getColumnCount(int32_t viewColumn) const;

    // Operations of the editor.
    void commitRename();
    void setMarkOfSelected(int32_t mark);
    void setMarkOfMultiSelection(int32_t mark);
    void copySelectedToUser(const char* bank, const char* author, const char* type,
                            const char* style, const char* feeling, const char* project,
                            const char* name);
    void setTagsOfSelected(const char* bank, const char* author, const char* type,
                           const char* style, const char* feeling, const char* project,
                           const char* name, int32_t mark);
    void setTagsOfMultiSelection(const char* bank, const char* author, const char* type,
                                 const char* style, const char* feeling, const char* project);
    // The text of tag index `index` of the column of that code; null for another code or an
    // index outside the column.
    const char* getTagEntryText(PresetColumn code, int32_t index) const;
    // flag 0: the selected preset's name, else the current one's, else "Unknown"; flag 1: the
    // current preset's name (kept in a buffer, with its factory flag, for when it is not listed).
    const char* getPresetName(int32_t flag);
    // The creation and modification dates of the preset getPresetName names (flag as there), as
    // the data source lists them; "-" for each when it names none that is listed.
    std::pair<std::string, std::string> getPresetDates(int32_t flag);
    int32_t getSelectionTagIndex(PresetColumn code);
    int32_t getCurrentTagIndex(PresetColumn code);
    // 1 when one preset or several are selected, else -1.
    int32_t hasSelection() const;
    int32_t isSelectionFactory() const;

    // State the editor reads.
    bool takeSelectionChanged();
    bool isMultiSelection() const { return multiSelection_; }
    PresetKind getPresetKind() const { return kind_; }
    bool isLoaded() const { return listsLoaded_; }

    // State tests and the editor look at.
    int32_t getScroll(int32_t viewColumn) const;
    int32_t getSelectedPreset() const { return selectedPreset_; }
    int32_t getCurrentPreset() const { return currentPreset_; }
    bool isEntrySelected(int32_t viewColumn, int32_t entry) const;
    bool isEntryCurrent(int32_t viewColumn, int32_t entry) const;
    const std::string& getEntryText(int32_t viewColumn, int32_t entry) const;
    bool isMenuShown() const { return menuShown_; }
    bool isMenuExportOnly() const { return menuExportOnly_; }
    bool isDeleteConfirmShown() const { return deleteConfirm_; }
    bool isExportConfirmShown() const { return exportConfirm_; }
    // The question and the line under it of the confirmation box shown; empty when none is.
    std::pair<std::string, std::string> getConfirmationLines() const;
    bool isRenameFieldShown() const { return renameFieldShown_; }
    CTextEdit* getRenameField() const;
    bool isScrollbarShown() const { return scrollbarShown_; }
    const CRect& getThumbRect() const { return thumbRect_; }
    // Rectangles relative to the view's top-left.
    CRect getRowRect(int32_t viewColumn, int32_t row) const;
    CRect getUpArrowRect(int32_t viewColumn) const;
    CRect getDownArrowRect(int32_t viewColumn) const;
    CRect getMenuEntryRect(int32_t entry) const;
    CRect getYesRect() const;
    CRect getNoRect() const;
    CRect getToggleRect(int32_t option) const;
    CRect getFavouriteIconRect(int32_t row) const;
    CRect getHiddenIconRect(int32_t row) const;

    struct Geometry
    {
        int32_t firstColumnX, listTop, columnWidth, presetColumnWidth, columnGap, rowHeight,
            scrollbarWidth;
    };
    const Geometry& geometry() const { return geometry_; }

    // Ends the rename without committing and takes the field out of the frame.
    void cancelRename();

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CViewPreset(const CViewPreset& other) = default;

private:
    struct TagColumn
    {
        std::vector<std::string> texts;
        std::vector<int32_t> available, selected, current;
        int32_t count() const { return static_cast<int32_t>(texts.size()); }
    };
    struct PartBitmap
    {
        SharedPointer<CBitmap> bitmap;
        int32_t frames = 0;
        int32_t width = 0;
        int32_t frameHeight = 0;
    };

    // Loading helpers.
    void markCurrent(int32_t index);
    std::array<int32_t*, kPresetSelectionLists> selections();
    void clampScrolls();
    int32_t maxScroll(int32_t viewColumn) const;
    void redraw();

    // Geometry.
    int32_t columnLeft(int32_t viewColumn) const;
    int32_t columnRight(int32_t viewColumn) const;
    int32_t columnAt(CCoord x) const;
    int32_t rowAt(CCoord y, int32_t rows) const;
    int32_t shownRows(int32_t viewColumn) const;
    void computeToggleRects();
    bool presetIndexValid(int32_t index) const;
    bool hasSelectedPreset() const { return presetIndexValid(selectedPreset_); }

    // Drawing.
    void drawColumn(CDrawContext* c, int32_t viewColumn, const CPoint& origin);
    void drawRow(CDrawContext* c, int32_t viewColumn, int32_t entry, const CRect& rect,
                 const CPoint& origin);
    void drawMenu(CDrawContext* c, const CPoint& origin);
    void drawConfirmation(CDrawContext* c, const CPoint& origin, const std::string& line1,
                          const char* line2);
    void drawBox(CDrawContext* c, const CRect& r, const CPoint& origin, const char* text);

    // Interaction helpers.
    bool modalOpen() const;
    bool pressToggles(const CPoint& p);
    bool pressConfirmation(const CPoint& p);
    bool pressMenu(const CPoint& p);
    bool pressMarks(const CPoint& p);
    void pressLists(const CPoint& p, const CButtonState& buttons);
    void openEntryMenu(int32_t row, int32_t viewColumn, int32_t entry);
    void showRenameField();
    void hideRenameField();
    void runDelete();
    void runExport();
    void selectSingle(int32_t viewColumn, int32_t entry);
    std::vector<int32_t>& selectedOf(int32_t viewColumn);
    int32_t countSelectedPresets() const;

    CViewPresetCallback* callback_;
    CInterfaceEffetVst* dataSource_;
    PresetKind kind_ = 1;
    int32_t layoutType_;
    double scale_;
    Geometry geometry_{};

    bool selectionChanged_ = false;
    bool multiSelection_ = false;
    bool drawing_ = false;
    bool listsLoaded_ = false;
    bool disabled_ = false;

    std::array<std::string, kColumns> labels_;
    std::array<TagColumn, kTagColumns> tags_;
    std::array<int32_t, kColumns> scroll_{};
    std::array<bool, kColumns> upPressed_{};
    std::array<bool, kColumns> downPressed_{};

    std::vector<std::string> presetNames_;
    std::vector<PresetNumber> presetNumbers_;
    std::vector<int32_t> presetIdentifiers_; // -1 where the data source lists none
    std::vector<int32_t> presetSelected_;
    std::vector<int32_t> presetIsFactory_;
    std::vector<int32_t> presetMarks_;
    int32_t currentPreset_ = -1;
    int32_t selectedPreset_ = -1;
    int32_t lastSingleSelected_ = -1;
    std::string presetNameBuffer_ = "Unknown";
    bool currentIsFactory_ = true;

    // In-view menu and confirmation box: the entry they were opened on.
    bool menuShown_ = false;
    bool menuOnPresets_ = false;
    bool menuExportOnly_ = false;
    bool deleteConfirm_ = false;
    bool exportConfirm_ = false;
    int32_t menuColumn_ = -1;
    int32_t menuRow_ = -1;
    PresetNumber menuNumber_ = -1;
    int32_t menuIdentifier_ = -1;
    std::string entryText_;

    // Rename field (owned; a child of the frame only while shown).
    // The rename field belongs to one view: a copy of the view makes a field of its own.
    struct OwnField : SharedPointer<CTextEdit>
    {
        OwnField();
        OwnField(const OwnField&);
        ~OwnField();
        OwnField& operator=(const OwnField&);
        using SharedPointer<CTextEdit>::operator=;
    };
    void makeRenameField();
    OwnField renameField_;
    bool renameFieldShown_ = false;

    // Mouse.
    int32_t downColumn_ = -1;
    int32_t repeatCounter_ = 0;
    CPoint lastMouse_;
    bool thumbDragging_ = false;
    int32_t thumbDragY_ = 0;
    bool scrollbarShown_ = false;
    CRect thumbRect_;

    // Filter toggles: all presets (option 11), favourites only (12), hidden ones left out (13).
    std::array<CRect, 3> optionButtonRect_;
    int32_t option11_ = 0, option12_ = 0, option13_ = 0;
    bool toggle11Pending_ = false, toggle12Pending_ = false, toggle13Pending_ = false;

    std::array<PartBitmap, 9> parts_;
    SharedPointer<CFontDesc> font_;
    int32_t frameOffsetX_ = 0, frameOffsetY_ = 0;

    std::array<char, 512> exportPath_{};
    std::array<char, 512> exportFileName_{};
};
