// The app's tuning window, driven as a user drives it: it shows the remembered choices, hands
// on each change, and never keeps a transposition beside an instrument's strings.
#include "app/ScaleFiles.h"
#include "app/TuningPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vey::app::Tunings;

// One panel lives through the whole test, and each step starts from the choices the step before it
// left. Moving or removing a step therefore changes what later expectations see, such as the
// counts of calls and the "bass5" that is still set at the end.
TEST (TuningPanel, ShowsTheRememberedChoicesAndHandsOnEachChangeWithoutTransposedStrings)
{
    Tunings remembered;
    remembered.temperament = vey::tuning::Temperament::werckmeister3;
    remembered.tonic = 2;
    remembered.names = vey::view::NoteNames::german;
    remembered.instrument = "guitar";
    // Collects a copy of the choices at each call of the panel's callback. It is declared before
    // the panel because the callback holds a reference to it, so it must be destroyed after the
    // panel.
    std::vector<Tunings> handedOn;
    vey::app::TuningPanel panel (remembered, [&] (const Tunings& chosen) { handedOn.push_back (chosen); });
    EXPECT_EQ (panel.getTunings(), remembered);
    EXPECT_EQ (panel.temperament.getText(), "werckmeister3");
    // The tonic counts semitones up from C at 0, so 2 is D. In the same way "A#", chosen below, is
    // handed on as 10.
    EXPECT_EQ (panel.tonic.getText(), "D");
    EXPECT_EQ (panel.names.getText(), "german");
    EXPECT_EQ (panel.instrument.getText(), "guitar");
    EXPECT_EQ (panel.transpose.getText(), "concert pitch");
    // Filling the boxes from the remembered choices must not count as a change by the user. The
    // counts below rely on starting from zero.
    EXPECT_TRUE (handedOn.empty());

    // A transposition clears the strings, and the strings the transposition.
    panel.transpose.setText ("Eb", juce::sendNotificationSync);
    // Exactly one call: the cleared instrument travels in the same hand-on as the new
    // transposition and does not cause a second one. It is an ASSERT because back() on an empty
    // vector is undefined.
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
    // Two calls so far and one for each of the three boxes just changed make five.
    ASSERT_EQ (handedOn.size(), 5u);
    EXPECT_EQ (handedOn.back().temperament, vey::tuning::Temperament::meantone);
    EXPECT_EQ (handedOn.back().tonic, 10);
    EXPECT_EQ (handedOn.back().names, vey::view::NoteNames::solfege);
    EXPECT_EQ (handedOn.back().instrument, "bass5") << "kept";

    // One's own strings: handed on once they read, numbered from the highest; text that does
    // not read turns red and is not handed on.
    panel.instrument.setText (Tunings::kOwnStrings, juce::sendNotificationSync);
    EXPECT_TRUE (panel.ownStrings.isEnabled());
    EXPECT_TRUE (handedOn.back().instrument.isEmpty()) << "no strings until they are given";
    // The editor tells of a change from the message loop; here, at once.
    const auto type = [&] (const char* text)
    {
        // The text is set without a notification, so the handler runs once per text, from the
        // direct call that follows.
        panel.ownStrings.setText (text, juce::dontSendNotification);
        panel.ownStrings.onTextChange();
    };
    type ("D2,A2,D3,G3,B3,E4");
    EXPECT_EQ (handedOn.back().instrument, Tunings::kOwnStrings);
    // The names are typed from the lowest string up, and the numbers come out from the highest
    // down. With C4 at 60, E4 is 64, B3 is 59 and so on to D2, which is 38.
    EXPECT_EQ (handedOn.back().choiceAt (440.0).strings, (std::vector<int> { 64, 59, 55, 50, 45, 38 }));
    const auto dropD = handedOn.size();
    // One name that does not read, X3, refuses the whole list: the two good names before it are
    // not handed on either, and the panel goes on holding the last complete list.
    type ("D2,A2,X3");
    EXPECT_EQ (handedOn.size(), dropD) << "not handed on";
    EXPECT_EQ (panel.getTunings().ownStrings, "D2,A2,D3,G3,B3,E4") << "the last that read";
    panel.instrument.setText ("bass5", juce::sendNotificationSync);
    EXPECT_FALSE (panel.ownStrings.isEnabled());

    // A scale sets the temperament aside, and its keyboard map goes with it; the meter's look.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The test writes neither 19.scl nor 19.kbm. The panel is only expected to take the path, hand
    // it on in full and show the bare file name; reading the files is tested separately below.
    panel.chooseScale (folder.getChildFile ("19.scl"));
    EXPECT_EQ (handedOn.back().scaleFile, folder.getChildFile ("19.scl").getFullPathName());
    EXPECT_FALSE (panel.temperament.isEnabled());
    EXPECT_FALSE (panel.tonic.isEnabled());
    EXPECT_TRUE (panel.keyboard.isEnabled());
    EXPECT_EQ (panel.scale.getText(), "19.scl");
    panel.chooseKeyboardMap (folder.getChildFile ("19.kbm"));
    EXPECT_EQ (handedOn.back().keyboardFile, folder.getChildFile ("19.kbm").getFullPathName());
    EXPECT_EQ (panel.keyboard.getText(), "19.kbm");
    panel.meter.setText ("strobe", juce::sendNotificationSync);
    EXPECT_TRUE (handedOn.back().strobe);
    EXPECT_EQ (handedOn.back().keyboardFile, folder.getChildFile ("19.kbm").getFullPathName()) << "kept";
    {
        // A second panel built from the last choices handed on, to show that they are enough to
        // restore the window. Its callback is empty, as nothing is changed in it.
        vey::app::TuningPanel reopened (handedOn.back(), {});
        EXPECT_EQ (reopened.getTunings(), handedOn.back()) << "the files and the strobe shown again";
    }
    // This one selection has to clear two paths, the scale's and the map's, and turn the enabled
    // boxes round: temperament on, keyboard map off.
    panel.scale.setSelectedId (1, juce::sendNotificationSync); // none
    EXPECT_TRUE (handedOn.back().scaleFile.isEmpty());
    EXPECT_TRUE (handedOn.back().keyboardFile.isEmpty()) << "no map without its scale";
    EXPECT_TRUE (panel.temperament.isEnabled());
    EXPECT_FALSE (panel.keyboard.isEnabled());
    panel.meter.setText ("needle", juce::sendNotificationSync);
    const auto count = handedOn.size();

    // Its choices at a reference are the display model's.
    EXPECT_EQ (handedOn.size(), count);
    // The reference comes from the argument, not from the panel. The instrument is still the
    // "bass5" chosen before the scale, hence five strings, and the empty transposition becomes 0.
    const auto choice = handedOn.back().choiceAt (442.0);
    EXPECT_EQ (choice.tuning.reference, 442.0);
    EXPECT_EQ (choice.strings.size(), 5u);
    EXPECT_EQ (choice.transpose, 0);
}
} // namespace

