// Which control a press reaches, for every control of the editor at every GUI size: the pointer
// resting on a control's centre names that control (its hint, the window's tag at that point),
// and a press and drag there moves that control's parameter and no other. Controls overlap (the
// large TUNE and VOLUME knobs' hit circles reach over their neighbours), so this holds only when
// the hint and the press ask the same question.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/controls/CBoutonLineaire.h"
#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CSwitch.h"
#include "gui/controls/CSwitchXPos.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CFrame.h"
#include "params/ParamIds.h"
#include "support/gui/ControlReports.h"
#include "support/gui/EditorRig.h"
#include "support/gui/EditorViews.h"

namespace
{
using Pane = TavorSorrelEdit::Pane;

// What the editor shows while the controls are tried: the display closed or on one of its pages,
// the lid closed or open, a line shaded, or a panel open over the editor.
struct Shown
{
    const char* name;
    // Puts the window in that state.
    std::function<void(TavorSorrelEdit&)> show;
    // The pane whose controls are tried; none: the controls lying directly in the frame.
    bool inPane;
    Pane pane;
};

// The integer point a mouse press at the centre of the view arrives at.
CPoint pressPoint(const CView& view)
{
    const CPoint c = centreInFrame(view);
    return CPoint(std::trunc(c.x), std::trunc(c.y));
}

void collectControls(CViewContainer& container, std::vector<CControl*>& out)
{
    for (int32_t i = 0; i < container.getNbViews(); ++i)
    {
        CView* v = container.getView(i);
        if (!v->isVisible()) continue;
        if (auto* c = dynamic_cast<CControl*>(v); c != nullptr && c->getTag() >= 0)
            out.push_back(c);
        else if (auto* inner = dynamic_cast<CViewContainer*>(v);
                 inner != nullptr && inner->getNbViews() > 0 && v->getParentView() != nullptr &&
                 dynamic_cast<CFrame*>(&container) == nullptr)
            collectControls(*inner, out);
    }
}

// The controls a musician sees in that state: in the pane, or directly in the frame.
std::vector<CControl*> shownControls(TavorSorrelEdit& editor, CFrame& frame, const Shown& state)
{
    std::vector<CControl*> controls;
    if (state.inPane)
        collectControls(*editor.getPane(state.pane), controls);
    else
        collectControls(frame, controls);
    return controls;
}

// The ids a recorded call names: the parameter of setParameter and setParameterAutomated, the
// tag of setMouseState.
std::set<int32_t> touchedIds(const Calls& calls, bool* moved, int32_t tag)
{
    std::set<int32_t> ids;
    for (const std::string& call : calls)
    {
        int a = 0, b = 0;
        float v = 0;
        if (std::sscanf(call.c_str(), "setParameterAutomated(%d, %f)", &a, &v) == 2 ||
            std::sscanf(call.c_str(), "setParameter(%d, %f)", &a, &v) == 2)
        {
            ids.insert(a);
            if (a == tag) *moved = true;
        }
        else if (std::sscanf(call.c_str(), "setMouseState(%d, %d)", &a, &b) == 2)
        {
            ids.insert(b);
        }
    }
    return ids;
}

bool isValueControl(const CControl* c)
{
    return dynamic_cast<const CBoutonRotatif*>(c) != nullptr ||
           dynamic_cast<const CBoutonLineaire*>(c) != nullptr ||
           dynamic_cast<const CSwitchXPos*>(c) != nullptr ||
           dynamic_cast<const CSwitch*>(c) != nullptr;
}
} // namespace

