// A small editor-like frame built from the toolkit and the skin-bitmap cache: panes, film-strip
// controls driven by the wheel and by updates, program-drawn rectangles, lines and text. It is
// rendered to a PNG in the build directory for a person to look at, and built many times over to
// show that building and closing a frame leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/controls/ShownState.h"
#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CDrawContext.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kKnobStrip = 920001;
constexpr int32_t kPaneBackground = 920002;
constexpr int kFrames = 8;
constexpr int kFrameHeight = 40;
int aliveStrips = 0;

CColor stripColour(int k)
{
    return {static_cast<uint8_t>(30 * k), 60, static_cast<uint8_t>(230 - 25 * k), 255};
}

// A control that shows the frame of its value from a cached film strip and steps on the wheel.
class StripControl : public CControl, public CReceptionMiseAJourComposant
{
public:
    StripControl(const CRect& r, IControlListener* listener, int32_t tag, CBitmap* strip)
        : CControl(r, listener, tag, strip)
    {
        ++aliveStrips;
    }
    ~StripControl() override { --aliveStrips; }

    void draw(CDrawContext* context) override
    {
        const int frame = static_cast<int>(std::floor(getValue() * (kFrames - 1) + 0.5));
        getBackground()->draw(context, getViewSize(), CPoint(0, frame * getHeight()));
        setDirty(false);
    }
    bool onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance,
                 const CButtonState&) override
    {
        beginEdit();
        setValue(getValue() + distance / (kFrames - 1));
        bounceValue();
        valueChanged();
        endEdit();
        return true;
    }
    void updateValue(int32_t, float value) override
    {
        setValue(std::clamp(value, 0.0f, 1.0f));
        invalid();
    }
    void setShown(int32_t, int32_t shown) override { shown_.apply(*this, shown); }
    int32_t getReceiverTag() override { return getTag(); }

private:
    ShownState shown_;
};

class Label : public CView
{
public:
    Label(const CRect& r, const char* text) : CView(r), text_(text) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor({0, 0, 0, 160});
        context->setFrameColor(kWhiteCColor);
        context->drawRect(getViewSize(), kDrawFilledAndStroked);
        context->setFont(kNormalFontBig);
        context->setFontColor(kWhiteCColor);
        context->drawString(text_, getViewSize());
    }

private:
    const char* text_;
};

// Builds the sample editor into the harness frame (zoom 1: bitmaps as designed).
std::vector<StripControl*> buildSample(FrameHarness& h, IControlListener* listener, double zoom)
{
    auto* pane = h.add(new CViewContainer(CRect(10, 10, 310, 150)));
    SharedPointer<CView> anyView(pane);
    pane->setBackground(getCachedBitmap(kPaneBackground, zoom, pane, 1));
    std::vector<StripControl*> controls;
    for (int i = 0; i < 4; ++i)
    {
        ScaledBitmap* strip = getCachedBitmap(kKnobStrip, zoom, pane, kFrames);
        const CCoord w = strip->getWidth();
        const CCoord fh = getRoundedHeight(*strip) / kFrames;
        auto* c = new StripControl(CRect(20 + 70 * i, 20, 20 + 70 * i + w, 20 + fh), listener,
                                   100 + i, strip);
        c->setValue(i / 3.0f);
        pane->addView(c);
        controls.push_back(c);
    }
    pane->addView(new PaintView(CRect(20, 80, 290, 130),
                                [](CDrawContext* c, const CRect& r)
                                {
                                    c->setFillColor({198, 241, 255, 125});
                                    c->setFrameColor({198, 241, 255, 255});
                                    c->drawRect(r, kDrawFilledAndStroked);
                                    for (int x = 1; x < 16; ++x)
                                        c->drawLine(CPoint(r.left + x * 17, r.top),
                                                    CPoint(r.left + x * 17, r.bottom - 1));
                                }));
    h.add(new Label(CRect(40, 155, 280, 185), "Sorrel : 64 %"));
    return controls;
}

class SampleFrame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::vector<CColor> colours;
        for (int k = 0; k < kFrames; ++k) colours.push_back(stripColour(k));
        registerStripResource(kKnobStrip, colours, 40, kFrameHeight);
        registerStripResource(kPaneBackground, {{40, 44, 52, 255}}, 300, 140);
    }
    static void TearDownTestSuite()
    {
        unregisterBitmapResource(kKnobStrip);
        unregisterBitmapResource(kPaneBackground);
    }
};
} // namespace

TEST_F(SampleFrame, RendersDrivesByWheelAndUpdateAndWritesAPicture)
{
    retainBitmapCache();
    {
        RecordingListener listener;
        FrameHarness h(320, 195);
        auto controls = buildSample(h, &listener, 1.0);
        h.render();
        // Control i sits at pane x 20 + 70 i, frame x 30 + 70 i; its value i/3 picks a frame.
        for (int i = 0; i < 4; ++i)
        {
            const int frame = static_cast<int>(std::floor(i / 3.0 * (kFrames - 1) + 0.5));
            EXPECT_EQ(h.pixel(50 + 70 * i, 50), stripColour(frame)) << "control " << i;
        }
        EXPECT_EQ(h.pixel(5, 5), kGreyCColor);
        EXPECT_EQ(h.pixel(20, 100), (CColor{40, 44, 52, 255}));

        // Two wheel notches on the first control: frame 2, reported inside one gesture each.
        EXPECT_TRUE(h.wheel(50, 50, 2));
        EXPECT_EQ(listener.count(ListenerEvent::kValue), 1);
        EXPECT_EQ(listener.count(ListenerEvent::kBegin), 1);
        EXPECT_EQ(listener.count(ListenerEvent::kEnd), 1);
        EXPECT_TRUE(h.update());
        EXPECT_EQ(h.pixel(50, 50), stripColour(2));

        // An update from the plug-in side redraws without reporting back.
        static_cast<CReceptionMiseAJourComposant*>(controls[3])->updateValue(103, 0);
        EXPECT_TRUE(h.update());
        EXPECT_EQ(h.pixel(50 + 210, 50), stripColour(0));
        EXPECT_EQ(listener.events.size(), 3u);

        // A hidden control leaves the pane's background behind.
        controls[1]->setShown(101, 0);
        h.update();
        EXPECT_EQ(h.pixel(50 + 70, 50), (CColor{40, 44, 52, 255}));
        controls[1]->setShown(101, 1);
        h.update();
        EXPECT_FALSE(h.writePng("toolkit-sample-frame").empty());
    }
    releaseBitmapCache();
}

TEST_F(SampleFrame, BuildingAndClosingAHundredFramesLeavesNothingBehind)
{
    const int32_t decodes = bitmapResourceDecodeCount(kKnobStrip);
    for (int n = 0; n < 100; ++n)
    {
        retainBitmapCache(); // the editor counts itself in...
        {
            RecordingListener listener;
            FrameHarness h(320, 195);
            auto controls = buildSample(h, &listener, n % 2 ? 1.25 : 1.0);
            controls[n % 4]->setShown(0, 0); // closed with a hidden control
            h.frame().setFocusView(controls[(n + 1) % 4]);
            h.render();
            h.press(50, 50);
        }
        releaseBitmapCache(); // ...and out when it is destroyed
        ASSERT_EQ(aliveStrips, 0);
        ASSERT_EQ(getCachedBitmapCount(), 0);
    }
    // Each build decoded the strip once, however many controls drew it.
    EXPECT_EQ(bitmapResourceDecodeCount(kKnobStrip), decodes + 100);
}
