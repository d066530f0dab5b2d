/*
 * Tests the skin tables that CTavorSorrelInterfaceGUI builds for each GUI size. Resources are
 * registered once per suite, and the bitmap cache is held for each test. sized() builds a GUI the
 * way the editor does, passing the size index with that index's zoom and scale and a 1 x 1 frame.
 * The tests count each skin family by calling its getter with rising indices until it returns
 * null. They then check full-size values against the tables and the loaded bitmaps, check scaled
 * values and fonts per size, and check that fixed-size skins match the full-size ones at every
 * index.
 */
#include "gui/editor/CTavorSorrelInterfaceGUI.h"

#include <gtest/gtest.h>

#include "gui/controls/BitmapCache.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/SkinResources.h"
#include "gui/editor/SkinTables.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/CView.h"
#include "support/gui/FrameHarness.h"

namespace
{

class SkinTablesTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the resources are registered a single time
    // however many tests run.
    static void SetUpTestSuite() { registerSkinResources(); }
    // Paired with the release in TearDown, so each test holds the bitmap cache while its builders
    // load and scale bitmaps.
    void SetUp() override { retainBitmapCache(); }
    void TearDown() override { releaseBitmapCache(); }

    // A builder configured for size index i as the editor does it.
    std::unique_ptr<CTavorSorrelInterfaceGUI> sized(int i)
    {
        auto gui = std::make_unique<CTavorSorrelInterfaceGUI>(nullptr);
        // The index, the zoom and the scale are taken from the same position in both tables; the
        // fixture's frame is passed and the last argument is left null.
        gui->setGuiSize(i, skin::kGuiZooms[i], skin::kGuiScales[i], frame_.get(), nullptr);
        return gui;
    }

    // Entries of a family, counted through its getter.
    template <typename Get>
    static int count(Get get)
    {
        // Counting stops at the first null, so an empty family counts 0 and a family with a gap
        // counts only the entries before it.
        int n = 0;
        while (get(n) != nullptr) ++n;
        return n;
    }

    // Each test gets its own 1 x 1 view, which every builder made in that test shares as its
    // frame.
    SharedPointer<CView> frame_ = makeOwned<CView>(CRect(0, 0, 1, 1));
};

} // namespace

TEST_F(SkinTablesTest, EveryFamilyHoldsItsTable)
{
    auto gui = sized(0);
    CTavorSorrelInterfaceGUI& g = *gui;
    EXPECT_EQ(count([&](int n) { return g.getTextSkin(n); }), 10);
    EXPECT_EQ(count([&](int n) { return g.getFaderSkin(n); }), 1);
    EXPECT_EQ(count([&](int n) { return g.getKnobSkin(n); }), 15);
    EXPECT_EQ(count([&](int n) { return g.getSwitchSkin(n); }), 3);
    EXPECT_EQ(count([&](int n) { return g.getSwitchXPosSkin(n); }), 53);
    EXPECT_EQ(count([&](int n) { return g.getBitmapSkin(n); }), 1);
    EXPECT_EQ(count([&](int n) { return g.getKickSkin(n); }), 50);
    EXPECT_EQ(count([&](int n) { return g.get2DPadSkin(n); }), 3);
    EXPECT_EQ(count([&](int n) { return g.getMenuSkin(n); }), 16);
    EXPECT_EQ(count([&](int n) { return g.getPopUpSkin(n); }), 1);
    EXPECT_EQ(count([&](int n) { return g.getKeyboardSkin(n); }), 1);
    // None of these families has an entry at index 0.
    for (int family : {1, 3, 9, 10, 11, 12, 16, 18, 19, 20, 21, 22, 23, 24})
        EXPECT_EQ(g.getReservedSkin(family, 0), nullptr);
}

TEST_F(SkinTablesTest, AtFullSizeEveryValueIsTheTablesAndEveryBitmapAsLoaded)
{
    auto gui = sized(0);
    const KnobSkin* k1 = gui->getKnobSkin(1);
    EXPECT_EQ((std::vector<int32_t>{k1->halfWidth, k1->halfHeight, k1->centreX, k1->centreY}),
              (std::vector<int32_t>{68, 68, 56, 42}));
    // Knob 4's half width and vertical centre come from its bitmap rather than from the table:
    // half the strip's width and half of one frame's height.
    const KnobSkin* k4 = gui->getKnobSkin(4);
    EXPECT_EQ(k4->frameCount, 128);
    EXPECT_EQ(k4->halfWidth, k4->width / 2);
    EXPECT_EQ(k4->centreY, k4->frameHeight / 2);
    EXPECT_EQ(gui->getSwitchXPosSkin(1)->halfWidth, 18);
    const KeyboardSkin* kb = gui->getKeyboardSkin(0);
    EXPECT_EQ(kb->hitHeight[0], 342);
    EXPECT_EQ(kb->rightCutWidth[7], 19);
    EXPECT_FLOAT_EQ(kb->advance[2], 32.0f);
    EXPECT_FLOAT_EQ(kb->leftCutWidth[9], 17.0f);
    EXPECT_FLOAT_EQ(kb->spare[9], 17.0f);
    EXPECT_EQ(kb->width, 1961);
    EXPECT_EQ(kb->height, 342);
    EXPECT_EQ(gui->getTextFont(), kNormalFontVeryBig);
    // Each of these bitmap ids must load at scale 1.0 with a positive width.
    for (int32_t id : {2, 9, 10000, 4100})
    {
        auto loaded = getBitmapSize(id, 1.0);
        EXPECT_GT(loaded.x, 0);
    }
    // The fader's travel follows its handle: half a handle in from each end.
    const FaderSkin* f = gui->getFaderSkin(0);
    const int32_t handle = static_cast<int32_t>(f->handle->getWidth());
    const int32_t slot = static_cast<int32_t>(f->background->getWidth());
    EXPECT_EQ(f->minPos, handle / 2);
    // For example, a handle 21 wide in a slot 200 wide gives minPos 10 and maxPos 189, because 200
    // - 10.5 = 189.5 truncates to 189.
    EXPECT_EQ(f->maxPos, static_cast<int32_t>(slot - handle * 0.5));
}

