#include "gui/controls/ScaledBitmap.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "gui/controls/BitmapCache.h"
#include "gui/toolkit/BitmapResources.h"
#include "support/gui/FrameHarness.h"

namespace
{
constexpr int32_t kStrip128 = 910001;  // 128 frames of 81 pixels: 10,368 pixels high
constexpr int32_t kPicture = 910002;   // a plain picture 1,000 pixels high
constexpr int32_t kTinyStrip = 910003; // 128 frames in 10 pixels
constexpr int32_t kMissing = 910099;
constexpr double kZoom125 = 1.25;
constexpr double kZoom45 = 1 / 0.45;

CColor frameColour(int k)
{
    return {static_cast<uint8_t>(k * 2), static_cast<uint8_t>(255 - k), 100, 255};
}

class ScaledBitmapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::vector<CColor> colours;
        for (int k = 0; k < 128; ++k) colours.push_back(frameColour(k));
        registerStripResource(kStrip128, colours, 4, 81);
        registerStripResource(kPicture, {kRedCColor}, 300, 1000);
        registerStripResource(kTinyStrip, {kRedCColor}, 4, 10);
    }
    static void TearDownTestSuite()
    {
        for (int32_t id : {kStrip128, kPicture, kTinyStrip}) unregisterBitmapResource(id);
    }
    void SetUp() override { retainBitmapCache(); }
    void TearDown() override
    {
        releaseBitmapCache();
        ASSERT_EQ(getCachedBitmapCount(), 0);
    }

    SharedPointer<CView> view_ = makeOwned<CView>(CRect(0, 0, 1, 1));
};
} // namespace

TEST_F(ScaledBitmapTest, FilmStripKeepsAWholeNumberOfPixelsPerFrame)
{
    // Pre-rendered: new pixels at 8,320 = 128 x 65, drawn 1:1.
    auto pre = makeOwned<ScaledBitmap>(kStrip128, kZoom125, view_.get(), 128);
    EXPECT_EQ(pre->getPlatformBitmap()->getSize(), CPoint(3, 8320));
    EXPECT_EQ(pre->getPlatformBitmap()->getScaleFactor(), 1.0);
    EXPECT_EQ(getRoundedHeight(*pre), 8320);
    // Every frame sits at k x 65 pixels: sample the middle of a few frames.
    FrameHarness h(3, 65, kBlackCColor);
    int shown = 0;
    h.add(new PaintView(CRect(0, 0, 3, 65), [&](CDrawContext* c, const CRect& r)
                        { pre->draw(c, r, CPoint(0, 65.0 * shown)); }));
    for (int k : {0, 1, 64, 127})
    {
        shown = k;
        h.render();
        EXPECT_PRED3(colourNear, h.pixel(1, 32), frameColour(k), 3) << "frame " << k;
    }

    // Scaled at draw time: the loaded pixels with the factor 10,368 / 8,320.
    auto drawn = makeOwned<ScaledBitmap>(kStrip128, kZoom125, nullptr, 128);
    EXPECT_EQ(drawn->getPlatformBitmap()->getSize(), CPoint(4, 10368));
    EXPECT_NEAR(drawn->getPlatformBitmap()->getScaleFactor(), 1.2461538, 1e-7);
    EXPECT_EQ(getRoundedHeight(*drawn), 8320);
}

TEST_F(ScaledBitmapTest, PlainPicturesRoundTheirScaledSize)
{
    struct Case
    {
        int32_t frames;
        double zoom;
        CPoint pixels;
    };
    const Case cases[] = {
        {1, kZoom45, {135, 450}},
        {0, kZoom45, {135, 450}}, // frames 0 and 1 both take the plain rule
        {1, kZoom125, {240, 800}},
        {0, kZoom125, {240, 800}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames);
        auto bitmap = makeOwned<ScaledBitmap>(kPicture, c.zoom, view_.get(), c.frames);
        EXPECT_EQ(bitmap->getPlatformBitmap()->getSize(), c.pixels);
        EXPECT_EQ(bitmap->getHeight(), c.pixels.y);
    }
}

TEST_F(ScaledBitmapTest, ZoomOneUsesTheBitmapAsLoaded)
{
    for (int32_t frames : {0, 1, 128})
        for (CView* view : {static_cast<CView*>(nullptr), view_.get()})
        {
            auto bitmap = makeOwned<ScaledBitmap>(kStrip128, 1.0, view, frames);
            EXPECT_EQ(bitmap->getPlatformBitmap()->getSize(), CPoint(4, 10368));
            EXPECT_EQ(bitmap->getPlatformBitmap()->getScaleFactor(), 1.0);
        }
}

