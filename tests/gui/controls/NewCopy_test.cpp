// Every control of the editor copies itself: the copy is of the same class, attached nowhere,
// holds the same settings and bitmaps, and draws exactly as the original does.
#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CElementClavierNouveau.h"
#include "gui/controls/CKick.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/controls/CViewPreset.h"
#include "gui/toolkit/COffscreenContext.h"
#include "gui/toolkit/CViewContainer.h"
#include "support/gui/EditorRig.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// Depth-first walk that puts each view before its children, and children in container order, so a
// scan of out meets views in tree order.
void collect(CView* view, std::vector<CView*>& out)
{
    // A null view adds nothing, so a pane, pop-up or step display that returns null does not stop
    // the collection.
    if (view == nullptr) return;
    out.push_back(view);
    // Only containers are walked into; any other view ends its branch.
    if (auto* container = dynamic_cast<CViewContainer*>(view))
        for (int32_t i = 0; i < container->getNbViews(); ++i) collect(container->getView(i), out);
}

// The view drawn alone on a transparent image as large as its parent's corner to its own.
std::vector<unsigned char> drawn(CView& view)
{
    const CRect r = view.getViewSize();
    // The image runs from the parent's origin to one pixel past the view's far corner, so the view
    // fits when drawn at its own coordinates; a view at (10,20)-(50,40) gets a 51 by 41 image.
    auto offscreen = COffscreenContext::create(r.right + 1, r.bottom + 1);
    // An empty result stands for a failed offscreen, which the test later rejects through
    // ASSERT_FALSE on the drawing.
    if (!offscreen) return {};
    offscreen->beginDraw();
    view.draw(offscreen.get());
    offscreen->endDraw();
    cairo_surface_t* s = offscreen->getBitmap()->getPlatformBitmap()->getSurface();
    // Flushing lands any pending drawing in the pixel buffer before its bytes are read.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Stride times height covers every row with its padding, so two images compare equal only when
    // their sizes and all bytes match; stride 208 and height 41 give 8528 bytes.
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(s)) *
                         static_cast<size_t>(cairo_image_surface_get_height(s));
    return std::vector<unsigned char>(data, data + bytes);
}

template <typename T>
bool is(CView* v)
{
    // dynamic_cast alone would also accept subclasses; the typeid check rejects them, so each row
    // picks only views of exactly its class.
    return dynamic_cast<T*>(v) != nullptr && typeid(*v) == typeid(T);
}
} // namespace

TEST(ControlCopies, EveryControlCopiesItsSettingsAndBitmapsIntoAnUnattachedControl)
{
    EditorRig rig;
    TavorSorrelEdit& editor = rig.editor();
    std::vector<CView*> views;
    collect(&rig.frame(), views);
    for (int32_t p = 0; p < static_cast<int32_t>(TavorSorrelEdit::Pane::Count); ++p)
        collect(editor.getPane(static_cast<TavorSorrelEdit::Pane>(p)), views);
    collect(editor.getPopUp(), views);
    for (int32_t row = 0; row < 3; ++row) collect(editor.getStepDisplay(row), views);

    struct Row
    {
        const char* what;
        std::function<bool(CView*)> isA;
    };
    const Row rows[] = {
        {"text display", is<CAfficheTexte>},
        {"text field", is<CEditTexte>},
        {"hint pop-up", is<CPopUp>},
        {"step display", is<CDisplayArpExt>},
        {"knob", is<CBoutonRotatif>},
        {"fader", is<CBoutonLineaire>},
        {"switch", is<CSwitch>},
        {"multi-position switch", is<CSwitchXPos>},
        {"push button", is<CKick>},
        {"menu", is<CChoix>},
        {"2D mixer pad", is<CComposant2D>},
        {"on-screen keyboard", is<CElementClavierNouveau>},
        {"preset browser", is<CViewPreset>},
    };
    for (const Row& row : rows)
    {
        CView* original = nullptr;
        // The first view of the row's class in walk order with a nonzero width and height is
        // taken; views with no area are passed over.
        for (CView* v : views)
            if (row.isA(v) && v->getWidth() > 0 && v->getHeight() > 0)
            {
                original = v;
                break;
            }
        ASSERT_NE(original, nullptr) << "the editor shows no " << row.what;
        // A view may settle its layout at its first drawing (the pop-up sizes itself to its
        // text), so the original is drawn once before it is copied.
        drawn(*original);
        CView* copy = original->newCopy();
        ASSERT_NE(copy, nullptr) << row.what;
        EXPECT_EQ(typeid(*copy), typeid(*original)) << row.what;
        // The copy holds a single reference, owned by this test and dropped by forget below.
        EXPECT_EQ(copy->getNbReference(), 1) << row.what;
        EXPECT_EQ(copy->getFrame(), nullptr) << row.what;
        EXPECT_EQ(copy->getParentView(), nullptr) << row.what;
        EXPECT_EQ(copy->getViewSize(), original->getViewSize()) << row.what;
        EXPECT_EQ(copy->getMouseableArea(), original->getMouseableArea()) << row.what;
        EXPECT_EQ(copy->getBackground(), original->getBackground()) << row.what;
        EXPECT_EQ(copy->getMouseEnabled(), original->getMouseEnabled()) << row.what;
        EXPECT_EQ(copy->getTransparency(), original->getTransparency()) << row.what;
        // Tag, listener, value and range exist only on controls, so plain views are checked on
        // their view settings alone.
        if (auto* control = dynamic_cast<CControl*>(original))
        {
            auto* copied = dynamic_cast<CControl*>(copy);
            ASSERT_NE(copied, nullptr) << row.what;
            EXPECT_EQ(copied->getTag(), control->getTag()) << row.what;
            EXPECT_EQ(copied->getListener(), control->getListener()) << row.what;
            EXPECT_FLOAT_EQ(copied->getValue(), control->getValue()) << row.what;
            EXPECT_FLOAT_EQ(copied->getMin(), control->getMin()) << row.what;
            EXPECT_FLOAT_EQ(copied->getMax(), control->getMax()) << row.what;
            // A copy never starts in the middle of an edit, even when the original is in one.
            EXPECT_FALSE(copied->isEditing()) << row.what;
        }
        // The reference image is taken after the copy exists, so it already includes any effect
        // the copying had on the original.
        const std::vector<unsigned char> before = drawn(*original);
        ASSERT_FALSE(before.empty()) << row.what;
        EXPECT_TRUE(drawn(*copy) == before) << row.what << " draws otherwise than its original";
        // Releasing the copy must not take anything the original still draws with, such as the
        // bitmaps the two share, which the next comparison shows.
        copy->forget();
        // The original lost nothing to its copy.
        EXPECT_TRUE(drawn(*original) == before) << row.what;
    }
}
