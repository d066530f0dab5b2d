// CViewContainer: a view that holds child views, draws them over its background and dispatches
// the mouse and wheel to them.
//
// Children lie in the container's coordinates (its top-left is their origin) and are kept in
// drawing order: the last added is drawn last, on top. addView takes over the caller's reference
// to the child; removeView releases it, or with withForget false hands it back to the caller
// (detach without release). A parked child is one the container keeps and releases with itself
// but neither draws nor dispatches to; unparking puts it back on top.
//
// Mouse: a press goes to the topmost visible child with the mouse enabled whose mouse area holds
// the point. When that child answers "not handled" or "not implemented", the press goes on to
// the next child behind it (findPressTarget answers where a press would end, without pressing). A
// child that handles the press receives the moves and the release that follow, wherever the pointer
// goes, until the release. The wheel goes to the same children in the same order until one takes
// it.
#pragma once

#include <vector>

#include "gui/toolkit/CView.h"

class CViewContainer : public CView
{
public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    // On top, or just beneath `below` when that is a child.
    bool addView(CView* view, const CView* below = nullptr);
    bool removeView(CView* view, bool withForget = true);
    void removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children_.size()); }
    CView* getView(int32_t index) const;

    // Takes a child out of drawing and dispatch while keeping it; true when it was a child.
    bool parkView(CView* view);
    // Puts a parked child back on top, or just beneath `below` when that is a child; true when
    // it was parked here.
    bool unparkView(CView* view, const CView* below = nullptr);
    bool isParked(const CView* view) const;
    // The parked children, for a listing of everything the container holds.
    int32_t getNbParkedViews() const { return static_cast<int32_t>(parked_.size()); }
    CView* getParkedView(int32_t index) const
    {
        return index >= 0 && index < getNbParkedViews() ? parked_[size_t(index)] : nullptr;
    }

    // The topmost visible child whose rectangle holds the point (container coordinates).
    CView* getViewAt(const CPoint& where) const;

    void setBackgroundColor(const CColor& color);
    CColor getBackgroundColor() const { return backgroundColor_; }

    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    bool isContainer() const override { return true; }
    virtual bool isFrame() const { return false; }
    void setFrame(CFrame* frame) override;
    // Invalidation from a child, in this container's coordinates.
    virtual void invalidChildRect(const CRect& rect);
    // Redraws every dirty view at or below this one (calls invalid on it).
    void invalidDirtyViews();
    // The deepest visible, mouse-enabled view whose mouse area holds the point (container coords).
    CView* findMouseView(const CPoint& where);
    // The view a press at the point (parent coordinates, as onMouseDown takes it) reaches: the
    // topmost child that is shown, takes the mouse, is hit and takes presses; inside a child
    // container its own children first, then the container itself when it keeps the presses
    // none of them takes. Null when the press passes on to the views behind this container.
    CView* findPressTarget(const CPoint& where,
                           const CButtonState& buttons = CButtonState(kLButton));
    // The child that took the current press, or null.
    CView* getMouseDownView() const { return mouseDownView_.get(); }

protected:
    // Whether a child is one a press at the point (container coordinates) is offered to.
    bool offersPressTo(CView* child, const CPoint& local, const CButtonState& buttons) const;
    // Releases every child, parked ones included.
    void releaseAll();
    void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);
    // Children as they are now, held, so handlers may change the list while being called.
    std::vector<SharedPointer<CView>> snapshot() const;

private:
    void insertChild(CView* view, const CView* below);
    std::vector<CView*> children_;
    std::vector<CView*> parked_;
    SharedPointer<CView> mouseDownView_;
    CColor backgroundColor_ = kBlackCColor;
};
