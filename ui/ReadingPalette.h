#pragma once

#include "ui/Theme.h"
#include "view/ReadingModel.h"

namespace vey::ui
{

/** The colours a reading is shown in: one per band for the needle, the note's, and the quieter
    text's. The plug-in's window keeps the theme's own; the app's display takes colours that stay
    apart under colour blindness. */
struct ReadingPalette
{
    juce::Colour inTune;    // the note and the needle within the in-tune band
    juce::Colour near;      // the needle within the near band
    juce::Colour far;       // the needle beyond it
    juce::Colour note;      // the note out of tune, and the idle placeholder
    juce::Colour secondary; // the readout, the scale's labels and the state line
    juce::Colour centre;    // the mark of the held note's centre on the meter (the app's alone)
    juce::Colour held;      // the last note and its needle, dimmed, held through a gap (the app's alone)

    /** The needle's colour for a band. */
    juce::Colour needleFor (view::Band band) const;

    /** The note's colour: in tune, or not (no pitch is not). */
    juce::Colour noteFor (const view::ReadingModel& reading) const;

    /** The plug-in's: teal, amber and red on the obsidian theme (its window shows no centre and
        holds nothing). */
    static ReadingPalette plugin (const Theme& theme);

    /** The app's: azure, amber and brick red, and a dusky violet for a held note, which stay
        apart from each other and from the note's text under protanopia, deuteranopia and
        tritanopia (checked by simulation in the tests); the bands read as text on the
        background at WCAG's 4.5:1, the held note (large text and the needle only) at 3:1. The
        centre's mark in yellow. */
    static ReadingPalette stage (const Theme& theme);
};

} // namespace vey::ui
