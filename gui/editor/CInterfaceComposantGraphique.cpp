#include "gui/editor/CInterfaceComposantGraphique.h"

#include <algorithm>

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CElementClavierNouveau.h"
#include "gui/controls/CInterfaceEffetVst.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/ParameterTextSource.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/toolkit/CBitmap.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CViewContainer.h"

namespace
{

// The text controls' view of the effect interface.
class EffectTextSource : public ParameterTextSource
{
public:
    explicit EffectTextSource(CInterfaceEffetVst* effect) : effect_(effect) {}
    float getParameter(int32_t tag) override { return effect_->getParameter(tag); }
    const char* getParameterName(int32_t tag, int32_t unused) override
    {
        return effect_->getParameterName(tag, unused);
    }
    const char* getParameterDisplay(int32_t tag) override
    {
        return effect_->getParameterDisplay(tag);
    }
    const char* getParameterUnit(int32_t tag) override { return effect_->getParameterUnit(tag); }

private:
    CInterfaceEffetVst* effect_;
};

CRect ordered(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const CCoord l = x, t = y, r = CCoord(x) + width, b = CCoord(y) + height;
    return CRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}

CRect mouseRect(const CRect& rect, CViewContainer* given, int32_t dx, int32_t dy)
{
    CRect m = rect;
    if (given != nullptr) m.offset(dx, dy);
    return m;
}

const CPoint kStripOffset(1.0, 0.0);

} // namespace

CInterfaceComposantGraphique::CInterfaceComposantGraphique(CViewContainer* parentView)
    : parentView_(parentView)
{
}

CInterfaceComposantGraphique::~CInterfaceComposantGraphique() = default;

void CInterfaceComposantGraphique::buildReservedSkins(int32_t) {}

void CInterfaceComposantGraphique::setEffectInterface(CInterfaceEffetVst* effect)
{
    effect_ = effect;
    textSource_ = effect != nullptr ? std::make_unique<EffectTextSource>(effect) : nullptr;
}

void CInterfaceComposantGraphique::registerReceiver(int32_t tag,
                                                    CReceptionMiseAJourComposant* receiver)
{
    if (receiver == nullptr) return;
    // A multimap inserts after the entries of an equal key, keeping registration order.
    receivers_.emplace(tag, receiver);
}

void CInterfaceComposantGraphique::unregisterReceiver(CReceptionMiseAJourComposant* receiver)
{
    for (auto it = receivers_.begin(); it != receivers_.end();)
        it = it->second == receiver ? receivers_.erase(it) : std::next(it);
}

int32_t CInterfaceComposantGraphique::getReceiverCount(int32_t tag) const
{
    return static_cast<int32_t>(receivers_.count(tag));
}

const char* CInterfaceComposantGraphique::getEntryText(int32_t tag)
{
    auto [first, last] = receivers_.equal_range(tag);
    for (auto it = first; it != last; ++it)
        if (const char* text = it->second->getEntryText(tag)) return text;
    return nullptr;
}

#define TS_BROADCAST(call)                                                                         \
    do                                                                                             \
    {                                                                                              \
        auto [first, last] = receivers_.equal_range(tag);                                          \
        for (auto it = first; it != last; ++it) it->second->call;                                  \
    } while (false)

void CInterfaceComposantGraphique::updateValue(int32_t tag, float value)
{
    TS_BROADCAST(updateValue(tag, value));
}

void CInterfaceComposantGraphique::selectLook(int32_t tag, int32_t look)
{
    TS_BROADCAST(selectLook(tag, look));
}

void CInterfaceComposantGraphique::setShown(int32_t tag, int32_t shown)
{
    TS_BROADCAST(setShown(tag, shown));
}

void CInterfaceComposantGraphique::setKeyState(int32_t tag, int32_t key, int32_t state)
{
    TS_BROADCAST(setKeyState(tag, key, state));
}

void CInterfaceComposantGraphique::setAuxState(int32_t tag, int32_t first, int32_t second)
{
    auto range = receivers_.equal_range(tag);
    for (auto it = range.first; it != range.second; ++it)
        it->second->setAuxState(tag, first, second);
}

void CInterfaceComposantGraphique::selectSubEntry(int32_t tag, float entry, float subEntry)
{
    TS_BROADCAST(selectSubEntry(tag, entry, subEntry));
}

void CInterfaceComposantGraphique::selectEntryPath(int32_t tag, float entry, float subEntry,
                                                   float subSubEntry)
{
    TS_BROADCAST(selectEntryPath(tag, entry, subEntry, subSubEntry));
}

