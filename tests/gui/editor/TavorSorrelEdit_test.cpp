#include "gui/editor/TavorSorrelEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "gui/controls/CAfficheTexte.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CDisplayArpExt.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/MenuTables.h"
#include "gui/toolkit/CControl.h"
#include "gui/toolkit/CFontDesc.h"
#include "gui/toolkit/CMenuPopup.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"
#include "support/gui/FrameHarness.h"
#include "support/vst2/OffscreenQuillon.h"

namespace
{

using Pane = TavorSorrelEdit::Pane;

CPoint topLeft(const CView* v)
{
    return {v->getViewSize().left, v->getViewSize().top};
}

struct SizeRow
{
    int32_t index;
    int32_t width, height, band;
    double fontPoints;
};

const SizeRow kSizeRows[] = {
    {0, 2800, 1684, 60, 20}, {1, 2240, 1347, 48, 17}, {2, 1960, 1178, 42, 15},
    {3, 1680, 1010, 36, 12}, {4, 1400, 842, 30, 10},  {5, 1260, 757, 27, 7},
};

} // namespace

TEST(TavorSorrelEdit, EachSizeBuildsTheTablesWindowBandAndFont)
{
    for (const SizeRow& row : kSizeRows)
    {
        SCOPED_TRACE(row.index);
        EditorRig rig(row.index);
        TavorSorrelEdit& e = rig.editor();
        EXPECT_EQ(e.getWidth(), row.width);
        EXPECT_EQ(e.getHeight(), row.height);
        EXPECT_EQ(e.getBandHeight(), row.band);
        CRect r;
        EXPECT_EQ(*e.getRect(&r), CRect(0, 0, row.width, row.height));
        EXPECT_EQ(e.getEditorFont()->getSize(), row.fontPoints);
        // The background fills the window below the band (its rounded height may pass the
        // truncated window height by a pixel), the band spans it above.
        const CRect background = e.getPane(Pane::Background)->getViewSize();
        EXPECT_EQ(topLeft(e.getPane(Pane::Background)), CPoint(0, row.band));
        EXPECT_EQ(background.getWidth(), row.width);
        EXPECT_NEAR(background.bottom, row.height, 1);
        EXPECT_EQ(e.getPane(Pane::Band)->getViewSize(), CRect(0, 0, row.width, row.band));
    }
}

TEST(TavorSorrelEdit, ASecondWindowAtTheSameSizeMeasuresTheSame)
{
    EditorRig first(2);
    TavorSorrelEdit second(&first.fonctions(), 2);
    EXPECT_EQ(second.getHeight(), 1178);
    EXPECT_EQ(second.getWidth(), 1960);
}

TEST(TavorSorrelEdit, AnIndexOutsideTheTableOpensAtFullSize)
{
    EditorRig rig(9);
    EXPECT_EQ(rig.editor().getWidth(), 2800);
    EXPECT_EQ(rig.editor().getHeight(), 1684);
    EXPECT_EQ(rig.editor().getEditorFont()->getSize(), 20);
}

// A binding that has no frame to give does not bring the window down.
TEST(TavorSorrelEdit, OpeningWithoutAFrameBuildsNothingVisibleAndCloses)
{
    RecordingFonctions f;
    TavorSorrelEdit e(&f, 4);
    EXPECT_TRUE(e.open(nullptr, nullptr));
    EXPECT_FALSE(e.onKeyDown({0, VKEY_UP, 0}));
    e.redraw();
    e.close();
    EXPECT_FALSE(e.isOpen());
    EXPECT_EQ(e.getBuilder(), nullptr);
}

TEST(TavorSorrelEdit, OpenBuildsEveryPaneWithOnlyBackgroundAndBandAttached)
{
    EditorRig rig(1);
    TavorSorrelEdit& e = rig.editor();
    ASSERT_TRUE(e.isOpen());
    for (int32_t i = 0; i < static_cast<int32_t>(Pane::Count); ++i)
    {
        CViewContainer* pane = e.getPane(static_cast<Pane>(i));
        ASSERT_NE(pane, nullptr) << "pane " << i;
        const bool attached = pane->getParentView() == &rig.frame();
        EXPECT_EQ(attached, i <= static_cast<int32_t>(Pane::Band)) << "pane " << i;
        EXPECT_GT(pane->getWidth(), 0) << "pane " << i;
    }
    // The step displays and the hint are made detached too.
    for (int row = 0; row < 3; ++row)
    {
        ASSERT_NE(e.getStepDisplay(row), nullptr);
        EXPECT_EQ(e.getStepDisplay(row)->getParentView(), nullptr);
        EXPECT_EQ(e.getStepDisplay(row)->getStepCount(), 16);
    }
    EXPECT_EQ(e.getStepDisplay(2)->getMode(), CDisplayArpExt::kOnOff);
    ASSERT_NE(e.getPopUp(), nullptr);
    EXPECT_EQ(e.getPopUp()->getParentView(), nullptr);
    EXPECT_EQ(e.getPopUp()->getFont(), e.getEditorFont());
}

