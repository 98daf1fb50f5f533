// The app's tuning window, driven as a user drives it: it shows the remembered choices, hands
// on each change, and never keeps a transposition beside an instrument's strings.
#include "app/TuningPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vey::app::Tunings;

TEST (TuningPanel, ShowsTheRememberedChoicesAndHandsOnEachChangeWithoutTransposedStrings)
{
    Tunings remembered;
    remembered.temperament = vey::tuning::Temperament::werckmeister3;
    remembered.tonic = 2;
    remembered.names = vey::view::NoteNames::german;
    remembered.instrument = "guitar";
    std::vector<Tunings> handedOn;
    vey::app::TuningPanel panel (remembered, [&] (const Tunings& chosen) { handedOn.push_back (chosen); });
    EXPECT_EQ (panel.getTunings(), remembered);
    EXPECT_EQ (panel.temperament.getText(), "werckmeister3");
    EXPECT_EQ (panel.tonic.getText(), "D");
    EXPECT_EQ (panel.names.getText(), "german");
    EXPECT_EQ (panel.instrument.getText(), "guitar");
    EXPECT_EQ (panel.transpose.getText(), "concert pitch");
    EXPECT_TRUE (handedOn.empty());

    // A transposition clears the strings, and the strings the transposition.
    panel.transpose.setText ("Eb", juce::sendNotificationSync);
    ASSERT_EQ (handedOn.size(), 1u);
    EXPECT_EQ (handedOn.back().transpose, "Eb");
    EXPECT_TRUE (handedOn.back().instrument.isEmpty());
    EXPECT_EQ (panel.instrument.getText(), "none");
    panel.instrument.setText ("bass5", juce::sendNotificationSync);
    ASSERT_EQ (handedOn.size(), 2u);
    EXPECT_EQ (handedOn.back().instrument, "bass5");
    EXPECT_TRUE (handedOn.back().transpose.isEmpty());

    panel.temperament.setText ("meantone", juce::sendNotificationSync);
    panel.tonic.setText ("A#", juce::sendNotificationSync);
    panel.names.setText ("solfege", juce::sendNotificationSync);
    ASSERT_EQ (handedOn.size(), 5u);
    EXPECT_EQ (handedOn.back().temperament, vey::tuning::Temperament::meantone);
    EXPECT_EQ (handedOn.back().tonic, 10);
    EXPECT_EQ (handedOn.back().names, vey::view::NoteNames::solfege);
    EXPECT_EQ (handedOn.back().instrument, "bass5") << "kept";

    // Its choices at a reference are the display model's.
    const auto choice = handedOn.back().choiceAt (442.0);
    EXPECT_EQ (choice.tuning.reference, 442.0);
    EXPECT_EQ (choice.strings.size(), 5u);
    EXPECT_EQ (choice.transpose, 0);
}
} // namespace
