#include "dsp/StrumAnalysis.h"

#include "dsp/FftwPlanning.h"
#include "dsp/SpectrumPeaks.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeriodsOfLowest = 24.0; // the frame holds this many periods of the lowest string
constexpr double kLongestFrame = 0.4;     // s: a strum reads within 300 ms of its last string
constexpr double kHopSeconds = 0.021;
constexpr int kShortestFrame = 2048;
constexpr double kOnsetRise = 4.0;      // a hop this many times the recent hops' energy starts a sound
constexpr double kOnsetLevel = 1e-6;    // and at least this mean square (-60 dBFS)
constexpr double kLeastLevel = 1.0e-4;  // a partial's amplitude (-80 dBFS) under which nothing is heard
constexpr double kReachOfStrings = 1.1; // the peaks looked at reach a little beyond the searches

int powerOfTwoAtLeast (double value)
{
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

double sumOfSquares (const float* x, int count) noexcept
{
    constexpr int kLanes = 4;
    double lanes[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
            lanes[l] += static_cast<double> (x[i + l]) * x[i + l];
    for (; i < count; ++i)
        lanes[0] += static_cast<double> (x[i]) * x[i];
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

double sumOfSquares (const SampleRing::Runs& runs) noexcept
{
    return sumOfSquares (runs.first, runs.firstLength) + sumOfSquares (runs.second, runs.secondLength);
}

// The exact Blackman window: side lobes at -69 dB, the main lobe three bins either side.
std::vector<float> blackman (int size)
{
    std::vector<float> window (static_cast<size_t> (size));
    for (int n = 0; n < size; ++n)
    {
        const double phase = 2.0 * kPi * n / size;
        window[static_cast<size_t> (n)] = static_cast<float> (7938.0 / 18608.0 - 9240.0 / 18608.0 * std::cos (phase)
                                                              + 1430.0 / 18608.0 * std::cos (2.0 * phase));
    }
    return window;
}
} // namespace

struct StrumAnalysis::Transforms
{
    struct Frame
    {
        int size = 0;
        fftwf_plan plan = nullptr;
        std::vector<float> window;
    };
    std::vector<Frame> frames; // shortest first
    float* in = nullptr;
    // The last hops' spectra, each of the frame ending at its hop: the newer frame's is this
    // hop's, the earlier one's a quarter frame back, taken from here when that hop's frame was
    // of the same size (one transform a hop, not two).
    static constexpr int kHistory = 8;
    std::array<fftwf_complex*, kHistory> history {};
    std::array<int, kHistory> historySize {};
    std::array<std::uint64_t, kHistory> historyHop {};
    fftwf_complex* earlier = nullptr; // an earlier frame transformed afresh
    std::vector<float> scratch;
    std::vector<SpectrumPeak> peaks;

    explicit Transforms (const std::vector<int>& sizes)
        : scratch (static_cast<size_t> (sizes.back() / 2 + 1))
        , peaks (static_cast<size_t> (StringSearch::kMostPeaks))
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        const auto largest = static_cast<size_t> (sizes.back());
        in = fftwf_alloc_real (largest);
        for (auto*& each : history)
            each = fftwf_alloc_complex (largest / 2 + 1);
        earlier = fftwf_alloc_complex (largest / 2 + 1);
        for (const auto size : sizes)
            frames.push_back ({ size, fftwf_plan_dft_r2c_1d (size, in, earlier, FFTW_ESTIMATE), blackman (size) });
    }

    ~Transforms()
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        for (auto& planned : frames)
            fftwf_destroy_plan (planned.plan);
        fftwf_free (in);
        for (auto* each : history)
            fftwf_free (each);
        fftwf_free (earlier);
    }

    Transforms (const Transforms&) = delete;
    Transforms& operator= (const Transforms&) = delete;
};

StrumAnalysis::StrumAnalysis() = default;
StrumAnalysis::~StrumAnalysis() = default;

void StrumAnalysis::prepare (double rate, const std::vector<double>& stringTargets)
{
    sampleRate = rate;
    strings = std::min (static_cast<int> (stringTargets.size()), kMostStrings);
    std::copy (stringTargets.begin(), stringTargets.begin() + strings, targets.begin());
    lowestTarget = strings > 0 ? *std::min_element (targets.begin(), targets.begin() + strings) : 82.4;
    highestTarget = strings > 0 ? *std::max_element (targets.begin(), targets.begin() + strings) : lowestTarget;
    const auto lowest = lowestTarget;
    frame = powerOfTwoAtLeast (kPeriodsOfLowest * rate / lowest);
    while (frame > kShortestFrame && frame > kLongestFrame * rate)
        frame /= 2;
    hop = powerOfTwoAtLeast (kHopSeconds * rate);
    // The frames: the longest, and shorter ones down to a quarter of it for the moments after
    // an onset, when a longer frame would reach back before the strum.
    std::vector<int> sizes;
    for (int size = std::max (kShortestFrame, frame / 4); size <= frame; size *= 2)
        sizes.push_back (size);
    ring.prepare (powerOfTwoAtLeast (frame + frame / 4 + 1));
    transforms = std::make_unique<Transforms> (sizes);
    search.prepare (targets.data(), strings);
    reset();
}

void StrumAnalysis::release()
{
    transforms.reset();
    ring.release();
}

void StrumAnalysis::reset() noexcept
{
    ring.clear();
    sinceHop = 0;
    heard = 0;
    sinceOnset = 0;
    hopEnergy = recentEnergy = 0.0;
    hops = 0;
    for (auto& follower : followers)
        follower.reset();
    if (transforms != nullptr)
        transforms->historySize.fill (0); // no spectrum of the last run is this one's earlier frame
    publish (Reading { strings, {}, 0 });
}

