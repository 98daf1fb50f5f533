#include "plugin/TunerDisplay.h"

#include "ui/Fonts.h"

#include <cmath>

namespace
{
const char* const kNotes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

constexpr int kMargin = 18;
constexpr int kHeaderHeight = 64, kNoteRowHeight = 100, kMeterRowHeight = 60, kReadoutRowHeight = 24;
constexpr int kBarInsetX = 30, kBarInsetY = 20;
constexpr float kNoteFontHeight = 72.0f;
constexpr float kBarCorner = 4.0f, kNeedleCorner = 3.0f;
constexpr float kNeedleHalfWidth = 4.0f, kNeedleOverhang = 4.0f, kCentreMarkOverhang = 6.0f;

juce::String noteName (int noteNumber)
{
    // Non-negative remainder for the name, truncating division for the octave: note 60 is C4.
    const int index = ((noteNumber % 12) + 12) % 12;
    const int octave = noteNumber / 12 - 1;
    return juce::String (kNotes[index]) + juce::String (octave);
}

juce::Colour needleColourFor (int cents, const vey::ui::Theme& theme)
{
    const int size = std::abs (cents);
    if (size <= 5)
        return theme.teal;
    return size <= 20 ? theme.accentLight : theme.red;
}
} // namespace

//==============================================================================
TunerDisplay TunerDisplay::describe (float frequency, int width, int height, const vey::ui::Theme& theme)
{
    TunerDisplay d;

    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (kMargin);
    area.removeFromTop (kHeaderHeight); // the header is drawn at fixed coordinates
    d.noteRow = area.removeFromTop (kNoteRowHeight);
    const auto meterRow = area.removeFromTop (kMeterRowHeight);
    d.readoutRow = area.removeFromTop (kReadoutRowHeight);
    d.bar = meterRow.reduced (kBarInsetX, kBarInsetY);
    d.barCentreX = static_cast<float> (d.bar.getX()) + 0.5f * static_cast<float> (d.bar.getWidth());

    d.hasPitch = frequency > 0.0f; // NaN and negative readings are no pitch
    if (! d.hasPitch)
    {
        d.noteText = "--";
        d.noteColour = theme.text;
        d.readout = juce::String (juce::CharPointer_UTF8 ("play a note\xe2\x80\xa6"));
        d.needleX = d.barCentreX;
        return d;
    }

    const double notePosition = std::log2 (static_cast<double> (frequency) / 440.0) * 12.0 + 69.0;
    const int noteNumber = static_cast<int> (std::lround (notePosition));
    d.cents = static_cast<int> (std::lround ((notePosition - static_cast<double> (noteNumber)) * 100.0));
    d.noteText = noteName (noteNumber);
    d.noteColour = std::abs (d.cents) <= 5 ? theme.teal : theme.text;
    d.needleColour = needleColourFor (d.cents, theme);

    const float deviation = juce::jlimit (-1.0f, 1.0f, static_cast<float> (d.cents) / 50.0f);
    d.needleX = d.barCentreX + (deviation * static_cast<float> (d.bar.getWidth())) * 0.5f;

    d.readout = juce::String (static_cast<double> (frequency), 1) + " Hz   " + (d.cents >= 0 ? "+" : "")
                + juce::String (d.cents) + " cents";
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

    if (hasPitch)
    {
        g.setColour (needleColour);
        g.fillRoundedRectangle (needle(), kNeedleCorner);
    }

    g.setColour (theme.textMuted);
    g.setFont (monoFont (theme.bodySize, true));
    g.drawText (readout, readoutRow.toFloat(), juce::Justification::centred, true);
}
