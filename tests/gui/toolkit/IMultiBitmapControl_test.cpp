#include "gui/toolkit/IMultiBitmapControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gui/toolkit/CBitmap.h"

TEST(MultiBitmap, ValueShowsFloorOfItsPlaceAmongTheFrames)
{
    struct Case
    {
        float value;
        int32_t frames;
        bool inverse;
        int32_t frame;
    };
    const Case cases[] = {
        {0.0f, 128, false, 0},     {1.0f, 128, false, 127},       {0.5f, 128, false, 63},
        {0.999f, 128, false, 126}, {0.0f, 128, true, 127},        {1.0f, 128, true, 0},
        {0.25f, 5, false, 1},      {0.25f, 5, true, 3},           {-0.5f, 65, false, 0},
        {1.5f, 65, false, 64},     {std::nanf(""), 65, false, 0}, {0.7f, 1, false, 0},
        {0.7f, 0, false, 0},       {0.7f, -3, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IMultiBitmapControl::frameForValue(c.value, c.frames, c.inverse), c.frame)
            << c.value << " of " << c.frames << (c.inverse ? " inverse" : "");
}

TEST(MultiBitmap, FrameCountUsesTheRoundedHeightOfARescaledStrip)
{
    // 10,368 pixels drawn at 1/1.2461538...: a logical height a hair away from 8,320.
    CBitmap strip(PlatformBitmap::create(2, 10368));
    strip.getPlatformBitmap()->setScaleFactor(10368.0 / 8320.0 * (1 + 1e-12));
    ASSERT_LT(strip.getHeight(), 8320);
    IMultiBitmapControl control;
    control.setHeightOfOneImage(65);
    control.recountSubPixmaps(strip);
    EXPECT_EQ(control.getNumSubPixmaps(), 128);
    control.setHeightOfOneImage(0);
    control.recountSubPixmaps(strip);
    EXPECT_EQ(control.getNumSubPixmaps(), 0);
}
