/*
 * Turns one frequency reading into a finished frame, then draws it. The describe() overloads
 * settle layout, rounding, colours and text up front and store them in the struct, the float
 * overload by wrapping its frequency in a Reading for the general one. needle() and paint() work
 * from those stored fields, so a frame has to be described before it is drawn, and with the same
 * theme for its colours to match.
 */
#include "plugin/TunerDisplay.h"

#include "dsp/Tuning.h"
#include "ui/Fonts.h"

#include <cmath>

namespace
{
// Semitone order starting at C, because noteName() indexes it by remainder: note 69 gives 69 % 12
// = 9, "A".
const char* const kNotes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

constexpr int kMargin = 18;
constexpr int kHeaderHeight = 64, kNoteRowHeight = 100, kMeterRowHeight = 60, kReadoutRowHeight = 24;
constexpr int kBarInsetX = 30, kBarInsetY = 20;
constexpr float kNoteFontHeight = 72.0f;
constexpr float kBarCorner = 4.0f, kNeedleCorner = 3.0f;
// The centre mark reaches 2 pixels further than the needle at both ends, so it still shows when
// the needle stands on it.
constexpr float kNeedleHalfWidth = 4.0f, kNeedleOverhang = 4.0f, kCentreMarkOverhang = 6.0f;

juce::String noteName (int noteNumber)
{
    // Non-negative remainder for the name, truncating division for the octave: note 60 is C4.
    const int index = ((noteNumber % 12) + 12) % 12;
    const int octave = noteNumber / 12 - 1;
    return juce::String (kNotes[index]) + juce::String (octave);
}

juce::Colour needleColourFor (double cents, const vey::ui::Theme& theme)
{
    const auto size = std::abs (cents);
    if (size <= vey::tuning::kInTuneCents)
        return theme.teal;
    return size <= vey::tuning::kNearCents ? theme.accentLight : theme.red;
}

/** Cents as shown: whole, or to a tenth (rounded as an integer, so never "-0.0"). */
double roundedCents (double cents, TunerDisplay::Precision precision)
{
    // Steps per cent: 1.27 becomes 13 steps, shown as 1.3, in the fine precision, and 1 in the
    // plug-in's. Halves round away from zero.
    const auto steps = precision == TunerDisplay::Precision::plugin ? 1.0 : 10.0;
    return static_cast<double> (std::lround (cents * steps)) / steps;
}

juce::String centsText (double cents, TunerDisplay::Precision precision)
{
    const auto digits = precision == TunerDisplay::Precision::plugin ? 0 : 1;
    // Expects cents already through roundedCents(), so the cast to int drops no fraction.
    const auto number = digits == 0 ? juce::String (static_cast<int> (cents)) : juce::String (cents, digits);
    // Zero takes a plus; a negative number brings its own minus.
    return (cents >= 0.0 ? "+" : "") + number + " cents";
}
} // namespace

//==============================================================================
TunerDisplay TunerDisplay::describe (float frequency, int width, int height, const vey::ui::Theme& theme)
{
    // 0, NaN and negative readings are no pitch: the general frame tells them.
    return describe (Reading { Reading::State::pitch, static_cast<double> (frequency) }, vey::tuning::kConcertA,
                     Precision::plugin, width, height, theme);
}

