// The VST 3 editor view on a real X server, as a host shows it: a window of the test stands in for
// the host's, the view opens inside it and runs from the host's run loop; clicks arrive as X
// events, and the screen is read back.
#include <gtest/gtest.h>

#include "formats/vst3/TavorSorrelController.h"
#include "formats/vst3/TavorSorrelEditorView.h"

#include "gui/controls/CBoutonRotatif.h"
#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/x11/X11Window.h"
#include "support/vst3/HostRunLoop.h"
#include "support/vst3/Vst3TestHost.h"
#include "synth/CTavorSorrel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using namespace vst3test;
using namespace std::chrono_literals;

namespace
{
// The first knob of a host parameter that the frame shows where a click lands on it, with its
// centre in frame coordinates.
CBoutonRotatif* findKnob(CFrame& frame, CViewContainer& container, CPoint& centre,
                         CPoint offset = {})
{
    for (int32_t i = 0; i < container.getNbViews(); ++i)
    {
        CView* v = container.getView(i);
        const CRect r = v->getViewSize();
        const CPoint c(offset.x + (r.left + r.right) / 2, offset.y + (r.top + r.bottom) / 2);
        if (auto* knob = dynamic_cast<CBoutonRotatif*>(v); knob != nullptr && knob->getTag() >= 0 &&
                                                           knob->getTag() < 163 &&
                                                           frame.findMouseView(c) == knob)
        {
            centre = c;
            return knob;
        }
        if (auto* inner = dynamic_cast<CViewContainer*>(v))
            if (CBoutonRotatif* k =
                    findKnob(frame, *inner, centre, CPoint(offset.x + r.left, offset.y + r.top)))
                return k;
    }
    return nullptr;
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
    XImage* image = XGetImage(display, parent, 0, 0, static_cast<unsigned>(size.getWidth()),
                              static_cast<unsigned>(size.getHeight()), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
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
    EXPECT_EQ(cairo_surface_write_to_png(png, (folder + "/editor-view-xvfb.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(png);
    EXPECT_EQ(image->width, size.getWidth());
    EXPECT_EQ(image->height, size.getHeight());
    XDestroyImage(image);
    EXPECT_GT(colours.size(), 50u) << "the editor looks blank";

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
    auto button = [&](int type, int x, int y, unsigned state)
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
    };
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    button(ButtonPress, x, y, 0);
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
    button(ButtonRelease, x, y - 40, Button1Mask);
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
