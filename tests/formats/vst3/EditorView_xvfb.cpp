// The VST 3 editor view on a real X server, as a host shows it: a window of the test stands in for
// the host's, the view opens inside it and runs from the host's run loop; clicks arrive as X
// events, and the screen is read back.
#include <gtest/gtest.h>

#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"
#include "formats/vst3/TavorSorrelVST3.h"

#include "gui/controls/CBoutonRotatif.h"
#include "gui/controls/CChoix.h"
#include "gui/controls/CEditTexte.h"
#include "gui/controls/CPopUp.h"
#include "gui/controls/CViewPreset.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/CMenuPopup.h"
#include "gui/toolkit/COptionMenu.h"
#include "gui/toolkit/x11/X11Window.h"
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "platform/FileDialog.h"
#include "platform/FileSystem.h"
#include "presets/CClassePreset.h"
#include "presets/FactoryLibrary.h"
#include "presets/InitSettingsFile.h"
#include "support/FullDisk.h"
#include "support/TempFolder.h"
#include "support/gui/EditorViews.h"
#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"
#include "synth/CTavorSorrel.h"

// After every other header: Xlib defines macros (None, Bool) that clash with their names.
#include "support/x11/XInput.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// A file chooser that answers with the path a test gives it, as a musician picks a file.
struct PickedFile : platform::FileDialogProvider
{
    int32_t run(char* path, size_t capacity, int32_t, const char*, const char*) override
    {
        std::snprintf(path, capacity, "%s", answer.c_str());
        return 1;
    }
    std::string answer;
};

// A host whose run loop also serves the processor: its idle timer then ticks on the test's
// thread, between the test's own steps, as in a host's user-interface thread.
class RunLoopHost : public HostApplication
{
public:
    explicit RunLoopHost(HostRunLoop& loop) : loop_(loop) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
            return loop_.queryInterface(iid, obj);
        return HostApplication::queryInterface(iid, obj);
    }

private:
    HostRunLoop& loop_;
};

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
        if (processor)
        {
            processor->setProcessing(false);
            processor->setActive(false);
            processor->disconnect(&toController);
            processor->terminate();
            relay.peer = nullptr;
        }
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
    // The whole plug-in on a preset folder of the test's: a processor beside the controller, each
    // reaching the other through a relay, rendering audio whenever the test lets time pass, so
    // that a preset load ends its fade and reaches the controller as in a host.
    void usePlugIn(const std::string& folder)
    {
        // The factory presets, as an installation holds them.
        ASSERT_GT(FactoryLibrary::installMissing(folder + "/"), 0);
        processor = owned(new TavorSorrelVST3(folder));
        ASSERT_EQ(processor->initialize(&processorHost), kResultOk);
        relay.peer = static_cast<IConnectionPoint*>(processor.get());
        useFolder(folder);
        toController.peer = static_cast<IConnectionPoint*>(controller.get());
        ASSERT_EQ(processor->connect(&toController), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        processor->setActive(true);
        processor->setProcessing(true);
    }
    // Time passing in the host: its run loop, and audio blocks while a processor plays.
    void pump(std::chrono::milliseconds duration)
    {
        if (!processor)
        {
            loop.pump(duration);
            return;
        }
        for (auto left = duration; left > 0ms; left -= 10ms)
        {
            loop.pump(std::min(left, std::chrono::milliseconds(10)));
            processStereo(*processor, kBlock, audioLeft, audioRight);
        }
    }
    void button(Window window, int type, int x, int y, unsigned state, unsigned which = Button1)
    {
        xinput::sendButton(display, window, type, x, y, state, which);
    }
    void move(Window window, int x, int y, unsigned state)
    {
        xinput::sendMotion(display, window, x, y, state);
    }
    void click(Window window, const CPoint& at, unsigned modifiers = 0, unsigned which = Button1)
    {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        button(window, ButtonPress, x, y, modifiers, which);
        pump(100ms);
        button(window, ButtonRelease, x, y,
               modifiers | (which == Button3 ? Button3Mask : Button1Mask), which);
        pump(100ms);
    }
    // A key pressed and released.
    void press(Window window, KeySym sym, unsigned state = 0)
    {
        for (int kind : {KeyPress, KeyRelease})
        {
            XEvent e{};
            e.xkey.type = kind;
            e.xkey.display = display;
            e.xkey.window = window;
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, sym);
            e.xkey.state = state;
            e.xkey.same_screen = True;
            XSendEvent(display, window, False, 0, &e);
            XFlush(display);
            pump(60ms);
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
            pump(20ms);
        }
    }

    // What the server shows of a window, written as a PNG for a person to look at; answers the
    // number of colours seen (up to 1000).
    size_t writeScreenshot(Window window, int width, int height, const std::string& name)
    {
        const std::string folder = TS_IMAGE_DIR;
        std::system(("mkdir -p '" + folder + "'").c_str());
        return xinput::writeWindowPng(display, window, 0, 0, width, height, folder + "/" + name);
    }

    static constexpr int32 kBlock = 480;
    // Made before the plug-in and removed after it.
    TempFolder plugInFolder;
    HostApplication host;
    MessageRelay relay;
    HostRunLoop loop;
    RunLoopHost processorHost{loop};
    MessageRelay toController;
    IPtr<TavorSorrelController> controller;
    IPtr<TavorSorrelVST3> processor;
    std::vector<float> audioLeft, audioRight;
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
    move(window, x, y - 40, Button1Mask);
    loop.pump(150ms);
    button(window, ButtonRelease, x, y - 40, Button1Mask);
    loop.pump(100ms);
    const RecordedMessage* edit = relay.last("UpdateParameter");
    ASSERT_NE(edit, nullptr) << "the drag sent no edit";
    EXPECT_EQ(edit->text().substr(0, edit->text().find('#')), std::to_string(knob->getTag()));
    EXPECT_FLOAT_EQ(controller->synth()->getParameter(knob->getTag()), knob->getValue());
    detach(view);
}

