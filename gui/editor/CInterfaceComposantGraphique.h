// CInterfaceComposantGraphique: the editor's GUI builder. It keeps the skin descriptors of every
// skin family (each family filled on first use by a build operation that the product's subclass
// overrides), creates the program's own controls from them, adds each to a view container and
// registers its update receiver under the control's tag, and forwards every update addressed to
// a tag to all controls registered under it.
//
// Controls are owned by their containers; the builder holds their receivers without owning them,
// so controls must live as long as the builder (both are released when the editor closes).
// Used on the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "gui/editor/SkinDescriptors.h"

class CAfficheTexte;
class CBoutonLineaire;
class CBoutonRotatif;
class CChoix;
class CComposant2D;
class CEditTexte;
class CElementClavierNouveau;
class CInterfaceEffetVst;
class CKick;
class CPopUp;
class CReceptionMiseAJourComposant;
class CSwitch;
class CSwitchXPos;
class CView;
class CViewContainer;
class IControlListener;
class ParameterTextSource;

class CInterfaceComposantGraphique
{
public:
    // Families of skins by number; the numbers missing here are reserved and stay empty.
    enum Family : int32_t
    {
        kFaderFamily = 0,
        kKnobFamily = 2,
        kSwitchFamily = 4,
        kSwitchXPosFamily = 5,
        kBitmapFamily = 6,
        kKickFamily = 7,
        kPadFamily = 8,
        kMenuFamily = 13,
        kTextFamily = 14,
        kPopUpFamily = 15,
        kKeyboardFamily = 17,
        kFamilyCount = 25,
    };

    explicit CInterfaceComposantGraphique(CViewContainer* parentView);
    virtual ~CInterfaceComposantGraphique();

    CInterfaceComposantGraphique(const CInterfaceComposantGraphique&) = delete;
    CInterfaceComposantGraphique& operator=(const CInterfaceComposantGraphique&) = delete;

    // Build operations: each fills its family's descriptors. The builder's own do nothing.
    virtual void buildFaderSkins() {}
    virtual void buildKnobSkins() {}
    virtual void buildSwitchSkins() {}
    virtual void buildSwitchXPosSkins() {}
    virtual void buildBitmapSkins() {}
    virtual void buildKickSkins() {}
    virtual void build2DPadSkins() {}
    virtual void buildMenuSkins() {}
    virtual void buildTextSkins() {}
    virtual void buildPopUpSkins() {}
    virtual void buildKeyboardSkins() {}
    // The reserved families have no descriptor type; their build does nothing.
    virtual void buildReservedSkins(int32_t family);

    // By-tag operations, forwarded to every receiver of the tag in registration order.
    virtual const char* getEntryText(int32_t tag);
    virtual void updateValue(int32_t tag, float value);
    virtual void selectLook(int32_t tag, int32_t look);
    virtual void setShown(int32_t tag, int32_t shown);
    virtual void setKeyState(int32_t tag, int32_t key, int32_t state);
    virtual void setAuxState(int32_t tag, int32_t first, int32_t second);
    virtual void selectSubEntry(int32_t tag, float entry, float subEntry);
    virtual void selectEntryPath(int32_t tag, float entry, float subEntry, float subSubEntry);
    virtual void enableEntry(int32_t tag, float entry, int32_t enabled);
    // Smallest tag first, within a tag the earliest registered: the first answer other than -1.
    virtual int32_t findTagAt(int32_t x, int32_t y);
    // The view's tag when it is a marked parameter control with mouse input and a listener.
    virtual int32_t getTagOfView(CView* view, int32_t x, int32_t y);
    // Every receiver of the tag writes into the same outputs: the last registered one's answer
    // remains. A tag without receivers leaves the outputs untouched.
    virtual void getGeometryAt(int32_t tag, int32_t x, int32_t y, int32_t& a, int32_t& b,
                               int32_t& c, int32_t& d);
    virtual void enableMouse(int32_t tag, int32_t enabled);

    // Skin getters: build the family on first use, then answer entry n, or null beyond the table.
    virtual FaderSkin* getFaderSkin(int32_t n);
    virtual KnobSkin* getKnobSkin(int32_t n);
    virtual SwitchSkin* getSwitchSkin(int32_t n);
    virtual SwitchXPosSkin* getSwitchXPosSkin(int32_t n);
    virtual BitmapSkin* getBitmapSkin(int32_t n);
    virtual SwitchSkin* getKickSkin(int32_t n);
    virtual PadSkin* get2DPadSkin(int32_t n);
    virtual MenuSkin* getMenuSkin(int32_t n);
    virtual TextSkin* getTextSkin(int32_t n);
    virtual PopUpSkin* getPopUpSkin(int32_t n);
    virtual KeyboardSkin* getKeyboardSkin(int32_t n);
    // Reserved families hold nothing: always null (after their build operation ran).
    virtual void* getReservedSkin(int32_t family, int32_t n);

    void setEffectInterface(CInterfaceEffetVst* effect);
    CInterfaceEffetVst* getEffectInterface() const { return effect_; }
    CViewContainer* getParentView() const { return parentView_; }
    CView* getPreRenderView() const { return preRenderView_; }