TEST(TavorSorrelEdit, OpenAsksThePluginSideForPresetsAndPaneStates)
{
    EditorRig rig(0, EditorProduct::Marlow, false);
    RecordingFonctions& f = rig.fonctions();
    f.parameters[272] = 1.0f;
    f.answers["isCurrentPresetFactory"] = 1;
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(f.count("rescanPresets"), 1);
    const auto sets = f.callsOf("setParameter");
    EXPECT_NE(std::find(sets.begin(), sets.end(), formatCall("setParameter", 272, 1.0f)),
              sets.end());
    EXPECT_NE(std::find(sets.begin(), sets.end(), formatCall("setParameter", 273, 0.0f)),
              sets.end());
    EXPECT_EQ(rig.editor().takeRefreshRequest(), 1);
}

TEST(TavorSorrelEdit, CloseThenOpenBuildsEverythingAgainOnce)
{
    EditorRig rig(4);
    TavorSorrelEdit& e = rig.editor();
    const int32_t children = rig.frame().getNbViews();
    const int32_t knobs = e.getBuilder()->getReceiverCount(28);
    rig.fonctions().parameters[305] = 2.0f;
    rig.close();
    EXPECT_FALSE(e.isOpen());
    EXPECT_EQ(e.getBuilder(), nullptr);
    EXPECT_EQ(e.getEffectInterface(), nullptr);
    EXPECT_EQ(e.getPane(Pane::Background), nullptr);
    EXPECT_EQ(rig.frame().getNbViews(), 0);

    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.fonctions().count("rescanPresets"), 2);
    EXPECT_EQ(rig.frame().getNbViews(), children);
    EXPECT_EQ(e.getBuilder()->getReceiverCount(28), knobs);
    // The new controls show the plug-in's value as it is now.
    auto* grouping = findTaggedControl(rig.frame(), 305);
    ASSERT_NE(grouping, nullptr);
    EXPECT_EQ(grouping->getValue(), 2.0f);
}

TEST(TavorSorrelEdit, ReceiversPerTagCountEveryPlaceAControlAppears)
{
    struct Row
    {
        int32_t tag, receivers;
    };
    // Effect switches sit on the main panel and on the effects page; the dialog buttons on every
    // dialog that has them; the routing sub-menus once per routing menu.
    const Row rows[] = {
        {198, 2}, {201, 2}, {204, 2}, {205, 2},  {372, 3},  {375, 4},  {376, 6},  {354, 2},
        {464, 9}, {465, 9}, {466, 9}, {467, 14}, {468, 14}, {469, 14}, {470, 14}, {471, 14},
        {476, 1}, {481, 1}, {391, 1}, {28, 1},   {383, 1},  {408, 1},  {409, 0},  {460, 0},
        {232, 0}, {384, 1}, {368, 1}, {371, 1},  {418, 1},  {450, 1},  {451, 1},  {319, 1},
        {324, 3}, {325, 3}, {362, 1}, {282, 1},  {266, 1},  {259, 1},  {330, 0},
    };
    EditorRig rig(0);
    for (const Row& r : rows)
        EXPECT_EQ(rig.editor().getBuilder()->getReceiverCount(r.tag), r.receivers) << r.tag;
}

