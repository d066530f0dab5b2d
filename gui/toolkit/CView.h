// CView: a rectangle of the editor that draws itself and may take mouse, wheel and key input.
//
// A view's rectangle lies in its parent container's coordinates, and so do the points of the mouse
// handlers. A view becomes part of a frame when its container is attached; invalidation then
// reaches the frame, which redraws the invalid area at its next update. A view marked dirty is
// redrawn at the frame's next update as well, even when nobody invalidated it. The handlers do
// nothing by default: a mouse handler answers "not implemented", which the container treats like
// "not handled" and passes the press on to the view behind; a key handler answers -1 (pass on).
#pragma once

#include "gui/toolkit/CBaseObject.h"
#include "gui/toolkit/CBitmap.h"
#include "gui/toolkit/Events.h"
#include "gui/toolkit/Geometry.h"

class CDrawContext;
class CFrame;
class CViewContainer;

class CView : public CBaseObject
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Drawing: draw() paints the view's rectangle; drawRect() is called with the part to update.
    virtual void draw(CDrawContext* context);
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // distance is in wheel notches; answers whether the view took it.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    // Answers 1 when the key was taken, -1 to pass it on.
    virtual int32_t onKeyDown(VstKeyCode& key);
    virtual int32_t onKeyUp(VstKeyCode& key);

    virtual void takeFocus() {}
    virtual void looseFocus() {}
    bool wantsFocus() const { return wantsFocus_; }
    void setWantsFocus(bool state) { wantsFocus_ = state; }

    const CRect& getViewSize() const { return size_; }
    CCoord getWidth() const { return size_.getWidth(); }
    CCoord getHeight() const { return size_.getHeight(); }
    // Moves or resizes the view (the mouse area follows). An unchanged rectangle does nothing,
    // so a view may call it from draw() without causing another redraw.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getMouseableArea() const { return mouseableArea_; }
    void setMouseableArea(const CRect& rect) { mouseableArea_ = rect; }
    // Whether the point (parent coordinates) is one where the view takes the mouse.
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = CButtonState());
    // Whether a press that hits this view stops at it. A plain view answers a press "not
    // implemented" and lets it pass on to the view behind; views that handle presses say so.
    virtual bool takesPresses() const { return false; }

    void setMouseEnabled(bool state) { mouseEnabled_ = state; }
    bool getMouseEnabled() const { return mouseEnabled_; }
    void setVisible(bool state);
    bool isVisible() const { return visible_; }
    void setTransparency(bool state) { transparent_ = state; }
    bool getTransparency() const { return transparent_; }

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background_.get(); }
    void setDisabledBackground(CBitmap* bitmap);
    CBitmap* getDisabledBackground() const { return disabledBackground_.get(); }
    // The bitmap to draw now: the disabled one while the mouse is disabled and one is set.
    CBitmap* getDrawBackground() const;

    virtual void setDirty(bool state = true) { dirty_ = state; }
    virtual bool isDirty() const { return dirty_; }
    // Makes the view's rectangle (or a part of it, in parent coordinates) redraw at the next
    // update.
    virtual void invalid();
    virtual void invalidRect(const CRect& rect);

    CViewContainer* getParentView() const { return parent_; }
    CFrame* getFrame() const { return frame_; }
    bool isAttached() const { return frame_ != nullptr; }
    virtual bool isContainer() const { return false; }
    // Whether this view is ancestor or the view itself.
    bool isSelfOrDescendantOf(const CView* ancestor) const;

    // Converts a point from the view's parent coordinates to the frame's and back.
    CPoint parentToFrame(CPoint p) const;
    CPoint frameToParent(CPoint p) const;

    // Called by the container that takes the view in or lets it go.
    virtual void attached(CViewContainer* parent);
    virtual void removed(CViewContainer* parent);

    // Sets the frame of this view (and, in containers, of every child).
    virtual void setFrame(CFrame* frame);

    // A new view with this one's settings and bitmaps, in no container and no frame, whose one
    // reference belongs to the caller. Each view class answers a view of its own class.
    virtual CView* newCopy() const;

protected:
    // The copy that newCopy makes: settings and bitmaps, a reference count of its own, no parent
    // and no frame, to be drawn.
    CView(const CView& other);

    CRect size_;
    CRect mouseableArea_;

private:
    CViewContainer* parent_ = nullptr;
    CFrame* frame_ = nullptr;
    SharedPointer<CBitmap> background_;
    SharedPointer<CBitmap> disabledBackground_;
    bool mouseEnabled_ = true;
    bool visible_ = true;
    bool transparent_ = false;
    bool wantsFocus_ = false;
    bool dirty_ = false;
};