TEST_F(SkinTablesTest, ScaledValuesAndFontsFollowTheGuiSize)
{
    auto half = sized(4);
    EXPECT_EQ(half->getKnobSkin(0)->halfWidth, 40);
    EXPECT_EQ(half->getKnobSkin(2)->halfHeight, 112);
    EXPECT_EQ(half->getTextFont(), kNormalFontSmaller);
    EXPECT_EQ(half->getTextFont()->getSize(), 10);
    EXPECT_EQ(half->getTextSkin(0)->font, half->getTextFont());
    // Menus 1, 3, 4 and 15 write in the toolkit's 12-point font at every size, the others in
    // the size's font.
    for (int32_t m = 0; m < 16; ++m)
    {
        // Menus 1, 3, 4 and 15 expect kNormalFont; every other menu expects the font of the
        // current size.
        const bool normal = m == 1 || m == 3 || m == 4 || m == 15;
        EXPECT_EQ(half->getMenuSkin(m)->font, normal ? kNormalFont : half->getTextFont()) << m;
    }

    // The sizes are not in order of points: index 3 gets 9 points, while indices 4 and 5 get 10.
    const int fontPoints[skin::kGuiSizeCount] = {18, 14, 12, 9, 10, 10};
    for (int i = 0; i < skin::kGuiSizeCount; ++i)
        EXPECT_EQ(sized(i)->getTextFont()->getSize(), fontPoints[i]) << "size index " << i;
    EXPECT_EQ(sized(5)->getTextFont(), kNormalFontSmaller);
    auto large = sized(1);
    // At index 1, x-switch 1 has halves of 14, against 18 at full size.
    EXPECT_EQ(large->getSwitchXPosSkin(1)->halfWidth, 14);
    EXPECT_EQ(large->getSwitchXPosSkin(1)->halfHeight, 14);

    // Another index keeps the font.
    auto gui = sized(2);
    // Resetting to index 7 with zoom and scale 1.0 and no frame makes the text font kNormalFont,
    // whatever index 2 had set.
    gui->setGuiSize(7, 1.0, 1.0, nullptr, nullptr);
    EXPECT_EQ(gui->getTextFont(), kNormalFont);

    // The keyboard table: whole values truncated, advances and left cuts as floats.
    auto smallest = sized(5);
    const KeyboardSkin* kb = smallest->getKeyboardSkin(0);
    EXPECT_EQ(kb->hitHeight[0], 153); // 342 x 0.45 = 153.9
    EXPECT_EQ(kb->hitWidth[7], 25);   // 56 x 0.45 = 25.2
    // Advances keep their fraction: 29 x 0.45 = 13.05, where a whole value would become 13.
    EXPECT_FLOAT_EQ(kb->advance[0], 29.0f * 0.45f);
    EXPECT_FLOAT_EQ(kb->leftCutWidth[2], 11.0f * 0.45f);
    EXPECT_EQ(kb->lowOctave, 3);
    EXPECT_EQ(kb->highOctave, 8);
}

TEST_F(SkinTablesTest, FixedSizesStayAtEverySize)
{
    // The full-size builder serves as the reference for the skins that must not scale.
    auto full = sized(0);
    for (int i = 0; i < skin::kGuiSizeCount; ++i)
    {
        auto gui = sized(i);
        // X-switch 1 is left out because it scales (18 at full size, 14 at index 1).
        for (int n : {0, 2, 4, 5, 6, 7})
        {
            const SwitchXPosSkin* s = gui->getSwitchXPosSkin(n);
            const SwitchXPosSkin* base = full->getSwitchXPosSkin(n);
            EXPECT_EQ(s->halfWidth, base->halfWidth) << "x-switch " << n << " size " << i;
            EXPECT_EQ(s->halfHeight, base->halfHeight) << "x-switch " << n << " size " << i;
        }
        // Unscaled bitmaps keep their pixel size.
        const PopUpSkin* p = gui->getPopUpSkin(0);
        // Every bitmap of the pop-up keeps the width that bitmap 8100 has at scale 1.0.
        for (CBitmap* b : p->bitmaps) EXPECT_EQ(b->getWidth(), getBitmapSize(8100, 1.0).x);
        EXPECT_EQ(gui->getMenuSkin(1)->width, getBitmapSize(9003, 1.0).x) << "size " << i;
        EXPECT_EQ(gui->getMenuSkin(1)->height, getBitmapSize(9003, 1.0).y) << "size " << i;
        EXPECT_EQ(gui->getKickSkin(2)->width, getBitmapSize(8008, 1.0).x) << "size " << i;
        EXPECT_EQ(gui->getKickSkin(2)->frameHeight, getBitmapSize(8008, 1.0).y) << "size " << i;
        // Scaled ones shrink with the size.
        EXPECT_EQ(gui->getKnobSkin(0)->width,
                  static_cast<int32_t>(getBitmapSize(2, 1.0).x * skin::kGuiScales[i] + 1e-9));
    }
}
