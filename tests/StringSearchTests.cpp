// Each string looked for in a hop's peaks: tables of peaks, no audio.
#include "dsp/StringSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kBinWidth = 48000.0 / 16384.0;

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }
double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

/** A string's partials as peaks: partial k at k f with power 1 / k^4 (as a plucked string's
    fall), `gain` times over. */
void addString (std::vector<vey::SpectrumPeak>& peaks, double hz, double gain = 1.0, int partials = 12)
{
    for (int k = 1; k <= partials; ++k)
        peaks.push_back ({ k * hz, gain / std::pow (k, 4.0) });
}

/** Peaks at one frequency merge into one, their powers summed, as one lobe shows them. */
std::vector<vey::SpectrumPeak> merged (std::vector<vey::SpectrumPeak> peaks)
{
    std::sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
    std::vector<vey::SpectrumPeak> out;
    for (const auto& p : peaks)
        if (! out.empty() && p.frequency - out.back().frequency < 2.0 * kBinWidth)
            out.back() = { out.back().power >= p.power ? out.back().frequency : p.frequency,
                           out.back().power + p.power };
        else
            out.push_back (p);
    return out;
}
} // namespace

TEST (StringSearch, FindsEachStringNearItsNoteAndNoneThatALowerStringsPartialsExplain)
{
    // A guitar, string 1 (E4) first; each case the strings sounding (lowest first: E2 A2 D3 G3 B3
    // E4), their cents off, and what must be found.
    const std::vector<int> keys { 40, 45, 50, 55, 59, 64 };
    std::vector<double> targets;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        targets.push_back (keyHz (*key));
    const struct
    {
        const char* what;
        std::vector<double> detunes;
        std::vector<bool> sounding; // lowest first
    } cases[] = {
        { "all in tune", { 0, 0, 0, 0, 0, 0 }, { true, true, true, true, true, true } },
        { "each off, one nearly a semitone", { -30, 20, -45, 95, 35, -15 }, { true, true, true, true, true, true } },
        { "the high E silent: the low E's fourth and the A's third on its note",
          { 0, -1.955, 0, 0, 0, 0 },
          { true, true, true, true, true, false } },
        { "the B silent: the low E's third on its note",
          { 1.955, 0, 0, 0, 0, 0 },
          { true, true, true, true, false, true } },
        { "the A alone", { 0, 30, 0, 0, 0, 0 }, { false, true, false, false, false, false } },
        { "the high E in unison with the low E's fourth, and sounding",
          { 0, 0, 0, 0, 0, 0 },
          { true, false, false, false, false, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<vey::SpectrumPeak> peaks;
        for (size_t s = 0; s < keys.size(); ++s)
            if (c.sounding[s])
                addString (peaks, keyHz (keys[s]) * std::pow (2.0, c.detunes[s] / 1200.0));
        peaks = merged (peaks);
        // The same in the shortest frames after an onset.
        for (const bool atOnset : { false, true })
        {
            SCOPED_TRACE (atOnset ? "at an onset" : "later");
            vey::StringSearch search;
            search.prepare (targets.data(), static_cast<int> (targets.size()));
            const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, kBinWidth, atOnset);
            for (size_t s = 0; s < keys.size(); ++s)
            {
                const auto number = keys.size() - s; // string 1 is the highest
                const auto& f = found[number - 1];
                EXPECT_EQ (f.frequency > 0.0, c.sounding[s]) << "string " << number << " at " << f.frequency;
                if (c.sounding[s] && f.frequency > 0.0)
                {
                    EXPECT_NEAR (cents (f.frequency, keyHz (keys[s])), c.detunes[s], 2.0) << "string " << number;
                }
            }
        }
    }
}

TEST (StringSearch, AStringIsNoStringOnAHigherStringsPartialsAlone)
{
    // The high E sounds; at the muted B's note, a faint peak (a resonance, -60 dB). The high E's
    // third partial lies on the B's fourth: the faint peak with it is no B string, as its own
    // first partial carries almost none of that series.
    const double b3 = keyHz (59), e4 = keyHz (64);
    const double targets[] = { e4, b3 };
    std::vector<vey::SpectrumPeak> peaks;
    addString (peaks, e4);
    peaks.push_back ({ b3, 1e-6 });
    peaks = merged (peaks);
    vey::StringSearch search;
    search.prepare (targets, 2);
    const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, kBinWidth);
    EXPECT_NEAR (found[0].frequency, e4, 1e-6);
    EXPECT_FALSE (found[1].frequency > 0.0) << "a B at " << found[1].frequency;
}

TEST (StringSearch, ASearchReachesASemitoneAndATenthOrHalfWayToANearerString)
{
    // A string 105 cents sharp is still it; 115 cents is not. A ukulele's G4 and A4 lie a tone
    // apart: each reaches half way.
    const double e2 = keyHz (40);
    for (const auto& [off, found] :
         { std::pair { 105.0, true }, std::pair { -105.0, true }, std::pair { 115.0, false } })
    {
        std::vector<vey::SpectrumPeak> peaks;
        addString (peaks, e2 * std::pow (2.0, off / 1200.0));
        vey::StringSearch search;
        search.prepare (&e2, 1);
        EXPECT_EQ (search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, kBinWidth)[0].frequency > 0.0,
                   found)
            << off << " cents";
    }
    const double ukulele[] = { keyHz (69), keyHz (64), keyHz (60), keyHz (67) };
    std::vector<vey::SpectrumPeak> peaks;
    addString (peaks, keyHz (67) * std::pow (2.0, 110.0 / 1200.0)); // the G 110 cents sharp: nearer the A
    vey::StringSearch search;
    search.prepare (ukulele, 4);
    const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, kBinWidth);
    EXPECT_GT (found[0].frequency, 0.0) << "taken for the A, a tone above the G";
    EXPECT_FALSE (found[3].frequency > 0.0);
}

