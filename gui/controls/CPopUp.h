// CPopUp: the hint that follows the mouse and shows the name, value and unit of the parameter
// under it: white text centred in a white outline over the background bitmap, 15 pixels wider
// than its text and as high as the bitmap. It takes no mouse input.
//
// showParameter builds the text: "Name : " when asked for the name, then the display text, a
// blank and the unit when the display text is longer than one character (a display of "-" or
// nothing adds nothing), cut to 255 characters. The width follows the text at each draw; the
// editor moves the hint with setPosition and keeps it inside the window with getWidth.
#pragma once

#include <string>

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ParameterTextSource.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CView.h"

class CFontDesc;
class CViewContainer;

class CPopUp : public CView, public CReceptionMiseAJourComposant
{
public:
    static constexpr size_t kMaxText = 255;

    // The first bitmap is the background; the other three are kept and not drawn. The unnamed
    // pointer is not used.
    CPopUp(const CRect& size, CBitmap* background, CBitmap* second, CBitmap* third, CBitmap* fourth,
           void* unused, ParameterTextSource* effect, CViewContainer* container);
    ~CPopUp() override;

    // Tag -1 only stores the tag; text and size stay as they were.
    void showParameter(int32_t tag, int32_t withName);
    void setPosition(int32_t x, int32_t y);
    int32_t getWidth() const { return width_; }
    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font_.get(); }
    const std::string& getText() const { return text_; }
    int32_t getShownTag() const { return tag_; }
    bool isShown() const { return shown_.isShown(); }
    CViewContainer* getContainer() const { return container_; }

    void draw(CDrawContext* context) override;

    void updateValue(int32_t tag, float value) override;
    void setShown(int32_t tag, int32_t shown) override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CPopUp(const CPopUp& other) = default;

private:
    CCoord backgroundHeight() const;

    ParameterTextSource* effect_;
    SharedPointer<CBitmap> bitmaps_[3];
    CViewContainer* container_;
    ShownState shown_;
    int32_t tag_ = 0;
    int32_t x_ = 10;
    int32_t y_ = 10;
    int32_t width_ = 10;
    std::string text_ = " ";
    SharedPointer<CFontDesc> font_;
};
