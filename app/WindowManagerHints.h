#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vey::app
{

/** Tells the window manager a desktop window's size limits (its constrainer's), and keeps telling
    it: the framework's X11 window writes WM_NORMAL_HINTS over with only its position and size
    whenever it moves or resizes the window itself, which leaves any window manager free to make
    it smaller than its minimum. This watches the property on a connection of its own and puts the
    limits back each time they are gone. For the window's first desktop peer. */
class WindowManagerHints final
{
public:
    explicit WindowManagerHints (juce::ResizableWindow& windowToHold);
    ~WindowManagerHints();

private:
    void tell();
    void readEvents();

    struct Connection;
    juce::ResizableWindow& window;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerHints)
};

} // namespace vey::app