namespace
{
// The same tunings object is changed from case to case, so a path set in one case stays in force
// until it is replaced or cleared.
TEST (ScaleFiles, AreReadOrSayWhatIsWrongInALineNamingTheFileAndItsLine)
{
    // createTempFile only picks an unused name. The folder itself is made by the next call.
    const auto folder = juce::File::createTempFile ("scales");
    ASSERT_TRUE (folder.createDirectory());
    // Returns the full path, which is the form the tunings hold. An existing file is overwritten,
    // so the loop below can use the same two names for each fault.
    const auto write = [&] (const char* name, const char* text)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file.getFullPathName();
    };
    Tunings tunings;
    EXPECT_FALSE (vey::app::ScaleFiles::read (tunings).scale.has_value()) << "no scale: the temperament";
    EXPECT_EQ (vey::app::ScaleFiles::read (tunings).tuningAt (440.0), nullptr);

    // A good scale, with and without its map: the map's reference in place of the knob's.
    tunings.scaleFile = write ("fifths.scl", "fifths\n2\n3/2\n2/1\n");
    // The scale just written has a description, the number of pitches, then the two pitches 3/2
    // and 2/1.
    auto files = vey::app::ScaleFiles::read (tunings);
    ASSERT_TRUE (files.scale.has_value()) << files.problem;
    EXPECT_TRUE (files.problem.isEmpty());
    // With no keyboard map, the reference passed in is used as it is.
    EXPECT_DOUBLE_EQ (files.tuningAt (442.0)->referenceFrequency(), 442.0);
    tunings.keyboardFile = write ("c.kbm", "0\n0\n127\n60\n60\n261.0\n0\n");
    files = vey::app::ScaleFiles::read (tunings);
    ASSERT_TRUE (files.map.has_value()) << files.problem;
    // The map ties key 60 to 261.0 Hz, and that wins over the 442.0 passed in.
    EXPECT_DOUBLE_EQ (files.tuningAt (442.0)->targetOf (60)->frequency, 261.0);

    const struct
    {
        const char *scale, *map;
        juce::String says;
    } faults[] = {
        { "bad\n2\n3/0\n2/1\n", nullptr,
          "The scale file " + folder.getChildFile ("s.scl").getFullPathName()
              + ", line 3: \"3/0\" is no pitch: a ratio's numbers must be above 0" },
        { "fifths\n2\n3/2\n2/1\n", "12\n0\n127\n60\n",
          "The keyboard map " + folder.getChildFile ("m.kbm").getFullPathName()
              + ", line 4: the file ends before the reference key" },
    };
    for (const auto& fault : faults)
    {
        tunings.scaleFile = write ("s.scl", fault.scale);
        tunings.keyboardFile = fault.map != nullptr ? write ("m.kbm", fault.map) : juce::String();
        files = vey::app::ScaleFiles::read (tunings);
        EXPECT_EQ (files.problem, fault.says);
        // This holds for the second case too, where the scale itself is good: a faulty map drops
        // both.
        EXPECT_FALSE (files.scale.has_value()) << "the temperament until it is mended";
        EXPECT_EQ (files.tuningAt (440.0), nullptr);
    }
    // The path still names the faulty map of the last case, so it is cleared to leave the scale
    // file as the only thing that can be wrong.
    tunings.keyboardFile.clear();
    tunings.scaleFile = folder.getChildFile ("gone.scl").getFullPathName();
    EXPECT_EQ (vey::app::ScaleFiles::read (tunings).problem, "The scale file " + tunings.scaleFile + " is not there");
    tunings.scaleFile = folder.getFullPathName();
    EXPECT_EQ (vey::app::ScaleFiles::read (tunings).problem, "The scale file " + tunings.scaleFile + " is a folder");
    folder.deleteRecursively();
}
} // namespace
