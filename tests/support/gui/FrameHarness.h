// Test harness for the GUI toolkit: an offscreen frame that takes injected mouse, wheel and key
// input and renders to an image whose pixels the tests sample; synthetic PNG images registered as
// bitmap resources; a listener that records what controls report.
//
// Linking the harness also ends the toolkit's process-wide caches after the last test, so the
// leak checker sees only what the program itself leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFrame.h"

typedef struct _cairo cairo_t;

void PrintTo(const CColor& c, std::ostream* os);
// Each channel within tolerance.
bool colourNear(const CColor& a, const CColor& b, int tolerance = 2);

// A PNG of frames stacked vertically, each frameHeight pixels high and filled with its colour.
std::vector<uint8_t> makeStripPng(const std::vector<CColor>& frameColours, int width,
                                  int frameHeight);
void registerStripResource(int32_t id, const std::vector<CColor>& frameColours, int width,
                           int frameHeight);
// Frames of width x height stacked vertically, each painted by paint(cairo, frame index) in its
// own coordinates, registered as a PNG resource.
void registerDrawnStrip(int32_t id, int width, int height, int frames,
                        const std::function<void(cairo_t*, int)>& paint);

// A view that draws with a function of the context and its own rectangle, and counts its draws.
class PaintView : public CView
{
public:
    using Paint = std::function<void(CDrawContext*, const CRect&)>;
    PaintView(const CRect& size, Paint paint) : CView(size), paint_(std::move(paint)) {}
    void draw(CDrawContext* context) override
    {
        ++draws;
        if (paint_) paint_(context, getViewSize());
        setDirty(false);
    }
    int draws = 0;

private:
    Paint paint_;
};

struct ListenerEvent
{
    enum Kind
    {
        kValue,
        kBegin,
        kEnd,
    };
    Kind kind;
    int32_t tag;
    float value;
};

class RecordingListener : public IControlListener
{
public:
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    int count(ListenerEvent::Kind kind) const;
    std::vector<ListenerEvent> events;
};

class FrameHarness
{
public:
    FrameHarness(int width, int height, CColor background = kGreyCColor);

    CFrame& frame() { return *frame_; }
    // Adds a view to the frame (the frame takes over the caller's reference) and returns it.
    template <typename V>
    V* add(V* view)
    {
        frame_->addView(view);
        return view;
    }

    CMouseEventResult press(CCoord x, CCoord y, int32_t buttons = kLButton);
    CMouseEventResult move(CCoord x, CCoord y, int32_t buttons = kLButton);
    CMouseEventResult release(CCoord x, CCoord y, int32_t buttons = 0);
    bool wheel(CCoord x, CCoord y, float distance, CMouseWheelAxis axis = kMouseWheelAxisY,
               int32_t buttons = 0);
    int32_t keyDown(uint8_t virt, int32_t character = 0, uint8_t modifier = 0);

    void render() { frame_->render(); }
    bool update() { return frame_->update(); }
    CColor pixel(int x, int y) const { return frame_->getPixel(x, y); }
    // Writes the last rendered image as <name>.png into the build's image folder; returns the path.
    std::string writePng(const std::string& name) const;

private:
    SharedPointer<CFrame> frame_;
};
