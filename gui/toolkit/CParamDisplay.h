// CParamDisplay: a control that shows a text over a background: the base of value texts, text
// fields and option menus.
//
// The look: a background bitmap when one is set, otherwise the back colour filled (nothing when
// the view is transparent); a frame in the frame colour only with kFrameStyle; then the text in
// the font and font colour, aligned horizontally within the view less the text inset (centred by
// default) and centred vertically. Without a text of its own the display shows its value with
// two decimals.
#pragma once

#include <string>
#include <string_view>

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CDrawContext.h"

// Style bits of displays, text fields and menus, at the places the skin tables give them (a menu
// of style 8 is a picture button, a sub-menu of style 1048 is never drawn). Other bits are kept
// but mean nothing.
enum CParamDisplayStyle : int32_t
{
    kNoTextStyle = 1 << 3, // draws no text
    kFrameStyle = 1 << 1,  // strokes a frame around the view
    kPopupStyle = 1 << 9,  // menus: pops up under the control (the only way menus open)
    kCheckStyle = 1 << 10, // menus: the current entry carries a check mark
};

class CParamDisplay : public CControl
{
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    ~CParamDisplay() override;

    void draw(CDrawContext* context) override;
    // A display shows its text and lets presses pass to the views behind (menus and text fields
    // take them).
    bool takesPresses() const override { return false; }

    // The background: replacement when given, else the view's own bitmap, else the back colour.
    virtual void drawBack(CDrawContext* context, CBitmap* replacement = nullptr);
    // The text with the display's font, colour, alignment and inset.
    virtual void drawPlatformText(CDrawContext* context, std::string_view text);

    void setFont(CFontDesc* font);
    CFontDesc* getFont() const { return font_.get(); }
    void setFontColor(const CColor& color);
    CColor getFontColor() const { return fontColor_; }
    void setBackColor(const CColor& color);
    CColor getBackColor() const { return backColor_; }
    void setFrameColor(const CColor& color);
    CColor getFrameColor() const { return frameColor_; }
    void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiAlign_; }
    // Space kept free left and right of the text.
    void setTextInset(CCoord inset);
    CCoord getTextInset() const { return textInset_; }
    // Further space kept free right of the text (where a menu's background draws its arrow).
    void setTextRoomRight(CCoord room) { roomRight_ = room > 0 ? room : 0; }
    void setAntialias(bool state) { antialias_ = state; }
    bool getAntialias() const { return antialias_; }
    virtual void setStyle(int32_t style);
    int32_t getStyle() const { return style_; }

    // The rectangle the text is placed in (the view less the inset).
    CRect getTextRect() const;

protected:
    // For controls built on a display that report to a listener under a tag.
    CParamDisplay(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                  int32_t style);

public:
    CView* newCopy() const override;

protected:
    CParamDisplay(const CParamDisplay& other) = default;

private:
    SharedPointer<CFontDesc> font_;
    CColor fontColor_ = kWhiteCColor;
    CColor backColor_ = kBlackCColor;
    CColor frameColor_ = kBlackCColor;
    CHoriTxtAlign horiAlign_ = kCenterText;
    CCoord textInset_ = 0;
    CCoord roomRight_ = 0;
    bool antialias_ = true;
    int32_t style_;
};
