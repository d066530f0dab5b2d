// CElementClavierNouveau: the editor's playable keyboard, a row of piano keys drawn from one film
// strip per key kind, played with the mouse.
//
// A press or a slide over the keys sends the note of the key under the pointer (velocity 60) and
// releases the key left behind (velocity 0) through the effect interface. With the right button
// alone a note stays on after the pointer leaves its key and after the release (latched), but
// only when the plug-in answered that it took the note, so a side that played nothing never
// leaves a note the user cannot release. Which keys look pressed comes only from the plug-in's
// key-state updates: the mouse plays notes, the plug-in reports the keys back.
//
// The layout comes from a KeyboardSkin: each key has an outer hit rectangle with two cut corners
// where the neighbouring black keys lie, so a press at the top of a white key between two black
// keys plays the black key. The keyboard does not call its listener.
#pragma once

#include <vector>

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/KeyboardSkin.h"
#include "gui/toolkit/CControl.h"

class CInterfaceEffetVst;

class CElementClavierNouveau : public CControl, public CReceptionMiseAJourComposant
{
public:
    static constexpr int32_t kVelocity = 60;

    // The skin must outlive the keyboard; its bitmaps are kept for the keyboard's life.
    CElementClavierNouveau(const CRect& rect, IControlListener* listener, int32_t tag,
                           CInterfaceEffetVst* effect, int32_t lowOctave, int32_t highOctave,
                           int32_t firstKey, int32_t lastKey, const KeyboardSkin* skin,
                           CBitmap* keyboardBitmap);

    int32_t getKeyCount() const { return keyCount_; }
    // The key under a point relative to the keyboard's top-left, -1 for none.
    int32_t keyAt(const CPoint& p) const;
    int32_t getKeyState(int32_t key) const;
    // The film-strip frame a key is drawn with now.
    int32_t frameOf(int32_t key) const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

    void updateValue(int32_t tag, float value) override;
    void setKeyState(int32_t tag, int32_t note, int32_t state) override;
    CBitmap* getLookBitmap() override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CElementClavierNouveau(const CElementClavierNouveau& other) = default;

private:
    struct Key
    {
        int32_t kind = 0;
        CRect hit;
        CRect cuts[2];
        CRect bitmapRect;
    };

    int32_t kindDrawn(int32_t key) const;
    int32_t noteOf(int32_t key) const;
    void sendNote(int32_t key, int32_t velocity, const CButtonState& buttons);

    CInterfaceEffetVst* effect_;
    const KeyboardSkin* skin_;
    std::vector<int32_t> states_;
    std::vector<Key> keys_;
    int32_t left_;
    int32_t top_;
    int32_t frameCounts_[KeyboardSkin::kKinds] = {};
    SharedPointer<CBitmap> bitmaps_[KeyboardSkin::kKinds];
    int32_t frameHeights_[KeyboardSkin::kKinds] = {};
    SharedPointer<CBitmap> keyboardBitmap_;
    int32_t lowOctave_;
    int32_t highOctave_;
    int32_t firstKey_;
    int32_t lastKey_;
    int32_t keyCount_ = 0;
    int32_t currentKey_ = -1;
    bool latched_ = false;
    int32_t pressButtons_ = 0;
    int32_t lastButtons_ = 0;
    CPoint lastProcessed_;
    CPoint currentPoint_;
};
