// The X11 window on a real X server: a parent window stands in for the host's, the frame opens
// inside it, input arrives as events sent to the window, and the screen is read back.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <set>
#include <vector>

#include "gui/toolkit/CDrawContext.h"
#include "gui/toolkit/x11/X11Window.h"
#include "support/SharedSegments.h"
#include "support/gui/FrameHarness.h"
#include "support/x11/XInput.h"

namespace
{
// Frame background; screenshots compare pixels with it and with kRed and kGreen through near(),
// which calls colourNear with a tolerance of 3.
const CColor kBackground(20, 40, 200, 255);
const CColor kRed(220, 30, 30, 255);
const CColor kGreen(30, 200, 60, 255);

// A control that records what reaches it and takes the keyboard focus at a press.
class RecordingView : public CView
{
public:
    // The view fills its whole rectangle with colour, so one screenshot pixel shows which colour
    // the most recent redraw used.
    explicit RecordingView(const CRect& r) : CView(r) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor(colour);
        context->drawRect(getViewSize(), kDrawFilled);
        // Once painted, the view is marked clean.
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        // Each press keeps its position and button state, so tests can check the translated
        // modifiers and the double-click flag.
        downs.push_back({where, buttons});
        // Taking the focus at a press lets keys reach onKeyDown in the click test, and it is the
        // focus that the focus-out and focus-in steps later drop and restore.
        getFrame()->setFocusView(this);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        ups.push_back({where, buttons});
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState&) override
    {
        wheels.push_back({axis, distance});
        return true;
    }
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        ++entered;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        ++exited;
        return kMouseEventHandled;
    }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        keys.push_back(key);
        // Returning 1 reports the key as handled; keys go to the unhandled-key callback only once
        // no view has the focus.
        return 1;
    }
    struct Press
    {
        CPoint where;
        CButtonState buttons;
    };
    std::vector<Press> downs, ups;
    std::vector<std::pair<CMouseWheelAxis, float>> wheels;
    std::vector<VstKeyCode> keys;
    // Starts red; SetUp waits until the centre pixel is red before any test body runs.
    CColor colour = kRed;
    int entered = 0, exited = 0;
};

struct Screenshot
{
    int width = 0, height = 0;
    std::vector<CColor> pixels;
    // Pixels are stored row by row: in a 200-wide shot, (100, 75) is index 75*200+100 = 15100.
    // There is no bounds check, and a shot of an unviewable window has no pixels.
    CColor at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Shifts the pixel and the mask down to the mask's lowest set bit, then scales the channel to
// 0..255. With mask 0xff0000 and pixel 0x12ab34 the shift is 16 and the result is 0x12*255/0xff =
// 18; with a 5-bit mask 0x1f, 31 gives 255.
int channel(unsigned long pixel, unsigned long mask)
{
    // With a zero mask the shift loop would never end, so it returns 0 first.
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

bool near(const CColor& a, const CColor& b)
{
    return colourNear(a, b, 3);
}

class X11WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no DISPLAY there is no X server, so the test is skipped rather than failed.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server ($DISPLAY is not set)";
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "cannot open the display " << std::getenv("DISPLAY");
        // The 400×300 parent, larger than the 200×150 frame, stands in for the host's window that
        // the editor opens inside.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(display, parent);
        // The parent is created and mapped on the server before the frame's window is opened
        // inside it.
        XSync(display, False);
        frame = makeOwned<CFrame>(CRect(0, 0, 200, 150));
        frame->setBackgroundColor(kBackground);
        // The view spans x 50..150 and y 40..110, so the centre (100, 75) lies inside it and (5,
        // 5) lies outside. The frame holds the view after addView, and the test keeps a raw
        // pointer to it.
        view = new RecordingView(CRect(50, 40, 150, 110));
        frame->addView(view);
        window = X11Window::open(frame.get(), parent);
        ASSERT_TRUE(window);
        // Waits for the first paint: the shot stays empty until the window is viewable, and the
        // centre turns red once the view has drawn.
        ASSERT_TRUE(pumpUntil(
            [&]
            { return screenshot().pixels.size() > 0 && near(screenshot().at(100, 75), kRed); }));
    }
    void TearDown() override
    {
        // The window is closed before the frame it shows, and both go before the parent and the
        // connection.
        window.reset();
        frame.reset();
        // display is null when SetUp skipped the test or could not open the display.
        if (display)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // Runs the window as a host's run loop would until done() or two seconds have passed.
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The two-second limit makes a wait that never finishes return false, so the callers'
        // assertions fail instead of hanging.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end)
        {
            // Waits at most kIdleIntervalMs for input on the window's descriptor, then calls
            // idle() whether or not anything arrived, so idle callbacks and redraws keep running
            // with no events.
            pollfd p{window->getFileDescriptor(), POLLIN, 0};
            poll(&p, 1, X11Window::kIdleIntervalMs);
            window->idle();
            // A round trip on the test's own connection before done() checks the result.
            XSync(display, False);
            if (done()) return true;
        }
        return false;
    }