    // Inserted after any earlier receivers of the same tag.
    void registerReceiver(int32_t tag, CReceptionMiseAJourComposant* receiver);
    int32_t getReceiverCount(int32_t tag) const;
    // Removes every registration of the receiver (a control about to be released).
    void unregisterReceiver(CReceptionMiseAJourComposant* receiver);
    int32_t getTotalReceiverCount() const { return static_cast<int32_t>(receivers_.size()); }

    // Factories: each makes the control of skin n of its family at (x, y), adds it to the
    // container (the parent view when none is given) and registers it under its tag. The mouse
    // rectangle is moved by (dx, dy) only when a container is given. Null when n is beyond the
    // family's table, or when there is neither a container nor a parent view.
    CAfficheTexte* createTextDisplay(int32_t x, int32_t y, int32_t tag, int32_t n, void* ignored,
                                     CViewContainer* container);
    CEditTexte* createTextEdit(int32_t x, int32_t y, int32_t tag, int32_t n,
                               IControlListener* listener, CViewContainer* container);
    CBoutonLineaire* createFader(int32_t x, int32_t y, int32_t tag, int32_t n, int32_t dx,
                                 int32_t dy, IControlListener* listener, CViewContainer* container);
    CBoutonRotatif* createKnob(int32_t x, int32_t y, int32_t tag, int32_t n, int32_t dx, int32_t dy,
                               IControlListener* listener, CViewContainer* container);
    CSwitch* createSwitch(int32_t x, int32_t y, int32_t tag, int32_t n, int32_t dx, int32_t dy,
                          IControlListener* listener, CViewContainer* container);
    CKick* createKick(int32_t x, int32_t y, int32_t findable, int32_t tag, int32_t n, int32_t dx,
                      int32_t dy, IControlListener* listener, CViewContainer* container);
    CSwitchXPos* createSwitchXPos(int32_t x, int32_t y, int32_t tag, int32_t n, int32_t dx,
                                  int32_t dy, IControlListener* listener,
                                  CViewContainer* container);
    // The pad and the keyboard take no mouse offset: their mouse area is their own rectangle.
    CComposant2D* create2DPad(int32_t x, int32_t y, int32_t tag, int32_t n,
                              IControlListener* listener, CViewContainer* container);
    CElementClavierNouveau* createKeyboard(int32_t x, int32_t y, int32_t tag, int32_t n,
                                           IControlListener* listener, CViewContainer* container);
    // Adds the count entry texts in order, shows the plug-in's value of the tag, then sets the
    // skin's font. A skin without background gives the empty rectangle (0, 0, 0, 0).
    CChoix* createMenu(int32_t x, int32_t y, int32_t tag, int32_t n, int32_t count,
                       const char* const* texts, IControlListener* listener,
                       CViewContainer* container);
    // A menu that is only opened from its parent menu: made like createMenu at (x, y) but placed
    // in no view; registered under its tag. The caller owns the new menu's reference.
    CChoix* createSubMenu(int32_t x, int32_t y, int32_t tag, int32_t n, IControlListener* listener);
    CPopUp* createPopUp(int32_t x, int32_t y, int32_t tag, int32_t n, CViewContainer* container);

protected:
    void setPreRenderView(CView* view) { preRenderView_ = view; }

    // The subclass appends its descriptors from its build operations.
    std::vector<FaderSkin>& faderSkins() { return faders_; }
    std::vector<KnobSkin>& knobSkins() { return knobs_; }
    std::vector<SwitchSkin>& switchSkins() { return switches_; }
    std::vector<SwitchXPosSkin>& switchXPosSkins() { return switchXPos_; }
    std::vector<BitmapSkin>& bitmapSkins() { return bitmaps_; }
    std::vector<SwitchSkin>& kickSkins() { return kicks_; }
    std::vector<PadSkin>& padSkins() { return pads_; }
    std::vector<MenuSkin>& menuSkins() { return menus_; }
    std::vector<TextSkin>& textSkins() { return texts_; }
    std::vector<PopUpSkin>& popUpSkins() { return popUps_; }
    std::vector<KeyboardSkin>& keyboardSkins() { return keyboards_; }

private:
    template <typename Skin>
    Skin* entry(std::vector<Skin>& family, void (CInterfaceComposantGraphique::*build)(),
                int32_t n);
    CViewContainer* containerOr(CViewContainer* container) const;
    void place(CView* control, CViewContainer* container, int32_t tag,
               CReceptionMiseAJourComposant* receiver);
    void markParameterControl(const CView* view) { marked_.insert(view); }

    std::multimap<int32_t, CReceptionMiseAJourComposant*> receivers_;
    CInterfaceEffetVst* effect_ = nullptr;
    CViewContainer* parentView_;
    CView* preRenderView_ = nullptr;
    std::vector<FaderSkin> faders_;
    std::vector<KnobSkin> knobs_;
    std::vector<SwitchSkin> switches_;
    std::vector<SwitchXPosSkin> switchXPos_;
    std::vector<BitmapSkin> bitmaps_;
    std::vector<SwitchSkin> kicks_;
    std::vector<PadSkin> pads_;
    std::vector<MenuSkin> menus_;
    std::vector<TextSkin> texts_;
    std::vector<PopUpSkin> popUps_;
    std::vector<KeyboardSkin> keyboards_;
    // The views the factories marked as parameter controls, for getTagOfView.
    std::unordered_set<const CView*> marked_;
    // The text controls reach the plug-in's texts through the effect interface.
    std::unique_ptr<ParameterTextSource> textSource_;
};