TEST(TavorSorrelEditPressReach, EveryControlsCentreShowsAndMovesThatControlAtEverySize)
{
    const Shown states[] = {
        {"display and lid closed", [](TavorSorrelEdit&) {}, false, Pane::Background},
        {"modulation page", [](TavorSorrelEdit& e) { e.showGrillePanel(1.0f); }, true,
         Pane::ModulationPage},
        {"arpeggiator page", [](TavorSorrelEdit& e) { e.showGrillePanel(2.0f); }, true,
         Pane::ArpeggiatorPage},
        {"effects page", [](TavorSorrelEdit& e) { e.showGrillePanel(3.0f); }, true,
         Pane::EffectsPage},
        {"open lid", [](TavorSorrelEdit& e) { e.showTrappePanel(1.0f); }, true, Pane::Lid},
        {"preset browser", [](TavorSorrelEdit& e) { e.openPresetBrowser(1); }, true,
         Pane::PresetBrowser},
        {"MIDI panel", [](TavorSorrelEdit& e) { e.showMidiAssignPanel(1, -1); }, true,
         Pane::MidiPanel},
    };
    int32_t tried = 0;
    for (int32_t size = 0; size < TavorSorrelEdit::kSizeCount; ++size)
    {
        for (const Shown& state : states)
        {
            SCOPED_TRACE(std::string(TavorSorrelEdit::sizeOf(size).menuText) + ", " + state.name);
            EditorRig rig(size);
            TavorSorrelEdit& editor = rig.editor();
            RecordingFonctions& fake = rig.fonctions();
            // Hints on hover and with the parameter's name.
            fake.parameters[pid::kPopUpOption] = 1.0f;
            fake.parameters[pid::kPopUpSwitchOption] = 1.0f;
            state.show(editor);
            const std::vector<CControl*> controls = shownControls(editor, rig.frame(), state);
            ASSERT_GT(controls.size(), 3u);
            for (CControl* control : controls)
            {
                // Displays show and let presses pass; a menu of no size is a sub-menu, never
                // pressed itself.
                if (!control->takesPresses() || control->getViewSize().isEmpty()) continue;
                const int32_t tag = control->getTag();
                SCOPED_TRACE("tag " + std::to_string(tag));
                const CPoint at = pressPoint(*control);
                // A press there reaches this control.
                CView* target = rig.frame().findPressTarget(at);
                auto* targetControl = dynamic_cast<CControl*>(target);
                EXPECT_EQ(target, control)
                    << "a press at (" << at.x << ", " << at.y << ") reaches "
                    << (targetControl ? "tag " + std::to_string(targetControl->getTag())
                                      : std::string(target ? "a pane" : "nothing"));
                if (target != control) continue;
                // Sound parameters: the hint and the value. (The editor's own actions open
                // panels and menus.)
                if (!isValueControl(control) || tag >= 236) continue;
                ++tried;
                // Resting there names it: the window's tag at the point, and its hint.
                EXPECT_EQ(editor.findTagAt(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)),
                          tag);
                if (!state.inPane || state.pane != Pane::PresetBrowser)
                {
                    rig.move(at.x, at.y, 0);
                    for (int tick = 0; tick < 6; ++tick) editor.idle();
                    if (TavorSorrelEdit::hasHoverPopup(tag))
                    {
                        ASSERT_NE(editor.getPopUp(), nullptr);
                        EXPECT_EQ(editor.getPopUp()->getParentView(), &rig.frame());
                        EXPECT_EQ(editor.getPopUp()->getShownTag(), tag);
                    }
                }
                // A press and a drag there move this control's parameter and no other.
                const bool horizontal = dynamic_cast<CBoutonLineaire*>(control) != nullptr;
                fake.clear();
                rig.press(at.x, at.y, kLButton);
                rig.move(at.x + (horizontal ? 20 : 0), at.y - (horizontal ? 0 : 20), kLButton);
                rig.release(at.x + (horizontal ? 20 : 0), at.y - (horizontal ? 0 : 20), 0);
                bool moved = false;
                const std::set<int32_t> ids = touchedIds(changes(fake), &moved, tag);
                EXPECT_EQ(ids, std::set<int32_t>{tag});
                if (dynamic_cast<CBoutonRotatif*>(control) != nullptr || horizontal)
                {
                    EXPECT_TRUE(moved) << "the drag did not move it";
                }
                rig.move(0, 0, 0);
            }
        }
    }
    EXPECT_GT(tried, 6 * 200) << tried;
}

// Between the centres too: wherever the pointer rests, the hint names the control a press there
// reaches, or none when that control has no hint (or the press reaches no control); and a press
// there does reach it. (Presses are tried where they reach a sound parameter's control or none:
// the editor's own buttons and menus open panels.)
TEST(TavorSorrelEditPressReach, WhereverThePointerRestsTheHintNamesTheControlAPressReaches)
{
    // The deepest view that took the press under way.
    const auto pressedView = [](CFrame& frame)
    {
        CView* v = frame.getMouseDownView();
        while (auto* inner = dynamic_cast<CViewContainer*>(v))
        {
            if (inner->getMouseDownView() == nullptr) break;
            v = inner->getMouseDownView();
        }
        return v;
    };
    for (const float page : {0.0f, 3.0f})
    {
        SCOPED_TRACE(page == 0.0f ? "display closed" : "effects page");
        EditorRig rig(4);
        TavorSorrelEdit& editor = rig.editor();
        rig.fonctions().parameters[pid::kPopUpOption] = 1.0f;
        rig.fonctions().parameters[pid::kPopUpSwitchOption] = 1.0f;
        editor.showGrillePanel(page);
        int32_t hinted = 0;
        const int32_t step = 5;
        for (int32_t y = editor.getBandHeight() + 1; y < editor.getHeight(); y += step)
        {
            for (int32_t x = 1; x < editor.getWidth(); x += step)
            {
                const CPoint at(x, y);
                CView* target = rig.frame().findPressTarget(at);
                auto* control = dynamic_cast<CControl*>(target);
                const int32_t reached = control != nullptr ? control->getTag() : -1;
                rig.move(at.x, at.y, 0);
                for (int tick = 0; tick < 6; ++tick) editor.idle();
                const CPopUp* hint = editor.getPopUp();
                const bool shown = hint != nullptr && hint->getParentView() == &rig.frame();
                const bool parameter = reached >= 0 && reached < 236 && isValueControl(control);
                if (parameter && TavorSorrelEdit::hasHoverPopup(reached))
                {
                    ++hinted;
                    ASSERT_TRUE(shown) << "no hint at (" << x << ", " << y << ") over " << reached;
                    ASSERT_EQ(hint->getShownTag(), reached) << "at (" << x << ", " << y << ")";
                }
                else
                {
                    ASSERT_FALSE(shown) << "a hint of " << hint->getShownTag() << " at (" << x
                                        << ", " << y << "), where a press reaches " << reached;
                }
                if (control != nullptr && !parameter) continue;
                rig.press(at.x, at.y, kLButton);
                CView* pressed = pressedView(rig.frame());
                rig.release(at.x, at.y, 0);
                if (control != nullptr)
                    ASSERT_EQ(pressed, target) << "a press at (" << x << ", " << y << ")";
                else
                    ASSERT_EQ(dynamic_cast<CControl*>(pressed), nullptr)
                        << "a press at (" << x << ", " << y << ") reached tag "
                        << dynamic_cast<CControl*>(pressed)->getTag();
            }
            rig.fonctions().clear();
        }
        EXPECT_GT(hinted, 1000);
    }
}