    // With propagate False and an empty mask, XSendEvent delivers the event to the client that
    // created the destination window, which here is the frame's window.
    void send(XEvent& e, long mask = 0)
    {
        e.xany.display = display;
        e.xany.window = window->getWindowId();
        XSendEvent(display, window->getWindowId(), False, mask, &e);
        // Only sends the request; pumpUntil does the waiting.
        XFlush(display);
    }
    // The times are in milliseconds; the tests space presses so that one pair falls close enough
    // in time to count as a double click.
    void button(int type, unsigned b, int x, int y, unsigned state, Time time)
    {
        xinput::sendButton(display, window->getWindowId(), type, x, y, state, b, time);
    }
    void key(KeySym sym, unsigned state)
    {
        xinput::sendKeyEvent(display, window->getWindowId(), KeyPress, sym, state);
    }

    // Builds an Enter or Leave event at x, y in the window's coordinates, as an ordinary pointer
    // crossing.
    void crossing(int type, int x, int y)
    {
        XEvent e{};
        e.xcrossing.type = type;
        e.xcrossing.root = DefaultRootWindow(display);
        e.xcrossing.x = x;
        e.xcrossing.y = y;
        e.xcrossing.mode = NotifyNormal;
        e.xcrossing.detail = NotifyNonlinear;
        send(e);
    }
    void focus(int type)
    {
        XEvent e{};
        e.xfocus.type = type;
        e.xfocus.mode = NotifyNormal;
        e.xfocus.detail = NotifyNonlinear;
        send(e);
    }

    Screenshot screenshot()
    {
        Screenshot s;
        XWindowAttributes a;
        // Reading an unmapped window would fail on the server, so an empty shot is returned
        // instead.
        if (!XGetWindowAttributes(display, window->getWindowId(), &a) || a.map_state != IsViewable)
            return s;
        XImage* img =
            XGetImage(display, window->getWindowId(), 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!img) return s;
        s.width = img->width;
        s.height = img->height;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
            {
                const unsigned long p = XGetPixel(img, x, y);
                // The image's own channel masks decode each pixel, so any TrueColor pixel layout
                // converts the same way.
                s.pixels.push_back({static_cast<uint8_t>(channel(p, img->red_mask)),
                                    static_cast<uint8_t>(channel(p, img->green_mask)),
                                    static_cast<uint8_t>(channel(p, img->blue_mask)), 255});
            }
        XDestroyImage(img);
        return s;
    }

    Display* display = nullptr;
    Window parent = 0;
    SharedPointer<CFrame> frame;
    RecordingView* view = nullptr;
    std::unique_ptr<X11Window> window;
};
} // namespace

