// CViewContainerDrag: the preset browser's pane, which the user moves by dragging its background.
// A press on a child goes to the child; a press on the bare background starts a drag, and every
// move with a mouse button down moves the pane by the pointer's travel, each axis frozen for a
// move that would take the pane past its parent's left, right or bottom edge or above its
// minimum top (the editor sets it to the top band's height). A move with no button down (the
// button was released outside the pane) ends the drag.
//
// The browser view's rename field lives in the frame, not in the pane; when the pane moves, the
// field and the view's frame offset move with it, so a rename under way stays over its entry.
#pragma once

#include <cstdint>

#include "gui/toolkit/CViewContainer.h"

class CViewContainerDrag : public CViewContainer
{
public:
    // The buttons whose being down keeps a drag going: left, middle, right, fourth and fifth.
    static constexpr int32_t kDragButtons = 0x30e;

    explicit CViewContainerDrag(const CRect& size);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // A press none of its children takes starts a drag: it stays on the pane.
    bool takesPresses() const override { return true; }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    void setMinimumTop(int32_t top) { minimumTop_ = top; }
    int32_t getMinimumTop() const { return minimumTop_; }
    bool isDragging() const { return dragging_ != 0; }

private:
    // Marks the view dirty and invalidates its whole rectangle.
    static void redrawWhole(CView* view);
    // Moves what belongs to the pane but lives in the frame.
    void moveFollowers(int32_t dx, int32_t dy);

    int32_t dragging_ = 0;
    CPoint lastPoint_;
    CView* parentView_ = nullptr;
    int32_t parentWidth_ = 0;
    int32_t parentHeight_ = 0;
    int32_t minimumTop_ = 0;
    CRect rect_;
};
