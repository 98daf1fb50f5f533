#pragma once

#include "ui/VeyLookAndFeel.h"

namespace vey::app
{

/** The kit's look with the app's controls' texts in proportion to the controls: the analysis
    choice, the reference's box and the buttons scale with the window, where the framework's
    would stop at 16 px. */
class StageLookAndFeel final : public ui::VeyLookAndFeel
{
public:
    static constexpr float kTextOfControl = 0.66f; // a text's height, of its control's

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
};

} // namespace vey::app
