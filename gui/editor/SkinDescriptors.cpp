/*
 * Builds each skin descriptor from a table row's bitmaps and settings, measuring sizes from the
 * bitmaps at construction. Three helpers read a bitmap's truncated width, its rounded height and
 * its height per frame, and each gives 0 for a null bitmap. Constructors that fill -1 geometry
 * with defaults read width and frameHeight in their initializer lists. That works only because
 * those two fields are declared, and so initialized, before the fields that use them; reordering
 * the header's fields would read them uninitialized.
 */
#include "gui/editor/SkinDescriptors.h"

#include <cstring>

#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CBitmap.h"

namespace
{

// The logical width is truncated toward zero to whole pixels.
int32_t widthOf(const CBitmap* b)
{
    return b != nullptr ? static_cast<int32_t>(b->getWidth()) : 0;
}

// Unlike the width, the height is rounded to whole pixels by getRoundedHeight, not truncated.
int32_t heightOf(const CBitmap* b)
{
    return b != nullptr ? getRoundedHeight(*b) : 0;
}

// Frames stacked in a strip; a count below one is read as one so that no division fails.
int32_t frameHeightOf(const CBitmap* b, int32_t frames)
{
    // Integer division truncates: a 301-pixel strip of 2 frames gives 150-pixel frames, and a
    // count of 0 gives the whole height as one frame.
    return heightOf(b) / (frames > 0 ? frames : 1);
}

} // namespace

TextSkin::TextSkin(CBitmap* bitmap_, int32_t style_, CFontDesc* font_, CColor fontColor_,
                   CColor backColor_, const char* prefix_)
    : bitmap(bitmap_), width(widthOf(bitmap_)), height(heightOf(bitmap_)), style(style_),
      font(font_), fontColor(fontColor_), backColor(backColor_), prefix{}
{
    // prefix is zeroed in the initializer list and strncpy copies at most 255 characters, so the
    // last byte stays zero and the text is terminated even when prefix_ is longer; a null prefix_
    // leaves it empty.
    if (prefix_ != nullptr) std::strncpy(prefix, prefix_, sizeof prefix - 1);
}

FaderSkin::FaderSkin(CBitmap* handle_, CBitmap* background_, int32_t offsetX_, int32_t endMargin,
                     int32_t startMargin, int32_t bipolar_, float fineFactor_, int32_t horizontal_)
    : handle(handle_), background(background_), transparent(1), bipolar(bipolar_),
      horizontal(horizontal_), offsetX(offsetX_), fineFactor(fineFactor_)
{
    // The handle moves along the background's width when horizontal is non-zero, else along its
    // height.
    const int32_t extent = horizontal != 0 ? widthOf(background) : heightOf(background);
    if (handle != nullptr)
    {
        const int32_t handleExtent = horizontal != 0 ? widthOf(handle) : heightOf(handle);
        // The range keeps the handle's centre half a handle plus the margin from each end: a
        // 200-pixel background with a 20-pixel handle and zero margins gives 10 and 190. Each sum
        // is truncated only after the half is added.
        minPos = static_cast<int32_t>(handleExtent * 0.5 + startMargin);
        maxPos = static_cast<int32_t>(extent - endMargin - handleExtent * 0.5);
    }
    else
    {
        // Without a handle (bar mode) the range is the whole extent less the two margins.
        minPos = startMargin;
        maxPos = extent - endMargin;
    }
}

// The -1 defaults come from width and frameHeight computed just before: a strip 80 wide holding
// 128 frames of 80 pixels gives 40 for halfWidth, halfHeight, centreX and centreY.
KnobSkin::KnobSkin(CBitmap* strip_, CBitmap* strip2_, int32_t frameCount_, uint8_t circularHit_,
                   int32_t halfWidth_, int32_t halfHeight_, int32_t centreX_, int32_t centreY_,
                   float fineFactor_, uint8_t inverse_)
    : strip(strip_), strip2(strip2_), width(widthOf(strip_)),
      frameHeight(frameHeightOf(strip_, frameCount_)), frameCount(frameCount_),
      circularHit(circularHit_), halfWidth(halfWidth_ == -1 ? width / 2 : halfWidth_),
      halfHeight(halfHeight_ == -1 ? frameHeight / 2 : halfHeight_),
      centreX(centreX_ == -1 ? width / 2 : centreX_),
      centreY(centreY_ == -1 ? frameHeight / 2 : centreY_), fineFactor(fineFactor_),
      inverse(inverse_)
{
}

