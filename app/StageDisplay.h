#pragma once

#include "ui/ReadingPalette.h"
#include "view/ReadingModel.h"

#include <optional>
#include <vector>

namespace vey::app
{

/** What a display shows beside its reading: whose it is, and which analysis read it. */
struct StageContext
{
    juce::String title { "VEY TUNER" };             // in the header
    view::Analysis analysis = view::Analysis::fine; // its precision is the reading's
    bool absent = false;                            // its input's channels are not there: the idle display, saying so
    bool held = false; // the reading is the last note, held through a gap without pitch (view::ReadingHold)
    std::optional<double>
        strobe; // the meter as a strobe band, its stripes this far on (view::StrobePhase); none: the needle
};

/** Everything one frame of the app's display shows, laid out in proportion to its size so that
    it reads across a room at full screen: the note (at least a third of the height), a meter
    with a labelled scale that says which way is flat, the readout with cents to a tenth and
    hertz to a hundredth, a line that says in words what to do, and the reference pitch. Each
    band has its word and its needle's shape as well as its colour; a held note is dimmed and
    says so.

    The reading's model (view/) laid out at any size, in the stage palette (ui/): pure arithmetic,
    so the tests can hold its layout's rules at any size; ReadingView paints exactly this. */
struct StageDisplay
{
    static constexpr const char* kAbsentText = "input not there";
    static constexpr const char* kHeldText = "held"; // the state line of a held note

    static StageDisplay describe (const view::Reading& reading, double reference, int width, int height,
                                  const ui::Theme& theme, const StageContext& context = {});

    /** The same in any tuning: a tempered target, the notes' names, a transposition, or an
        instrument's nearest string (its number said before the advice: "string 5: in tune"). */
    static StageDisplay describe (const view::Reading& reading, const view::TuningChoice& choice, int width, int height,
                                  const ui::Theme& theme, const StageContext& context = {});

    /** A mark on the meter's scale, at its cents. */
    struct Tick
    {
        double cents = 0.0;
        float x = 0.0f;
        bool labelled = false;            // labels that would touch a nearer one are left out
        juce::Rectangle<float> labelArea; // meaningful when labelled
        juce::String label;               // "0", "-5", "+50"
    };

    view::ReadingModel values; // the note, the cents, the band and the texts
    juce::String title;
    bool inTune = false;        // a note in tune, shown as it comes (not held)
    bool held = false;          // the last note, held: dimmed, and said
    juce::String stateText;     // the model's advice, "held", or what is wrong
    juce::String referenceText; // "A4 = 440 Hz"
    juce::Colour noteColour, needleColour, readoutColour, stateColour;
    view::NeedleShape needleShape = view::NeedleShape::plain;

    juce::Rectangle<int> bounds, header, noteRow, meterRow, readoutRow, stateRow;
    juce::Rectangle<float> bar;
    float noteFontHeight = 0.0f;                  // the letter's; its accidental and octave at half that
    float centsHeight = 0.0f, hertzHeight = 0.0f; // the readout's two parts
    float readoutGap = 0.0f;                      // between them
    float textHeight = 0.0f;                      // the state line's, and the prompt's without pitch
    float titleHeight = 0.0f, labelHeight = 0.0f;
    float needleX = 0.0f;   // the needle's centre
    bool hasCentre = false; // the held note's centre is known: its mark is shown
    float centreX = 0.0f;   // the centre mark's point
    std::vector<Tick> ticks;
    bool strobe = false;               // the meter a strobe band: no needle, no scale's labels
    juce::Rectangle<float> strobeBand; // over the bar and its scale, between the words flat and sharp
    float stripeWidth = 0.0f;          // a stripe and its gap; the stripes start strobeOffset from the band's left
    float strobeOffset = 0.0f;

    /** The note's letter's ink height, and the cents' digits'. */
    float noteInk() const;
    float centsInk() const;

    /** The least height any of its texts is set at (the title, the scale's labels, the state
        line and the frequency): under 12 px a display is too small to read. */
    float smallestText() const;

    /** How well a display of this size reads, to choose a grid of them by: its cents' ink, or a
        third of its note's where that is less. */
    static float legibility (int width, int height);

    /** Where the cents put a mark on the bar: its centre at 0, its ends at the meter's span. */
    float xForCents (double cents) const;

    /** The needle in its band's shape: a thin bar, or in tune a wide one under a mark. */
    juce::Rectangle<float> needle() const;

    /** The mark its band's shape adds to the needle, in its colour: in tune, a triangle above it
        pointing down at it; far, an arrow beside it on the centre's side, pointing the way to
        tune; near, none. */
    juce::Path needleMark() const;

    /** The held note's centre: a small triangle on the scale under the bar, pointing up at it
        (the in-tune mark points down from above). */
    juce::Path centreMark() const;

    void paint (juce::Graphics& g, const ui::Theme& theme) const;

private:
    void paintStrobe (juce::Graphics& g, const ui::Theme& theme) const;
};

} // namespace vey::app
