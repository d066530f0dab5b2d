// CAfficheTexte: a read-only value text: an optional fixed prefix followed by the display text of
// its parameter as the plug-in side formats it.
//
// The text is asked for at every draw, so the display follows the plug-in's value even when no
// update reaches it; an update only stores the value (never clamped, never drawn) and redraws.
// The editor may show a text of its own in place of the parameter's for a while.
// The drawn text is cut to 255 characters.
#pragma once

#include <string>

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ParameterTextSource.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CParamDisplay.h"

class CViewContainer;

class CAfficheTexte : public CParamDisplay, public CReceptionMiseAJourComposant
{
public:
    static constexpr size_t kMaxText = 255;

    // The unnamed pointer is not used. A null prefix means none.
    CAfficheTexte(const CRect& size, void* unused, int32_t tag, CBitmap* background, int32_t style,
                  ParameterTextSource* effect, CViewContainer* container,
                  const char* prefix = nullptr);

    void draw(CDrawContext* context) override;

    // The text last drawn: prefix and display text.
    const std::string& getText() const { return text_; }
    const std::string& getPrefix() const { return prefix_; }
    bool isShown() const { return shown_.isShown(); }
    CViewContainer* getContainer() const { return container_; }

    // A text shown after the prefix in place of the parameter's display text, until it is taken
    // back with null.
    void setFixedText(const char* text);

    void updateValue(int32_t tag, float value) override;
    void setShown(int32_t tag, int32_t shown) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CAfficheTexte(const CAfficheTexte& other) = default;

private:
    ParameterTextSource* effect_;
    CViewContainer* container_;
    ShownState shown_;
    std::string text_;
    std::string prefix_;
    bool fixed_ = false;
    std::string fixedText_;
};
