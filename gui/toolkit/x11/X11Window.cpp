/*
 * Shows a frame in a child X window on a private display connection, turning the window's X events
 * into frame calls and copying the frame's image onto the window. open checks the parent and
 * creates and maps the child inside an error trap; the constructor then picks one drawing path, a
 * GC with XPutImage when the visual matches cairo's ARGB32 layout, otherwise a cairo Xlib surface.
 * processEvents drains the queue through handle, which gathers exposed areas and updates focus and
 * destroyed state, and then redraw paints exposed areas plus what the frame drew. The destructor
 * releases cairo's device and the GC before closing the display.
 */
#include "gui/toolkit/x11/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Xlib reports errors through one process-wide handler whose default ends the process. The
// window's requests may fail for reasons it does not control (a parent id that is wrong, or a
// parent the host destroyed before closing the editor), so while the window works on its own
// connection, errors are caught and the host's handler is put back afterwards. Errors of the
// connection are read only inside such a span, since the window reads it nowhere else.
int caughtErrors = 0;

// Counts the error and returns instead of ending the process; Xlib ignores the returned value.
int catchError(Display*, XErrorEvent*)
{
    ++caughtErrors;
    return 0;
}

class ErrorTrap
{
public:
    // The handler is installed during member initialization, so it is active before any request
    // made under the trap; resetting the count keeps errors of an earlier span from failing this
    // one.
    explicit ErrorTrap(Display* d) : display_(d), previous_(XSetErrorHandler(catchError))
    {
        caughtErrors = 0;
    }
    ~ErrorTrap()
    {
        // Syncing before putting the previous handler back makes errors of requests still in
        // flight arrive while catchError is installed, not at the host's handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    // Waits for the server's answers to everything sent so far; true when none was an error.
    bool ok()
    {
        XSync(display_, False);
        return caughtErrors == 0;
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

int pixels(CCoord c)
{
    // Non-positive sizes, NaN (every comparison is false) and sizes of 32768 or more become 1,
    // because X sizes are 16-bit and a zero size is a BadValue; 800.7 truncates to 800.
    return c >= 1 && c < 32768 ? static_cast<int>(c) : 1;
}

// Whether a window of these attributes takes the frame's image as it is: true colour with 8 bits a
// channel in the places of cairo's ARGB32 pixels, stored by the server as 32 bits a pixel.
bool takesFrameImage(Display* display, const XWindowAttributes& a)
{
    const Visual* v = a.visual;
    if (v == nullptr || v->c_class != TrueColor || (a.depth != 24 && a.depth != 32) ||
        v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
        return false;
    // thirtyTwo follows the pixmap format listed for this depth; with no such format, or no list
    // at all (count stays 0), the answer is false.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirtyTwo = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == a.depth) thirtyTwo = formats[i].bits_per_pixel == 32;
    if (formats != nullptr) XFree(formats);
    return thirtyTwo;
}

// StructureNotifyMask is what brings DestroyNotify for this window, and FocusChangeMask brings
// FocusIn and FocusOut.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask | StructureNotifyMask;
} // namespace

std::unique_ptr<X11Window> X11Window::open(CFrame* frame, unsigned long parentWindow,
                                           const char* displayName)
{
    if (!frame || parentWindow == 0) return nullptr;
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    Window window = 0;
    {
        ErrorTrap trap(display);
        XWindowAttributes parentAttributes;
        // The sync inside ok() turns a BadWindow for a wrong parent into a false here, before any
        // child is created under it.
        if (XGetWindowAttributes(display, parentWindow, &parentAttributes) && trap.ok())
        {
            XSetWindowAttributes attributes{};
            attributes.event_mask = kEventMask;
            // With no background the server leaves exposed areas as they are instead of clearing
            // them before redraw paints them.
            attributes.background_pixmap = None;
            window = XCreateWindow(
                display, parentWindow, 0, 0, static_cast<unsigned>(pixels(frame->getWidth())),
                static_cast<unsigned>(pixels(frame->getHeight())), 0, CopyFromParent, InputOutput,
                CopyFromParent, CWEventMask | CWBackPixmap, &attributes);
            XMapWindow(display, window);
            // XCreateWindow hands back an id even when the request later fails, so only this sync
            // shows whether the window exists.
            if (!trap.ok()) window = 0;
        }
    }
    if (window == 0)
    {
        // No window object owns the connection yet, so it is closed here.
        XCloseDisplay(display);
        return nullptr;
    }
    // This trap lives until the function returns, so errors of the constructor's requests are
    // caught, then synced, before the host's handler is restored.
    ErrorTrap trap(display);
    return std::unique_ptr<X11Window>(new X11Window(frame, display, window));
}

X11Window::X11Window(CFrame* frame, Display* display, unsigned long window)
    : frame_(frame), display_(display), window_(window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    // gc_ being non-null marks the direct path for redraw and sendsFrameImageDirectly; exactly one
    // of gc_ and windowSurface_ is set.
    if (takesFrameImage(display_, attributes))
    {
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        depth_ = attributes.depth;
    }
    else
        windowSurface_ =
            cairo_xlib_surface_create(display_, window_, attributes.visual,
                                      pixels(frame->getWidth()), pixels(frame->getHeight()));
    // Marks the whole frame dirty so the first redraw paints everything even before any Expose
    // arrives.
    frame_->setDirty(true);
}

X11Window::~X11Window()
{
    focusBeforeLeaving_.reset();
    {
        ErrorTrap trap(display_);
        if (windowSurface_ != nullptr)
        {
            // cairo keeps a device per display; it is let go here, before the display closes.
            cairo_device_t* device =
                cairo_device_reference(cairo_surface_get_device(windowSurface_));
            cairo_surface_finish(windowSurface_);
            cairo_surface_destroy(windowSurface_);
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        if (gc_ != nullptr) XFreeGC(display_, gc_);
        // After DestroyNotify the id no longer names a window, and destroying it again would only
        // raise an error.
        if (!destroyed_) XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
}

int X11Window::getFileDescriptor() const
{
    // Events Xlib has already read into its queue leave this descriptor unreadable; the idle tick
    // still drains them.
    return ConnectionNumber(display_);
}

void X11Window::idle()
{
    if (idleCallback_) idleCallback_();
    processEvents();
}

void X11Window::processEvents()
{
    ErrorTrap trap(display_);
    // Stops as soon as DestroyNotify is seen, so no further requests go to a window that is gone.
    while (!destroyed_ && XPending(display_) > 0)
    {
        XEvent event;
        XNextEvent(display_, &event);
        // Events of any other window on this connection are read and dropped.
        if (event.xany.window == window_) handle(event);
    }
    if (!destroyed_) redraw();
}

void X11Window::redraw()
{
    CRect drawn;
    frame_->update(&drawn);
    exposed_.unite(drawn);
    // Example: an Expose of (0,0,100,50) and a drawn area of (80,40,200,60) unite to (0,0,200,60),
    // which a 150-wide frame clips to (0,0,150,60).
    exposed_.bound(CRect(0, 0, frame_->getWidth(), frame_->getHeight()));
    if (exposed_.isEmpty()) return;
    if (gc_ != nullptr)
    {
        if (putFrameImage(exposed_)) XFlush(display_);
        // exposed_ is cleared whether or not the image went out.
        exposed_ = CRect();
        return;
    }
    cairo_t* cr = cairo_create(windowSurface_);
    // SOURCE replaces the window's pixels with the frame's instead of blending the frame's alpha
    // over what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame_->getSurface(), 0, 0);
    cairo_rectangle(cr, exposed_.left, exposed_.top, exposed_.getWidth(), exposed_.getHeight());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(windowSurface_);
    XFlush(display_);
    exposed_ = CRect();
}

bool X11Window::putFrameImage(const CRect& area)
{
    cairo_surface_t* image = frame_->getSurface();
    if (image == nullptr || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return false;
    // Completes cairo's pending drawing into the image before its bytes are read.
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const auto left = static_cast<int>(std::floor(area.left));
    const auto top = static_cast<int>(std::floor(area.top));
    // Fractional edges widen outward to whole pixels and are clipped to the image: (10.5, 2.2,
    // 20.1, 8) gives left 10, top 2, right 21, bottom 8.
    const int right = std::min(width, static_cast<int>(std::ceil(area.right)));
    const int bottom = std::min(height, static_cast<int>(std::ceil(area.bottom)));
    if (left < 0 || top < 0 || right <= left || bottom <= top) return false;
    // The frame's pixels as an image in the client's byte order (Xlib reorders them for the
    // server when its order differs); nothing is copied here.
    XImage picture{};
    picture.width = width;
    picture.height = height;
    picture.format = ZPixmap;
    picture.data = reinterpret_cast<char*>(cairo_image_surface_get_data(image));
    const uint32_t probe = 1;
    // The probe's first byte is 1 only on a little-endian host, matching cairo's native-endian
    // 32-bit pixels.
    picture.byte_order = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
    picture.bitmap_unit = 32;
    picture.bitmap_bit_order = picture.byte_order;
    picture.bitmap_pad = 32;
    picture.depth = depth_;
    picture.bytes_per_line = cairo_image_surface_get_stride(image);
    picture.bits_per_pixel = 32;
    picture.red_mask = 0xFF0000;
    picture.green_mask = 0xFF00;
    picture.blue_mask = 0xFF;
    // XInitImage fills in the image's function table for a stack-built XImage; 0 means its fields
    // are inconsistent.
    if (picture.data == nullptr || XInitImage(&picture) == 0) return false;
    // Source and destination use the same offsets because the window and the image share their
    // origin.
    XPutImage(display_, window_, gc_, &picture, left, top, left, top,
              static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top));
    return true;
}

void X11Window::handle(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
    {
        const XExposeEvent& e = event.xexpose;
        exposed_.unite(CRect(e.x, e.y, e.x + e.width, e.y + e.height));
        break;
    }
    case ButtonPress:
    {
        const XButtonEvent& e = event.xbutton;
        const CPoint where(e.x, e.y);
        // A wheel notch comes as a button press and goes to onWheel without taking the focus or
        // starting a click.
        if (auto wheel = X11InputTranslator::wheelFromX(e.button))
        {
            frame_->onWheel(where, wheel->axis, wheel->distance,
                            X11InputTranslator::stateFromX(e.state));
            break;
        }
        if (X11InputTranslator::buttonFromX(e.button) == 0) break;
        // Passing the event's time orders this focus request against other clients';
        // RevertToParent hands the focus back to the parent if the window becomes unviewable.
        XSetInputFocus(display_, window_, RevertToParent, e.time);
        CPoint p = where;
        frame_->onMouseDown(
            p, translator_.press(e.button, e.state, static_cast<uint32_t>(e.time), where));
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& e = event.xbutton;
        if (X11InputTranslator::buttonFromX(e.button) == 0) break;
        CPoint p(e.x, e.y);
        frame_->onMouseUp(p, X11InputTranslator::release(e.button, e.state));
        break;
    }
    case MotionNotify:
    {
        // Only the latest of a burst of moves matters.
        while (XCheckTypedWindowEvent(display_, window_, MotionNotify, &event))
        {
        }
        const XMotionEvent& e = event.xmotion;
        CPoint p(e.x, e.y);
        frame_->onMouseMoved(p, X11InputTranslator::stateFromX(e.state));
        break;
    }
    case EnterNotify:
    {
        const XCrossingEvent& e = event.xcrossing;
        CPoint p(e.x, e.y);
        // Entering is reported as a move so the frame's hover state starts at the entry point.
        frame_->onMouseMoved(p, X11InputTranslator::stateFromX(e.state));
        break;
    }
    case LeaveNotify:
        translator_.reset();
        frame_->onMouseLeftFrame(X11InputTranslator::stateFromX(event.xcrossing.state));
        break;
    case KeyPress:
    case KeyRelease:
    {
        KeySym keysym = NoSymbol;
        char text[16];
        XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        VstKeyCode key =
            X11InputTranslator::keyFromX(static_cast<uint32_t>(keysym), event.xkey.state);
        // Keys the translator gives neither a virtual code nor a character are dropped.
        if (key.virt == 0 && key.character == 0) break;
        const bool down = event.type == KeyPress;
        // sent keeps the record as translated, whatever the frame's handler does with key.
        const VstKeyCode sent = key;
        const int32_t taken = down ? frame_->onKeyDown(key) : frame_->onKeyUp(key);
        if (taken == -1 && unhandledKey_) unhandledKey_(sent, down);
        break;
    }
    case FocusOut:
    {
        const XFocusChangeEvent& e = event.xfocus;
        // Grabs, focus moving into a child and pointer-only focus are not a real loss, so the
        // focus view stays.
        if (e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyInferior ||
            e.detail == NotifyPointer)
            break;
        if (CView* v = frame_->getFocusView())
        {
            focusBeforeLeaving_.reset(v);
            frame_->setFocusView(nullptr);
        }
        break;
    }
    case FocusIn:
    {
        const XFocusChangeEvent& e = event.xfocus;
        if (e.mode == NotifyGrab || e.mode == NotifyUngrab || e.detail == NotifyPointer) break;
        // Moving empties the saved pointer, so a saved view is restored at most once.
        SharedPointer<CView> v = std::move(focusBeforeLeaving_);
        // A press may already have given the focus to another view; it stays there.
        if (v && !frame_->getFocusView() && v->getFrame() == frame_.get())
            frame_->setFocusView(v.get());
        break;
    }
    case DestroyNotify:
        // From here on processEvents stops reading and redrawing, and the destructor does not
        // destroy the window.
        destroyed_ = true;
        break;
    default:
        break;
    }
}