TEST_F(X11WindowTest, OpensInsideTheParentAtTheFrameSizeAndShowsIt)
{
    Window root = 0, windowParent = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree reports the window's parent; Xlib allocates the list of children, and it is freed
    // at once.
    XQueryTree(display, window->getWindowId(), &root, &windowParent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(windowParent, parent);

    const Screenshot s = screenshot();
    // The window takes the frame's 200×150 size, not the 400×300 size of its parent.
    ASSERT_EQ(s.width, 200);
    ASSERT_EQ(s.height, 150);
    EXPECT_TRUE(near(s.at(5, 5), kBackground));
    EXPECT_TRUE(near(s.at(199, 149), kBackground));
    // The view's right and bottom edges are exclusive: (149, 109) is red, while (150, 110) is
    // background.
    EXPECT_TRUE(near(s.at(50, 40), kRed));
    EXPECT_TRUE(near(s.at(149, 109), kRed));
    EXPECT_TRUE(near(s.at(150, 110), kBackground));
}

TEST_F(X11WindowTest, ClicksDoubleClicksWheelAndKeysReachTheControl)
{
    // The release state already includes Button1Mask, because X reports the state before the
    // event, yet the view's release is expected to report the same kLButton|kShift as the press.
    button(ButtonPress, 1, 100, 75, ShiftMask, 1000);
    button(ButtonRelease, 1, 100, 75, ShiftMask | Button1Mask, 1050);
    ASSERT_TRUE(pumpUntil([&] { return view->ups.size() == 1; }));
    ASSERT_EQ(view->downs.size(), 1u);
    EXPECT_EQ(view->downs[0].where, CPoint(100, 75));
    EXPECT_EQ(view->downs[0].buttons, CButtonState(kLButton | kShift));
    EXPECT_EQ(view->ups[0].buttons, CButtonState(kLButton | kShift));

    // A second left click 200 ms after the first, at nearly the same spot, is expected to carry
    // kDoubleClick; the right click at (60, 50) is still inside the view.
    button(ButtonPress, 1, 102, 76, 0, 1200);
    button(ButtonRelease, 1, 102, 76, Button1Mask, 1250);
    button(ButtonPress, 3, 60, 50, 0, 1300);
    button(ButtonRelease, 3, 60, 50, Button3Mask, 1350);
    ASSERT_TRUE(pumpUntil([&] { return view->ups.size() == 3; }));
    EXPECT_EQ(view->downs[1].buttons, CButtonState(kLButton | kDoubleClick));
    EXPECT_EQ(view->downs[2].buttons, CButtonState(kRButton));

    // X reports each wheel notch as a press and release of buttons 4 to 7; the expected mapping is
    // 4 → Y +1, 5 → Y −1, 6 → X −1 and 7 → X +1.
    for (unsigned b : {4u, 5u, 6u, 7u})
    {
        button(ButtonPress, b, 100, 75, 0, 2000);
        button(ButtonRelease, b, 100, 75, 0, 2000);
    }
    ASSERT_TRUE(pumpUntil([&] { return view->wheels.size() == 4; }));
    const std::vector<std::pair<CMouseWheelAxis, float>> notches = {{kMouseWheelAxisY, 1.0f},
                                                                    {kMouseWheelAxisY, -1.0f},
                                                                    {kMouseWheelAxisX, -1.0f},
                                                                    {kMouseWheelAxisX, 1.0f}};
    EXPECT_EQ(view->wheels, notches);
    // The wheel is no press.
    EXPECT_EQ(view->downs.size(), 3u);

    // The view has the focus from the earlier clicks; Shift+a must arrive as 'A' with
    // MODIFIER_SHIFT.
    key(XK_Escape, 0);
    key(XK_a, ShiftMask);
    ASSERT_TRUE(pumpUntil([&] { return view->keys.size() == 2; }));
    EXPECT_EQ(view->keys[0].virt, VKEY_ESCAPE);
    EXPECT_EQ(view->keys[1].character, 'A');
    EXPECT_EQ(view->keys[1].modifier, MODIFIER_SHIFT);

    // With no focus view the frame passes keys on: the editor gets them.
    std::vector<std::pair<VstKeyCode, bool>> unhandled;
    window->setUnhandledKeyCallback(
        [&](const VstKeyCode& k, bool down) {
            unhandled.push_back({k, down});
        });
    frame->setFocusView(nullptr);
    key(XK_Page_Up, ControlMask);
    ASSERT_TRUE(pumpUntil([&] { return unhandled.size() == 1; }));
    EXPECT_EQ(unhandled[0].first.virt, VKEY_PAGEUP);
    EXPECT_EQ(unhandled[0].first.modifier, MODIFIER_CONTROL);
    // The flag is true for a key press.
    EXPECT_TRUE(unhandled[0].second);
    EXPECT_EQ(view->keys.size(), 2u);
}

TEST_F(X11WindowTest, HoverAndKeyboardFocusFollowTheWindow)
{
    // The enter event is inside the view; the leave event at x 300 is beyond the 200-wide frame.
    crossing(EnterNotify, 100, 75);
    ASSERT_TRUE(pumpUntil([&] { return view->entered == 1; }));
    crossing(LeaveNotify, 300, 75);
    ASSERT_TRUE(pumpUntil([&] { return view->exited == 1; }));

    button(ButtonPress, 1, 100, 75, 0, 1000);
    button(ButtonRelease, 1, 100, 75, Button1Mask, 1050);
    ASSERT_TRUE(pumpUntil([&] { return frame->getFocusView() == view; }));
    // The window loses the keyboard: the focus view lets go (a text field ends its edit) ...
    focus(FocusOut);
    ASSERT_TRUE(pumpUntil([&] { return frame->getFocusView() == nullptr; }));
    // ... and takes it back when the window gets the keyboard again.
    focus(FocusIn);
    EXPECT_TRUE(pumpUntil([&] { return frame->getFocusView() == view; }));
}

TEST_F(X11WindowTest, ExposeAndIdleRedrawWhatChanged)
{
    // Something else paints over the window; the server's expose brings the frame back.
    GC gc = XCreateGC(display, window->getWindowId(), 0, nullptr);
    XSetForeground(display, gc, WhitePixel(display, DefaultScreen(display)));
    XFillRectangle(display, window->getWindowId(), gc, 0, 0, 200, 150);
    XFreeGC(display, gc);
    XSync(display, False);
    ASSERT_FALSE(near(screenshot().at(100, 75), kRed));
    // A width and height of 0 clear to the window's edges, and True makes the server send Expose
    // events, which the frame has to answer by repainting.
    XClearArea(display, window->getWindowId(), 0, 0, 0, 0, True);
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            const Screenshot s = screenshot();
            return near(s.at(100, 75), kRed) && near(s.at(5, 5), kBackground);
        }));

    // The idle callback changes a view; the tick shows it.
    int ticks = 0;
    window->setIdleCallback(
        [&]
        {
            // The colour changes only on the second tick, so the first tick runs without a change.
            if (++ticks == 2)
            {
                view->colour = kGreen;
                view->invalid();
            }
        });
    EXPECT_TRUE(pumpUntil([&] { return near(screenshot().at(100, 75), kGreen); }));
}

