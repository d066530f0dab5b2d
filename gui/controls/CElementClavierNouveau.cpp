#include "gui/controls/CElementClavierNouveau.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CDrawContext.h"

namespace
{
constexpr int32_t kTopC = 12;
constexpr int32_t kBlackKeys[] = {1, 3, 6, 8, 10};
constexpr int32_t kWhiteKeys[] = {0, 2, 4, 5, 7, 9, 11};
// More octaves than any MIDI note reaches: a range beyond it is a broken skin.
constexpr int32_t kMaxOctave = 11;

bool inside(const CRect& r, const CPoint& p)
{
    return r.left <= p.x && p.x < r.right && r.top < p.y && p.y < r.bottom;
}
} // namespace

CElementClavierNouveau::CElementClavierNouveau(const CRect& rect, IControlListener* listener,
                                               int32_t tag, CInterfaceEffetVst* effect,
                                               int32_t lowOctave, int32_t highOctave,
                                               int32_t firstKey, int32_t lastKey,
                                               const KeyboardSkin* skin, CBitmap* keyboardBitmap)
    : CControl(rect, listener, tag, keyboardBitmap), effect_(effect), skin_(skin),
      left_(static_cast<int32_t>(rect.left)), top_(static_cast<int32_t>(rect.top)),
      keyboardBitmap_(keyboardBitmap), lowOctave_(lowOctave), highOctave_(highOctave),
      firstKey_(firstKey), lastKey_(lastKey)
{
    const bool sane = skin_ && lowOctave >= 0 && highOctave >= lowOctave &&
                      highOctave <= kMaxOctave && firstKey >= 0 && firstKey < 12 && lastKey >= 0 &&
                      lastKey < 12;
    if (!sane) return;
    keyCount_ = std::max((highOctave - lowOctave) * 12 - firstKey + lastKey + 1, 0);
    states_.assign(static_cast<size_t>(keyCount_), 0);
    keys_.resize(static_cast<size_t>(keyCount_));
    for (int32_t kind = 0; kind < KeyboardSkin::kKinds; ++kind)
    {
        frameCounts_[kind] = std::max(skin_->frameCount[kind], 1);
        bitmaps_[kind].reset(skin_->keyBitmap[kind]);
        if (skin_->keyBitmap[kind])
            frameHeights_[kind] = getRoundedHeight(*skin_->keyBitmap[kind]) / frameCounts_[kind];
    }

    float p = 0;
    for (int32_t octave = lowOctave_; octave <= highOctave_; ++octave)
    {
        for (int32_t k = 0; k < 12; ++k)
        {
            const int32_t i = (octave - lowOctave_) * 12 + k - firstKey_;
            if (i < 0 || i >= keyCount_) continue;
            Key& key = keys_[static_cast<size_t>(i)];
            key.kind = k;
            const auto hitLeft = static_cast<CCoord>(static_cast<int32_t>(p + 0.5f) -
                                                     skin_->leftShift[k] + skin_->xOrigin);
            const auto hitTop = static_cast<CCoord>(skin_->yOrigin);
            key.hit =
                CRect(hitLeft, hitTop, hitLeft + skin_->hitWidth[k], hitTop + skin_->hitHeight[k]);
            key.cuts[0] = CRect(hitLeft, hitTop, hitLeft + skin_->leftCutWidth[k],
                                hitTop + skin_->leftCutHeight[k]);
            key.cuts[1] = CRect(key.hit.right - skin_->rightCutWidth[k], hitTop, key.hit.right,
                                hitTop + skin_->rightCutHeight[k]);
            // The top C keeps the hit geometry of a C but is drawn with its own strip, so its
            // picture gets that strip's size.
            const int32_t drawn = kindDrawn(i);
            const CBitmap* bitmap = skin_->keyBitmap[drawn];
            const auto bitmapLeft = static_cast<CCoord>(static_cast<int32_t>(
                rect.left + (p - skin_->leftCutWidth[k]) + skin_->xOrigin + 0.5));
            const CCoord bitmapTop = rect.top + skin_->yOrigin - skin_->bitmapTopOffset[k];
            key.bitmapRect = CRect(bitmapLeft, bitmapTop,
                                   bitmapLeft + (bitmap ? std::trunc(bitmap->getWidth()) : 0),
                                   bitmapTop + frameHeights_[drawn]);
            p += skin_->advance[k];
        }
    }
}

int32_t CElementClavierNouveau::kindDrawn(int32_t key) const
{
    const int32_t kind = keys_[static_cast<size_t>(key)].kind;
    return key == keyCount_ - 1 && kind == 0 ? kTopC : kind;
}

int32_t CElementClavierNouveau::noteOf(int32_t key) const
{
    return key + lowOctave_ * 12 + firstKey_;
}