// The TUNING panel's LINE 1 knob lies inside the hit circle of the large TUNE knob beside it: in
// the whole plug-in, at 50% and at 100%, the pointer resting on it shows its own hint, and a drag
// on it turns it and leaves the global tuning alone.
TEST_F(EditorViewUnderX, TheTuningLine1KnobNamesItselfAndTurnsItself)
{
    usePlugIn(plugInFolder.path());
    if (HasFatalFailure()) return;
    constexpr ParamId kLine1Detune = 26, kGlobalTune = 108;
    for (const int32_t size : {4, 0})
    {
        SCOPED_TRACE(TavorSorrelEdit::sizeOf(size).menuText);
        CTavorSorrel& synth = *controller->synth();
        // The size a musician chose in the Display menu.
        synth.setDeferredUpdates(0);
        synth.setParameter(pid::kGuiSizeOption, static_cast<float>(size));
        synth.setDeferredUpdates(1);
        IPtr<IPlugView> view = attach();
        ASSERT_TRUE(view);
        auto* editorView = dynamic_cast<TavorSorrelEditorView*>(view.get());
        TavorSorrelEdit& editor = *editorView->getEditor();
        ASSERT_EQ(editor.getSizeIndex(), size);
        XResizeWindow(display, parent, static_cast<unsigned>(editor.getWidth()),
                      static_cast<unsigned>(editor.getHeight()));
        XSync(display, False);
        const int32_t ticks = loop.timerTicks();
        for (int i = 0; i < 30 && loop.timerTicks() < ticks + 4; ++i) pump(100ms);
        CControl* knob = findTaggedControl(*editorView->getFrame(), kLine1Detune);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        const Window window = editorView->getWindow()->getWindowId();
        const float detune = synth.getParameter(kLine1Detune);
        const float tune = synth.getParameter(kGlobalTune);
        const std::string suffix = std::to_string(size) + ".png";

        move(window, x, y, 0);
        pump(700ms);
        ASSERT_NE(editor.getPopUp(), nullptr);
        EXPECT_EQ(editor.getPopUp()->getParentView(), editorView->getFrame()) << "no hint";
        EXPECT_EQ(editor.getPopUp()->getText().rfind("OSC1 Detune", 0), 0u)
            << editor.getPopUp()->getText();
        writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                        "tuning-line1-hover-" + suffix);

        button(window, ButtonPress, x, y, 0);
        pump(100ms);
        move(window, x, y - 40, Button1Mask);
        pump(150ms);
        button(window, ButtonRelease, x, y - 40, Button1Mask);
        pump(300ms);
        EXPECT_GT(synth.getParameter(kLine1Detune), detune);
        EXPECT_EQ(synth.getParameter(kGlobalTune), tune);
        EXPECT_FLOAT_EQ(processor->synth()->getParameter(kLine1Detune),
                        synth.getParameter(kLine1Detune));
        EXPECT_EQ(processor->synth()->getParameter(kGlobalTune), tune);
        writeScreenshot(window, editor.getWidth(), editor.getHeight(),
                        "tuning-line1-dragged-" + suffix);
        detach(view);
    }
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
    usePlugIn(plugInFolder.path());
    if (HasFatalFailure()) return;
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
        pump(200ms);
    };
    const auto key = [&](KeySym sym)
    {
        press(window, sym);
        pump(200ms);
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
    const auto underNotice = [&](CPoint p)
    { return editor.getPane(Pane::RelaunchNotice)->getViewSize().pointInside(p); };

    // The musician's walks through the browser and the top band ("find a sound", "keep a sound",
    // "organise"): what the browser shows, what the processor plays, what lies in the files.
    const auto browserPane = [&] { return editor.getPane(Pane::PresetBrowser); };
    const auto browser = [&]
    { return dynamic_cast<CViewPreset*>(findTaggedControl(*browserPane(), 460)); };
    const auto clickEntry = [&](int32_t column, const std::string& text)
    {
        CViewPreset* v = browser();
        ASSERT_NE(v, nullptr);
        int32_t entry = -1;
        for (int32_t e = 0; e < v->getColumnCount(column) && entry < 0; ++e)
            if (v->getEntryText(column, e) == text) entry = e;
        ASSERT_GE(entry, 0) << "the browser lists no " << text;
        const int32_t row =
            column < CViewPreset::kPresetColumn && entry == 0 ? 0 : entry - v->getScroll(column);
        ASSERT_TRUE(row >= 0 && row < CViewPreset::kVisibleRows) << text << " is scrolled away";
        const CPoint at = v->getRowRect(column, row).getCenter();
        const CRect pane = browserPane()->getViewSize();
        click(CPoint(pane.left + at.x, pane.top + at.y));
    };
    const auto entryText = [&](int32_t entry)
    {
        CViewPreset* v = browser();
        return v != nullptr && entry >= 0 && entry < v->getColumnCount(CViewPreset::kPresetColumn)
                   ? v->getEntryText(CViewPreset::kPresetColumn, entry)
                   : std::string("(none)");
    };
    const auto selected = [&] { return entryText(browser()->getSelectedPreset()); };
    const auto highlighted = [&] { return entryText(browser()->getCurrentPreset()); };
    const auto playing = [&]
    { return std::string(processor->synth()->presetManager()->current()->name); };
    const auto fieldText = [&](CViewContainer& in, int32_t tag)
    {
        auto* field = dynamic_cast<CEditTexte*>(findTaggedControl(in, tag));
        return field != nullptr ? field->getText() : std::string("(no field)");
    };
    const auto menuText = [&](int32_t tag)
    {
        auto* menu = dynamic_cast<CChoix*>(findTaggedControl(*browserPane(), tag));
        return menu != nullptr && menu->getShownEntry() != nullptr
                   ? menu->getShownEntry()->getTitle()
                   : std::string("(none)");
    };
    // The way the picture of a preset step button points, read from the screen: +1 down, -1 up,
    // 0 when it shows no clear arrow. The arrow is the light ink on the button's darker face; a
    // triangle is widest at its base, so the half of its rows holding the most ink is the base,
    // and it points away from it.
    const auto drawnArrow = [&](int32_t tag)
    {
        CControl* b = findTaggedControl(frame, tag);
        if (b == nullptr) return 0;
        const CRect r = b->getViewSize();
        const auto w = static_cast<int>(r.getWidth()), h = static_cast<int>(r.getHeight());
        XImage* shot =
            XGetImage(display, window, static_cast<int>(r.left), static_cast<int>(r.top),
                      static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (shot == nullptr) return 0;
        const auto light = [&](int x, int y)
        {
            const unsigned long p = XGetPixel(shot, x, y);
            return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
        };
        unsigned long brightest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) brightest = std::max(brightest, light(x, y));
        std::vector<int> ink;
        for (int y = 0; y < h; ++y)
        {
            int n = 0;
            for (int x = w / 4; x < w - w / 4; ++x) n += light(x, y) * 10 >= brightest * 8 ? 1 : 0;
            if (n > 0) ink.push_back(n);
        }
        XDestroyImage(shot);
        if (ink.size() < 4) return 0;
        const size_t half = ink.size() / 2;
        int top = 0, bottom = 0;
        for (size_t i = 0; i < half; ++i) top += ink[i];
        for (size_t i = ink.size() - half; i < ink.size(); ++i) bottom += ink[i];
        if (top > bottom * 3 / 2) return +1;
        if (bottom > top * 3 / 2) return -1;
        return 0;
    };
    // The preset step button drawn pointing down (+1) or up (-1).
    const auto arrowButton = [&](int way) -> CControl*
    {
        for (int32_t tag : {215, 216})
            if (drawnArrow(tag) == way) return findTaggedControl(frame, tag);
        return nullptr;
    };
    const auto clickArrow = [&](int way)
    {
        CControl* b = arrowButton(way);
        ASSERT_NE(b, nullptr) << "no button is drawn pointing " << (way > 0 ? "down" : "up");
        click(centreInFrame(*b));
    };
    // The browser's list from the current preset on, as the arrows should walk it.
    const auto listAround = [&](int32_t from)
    {
        std::vector<std::string> names;
        CViewPreset* v = browser();
        const int32_t n = v->getColumnCount(CViewPreset::kPresetColumn);
        for (int32_t k = 0; k < n; ++k) names.push_back(entryText((from + k) % n));
        return names;
    };
    std::vector<std::string> walk;
    const auto turnDown = [&](int32_t tag)
    {
        CControl* knob = findTaggedControl(frame, tag);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        button(window, ButtonPress, x, y, 0);
        pump(100ms);
        move(window, x, y + 30, Button1Mask);
        pump(100ms);
        button(window, ButtonRelease, x, y + 30, Button1Mask);
        pump(200ms);
    };
    const auto folderFile = [&](const std::string& name)
    {
        std::string bytes;
        platform::readFile(plugInFolder / name, bytes);
        return bytes;
    };
    const auto presetFiles = [&]
    {
        std::vector<std::string> names;
        platform::listFiles(plugInFolder.path(), names);
        std::vector<std::string> presets;
        for (const std::string& n : names)
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".prt") == 0) presets.push_back(n);
        std::sort(presets.begin(), presets.end());
        return presets;
    };
    // The text a menu of the top band shows.
    const auto topMenuText = [&](int32_t tag)
    {
        auto* menu = dynamic_cast<CChoix*>(findTaggedControl(frame, tag));
        return menu != nullptr && menu->getShownEntry() != nullptr
                   ? menu->getShownEntry()->getTitle()
                   : std::string("(none)");
    };
    PickedFile picked;
    std::string groupShown;
    // The pointer moved to the window's bare corner, then left resting on the knob of `tag`.
    const auto restOn = [&](int32_t tag)
    {
        move(window, editor.getWidth() - 4, editor.getHeight() - 4, 0);
        pump(200ms);
        CControl* knob = findTaggedControl(frame, tag);
        ASSERT_NE(knob, nullptr);
        const CPoint c = centreInFrame(*knob);
        move(window, static_cast<int>(c.x), static_cast<int>(c.y), 0);
        pump(700ms);
    };
    // Every file of the folder with its bytes.
    const auto folderBytes = [&]
    {
        std::vector<std::string> names;
        platform::listFiles(plugInFolder.path(), names);
        std::sort(names.begin(), names.end());
        std::vector<std::pair<std::string, std::string>> all;
        for (const std::string& n : names) all.emplace_back(n, folderFile(n));
        return all;
    };
    std::vector<std::pair<std::string, std::string>> folderBefore;
    PresetNumber otherCopy = -1;
    int32_t listedBefore = 0;
    std::string factoryBytes;
    std::vector<std::string> filesBefore;
    std::string savedFile;
    // The user preset the walk keeps, by the name it has once renamed, and its number.
    const std::string kKept = "Night Acid For The Long Drive Home";
    const auto keptNumber = [&]
    { return savedFile.size() < 10 ? -1 : std::atoi(savedFile.substr(6, 4).c_str()); };
    // The row of the preset list showing `name`, -1 when the list does not show it.
    const auto presetRow = [&](const std::string& name)
    {
        CViewPreset* v = browser();
        for (int32_t e = 0; v != nullptr && e < v->getColumnCount(CViewPreset::kPresetColumn); ++e)
            if (v->getEntryText(CViewPreset::kPresetColumn, e) == name)
                return e - v->getScroll(CViewPreset::kPresetColumn);
        return -1;
    };
    // A click on a place of the browser's list view.
    const auto clickInBrowser = [&](const CRect& r)
    {
        const CPoint at = r.getCenter();
        const CRect pane = browserPane()->getViewSize();
        click(CPoint(pane.left + at.x, pane.top + at.y));
    };
    // Whether the favourites file keeps a mark for the preset.
    const auto favouritesHold = [&](int32_t number)
    {
        for (const auto& [name, bytes] : folderBytes())
            if (bytes.find("!TYPE_FAVORI#") != std::string::npos)
                return bytes.find("!NUM#" + std::to_string(number) + "#") != std::string::npos;
        return false;
    };
    float learnKnobValue = -1.0f;
    // The folder the file chooser answers for the browser's export.
    struct FolderChooser : platform::FileDialogProvider
    {
        std::string folder;
        int32_t run(char* path, size_t capacity, int32_t, const char*, const char*) override
        {
            std::snprintf(path, capacity, "%s", folder.c_str());
            return 1;
        }
    } exportFolder;
    exportFolder.folder = plugInFolder.path() + "/exported";
    const auto shoot = [&](const std::string& name)
    { writeScreenshot(window, editor.getWidth(), editor.getHeight(), name); };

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
        {"a click on the page tab under the notice shows that page and closes the notice",
         [&]
         {
             ASSERT_TRUE(underNotice(tab(0)));
             click(tab(0));
         },
         [&]
         {
             shoot("walk-notice-tab.png");
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             expectPage(0);
             click(tab(2));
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
        {"another GUI size, then BROWSE opens the browser, and the notice is gone with that click",
         [&]
         {
             choose(368, {"Display", "GUI size", sizes[1]});
             ASSERT_TRUE(shown(Pane::RelaunchNotice));
             shoot("walk-notice-relaunch.png");
             clickTag(frame, 461);
         },
         [&]
         {
             EXPECT_TRUE(shown(Pane::PresetBrowser));
             EXPECT_FALSE(shown(Pane::RelaunchNotice));
             // Closed, the browser leaves the page tabs free.
             clickTag(*editor.getPane(Pane::PresetBrowser), 327);
             ASSERT_TRUE(underNotice(tab(1)));
             click(tab(1));
             expectPage(1);
             click(tab(2));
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
        {"find a sound: with TYPE Lead chosen, the clicked preset plays and is the one the "
         "browser highlights and the info panel names",
         [&]
         {
             clickTag(frame, 461);
             clickEntry(1, "Lead");
             clickEntry(CViewPreset::kPresetColumn, "Soft Whistle");
         },
         [&]
         {
             shoot("walk-find-filtered-click.png");
             EXPECT_EQ(playing(), "Soft Whistle");
             EXPECT_EQ(selected(), "Soft Whistle");
             EXPECT_EQ(highlighted(), "Soft Whistle");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Soft Whistle");
             EXPECT_EQ(menuText(365), " Lead");
         }},
        {"the preset step buttons are drawn as arrows: down for preset down (216, the left "
         "one), up for preset up (215)",
         [&] { move(window, editor.getWidth() - 4, editor.getHeight() - 4, 0); },
         [&]
         {
             shoot("walk-find-arrows.png");
             CControl* down = arrowButton(+1);
             CControl* up = arrowButton(-1);
             ASSERT_NE(down, nullptr);
             ASSERT_NE(up, nullptr);
             EXPECT_EQ(down->getTag(), 216);
             EXPECT_EQ(up->getTag(), 215);
             EXPECT_LT(down->getViewSize().left, up->getViewSize().left);
         }},
        {"the arrow drawn pointing down steps to the next preset, down the list the browser shows",
         [&]
         {
             // The factory basses: the browser shows the sub-group the arrows walk.
             clickEntry(0, "Factory");
             clickEntry(1, "Bass");
             clickEntry(CViewPreset::kPresetColumn, "Acid Line");
             walk = listAround(browser()->getCurrentPreset());
             clickArrow(+1);
         },
         [&]
         {
             shoot("walk-find-arrow-down.png");
             ASSERT_GE(walk.size(), 3u);
             EXPECT_EQ(playing(), walk[1]);
             EXPECT_EQ(highlighted(), walk[1]);
             clickArrow(+1);
             EXPECT_EQ(playing(), walk[2]);
             EXPECT_EQ(highlighted(), walk[2]);
         }},
        {"the arrow drawn pointing up steps back up the list, from the first round to the last",
         [&] { clickArrow(-1); },
         [&]
         {
             EXPECT_EQ(playing(), walk[1]);
             clickArrow(-1);
             clickArrow(-1);
             EXPECT_EQ(playing(), walk.back());
             EXPECT_EQ(highlighted(), walk.back());
         }},
        {"with the browser closed, the Down key steps down the list and the Up key up",
         [&]
         {
             clickTag(*browserPane(), 327);
             key(XK_Down);
         },
         [&]
         {
             EXPECT_EQ(playing(), walk[0]);
             key(XK_Down);
             EXPECT_EQ(playing(), walk[1]);
             key(XK_Up);
             EXPECT_EQ(playing(), walk[0]);
             clickTag(frame, 461);
             EXPECT_TRUE(shown(Pane::PresetBrowser));
         }},
        {"keep a sound: a factory preset turned down and SAVE offer COPY TO USER",
         [&]
         {
             clickEntry(CViewPreset::kPresetColumn, "Acid Line");
             factoryBytes = folderFile("preset0002.prt");
             filesBefore = presetFiles();
             turnDown(107);
             clickTag(frame, 318);
         },
         [&]
         {
             shoot("walk-keep-save-mode.png");
             EXPECT_EQ(controller->synth()->getParameter(319), 1.0f);
             EXPECT_FALSE(factoryBytes.empty());
             EXPECT_LT(processor->synth()->getParameter(107), 1.0f);
         }},
        {"Ctrl+A and typing replace the name",
         [&]
         {
             clickTag(*browserPane(), 361);
             press(window, XK_a, ControlMask);
             shoot("walk-text-selected.png");
             type(window, "Night Acid");
             key(XK_Return);
         },
         [&]
         {
             shoot("walk-text-ctrl-a.png");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Night Acid");
         }},
        {"COPY TO USER keeps the tweaked sound as a new user preset and the factory one as it was",
         [&]
         {
             // Where SAVE stands for a user preset (REVERT, of the same tag, stays at its left).
             CControl* copy = nullptr;
             for (int32_t i = 0; i < browserPane()->getNbViews(); ++i)
                 if (auto* c = dynamic_cast<CControl*>(browserPane()->getView(i));
                     c != nullptr && c->getTag() == 325 &&
                     (copy == nullptr || c->getViewSize().left > copy->getViewSize().left))
                     copy = c;
             ASSERT_NE(copy, nullptr);
             click(centreInFrame(*copy));
         },
         [&]
         {
             shoot("walk-keep-copied.png");
             const std::vector<std::string> after = presetFiles();
             std::vector<std::string> added;
             std::set_difference(after.begin(), after.end(), filesBefore.begin(), filesBefore.end(),
                                 std::back_inserter(added));
             std::string listing;
             for (const std::string& n : after) listing += n + " ";
             std::printf("presets in the install folder: %s\n", listing.c_str());
             EXPECT_EQ(added.size(), 1u) << listing;
             if (added.empty()) return;
             savedFile = added[0];
             EXPECT_GE(savedFile, std::string("preset1000.prt"));
             EXPECT_EQ(folderFile("preset0002.prt"), factoryBytes);
             EXPECT_NE(folderFile(savedFile), factoryBytes);
             // The turned-down level is what the new file holds.
             const auto volume = [&](const std::string& name)
             {
                 const std::string bytes = folderFile(name);
                 const size_t at = bytes.find("!VOLUME_GENERAL#");
                 return at == std::string::npos ? std::string()
                                                : bytes.substr(at, bytes.find('\n', at) - at);
             };
             std::printf("%s: %s\n%s: %s\n", "preset0002.prt", volume("preset0002.prt").c_str(),
                         savedFile.c_str(), volume(savedFile).c_str());
             EXPECT_NE(volume(savedFile), volume("preset0002.prt"));
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find("Night Acid"), std::string::npos) << info;
             EXPECT_EQ(playing(), "Night Acid");
         }},
        {"organise: with BANK User chosen, the clicked user preset is the selected one and "
         "takes a new style",
         [&]
         {
             clickTag(*browserPane(), 320);
             clickEntry(0, "All");
             clickEntry(1, "All");
             clickEntry(0, "User");
             clickEntry(CViewPreset::kPresetColumn, "Night Acid");
             choose(364, {" Funk"});
             clickTag(*browserPane(), 324);
         },
         [&]
         {
             shoot("walk-organise-tagged.png");
             EXPECT_EQ(selected(), "Night Acid");
             EXPECT_EQ(fieldText(*browserPane(), 361), "Night Acid");
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find("Funk"), std::string::npos) << info;
         }},
        {"organise: a rename from the list keeps what the name rule takes of what is typed, "
         "and a long name ends with an ellipsis where it does not fit",
         [&]
         {
             CViewPreset* v = browser();
             ASSERT_NE(v, nullptr);
             const CRect pane = browserPane()->getViewSize();
             const CPoint row = v->getRowRect(CViewPreset::kPresetColumn, 0).getCenter();
             EditorViewUnderX::click(window, CPoint(pane.left + row.x, pane.top + row.y), 0,
                                     Button3);
             ASSERT_TRUE(v->isMenuShown());
             const CPoint rename = v->getMenuEntryRect(1).getCenter();
             click(CPoint(pane.left + rename.x, pane.top + rename.y));
             ASSERT_TRUE(v->isRenameFieldShown());
             press(window, XK_a, ControlMask);
             type(window, "Night Acid, For The Long Drive Home");
             key(XK_Return);
         },
         [&]
         {
             shoot("walk-organise-renamed.png");
             const std::string longName = "Night Acid For The Long Drive Home";
             const std::string info = folderFile(savedFile.substr(0, 10) + ".inf");
             EXPECT_NE(info.find(longName), std::string::npos) << info;
             EXPECT_EQ(entryText(0), longName);
         }},
        {"organise: the naming bar asks for a new bank with an empty field each time",
         [&]
         {
             choose(362, {" New Bank .."});
             type(window, "My Bank");
             key(XK_Return);
             // The menu's last entry now shows the answer; it asks again.
             choose(362, {" My Bank"});
         },
         [&]
         {
             shoot("walk-naming-bar.png");
             EXPECT_TRUE(shown(Pane::NamingBar));
             EXPECT_EQ(fieldText(*editor.getPane(Pane::NamingBar), 354), "");
             clickTag(*editor.getPane(Pane::NamingBar), 376);
             EXPECT_FALSE(shown(Pane::NamingBar));
         }},
        {"organise: Import Bank with a file that holds no preset says so, and the GROUP field "
         "still names the selected group",
         [&]
         {
             groupShown = topMenuText(pid::kGroupTag);
             picked.answer = plugInFolder / "notes.txt";
             ASSERT_TRUE(platform::writeFileAtomically(picked.answer, "not a preset\n"));
             editor.setFileDialogProvider(&picked);
             choose(pid::kGroupTag, {"Import Bank"});
             editor.setFileDialogProvider(nullptr);
         },
         [&]
         {
             shoot("walk-organise-import-refused.png");
             EXPECT_STREQ(editor.getNotice(), "That file could not be imported as a preset.");
             EXPECT_NE(groupShown, "(none)");
             EXPECT_EQ(topMenuText(pid::kGroupTag), groupShown);
         }},
        {"recover: a user preset whose data file was damaged, clicked in the browser: a notice "
         "says so, and the sound and its name stay",
         [&]
         {
             ASSERT_FALSE(savedFile.empty());
             ASSERT_TRUE(platform::writeFileAtomically(plugInFolder / savedFile,
                                                       std::string(3000, '\x01')));
             groupShown = playing();
             clickEntry(CViewPreset::kPresetColumn, "Night Acid For The Long Drive Home");
         },
         [&]
         {
             shoot("walk-recover-damaged-preset.png");
             EXPECT_STREQ(editor.getNotice(),
                          "That preset could not be read: the sound stays as it was.");
             EXPECT_EQ(playing(), groupShown);
             EXPECT_LT(processor->synth()->getParameter(107), 1.0f); // still turned down
             EXPECT_EQ(processor->synth()->getParameter(107),
                       controller->synth()->getParameter(107));
         }},
        {"recover: with the disk full, SAVE over the user preset says it could not be saved, and "
         "not one file of the folder changes",
         [&]
         {
             folderBefore = folderBytes();
             clickTag(frame, 318);
             FullDisk full;
             ASSERT_TRUE(full.taken());
             clickTag(*browserPane(), 324);
         },
         [&]
         {
             shoot("walk-recover-full-disk.png");
             EXPECT_STREQ(editor.getNotice(), "The preset could not be saved.");
             EXPECT_EQ(folderBytes(), folderBefore);
         }},
        {"organise: the star by the user preset makes it a favourite, and the favourites toggle "
         "lists it alone",
         [&]
         {
             clickTag(*browserPane(), 320); // BROWSE: out of save mode
             clickInBrowser(browser()->getFavouriteIconRect(presetRow(kKept)));
             clickInBrowser(browser()->getToggleRect(12));
         },
         [&]
         {
             shoot("walk-organise-favourite.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().at(keptNumber()).mark, 1);
             EXPECT_TRUE(favouritesHold(keptNumber()));
             ASSERT_EQ(browser()->getColumnCount(CViewPreset::kPresetColumn), 1);
             EXPECT_EQ(entryText(0), kKept);
         }},
        {"organise: the eye hides it, and with hidden presets left out the list no longer shows it",
         [&]
         {
             clickInBrowser(browser()->getToggleRect(12));
             clickInBrowser(browser()->getHiddenIconRect(presetRow(kKept)));
             clickInBrowser(browser()->getToggleRect(13));
         },
         [&]
         {
             shoot("walk-organise-hidden.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().at(keptNumber()).mark, -1);
             EXPECT_TRUE(favouritesHold(keptNumber()));
             EXPECT_EQ(presetRow(kKept), -1);
             EXPECT_GT(browser()->getColumnCount(CViewPreset::kPresetColumn), 1);
         }},
        {"organise: a preset another instance keeps shows in the open browser within a second",
         [&]
         {
             listedBefore = browser()->getColumnCount(CViewPreset::kPresetColumn);
             otherCopy = processor->synth()->copyPresetToUser(1, 2);
             ASSERT_GT(otherCopy, 1000);
             pump(1500ms);
         },
         [&]
         {
             shoot("walk-organise-kept-elsewhere.png");
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().count(otherCopy), 1u);
             // Every filter at "All": one row more.
             EXPECT_EQ(browser()->getColumnCount(CViewPreset::kPresetColumn), listedBefore + 1);
         }},
        {"organise: Delete Preset from the PRESET menu, confirmed, removes its files and its row "
         "and touches no other file",
         [&]
         {
             clickInBrowser(browser()->getToggleRect(13));
             ASSERT_GE(presetRow(kKept), 0);
             folderBefore = folderBytes();
             choose(pid::kIndexTag, {"Delete Preset"});
             ASSERT_TRUE(shown(Pane::DeletePresetDialog));
             clickTag(*editor.getPane(Pane::DeletePresetDialog), 376);
         },
         [&]
         {
             shoot("walk-organise-deleted.png");
             EXPECT_FALSE(shown(Pane::DeletePresetDialog));
             EXPECT_EQ(controller->synth()->presetManager()->catalogue().count(keptNumber()), 0u);
             EXPECT_EQ(presetRow(kKept), -1);
             EXPECT_FALSE(platform::fileExists(plugInFolder / savedFile));
             // Every other preset file as it was (its information file now says the slot is free).
             for (const auto& [name, bytes] : folderBefore)
             {
                 const bool preset = name.find(".prt") != std::string::npos ||
                                     name.find(".inf") != std::string::npos;
                 if (!preset || name.compare(0, 10, savedFile, 0, 10) == 0) continue;
                 EXPECT_EQ(folderFile(name), bytes) << name;
             }
         }},
        {"a notice of the browser's export lies over the top bar; the next click reaches the bar "
         "and takes the notice away",
         [&]
         {
             platform::makeDirectories(exportFolder.folder);
             editor.setFileDialogProvider(&exportFolder);
             CViewPreset* v = browser();
             ASSERT_NE(v, nullptr);
             const CRect pane = browserPane()->getViewSize();
             const auto at = [&](const CRect& r)
             { return CPoint(pane.left + r.getCenter().x, pane.top + r.getCenter().y); };
             EditorViewUnderX::click(window, at(v->getRowRect(CViewPreset::kPresetColumn, 0)), 0,
                                     Button3);
             ASSERT_TRUE(v->isMenuShown());
             click(at(v->getMenuEntryRect(v->isMenuExportOnly() ? 0 : 2)));
             ASSERT_TRUE(v->isExportConfirmShown());
             // One preset chosen on the list: the question says that this one is exported.
             shoot("walk-organise-export-question.png");
             EXPECT_EQ(v->getConfirmationLines().second, "This preset will be exported !");
             click(at(v->getYesRect()));
             editor.setFileDialogProvider(nullptr);
             shoot("walk-notice-export.png");
             ASSERT_NE(std::string(editor.getNotice()).find("exported"), std::string::npos)
                 << editor.getNotice();
             clickTag(frame, 368);
         },
         [&]
         {
             shoot("walk-notice-export-menu.png");
             EXPECT_NE(openPopup(), nullptr) << "the settings menu did not open";
             EXPECT_STREQ(editor.getNotice(), "");
             key(XK_Escape);
             const float octave = controller->synth()->getParameter(pid::kOctave);
             clickTag(frame, octave < 2.0f ? 328 : 329);
             EXPECT_NE(controller->synth()->getParameter(pid::kOctave), octave);
             clickTag(frame, octave < 2.0f ? 329 : 328);
         }},
        {"a value pop-up shows the name, the display text, a blank and the unit",
         [&]
         {
             clickTag(*browserPane(), 327);
             CControl* knob = findTaggedControl(frame, pid::kChorusSpeed);
             ASSERT_NE(knob, nullptr);
             const CPoint c = centreInFrame(*knob);
             move(window, static_cast<int>(c.x), static_cast<int>(c.y), 0);
             pump(700ms);
         },
         [&]
         {
             shoot("walk-value-popup.png");
             ASSERT_NE(editor.getPopUp(), nullptr);
             CTavorSorrel& synth = *controller->synth();
             std::string expected;
             if (synth.getParameter(301) > 0.5f)
                 expected = std::string(ParamTable::name(pid::kChorusSpeed)) + " : ";
             char display[256] = {};
             synth.getCurrentValueText(pid::kChorusSpeed, display, sizeof display);
             ASSERT_GT(std::strlen(display), 1u);
             const std::string unit = synth.getParameterUnit(pid::kChorusSpeed);
             EXPECT_FALSE(unit.empty()) << "the speed is shown in Hz or Bpm";
             expected += std::string(display) + " " + unit;
             EXPECT_EQ(editor.getPopUp()->getText(), expected);
         }},
        {"a Control+Alt click on a knob opens the MIDI panel with the knob's parameter chosen, "
         "and the knob keeps its value",
         [&]
         {
             turnDown(107);
             CControl* knob = findTaggedControl(frame, 107);
             ASSERT_NE(knob, nullptr);
             learnKnobValue = knob->getValue();
             ASSERT_NE(learnKnobValue, controller->synth()->getParameterDefault(107))
                 << "a reset would not show";
             relay.messages.clear();
             EditorViewUnderX::click(window, centreInFrame(*knob), ControlMask | Mod1Mask);
             pump(200ms);
         },
         [&]
         {
             shoot("walk-learn-click.png");
             EXPECT_TRUE(shown(Pane::MidiPanel));
             EXPECT_EQ(controller->synth()->midiLearnTarget(), 107);
             auto* menu =
                 dynamic_cast<CChoix*>(findTaggedControl(*editor.getPane(Pane::MidiPanel), 391));
             ASSERT_NE(menu, nullptr);
             ASSERT_NE(menu->getShownEntry(), nullptr);
             EXPECT_EQ(menu->getShownEntry()->getTitle(), ParamTable::name(107));
             EXPECT_EQ(findTaggedControl(frame, 107)->getValue(), learnKnobValue);
             EXPECT_EQ(controller->synth()->getParameter(107), learnKnobValue);
             EXPECT_FLOAT_EQ(processor->synth()->getParameter(107), learnKnobValue);
             EXPECT_EQ(relay.last("UpdateParameter"), nullptr) << "the click sent an edit";
         }},
        {"with \"PopUp On\" turned off in the Display menu, resting on a knob shows no pop-up",
         [&]
         {
             clickTag(*editor.getPane(Pane::MidiPanel), 372);
             choose(368, {"Display", "PopUp On"});
             restOn(107);
         },
         [&]
         {
             EXPECT_EQ(controller->synth()->getParameter(299), 0.0f);
             EXPECT_NE(editor.getPopUp()->getParentView(), &frame) << "a pop-up shows";
         }},
        {"turned on again, the pop-up shows",
         [&]
         {
             choose(368, {"Display", "PopUp On"});
             restOn(107);
         },
         [&]
         {
             EXPECT_EQ(controller->synth()->getParameter(299), 1.0f);
             EXPECT_EQ(editor.getPopUp()->getParentView(), &frame) << "no pop-up shows";
         }},
        {"a GUI size chosen in the Display menu is the size of the next editor the host opens",
         [&] {
             choose(368, {"Display", "GUI size", sizes[1]});
         },
         [&]
         {
             IPtr<IPlugView> next = owned(controller->createView("editor"));
             auto* nextView = dynamic_cast<TavorSorrelEditorView*>(next.get());
             ASSERT_NE(nextView, nullptr);
             EXPECT_STREQ(TavorSorrelEdit::sizeOf(nextView->getEditor()->getSizeIndex()).menuText,
                          sizes[1]);
             ViewRect size;
             next->getSize(&size);
             EXPECT_EQ(size.getWidth(), nextView->getEditor()->getWidth());
             EXPECT_NE(size.getWidth(), editor.getWidth());
         }},
        {"the preset-folder error, once shown, stays through a click on the page tab beneath it, "
         "which still shows its page, and through Escape",
         [&]
         {
             key(XK_Escape); // the relaunch notice of the size change goes
             ASSERT_FALSE(shown(Pane::RelaunchNotice));
             if (shown(Pane::ClosedGrille))
                 click(editor.getPane(Pane::ClosedGrille)->getViewSize().getCenter());
             click(tab(1));
             expectPage(1);
             // As the plug-in side shows it when a save finds the folder unusable.
             editor.showPresetFolderError();
             pump(200ms);
             ASSERT_TRUE(shown(Pane::FolderError));
             ASSERT_TRUE(editor.getPane(Pane::FolderError)->getViewSize().pointInside(tab(0)));
             click(tab(0));
         },
         [&]
         {
             shoot("walk-folder-error-click.png");
             EXPECT_TRUE(shown(Pane::FolderError));
             expectPage(0);
             key(XK_Escape);
             click(tab(2));
             EXPECT_TRUE(shown(Pane::FolderError));
             expectPage(2);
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