TEST(TavorSorrelEdit, ControlsAndPanesSitWhereTheScaleAndBandPutThem)
{
    struct Row
    {
        int32_t sizeIndex;
        int32_t tag; // -1: the pane itself
        Pane pane;   // Background: a control straight in the frame
        CCoord x, y;
    };
    const Row rows[] = {
        {4, 28, Pane::Background, 401, 303},          // line 2 PWM speed at 50%
        {2, 0, Pane::Background, 562, 295},           // line 1 PWM speed at 70%
        {2, 383, Pane::Background, 504, 885},         // the keyboard at 70%
        {1, -1, Pane::EffectsPage, 61, 118},          // the effects page at 80%
        {1, 128, Pane::EffectsPage, 159, 108},        // its delay time knob, inside it
        {0, -1, Pane::BrowseConfirmDialog, 926, 100}, // dialogs are centred, their top fixed
        {4, -1, Pane::BrowseConfirmDialog, 463, 100},
        {4, -1, Pane::DeletePresetDialog, 463, 100},
        {0, -1, Pane::MidiPanel, 926, 100},
        {4, -1, Pane::MidiPanel, 463, 100},
        {4, -1, Pane::RelaunchNotice, 463, 70},
        {0, -1, Pane::NamingBar, 1080, 300},
        {5, -1, Pane::NamingBar, 486, 300},
        {0, 354, Pane::NamingBar, 16, 26},
        {0, 376, Pane::NamingBar, 466, 18},
        {0, 354, Pane::RenamingBar, 15, 10},
        {0, 376, Pane::RenamingBar, 459, -5}, // reaching above the bar
        {4, 376, Pane::RenamingBar, 229, -2}, // trunc(-5 x 0.5)
        {0, 376, Pane::DeleteTagDialog, 96, 91},
        {0, 375, Pane::DeleteTagDialog, 303, 91},
        {4, 375, Pane::DeleteTagDialog, 151, 45},
        {0, 376, Pane::DeletePresetDialog, 273, 191},
        {4, -1, Pane::Lid, 56, 222},
        {4, -1, Pane::MixShade31, 963, 520},
        {0, -1, Pane::PresetBrowser, 361, 78},
        {5, -1, Pane::PresetBrowser, 162, 35},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "size " << r.sizeIndex << " tag " << r.tag << " pane "
                                        << static_cast<int>(r.pane));
        EditorRig rig(r.sizeIndex);
        CViewContainer* pane =
            r.pane == Pane::Background ? &rig.frame() : rig.editor().getPane(r.pane);
        ASSERT_NE(pane, nullptr);
        const CView* v = r.tag < 0 ? static_cast<CView*>(pane) : findTaggedControl(*pane, r.tag);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(topLeft(v), CPoint(r.x, r.y));
    }
    EditorRig rig(2);
    EXPECT_EQ(topLeft(rig.editor().getStepDisplay(0)), CPoint(1323, 132));
}

// Quillon's window tags its controls with the internal ids, as Marlow's does: the VST 2
// numbering stays in the VST 2 binding.
TEST(TavorSorrelEdit, QuillonWindowTagsItsControlsWithTheInternalIds)
{
    EditorRig rig(0, EditorProduct::Quillon);
    CInterfaceComposantGraphique& b = *rig.editor().getBuilder();
    EXPECT_EQ(b.getReceiverCount(216), 1); // the preset steps
    EXPECT_EQ(b.getReceiverCount(215), 1);
    EXPECT_EQ(b.getReceiverCount(383), 1); // the keyboard
    EXPECT_EQ(b.getReceiverCount(220), 1);
    EXPECT_EQ(b.getReceiverCount(384), 1); // the hint
    EXPECT_EQ(b.getReceiverCount(368), 1); // the settings menu
    EXPECT_EQ(b.getReceiverCount(464), 9);
    EXPECT_EQ(b.getReceiverCount(376), 6); // confirmation buttons
    EXPECT_EQ(b.getReceiverCount(451), 1);
    EXPECT_EQ(b.getReceiverCount(217), 0);
}

TEST(TavorSorrelEdit, SettingsMenuCarriesTheSameAboutEntryInBothBuilds)
{
    for (EditorProduct product : {EditorProduct::Marlow, EditorProduct::Quillon})
    {
        EditorRig rig(0, product);
        const int32_t settings = 368;
        auto* menu = dynamic_cast<CChoix*>(findTaggedControl(rig.frame(), settings));
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->getEntryText(5), "Quillon About");
        EXPECT_STREQ(menu->getEntryText(3), "Open MIDI settings panel");
    }
}

