// X11Window: shows a frame in an X11 window created as a child of a host's window (the host
// hands over its window id, as in X11 embedding), and feeds the frame the window's input.
//
// The window has its own connection to the display and runs no thread: the host's run loop
// watches getFileDescriptor() and calls processEvents() when it is readable, and calls idle()
// every kIdleIntervalMs. Both handle the pending events, then redraw what the frame invalidated
// plus what the server asked to expose, from the frame's image through a cairo Xlib surface.
//
// Input: presses, releases and moves with buttons and modifiers (double clicks synthesised),
// wheel notches on both axes, keys as the toolkit's key records, enter and leave. Losing the
// keyboard focus takes the focus view from the frame and gaining it back restores it, so a text
// field ends its edit when the user goes elsewhere. A press takes the keyboard focus to the
// window, which embedded windows do not get otherwise.
//
// A parent that does not exist gives no window (X errors during the set-up are caught); a parent
// destroyed by the host before the window is closed is noticed and not touched again.
//
// Drawing: on the usual true-colour visuals (24 or 32 bits, 8 bits a channel) the window sends
// the changed part of the frame's own image to the server as it is, so showing the editor takes no
// memory beyond that image. Only on other visuals does cairo convert it; cairo's Xlib backend then
// keeps a shared-memory pool of its own (eight times the largest upload, whose pages stay resident
// once touched), which is why it is not the usual path.
#pragma once

#include <functional>
#include <memory>

#include "gui/toolkit/CFrame.h"
#include "gui/toolkit/x11/X11InputTranslator.h"

typedef struct _XDisplay Display;
union _XEvent;
typedef struct _cairo_surface cairo_surface_t;

class X11Window
{
public:
    static constexpr int kIdleIntervalMs = 50;

    // Opens the frame in a new window inside parentWindow, on displayName (nullptr: $DISPLAY).
    // Answers none when the display cannot be opened or the parent does not exist. The window
    // holds a reference to the frame.
    static std::unique_ptr<X11Window> open(CFrame* frame, unsigned long parentWindow,
                                           const char* displayName = nullptr);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    unsigned long getWindowId() const { return window_; }
    // The X connection's file descriptor, for the host's run loop to watch.
    int getFileDescriptor() const;
    CFrame* getFrame() const { return frame_.get(); }

    // Handles every pending event, then redraws what changed.
    void processEvents();
    // The timer tick: the idle callback first (it may change the views), then as processEvents.
    void idle();
    void setIdleCallback(std::function<void()> callback) { idleCallback_ = std::move(callback); }
    // Keys no view took (the frame answered -1), for the editor's own key bindings: the window
    // has the keyboard, so the host does not see them.
    using KeyCallback = std::function<void(const VstKeyCode& key, bool down)>;
    void setUnhandledKeyCallback(KeyCallback callback) { unhandledKey_ = std::move(callback); }

    // Whether the window sends the frame's image to the server as it is (see above).
    bool sendsFrameImageDirectly() const { return gc_ != nullptr; }

private:
    X11Window(CFrame* frame, Display* display, unsigned long window);
    void handle(_XEvent& event);
    void redraw();
    // Sends the rectangle of the frame's image to the window; false when the image cannot be sent
    // as it is.
    bool putFrameImage(const CRect& area);

    SharedPointer<CFrame> frame_;
    Display* display_;
    unsigned long window_;
    cairo_surface_t* windowSurface_ = nullptr; // only where the image cannot be sent as it is
    struct _XGC* gc_ = nullptr;                // only where it can
    int depth_ = 0;
    X11InputTranslator translator_;
    CRect exposed_;
    SharedPointer<CView> focusBeforeLeaving_;
    std::function<void()> idleCallback_;
    KeyCallback unhandledKey_;
    bool destroyed_ = false;
};
