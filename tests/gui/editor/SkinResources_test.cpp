#include "gui/editor/SkinResources.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/SkinTables.h"
#include "gui/toolkit/BitmapResources.h"
#include "gui/toolkit/CView.h"
#include "support/gui/EditorRig.h"
#include "support/gui/FrameHarness.h"

namespace
{

struct Strip
{
    int32_t id;
    int32_t frames;
};

// Every bitmap the skin tables ask for, with the frame count they ask for it with.
std::vector<Strip> tableStrips()
{
    std::vector<Strip> s;
    for (const auto& r : skin::textRows()) s.push_back({r.id, 1});
    for (const auto& r : skin::faderRows())
    {
        s.push_back({r.handle, 1});
        s.push_back({r.background, 1});
    }
    for (const auto& r : skin::knobRows()) s.push_back({r.id, r.frames});
    for (const auto& r : skin::switchRows())
        for (int32_t id : {r.look0, r.look1})
            if (id != 0) s.push_back({id, r.frames});
    for (const auto& r : skin::kickRows())
        for (int32_t id : {r.look0, r.look1})
            if (id != 0) s.push_back({id, r.frames});
    for (const auto& r : skin::switchXPosRows())
        for (int32_t id : {r.bitmap, r.bitmap2})
            if (id != 0) s.push_back({id, r.frames});
    for (const auto& r : skin::bitmapRows()) s.push_back({r.id, r.frames});
    for (const auto& r : skin::padRows()) s.push_back({r.id, 1});
    for (const auto& r : skin::menuRows())
        for (int32_t id : {r.background, r.thirdBitmap, r.popUpBackground})
            if (id != 0) s.push_back({id, 1});
    for (const auto& r : skin::popUpRows())
        for (int32_t id : r.ids) s.push_back({id, 1});
    for (const auto& r : skin::keyboardRows())
    {
        s.push_back({r.background, 1});
        for (const auto& k : r.keys) s.push_back({k.id, k.frames});
    }
    return s;
}

// Bitmaps the editor window draws itself: background, band, panes, dialogs, browser parts, the
// pad's points and the step displays' sizes.
const std::vector<int32_t> kWindowBitmaps = {
    10000, 9990, 307,  308,  304,  301,  302,  300,  309,  310,  409,  410,  102,  103,  8000, 8003,
    8004,  8005, 8006, 8007, 8009, 8022, 8023, 8030, 8031, 8034, 8035, 8036, 8038, 8039, 8040};

class SkinResourcesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerSkinResources(); }
    void SetUp() override { retainBitmapCache(); }
    void TearDown() override { releaseBitmapCache(); }
};

} // namespace

TEST_F(SkinResourcesTest, EveryBitmapTheEditorAsksForIsEmbeddedAndDecodes)
{
    const std::set<int32_t> embedded(skinResourceIds().begin(), skinResourceIds().end());
    EXPECT_EQ(embedded.size(), skinResourceIds().size()) << "an id is embedded twice";

    std::set<int32_t> wanted(kWindowBitmaps.begin(), kWindowBitmaps.end());
    for (const Strip& s : tableStrips()) wanted.insert(s.id);
    for (int32_t id : wanted) EXPECT_TRUE(embedded.count(id)) << "bitmap " << id << " missing";
    // Nothing is embedded that no one asks for.
    for (int32_t id : embedded) EXPECT_TRUE(wanted.count(id)) << "bitmap " << id << " unused";

    for (int32_t id : embedded)
    {
        cairo_surface_t* image = decodeBitmapResource(id);
        ASSERT_NE(image, nullptr) << "bitmap " << id;
        EXPECT_GT(cairo_image_surface_get_width(image), 0) << "bitmap " << id;
        EXPECT_GT(cairo_image_surface_get_height(image), 0) << "bitmap " << id;
        cairo_surface_destroy(image);
    }
}