TEST(TavorSorrelEdit, LearnMenuShowsTheLongNamesOfTheLearnableParameters)
{
    for (int32_t id : {7, -1})
    {
        EditorRig rig(0, EditorProduct::Marlow, false);
        rig.fonctions().answers["getLearnableId"] = id;
        ASSERT_TRUE(rig.open());
        CViewContainer* panel = rig.editor().getPane(Pane::MidiPanel);
        auto* sub = dynamic_cast<CChoix*>(findTaggedControl(*panel, 476));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->getTargetTag(), 391);
        EXPECT_EQ(sub->getNbEntries(), 38);
        // The fake names every parameter "name"; an index without a parameter shows "-".
        EXPECT_STREQ(sub->getEntryText(0), id == -1 ? "-" : "name");
        const auto names = rig.fonctions().callsOf("getParameterName");
        EXPECT_EQ(std::count(names.begin(), names.end(), formatCall("getParameterName", 7, 0)),
                  id == -1 ? 0 : 38 + 18 + 24 + 8 + 18 + 24);
        auto* top = dynamic_cast<CChoix*>(findTaggedControl(*panel, 391));
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->getNbEntries(), 6);
        EXPECT_EQ(top->getDisplayDepth(), 1);
    }
}

// The parameter menu opens on the parameter being assigned, wherever the choice came from: the
// plug-in names it by its id, the menu lists it by its learnable index.
TEST(TavorSorrelEdit, LearnMenuFollowsTheParameterBeingAssigned)
{
    EditorRig rig(0);
    auto* top =
        dynamic_cast<CChoix*>(findTaggedControl(*rig.editor().getPane(Pane::MidiPanel), 391));
    ASSERT_NE(top, nullptr);
    const auto& filters = menus::learnSubMenus()[1];
    rig.fonctions().answers["getLearnableIndex"] = filters.learnableIndexes[3];
    rig.editor().setParameter(391, 33.0f);
    EXPECT_EQ(top->getCurrentIndex(), 1);
    EXPECT_EQ(top->getSubMenu(1)->getCurrentIndex(), 3);
    ASSERT_NE(top->getShownEntry(), nullptr);
    EXPECT_EQ(top->getShownEntry(), top->getSubMenu(1)->getEntry(3));
    for (float nothing : {-1.0f, std::nanf(""), 5000.0f})
    {
        rig.fonctions().answers["getLearnableIndex"] = -1;
        rig.editor().setParameter(391, nothing);
        EXPECT_EQ(top->getCurrentIndex(), 1) << nothing;
        EXPECT_EQ(top->getSubMenu(1)->getCurrentIndex(), 3) << nothing;
    }
}

TEST(TavorSorrelEdit, KeysStepPresetsOnlyWhileTheBrowserIsClosed)
{
    EditorRig rig(0);
    RecordingFonctions& f = rig.fonctions();
    f.clear();
    EXPECT_TRUE(rig.editor().onKeyDown({0, VKEY_UP, 0}));
    EXPECT_TRUE(rig.editor().onKeyDown({0, VKEY_DOWN, 0}));
    EXPECT_FALSE(rig.editor().onKeyDown({0, VKEY_ESCAPE, 0}));
    EXPECT_FALSE(rig.editor().onKeyDown({0, VKEY_RETURN, 0}));
    // Up presses the preset-up id (215), Down the preset-down id (216).
    EXPECT_EQ(f.calls, (std::vector<std::string>{formatCall("setParameterAutomated", 215, 1.0f),
                                                 formatCall("setParameterAutomated", 215, 0.0f),
                                                 formatCall("setParameterAutomated", 216, 1.0f),
                                                 formatCall("setParameterAutomated", 216, 0.0f)}));

    EditorRig quillon(0, EditorProduct::Quillon);
    quillon.fonctions().clear();
    quillon.editor().onKeyDown({0, VKEY_UP, 0});
    EXPECT_EQ(quillon.fonctions().calls.front(), formatCall("setParameterAutomated", 215, 1.0f));

    rig.close();
    EXPECT_FALSE(rig.editor().onKeyDown({0, VKEY_UP, 0}));
}

TEST(TavorSorrelEdit, LooksAndVisibilityWaitForAnOpenWindow)
{
    EditorRig rig(0, EditorProduct::Marlow, false);
    rig.frame().setDirty(false);
    rig.editor().selectLook(316, 1);
    rig.editor().setShown(28, 0);
    EXPECT_FALSE(rig.frame().isDirty());
    ASSERT_TRUE(rig.open());
    rig.frame().setDirty(false);
    rig.editor().selectLook(316, 1);
    EXPECT_TRUE(rig.frame().isDirty());
}

