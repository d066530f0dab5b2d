#include "gui/toolkit/CDrawContext.h"

#include <gtest/gtest.h>

#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/COffscreenContext.h"
#include "gui/toolkit/TextMeasure.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kStripId = 900001;
const CColor kFrameColours[] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 60, 230, 255}};

// Channel of colour c at alpha a over an opaque background channel b.
uint8_t over(int c, int b, double a)
{
    return static_cast<uint8_t>(c * a + b * (1 - a) + 0.5);
}

class DrawContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStripResource(kStripId, {std::begin(kFrameColours), std::end(kFrameColours)}, 20,
                              20);
    }
    void TearDown() override { unregisterBitmapResource(kStripId); }
};
} // namespace

TEST_F(DrawContextTest, FilmStripDrawnAtFrameKShowsThatFrameOnlyInsideItsRectangle)
{
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        FrameHarness h(60, 60, kBlackCColor);
        auto strip = makeOwned<CBitmap>(kStripId);
        ASSERT_EQ(strip->getHeight(), 60);
        h.add(new PaintView(CRect(10, 10, 30, 30), [&](CDrawContext* c, const CRect& r)
                            { strip->draw(c, r, CPoint(0, 20.0 * k)); }));
        h.render();
        EXPECT_EQ(h.pixel(20, 20), kFrameColours[k]);
        EXPECT_EQ(h.pixel(10, 10), kFrameColours[k]);
        EXPECT_EQ(h.pixel(29, 29), kFrameColours[k]);
        // The frames below the source offset stay outside the view's rectangle.
        EXPECT_EQ(h.pixel(20, 30), kBlackCColor);
        EXPECT_EQ(h.pixel(30, 20), kBlackCColor);
    }
}

TEST_F(DrawContextTest, TranslucentPixelsAndDrawAlphaCompositeOverTheBackground)
{
    const CColor bg{20, 100, 200, 255};
    registerStripResource(kStripId + 1, {{255, 0, 0, 128}}, 10, 10);
    auto translucent = makeOwned<CBitmap>(kStripId + 1);
    auto opaque = makeOwned<CBitmap>(kStripId);
    FrameHarness h(40, 20, bg);
    h.add(new PaintView(CRect(0, 0, 10, 10),
                        [&](CDrawContext* c, const CRect& r) { translucent->draw(c, r); }));
    h.add(new PaintView(CRect(10, 0, 20, 10), [&](CDrawContext* c, const CRect& r)
                        { opaque->draw(c, r, CPoint(), 0.25f); }));
    h.add(new PaintView(CRect(20, 0, 30, 10),
                        [&](CDrawContext* c, const CRect& r)
                        {
                            c->setFillColor({198, 241, 255, 125});
                            c->drawRect(r, kDrawFilled);
                        }));
    h.render();
    const double a = 128 / 255.0;
    EXPECT_PRED3(colourNear, h.pixel(5, 5),
                 (CColor{over(255, 20, a), over(0, 100, a), over(0, 200, a), 255}), 1);
    const CColor f = kFrameColours[0];
    EXPECT_PRED3(
        colourNear, h.pixel(15, 5),
        (CColor{over(f.red, 20, 0.25), over(f.green, 100, 0.25), over(f.blue, 200, 0.25), 255}), 1);
    const double b = 125 / 255.0;
    EXPECT_PRED3(colourNear, h.pixel(25, 5),
                 (CColor{over(198, 20, b), over(241, 100, b), over(255, 200, b), 255}), 1);
    unregisterBitmapResource(kStripId + 1);
}