void CInterfaceComposantGraphique::enableEntry(int32_t tag, float entry, int32_t enabled)
{
    TS_BROADCAST(enableEntry(entry, enabled));
}

void CInterfaceComposantGraphique::enableMouse(int32_t tag, int32_t enabled)
{
    TS_BROADCAST(enableMouse(tag, enabled));
}

void CInterfaceComposantGraphique::getGeometryAt(int32_t tag, int32_t x, int32_t y, int32_t& a,
                                                 int32_t& b, int32_t& c, int32_t& d)
{
    TS_BROADCAST(getGeometryAt(tag, x, y, a, b, c, d));
}

#undef TS_BROADCAST

int32_t CInterfaceComposantGraphique::findTagAt(int32_t x, int32_t y)
{
    for (const auto& [tag, receiver] : receivers_)
    {
        const int32_t found = receiver->findTagAt(x, y);
        if (found != -1) return found;
    }
    return -1;
}

int32_t CInterfaceComposantGraphique::getTagOfView(CView* view, int32_t, int32_t)
{
    if (view == nullptr || !view->getMouseEnabled() || marked_.count(view) == 0) return -1;
    auto* control = dynamic_cast<CControl*>(view);
    if (control == nullptr || control->getListener() == nullptr) return -1;
    return control->getTag();
}

template <typename Skin>
Skin* CInterfaceComposantGraphique::entry(std::vector<Skin>& family,
                                          void (CInterfaceComposantGraphique::*build)(), int32_t n)
{
    if (family.empty()) (this->*build)();
    if (n < 0 || n >= static_cast<int32_t>(family.size())) return nullptr;
    return &family[static_cast<size_t>(n)];
}

FaderSkin* CInterfaceComposantGraphique::getFaderSkin(int32_t n)
{
    return entry(faders_, &CInterfaceComposantGraphique::buildFaderSkins, n);
}

KnobSkin* CInterfaceComposantGraphique::getKnobSkin(int32_t n)
{
    return entry(knobs_, &CInterfaceComposantGraphique::buildKnobSkins, n);
}

SwitchSkin* CInterfaceComposantGraphique::getSwitchSkin(int32_t n)
{
    return entry(switches_, &CInterfaceComposantGraphique::buildSwitchSkins, n);
}

SwitchXPosSkin* CInterfaceComposantGraphique::getSwitchXPosSkin(int32_t n)
{
    return entry(switchXPos_, &CInterfaceComposantGraphique::buildSwitchXPosSkins, n);
}

BitmapSkin* CInterfaceComposantGraphique::getBitmapSkin(int32_t n)
{
    return entry(bitmaps_, &CInterfaceComposantGraphique::buildBitmapSkins, n);
}

SwitchSkin* CInterfaceComposantGraphique::getKickSkin(int32_t n)
{
    return entry(kicks_, &CInterfaceComposantGraphique::buildKickSkins, n);
}

PadSkin* CInterfaceComposantGraphique::get2DPadSkin(int32_t n)
{
    return entry(pads_, &CInterfaceComposantGraphique::build2DPadSkins, n);
}

MenuSkin* CInterfaceComposantGraphique::getMenuSkin(int32_t n)
{
    return entry(menus_, &CInterfaceComposantGraphique::buildMenuSkins, n);
}

TextSkin* CInterfaceComposantGraphique::getTextSkin(int32_t n)
{
    return entry(texts_, &CInterfaceComposantGraphique::buildTextSkins, n);
}

PopUpSkin* CInterfaceComposantGraphique::getPopUpSkin(int32_t n)
{
    return entry(popUps_, &CInterfaceComposantGraphique::buildPopUpSkins, n);
}

KeyboardSkin* CInterfaceComposantGraphique::getKeyboardSkin(int32_t n)
{
    return entry(keyboards_, &CInterfaceComposantGraphique::buildKeyboardSkins, n);
}

void* CInterfaceComposantGraphique::getReservedSkin(int32_t family, int32_t)
{
    buildReservedSkins(family);
    return nullptr;
}

CViewContainer* CInterfaceComposantGraphique::containerOr(CViewContainer* container) const
{
    return container != nullptr ? container : parentView_;
}

void CInterfaceComposantGraphique::place(CView* control, CViewContainer* container, int32_t tag,
                                         CReceptionMiseAJourComposant* receiver)
{
    container->addView(control);
    registerReceiver(tag, receiver);
}