// Close releases what the window built wherever it is at that moment: panes, hint and step
// displays in the frame or out of it, and a text field that has the keyboard focus goes while the
// interface it reports to still exists.
TEST(TavorSorrelEdit, CloseReleasesAttachedAndDetachedViewsAlike)
{
    EditorRig rig(3);
    TavorSorrelEdit& e = rig.editor();
    CViewContainer* page = e.getPane(Pane::ModulationPage);
    rig.frame().addView(page);
    rig.frame().addView(e.getPopUp());
    rig.frame().addView(e.getStepDisplay(1));
    CControl* field = findTaggedControl(*page, 282);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(rig.frame().setFocusView(field));
    rig.close();
    EXPECT_EQ(rig.frame().getNbViews(), 0);
    EXPECT_EQ(rig.frame().getFocusView(), nullptr);
    EXPECT_EQ(e.getPopUp(), nullptr);
    EXPECT_EQ(e.getStepDisplay(1), nullptr);
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(e.getPane(Pane::ModulationPage)->getParentView(), nullptr);
}

// After close the window holds no reference to anything it built: a test that keeps a pane, a
// control of it, the hint and a main-panel knob alive is left as their only owner.
TEST(TavorSorrelEdit, CloseLeavesNoReferenceBehind)
{
    EditorRig rig(4);
    TavorSorrelEdit& e = rig.editor();
    SharedPointer<CViewContainer> page(e.getPane(Pane::EffectsPage));
    SharedPointer<CView> knob(findTaggedControl(*page, 128));
    SharedPointer<CView> hint(e.getPopUp());
    SharedPointer<CView> steps(e.getStepDisplay(0));
    SharedPointer<CView> pwm(findTaggedControl(rig.frame(), 0));
    SharedPointer<CViewContainer> lid(e.getPane(Pane::Lid));
    rig.frame().addView(lid.get()); // attached, as an open lid is
    rig.close();
    EXPECT_EQ(page->getNbReference(), 1);
    EXPECT_EQ(hint->getNbReference(), 1);
    EXPECT_EQ(steps->getNbReference(), 1);
    EXPECT_EQ(pwm->getNbReference(), 1);
    EXPECT_EQ(lid->getNbReference(), 1);
    EXPECT_EQ(knob->getNbReference(), 2); // the page still holds its children
    page.reset();
    EXPECT_EQ(knob->getNbReference(), 1);
}

// Fifty openings and closings: run under the sanitizers, the leak checker sees anything the
// window keeps of a closing, attached or detached.
TEST(TavorSorrelEdit, RepeatedOpenAndCloseKeepsNothing)
{
    EditorRig rig(5);
    const int32_t children = rig.frame().getNbViews();
    for (int i = 0; i < 50; ++i)
    {
        rig.close();
        ASSERT_EQ(rig.frame().getNbViews(), 0);
        ASSERT_TRUE(rig.open());
    }
    EXPECT_EQ(rig.frame().getNbViews(), children);
}

namespace
{
// Whether an area of the drawn frame is plain: each row one colour (a face may run in a vertical
// gradient), so that no art is printed there.
bool plainRows(const CFrame& frame, const CRect& area)
{
    for (auto y = static_cast<int32_t>(area.top); y < static_cast<int32_t>(area.bottom); ++y)
    {
        const CColor first = frame.getPixel(static_cast<int32_t>(area.left), y);
        for (auto x = static_cast<int32_t>(area.left); x < static_cast<int32_t>(area.right); ++x)
        {
            const CColor c = frame.getPixel(x, y);
            if (std::abs(c.red - first.red) > 6 || std::abs(c.green - first.green) > 6 ||
                std::abs(c.blue - first.blue) > 6)
                return false;
        }
    }
    return true;
}

CRect inFrame(const CView& view)
{
    CRect r = view.getViewSize();
    for (const CViewContainer* p = view.getParentView(); p != nullptr && !p->isFrame();
         p = p->getParentView())
        r.offset(p->getViewSize().left, p->getViewSize().top);
    return r;
}

// What the pictures of the panes must show, checked on the drawn frame: one row per pane.
struct RenderCheck
{
    Pane pane;
    const char* what;
    void (*check)(const CFrame& frame, TavorSorrelEdit& editor);
};

// The action buttons the browser shows (324 and 325 are each on several buttons).
std::vector<CRect> shownBrowserButtons(TavorSorrelEdit& editor)
{
    CViewContainer& pane = *editor.getPane(Pane::PresetBrowser);
    std::vector<CRect> buttons;
    for (int32_t i = 0; i < pane.getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(pane.getView(i)))
            if (c->getTag() == 324 || c->getTag() == 325) buttons.push_back(c->getViewSize());
    return buttons;
}

// The browser's action buttons that it shows lie apart.
void checkBrowserButtons(const CFrame&, TavorSorrelEdit& editor)
{
    const std::vector<CRect> buttons = shownBrowserButtons(editor);
    for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i].rectOverlap(buttons[j])) << "two action buttons on each other";
}

