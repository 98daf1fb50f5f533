#include "app/StageDisplay.h"

#include "ui/Fonts.h"

#include <cmath>

namespace vey::app
{

namespace
{
// Shares of the height below the header: the note, the meter, the readout and the state line.
constexpr float kNoteShare = 0.48f, kMeterShare = 0.24f, kReadoutShare = 0.14f;
constexpr float kHeaderShare = 0.08f, kSmallestHeader = 28.0f;
constexpr float kMarginShare = 0.03f;
constexpr float kNoteFillOfRow = 0.92f, kNoteFillOfWidth = 0.3f;        // "C#-1" fits in the width
constexpr float kTextFillOfRow = 0.6f, kTextFillOfWidth = 1.0f / 15.0f; // a readout's 24 characters fit
constexpr float kLabelFillOfWidth = 0.045f;
constexpr float kBarTop = 0.22f, kBarHeight = 0.24f, kTickLength = 0.6f, kLabelShare = 0.26f; // of the meter row
constexpr float kNeedleWidthOfBar = 0.35f;              // of the bar's height; three times that in tune
constexpr float kLabelGap = 0.4f;                       // of a label's height, between two labels
constexpr float kCentreMarkGap = 0.1f;                  // of the bar's height, between it and the centre's mark
constexpr float kCentreMarkWidth = 0.8f;                // of the bar's height; the mark is as long as a tick
constexpr float kArrowGap = 0.25f, kArrowLength = 1.0f; // of the bar's height: far's arrow beside the needle

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}
} // namespace

float StageDisplay::xForCents (double cents) const
{
    return bar.getCentreX() + view::positionOf (cents) * bar.getWidth() * 0.5f;
}

juce::Rectangle<float> StageDisplay::needle() const
{
    const auto width = bar.getHeight() * kNeedleWidthOfBar * (needleShape == view::NeedleShape::marked ? 3.0f : 1.0f);
    const auto overhang = bar.getHeight() * 0.3f;
    return { needleX - width * 0.5f, bar.getY() - overhang, width, bar.getHeight() + 2.0f * overhang };
}

juce::Path StageDisplay::needleMark() const
{
    juce::Path mark;
    const auto h = bar.getHeight();
    if (needleShape == view::NeedleShape::marked)
    {
        const auto size = h * 0.4f, top = needle().getY();
        mark.addTriangle (needleX - size, top - size * 1.2f, needleX + size, top - size * 1.2f, needleX,
                          top - size * 0.2f);
    }
    else if (needleShape == view::NeedleShape::pointing)
    {
        // Towards the centre: right of a flat needle (tune up), left of a sharp one; as high as
        // the needle.
        const auto towards = needleX < bar.getCentreX() ? 1.0f : -1.0f;
        const auto shape = needle();
        const auto base = needleX + towards * (shape.getWidth() * 0.5f + h * kArrowGap);
        mark.addTriangle (base, shape.getY(), base, shape.getBottom(), base + towards * h * kArrowLength,
                          bar.getCentreY());
    }
    return mark;
}

juce::Path StageDisplay::centreMark() const
{
    const auto h = bar.getHeight();
    const auto base = bar.getBottom() + h * kTickLength;
    const auto halfWidth = h * kCentreMarkWidth * 0.5f;
    juce::Path mark;
    mark.addTriangle (centreX, bar.getBottom() + h * kCentreMarkGap, centreX + halfWidth, base, centreX - halfWidth,
                      base);
    return mark;
}

