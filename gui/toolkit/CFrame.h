// CFrame: the root container of an editor. It owns the image the views are drawn into, collects
// the invalid area, redraws it at update, and routes input: the mouse and wheel through the
// container dispatch (with enter and exit for the view under the pointer), keys to the focus view.
//
// Keys go to the focus view first; when it answers -1 they go to its containers from the inside
// out; when none takes them the frame answers -1, so that the caller (the editor or the plug-in
// host) can act on the key. Removing a view from the frame clears the focus, the hover and the
// press routing that pointed into it, so the frame never holds a view it does not show.
//
// This frame draws offscreen; a window backend shows the same image and feeds it input.
#pragma once

#include <string>

#include <vector>

#include "gui/toolkit/CViewContainer.h"
#include "gui/toolkit/IMouseObserver.h"

typedef struct _cairo_surface cairo_surface_t;

class CFrame : public CViewContainer
{
public:
    explicit CFrame(const CRect& size);
    ~CFrame() override;

    bool isFrame() const override { return true; }

    // Input from the platform, in frame coordinates.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // The pointer left the frame.
    void onMouseLeftFrame(const CButtonState& buttons);
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;

    // The view that receives keys; the old one is told it lost the focus, the new one that it
    // has it. A view outside this frame is refused.
    bool setFocusView(CView* view);
    CView* getFocusView() const { return focusView_; }
    CView* getMouseOverView() const { return mouseOverView_; }
    // The last pointer position the frame was given.
    void getCurrentMouseLocation(CPoint& where) const { where = mouseLocation_; }

    void setDirty(bool state = true) override;
    void invalidRect(const CRect& rect) override;
    void invalidChildRect(const CRect& rect) override;
    // The area that the next update redraws (empty when none).
    const CRect& getInvalidArea() const { return invalidArea_; }
    // Redraws the dirty views and the invalid area; answers whether anything was drawn, and the
    // area drawn in drawnArea when given (so that a window shows only what changed).
    bool update(CRect* drawnArea = nullptr);
    // Redraws everything now.
    void render();

    cairo_surface_t* getSurface() const { return surface_; }
    // The colour of a pixel of the last drawn image (not premultiplied).
    CColor getPixel(int32_t x, int32_t y) const;
    bool writePng(const std::string& path) const;

    // Called by a view leaving this frame.
    void onViewRemoved(CView* view);

    // Observers see each press before the views (see IMouseObserver); adding twice adds once.
    void registerMouseObserver(IMouseObserver* observer);
    void unregisterMouseObserver(IMouseObserver* observer);

private:
    int32_t routeKey(VstKeyCode& key, int32_t (CView::*handler)(VstKeyCode&));
    void updateMouseOver(const CPoint& where, const CButtonState& buttons);

    cairo_surface_t* surface_;
    CRect invalidArea_;
    CView* focusView_ = nullptr;
    CView* mouseOverView_ = nullptr;
    CPoint mouseLocation_;
    bool pressed_ = false;
    std::vector<IMouseObserver*> mouseObservers_;
};
