// KeyboardSkin: the key layout of an on-screen keyboard as the skin tables give it. Kinds 0 to 11
// are the twelve semitones of an octave from C, kind 12 the top C that ends the keyboard. Pixel
// values are already scaled to the editor's size. The bitmaps are not owned.
//
// The editor fills one from a skin table row with the other skin descriptors (SkinDescriptors);
// a keyboard made by hand starts from the empty layout and sets its fields.
#pragma once

#include <cstdint>

class CBitmap;

struct KeyboardSkin
{
    static constexpr int kKinds = 13;

    // One key kind's values, in the order a skin table row gives them.
    struct Key
    {
        CBitmap* bitmap;
        int32_t frameCount, hitHeight, hitWidth, leftShift;
        float advance, spare, bitmapTopOffset, leftCutWidth;
        int32_t leftCutHeight, rightCutWidth, rightCutHeight;
    };

    KeyboardSkin() = default;
    // Width and height come from the background.
    KeyboardSkin(CBitmap* background, const Key (&keys)[kKinds], int32_t xOrigin, int32_t yOrigin,
                 int32_t lowOctave, int32_t highOctave, int32_t firstKey, int32_t lastKey,
                 uint8_t flag);

    CBitmap* background = nullptr;
    int32_t frameCount[kKinds] = {};
    CBitmap* keyBitmap[kKinds] = {};
    // Horizontal distance from a key to the next (0 for keys that sit between others).
    float advance[kKinds] = {};
    // Size of the key's outer hit rectangle.
    int32_t hitWidth[kKinds] = {};
    int32_t hitHeight[kKinds] = {};
    // How far the hit rectangle starts left of the key's position.
    int32_t leftShift[kKinds] = {};
    float spare[kKinds] = {};
    // How far the key's bitmap starts above the keyboard's top.
    float bitmapTopOffset[kKinds] = {};
    // The top-left corner of the hit rectangle that a black key covers; its width also shifts the
    // key's bitmap to the left.
    float leftCutWidth[kKinds] = {};
    int32_t leftCutHeight[kKinds] = {};
    // The same at the top-right corner.
    int32_t rightCutWidth[kKinds] = {};
    int32_t rightCutHeight[kKinds] = {};
    // Origin of the key layout inside the control.
    int32_t xOrigin = 0;
    int32_t yOrigin = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The keys run from semitone firstKey of lowOctave to semitone lastKey of highOctave.
    int32_t lowOctave = 0;
    int32_t highOctave = 0;
    int32_t firstKey = 0;
    int32_t lastKey = 0;
    uint8_t flag = 0;
};