StageDisplay StageDisplay::describe (const view::Reading& reading, double reference, int width, int height,
                                     const ui::Theme& theme, const StageContext& context)
{
    StageDisplay d;
    const auto palette = ui::ReadingPalette::stage (theme);
    // An absent input shows no reading at all, not the silence a present one would read.
    d.values = view::ReadingModel::describe (context.absent ? view::Reading {} : reading, reference, context.analysis);
    d.title = context.title;

    // The layout: rows in proportion to the height, the note also held to the width.
    d.bounds = { 0, 0, std::max (width, 0), std::max (height, 0) };
    const auto margin =
        juce::roundToInt (static_cast<float> (std::min (d.bounds.getWidth(), d.bounds.getHeight())) * kMarginShare);
    auto area = d.bounds.reduced (margin);
    d.header = area.removeFromTop (std::min (
        area.getHeight(), juce::roundToInt (std::max (kSmallestHeader, static_cast<float> (height) * kHeaderShare))));
    const auto rest = static_cast<float> (area.getHeight());
    d.noteRow = area.removeFromTop (juce::roundToInt (rest * kNoteShare));
    d.meterRow = area.removeFromTop (juce::roundToInt (rest * kMeterShare));
    d.readoutRow = area.removeFromTop (juce::roundToInt (rest * kReadoutShare));
    d.stateRow = area;

    d.noteFontHeight = std::min (static_cast<float> (d.noteRow.getHeight()) * kNoteFillOfRow,
                                 static_cast<float> (d.noteRow.getWidth()) * kNoteFillOfWidth);
    const auto rowWidth = static_cast<float> (d.noteRow.getWidth());
    d.textHeight =
        std::min (static_cast<float> (d.readoutRow.getHeight()) * kTextFillOfRow, rowWidth * kTextFillOfWidth);
    const auto meterHeight = static_cast<float> (d.meterRow.getHeight());
    d.labelHeight = std::min (meterHeight * kLabelShare, rowWidth * kLabelFillOfWidth);

    // The bar leaves room at its ends for the words that say which way is flat and sharp.
    const auto wordFont = ui::sansFont (d.labelHeight, false);
    const auto wordRoom = textWidth (wordFont, "sharp") + d.labelHeight;
    const auto meter = d.meterRow.toFloat();
    d.bar = { meter.getX() + wordRoom, meter.getY() + meterHeight * kBarTop,
              std::max (0.0f, meter.getWidth() - 2.0f * wordRoom), meterHeight * kBarHeight };

    // The scale: every mark, its label where it does not crowd one of a higher rank.
    const auto labelFont = ui::monoFont (d.labelHeight, false);
    const auto labelTop = d.bar.getBottom() + d.bar.getHeight() * kTickLength + d.labelHeight * 0.15f;
    const auto marks = view::scaleMarks();
    int lowestRank = 0;
    for (const auto& mark : marks)
    {
        d.ticks.push_back ({ mark.cents, d.xForCents (mark.cents), false, {}, mark.label });
        lowestRank = std::max (lowestRank, mark.rank);
    }
    for (int rank = 0; rank <= lowestRank; ++rank)
        for (size_t index = 0; index < marks.size(); ++index)
        {
            if (marks[index].rank != rank)
                continue;
            auto& tick = d.ticks[index];
            const auto labelWidth = textWidth (labelFont, tick.label);
            const juce::Rectangle<float> labelArea (tick.x - labelWidth * 0.5f, labelTop, labelWidth, d.labelHeight);
            const auto gap = d.labelHeight * kLabelGap;
            bool crowded = ! meter.contains (labelArea);
            for (const auto& other : d.ticks)
                crowded = crowded || (other.labelled && other.labelArea.expanded (gap, 0.0f).intersects (labelArea));
            tick.labelled = ! crowded;
            tick.labelArea = labelArea;
        }

    // What the reading says.
    d.noteColour = palette.note;
    d.readoutColour = palette.note;
    d.stateColour = palette.secondary;
    d.needleX = d.bar.getCentreX();
    if (d.values.hasPitch)
    {
        d.needleShape = view::lookOf (d.values.band).shape;
        d.needleX = d.xForCents (d.values.cents);
        d.centreX = d.xForCents (d.values.centreCents);
        d.held = context.held; // an absent input has no pitch to hold
        if (d.held)
        {
            // The last note where it was, in its band's shape, dimmed: no longer what is heard,
            // so no advice and no centre.
            d.noteColour = d.needleColour = palette.held;
            d.readoutColour = palette.secondary;
            d.stateText = kHeldText;
        }
        else
        {
            d.inTune = d.values.band == view::Band::inTune;
            d.noteColour = palette.noteFor (d.values);
            d.needleColour = palette.needleFor (d.values.band);
            d.hasCentre = d.values.hasCentre;
            d.stateText = d.values.advice;
            d.stateColour = d.inTune ? palette.inTune : palette.secondary;
        }
    }
    else if (context.absent)
    {
        d.values.readout.clear(); // not "play a note": nothing would be heard
        d.stateText = kAbsentText;
    }
    return d;
}

void StageDisplay::paint (juce::Graphics& g, const ui::Theme& theme) const
{
    const auto palette = ui::ReadingPalette::stage (theme);
    g.fillAll (theme.background);

    const auto headerHeight = static_cast<float> (header.getHeight());
    g.setColour (theme.accent);
    g.setFont (ui::monoFont (headerHeight * 0.45f, true));
    g.drawText (title, header.toFloat(), juce::Justification::centredLeft, true);

    g.setColour (noteColour);
    g.setFont (ui::sansFont (noteFontHeight, true));
    g.drawText (values.noteText, noteRow.toFloat(), juce::Justification::centred, true);

    // The meter: the bar, its marks and their labels, and which way is flat.
    g.setColour (theme.surfaceHigh);
    g.fillRoundedRectangle (bar, bar.getHeight() * 0.2f);
    const auto tickLength = bar.getHeight() * kTickLength;
    g.setFont (ui::monoFont (labelHeight, false));
    for (const auto& tick : ticks)
    {
        const auto isCentre = juce::exactlyEqual (tick.cents, 0.0);
        g.setColour (isCentre ? palette.secondary : theme.textDim);
        const auto top = isCentre ? bar.getY() - tickLength * 0.5f : bar.getBottom();
        g.fillRect (juce::Rectangle<float> (tick.x - 1.0f, top, 2.0f, bar.getBottom() + tickLength - top));
        if (tick.labelled)
        {
            g.setColour (palette.secondary);
            g.drawText (tick.label, tick.labelArea, juce::Justification::centred, false);
        }
    }
    g.setColour (palette.secondary);
    g.setFont (ui::sansFont (labelHeight, false));
    const auto words =
        bar.withX (static_cast<float> (meterRow.getX())).withWidth (bar.getX() - static_cast<float> (meterRow.getX()));
    g.drawText ("flat", words.reduced (labelHeight * 0.3f, 0.0f), juce::Justification::centredRight, false);
    g.drawText ("sharp", words.withX (bar.getRight()).reduced (labelHeight * 0.3f, 0.0f),
                juce::Justification::centredLeft, false);

    if (hasCentre)
    {
        // Under the needle: where it stands still, the needle covers the mark's point.
        g.setColour (palette.centre);
        g.fillPath (centreMark());
    }

    if (values.hasPitch)
    {
        // Each band a shape of its own, not only a colour.
        const auto shape = needle();
        g.setColour (needleColour);
        g.fillRoundedRectangle (shape, shape.getWidth() * 0.3f);
        g.fillPath (needleMark());
    }

    g.setColour (readoutColour);
    g.setFont (ui::monoFont (textHeight, true));
    g.drawText (values.readout, readoutRow.toFloat(), juce::Justification::centred, true);

    g.setColour (stateColour);
    g.setFont (ui::sansFont (textHeight, true));
    g.drawText (stateText, stateRow.toFloat(), juce::Justification::centred, true);
}

} // namespace vey::app
