#include "app/StageDisplay.h"

#include "dsp/Tuning.h"
#include "ui/Fonts.h"

#include <array>
#include <cmath>

namespace vey::app
{

namespace
{
// The layout, in shares of the height inside the margins: the header, the note's row, the meter
// and the readout; the state line has the rest. The note's letter is inked over kNoteInk of that
// height (its accidental and octave beside it at kSmallShare of its size), so that it stays over
// a third of the window at every size the window is used at, tiles included.
constexpr float kMarginShare = 0.02f, kHeaderShare = 0.065f, kSmallestHeader = 24.0f;
constexpr float kNoteShare = 0.43f, kMeterShare = 0.18f, kReadoutShare = 0.18f;
constexpr float kNoteInk = 0.40f, kSmallShare = 0.5f;
constexpr float kNoteOfWidth = 0.52f;   // the widest name's share of the width ("D" over "-1")
constexpr float kTextOfWidth = 0.92f;   // the readout's and the state's widest texts
constexpr float kCentsInkOfRow = 0.68f; // the cents' digits, of the readout's row
constexpr float kHertzShare = 0.6f;     // the frequency beside the cents, of their size
constexpr float kStateOfRow = 0.75f, kStateOfCents = 0.6f;
constexpr float kSmallestText = 12.0f; // the least any text is set at where there is room
constexpr float kLabelFillOfWidth = 0.045f;
constexpr float kBarTop = 0.2f, kBarHeight = 0.25f, kTickLength = 0.6f, kLabelShare = 0.32f; // of the meter row
constexpr float kNeedleWidthOfBar = 0.35f;              // of the bar's height; three times that in tune
constexpr float kLabelGap = 0.4f;                       // of a label's height, between two labels
constexpr float kCentreMarkGap = 0.1f;                  // of the bar's height, between it and the centre's mark
constexpr float kCentreMarkWidth = 0.8f;                // of the bar's height; the mark is as long as a tick
constexpr float kArrowGap = 0.25f, kArrowLength = 1.0f; // of the bar's height: far's arrow beside the needle
constexpr float kNoteGap = 0.04f, kReadoutGap = 0.6f;   // of the font's height: between the parts of a text
constexpr float kStripes = 16.0f;                       // across the strobe band: each a stripe and its gap

float textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

/** The layout's fixed texts at a font height of one, measured once: a font's widths scale with
    its height, and a display is laid out many times over when a grid of them is chosen. */
struct UnitWidths
{
    float widestName = 0.0f, widestReadout = 0.0f, widestState = 0.0f, widestStringState = 0.0f;
    float sharpWord = 0.0f, labelAdvance = 0.0f; // the scale's labels are monospaced
};

const UnitWidths& unitWidths()
{
    static const UnitWidths widths = []
    {
        constexpr float kUnit = 100.0f;
        const auto sans = ui::sansFont (kUnit, true), mono = ui::monoFont (kUnit, true);
        UnitWidths w;
        w.widestName =
            (textWidth (sans, "D") + kSmallShare * std::max (textWidth (sans, "#"), textWidth (sans, "-1"))) / kUnit
            + kNoteGap;
        w.widestReadout =
            (textWidth (mono, "-49.9 cents") + kHertzShare * textWidth (mono, "4186.01 Hz")) / kUnit + kReadoutGap;
        w.widestState = textWidth (sans, "near: sharp, tune down") / kUnit;
        w.widestStringState = textWidth (sans, "string 7: near: sharp, tune down") / kUnit;
        w.sharpWord = textWidth (ui::sansFont (kUnit, false), "sharp") / kUnit;
        w.labelAdvance = textWidth (ui::monoFont (kUnit, false), "0000000000") / (10.0f * kUnit);
        return w;
    }();
    return widths;
}

/** The widest name of a scale's key named by degree, at a font height of one: its degree's
    digits (as many as the scale's last degree has) and, at half size, its period, as "(-1)". */
float widestDegreeName (int degrees)
{
    static const auto widths = []
    {
        constexpr float kUnit = 100.0f;
        const auto sans = ui::sansFont (kUnit, true);
        std::array<float, 5> w {};
        for (size_t digits = 1; digits < w.size(); ++digits)
            w[digits] = (textWidth (sans, juce::String::repeatedString ("8", static_cast<int> (digits)))
                         + kSmallShare * textWidth (sans, "(-1)"))
                            / kUnit
                        + kNoteGap;
        return w;
    }();
    const auto digits = juce::String (std::max (1, degrees - 1)).length();
    return widths[static_cast<size_t> (juce::jlimit (1, static_cast<int> (widths.size()) - 1, digits))];
}

/** Lays a line of text out from `x` on its baseline. */
void drawLine (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baseline)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baseline);
    glyphs.draw (g);
}
} // namespace

