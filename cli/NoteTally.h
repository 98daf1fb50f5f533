#pragma once

#include "view/ReadingModel.h"

#include <map>

namespace vey::cli
{

/** How often each note was shown, for the closing line of a run. */
class NoteTally
{
public:
    void add (const view::ReadingModel& display)
    {
        ++readings;
        if (! display.hasPitch)
            return;
        if (counts[display.noteText]++ == 0)
            order.add (display.noteText);
    }

    /** The note shown most, with how many readings showed it; ("", 0) when none had a pitch.
        Of notes shown equally often, the first shown wins. */
    std::pair<juce::String, int> mostShown() const
    {
        std::pair<juce::String, int> best { {}, 0 };
        for (const auto& note : order)
            if (const auto count = counts.at (note); count > best.second)
                best = { note, count };
        return best;
    }

    int getReadings() const noexcept { return readings; }

    /** "Shown most: A2, for 0.98 s (23 of 23 readings)." or "No note shown: ..."; a run with
        no reading at all says so in its own words. */
    juce::String summaryLine (double secondsPerReading) const
    {
        const auto [note, count] = mostShown();
        if (count == 0)
            return "No note shown: no pitch in " + juce::String (readings) + " readings.";
        return "Shown most: " + note + ", for " + juce::String (count * secondsPerReading, 2) + " s ("
               + juce::String (count) + " of " + juce::String (readings) + " readings).";
    }

    /** The same as one JSON object. */
    juce::var summaryObject (double secondsPerReading) const
    {
        const auto [note, count] = mostShown();
        auto* summary = new juce::DynamicObject();
        summary->setProperty ("note", count > 0 ? juce::var (note) : juce::var());
        summary->setProperty ("seconds", count * secondsPerReading);
        summary->setProperty ("readings", count);
        summary->setProperty ("of", readings);
        summary->setProperty ("text", summaryLine (secondsPerReading));
        return juce::var (summary);
    }

private:
    std::map<juce::String, int> counts;
    juce::StringArray order; // first shown first
    int readings = 0;
};

} // namespace vey::cli