int32_t CElementClavierNouveau::keyAt(const CPoint& p) const
{
    for (int32_t i = 0; i < keyCount_; ++i)
    {
        const Key& key = keys_[static_cast<size_t>(i)];
        if (inside(key.hit, p) && !inside(key.cuts[0], p) && !inside(key.cuts[1], p)) return i;
    }
    return -1;
}

int32_t CElementClavierNouveau::getKeyState(int32_t key) const
{
    return key >= 0 && key < keyCount_ ? states_[static_cast<size_t>(key)] : 0;
}

int32_t CElementClavierNouveau::frameOf(int32_t key) const
{
    const int32_t count = frameCounts_[kindDrawn(key)];
    const int32_t s = getKeyState(key) != 0;
    const int32_t s1 = getKeyState(key - 1) != 0;
    const int32_t s2 = getKeyState(key - 2) != 0;
    int32_t frame = s;
    if (count == 3)
        frame = s ? 1 + s1 : 0;
    else if (count == 8)
        frame = 4 * s + 2 * s2 + s1;
    return std::min(frame, count - 1);
}

void CElementClavierNouveau::draw(CDrawContext* context)
{
    for (int32_t octave = lowOctave_; octave <= highOctave_ && keyCount_ > 0; ++octave)
    {
        auto drawKeys = [&](const auto& semitones)
        {
            for (const int32_t k : semitones)
            {
                const int32_t i = (octave - lowOctave_) * 12 + k - firstKey_;
                if (i < 0 || i >= keyCount_) continue;
                const int32_t kind = kindDrawn(i);
                if (!bitmaps_[kind]) continue;
                bitmaps_[kind]->draw(context, keys_[static_cast<size_t>(i)].bitmapRect,
                                     CPoint(0, frameOf(i) * frameHeights_[kind]), 1.0f);
            }
        };
        drawKeys(kBlackKeys);
        drawKeys(kWhiteKeys);
    }
    setDirty(false);
}

void CElementClavierNouveau::sendNote(int32_t key, int32_t velocity, const CButtonState& buttons)
{
    latched_ = false;
    const int32_t taken =
        effect_->sendKeyboardEvent(noteOf(key), velocity, -1, buttons.getButtonState());
    if (velocity > 0 && CButtonState(pressButtons_).isRightButton()) latched_ = taken != 0;
}

CMouseEventResult CElementClavierNouveau::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    lastProcessed_ = CPoint(-1, -1);
    currentKey_ = -1;
    currentPoint_ = CPoint(where.x - left_, where.y - top_);
    pressButtons_ = lastButtons_ = buttons;
    latched_ = false;
    beginEdit();
    invalid();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CElementClavierNouveau::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons.getButtonState() == 0) return kMouseEventHandled;
    effect_->setMouseState(buttons, getTag());
    currentPoint_ = CPoint(where.x - left_, where.y - top_);
    if (currentPoint_ != lastProcessed_)
    {
        const int32_t key = keyAt(currentPoint_);
        if (key >= 0 && key != currentKey_)
        {
            if (currentKey_ >= 0 && !latched_) sendNote(currentKey_, 0, buttons);
            currentKey_ = key;
            sendNote(key, kVelocity, buttons);
        }
        lastProcessed_ = currentPoint_;
    }
    else if (buttons != CButtonState(lastButtons_))
    {
        lastButtons_ = buttons;
    }
    if (isDirty()) invalid();
    return kMouseEventHandled;
}

CMouseEventResult CElementClavierNouveau::onMouseUp(CPoint&, const CButtonState& buttons)
{
    effect_->setMouseState(0, getTag());
    if (currentKey_ >= 0 && !latched_) sendNote(currentKey_, 0, buttons);
    currentKey_ = -1;
    latched_ = false;
    if (isDirty()) invalid();
    endEdit();
    return kMouseEventHandled;
}

void CElementClavierNouveau::updateValue(int32_t, float)
{
    setDirty(true);
    invalid();
}

void CElementClavierNouveau::setKeyState(int32_t, int32_t note, int32_t state)
{
    if (note < 0)
    {
        std::fill(states_.begin(), states_.end(), 0);
    }
    else
    {
        const int32_t octave = note / 12;
        const int32_t i = note - lowOctave_ * 12 - firstKey_;
        if (octave >= lowOctave_ && octave <= highOctave_ && i >= 0 && i < keyCount_)
            states_[static_cast<size_t>(i)] = state;
    }
    invalid();
    setDirty(true);
}

CBitmap* CElementClavierNouveau::getLookBitmap()
{
    return keyboardBitmap_.get();
}

CView* CElementClavierNouveau::newCopy() const
{
    return new CElementClavierNouveau(*this);
}
