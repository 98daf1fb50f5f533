#include "app/StageLookAndFeel.h"

#include "ui/Fonts.h"

namespace vey::app
{

namespace
{
float textFor (int controlHeight) { return static_cast<float> (controlHeight) * StageLookAndFeel::kTextOfControl; }
} // namespace

juce::Font StageLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return ui::sansFont (textFor (box.getHeight()), false);
}

juce::Font StageLookAndFeel::getLabelFont (juce::Label& label)
{
    // A slider's text box; every other label keeps the font it was given.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return ui::sansFont (textFor (label.getHeight()), false);
    return VeyLookAndFeel::getLabelFont (label);
}

juce::Font StageLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return ui::sansFont (textFor (buttonHeight), false);
}

} // namespace vey::app
