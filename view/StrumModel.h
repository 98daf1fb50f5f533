#pragma once

#include "view/Analysis.h"
#include "view/Meter.h"
#include "view/ReadingModel.h"

#include <vector>

namespace vey::view
{

/** One string of a strum as it is heard: sounding at a frequency, or not. */
struct StringHeard
{
    bool sounding = false;
    double frequency = 0.0; // Hz, with `sounding`
};

/** What each string of a strum shows, string 1 (the highest) first, in the chosen tuning and at
    the fine analysis's precision: its note, and while it sounds its frequency, its cents from
    that note however far, their band and place on a meter. Every front end lays it out in its
    own way; none works any of it out again. */
struct StringModel
{
    int number = 0;      // from 1, the highest-pitched
    juce::String note;   // the string's note, "E4"
    double target = 0.0; // its frequency in the tuning, Hz
    bool sounding = false;
    double frequency = 0.0;   // Hz; 0 when not sounding
    double exactCents = 0.0;  // unrounded; 0 when not sounding
    double cents = 0.0;       // as shown, to a tenth
    Band band = Band::inTune; // of the cents as shown; with `sounding` only
    float position = 0.0f;    // on the meter (positionOf)
    juce::String centsText;   // "+1.2 cents"; "none" when not sounding
};

/** The strings of `choice` (its instrument's) as `heard` says they sound. */
std::vector<StringModel> describeStrings (const std::vector<StringHeard>& heard, const TuningChoice& choice);

/** The strings' targets for the analysis, string 1 first, in the chosen tuning. */
std::vector<double> stringTargets (const TuningChoice& choice);

} // namespace vey::view