// The real plug-in's browser as BROWSE opens it: its buttons apart, the list holding the factory
// library, and the info fields showing the current preset's dates.
void checkRealBrowser(const CFrame& frame, TavorSorrelEdit& editor)
{
    checkBrowserButtons(frame, editor);
    EXPECT_EQ(shownBrowserButtons(editor).size(), 1u) << "a factory preset selected: COPY TO USER";
    CViewContainer& pane = *editor.getPane(Pane::PresetBrowser);
    auto* list = dynamic_cast<CViewPreset*>(findTaggedControl(pane, 460));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getColumnCount(CViewPreset::kPresetColumn),
              static_cast<int32_t>(FactoryLibrary::presets().size()));
    // The rows in the browser's own colours: the current preset selected in dark green, the
    // others light grey.
    const CRect view = inFrame(*list);
    int32_t grey = 0, currentSelected = 0;
    for (int32_t row = 0; row < CViewPreset::kVisibleRows; ++row)
    {
        const CRect r = list->getRowRect(CViewPreset::kPresetColumn, row);
        const CColor fill = frame.getPixel(static_cast<int>(view.left + r.left) + 4,
                                           static_cast<int>(view.top + (r.top + r.bottom) / 2));
        grey += colourNear(fill, CColor{170, 170, 170, 255}) ? 1 : 0;
        currentSelected += colourNear(fill, CColor{76, 129, 38, 255}) ? 1 : 0;
    }
    EXPECT_EQ(currentSelected, 1);
    EXPECT_EQ(grey, CViewPreset::kVisibleRows - 1);
    for (int32_t tag : {344, 345})
    {
        auto* field = dynamic_cast<CAfficheTexte*>(findTaggedControl(pane, tag));
        ASSERT_NE(field, nullptr) << tag;
        const std::string text = field->getText();
        const size_t first = text.find_first_not_of(' ');
        EXPECT_TRUE(first != std::string::npos &&
                    std::isdigit(static_cast<unsigned char>(text[first])))
            << tag << " shows \"" << text << "\"";
    }
}

const RenderCheck kRenderChecks[] = {
    {Pane::PresetBrowser, "the action buttons of the mode lie apart", checkBrowserButtons},
    {Pane::Lid,
     "nothing is printed beside the pad's sides (the pad's own triangle only) but the controls "
     "placed there",
     [](const CFrame& frame, TavorSorrelEdit& editor)
     {
         CViewContainer& lid = *editor.getPane(Pane::Lid);
         CControl* pad = findTaggedControl(lid, 408);
         ASSERT_NE(pad, nullptr);
         const CRect r = inFrame(*pad);
         const double s = editor.getScale();
         const CCoord in = std::ceil(2 * s), out = std::floor(12 * s);
         // The rows of a strip that no other control of the lid reaches (with the room the art
         // leaves around it).
         const auto clearRows = [&](const CRect& strip)
         {
             std::vector<CRect> rows;
             for (CCoord y = strip.top; y < strip.bottom; ++y)
             {
                 const CRect row(strip.left, y, strip.right, y + 1);
                 bool reached = false;
                 for (int32_t i = 0; i < lid.getNbViews(); ++i)
                 {
                     CView* v = lid.getView(i);
                     if (v == pad) continue;
                     CRect room = inFrame(*v);
                     room.inset(-std::ceil(6 * s), -std::ceil(6 * s));
                     reached = reached || room.rectOverlap(row);
                 }
                 if (!reached) rows.push_back(row);
             }
             return rows;
         };
         for (const CRect& row : clearRows(CRect(r.left - out, r.top, r.left - in, r.bottom)))
             EXPECT_TRUE(plainRows(frame, row)) << "left of the pad, row " << row.top;
         for (const CRect& row : clearRows(CRect(r.right + in, r.top, r.right + out, r.bottom)))
             EXPECT_TRUE(plainRows(frame, row)) << "right of the pad, row " << row.top;
     }},
};
} // namespace

