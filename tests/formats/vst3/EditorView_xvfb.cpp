// The VST 3 editor view on a real X server, as a host shows it: a window of the test stands in for
// the host's, the view opens inside it and runs from the host's run loop; clicks arrive as X
// events, and the screen is read back.
#include <gtest/gtest.h>

#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuPopup.h"
#include "gui/toolkit/COptionMenu.h"
#include "gui/toolkit/x11/X11Window.h"
#include "params/ParamTable.h"
#include "platform/FileSystem.h"
#include "presets/InitSettingsFile.h"
#include "support/TempFolder.h"
#include "support/gui/EditorViews.h"
#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"
#include "synth/CTavorSorrel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using namespace vst3test;
using namespace std::chrono_literals;

namespace
{
// The first view of class V that the frame shows where a click lands on it and that `wanted`
// accepts, with its centre in frame coordinates.
template <typename V, typename Accept>
V* findShown(CFrame& frame, CViewContainer& container, CPoint& centre, Accept wanted,
             CPoint offset = {})
{
    for (int32_t i = 0; i < container.getNbViews(); ++i)
    {
        CView* v = container.getView(i);
        const CRect r = v->getViewSize();
        const CPoint c(offset.x + (r.left + r.right) / 2, offset.y + (r.top + r.bottom) / 2);
        if (auto* found = dynamic_cast<V*>(v);
            found != nullptr && wanted(*found) && frame.findMouseView(c) == found)
        {
            centre = c;
            return found;
        }
        if (auto* inner = dynamic_cast<CViewContainer*>(v))
            if (V* f = findShown<V>(frame, *inner, centre, wanted,
                                    CPoint(offset.x + r.left, offset.y + r.top)))
                return f;
    }
    return nullptr;
}

// The first knob of a host parameter that the frame shows where a click lands on it.
CBoutonRotatif* findKnob(CFrame& frame, CViewContainer& container, CPoint& centre)
{
    return findShown<CBoutonRotatif>(frame, container, centre,
                                     [](CBoutonRotatif& k)
                                     { return k.getTag() >= 0 && k.getTag() < 163; });
}

class EditorViewUnderX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY is not set)";
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1500, 900, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        controller = owned(new TavorSorrelController());
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
    }
    void TearDown() override
    {
        if (controller) controller->terminate();
        if (display)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // A view made, given the run loop and attached to the parent as a host does.
    IPtr<IPlugView> attach()
    {
        IPtr<IPlugView> view = owned(controller->createView("editor"));
        if (!view) return view;
        view->setFrame(&loop);
        if (view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) !=
            kResultOk)
            return nullptr;
        return view;
    }
    void detach(IPtr<IPlugView>& view)
    {
        view->removed();
        view->setFrame(nullptr);
        view = nullptr;
    }

    std::vector<Window> children()
    {
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &list, &n);
        std::vector<Window> out(list, list + n);
        if (list) XFree(list);
        return out;
    }

    // A controller on a preset folder of the test's own.
    void useFolder(const std::string& folder)
    {
        controller->terminate();
        controller = owned(new TavorSorrelController(folder));
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_EQ(controller->connect(&relay), kResultOk);
    }
    void button(Window window, int type, int x, int y, unsigned state)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.state = state;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(display, window, False, 0, &e);
        XFlush(display);
    }
    void click(Window window, const CPoint& at, unsigned modifiers = 0)
    {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        button(window, ButtonPress, x, y, modifiers);
        loop.pump(100ms);
        button(window, ButtonRelease, x, y, modifiers | Button1Mask);
        loop.pump(100ms);
    }
    // A key pressed and released.
    void press(Window window, KeySym sym)
    {
        for (int kind : {KeyPress, KeyRelease})
        {
            XEvent e{};
            e.xkey.type = kind;
            e.xkey.display = display;
            e.xkey.window = window;
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, sym);
            e.xkey.same_screen = True;
            XSendEvent(display, window, False, 0, &e);
            XFlush(display);
            loop.pump(60ms);
        }
    }
    void type(Window window, const std::string& text)
    {
        for (char c : text)
        {
            XEvent e{};
            e.xkey.type = KeyPress;
            e.xkey.display = display;
            e.xkey.window = window;
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(c));
            e.xkey.state = c >= 'A' && c <= 'Z' ? ShiftMask : 0;
            e.xkey.same_screen = True;
            XSendEvent(display, window, False, 0, &e);
            XFlush(display);
            loop.pump(20ms);
        }
    }

    // What the server shows of a window, written as a PNG for a person to look at; answers the
    // number of colours seen (up to 1000).
    size_t writeScreenshot(Window window, int width, int height, const std::string& name)
    {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        cairo_surface_t* png =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, image->width, image->height);
        auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png));
        const int stride = cairo_image_surface_get_stride(png) / 4;
        std::set<unsigned long> colours;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                data[y * stride + x] = static_cast<uint32_t>(p & 0xffffff);
                if (colours.size() < 1000) colours.insert(p & 0xffffff);
            }
        cairo_surface_mark_dirty(png);
        const std::string folder = TS_IMAGE_DIR;
        std::system(("mkdir -p '" + folder + "'").c_str());
        EXPECT_EQ(cairo_surface_write_to_png(png, (folder + "/" + name).c_str()),
                  CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(png);
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, height);
        XDestroyImage(image);
        return colours.size();
    }

    HostApplication host;
    MessageRelay relay;
    HostRunLoop loop;
    IPtr<TavorSorrelController> controller;
    Display* display = nullptr;
    Window parent = 0;
};
} // namespace

