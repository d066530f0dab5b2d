#include "gui/editor/CTavorSorrelInterfaceGUI.h"

#include "gui/controls/BitmapCache.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/SkinTables.h"
#include "gui/toolkit/CFontDesc.h"

namespace
{

constexpr CColor kTextColour{255, 255, 255, 255};
constexpr CColor kBackColour{0, 0, 0, 255};

} // namespace

CTavorSorrelInterfaceGUI::CTavorSorrelInterfaceGUI(CViewContainer* parentView)
    : CInterfaceComposantGraphique(parentView), textFont_(kNormalFontVeryBig)
{
}

void CTavorSorrelInterfaceGUI::setGuiSize(int32_t sizeIndex, double zoom, double scale,
                                          CView* frame, CView* preRenderView)
{
    sizeIndex_ = sizeIndex;
    zoom_ = zoom;
    scale_ = scale;
    frame_ = frame;
    setPreRenderView(preRenderView);
    static const CFontRef fonts[skin::kGuiSizeCount] = {kNormalFontVeryBig, kNormalFontBig,
                                                        kNormalFont,        kNormalFontVerySmall,
                                                        kNormalFontSmaller, kNormalFontSmaller};
    if (sizeIndex >= 0 && sizeIndex < skin::kGuiSizeCount) textFont_ = fonts[sizeIndex];
}

int32_t CTavorSorrelInterfaceGUI::scaled(int32_t n) const
{
    return static_cast<int32_t>(n * scale_ + 0.5);
}

namespace
{

// A table bitmap from the cache as its request mode says; id 0 means none.
CBitmap* bitmapFor(const CTavorSorrelInterfaceGUI& gui, int32_t id, skin::Request request,
                   int32_t frames)
{
    if (id == 0) return nullptr;
    switch (request)
    {
    case skin::Request::Always:
        return getCachedBitmap(id, gui.getZoom(), gui.getFrame(), frames);
    case skin::Request::Unscaled:
        return getCachedBitmap(id, 1.0, nullptr, frames);
    case skin::Request::ByOption:
        break;
    }
    return getCachedBitmap(id, gui.getZoom(), gui.getPreRenderView(), frames);
}

} // namespace

void CTavorSorrelInterfaceGUI::buildTextSkins()
{
    for (const skin::TextRow& r : skin::textRows())
        textSkins().emplace_back(bitmapFor(*this, r.id, r.request, 1), 1, textFont_, kTextColour,
                                 kBackColour, "");
}

void CTavorSorrelInterfaceGUI::buildFaderSkins()
{
    for (const skin::FaderRow& r : skin::faderRows())
        faderSkins().emplace_back(
            bitmapFor(*this, r.handle, r.request, 1), bitmapFor(*this, r.background, r.request, 1),
            r.offsetX, r.endMargin, r.startMargin, r.bipolar, r.fineFactor, r.horizontal);
}

void CTavorSorrelInterfaceGUI::buildKnobSkins()
{
    for (const skin::KnobRow& r : skin::knobRows())
    {
        CBitmap* strip = bitmapFor(*this, r.id, r.request, r.frames);
        auto geometry = [&](int32_t v) { return r.scaledGeometry && v != -1 ? scaled(v) : v; };
        knobSkins().emplace_back(strip, strip, r.frames, r.circularHit, geometry(r.halfWidth),
                                 geometry(r.halfHeight), geometry(r.centreX), geometry(r.centreY),
                                 20.0f, uint8_t{0});
    }
}

void CTavorSorrelInterfaceGUI::buildSwitchSkins()
{
    for (const skin::SwitchRow& r : skin::switchRows())
        switchSkins().emplace_back(bitmapFor(*this, r.look0, r.request, r.frames),
                                   bitmapFor(*this, r.look1, r.request, r.frames), r.frames, 0,
                                   r.hover, nullptr, nullptr, nullptr);
}