TEST_F(ScaledBitmapTest, StripsTooSmallForAPixelPerFrameAndMissingResourcesStayUsable)
{
    // 10 pixels for 128 frames at zoom 2 would be 0 pixels a frame and divide by zero.
    auto tiny = makeOwned<ScaledBitmap>(kTinyStrip, 2.0, view_.get(), 128);
    EXPECT_EQ(tiny->getPlatformBitmap()->getScaleFactor(), 2.0);
    EXPECT_EQ(getRoundedHeight(*tiny), 5);

    auto missing = makeOwned<ScaledBitmap>(kMissing, kZoom125, view_.get(), 128);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(missing->getWidth(), 0);
    EXPECT_EQ(getRoundedHeight(*missing), 0);

    // A zoom that is no positive number leaves the bitmap unscaled.
    auto odd = makeOwned<ScaledBitmap>(kPicture, -3.0, view_.get(), 1);
    EXPECT_EQ(odd->getPlatformBitmap()->getScaleFactor(), 1.0);
    EXPECT_EQ(odd->getHeight(), 1000);
}

TEST_F(ScaledBitmapTest, CacheKeepsOneBitmapPerIdAndZoom)
{
    ScaledBitmap* first = getCachedBitmap(kStrip128, kZoom125, view_.get(), 128);
    // Later requests of the same id and zoom get the first bitmap, whatever else they pass.
    EXPECT_EQ(getCachedBitmap(kStrip128, kZoom125, nullptr, 1), first);
    EXPECT_EQ(first->getPlatformBitmap()->getScaleFactor(), 1.0);
    // Another editor size gets a bitmap for its own zoom.
    ScaledBitmap* small = getCachedBitmapFor(0, kStrip128, 2.0, view_.get(), 128);
    EXPECT_NE(small, first);
    EXPECT_EQ(getRoundedHeight(*small), 128 * 41);
    EXPECT_EQ(small->getPlatformBitmap()->getSize().y, 10368); // not pre-rendered
    EXPECT_EQ(getCachedBitmap(kStrip128, 2.0, view_.get(), 128), small);
    // A bitmap that did not load is cached all the same.
    ScaledBitmap* missing = getCachedBitmap(kMissing, 1.0, nullptr, 1);
    EXPECT_EQ(getCachedBitmap(kMissing, 1.0, nullptr, 1), missing);
    EXPECT_EQ(getCachedBitmapCount(), 3);
}

TEST_F(ScaledBitmapTest, BitmapSizeIsTheResourceSizeUntilCachedThenTheScaledSize)
{
    const int32_t decodes = bitmapResourceDecodeCount(kStrip128);
    EXPECT_EQ(getBitmapSize(kStrip128, kZoom125), CPoint(4, 10368));
    EXPECT_FALSE(isBitmapCached(kStrip128, kZoom125));
    EXPECT_EQ(getCachedBitmapCount(), 0);
    // The size comes from the file's header: nothing is decoded for it.
    EXPECT_EQ(bitmapResourceDecodeCount(kStrip128), decodes);

    getCachedBitmap(kStrip128, kZoom125, view_.get(), 128);
    EXPECT_TRUE(isBitmapCached(kStrip128, kZoom125));
    EXPECT_EQ(getBitmapSize(kStrip128, kZoom125), CPoint(3, 8320));
    EXPECT_EQ(getBitmapSize(kMissing, 1.0), CPoint(0, 0));
}

TEST_F(ScaledBitmapTest, CacheEmptiesAtTheLastEditorAndLoadsAgainAfterwards)
{
    retainBitmapCache(); // a second editor
    getCachedBitmap(kPicture, kZoom45, view_.get(), 1)->getPlatformBitmap()->getSurface();
    const int32_t decodes = bitmapResourceDecodeCount(kPicture);

    releaseBitmapCache(); // the second editor goes; the first still uses the cache
    EXPECT_TRUE(isBitmapCached(kPicture, kZoom45));
    getCachedBitmap(kPicture, kZoom45, view_.get(), 1);
    EXPECT_EQ(bitmapResourceDecodeCount(kPicture), decodes);

    // A control that still draws with a bitmap keeps it alive past the cache.
    SharedPointer<CBitmap> held(getCachedBitmap(kPicture, kZoom45, view_.get(), 1));
    releaseBitmapCache();
    EXPECT_EQ(getBitmapCacheUsers(), 0);
    EXPECT_EQ(getCachedBitmapCount(), 0);
    EXPECT_EQ(held->getNbReference(), 1);
    EXPECT_EQ(held->getHeight(), 450);
    releaseBitmapCache(); // more releases than editors are ignored
    EXPECT_EQ(getBitmapCacheUsers(), 0);
    held.reset(nullptr);

    retainBitmapCache();
    retainBitmapCache(); // for the fixture's release
    getCachedBitmap(kPicture, kZoom45, view_.get(), 1)->getPlatformBitmap()->getSurface();
    EXPECT_EQ(bitmapResourceDecodeCount(kPicture), decodes + 1);
    releaseBitmapCache();
}