// The whole editor, then each page, lid, shade and dialog attached in turn, drawn to PNG files
// for a person to look at and checked where a row above says what a picture must show (under the
// sanitizers at two sizes only, to stay quick). The browser's picture is the real plug-in's, with
// the factory library listed, opened as a click on BROWSE opens it (at the other sizes the
// browser is checked, not drawn to a file).
TEST(TavorSorrelEdit, RendersEveryPaneAtEverySize)
{
    const char* const names[] = {
        "background",
        "band",
        "relaunch-notice",
        "folder-error",
        "line-shade-1",
        "line-shade-2",
        "line-shade-3",
        "mix-shade-1-2",
        "mix-shade-2-3",
        "mix-shade-3-1",
        "effects-page",
        "lid",
        "closed-lid",
        "closed-grille",
        "modulation-page",
        "arpeggiator-page",
        "naming-bar",
        "renaming-bar",
        "delete-preset",
        "browse-confirmation",
        "delete-tag",
        "preset-browser",
        "help",
        "about",
        "delete-group",
        "midi-assignment",
    };
    static_assert(std::size(names) == static_cast<size_t>(Pane::Count));
    for (int32_t size = 0; size < TavorSorrelEdit::kSizeCount; ++size)
    {
        EditorRig rig(size);
        const std::string prefix = "editor-" + std::to_string(size);
        SCOPED_TRACE(prefix);
        EXPECT_FALSE(rig.writePng(prefix + "-bare").empty());
        // As the plug-in shows it at first: grille and lid closed.
        for (Pane closed : {Pane::ClosedGrille, Pane::ClosedLid})
            rig.frame().addView(rig.editor().getPane(closed));
        EXPECT_FALSE(rig.writePng(prefix).empty());
        for (Pane closed : {Pane::ClosedGrille, Pane::ClosedLid})
            rig.frame().removeView(rig.editor().getPane(closed), false);
#ifdef TS_SANITIZED_BUILD
        if (size != 0 && size != 4) continue;
#endif
        for (int32_t i = static_cast<int32_t>(Pane::RelaunchNotice);
             i < static_cast<int32_t>(Pane::Count); ++i)
        {
            const bool browser = i == static_cast<int32_t>(Pane::PresetBrowser);
            const bool steps = i == static_cast<int32_t>(Pane::ArpeggiatorPage);
            CViewContainer* pane = rig.editor().getPane(static_cast<Pane>(i));
            if (browser)
                rig.editor().openPresetBrowser(1);
            else
                rig.frame().addView(pane);
            if (steps)
                for (int row = 0; row < 3; ++row)
                    rig.frame().addView(rig.editor().getStepDisplay(row));
            // (The browser's picture is the real plug-in's, below.)
            if (browser)
                rig.frame().render();
            else
                EXPECT_FALSE(rig.writePng(prefix + "-" + names[i]).empty()) << names[i];
            for (const RenderCheck& row : kRenderChecks)
                if (row.pane == static_cast<Pane>(i))
                {
                    SCOPED_TRACE(row.what);
                    row.check(rig.frame(), rig.editor());
                }
            if (steps)
                for (int row = 0; row < 3; ++row)
                    rig.frame().removeView(rig.editor().getStepDisplay(row), false);
            if (browser)
                rig.editor().closePresetBrowser();
            else
                rig.frame().removeView(pane, false);
        }
        // The settings menu open on its Display column: a menu's list at this size.
        CControl* settings = findTaggedControl(rig.frame(), 368);
        ASSERT_NE(settings, nullptr);
        CPoint at = settings->getViewSize().getCenter();
        rig.frame().onMouseDown(at, CButtonState(kLButton));
        rig.frame().onMouseUp(at, CButtonState(kLButton));
        auto* popup = dynamic_cast<CMenuPopup*>(rig.frame().getView(rig.frame().getNbViews() - 1));
        ASSERT_NE(popup, nullptr);
        CPoint entry = popup->getEntryRect(0, 0).getCenter();
        rig.frame().onMouseMoved(entry, CButtonState());
        EXPECT_FALSE(rig.writePng(prefix + "-settings-menu").empty());
        popup->close();
    }
    // The browser of the real plug-in at the largest size, at 50 % and at the smallest size.
#ifdef TS_SANITIZED_BUILD
    for (int32_t size : {0})
#else
    for (int32_t size : {0, 4, 5})
#endif
    {
        OffscreenQuillon quillon(size);
        ASSERT_TRUE(quillon.open());
        quillon.openBrowser();
        ASSERT_TRUE(quillon.window().isPresetBrowserOpen());
        quillon.frame().render();
        EXPECT_TRUE(quillon.frame().writePng(EditorRig::imageFolder() + "/editor-" +
                                             std::to_string(size) + "-preset-browser.png"));
        checkRealBrowser(quillon.frame(), quillon.window());
    }
    EXPECT_TRUE(std::filesystem::exists(EditorRig::imageFolder() + "/editor-5.png"));
}