TEST_F(EditorViewUnderX, OpensInsideTheHostsWindowAndDrawsTheEditor)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    ASSERT_NE(editorView, nullptr);
    EXPECT_EQ(controller->view(), editorView);
    EXPECT_EQ(loop.handlerCount(), 1u);
    EXPECT_EQ(loop.timerCount(), 1u);
    // The first tick draws the whole editor, which takes a while; later ones are quick.
    for (int i = 0; i < 30 && loop.timerTicks() < 4; ++i) loop.pump(100ms);
    EXPECT_GE(loop.timerTicks(), 4);

    ViewRect size;
    view->getSize(&size);
    ASSERT_GT(size.getWidth(), 0);
    const std::vector<Window> inside = children();
    ASSERT_EQ(inside.size(), 1u);
    XWindowAttributes a;
    XGetWindowAttributes(display, inside[0], &a);
    EXPECT_EQ(a.width, size.getWidth());
    EXPECT_EQ(a.height, size.getHeight());

    // What the server shows: written for a person to look at, and not one flat colour.
    EXPECT_GT(writeScreenshot(parent, size.getWidth(), size.getHeight(), "editor-view-xvfb.png"),
              50u)
        << "the editor looks blank";

    // The run loop's ticks reached the editor's idle, which told the processor that the editor
    // is open: 0 on every tick, and 1 once after opening.
    std::vector<int64> idle;
    for (const RecordedMessage& m : relay.messages)
        if (m.id == "IdleIntMessage") idle.push_back(m.intValue);
    ASSERT_GE(idle.size(), 5u);
    EXPECT_EQ(std::vector<int64>(idle.begin(), idle.begin() + 3), (std::vector<int64>{0, 1, 0}));
    EXPECT_EQ(std::count(idle.begin(), idle.end(), 1), 1);

    detach(view);
    EXPECT_EQ(controller->view(), nullptr);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
    XSync(display, False);
    EXPECT_TRUE(children().empty());
}