namespace
{
constexpr int32_t kFrames = 910010;      // 16 frames of 8 x 10 pixels, one PNG file each
constexpr int32_t kFramesTwin = 910011;  // the same bytes
constexpr int32_t kFramesOther = 910012; // other colours

// A strip stored frame by frame: the frames' PNG files in a row.
void registerFrameByFrame(int32_t id, int shift)
{
    std::vector<uint8_t> bytes;
    for (int k = 0; k < 16; ++k)
    {
        registerStripResource(999999, {frameColour(k + shift)}, 8, 10);
        cairo_surface_t* one = decodeBitmapResource(999999);
        cairo_surface_write_to_png_stream(
            one,
            [](void* out, const unsigned char* data, unsigned int n)
            {
                auto* v = static_cast<std::vector<uint8_t>*>(out);
                v->insert(v->end(), data, data + n);
                return CAIRO_STATUS_SUCCESS;
            },
            &bytes);
        cairo_surface_destroy(one);
    }
    unregisterBitmapResource(999999);
    registerBitmapResource(id, bytes.data(), bytes.size());
}

CColor pixelOf(cairo_surface_t* s, int x, int y)
{
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t argb = 0;
    std::memcpy(&argb, row + 4 * x, 4);
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
}
} // namespace

// Pixels are made when drawn, not before; a strip stored frame by frame makes only the frames
// drawn, from the frames' shared cache, which keeps to its budget.
TEST_F(ScaledBitmapTest, StripsStoredFrameByFrameDecodeTheFramesDrawnOnly)
{
    registerFrameByFrame(kFrames, 0);
    ASSERT_EQ(bitmapResourcePieceCount(kFrames), 16);
    for (double zoom : {1.0, 2.0})
    {
        SCOPED_TRACE(zoom);
        const int32_t decodes = bitmapResourceDecodeCount(kFrames);
        ScaledBitmap* strip = getCachedBitmap(kFrames, zoom, view_.get(), 16);
        EXPECT_EQ(strip->getHeight(), 160 / zoom);
        EXPECT_EQ(bitmapResourceDecodeCount(kFrames), decodes);
        const std::shared_ptr<PlatformBitmap>& pixels = strip->getPlatformBitmap();
        const double row = 10 / zoom;
        for (int k : {3, 3, 12})
        {
            double first = -1;
            cairo_surface_t* frame = pixels->getSurfaceFor(k * row, (k + 1) * row, first);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(first, k * row);
            EXPECT_EQ(cairo_image_surface_get_height(frame), row);
            EXPECT_EQ(pixelOf(frame, 1, 1), frameColour(k)) << k;
        }
        EXPECT_EQ(bitmapResourceDecodeCount(kFrames), decodes + 2); // frame 3 once, frame 12
        EXPECT_FALSE(pixels->isMade());
    }
    // The budget holds: the least recently drawn frames go.
    PlatformBitmap::setPieceCacheBudget(3 * 8 * 10 * 4);
    ScaledBitmap* strip = getCachedBitmap(kFrames, 1.0, view_.get(), 16);
    for (int k = 0; k < 16; ++k)
    {
        double first = 0;
        strip->getPlatformBitmap()->getSurfaceFor(k * 10, k * 10 + 10, first);
        EXPECT_LE(PlatformBitmap::pieceCacheBytes(), 3u * 8 * 10 * 4);
    }
    PlatformBitmap::setPieceCacheBudget(8u << 20);
    unregisterBitmapResource(kFrames);
}

// Skin bitmaps of the same bytes share their pixels; others do not.
TEST_F(ScaledBitmapTest, TwinResourcesShareTheirPixels)
{
    registerFrameByFrame(kFrames, 0);
    registerFrameByFrame(kFramesTwin, 0);
    registerFrameByFrame(kFramesOther, 5);
    EXPECT_EQ(bitmapResourceTwin(kFramesTwin), kFrames);
    EXPECT_EQ(bitmapResourceTwin(kFramesOther), kFramesOther);
    ScaledBitmap* a = getCachedBitmap(kFrames, kZoom125, view_.get(), 16);
    ScaledBitmap* b = getCachedBitmap(kFramesTwin, kZoom125, view_.get(), 16);
    ScaledBitmap* c = getCachedBitmap(kFramesOther, kZoom125, view_.get(), 16);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getPlatformBitmap(), b->getPlatformBitmap());
    EXPECT_NE(a->getPlatformBitmap(), c->getPlatformBitmap());
    EXPECT_EQ(b->getResourceId(), kFramesTwin);
    for (int32_t id : {kFrames, kFramesTwin, kFramesOther}) unregisterBitmapResource(id);
}