TEST (StringSearch, ABassStringReadsFromPartialsWhoseLobesItSharesWithNone)
{
    // A bass's low E and A in frames of 8192 samples: every partial of the A lies within four bins
    // of one of the low E's. Where the bins beside its peaks show each alone (no spread), the A is
    // read from those partials; where each shares its lobe, from its first peak, which the low
    // E's first partial pulls a little sharp.
    constexpr double binWidth = 48000.0 / 8192.0;
    const double e1 = keyHz (28), a1 = keyHz (33) * std::pow (2.0, 12.0 / 1200.0), pulledA1 = a1 * 1.004;
    const double targets[] = { keyHz (33), e1 };
    const struct
    {
        const char* what;
        double spread; // of each of the A's partials above its first, of its frequency
        double read;
    } cases[] = {
        { "each alone in its lobe", 0.0, a1 },
        { "each with another in its lobe", 0.003, pulledA1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<vey::SpectrumPeak> peaks;
        for (int k = 1; k <= 12; ++k)
            peaks.push_back ({ k * e1, 1.0 / std::pow (k, 4.0) });
        peaks.push_back ({ pulledA1, 1.0, 0.01 * pulledA1 });
        for (int k = 2; k <= 12; ++k)
        {
            // Partials within a bin and a half of the low E's are one peak, its power the sum.
            const double hz = k * a1;
            const auto near =
                std::find_if (peaks.begin(), peaks.end(),
                              [&] (const auto& p) { return std::abs (p.frequency - hz) < 1.5 * binWidth; });
            if (near != peaks.end())
                near->power += 1.0 / std::pow (k, 4.0);
            else
                peaks.push_back ({ hz, 1.0 / std::pow (k, 4.0), c.spread * hz });
        }
        std::sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
        vey::StringSearch search;
        search.prepare (targets, 2);
        const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, binWidth);
        EXPECT_NEAR (cents (found[0].frequency, c.read), 0.0, 0.01);
        EXPECT_NEAR (found[1].frequency, e1, 1e-6);
    }
}

TEST (StringSearch, AStringWithPartialsClearOfEveryOtherReadsFromThoseAlone)
{
    // An A string 32 cents sharp beside an in-tune low E: its first two partials lie far from
    // the low E's, its third two bins from the low E's fourth. That one shows no other partial
    // in its lobe, but its peak lies a little sharp (where the other's partial is not quite
    // where its series puts it): the clear partials alone tell the string.
    const double e2 = keyHz (40), a2 = 112.0;
    const double targets[] = { keyHz (45), e2 };
    std::vector<vey::SpectrumPeak> peaks;
    addString (peaks, e2);
    peaks.push_back ({ a2, 1.0 });
    peaks.push_back ({ 2.0 * a2, 1.0 / 16.0 });
    peaks.push_back ({ 3.0 * a2 * std::pow (2.0, 3.0 / 1200.0), 1.0 / 81.0 });
    std::sort (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
    vey::StringSearch search;
    search.prepare (targets, 2);
    const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, kBinWidth);
    EXPECT_NEAR (cents (found[0].frequency, a2), 0.0, 0.01);
}

TEST (StringSearch, ABassDStringOnTheLowEsSecondPartialIsFoundOutsideAnOnset)
{
    // Frames of 8192 samples: the D string's first partial, 9 Hz below the low E's second, shares
    // its lobe; their peak lies between them, pulled off the E's partial onto the D's note. The
    // low E claims there only what its own series would have, and the D is found; in the
    // shortest frames after an onset, where every lobe may hold several partials, the E claims
    // all of the peak.
    constexpr double binWidth = 48000.0 / 8192.0;
    const double e1 = keyHz (28), d2 = keyHz (38);
    const double targets[] = { d2, e1 };
    std::vector<vey::SpectrumPeak> partials;
    for (int k = 1; k <= 12; ++k)
        partials.push_back ({ k * e1, 1.0 / std::pow (k, 4.0) });
    for (int k = 1; k <= 8; ++k)
        partials.push_back ({ k * d2, 1.0 / std::pow (k, 4.0) });
    // Partials within two bins are one peak, between them by their powers, its bins
    // turned apart.
    std::sort (partials.begin(), partials.end(),
               [] (const auto& a, const auto& b) { return a.frequency < b.frequency; });
    std::vector<vey::SpectrumPeak> peaks;
    for (const auto& p : partials)
        if (! peaks.empty() && p.frequency - peaks.back().frequency < 2.0 * binWidth)
        {
            auto& last = peaks.back();
            const double power = last.power + p.power;
            last = { (last.frequency * last.power + p.frequency * p.power) / power, power, 0.01 * p.frequency };
        }
        else
            peaks.push_back (p);
    for (const bool atOnset : { false, true })
    {
        SCOPED_TRACE (atOnset ? "at an onset" : "later");
        vey::StringSearch search;
        search.prepare (targets, 2);
        const auto found = search.search (peaks.data(), static_cast<int> (peaks.size()), 1e-9, binWidth, atOnset);
        EXPECT_EQ (found[0].frequency > 0.0, ! atOnset) << "a D at " << found[0].frequency;
        if (! atOnset)
        {
            EXPECT_NEAR (cents (found[0].frequency, d2), 0.0, 5.0);
            EXPECT_NEAR (cents (found[1].frequency, e1), 0.0, 1.0);
        }
    }
}