CAfficheTexte* CInterfaceComposantGraphique::createTextDisplay(int32_t x, int32_t y, int32_t tag,
                                                               int32_t n, void* ignored,
                                                               CViewContainer* container)
{
    TextSkin* s = getTextSkin(n);
    if (s == nullptr) return nullptr;
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CAfficheTexte(ordered(x, y, s->width, s->height), ignored, tag, s->bitmap,
                                s->style, textSource_.get(), target, s->prefix);
    c->setFontColor(s->fontColor);
    c->setFont(s->font);
    c->setStyle(0);
    c->setTransparency(true);
    place(c, target, tag, c);
    return c;
}

CEditTexte* CInterfaceComposantGraphique::createTextEdit(int32_t x, int32_t y, int32_t tag,
                                                         int32_t n, IControlListener* listener,
                                                         CViewContainer* container)
{
    TextSkin* s = getTextSkin(n);
    if (s == nullptr) return nullptr;
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CEditTexte(ordered(x, y, s->width, s->height), listener, tag, s->bitmap, s->style,
                             textSource_.get(), target);
    c->setFontColor(s->fontColor);
    c->setFont(s->font);
    c->setStyle(0);
    c->setBackColor(s->backColor);
    c->setTransparency(true);
    place(c, target, tag, c);
    return c;
}

CBoutonLineaire* CInterfaceComposantGraphique::createFader(int32_t x, int32_t y, int32_t tag,
                                                           int32_t n, int32_t dx, int32_t dy,
                                                           IControlListener* listener,
                                                           CViewContainer* container)
{
    FaderSkin* s = getFaderSkin(n);
    if (s == nullptr) return nullptr;
    const int32_t width =
        s->background != nullptr ? static_cast<int32_t>(s->background->getWidth()) : 0;
    const int32_t height = s->background != nullptr ? getRoundedHeight(*s->background) : 0;
    const CRect rect = ordered(x, y, width, height);
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CBoutonLineaire(rect, listener, tag, s->minPos, s->maxPos, s->handle,
                                  s->background, CPoint(s->offsetX, 0), effect_, target,
                                  s->fineFactor, mouseRect(rect, container, dx, dy),
                                  s->horizontal != 0, s->bipolar != 0);
    c->setTransparency(s->transparent != 0);
    markParameterControl(c);
    place(c, target, tag, c);
    return c;
}

CBoutonRotatif* CInterfaceComposantGraphique::createKnob(int32_t x, int32_t y, int32_t tag,
                                                         int32_t n, int32_t dx, int32_t dy,
                                                         IControlListener* listener,
                                                         CViewContainer* container)
{
    KnobSkin* s = getKnobSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = ordered(x, y, s->width, s->frameHeight);
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CBoutonRotatif(rect, listener, tag, s->frameCount, s->frameHeight, s->strip,
                                 s->strip2, kStripOffset, effect_, target, s->halfHeight,
                                 s->halfWidth, s->centreX, s->centreY, s->fineFactor,
                                 mouseRect(rect, container, dx, dy), s->inverse != 0);
    c->setTransparency(true);
    c->setRectangularHitArea(s->circularHit == 0);
    markParameterControl(c);
    place(c, target, tag, c);
    return c;
}

CSwitch* CInterfaceComposantGraphique::createSwitch(int32_t x, int32_t y, int32_t tag, int32_t n,
                                                    int32_t dx, int32_t dy,
                                                    IControlListener* listener,
                                                    CViewContainer* container)
{
    SwitchSkin* s = getSwitchSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = ordered(x, y, s->width, s->frameHeight);
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CSwitch(rect, listener, tag, s->frameCount, s->frameHeight, s->inverse != 0,
                          s->look0, s->look1, s->look2, s->look3, kStripOffset, effect_, target,
                          mouseRect(rect, container, dx, dy), s->hover != 0);
    c->setTransparency(true);
    markParameterControl(c);
    place(c, target, tag, c);
    return c;
}

CKick* CInterfaceComposantGraphique::createKick(int32_t x, int32_t y, int32_t findable, int32_t tag,
                                                int32_t n, int32_t dx, int32_t dy,
                                                IControlListener* listener,
                                                CViewContainer* container)
{
    SwitchSkin* s = getKickSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = ordered(x, y, s->width, s->frameHeight);
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CKick(rect, listener, tag, s->frameCount, s->frameHeight, s->inverse != 0,
                        s->look0, s->look1, s->look2, s->look3, kStripOffset, findable != 0,
                        effect_, target, mouseRect(rect, container, dx, dy), s->hover != 0);
    c->setTransparency(true);
    place(c, target, tag, c);
    return c;
}

