// How a container paints beneath its children: its background bitmap, with that bitmap's own
// transparency, or else its colour unless it is transparent.
#include "gui/toolkit/CViewContainer.h"

#include <gtest/gtest.h>

#include "gui/toolkit/CBitmap.h"
#include "gui/toolkit/COffscreenContext.h"
#include "support/gui/FrameHarness.h"

namespace
{

// A 10 x 10 bitmap filled with one colour, alpha included.
SharedPointer<CBitmap> plainBitmap(const CColor& colour)
{
    auto offscreen = COffscreenContext::create(10, 10);
    offscreen->beginDraw();
    offscreen->setFillColor(colour);
    offscreen->drawRect(CRect(0, 0, 10, 10), kDrawFilled);
    offscreen->endDraw();
    return offscreen->getBitmap();
}

TEST(CViewContainerBackground, BitmapReplacesTheColourAndKeepsItsTransparency)
{
    struct Case
    {
        const char* what;
        bool transparent;
        bool withBitmap;
        int red, green; // at the container's centre, over a white frame
    };
    const Case cases[] = {
        {"half-dark bitmap, opaque container", false, true, 127, 127},
        {"half-dark bitmap, transparent container", true, true, 127, 127},
        {"no bitmap, opaque container: its red colour", false, false, 255, 0},
        {"no bitmap, transparent container: the frame shows", true, false, 255, 255},
    };
    const SharedPointer<CBitmap> shade = plainBitmap(CColor{0, 0, 0, 128});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FrameHarness h(20, 20, kWhiteCColor);
        auto* pane = h.add(new CViewContainer(CRect(5, 5, 15, 15)));
        pane->setTransparency(c.transparent);
        pane->setBackgroundColor(kRedCColor);
        if (c.withBitmap) pane->setBackground(shade.get());
        h.render();
        const CColor centre = h.pixel(10, 10);
        EXPECT_NEAR(centre.red, c.red, 2);
        EXPECT_NEAR(centre.green, c.green, 2);
        EXPECT_EQ(h.pixel(2, 2), kWhiteCColor);
    }
}

} // namespace
