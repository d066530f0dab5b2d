// Driving a window on a real X server in tests, as a musician's mouse and keyboard do: button,
// motion and key events sent to the window, and what the server shows of a window written as a
// PNG for a person to look at.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdint>
#include <set>
#include <string>

namespace xinput
{
// Fills the fields a button press or release and a motion share, then sends the event. `time`
// is the server time the event carries; `mask` the events it goes to clients selecting (0: to the
// client that made the window).
template <typename PointerEvent>
void sendPointer(Display* d, Window w, XEvent& event, PointerEvent& e, int x, int y, unsigned state,
                 Time time, long mask)
{
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.x = x;
    e.y = y;
    e.state = state;
    e.time = time;
    e.same_screen = True;
    XSendEvent(d, w, False, mask, &event);
    XFlush(d);
}

inline void sendButton(Display* d, Window w, int type, int x, int y, unsigned state,
                       unsigned which = Button1, Time time = CurrentTime, long mask = 0)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.button = which;
    sendPointer(d, w, event, event.xbutton, x, y, state, time, mask);
}

inline void sendMotion(Display* d, Window w, int x, int y, unsigned state, Time time = CurrentTime,
                       long mask = 0)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    sendPointer(d, w, event, event.xmotion, x, y, state, time, mask);
}

// One key event (KeyPress or KeyRelease) sent to the window.
inline void sendKeyEvent(Display* d, Window w, int kind, KeySym sym, unsigned state = 0)
{
    XEvent e{};
    e.xkey.type = kind;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    e.xkey.state = state;
    e.xkey.same_screen = True;
    XSendEvent(d, w, False, 0, &e);
    XFlush(d);
}

// A key pressed and released in the window, as the keyboard types it there.
inline void sendKey(Display* d, Window w, KeySym sym, unsigned state = 0)
{
    for (int kind : {KeyPress, KeyRelease}) sendKeyEvent(d, w, kind, sym, state);
}

// Writes a rectangle of the window as the server shows it to path; answers the number of colours
// seen (up to 1000), 0 when the rectangle could not be read or the file not written.
inline size_t writeWindowPng(Display* d, Window w, int x, int y, int width, int height,
                             const std::string& path)
{
    XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(png));
    const int stride = cairo_image_surface_get_stride(png) / 4;
    std::set<unsigned long> colours;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const unsigned long p = XGetPixel(image, i, j) & 0xffffff;
            data[j * stride + i] = static_cast<uint32_t>(p);
            if (colours.size() < 1000) colours.insert(p);
        }
    cairo_surface_mark_dirty(png);
    const bool written = cairo_surface_write_to_png(png, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(png);
    XDestroyImage(image);
    return written ? colours.size() : 0;
}
} // namespace xinput