// Width and frame height are measured on look0 only; look1 to look3 are stored without being
// measured.
SwitchSkin::SwitchSkin(CBitmap* look0_, CBitmap* look1_, int32_t frameCount_, int32_t inverse_,
                       int32_t hover_, void* spare_, CBitmap* look2_, CBitmap* look3_)
    : look0(look0_), look1(look1_), look2(look2_), look3(look3_), spare(spare_),
      width(widthOf(look0_)), frameHeight(frameHeightOf(look0_, frameCount_)),
      frameCount(frameCount_), hover(hover_), inverse(inverse_)
{
}

// halfWidth and halfHeight at -1 depend on width and frameHeight, which are declared, and so
// initialized, before them.
SwitchXPosSkin::SwitchXPosSkin(CBitmap* bitmap_, CBitmap* bitmap2_, int32_t frameCount_,
                               int32_t inverse_, int32_t hover_, int32_t halfWidth_,
                               int32_t halfHeight_, int32_t followDrag_, int32_t horizontal_,
                               int32_t cycle_)
    : bitmap(bitmap_), bitmap2(bitmap2_), width(widthOf(bitmap_)),
      frameHeight(frameHeightOf(bitmap_, frameCount_)), frameCount(frameCount_), inverse(inverse_),
      followDrag(followDrag_), cycle(cycle_), horizontal(horizontal_), hover(hover_),
      halfWidth(halfWidth_ == -1 ? width / 2 : halfWidth_),
      halfHeight(halfHeight_ == -1 ? frameHeight / 2 : halfHeight_)
{
}

// Only the first bitmap is given; second and third start null, and first and last start at 0.
BitmapSkin::BitmapSkin(CBitmap* bitmap_, int32_t frameCount_)
    : bitmap(bitmap_), second(nullptr), third(nullptr), width(widthOf(bitmap_)),
      frameHeight(frameHeightOf(bitmap_, frameCount_)), frameCount(frameCount_), first(0), last(0)
{
}

// The size is measured on bitmap alone, not bitmap2.
PadSkin::PadSkin(CBitmap* bitmap_, CBitmap* bitmap2_, int32_t pointCapacity_, int32_t flag_)
    : bitmap(bitmap_), bitmap2(bitmap2_), width(widthOf(bitmap_)), height(heightOf(bitmap_)),
      pointCapacity(pointCapacity_), flag(flag_)
{
}

// The size is measured on the background alone, so it stays 0 by 0 when there is none.
MenuSkin::MenuSkin(CFontDesc* font_, int32_t countValue_, int32_t style_, CColor fontColor_,
                   CColor backColor_, CBitmap* background_, CBitmap* thirdBitmap_,
                   CBitmap* popUpBackground_)
    : font(font_), countValue(countValue_), style(style_), fontColor(fontColor_),
      backColor(backColor_), background(background_), thirdBitmap(thirdBitmap_),
      popUpBackground(popUpBackground_), width(widthOf(background_)), height(heightOf(background_))
{
}

PopUpSkin::PopUpSkin(CBitmap* first, CBitmap* second, CBitmap* third, CBitmap* fourth)
    : bitmaps{first, second, third, fourth}
{
}

// Only the background is measured; each key kind's settings are copied into parallel arrays
// indexed by kind.
KeyboardSkin::KeyboardSkin(CBitmap* background_, const Key (&keys)[kKinds], int32_t xOrigin_,
                           int32_t yOrigin_, int32_t lowOctave_, int32_t highOctave_,
                           int32_t firstKey_, int32_t lastKey_, uint8_t flag_)
    : background(background_), xOrigin(xOrigin_), yOrigin(yOrigin_), width(widthOf(background_)),
      height(heightOf(background_)), lowOctave(lowOctave_), highOctave(highOctave_),
      firstKey(firstKey_), lastKey(lastKey_), flag(flag_)
{
    // Every one of the kKinds entries is read; the reference-to-array parameter makes the compiler
    // require a caller's array of exactly that length.
    for (int k = 0; k < kKinds; ++k)
    {
        frameCount[k] = keys[k].frameCount;
        keyBitmap[k] = keys[k].bitmap;
        advance[k] = keys[k].advance;
        hitWidth[k] = keys[k].hitWidth;
        hitHeight[k] = keys[k].hitHeight;
        leftShift[k] = keys[k].leftShift;
        spare[k] = keys[k].spare;
        bitmapTopOffset[k] = keys[k].bitmapTopOffset;
        leftCutWidth[k] = keys[k].leftCutWidth;
        leftCutHeight[k] = keys[k].leftCutHeight;
        rightCutWidth[k] = keys[k].rightCutWidth;
        rightCutHeight[k] = keys[k].rightCutHeight;
    }
}
