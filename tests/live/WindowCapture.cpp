/*
 * Reads and drives another program's window through Xlib. find() walks the window tree for a title
 * and keeps the window's id, and the other methods act on that id, over the one connection opened
 * at construction, so find() has to succeed before they have anything to work on. Errors from a
 * window that vanishes meanwhile are swallowed by a guard object around the calls. Keys and mouse
 * actions are events sent to the window, so the real pointer and keyboard are left alone.
 */
#include "tests/live/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <utility>

namespace vey::test
{

namespace
{
/** Windows come and go while the tree is read (another program's, or a closing one's): an X
    error on one of them means "not this one", never the end of the test program. */
class IgnoreXErrors
{
public:
    // Xlib has one error handler for the whole process, not one per connection, so the one in
    // place is remembered and put back.
    explicit IgnoreXErrors (::Display* x)
        : display (x)
        , previous (XSetErrorHandler (ignore))
    {
    }
    ~IgnoreXErrors()
    {
        // Requests are buffered and their errors come back later. Waiting for the server here
        // brings in the errors of this scope while they are still ignored; after the restore they
        // would reach the previous handler, and Xlib's default one ends the process.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

private:
    static int ignore (::Display*, XErrorEvent*) { return 0; }

    ::Display* display;
    XErrorHandler previous;
};
} // namespace

// Owns the connection; x is null when no display could be opened. Inside ScreenWindow this name
// hides Xlib's own type, which is therefore written ::Display.
struct ScreenWindow::Display
{
    ::Display* x = XOpenDisplay (nullptr);
    ~Display()
    {
        if (x != nullptr)
            XCloseDisplay (x);
    }
};

ScreenWindow::ScreenWindow()
    : display (std::make_unique<Display>())
{
}
// Defined here because the unique_ptr can only delete Display where its definition is known.
ScreenWindow::~ScreenWindow() = default;

bool ScreenWindow::find (const std::string& title)
{
    auto* x = display->x;
    if (x == nullptr)
        return false;
    const IgnoreXErrors ignoreVanishedWindows (x);

    // Depth first: each child is checked, then everything below it, before the next child. It is a
    // std::function so that it can call itself.
    std::function<Window (Window)> search = [&] (Window parent) -> Window
    {
        Window root = 0, parentOut = 0, *children = nullptr;
        unsigned int count = 0;
        // Fails when the window has gone since its parent listed it. The 0 returned means "not
        // found", and the search goes on with the next sibling.
        if (XQueryTree (x, parent, &root, &parentOut, &children, &count) == 0)
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            // The framework names its windows in UTF-8, which XFetchName does not return.
            XTextProperty name {};
            XWindowAttributes attributes {};
            if (XGetWMName (x, children[i], &name) != 0 && name.value != nullptr)
            {
                const std::string text (reinterpret_cast<const char*> (name.value), name.nitems);
                // The title alone is not enough: a window that exists but is not yet shown is
                // passed over, so a caller can repeat find() until it appears.
                if (text == title && XGetWindowAttributes (x, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable)
                    found = children[i];
                XFree (name.value);
            }
            if (found == 0)
                found = search (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return found;
    };
    // A failed search stores 0, so a window found earlier is forgotten.
    window = search (DefaultRootWindow (x));
    return window != 0;
}

juce::Image ScreenWindow::capture()
{
    auto* x = display->x;
    const IgnoreXErrors ignoreAClosedWindow (x);
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (x, window, &attributes) == 0)
        return {};

    // The server refuses this when part of the window lies off the screen; the error is ignored
    // and the result is null. resize() moves the window to the corner for that reason.
    XImage* pixels = XGetImage (x, window, 0, 0, static_cast<unsigned> (attributes.width),
                                static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    for (int yy = 0; yy < attributes.height; ++yy)
        for (int xx = 0; xx < attributes.width; ++xx)
        {
            const auto pixel = XGetPixel (pixels, xx, yy); // 0xRRGGBB on a 24-bit TrueColor screen
            // Bits above the 24 colour bits are dropped and the alpha is made opaque: 0x336699
            // becomes 0xff336699.
            image.setPixelAt (xx, yy, juce::Colour (static_cast<juce::uint32> (0xff000000u | (pixel & 0xffffffu))));
        }
    XDestroyImage (pixels);
    return image;
}

std::optional<std::pair<int, int>> ScreenWindow::minimumSize()
{
    auto* x = display->x;
    if (window == 0)
        return std::nullopt;
    const IgnoreXErrors ignoreAClosedWindow (x);
    auto* hints = XAllocSizeHints();
    long supplied = 0;
    std::optional<std::pair<int, int>> size;
    // The flags tell which hints the program really set. Without PMinSize the two fields mean
    // nothing, so no size is returned.
    if (hints != nullptr && XGetWMNormalHints (x, window, hints, &supplied) != 0 && (hints->flags & PMinSize) != 0)
        size = std::pair { hints->min_width, hints->min_height };
    XFree (hints);
    return size;
}

void ScreenWindow::requestClose()
{
    auto* x = display->x;
    if (window == 0)
        return;
    const IgnoreXErrors ignoreAClosedWindow (x);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the message to the client that created the window, whatever
    // events it has selected. The program itself then decides whether to close.
    XSendEvent (x, window, False, NoEventMask, &event);
    XFlush (x);
}

void ScreenWindow::pressKey (unsigned long keysym)
{
    auto* x = display->x;
    if (window == 0)
        return;
    const IgnoreXErrors ignoreAClosedWindow (x);
    XEvent event {};
    event.xkey.display = x;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow (x);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    // The event carries a key's code, not its symbol, and the modifier state stays 0. A symbol
    // that needs Shift therefore arrives as its key's unshifted one.
    event.xkey.keycode = XKeysymToKeycode (x, keysym);
    for (const auto& [type, mask] : { std::pair { KeyPress, KeyPressMask }, std::pair { KeyRelease, KeyReleaseMask } })
    {
        event.xkey.type = type;
        XSendEvent (x, window, True, mask, &event);
    }
    XFlush (x);
}

// With equal ends drag() sends no motion, only the press and the release.
void ScreenWindow::click (int atX, int atY) { drag (atX, atY, atX, atY); }

void ScreenWindow::drag (int fromX, int fromY, int toX, int toY)
{
    auto* x = display->x;
    if (window == 0)
        return;
    const IgnoreXErrors ignoreAClosedWindow (x);
    const auto send = [&] (int type, long mask, int atX, int atY, unsigned int state)
    {
        XEvent event {};
        event.type = type;
        // A button event and a motion event share these fields' places.
        event.xbutton.display = x;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (x);
        event.xbutton.time = CurrentTime;
        event.xbutton.same_screen = True;
        event.xbutton.x = atX;
        event.xbutton.y = atY;
        event.xbutton.state = state;
        // In a motion event this place holds is_hint, so no button is written there.
        if (type != MotionNotify)
            event.xbutton.button = Button1;
        XSendEvent (x, window, True, mask, &event);
        XFlush (x);
    };
    // The state is what was held just before the event: nothing at the press, the left button for
    // the moves and the release.
    send (ButtonPress, ButtonPressMask, fromX, fromY, 0);
    // In steps of a few pixels, as a hand moves: a widget follows each.
    constexpr int kSteps = 8;
    // Multiplying before dividing makes the last step land exactly on the end. From 10 to 15, step
    // 1 gives 10, step 4 gives 12 and step 8 gives 15.
    for (int step = 1; step <= kSteps && (fromX != toX || fromY != toY); ++step)
        send (MotionNotify, ButtonMotionMask | PointerMotionMask, fromX + (toX - fromX) * step / kSteps,
              fromY + (toY - fromY) * step / kSteps, Button1Mask);
    send (ButtonRelease, ButtonReleaseMask, toX, toY, Button1Mask);
}

void ScreenWindow::resize (int width, int height)
{
    auto* x = display->x;
    if (window == 0)
        return;
    // With no window manager on the test display, the request is the new size. At the screen's
    // corner, so that the whole window stays on the screen, where it can be captured.
    const IgnoreXErrors ignoreAClosedWindow (x);
    XMoveResizeWindow (x, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XFlush (x);
}

} // namespace vey::test
