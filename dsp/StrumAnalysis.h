#pragma once

#include "dsp/PartialSeparation.h"
#include "dsp/SampleRing.h"
#include "dsp/StringFollower.h"
#include "dsp/StringSearch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vey
{

/** Every open string of an instrument at once, from one mixed input: a strum read string by
    string. Each hop (about 21 ms) takes two long frames a quarter frame apart, finds the
    spectrum's peaks with their frequencies from the phase advance between the frames
    (SpectrumPeaks), looks for each string near its own note (StringSearch: a string up to about a
    semitone off is still that string; partials a lower string explains are not taken for a
    higher one), and follows each string from hop to hop (StringFollower). The frames hold 24
    periods of the lowest string (at most 0.4 s); after an onset, the longest that lies within
    the sound since, down to a quarter of that.

    prepare() allocates, makes the windows and plans (under the planning lock); after it,
    process() neither allocates nor locks. One thread processes; any thread reads the last
    reading (a sequence lock, as PublishedReading). */
class StrumAnalysis final
{
public:
    static constexpr int kMostStrings = StringSearch::kMostStrings;

    struct Reading
    {
        int strings = 0;
        std::array<StringFollower::Shown, kMostStrings> each {}; // string 1 (the highest) first
        std::uint64_t hops = 0;                                  // hops analysed so far
    };

    StrumAnalysis();
    ~StrumAnalysis();
    StrumAnalysis (const StrumAnalysis&) = delete;
    StrumAnalysis& operator= (const StrumAnalysis&) = delete;

    /** For strings tuned to `targets` (Hz, string 1 first, at most kMostStrings) at this rate. */
    void prepare (double sampleRate, const std::vector<double>& targets);
    void release();
    void reset() noexcept;

    bool isPrepared() const noexcept { return transforms != nullptr; }
    int getHopSize() const noexcept { return hop; }

    /** Takes a block of samples; analyses at every hop it completes. */
    void process (const float* samples, int count) noexcept;

    /** The last hop's reading, from any thread. */
    Reading getReading() const noexcept;

private:
    void analyse() noexcept;
    void publish (const Reading& reading) noexcept;

    struct Transforms; // the FFT plans and their buffers, kept out of this header

    double sampleRate = 0.0;
    int frame = 0, hop = 0; // the longest frame; a hop
    int strings = 0;
    std::array<double, kMostStrings> targets {};
    double lowestTarget = 0.0, highestTarget = 0.0; // of the strings, for the peaks looked at
    SampleRing ring;
    int sinceHop = 0;
    std::int64_t heard = 0;      // samples taken since the reset
    std::int64_t sinceOnset = 0; // since the last onset, as the hops' energy tells it
    double hopEnergy = 0.0, recentEnergy = 0.0;
    std::unique_ptr<Transforms> transforms;
    StringSearch search;
    PartialSeparation separation;
    std::array<StringFollower, kMostStrings> followers {};
    std::uint64_t hops = 0;

    // The published reading: the sequence odd while it is written.
    std::atomic<std::uint64_t> sequence { 0 };
    struct PublishedString
    {
        std::atomic<int> state { 0 };
        std::atomic<double> frequency { 0.0 };
    };
    std::array<PublishedString, kMostStrings> published {};
    std::atomic<std::uint64_t> publishedHops { 0 };
};

} // namespace vey