CSwitchXPos* CInterfaceComposantGraphique::createSwitchXPos(int32_t x, int32_t y, int32_t tag,
                                                            int32_t n, int32_t dx, int32_t dy,
                                                            IControlListener* listener,
                                                            CViewContainer* container)
{
    SwitchXPosSkin* s = getSwitchXPosSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = ordered(x, y, s->width, s->frameHeight);
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CSwitchXPos(rect, listener, tag, s->frameCount, s->frameHeight, s->inverse != 0,
                              s->bitmap, s->bitmap2, kStripOffset, effect_, s->halfHeight,
                              s->halfWidth, s->followDrag != 0, s->horizontal != 0, s->cycle != 0,
                              target, mouseRect(rect, container, dx, dy), s->hover != 0);
    c->setTransparency(true);
    markParameterControl(c);
    place(c, target, tag, c);
    return c;
}

CComposant2D* CInterfaceComposantGraphique::create2DPad(int32_t x, int32_t y, int32_t tag,
                                                        int32_t n, IControlListener* listener,
                                                        CViewContainer* container)
{
    PadSkin* s = get2DPadSkin(n);
    if (s == nullptr) return nullptr;
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CComposant2D(ordered(x, y, s->width, s->height), listener, tag, effect_,
                               s->bitmap, s->bitmap2, s->pointCapacity);
    c->setTransparency(true);
    place(c, target, tag, c);
    return c;
}

CElementClavierNouveau* CInterfaceComposantGraphique::createKeyboard(int32_t x, int32_t y,
                                                                     int32_t tag, int32_t n,
                                                                     IControlListener* listener,
                                                                     CViewContainer* container)
{
    KeyboardSkin* s = getKeyboardSkin(n);
    if (s == nullptr) return nullptr;
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    // The keyboard keeps a pointer to the skin, which lives in the builder's family array; that
    // array is filled once and never grows afterwards, so the pointer stays valid.
    auto* c = new CElementClavierNouveau(ordered(x, y, s->width, s->height), listener, tag, effect_,
                                         s->lowOctave, s->highOctave, s->firstKey, s->lastKey, s,
                                         s->background);
    markParameterControl(c);
    place(c, target, tag, c);
    return c;
}

CChoix* CInterfaceComposantGraphique::createMenu(int32_t x, int32_t y, int32_t tag, int32_t n,
                                                 int32_t count, const char* const* texts,
                                                 IControlListener* listener,
                                                 CViewContainer* container)
{
    MenuSkin* s = getMenuSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = s->background != nullptr ? ordered(x, y, s->width, s->height) : CRect();
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CChoix(rect, listener, tag, s->background, s->popUpBackground, s->thirdBitmap,
                         s->style, s->countValue, textSource_.get());
    place(c, target, tag, c);
    for (int32_t i = 0; texts != nullptr && i < count; ++i)
        c->addItem(texts[i] != nullptr ? texts[i] : "", 1);
    c->updateValue(tag, effect_ != nullptr ? effect_->getParameter(tag) : 0.0f);
    c->setFont(s->font);
    c->setFontColor(s->fontColor);
    return c;
}

CChoix* CInterfaceComposantGraphique::createSubMenu(int32_t x, int32_t y, int32_t tag, int32_t n,
                                                    IControlListener* listener)
{
    MenuSkin* s = getMenuSkin(n);
    if (s == nullptr) return nullptr;
    const CRect rect = s->background != nullptr ? ordered(x, y, s->width, s->height) : CRect();
    auto* c = new CChoix(rect, listener, tag, s->background, s->popUpBackground, s->thirdBitmap,
                         s->style, s->countValue, textSource_.get());
    registerReceiver(tag, c);
    c->setFont(s->font);
    c->setFontColor(s->fontColor);
    return c;
}

CPopUp* CInterfaceComposantGraphique::createPopUp(int32_t x, int32_t y, int32_t tag, int32_t n,
                                                  CViewContainer* container)
{
    PopUpSkin* s = getPopUpSkin(n);
    if (s == nullptr) return nullptr;
    CBitmap* first = s->bitmaps[0];
    const int32_t width = first != nullptr ? static_cast<int32_t>(first->getWidth()) : 0;
    const int32_t height = first != nullptr ? getRoundedHeight(*first) : 0;
    CViewContainer* target = containerOr(container);
    if (target == nullptr) return nullptr; // nowhere to put the control
    auto* c = new CPopUp(ordered(x, y, width, height), first, s->bitmaps[1], s->bitmaps[2],
                         s->bitmaps[3], nullptr, textSource_.get(), target);
    place(c, target, tag, c);
    return c;
}
