// CVerticalSlider: a slider with a background bitmap and a handle bitmap moving between two
// positions. The base keeps the geometry and the bitmaps and draws the handle along the height
// (style kBottom: the minimum at the bottom, kTop: at the top); a fader with its own travel and
// input brings its own drawing and handlers.
#pragma once

#include "gui/toolkit/CControl.h"

class CVerticalSlider : public CControl
{
public:
    enum Style : int32_t
    {
        kTop = 1 << 3,
        kBottom = 1 << 4,
    };

    CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t minPos,
                    int32_t maxPos, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(), int32_t style = kBottom);

    void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return handle_.get(); }
    int32_t getMinPos() const { return minPos_; }
    int32_t getMaxPos() const { return maxPos_; }
    const CPoint& getOffset() const { return offset_; }
    int32_t getStyle() const { return style_; }

    void draw(CDrawContext* context) override;

public:
    CView* newCopy() const override;

protected:
    CVerticalSlider(const CVerticalSlider& other) = default;

private:
    SharedPointer<CBitmap> handle_;
    int32_t minPos_;
    int32_t maxPos_;
    CPoint offset_;
    int32_t style_;
};
