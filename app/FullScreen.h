#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** Full screen as the desktop gives it (F11), for a window with the system's title bar.

    The framework's own full screen only asks the window manager to maximise such a window: its
    title bar and the desktop's panels stay. This asks for the window manager's full-screen state
    instead (_NET_WM_STATE_FULLSCREEN), and with no window manager to ask, sets the window over
    the whole of its display itself; leaving gives back the bounds it had before. */
class FullScreen final
{
public:
    explicit FullScreen (juce::Component& topLevelWindow);

    bool isOn() const noexcept { return on; }
    void setOn (bool shouldBeOn);

private:
    bool askWindowManager (bool shouldBeOn);

    juce::Component& window;
    juce::Rectangle<int> boundsBefore;
    bool on = false;
};

} // namespace vey::app