void StrumAnalysis::process (const float* samples, int count) noexcept
{
    while (count > 0)
    {
        // Up to the next hop at a time; the hop's energy from the ring's cleaned samples (one
        // that is not finite must not stop every later onset), summed in lanes.
        const int run = std::min (count, hop - sinceHop);
        ring.push (samples, run);
        hopEnergy += sumOfSquares (ring.latest (run));
        samples += run;
        count -= run;
        heard += run;
        sinceOnset += run;
        sinceHop += run;
        if (sinceHop == hop)
        {
            sinceHop = 0;
            // A hop much louder than the last few starts a sound: a strum, or a string struck.
            const auto energy = hopEnergy / hop;
            if (energy > kOnsetLevel && energy > kOnsetRise * recentEnergy)
                sinceOnset = hop;
            recentEnergy = 0.75 * recentEnergy + 0.25 * energy;
            hopEnergy = 0.0;
            analyse();
        }
    }
}

void StrumAnalysis::analyse() noexcept
{
    auto& t = *transforms;
    // The longest frame pair that lies within the sound since its onset, or the shortest.
    size_t chosen = 0;
    for (size_t i = 1; i < t.frames.size(); ++i)
        if (t.frames[i].size + t.frames[i].size / 4 <= sinceOnset)
            chosen = i;
    const auto& f = t.frames[chosen];
    const int size = f.size, delay = size / 4;
    // The two frames, a quarter frame apart, each windowed and transformed; the earlier one kept
    // from its own hop where it can be.
    const auto transform = [&] (int endsBefore, fftwf_complex* into)
    {
        ring.copyLatest (t.in, size, endsBefore);
        for (int i = 0; i < size; ++i)
            t.in[i] *= f.window[static_cast<size_t> (i)];
        fftwf_execute_dft_r2c (f.plan, t.in, into);
    };
    const auto slot = static_cast<size_t> (hops % Transforms::kHistory);
    fftwf_complex* const newer = t.history[slot];
    transform (0, newer);
    t.historySize[slot] = size;
    t.historyHop[slot] = hops;
    fftwf_complex* earlier = t.earlier;
    const auto back = static_cast<std::uint64_t> (delay / hop);
    const auto then = static_cast<size_t> ((hops + Transforms::kHistory - back) % Transforms::kHistory);
    if (delay % hop == 0 && back < Transforms::kHistory && hops >= back && t.historySize[then] == size
        && t.historyHop[then] == hops - back)
        earlier = t.history[then];
    else
        transform (delay, earlier);
    const auto binWidth = sampleRate / size;
    const auto lowest = lowestTarget, highest = highestTarget;
    // A sine of the least level, as its peak's power shows through the window (its gain 0.42).
    const auto leastPower = std::pow (kLeastLevel * 0.42 * size * 0.5, 2.0);
    const auto highestPeak = std::min (0.45 * sampleRate, highest * StringSearch::kMostPartials * kReachOfStrings);
    const auto found = SpectrumPeaks::find (newer, earlier, size, binWidth, lowest / kReachOfStrings / 1.1, highestPeak,
                                            leastPower, t.scratch.data(), t.peaks.data(), StringSearch::kMostPeaks);
    std::sort (t.peaks.begin(), t.peaks.begin() + found.count,
               [] (const SpectrumPeak& a, const SpectrumPeak& b) { return a.frequency < b.frequency; });
    auto each =
        search.search (t.peaks.data(), found.count, found.floorPower, binWidth, chosen == 0 && t.frames.size() > 1);
    std::array<double, kMostStrings> frequencies {};
    for (int s = 0; s < strings; ++s)
        frequencies[static_cast<size_t> (s)] = each[static_cast<size_t> (s)].frequency;
    separation.separate ({ newer, earlier, size, delay, binWidth }, frequencies.data(), strings, highestPeak,
                         found.floorPower);
    for (int s = 0; s < strings; ++s)
        each[static_cast<size_t> (s)].frequency = frequencies[static_cast<size_t> (s)];

    Reading reading;
    reading.strings = strings;
    reading.hops = ++hops;
    // Until a whole frame has been heard, what it shows reaches back before the input began.
    const bool heardAFrame = heard >= size;
    for (int s = 0; s < strings; ++s)
        reading.each[static_cast<size_t> (s)] =
            followers[static_cast<size_t> (s)].follow (heardAFrame ? each[static_cast<size_t> (s)].frequency : 0.0);
    publish (reading);
}

void StrumAnalysis::publish (const Reading& reading) noexcept
{
    const auto count = sequence.load (std::memory_order_relaxed);
    sequence.store (count + 1);
    for (int s = 0; s < kMostStrings; ++s)
    {
        const auto& shown = reading.each[static_cast<size_t> (s)];
        published[static_cast<size_t> (s)].state.store (shown.sounding ? 1 : 0);
        published[static_cast<size_t> (s)].frequency.store (shown.frequency);
    }
    publishedHops.store (reading.hops);
    sequence.store (count + 2);
}

StrumAnalysis::Reading StrumAnalysis::getReading() const noexcept
{
    for (;;)
    {
        const auto before = sequence.load();
        Reading reading;
        reading.strings = strings;
        for (int s = 0; s < kMostStrings; ++s)
        {
            reading.each[static_cast<size_t> (s)].sounding = published[static_cast<size_t> (s)].state.load() != 0;
            reading.each[static_cast<size_t> (s)].frequency = published[static_cast<size_t> (s)].frequency.load();
        }
        reading.hops = publishedHops.load();
        if ((before & 1u) == 0 && sequence.load() == before)
            return reading;
    }
}

} // namespace vey
