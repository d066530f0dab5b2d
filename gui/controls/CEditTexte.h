// CEditTexte: an editable text field of the editor (preset name and the other text entries). It
// shows the display text of its tag and lets the user type a new one; the edit ends as the
// toolkit's line editor ends it, and the listener (the editor) reads the text when told.
//
// An update replaces the text with the current display text of the tag, whatever value it
// carries (cut to what the field holds).
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ParameterTextSource.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CTextEdit.h"

class CViewContainer;

class CEditTexte : public CTextEdit, public CReceptionMiseAJourComposant
{
public:
    CEditTexte(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
               int32_t style, ParameterTextSource* effect, CViewContainer* container);

    // Takes the frame's focus first, then edits as the toolkit field does.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    bool isShown() const { return shown_.isShown(); }
    CViewContainer* getContainer() const { return container_; }

    void updateValue(int32_t tag, float value) override;
    void setShown(int32_t tag, int32_t shown) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CEditTexte(const CEditTexte& other) = default;

private:
    ParameterTextSource* effect_;
    CViewContainer* container_;
    ShownState shown_;
};