TEST_F(DrawContextTest, OutlinesLinesAndPointsCoverExactlyTheirPixels)
{
    FrameHarness h(40, 40, kBlackCColor);
    h.add(new PaintView(CRect(0, 0, 40, 40),
                        [](CDrawContext* c, const CRect&)
                        {
                            c->setFrameColor(kWhiteCColor);
                            c->drawRect(CRect(5, 5, 15, 15), kDrawStroked);
                            c->drawLine(CPoint(20, 2), CPoint(20, 10));
                            c->drawPoint(CPoint(30, 30), kRedCColor);
                        }));
    h.render();
    // The outline lies inside the rectangle: pixels 5 and 14 are lit, 4, 6 and 15 are not.
    EXPECT_EQ(h.pixel(5, 10), kWhiteCColor);
    EXPECT_EQ(h.pixel(14, 10), kWhiteCColor);
    EXPECT_EQ(h.pixel(10, 5), kWhiteCColor);
    EXPECT_EQ(h.pixel(10, 14), kWhiteCColor);
    EXPECT_EQ(h.pixel(4, 10), kBlackCColor);
    EXPECT_EQ(h.pixel(6, 10), kBlackCColor);
    EXPECT_EQ(h.pixel(15, 10), kBlackCColor);
    // A line covers both of its end points and nothing beside it.
    EXPECT_EQ(h.pixel(20, 2), kWhiteCColor);
    EXPECT_EQ(h.pixel(20, 10), kWhiteCColor);
    EXPECT_EQ(h.pixel(20, 11), kBlackCColor);
    EXPECT_EQ(h.pixel(21, 5), kBlackCColor);
    EXPECT_EQ(h.pixel(30, 30), kRedCColor);
    EXPECT_EQ(h.pixel(31, 30), kBlackCColor);
}

TEST_F(DrawContextTest, TextIsMeasuredWithArialMetricsAndCentredInItsRectangle)
{
    auto offscreen = COffscreenContext::create(200, 40);
    ASSERT_TRUE(offscreen);
    EXPECT_EQ(offscreen->getStringWidth(""), 0);
    // Arial's "M" advances 1706/2048 of an em; a family without Arial's metrics differs by pixels.
    offscreen->setFont(kNormalFont, 100);
    EXPECT_NEAR(offscreen->getStringWidth("M"), 100 * 1706.0 / 2048, 1.0);
    offscreen->setFont(kNormalFont);
    EXPECT_EQ(offscreen->getFontSize(), 12);
    const CCoord w12 = offscreen->getStringWidth("Sorrel 64 %");
    offscreen->setFont(kNormalFontVeryBig);
    EXPECT_GT(offscreen->getStringWidth("Sorrel 64 %"), w12 * 1.3);

    // Inked columns of a centred string are balanced around the rectangle's centre.
    FrameHarness h(200, 40, kBlackCColor);
    h.add(new PaintView(CRect(0, 0, 200, 40),
                        [](CDrawContext* c, const CRect& r)
                        {
                            c->setFont(kNormalFontBig);
                            c->setFontColor(kWhiteCColor);
                            c->drawString("WWWWWW", r, kCenterText, false);
                        }));
    h.render();
    int first = -1, last = -1, top = -1, bottom = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            if (h.pixel(x, y).red > 128)
            {
                if (first < 0) first = x;
                last = x;
                if (top < 0 || y < top) top = y;
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 100, 2.0);
    EXPECT_NEAR((top + bottom) / 2.0, 20, 3.0);
}