float StageDisplay::noteInk() const { return noteFontHeight * ui::capShare (false, true); }

float StageDisplay::centsInk() const { return centsHeight * ui::capShare (true, true); }

float StageDisplay::smallestText() const { return std::min ({ titleHeight, labelHeight, textHeight, hertzHeight }); }

float StageDisplay::legibility (int width, int height)
{
    constexpr int kLeast = 24; // smaller than any display reads at
    if (width < kLeast || height < kLeast)
        return 0.0f;
    const auto d = describe ({}, tuning::kConcertA, width, height, ui::theme());
    return std::min (d.centsInk(), d.noteInk() / 3.0f);
}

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
    view::TuningChoice choice;
    choice.tuning.reference = reference;
    return describe (reading, choice, width, height, theme, context);
}

StageDisplay StageDisplay::describe (const view::Reading& reading, const view::TuningChoice& choice, int width,
                                     int height, const ui::Theme& theme, const StageContext& context)
{
    StageDisplay d;
    const auto palette = ui::ReadingPalette::stage (theme);
    // An absent input shows no reading at all, not the silence a present one would read.
    d.values = view::ReadingModel::describe (context.absent ? view::Reading {} : reading, choice, context.analysis);
    d.title = context.title;

    // The layout: rows in proportion to the height, the note also held to the width.
    d.bounds = { 0, 0, std::max (width, 0), std::max (height, 0) };
    const auto margin =
        juce::roundToInt (static_cast<float> (std::min (d.bounds.getWidth(), d.bounds.getHeight())) * kMarginShare);
    auto area = d.bounds.reduced (margin);
    const auto inner = static_cast<float> (area.getHeight());
    const auto rowWidth = static_cast<float> (area.getWidth());
    d.header = area.removeFromTop (
        std::min (area.getHeight(), juce::roundToInt (std::max (kSmallestHeader, inner * kHeaderShare))));
    d.noteRow = area.removeFromTop (std::min (area.getHeight(), juce::roundToInt (inner * kNoteShare)));
    d.meterRow = area.removeFromTop (std::min (area.getHeight(), juce::roundToInt (inner * kMeterShare)));
    d.readoutRow = area.removeFromTop (std::min (area.getHeight(), juce::roundToInt (inner * kReadoutShare)));
    d.stateRow = area;
    d.titleHeight = std::min (static_cast<float> (d.header.getHeight()),
                              std::max (kSmallestText, static_cast<float> (d.header.getHeight()) * 0.5f));

    // The note: its letter's ink a share of the height, the widest name within its share of the
    // width (a scale of other than twelve degrees names its keys by degree and period).
    const auto& unit = unitWidths();
    const auto* scale = choice.tuning.scale.get();
    const auto degrees = scale != nullptr ? scale->getScale().size() : 12;
    const auto widestName = degrees != 12 ? widestDegreeName (degrees) : unit.widestName;
    d.noteFontHeight =
        std::min (std::min (inner * kNoteInk, static_cast<float> (d.noteRow.getHeight())) / ui::capShare (false, true),
                  static_cast<float> (d.bounds.getWidth()) * kNoteOfWidth / widestName);

    // The readout: the cents, and the frequency smaller beside them.
    d.centsHeight =
        std::min (static_cast<float> (d.readoutRow.getHeight()) * kCentsInkOfRow / ui::capShare (true, true),
                  rowWidth * kTextOfWidth / unit.widestReadout);
    d.hertzHeight = d.centsHeight * kHertzShare;
    d.readoutGap = d.centsHeight * kReadoutGap;
    const auto widestState = choice.strings.empty() ? unit.widestState : unit.widestStringState;
    d.textHeight = std::min ({ static_cast<float> (d.stateRow.getHeight()) * kStateOfRow, d.centsHeight * kStateOfCents,
                               rowWidth * kTextOfWidth / widestState });
    const auto meterHeight = static_cast<float> (d.meterRow.getHeight());
    d.labelHeight = std::min (meterHeight * kLabelShare, rowWidth * kLabelFillOfWidth);
    // A display too small to read still lays out, in one-pixel text.
    for (auto* text :
         { &d.noteFontHeight, &d.centsHeight, &d.hertzHeight, &d.textHeight, &d.titleHeight, &d.labelHeight })
        *text = std::max (1.0f, *text);

    // The bar leaves room at its ends for the words that say which way is flat and sharp.
    const auto wordRoom = (unit.sharpWord + 1.0f) * d.labelHeight;
    const auto meter = d.meterRow.toFloat();
    d.bar = { meter.getX() + wordRoom, meter.getY() + meterHeight * kBarTop,
              std::max (0.0f, meter.getWidth() - 2.0f * wordRoom), meterHeight * kBarHeight };

    // The scale: every mark, its label where it does not crowd one of a higher rank.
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
            const auto labelWidth = static_cast<float> (tick.label.length()) * unit.labelAdvance * d.labelHeight;
            const juce::Rectangle<float> labelArea (tick.x - labelWidth * 0.5f, labelTop, labelWidth, d.labelHeight);
            const auto gap = d.labelHeight * kLabelGap;
            bool crowded = ! meter.contains (labelArea);
            for (const auto& other : d.ticks)
                crowded = crowded || (other.labelled && other.labelArea.expanded (gap, 0.0f).intersects (labelArea));
            tick.labelled = ! crowded;
            tick.labelArea = labelArea;
        }

    // The strobe band in the meter's place: its stripes as far on as the context says, so that
    // they drift with the cents (sharp to the right) and stand still in tune.
    if (context.strobe)
    {
        d.strobe = true;
        d.strobeBand = d.bar.withBottom (labelTop + d.labelHeight);
        d.stripeWidth = d.strobeBand.getWidth() / kStripes;
        d.strobeOffset = static_cast<float> (*context.strobe) * d.stripeWidth;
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
            d.stateText = d.values.stringNumber > 0
                              ? "string " + juce::String (d.values.stringNumber) + ": " + d.values.advice
                              : d.values.advice;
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

    g.setColour (theme.accent);
    g.setFont (ui::monoFont (titleHeight, true));
    g.drawText (title, header.toFloat(), juce::Justification::centredLeft, true);

    // The note's letter, its accidental raised beside it and its octave on its baseline.
    g.setColour (noteColour);
    const auto letterFont = ui::sansFont (noteFontHeight, true),
               smallFont = ui::sansFont (noteFontHeight * kSmallShare, true);
    const auto letterWidth = textWidth (letterFont, values.noteLetter);
    const auto smallWidth =
        std::max (textWidth (smallFont, values.noteAccidental), textWidth (smallFont, values.noteOctave));
    const auto gap = smallWidth > 0.0f ? noteFontHeight * kNoteGap : 0.0f;
    const auto letterX = static_cast<float> (noteRow.getCentreX()) - (letterWidth + gap + smallWidth) * 0.5f;
    const auto capInk = noteFontHeight * ui::capShare (false, true);
    const auto baseline = static_cast<float> (noteRow.getCentreY()) + capInk * 0.5f;
    drawLine (g, letterFont, values.noteLetter, letterX, baseline);
    const auto smallX = letterX + letterWidth + gap;
    drawLine (g, smallFont, values.noteAccidental, smallX, baseline - capInk + capInk * kSmallShare);
    drawLine (g, smallFont, values.noteOctave, smallX, baseline);

    // The meter: the bar, its marks and their labels, and which way is flat.
    if (strobe)
        paintStrobe (g, theme);
    else
    {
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
    }
    g.setColour (palette.secondary);
    g.setFont (ui::sansFont (labelHeight, false));
    const auto words =
        bar.withX (static_cast<float> (meterRow.getX())).withWidth (bar.getX() - static_cast<float> (meterRow.getX()));
    g.drawText ("flat", words.reduced (labelHeight * 0.3f, 0.0f), juce::Justification::centredRight, false);
    g.drawText ("sharp", words.withX (bar.getRight()).reduced (labelHeight * 0.3f, 0.0f),
                juce::Justification::centredLeft, false);

    if (hasCentre && ! strobe)
    {
        // Under the needle: where it stands still, the needle covers the mark's point.
        g.setColour (palette.centre);
        g.fillPath (centreMark());
    }

    if (values.hasPitch && ! strobe)
    {
        // Each band a shape of its own, not only a colour.
        const auto shape = needle();
        g.setColour (needleColour);
        g.fillRoundedRectangle (shape, shape.getWidth() * 0.3f);
        g.fillPath (needleMark());
    }

    g.setColour (readoutColour);
    if (values.hasPitch)
    {
        // The cents, what a player reads, the larger; the frequency beside them on one baseline.
        const auto hertzFont = ui::monoFont (hertzHeight, true), centsFont = ui::monoFont (centsHeight, true);
        const auto hertzWidth = textWidth (hertzFont, values.frequencyText);
        const auto space = readoutGap;
        const auto left = static_cast<float> (readoutRow.getCentreX())
                          - (hertzWidth + space + textWidth (centsFont, values.centsText)) * 0.5f;
        const auto line = static_cast<float> (readoutRow.getCentreY()) + centsHeight * ui::capShare (true, true) * 0.5f;
        drawLine (g, hertzFont, values.frequencyText, left, line);
        drawLine (g, centsFont, values.centsText, left + hertzWidth + space, line);
    }
    else
    {
        g.setFont (ui::sansFont (textHeight, true));
        g.drawText (values.readout, readoutRow.toFloat(), juce::Justification::centred, true);
    }

    g.setColour (stateColour);
    g.setFont (ui::sansFont (textHeight, true));
    g.drawText (stateText, stateRow.toFloat(), juce::Justification::centred, true);
}

void StageDisplay::paintStrobe (juce::Graphics& g, const ui::Theme& theme) const
{
    // The stripes in the band's colour while a note is heard, dim without one; the centre's
    // tick above and below the band, where the needle would stand in tune.
    g.setColour (theme.surfaceHigh);
    g.fillRect (strobeBand);
    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (strobeBand.getSmallestIntegerContainer());
        g.setColour (values.hasPitch ? needleColour : theme.textDim);
        for (auto x = strobeBand.getX() + strobeOffset - stripeWidth; x < strobeBand.getRight(); x += stripeWidth)
            g.fillRect (juce::Rectangle<float> (x, strobeBand.getY(), stripeWidth * 0.5f, strobeBand.getHeight()));
    }
    const auto tick = bar.getHeight() * kTickLength * 0.5f;
    g.setColour (ui::ReadingPalette::stage (theme).secondary);
    g.fillRect (juce::Rectangle<float> (strobeBand.getCentreX() - 1.0f, strobeBand.getY() - tick, 2.0f, tick));
    g.fillRect (juce::Rectangle<float> (strobeBand.getCentreX() - 1.0f, strobeBand.getBottom(), 2.0f, tick));
}

} // namespace vey::app
