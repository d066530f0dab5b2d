// SkinDescriptors: the records the GUI builder makes controls from, one type per skin family:
// which bitmaps a control draws with, its size and its fixed settings.
//
// Each record is filled by its constructor from the bitmaps and numbers of a skin table row.
// Widths are a bitmap's logical width truncated, heights its logical height rounded to whole
// pixels (getRoundedHeight); frame heights are those heights divided by the frame count. Bitmaps
// come from the bitmap cache and are not owned. The keyboard's record, KeyboardSkin, is declared
// with the keyboard control, which reads it; its fill is made here with the others.
#pragma once

#include <cstdint>

#include "gui/controls/KeyboardSkin.h"
#include "gui/toolkit/Geometry.h"

class CBitmap;
class CFontDesc;

struct TextSkin
{
    TextSkin(CBitmap* bitmap, int32_t style, CFontDesc* font, CColor fontColor, CColor backColor,
             const char* prefix);

    CBitmap* bitmap;
    int32_t width, height;
    int32_t style;
    CFontDesc* font;
    CColor fontColor, backColor;
    char prefix[256];
};

struct FaderSkin
{
    FaderSkin(CBitmap* handle, CBitmap* background, int32_t offsetX, int32_t endMargin,
              int32_t startMargin, int32_t bipolar, float fineFactor, int32_t horizontal);

    CBitmap* handle; // none: bar mode
    CBitmap* background;
    uint8_t transparent;
    int32_t bipolar;
    int32_t horizontal;
    int32_t minPos, maxPos;
    int32_t offsetX;
    float fineFactor;
};

struct KnobSkin
{
    // Geometry values given as -1 take their defaults (half the width or the frame height).
    KnobSkin(CBitmap* strip, CBitmap* strip2, int32_t frameCount, uint8_t circularHit,
             int32_t halfWidth, int32_t halfHeight, int32_t centreX, int32_t centreY,
             float fineFactor, uint8_t inverse);

    CBitmap *strip, *strip2;
    int32_t width, frameHeight, frameCount;
    uint8_t circularHit;
    int32_t halfWidth, halfHeight, centreX, centreY;
    float fineFactor;
    uint8_t inverse;
};

struct SwitchSkin
{
    SwitchSkin(CBitmap* look0, CBitmap* look1, int32_t frameCount, int32_t inverse, int32_t hover,
               void* spare, CBitmap* look2, CBitmap* look3);

    CBitmap *look0, *look1, *look2, *look3;
    void* spare; // kept, never passed on
    int32_t width, frameHeight, frameCount;
    int32_t hover, inverse;
};

struct SwitchXPosSkin
{
    // halfWidth and halfHeight given as -1 become half the width and half the frame height.
    SwitchXPosSkin(CBitmap* bitmap, CBitmap* bitmap2, int32_t frameCount, int32_t inverse,
                   int32_t hover, int32_t halfWidth, int32_t halfHeight, int32_t followDrag,
                   int32_t horizontal, int32_t cycle);

    CBitmap *bitmap, *bitmap2;
    int32_t width, frameHeight, frameCount;
    int32_t inverse, followDrag, cycle, horizontal, hover;
    int32_t halfWidth, halfHeight;
};

struct BitmapSkin
{
    BitmapSkin(CBitmap* bitmap, int32_t frameCount);

    CBitmap* bitmap;
    void *second, *third;
    int32_t width, frameHeight, frameCount;
    int32_t first, last;
};

struct PadSkin
{
    PadSkin(CBitmap* bitmap, CBitmap* bitmap2, int32_t pointCapacity, int32_t flag);

    CBitmap *bitmap, *bitmap2;
    int32_t width, height;
    int32_t pointCapacity;
    int32_t flag; // not passed on
};

struct MenuSkin
{
    MenuSkin(CFontDesc* font, int32_t countValue, int32_t style, CColor fontColor, CColor backColor,
             CBitmap* background, CBitmap* thirdBitmap, CBitmap* popUpBackground);

    CFontDesc* font;
    int32_t countValue, style;
    CColor fontColor, backColor;
    CBitmap *background, *thirdBitmap, *popUpBackground;
    int32_t width, height; // 0, 0 without a background
};

struct PopUpSkin
{
    PopUpSkin(CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth);

    CBitmap* bitmaps[4];
};