TEST_F(EditorViewUnderX, ClickOnAKnobReachesTheController)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    CPoint centre;
    CBoutonRotatif* knob = findKnob(*editorView->getFrame(), *editorView->getFrame(), centre);
    ASSERT_NE(knob, nullptr) << "the editor shows no knob";

    const Window window = editorView->getWindow()->getWindowId();
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    button(window, ButtonPress, x, y, 0);
    loop.pump(150ms);
    // The press told the controller's synth object which parameter the user is at.
    EXPECT_EQ(controller->synth()->getLastTouchedParameter(), knob->getTag());
    // Dragging up turns the knob: the controller sends the processor the new value.
    relay.messages.clear();
    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.display = display;
    move.xmotion.window = window;
    move.xmotion.root = DefaultRootWindow(display);
    move.xmotion.x = x;
    move.xmotion.y = y - 40;
    move.xmotion.state = Button1Mask;
    move.xmotion.same_screen = True;
    XSendEvent(display, window, False, 0, &move);
    XFlush(display);
    loop.pump(150ms);
    button(window, ButtonRelease, x, y - 40, Button1Mask);
    loop.pump(100ms);
    const RecordedMessage* edit = relay.last("UpdateParameter");
    ASSERT_NE(edit, nullptr) << "the drag sent no edit";
    EXPECT_EQ(edit->text().substr(0, edit->text().find('#')), std::to_string(knob->getTag()));
    EXPECT_FLOAT_EQ(controller->synth()->getParameter(knob->getTag()), knob->getValue());
    detach(view);
}

// A host opening and closing the editor again and again: each time the window appears inside the
// host's and goes again, and nothing stays open behind it.
TEST_F(EditorViewUnderX, TwentyOpeningsLeaveNothingBehind)
{
    int descriptorsAfterFirst = 0;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        IPtr<IPlugView> view = attach();
        ASSERT_TRUE(view) << cycle;
        loop.pump(60ms);
        XSync(display, False);
        EXPECT_EQ(children().size(), 1u) << cycle;
        detach(view);
        XSync(display, False);
        EXPECT_TRUE(children().empty()) << cycle;
        if (cycle == 0) descriptorsAfterFirst = openDescriptors();
    }
    EXPECT_EQ(openDescriptors(), descriptorsAfterFirst);
    EXPECT_EQ(loop.handlerCount(), 0u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// The modifier gesture on a knob (Control and Shift with a click) keeps its value as a start-up
// setting: the controller's synth object stores it and writes the start-up settings file.
TEST_F(EditorViewUnderX, ControlShiftClickOnAKnobWritesTheStartUpSettings)
{
    TempFolder folder;
    useFolder(folder.path());
    const std::string file = folder / InitSettingsFile::kFileName;
    ASSERT_FALSE(platform::fileExists(file));
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    CPoint centre;
    CBoutonRotatif* knob =
        findShown<CBoutonRotatif>(*editorView->getFrame(), *editorView->getFrame(), centre,
                                  [](CBoutonRotatif& k)
                                  {
                                      return k.getTag() >= 0 && k.getTag() < 163 &&
                                             InitSettingsFile::acceptsInitSetting(k.getTag());
                                  });
    ASSERT_NE(knob, nullptr) << "the editor shows no knob kept in the start-up settings";
    const Window window = editorView->getWindow()->getWindowId();
    click(window, centre, ControlMask | ShiftMask);
    EXPECT_TRUE(platform::fileExists(file));
    const CTavorSorrel& synth = *controller->synth();
    EXPECT_FLOAT_EQ(synth.initMemory().values[ParamTable::slot(knob->getTag())], knob->getValue());
    detach(view);
}

// A typed preset name is kept when the user clicks elsewhere instead of pressing Return.
TEST_F(EditorViewUnderX, ATypedPresetNameSurvivesAClickElsewhere)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    loop.pump(200ms);
    editorView->getEditor()->openPresetBrowser(1);
    loop.pump(300ms);
    CFrame& frame = *editorView->getFrame();
    CPoint centre;
    CEditTexte* field = findShown<CEditTexte>(frame, frame, centre,
                                              [](CEditTexte& f) { return f.getTag() == 361; });
    ASSERT_NE(field, nullptr) << "the preset browser shows no preset name field";
    const Window window = editorView->getWindow()->getWindowId();
    click(window, centre);
    ASSERT_TRUE(field->isEditing()) << "the click did not open the field";
    // Clear what the field shows, then type a new name.
    VstKeyCode end;
    end.virt = VKEY_END;
    field->onKeyDown(end);
    for (int i = 0; i < 80; ++i)
    {
        VstKeyCode back;
        back.virt = VKEY_BACK;
        field->onKeyDown(back);
    }
    type(window, "Night Bells");
    ASSERT_EQ(field->getText(), "Night Bells");
    // A click on the browser's frame beside the field.
    const CRect r = field->getViewSize();
    click(window, CPoint(centre.x, centre.y + r.getHeight() * 2));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->getText(), "Night Bells");
    detach(view);
}