// The size an image's header states is the size it decodes to; bytes that start with no PNG
// header, and ids with no image, state none.
TEST_F(SkinResourcesTest, HeadersStateTheDecodedSizes)
{
    for (int32_t id : skinResourceIds())
    {
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(bitmapResourceSize(id, width, height)) << "bitmap " << id;
        cairo_surface_t* image = decodeBitmapResource(id);
        ASSERT_NE(image, nullptr) << "bitmap " << id;
        EXPECT_EQ(width, cairo_image_surface_get_width(image)) << "bitmap " << id;
        EXPECT_EQ(height, cairo_image_surface_get_height(image)) << "bitmap " << id;
        cairo_surface_destroy(image);
    }
    constexpr int32_t kNotAnImage = 987654;
    const uint8_t bytes[32] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    registerBitmapResource(kNotAnImage, bytes, sizeof bytes);
    int32_t width = -1;
    int32_t height = -1;
    EXPECT_FALSE(bitmapResourceSize(kNotAnImage, width, height));
    unregisterBitmapResource(kNotAnImage);
    EXPECT_FALSE(bitmapResourceSize(kNotAnImage, width, height));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
}

// A plug-in instance makes its editor window object without opening it (VST 2 makes it with the
// instance): that takes the window's size from the background's header, not by decoding the
// background, which would take megabytes for a moment per instance.
TEST_F(SkinResourcesTest, MakingAnEditorDecodesNoBitmap)
{
    ASSERT_FALSE(isBitmapCached(10000, 1.0));
    const int32_t before = bitmapResourceDecodeCount(10000);
    {
        EditorRig rig(4, EditorProduct::Quillon, false);
        EXPECT_EQ(rig.editor().getWidth(), 1400) << "2800 pixels at 50%";
    }
    EXPECT_EQ(bitmapResourceDecodeCount(10000), before);
}

TEST_F(SkinResourcesTest, StripsHoldWholeFramesAtEveryGuiSize)
{
    auto view = makeOwned<CView>(CRect(0, 0, 1, 1));
    std::set<std::pair<int32_t, int32_t>> checked;
    for (const Strip& s : tableStrips())
    {
        if (!checked.insert({s.id, s.frames}).second) continue;
        for (int i = 0; i < skin::kGuiSizeCount; ++i)
        {
            const double zoom = skin::kGuiZooms[i];
            for (CView* v : {static_cast<CView*>(nullptr), view.get()})
            {
                auto bitmap = makeOwned<ScaledBitmap>(s.id, zoom, v, s.frames);
                const int32_t height = getRoundedHeight(*bitmap);
                ASSERT_GT(height, 0) << "bitmap " << s.id;
                EXPECT_EQ(height % s.frames, 0)
                    << "bitmap " << s.id << " at zoom " << zoom << (v ? " pre-rendered" : "");
            }
        }
    }
}

TEST_F(SkinResourcesTest, BackgroundHasTheEditorSizeAndHoldsEveryLaidOutControl)
{
    const CPoint size = getBitmapSize(10000, 1.0);
    EXPECT_EQ(size, CPoint(2800, 1624));
    EXPECT_EQ(getBitmapSize(8005, 1.0).x, 948);
    EXPECT_EQ(getBitmapSize(8006, 1.0).x, 948);

    // Every control of the main panel lies inside the background at 100%.
    for (const skin::PanelControl& c : skin::mainPanelControls())
    {
        const int32_t id = skin::controlBitmapId(c);
        const CPoint s = getBitmapSize(id, 1.0);
        EXPECT_LE(c.x + s.x, size.x) << "tag " << c.tag;
        EXPECT_LE(c.y, size.y) << "tag " << c.tag;
    }
}

// The browser's marks show their own state: the favourite and hidden marks (and the toggles that
// filter by them) are lit in their first frame, the one the browser shows for a marked preset;
// the scroll arrows in their second, the one it shows while an arrow is held.
TEST_F(SkinResourcesTest, BrowserMarksAreLitInTheFrameThatShowsTheirState)
{
    // The share of a frame's pixels in the accent: strongly red, little blue.
    const auto lit = [](int32_t id, int frame)
    {
        cairo_surface_t* image = decodeBitmapResource(id);
        const int w = cairo_image_surface_get_width(image);
        const int h = cairo_image_surface_get_height(image) / 2;
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        int count = 0;
        for (int y = frame * h; y < (frame + 1) * h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char* p = data + y * stride + 4 * x; // B, G, R, A
                if (p[3] > 128 && p[2] > 180 && p[0] < 120) ++count;
            }
        cairo_surface_destroy(image);
        return count;
    };
    for (int32_t mark : {8039, 8040}) EXPECT_GT(lit(mark, 0), lit(mark, 1) + 20) << "mark " << mark;
    for (int32_t arrow : {8035, 8036})
        EXPECT_GT(lit(arrow, 1), lit(arrow, 0) + 20) << "arrow " << arrow;
}
