// CKick: the editor's push button. It reports 0.75 when the left button presses it and 0.25 at
// the release, wherever the pointer went in between; the editor runs its actions from these.
//
// Only the left button presses it: any other press reports nothing, leaves it drawn released and
// falls through to the views behind. The press reports the mouse state, the release (0); a learn
// press (Control and Alt) reports both at once and neither presses the button nor reports a
// value. It draws frame 1 of its strip from the middle of the range up and frame 0 below it
// (values are shown within 0.25..0.75). The editor creates push buttons that hit tests of the
// builder do not find.
#pragma once

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/CKickButton.h"

class CInterfaceEffetVst;
class CViewContainer;

class CKick : public CKickButton, public CReceptionMiseAJourComposant
{
public:
    CKick(const CRect& rect, IControlListener* listener, int32_t tag, int32_t frameCount,
          CCoord frameHeight, bool inverse, CBitmap* look0, CBitmap* look1, CBitmap* look2,
          CBitmap* look3, const CPoint& offset, bool findable, CInterfaceEffetVst* effect,
          CViewContainer* container, const CRect& mouseRect, bool hover);

    static constexpr float kPressed = 0.75f;
    static constexpr float kReleased = 0.25f;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;

    void updateValue(int32_t tag, float value) override;
    void selectLook(int32_t tag, int32_t look) override;
    void setShown(int32_t tag, int32_t shown) override;
    int32_t findTagAt(int32_t x, int32_t y) override;
    CBitmap* getLookBitmap() override;
    int32_t getReceiverTag() override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CKick(const CKick& other) = default;

private:
    void showLook(int32_t look);

    CInterfaceEffetVst* effect_;
    bool inverse_;
    CRect mouseArea_;
    bool findable_;
    bool hover_;
    ShownState shown_;
    SharedPointer<CBitmap> looks_[4];
    int32_t frameCount_;
    CRect frameRect_;
    bool pressed_ = false;
};
