#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <utility>

namespace vey::test
{

/** Another program's top-level window on the X display, read the way a screenshot reads it. */
class ScreenWindow
{
public:
    ScreenWindow();
    ~ScreenWindow();

    ScreenWindow (const ScreenWindow&) = delete;
    ScreenWindow& operator= (const ScreenWindow&) = delete;

    /** Finds the mapped window of this title; false when there is none yet. */
    bool find (const std::string& title);

    /** The window's pixels as they are on the screen now. */
    juce::Image capture();

    /** The smallest size the window asks the window manager to keep it to (WM_NORMAL_HINTS), as
        width and height; nothing when it asks for none. */
    std::optional<std::pair<int, int>> minimumSize();

    /** Resizes the window, as a user drags its corner, and puts it at the screen's corner. */
    void resize (int width, int height);

    /** Presses and releases a key (an X keysym, as XK_F11) in the window, as a user does. */
    void pressKey (unsigned long keysym);

    /** Presses and releases the left mouse button at (x, y) in the window, as a user clicks. */
    void click (int x, int y);

    /** Presses the left mouse button at (fromX, fromY), moves to (toX, toY) with it held and
        releases it there, as a user drags. */
    void drag (int fromX, int fromY, int toX, int toY);

    /** Asks the window to close, as a window manager's close button does. */
    void requestClose();

private:
    struct Display;
    std::unique_ptr<Display> display;
    unsigned long window = 0;
};

} // namespace vey::test