namespace
{
// A press and release at a point of the frame, as the window system hands a click on.
void clickAt(CFrame& frame, const CPoint& at)
{
    CPoint down = at, up = at;
    frame.onMouseDown(down, CButtonState(kLButton));
    frame.onMouseUp(up, CButtonState(kLButton));
}

// An entry of the settings menu chosen with the mouse: the menu opened, the entry clicked.
void chooseSettingsEntry(CFrame& frame, int32_t entry)
{
    CControl* settings = findTaggedControl(frame, 368);
    ASSERT_NE(settings, nullptr);
    clickAt(frame, centreInFrame(*settings));
    auto* popup = dynamic_cast<CMenuPopup*>(frame.getView(frame.getNbViews() - 1));
    ASSERT_NE(popup, nullptr);
    clickAt(frame, popup->getEntryRect(0, entry).getCenter());
}

// The frame's pixels inside a rectangle, row by row.
std::vector<CColor> pixelsIn(const CFrame& frame, const CRect& r)
{
    std::vector<CColor> out;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
            out.push_back(frame.getPixel(x, y));
    return out;
}
} // namespace

// About, help and the MIDI panel opened with the mouse after the real plug-in reported a preset
// folder it cannot use, at 100 % and 50 %, drawn to PNG files: each lies above the folder error,
// shows whole (its pixels are the ones it shows with no error beneath), and its close button takes
// the click that closes it while the error stays.
TEST(TavorSorrelEdit, RendersDialogsOpenedOverTheFolderError)
{
    const struct
    {
        const char* name;
        Pane pane;
        void (*open)(CFrame& frame);
    } openers[] = {
        {"about", Pane::AboutPanel, [](CFrame& frame) { chooseSettingsEntry(frame, 5); }},
        {"help", Pane::HelpPanel,
         [](CFrame& frame)
         {
             CControl* help = findTaggedControl(frame, 381);
             ASSERT_NE(help, nullptr);
             clickAt(frame, centreInFrame(*help));
         }},
        {"midi-assignment", Pane::MidiPanel, [](CFrame& frame) { chooseSettingsEntry(frame, 3); }},
    };
    for (const int32_t size : {0, 4})
        for (const auto& o : openers)
        {
            const std::string name = "editor-" + std::to_string(size) + "-folder-error-" + o.name;
            SCOPED_TRACE(name);
            OffscreenQuillon quillon(size);
            ASSERT_TRUE(quillon.open());
            CFrame& frame = quillon.frame();
            // As the synth object reports a save refused for want of a usable folder.
            static_cast<CMiseAJourGraphisme&>(quillon.plugin()).showPresetFolderError();
            CViewContainer* error = quillon.window().getPane(Pane::FolderError);
            ASSERT_EQ(childIndex(frame, error), frame.getNbViews() - 1);
            o.open(frame);
            CViewContainer* dialog = quillon.window().getPane(o.pane);
            ASSERT_GE(childIndex(frame, dialog), 0);
            EXPECT_GT(childIndex(frame, dialog), childIndex(frame, error));
            frame.render();
            EXPECT_TRUE(frame.writePng(EditorRig::imageFolder() + "/" + name + ".png"));

            const CRect area = dialog->getViewSize();
            ASSERT_TRUE(area.rectOverlap(error->getViewSize()));
            const std::vector<CColor> shown = pixelsIn(frame, area);
            frame.removeView(error, false);
            frame.render();
            const std::vector<CColor> alone = pixelsIn(frame, area);
            frame.addView(error, dialog);
            // (Beside the rounded corners, where what lies beneath shows.)
            const int corner = static_cast<int>(std::ceil(12 * quillon.window().getScale()));
            const int w = static_cast<int>(area.getWidth()), h = static_cast<int>(area.getHeight());
            size_t differing = 0;
            for (size_t i = 0; i < shown.size(); ++i)
            {
                const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
                const bool inCorner =
                    (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
                differing += inCorner || colourNear(shown[i], alone[i], 0) ? 0 : 1;
            }
            EXPECT_EQ(differing, 0u) << "pixels of the dialog covered";

            CControl* close = findTaggedControl(*dialog, 372);
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(frame.getViewAt(centreInFrame(*close)), dialog) << "the close button hidden";
            clickAt(frame, centreInFrame(*close));
            EXPECT_LT(childIndex(frame, dialog), 0) << "the close button took no click";
            EXPECT_GE(childIndex(frame, error), 0);
        }
}
