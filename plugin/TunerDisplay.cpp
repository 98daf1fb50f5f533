/*
 * Turns a tuner reading into one laid-out, coloured frame and paints it. Both describe() overloads
 * build a ReadingModel and pass it to layOut(), which copies it into the frame and adds the rows,
 * the needle's place and the colours. paint() draws from those stored values and takes the rest
 * from its theme, so both steps need the same theme for the colours to match.
 */
#include "plugin/TunerDisplay.h"

#include "ui/Fonts.h"
#include "ui/ReadingPalette.h"

namespace
{
constexpr int kMargin = 18;
// The fixed header text ends at y 74 and the note row starts at margin plus header, 18 + 64 = 82;
// a smaller sum would let them overlap.
constexpr int kHeaderHeight = 64, kNoteRowHeight = 100, kMeterRowHeight = 60, kReadoutRowHeight = 24;
constexpr int kBarInsetX = 30, kBarInsetY = 20;
constexpr float kNoteFontHeight = 72.0f;
constexpr float kBarCorner = 4.0f, kNeedleCorner = 3.0f;
constexpr float kNeedleHalfWidth = 4.0f, kNeedleOverhang = 4.0f, kCentreMarkOverhang = 6.0f;
} // namespace

//==============================================================================
TunerDisplay TunerDisplay::describe (float frequency, int width, int height, const vey::ui::Theme& theme)
{
    return layOut (ReadingModel::describe (frequency), width, height, theme);
}

TunerDisplay TunerDisplay::describe (const vey::view::Reading& reading, double reference, vey::view::Analysis analysis,
                                     int width, int height, const vey::ui::Theme& theme)
{
    return layOut (ReadingModel::describe (reading, reference, analysis), width, height, theme);
}

TunerDisplay TunerDisplay::layOut (const ReadingModel& model, int width, int height, const vey::ui::Theme& theme)
{
    TunerDisplay d;
    // Copies the base part only, and must come first: the palette and needle steps below read the
    // model through d.
    static_cast<ReadingModel&> (d) = model;

    // Each removeFromTop() takes its row from what is left, so call order is order down the
    // window. At 460 by 340 the note row spans y 82 to 182, the meter row 182 to 242, the readout
    // 242 to 266.
    auto area = juce::Rectangle<int> (0, 0, width, height).reduced (kMargin);
    area.removeFromTop (kHeaderHeight); // the header is drawn at fixed coordinates
    d.noteRow = area.removeFromTop (kNoteRowHeight);
    const auto meterRow = area.removeFromTop (kMeterRowHeight);
    d.readoutRow = area.removeFromTop (kReadoutRowHeight);
    d.bar = meterRow.reduced (kBarInsetX, kBarInsetY);
    d.barCentreX = static_cast<float> (d.bar.getX()) + 0.5f * static_cast<float> (d.bar.getWidth());

    const auto palette = vey::ui::ReadingPalette::plugin (theme);
    d.noteColour = palette.noteFor (d);
    // Position counts in half bar widths from the centre: with a 364-pixel bar centred at 230, 0.5
    // gives 321, and -1 and 1 land on the bar's ends.
    d.needleX = d.barCentreX + (d.position * static_cast<float> (d.bar.getWidth())) * 0.5f;
    if (d.hasPitch)
        d.needleColour = palette.needleFor (d.band);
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
    // The line takes a whole pixel column, so the centre's fraction is dropped here, while the
    // needle keeps it.
    g.drawVerticalLine (static_cast<int> (barCentreX), barTop - kCentreMarkOverhang,
                        barTop + static_cast<float> (bar.getHeight()) + kCentreMarkOverhang);

    // Without a pitch layOut() leaves needleColour at its default, so the needle is drawn only
    // behind this test, and last, over the bar and centre mark.
    if (hasPitch)
    {
        g.setColour (needleColour);
        g.fillRoundedRectangle (needle(), kNeedleCorner);
    }

    g.setColour (theme.textMuted);
    g.setFont (monoFont (theme.bodySize, true));
    g.drawText (readout, readoutRow.toFloat(), juce::Justification::centred, true);
}