// A musician's first minutes with the editor, on the real window: every click and key goes to the
// X window as the server delivers it, and each step checks what the window shows then.
TEST_F(EditorViewUnderX, TabsNoticeMidiPanelBrowserAndDialogsAnswerTheMouseAndKeys)
{
    IPtr<IPlugView> view = attach();
    ASSERT_TRUE(view);
    auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
    ASSERT_NE(editorView, nullptr);
    for (int i = 0; i < 30 && loop.timerTicks() < 4; ++i) loop.pump(100ms);
    TavorSorrelEdit& editor = *editorView->getEditor();
    CFrame& frame = *editorView->getFrame();
    const Window window = editorView->getWindow()->getWindowId();
    using Pane = TavorSorrelEdit::Pane;

    const auto click = [&](CPoint p)
    {
        EditorViewUnderX::click(window, p);
        // The idle ticks that act on the click.
        loop.pump(200ms);
    };
    const auto key = [&](KeySym sym)
    {
        press(window, sym);
        loop.pump(200ms);
    };
    const auto clickTag = [&](CViewContainer& in, int32_t tag)
    {
        CControl* control = findTaggedControl(in, tag);
        ASSERT_NE(control, nullptr) << "no control of tag " << tag;
        click(centreInFrame(*control));
    };
    const auto shown = [&](Pane p)
    {
        CViewContainer* pane = editor.getPane(p);
        return pane != nullptr && pane->getParentView() == &frame;
    };
    const auto openPopup = [&]() -> CMenuPopup*
    {
        for (int32_t i = 0; i < frame.getNbViews(); ++i)
            if (auto* popup = dynamic_cast<CMenuPopup*>(frame.getView(i))) return popup;
        return nullptr;
    };
    // Opens a menu and follows the entries of the given titles, column after column.
    const auto choose = [&](int32_t menuTag, std::vector<std::string> path)
    {
        clickTag(frame, menuTag);
        for (size_t level = 0; level < path.size(); ++level)
        {
            CMenuPopup* popup = openPopup();
            ASSERT_NE(popup, nullptr) << path[level];
            ASSERT_GT(popup->getNbColumns(), static_cast<int32_t>(level)) << path[level];
            COptionMenu* menu = popup->getColumnMenu(static_cast<int32_t>(level));
            int32_t index = -1;
            for (int32_t i = 0; i < menu->getNbEntries(); ++i)
                if (menu->getEntry(i)->getTitle() == path[level]) index = i;
            ASSERT_GE(index, 0) << path[level];
            click(popup->getEntryRect(static_cast<int32_t>(level), index).getCenter());
        }
    };

    // The three pages in the order of their tabs, and which of them the screen shows where the
    // pages lie: the page whose own offscreen drawing is nearest to the window's pixels there.
    const Pane pages[3] = {Pane::ModulationPage, Pane::ArpeggiatorPage, Pane::EffectsPage};
    const auto pageOnScreen = [&]() -> int
    {
        const CRect area = editor.getPane(Pane::EffectsPage)->getViewSize();
        const auto w = static_cast<unsigned>(area.getWidth());
        const auto h = static_cast<unsigned>(area.getHeight());
        XImage* shot = XGetImage(display, window, static_cast<int>(area.left),
                                 static_cast<int>(area.top), w, h, AllPlanes, ZPixmap);
        if (shot == nullptr) return -1;
        double distance[3];
        for (int k = 0; k < 3; ++k)
        {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, editor.getWidth(),
                                                            editor.getHeight());
            {
                auto context = makeOwned<CDrawContext>(s);
                context->setClipRect(area);
                editor.getPane(pages[k])->drawRect(context.get(), area);
            }
            cairo_surface_flush(s);
            const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
            const int stride = cairo_image_surface_get_stride(s) / 4;
            double sum = 0;
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                {
                    const unsigned long a =
                        XGetPixel(shot, static_cast<int>(x), static_cast<int>(y));
                    const uint32_t b =
                        data[(static_cast<int>(area.top) + static_cast<int>(y)) * stride +
                             static_cast<int>(area.left) + static_cast<int>(x)];
                    for (int shift : {0, 8, 16})
                        sum += std::abs(static_cast<int>((a >> shift) & 255) -
                                        static_cast<int>((b >> shift) & 255));
                }
            distance[k] = sum / (w * h);
            cairo_surface_destroy(s);
        }
        XDestroyImage(shot);
        const int nearest = static_cast<int>(std::min_element(distance, distance + 3) - distance);
        for (int k = 0; k < 3; ++k)
            if (k != nearest && distance[k] < 2 * distance[nearest]) return -1; // no clear match
        return nearest;
    };
    // The page tabs: a switch in the frame while the display is open.
    CRect selectorRect;
    const auto litTab = [&]
    {
        CControl* selector = findTaggedControl(frame, 271);
        if (selector == nullptr) return -1;
        selectorRect = selector->getViewSize();
        return static_cast<int>(selector->getValue() * 3);
    };
    const auto tab = [&](int k)
    {
        return CPoint(selectorRect.left + (k + 0.5) * selectorRect.getWidth() / 3,
                      selectorRect.top + selectorRect.getHeight() / 2);
    };
    const auto expectPage = [&](int k)
    {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(shown(pages[j]), j == k) << "page " << j;
        EXPECT_EQ(pageOnScreen(), k);
        EXPECT_EQ(litTab(), k) << "the lit tab is not the page's own";
    };
    const char* const sizes[2] = {
        TavorSorrelEdit::sizeOf(editor.getSizeIndex()).menuText,
        TavorSorrelEdit::sizeOf(editor.getSizeIndex() == 5 ? 4 : 5).menuText};
    const auto noticeCentre = [&]
    { return editor.getPane(Pane::RelaunchNotice)->getViewSize().getCenter(); };

    struct Step
    {
        const char* what;
        std::function<void()> act, check;
    };
    const Step steps[] = {
        {"a click on the closed display opens it on the page of the lit tab",
         [&] { click(editor.getPane(Pane::ClosedGrille)->getViewSize().getCenter()); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::ClosedGrille));
             expectPage(litTab());
         }},
        {"the first tab shows the modulation page", [&] { click(tab(0)); }, [&] { expectPage(0); }},
        {"the second tab the arpeggiator page", [&] { click(tab(1)); }, [&] { expectPage(1); }},
        {"the third tab the effects page", [&] { click(tab(2)); }, [&] { expectPage(2); }},
        {"another GUI size shows the relaunch notice",
         [&] {
             choose(368, {"Display", "GUI size", sizes[1]});
         },
         [&] { EXPECT_TRUE(shown(Pane::RelaunchNotice)); }},
        {"a click on the notice closes it and reaches nothing behind it",
         [&] { click(noticeCentre()); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             expectPage(2);
         }},
        {"the first size again shows the notice again",
         [&] {
             choose(368, {"Display", "GUI size", sizes[0]});
         },
         [&] { EXPECT_TRUE(shown(Pane::RelaunchNotice)); }},
        {"Escape closes the notice", [&] { key(XK_Escape); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             expectPage(2);
         }},
        {"the help switch opens help", [&] { clickTag(frame, 381); },
         [&] { EXPECT_TRUE(shown(Pane::HelpPanel)); }},
        {"the MIDI panel opened over help closes help",
         [&] { choose(368, {"Open MIDI settings panel"}); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_FALSE(shown(Pane::HelpPanel));
             auto* field = dynamic_cast<CEditTexte*>(
                 findTaggedControl(*editor.getPane(Pane::MidiPanel), 388));
             ASSERT_NE(field, nullptr);
             const std::string text = field->getText();
             EXPECT_TRUE(text == "None" ||
                         (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit)))
                 << "the controller field shows \"" << text << "\"";
         }},
        {"its parameter menu lists the parameters by group",
         [&] { clickTag(*editor.getPane(Pane::MidiPanel), 391); },
         [&]
         {
             CMenuPopup* popup = openPopup();
             ASSERT_NE(popup, nullptr);
             COptionMenu* groups = popup->getColumnMenu(0);
             ASSERT_EQ(groups->getNbEntries(), 6);
             for (int32_t i = 0; i < 6; ++i)
             {
                 ASSERT_NE(groups->getSubMenu(i), nullptr) << i;
                 EXPECT_GT(groups->getSubMenu(i)->getNbEntries(), 3) << i;
                 EXPECT_NE(groups->getEntry(i)->getTitle(), "") << i;
             }
         }},
        {"a parameter chosen there becomes the menu's current entry",
         [&]
         {
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             key(XK_Escape);
             choose(391,
                    {menu->getEntry(1)->getTitle(), menu->getSubMenu(1)->getEntry(2)->getTitle()});
         },
         [&]
         {
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             ASSERT_NE(menu->getShownEntry(), nullptr);
             EXPECT_EQ(menu->getShownEntry()->getTitle(),
                       menu->getSubMenu(1)->getEntry(2)->getTitle());
             clickTag(*editor.getPane(Pane::MidiPanel), 391); // open again for the next step
         }},
        {"Escape closes the menu, the panel's close button the panel",
         [&]
         {
             key(XK_Escape);
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
         },
         [&]
         {
             EXPECT_EQ(openPopup(), nullptr);
             EXPECT_FALSE(shown(Pane::MidiPanel));
         }},
        {"BROWSE opens the browser", [&] { clickTag(frame, 461); },
         [&] { EXPECT_TRUE(shown(Pane::PresetBrowser)); }},
        {"the left CLOSE closes it", [&] { clickTag(*editor.getPane(Pane::PresetBrowser), 326); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             expectPage(2);
         }},
        {"BROWSE opens it again", [&] { clickTag(frame, 461); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                             "editor-view-browser-xvfb.png");
         }},
        {"a letter the name rule refuses leaves a sign on the name field",
         [&]
         {
             clickTag(*editor.getPane(Pane::PresetBrowser), 361);
             VstKeyCode letter;
             letter.character = 0xc4; // "Ä", as the window's keys give it
             if (auto* field = findTaggedControl(*editor.getPane(Pane::PresetBrowser), 361))
                 field->onKeyDown(letter);
         },
         [&]
         {
             auto* field = dynamic_cast<CEditTexte*>(
                 findTaggedControl(*editor.getPane(Pane::PresetBrowser), 361));
             ASSERT_NE(field, nullptr);
             EXPECT_TRUE(field->isEditing());
             EXPECT_TRUE(field->isShowingRefusal());
             key(XK_Escape);
             EXPECT_FALSE(field->isEditing());
         }},
        {"the right CLOSE closes it and leaves the display open",
         [&] { clickTag(*editor.getPane(Pane::PresetBrowser), 327); },
         [&]
         {
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             expectPage(2);
         }},
        {"one panel at a time: help opened over the browser closes the browser",
         [&]
         {
             clickTag(frame, 461);
             clickTag(frame, 381);
         },
         [&]
         {
             EXPECT_TRUE(shown(Pane::HelpPanel));
             EXPECT_FALSE(shown(Pane::PresetBrowser));
         }},
        {"the browser opened over help closes help", [&] { clickTag(frame, 461); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             EXPECT_FALSE(shown(Pane::HelpPanel));
         }},
        {"the MIDI panel opened over the browser closes the browser",
         [&] { choose(368, {"Open MIDI settings panel"}); },
         [&]
         {
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_FALSE(shown(Pane::PresetBrowser));
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
             EXPECT_FALSE(shown(Pane::MidiPanel));
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        step.check();
        if (HasFatalFailure()) break;
    }
    detach(view);
}
