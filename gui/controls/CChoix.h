// CChoix: the editor's pop-up menu control. Every parameter or editor action chosen from a list is
// shown by one. It is the toolkit's option menu (pop-up, check marks, reporting the chosen entry
// to the listener) with three additions: entries may open sub-menus that are CChoix themselves,
// each knowing the tag of the parameter it serves (its target tag); and the closed menu shows the
// selected entry, the selected entry one or two sub-menu levels down (display depth 1 or 2), or a
// fixed text.
//
// The value is an entry index (a whole number as a float), not a normalized parameter value.
// Every index, in every operation, counts separators, so an index names the same entry as in
// addItem order. Entry numbers arriving as floats are truncated; numbers that name no entry
// change nothing for that entry.
#pragma once

#include <string>

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ParameterTextSource.h"
#include "gui/toolkit/COptionMenu.h"

class CChoix : public COptionMenu, public CReceptionMiseAJourComposant
{
public:
    static constexpr size_t kFixedTextSize = 512;

    // The third bitmap and the count come from the skin; they are kept and not used.
    CChoix(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
           CBitmap* popupBackground, CBitmap* third, int32_t style, int32_t count,
           ParameterTextSource* effect);
    ~CChoix() override;

    // Appends an entry; exactly "-" makes a separator.
    void addItem(const char* text, int32_t enabled);
    // Appends an entry that opens the sub-menu (the entry takes a reference of its own).
    void addSubMenu(CChoix* subMenu, const char* title);
    // Retitles an existing entry ("-" makes it a separator, any other text a plain entry again).
    void setItem(int32_t index, const char* text, int32_t enabled);
    // A text of 512 characters or more is refused: fixed-text mode goes off and the length is
    // answered. Otherwise the mode is set (on non-zero), the text kept, and 0 answered.
    int32_t setFixedText(int32_t on, const char* text);
    bool isFixedTextShown() const { return fixedTextMode_ != 0; }
    const std::string& getFixedText() const { return fixedText_; }
    void setDisplayDepth(int32_t depth);
    int32_t getDisplayDepth() const { return displayDepth_; }
    void setTargetTag(int32_t tag) { targetTag_ = tag; }
    int32_t getTargetTag() const { return targetTag_; }
    ParameterTextSource* getEffect() const { return effect_; }
    int32_t getSkinCount() const { return count_; }
    // The entry the closed menu shows at its depth (null when none; the fixed text aside).
    CMenuItem* getShownEntry() const;

    void draw(CDrawContext* context) override;

    void updateValue(int32_t tag, float value) override;
    void selectSubEntry(int32_t tag, float entry, float subEntry) override;
    void selectEntryPath(int32_t tag, float entry, float subEntry, float subSubEntry) override;
    void enableEntry(float entry, int32_t enabled) override;
    void selectLook(int32_t tag, int32_t look) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;
    const char* getEntryText(int32_t index) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CChoix(const CChoix& other) = default;

private:
    // The sub-menu that depth 1 looks into, and the one depth 2 looks into (each may be null).
    COptionMenu* firstLevel() const;
    COptionMenu* secondLevel() const;

    ParameterTextSource* effect_;
    SharedPointer<CBitmap> background_;
    SharedPointer<CBitmap> popupBackground_;
    SharedPointer<CBitmap> third_;
    int32_t count_;
    CRect frameRect_;
    int32_t shown_ = 1;
    int32_t fixedTextMode_ = 0;
    int32_t displayDepth_ = 0;
    int32_t targetTag_;
    std::string fixedText_;
};
