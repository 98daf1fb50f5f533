#pragma once

#include <array>

namespace vey
{

/** A spectrum's peak: its frequency (from the phase advance between two frames), its power. */
struct SpectrumPeak
{
    double frequency = 0.0; // Hz
    double power = 0.0;     // |X|^2 at the peak's bin
    double spread = 0.0;    // Hz: how far the bins beside it tell another frequency (0: a lone partial's lobe)
};

/** Each string of an instrument looked for in one hop's peaks, near its own note: pure, tested
    with tables of peaks and no audio.

    The strings are taken from the lowest up. A string is found where a peak within its search
    (a semitone and a tenth either way, less where another string is nearer) starts a series of
    partials that the lower strings found do not explain, and carries a share of that series'
    power itself: a lower string claims the power its own
    series would have at each of its partials (as much as the louder of its neighbouring
    partials, twice over), so that the A string's third partial, which lies near the high E, is
    no high E. Its frequency is from its partials that lie clear of every other string's (four bins
    from them, or a bin and a half where the bins beside the peak show it alone): the mean of each
    one's frequency over its number, weighed by number squared times power. */
class StringSearch
{
public:
    static constexpr int kMostStrings = 12;
    static constexpr int kMostPeaks = 512;
    static constexpr int kMostPartials = 16;

    struct Found
    {
        double frequency = 0.0; // Hz; 0: not found
        double power = 0.0;     // the partials' power it was found by
    };

    /** For strings tuned to `targets` (Hz, any order, `count` of them). */
    void prepare (const double* targets, int count) noexcept;

    /** The strings in `peaks` (ascending in frequency, `count` of them) of a spectrum of this bin
        width, in the order of the targets; `floorPower` is the least power a partial is heard at.
        `atOnset`: the frames are the shortest, just after an onset, where the strings are still
        being struck and a peak's place tells little of whose partials lie in it. */
    std::array<Found, kMostStrings> search (const SpectrumPeak* peaks, int count, double floorPower, double binWidth,
                                            bool atOnset = false) noexcept;

private:
    /** byPitch[self]'s frequency from its partials that lie clear of every other string's, as
        `fundamentals` (by pitch, 0 for a string not found) put them; 0 where none is its own. */
    double ownFrequency (const SpectrumPeak* peaks, int count, double binWidth, int self,
                         const std::array<double, kMostStrings>& fundamentals, bool parted) const noexcept;

    /** Whether `hz` lies in the search of a string other than byPitch[self]. */
    bool onAnotherString (double hz, int self) const noexcept;

    struct String
    {
        double target = 0.0;
        double lowest = 0.0, highest = 0.0; // its search, Hz
        int index = 0;                      // in the targets' order
    };
    std::array<String, kMostStrings> byPitch {}; // lowest first
    int strings = 0;
    std::array<double, kMostPeaks> claimed {}; // the power of each peak the strings found explain
};

} // namespace vey
