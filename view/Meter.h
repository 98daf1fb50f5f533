#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vey::view
{

/** How far a shown reading is from its note, by the tuning rules' bands (dsp/Tuning.h). */
enum class Band
{
    inTune, // within the in-tune band
    near,   // beyond it, within the near band
    far     // beyond the near band
};

/** The needle's shape for a band, so that no band is told by colour alone. */
enum class NeedleShape
{
    marked,  // in tune: wide, with a mark pointing at it
    plain,   // near: a thin bar
    pointing // far: a thin bar with an arrow beside it, pointing the way to tune
};

/** What a band looks like beside its colour (the palettes in ui/ give the colour). */
struct BandLook
{
    NeedleShape shape;
    const char* word; // "in tune", "near", "far": the advice begins with it
};

/** The band of cents as shown (rounded to the analysis's precision), either side of the note. */
Band bandOf (double cents);

BandLook lookOf (Band band);

/** Where cents put a mark on the meter: -1 at its flat end, 0 at its centre, +1 at its sharp
    end; beyond the meter's span, at the end. In single precision: the plug-in's needle is
    placed by exactly this arithmetic. */
float positionOf (double cents);

/** A mark on the meter's scale. Labels go on in rank order (0 first) where they do not crowd
    one already there: the centre, the ends, then the band edges inwards. */
struct ScaleMark
{
    double cents = 0.0;
    int rank = 0;
    juce::String label; // "0", "-5", "+50"
};

/** The scale's marks from flat to sharp: the centre, every band's edge and the meter's ends either
    side, and the one mark between the bands. */
std::vector<ScaleMark> scaleMarks();

} // namespace vey::view
