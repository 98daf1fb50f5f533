#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace vey::view
{

/** Which analysis reads the pitch: the one choice the app, the tool and the live input share. */
enum class Analysis
{
    fine,  // the musician's reading: a fraction of a cent, A0 to C8, any reference
    plugin // exactly what the plug-in publishes: whole-sample lags, at concert A
};

/** The analysis's one name, as the command line, the settings file and JSON write it: "fine",
    "plugin". */
juce::String nameOf (Analysis analysis);

/** The analysis of that name; nothing for any other bytes. */
std::optional<Analysis> analysisNamed (std::string_view name);

/** How finely an analysis's reading is shown: the plug-in's whole cents and tenths of a hertz,
    or the fine analysis's tenths of a cent and hundredths of a hertz. */
struct Precision
{
    int centsDigits = 0;
    int hertzDigits = 0;

    /** Cents as shown: rounded to the digits as an integer, so never "-0.0". */
    double round (double cents) const;
};

Precision precisionOf (Analysis analysis);

} // namespace vey::view
