// CTavorSorrelInterfaceGUI: the product's GUI builder: the skin tables turned into skin
// descriptors at the editor's GUI size.
//
// setGuiSize, called once before the first factory, fixes the zoom passed to the bitmap cache,
// the scale applied to the tables' pixel values, the frame and the pre-render view, and the text
// font. The families are then built lazily, each once, with the size in force at that moment.
#pragma once

#include <cstdint>

#include "gui/editor/CInterfaceComposantGraphique.h"

class CFontDesc;

class CTavorSorrelInterfaceGUI : public CInterfaceComposantGraphique
{
public:
    explicit CTavorSorrelInterfaceGUI(CViewContainer* parentView);

    // sizeIndex 0-5 picks the text font; another index leaves the font as it was.
    void setGuiSize(int32_t sizeIndex, double zoom, double scale, CView* frame,
                    CView* preRenderView);

    int32_t getSizeIndex() const { return sizeIndex_; }
    double getZoom() const { return zoom_; }
    double getScale() const { return scale_; }
    CView* getFrame() const { return frame_; }
    CFontDesc* getTextFont() const { return textFont_; }

    // A table's "scaled" pixel value: trunc(n x scale + 0.5) in double precision.
    int32_t scaled(int32_t n) const;

    void buildFaderSkins() override;
    void buildKnobSkins() override;
    void buildSwitchSkins() override;
    void buildSwitchXPosSkins() override;
    void buildBitmapSkins() override;
    void buildKickSkins() override;
    void build2DPadSkins() override;
    void buildMenuSkins() override;
    void buildTextSkins() override;
    void buildPopUpSkins() override;
    void buildKeyboardSkins() override;

private:
    int32_t sizeIndex_ = 0;
    double zoom_ = 1.0;
    double scale_ = 1.0;
    CView* frame_ = nullptr;
    CFontDesc* textFont_;
};