void CTavorSorrelInterfaceGUI::buildSwitchXPosSkins()
{
    for (const skin::SwitchXPosRow& r : skin::switchXPosRows())
    {
        auto half = [&](int32_t v) { return r.scaledHalves && v != -1 ? scaled(v) : v; };
        switchXPosSkins().emplace_back(bitmapFor(*this, r.bitmap, r.request, r.frames),
                                       bitmapFor(*this, r.bitmap2, r.request, r.frames), r.frames,
                                       r.inverse, r.hover, half(r.halfWidth), half(r.halfHeight),
                                       r.followDrag, r.horizontal, r.cycle);
    }
}

void CTavorSorrelInterfaceGUI::buildBitmapSkins()
{
    for (const skin::BitmapRow& r : skin::bitmapRows())
        bitmapSkins().emplace_back(bitmapFor(*this, r.id, skin::Request::ByOption, r.frames),
                                   r.frames);
}

void CTavorSorrelInterfaceGUI::buildKickSkins()
{
    for (const skin::SwitchRow& r : skin::kickRows())
        kickSkins().emplace_back(bitmapFor(*this, r.look0, r.request, r.frames),
                                 bitmapFor(*this, r.look1, r.request, r.frames), r.frames, 0,
                                 r.hover, nullptr, nullptr, nullptr);
}

void CTavorSorrelInterfaceGUI::build2DPadSkins()
{
    for (const skin::PadRow& r : skin::padRows())
        padSkins().emplace_back(bitmapFor(*this, r.id, skin::Request::ByOption, 1), nullptr,
                                r.pointCapacity, 0);
}

void CTavorSorrelInterfaceGUI::buildMenuSkins()
{
    for (const skin::MenuRow& r : skin::menuRows())
        menuSkins().emplace_back(r.font == skin::MenuFont::Text ? textFont_ : kNormalFont,
                                 r.countValue, r.style, kTextColour, kBackColour,
                                 bitmapFor(*this, r.background, r.request, 1),
                                 bitmapFor(*this, r.thirdBitmap, r.request, 1),
                                 bitmapFor(*this, r.popUpBackground, r.request, 1));
}

void CTavorSorrelInterfaceGUI::buildPopUpSkins()
{
    for (const skin::PopUpRow& r : skin::popUpRows())
        popUpSkins().emplace_back(bitmapFor(*this, r.ids[0], skin::Request::Unscaled, 1),
                                  bitmapFor(*this, r.ids[1], skin::Request::Unscaled, 1),
                                  bitmapFor(*this, r.ids[2], skin::Request::Unscaled, 1),
                                  bitmapFor(*this, r.ids[3], skin::Request::Unscaled, 1));
}

void CTavorSorrelInterfaceGUI::buildKeyboardSkins()
{
    // In this table a plain number is trunc(n x scale) and an advance or cut width the float
    // n x scale, both in single precision.
    const float s = static_cast<float>(scale_);
    auto whole = [s](int32_t n) { return static_cast<int32_t>(static_cast<float>(n) * s); };
    for (const skin::KeyboardRow& r : skin::keyboardRows())
    {
        KeyboardSkin::Key keys[KeyboardSkin::kKinds];
        for (int k = 0; k < KeyboardSkin::kKinds; ++k)
        {
            const skin::KeyRow& key = r.keys[k];
            const float leftCut = key.leftCutWidth * s;
            keys[k] = {bitmapFor(*this, key.id, skin::Request::ByOption, key.frames),
                       key.frames,
                       whole(key.hitHeight),
                       whole(key.hitWidth),
                       whole(key.leftShift),
                       key.advance * s,
                       leftCut,
                       0.0f,
                       leftCut,
                       whole(key.leftCutHeight),
                       whole(key.rightCutWidth),
                       whole(key.rightCutHeight)};
        }
        keyboardSkins().emplace_back(bitmapFor(*this, r.background, skin::Request::ByOption, 1),
                                     keys, whole(r.xOrigin), whole(r.yOrigin), r.lowOctave,
                                     r.highOctave, r.firstKey, r.lastKey, r.flag);
    }
}
