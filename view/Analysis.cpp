/*
 * Ties each analysis to its spelling, through one table searched in both directions, and to the
 * digits its readings are shown with.
 */
#include "view/Analysis.h"

#include <cmath>

namespace vey::view
{

namespace
{
struct Named
{
    Analysis analysis;
    const char* name;
};

constexpr Named kNames[] = { { Analysis::fine, "fine" }, { Analysis::plugin, "plugin" } };
} // namespace

juce::String nameOf (Analysis analysis)
{
    for (const auto& named : kNames)
        if (named.analysis == analysis)
            return named.name;
    jassertfalse;
    return {};
}

std::optional<Analysis> analysisNamed (std::string_view name)
{
    for (const auto& named : kNames)
        if (name == named.name)
            return named.analysis;
    return std::nullopt;
}

double Precision::round (double cents) const
{
    const auto steps = std::pow (10.0, centsDigits);
    // The integer has no negative zero: with one digit, -0.04 becomes lround (-0.4) = 0 and so
    // 0.0, while -0.26 becomes -0.3.
    return static_cast<double> (std::lround (cents * steps)) / steps;
}

Precision precisionOf (Analysis analysis)
{
    return analysis == Analysis::plugin ? Precision { 0, 1 } : Precision { 1, 2 };
}

} // namespace vey::view
