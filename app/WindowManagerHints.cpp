/*
 * Keeps a window's size limits in its WM_NORMAL_HINTS property through a separate X connection.
 * The constructor subscribes to property changes, hooks the connection into the message loop and
 * writes the limits once. From then on readEvents() picks out changes to that property and calls
 * tell(), which writes only if the limits differ.
 */
#include "app/WindowManagerHints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vey::app
{

// `window` stays 0 unless the constructor got both a connection and a peer; the destructor reads
// it to know whether a callback was registered.
struct WindowManagerHints::Connection
{
    ::Display* x = XOpenDisplay (nullptr);
    ::Window window = 0;
    ~Connection()
    {
        if (x != nullptr)
            XCloseDisplay (x);
    }
};

WindowManagerHints::WindowManagerHints (juce::ResizableWindow& windowToHold)
    : window (windowToHold)
    , connection (std::make_unique<Connection>())
{
    auto* peer = window.getPeer();
    if (connection->x == nullptr || peer == nullptr)
        return;
    connection->window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    // Comes before the first tell(), so a change made after that write is noticed. X keeps an
    // event mask per client, so the framework's own selection is untouched.
    XSelectInput (connection->x, connection->window, PropertyChangeMask);
    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (connection->x), [this] (int) { readEvents(); });
    tell();
}

WindowManagerHints::~WindowManagerHints()
{
    // The callback goes first, while the descriptor is still open; the connection closes
    // afterwards, when the members are destroyed.
    if (connection->window != 0)
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (connection->x));
}

void WindowManagerHints::tell()
{
    const auto* limits = window.getConstrainer();
    auto* peer = window.getPeer();
    auto* hints = XAllocSizeHints();
    if (limits == nullptr || peer == nullptr || hints == nullptr)
    {
        XFree (hints);
        return;
    }

    // The position and size the framework gave stay; the limits are in the screen's pixels.
    long supplied = 0;
    XGetWMNormalHints (connection->x, connection->window, hints, &supplied);
    const auto scale = peer->getPlatformScaleFactor();
    // At a scale of 1.5, a minimum of 400 is told as 600.
    const auto pixels = [scale] (int length) { return juce::roundToInt (scale * length); };
    const auto minWidth = pixels (limits->getMinimumWidth()), minHeight = pixels (limits->getMinimumHeight());
    const auto maxWidth = pixels (limits->getMaximumWidth()), maxHeight = pixels (limits->getMaximumHeight());
    const auto told = (hints->flags & PMinSize) != 0 && (hints->flags & PMaxSize) != 0 && hints->min_width == minWidth
                      && hints->min_height == minHeight && hints->max_width == maxWidth
                      && hints->max_height == maxHeight;
    if (! told) // else this would answer its own change
    {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = minWidth;
        hints->min_height = minHeight;
        hints->max_width = maxWidth;
        hints->max_height = maxHeight;
        XSetWMNormalHints (connection->x, connection->window, hints);
        // Sends the request now; otherwise it could wait in Xlib's buffer until this connection is
        // next used.
        XFlush (connection->x);
    }
    XFree (hints);
}

void WindowManagerHints::readEvents()
{
    bool hintsChanged = false;
    // Empties the queue, as events Xlib has already read would not wake the descriptor again.
    // Several changes at once lead to a single tell().
    while (XPending (connection->x) > 0)
    {
        XEvent event {};
        XNextEvent (connection->x, &event);
        hintsChanged = hintsChanged || (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS);
    }
    if (hintsChanged)
        tell();
}

} // namespace vey::app
