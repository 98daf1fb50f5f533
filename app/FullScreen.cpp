/*
 * Switches a window in and out of full screen by sending the X11 window manager a request, and
 * resizes the window itself when that request cannot be made. setOn() keeps the state and the
 * earlier bounds; askWindowManager() says which of the two ways applies.
 */
#include "app/FullScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vey::app
{

FullScreen::FullScreen (juce::Component& topLevelWindow)
    : window (topLevelWindow)
{
}

void FullScreen::setOn (bool shouldBeOn)
{
    // Asking twice for full screen must not replace the saved bounds with the full-screen ones.
    if (shouldBeOn == on)
        return;
    if (shouldBeOn)
        boundsBefore = window.getBounds();
    on = shouldBeOn;
    if (askWindowManager (shouldBeOn))
        return;

    if (shouldBeOn)
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (boundsBefore))
            window.setBounds (display->totalArea);
    }
    else
    {
        window.setBounds (boundsBefore);
    }
}

bool FullScreen::askWindowManager (bool shouldBeOn)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    // A connection of its own, opened and closed within this call.
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return false;

    // A window manager that follows the desktop's conventions names itself on the root window.
    const auto root = DefaultRootWindow (x);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (x, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property also returns Success, but with no items, so the count decides.
    const auto found =
        XGetWindowProperty (x, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &remaining, &data)
            == Success
        && items == 1;
    if (data != nullptr)
        XFree (data);

    if (found)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window =
            static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
        event.xclient.message_type = XInternAtom (x, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = shouldBeOn ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long> (XInternAtom (x, "_NET_WM_STATE_FULLSCREEN", False));
        event.xclient.data.l[3] = 1; // from an application
        // Sent to the root window with the substructure masks, the event reaches the window
        // manager, which selects for them there.
        XSendEvent (x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush (x);
    }
    XCloseDisplay (x);
    // True means a window manager was there to ask, not that it has changed the window.
    return found;
}

} // namespace vey::app
