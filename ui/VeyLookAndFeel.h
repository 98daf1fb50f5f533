#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::ui
{

/** The kit's look-and-feel: the framework's components recoloured from the theme, and rotary
    sliders drawn as an arc track with an amber value arc, a soft glow, a knob and a pointer.

    The colour table is copied from the theme on construction; the rotary slider reads the theme
    afresh every time it draws.
*/
class VeyLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeyLookAndFeel();
    ~VeyLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeyLookAndFeel)
};

} // namespace vey::ui