TunerDisplay TunerDisplay::describe (const Reading& reading, double reference, Precision precision, int width,
                                     int height, const vey::ui::Theme& theme)
{
    TunerDisplay d;

    // Rows are cut from the top down, so their order here is their order on screen. At 460 by 340
    // the note row spans y 82 to 182, and the bar is 364 by 20 at (48, 202), centred on x 230.
    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (kMargin);
    area.removeFromTop (kHeaderHeight); // the header is drawn at fixed coordinates
    d.noteRow = area.removeFromTop (kNoteRowHeight);
    const auto meterRow = area.removeFromTop (kMeterRowHeight);
    d.readoutRow = area.removeFromTop (kReadoutRowHeight);
    d.bar = meterRow.reduced (kBarInsetX, kBarInsetY);
    d.barCentreX = static_cast<float> (d.bar.getX()) + 0.5f * static_cast<float> (d.bar.getWidth());

    d.hasPitch = reading.state == Reading::State::pitch && reading.frequency > 0.0; // false for NaN
    // A pitch state without a usable frequency becomes noPitch; belowRange and aboveRange pass
    // through unchanged.
    d.state = d.hasPitch || reading.state != Reading::State::pitch ? reading.state : Reading::State::noPitch;
    if (! d.hasPitch)
    {
        d.noteText = "--";
        d.noteColour = theme.text;
        d.needleX = d.barCentreX;
        if (d.state == Reading::State::belowRange)
            d.readout = "below the lowest note";
        else if (d.state == Reading::State::aboveRange)
            d.readout = "above the highest note";
        else
            d.readout = juce::String (juce::CharPointer_UTF8 ("play a note\xe2\x80\xa6"));
        // Leaves before placeNote(), which therefore gets positive frequencies only; both cents
        // fields stay 0.
        return d;
    }

    const auto place = vey::tuning::placeNote (reading.frequency, reference);
    d.exactCents = place.cents;
    d.cents = roundedCents (place.cents, precision);
    d.noteText = noteName (place.noteNumber);
    // Both colours follow the rounded cents, so they cannot disagree with the number in the
    // readout.
    d.noteColour = std::abs (d.cents) <= vey::tuning::kInTuneCents ? theme.teal : theme.text;
    d.needleColour = needleColourFor (d.cents, theme);

    const auto span = static_cast<float> (vey::tuning::kMeterSpanCents);
    // Clamped so that the needle's centre stays within the bar when the cents exceed the span. On
    // a 364-pixel bar, half the span moves it 91 pixels and the full span 182.
    const float deviation = juce::jlimit (-1.0f, 1.0f, static_cast<float> (d.cents) / span);
    d.needleX = d.barCentreX + (deviation * static_cast<float> (d.bar.getWidth())) * 0.5f;

    const auto hertzDigits = precision == Precision::plugin ? 1 : 2;
    d.readout = juce::String (reading.frequency, hertzDigits) + " Hz   " + centsText (d.cents, precision);
    return d;
}

juce::Rectangle<float> TunerDisplay::needle() const
{
    return { needleX - kNeedleHalfWidth, static_cast<float> (bar.getY()) - kNeedleOverhang, 2.0f * kNeedleHalfWidth,
             static_cast<float> (bar.getHeight()) + 2.0f * kNeedleOverhang };
}

void TunerDisplay::paint (juce::Graphics& g, const vey::ui::Theme& theme) const
{
    using vey::ui::monoFont;
    using vey::ui::sansFont;

    g.fillAll (theme.background);

    g.setColour (theme.accent);
    g.setFont (monoFont (theme.captionSize + 1.0f, true));
    g.drawText ("VEY", juce::Rectangle<float> (20.0f, 16.0f, 60.0f, 14.0f), juce::Justification::left, true);

    g.setColour (theme.text);
    g.setFont (sansFont (theme.titleSize, true));
    g.drawText ("TUNER", juce::Rectangle<float> (20.0f, 28.0f, 360.0f, 30.0f), juce::Justification::left, true);

    g.setColour (theme.textDim);
    g.setFont (sansFont (theme.captionSize + 1.0f, false));
    // The header ends at y 74, above the note row's 82 (margin plus kHeaderHeight); a change to
    // either must keep them apart.
    g.drawText ("Chromatic tuner", juce::Rectangle<float> (20.0f, 58.0f, 360.0f, 16.0f), juce::Justification::left,
                true);

    g.setColour (noteColour);
    g.setFont (sansFont (kNoteFontHeight, true));
    g.drawText (noteText, noteRow.toFloat(), juce::Justification::centred, true);

    g.setColour (theme.surfaceHigh);
    g.fillRoundedRectangle (bar.toFloat(), kBarCorner);

    const auto barTop = static_cast<float> (bar.getY());
    g.setColour (theme.textDim);
    g.drawVerticalLine (static_cast<int> (barCentreX), barTop - kCentreMarkOverhang,
                        barTop + static_cast<float> (bar.getHeight()) + kCentreMarkOverhang);

    // needleColour is set only with a pitch. Drawn last of the meter, the needle covers the bar
    // and the centre mark.
    if (hasPitch)
    {
        g.setColour (needleColour);
        g.fillRoundedRectangle (needle(), kNeedleCorner);
    }

    g.setColour (theme.textMuted);
    g.setFont (monoFont (theme.bodySize, true));
    g.drawText (readout, readoutRow.toFloat(), juce::Justification::centred, true);
}