// A long session redraws every part of the window again and again: the window sends the frame's
// own image, so showing it keeps no pool of memory beside that image.
TEST_F(X11WindowTest, RedrawsSendTheFramesOwnImageAndKeepNoPoolBesideIt)
{
    // No shared segments may be mapped before the redraws, and none after.
    ASSERT_EQ(sharedSegmentsMapped(), 0);
    EXPECT_TRUE(window->sendsFrameImageDirectly());
    const CColor colours[] = {kGreen, kRed, kBackground};
    int ticks = 0;
    window->setIdleCallback(
        [&]
        {
            ++ticks;
            // Colours cycle with ticks%3 and areas with ticks%4; since 3 and 4 share no factor, 24
            // ticks meet every colour–area pair twice.
            view->colour = colours[ticks % 3];
            // Areas of every size: the view, a strip, a corner, the whole frame.
            const CRect areas[] = {view->getViewSize(), CRect(0, 20 + ticks % 50, 200, 90),
                                   CRect(ticks % 100, 0, 200, 150), CRect(0, 0, 200, 150)};
            view->invalid();
            frame->invalidRect(areas[ticks % 4]);
        });
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 24; }));
    // An empty callback stops the changes before the final state is checked.
    window->setIdleCallback({});
    view->colour = kGreen;
    view->invalid();
    // Green at the centre and background at the corner show that the last redraw reflects the
    // current state.
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            const Screenshot s = screenshot();
            return near(s.at(100, 75), kGreen) && near(s.at(5, 5), kBackground);
        }));
    EXPECT_EQ(sharedSegmentsMapped(), 0);
}

TEST_F(X11WindowTest, BadOrVanishedParentNeverEndsTheProcess)
{
    auto other = makeOwned<CFrame>(CRect(0, 0, 50, 50));
    // An id the server never handed out.
    EXPECT_FALSE(X11Window::open(other.get(), 0x1fffffff));
    // 0 is None, and a null frame must also be refused.
    EXPECT_FALSE(X11Window::open(other.get(), 0));
    EXPECT_FALSE(X11Window::open(nullptr, parent));

    // The host destroys its window first; the frame's window is closed afterwards, after a few
    // ticks or straight away.
    for (bool ticks : {true, false})
    {
        // The first pass uses the window from SetUp; the second pass reopens it, because the first
        // pass reset it.
        if (!window)
        {
            window = X11Window::open(frame.get(), parent);
            ASSERT_TRUE(window);
        }
        // Destroying the parent also destroys the frame's window inside it; a fresh parent is made
        // so that TearDown still has a window to destroy.
        XDestroyWindow(display, parent);
        XSync(display, False);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        view->invalid();
        // One pass runs the full two seconds of ticks on the dead window and ignores the result;
        // the other only marks the frame dirty and closes it. The test passes when the process
        // survives both.
        if (ticks)
            pumpUntil([] { return false; });
        else
            window->getFrame()->setDirty(true);
        window.reset();
        XSync(display, False);
    }
}