TEST_F(DrawContextTest, OffscreenContextNeedsOnePixelAndGivesItsImageAsBitmap)
{
    EXPECT_FALSE(COffscreenContext::create(0, 10));
    EXPECT_FALSE(COffscreenContext::create(10, 0.5));
    auto offscreen = COffscreenContext::create(8, 6);
    ASSERT_TRUE(offscreen);
    offscreen->beginDraw();
    offscreen->setFillColor(kGreenCColor);
    offscreen->drawRect(CRect(0, 0, 8, 6), kDrawFilled);
    offscreen->endDraw();
    auto bitmap = offscreen->getBitmap();
    EXPECT_EQ(bitmap->getWidth(), 8);
    EXPECT_EQ(bitmap->getHeight(), 6);

    // At two image pixels per logical pixel, drawing and clipping keep to logical coordinates.
    auto dense = COffscreenContext::create(8, 6, 2.0);
    ASSERT_TRUE(dense);
    dense->beginDraw();
    dense->setClipRect(CRect(0, 0, 4, 6));
    EXPECT_EQ(dense->getClipRect(), CRect(0, 0, 4, 6));
    dense->setFillColor(kGreenCColor);
    dense->drawRect(CRect(0, 0, 8, 6), kDrawFilled);
    dense->endDraw();
    auto denseBitmap = dense->getBitmap();
    EXPECT_EQ(denseBitmap->getPlatformBitmap()->getSize(), CPoint(16, 12));
    EXPECT_EQ(denseBitmap->getWidth(), 8);
    FrameHarness h(10, 10, kBlackCColor);
    h.add(new PaintView(CRect(0, 0, 10, 10),
                        [&](CDrawContext* c, const CRect& r) { bitmap->draw(c, r); }));
    h.add(new PaintView(CRect(0, 6, 10, 10),
                        [&](CDrawContext* c, const CRect& r) { denseBitmap->draw(c, r); }));
    h.render();
    EXPECT_EQ(h.pixel(7, 5), kGreenCColor);
    EXPECT_EQ(h.pixel(8, 5), kBlackCColor);
    EXPECT_EQ(h.pixel(3, 8), kGreenCColor);
    EXPECT_EQ(h.pixel(4, 8), kBlackCColor);
}

TEST_F(DrawContextTest, ResourcesThatDoNotLoadGiveEmptyBitmapsThatDrawNothing)
{
    const uint8_t garbage[] = {1, 2, 3, 4, 5};
    registerBitmapResource(kStripId + 2, garbage, sizeof garbage);
    for (int32_t id : {kStripId + 2, kStripId + 3})
    {
        auto bitmap = makeOwned<CBitmap>(id);
        EXPECT_FALSE(bitmap->isLoaded());
        EXPECT_EQ(bitmap->getWidth(), 0);
        EXPECT_EQ(bitmap->getHeight(), 0);
        FrameHarness h(10, 10, kBlackCColor);
        h.add(new PaintView(CRect(0, 0, 10, 10),
                            [&](CDrawContext* c, const CRect& r) { bitmap->draw(c, r); }));
        h.render();
        EXPECT_EQ(h.pixel(5, 5), kBlackCColor);
    }
    unregisterBitmapResource(kStripId + 2);
}

// A text too long for its room keeps its longest start that fits, with an ellipsis after it, and
// is never cut through a character.
TEST(TextMeasure, ALongTextFitsItsRoomWithAnEllipsis)
{
    auto context = makeMeasuringContext();
    context->setFont(kNormalFont);
    const std::string text = "Night Acid For The Long Drive Home";
    EXPECT_EQ(fitWithEllipsis(*context, text, 1000), text);
    const std::string ellipsis = "\u2026";
    for (const CCoord room : {20.0, context->getStringWidth(text) / 2, 150.0})
    {
        const std::string fitted = fitWithEllipsis(*context, text, room);
        ASSERT_GE(fitted.size(), ellipsis.size()) << room;
        EXPECT_LE(context->getStringWidth(fitted), room) << fitted;
        EXPECT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis) << fitted;
        EXPECT_EQ(text.rfind(fitted.substr(0, fitted.size() - ellipsis.size()), 0), 0u) << fitted;
    }
    // Two-byte characters are kept whole or left out whole.
    EXPECT_EQ(cutAtCharacter("a\u00c4b", 2), "a");
    EXPECT_EQ(cutAtCharacter("a\u00c4b", 3), "a\u00c4");
    const std::string letters = "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc";
    const std::string fitted =
        fitWithEllipsis(*context, letters, context->getStringWidth(letters) * 0.6);
    EXPECT_EQ((fitted.size() - ellipsis.size()) % 2, 0u) << fitted;
}
