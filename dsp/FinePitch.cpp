#include "dsp/FinePitch.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kCentsPerOctave = 1200.0;

// Sizes, at 44.1 and 48 kHz; higher rates scale them by a power of two (rateScale).
constexpr double kBaseRate = 48000.0;
constexpr double kScaleStep = 1.5;                // a rate beyond 1.5 times the base's doubles the sizes
constexpr int kLargestScale = 16;                 // up to 768 kHz; beyond, the analysis stays off
constexpr int kBaseHop = 1024;                    // samples between readings, ~21 ms
constexpr int kBasePeriodWindow = 4096;           // the NSDF's window; its longest lag, 2048, is 23.4 Hz at 48 kHz
constexpr int kBaseShortestFrame = 256;           // at an onset
constexpr int kBaseSteadyFrame = 1024;            // otherwise
constexpr int kFrameSizeSteps[] = { 4, 5, 6, 7 }; // frame sizes: these times powers of two
constexpr int kFrameDelayDivisor = 4;             // the earlier frame starts a quarter frame before

// The gates.
constexpr double kLevelGate = 1.0e-3;      // RMS of the NSDF window, mean removed: -60 dBFS
constexpr double kClarityGate = 0.6;       // a weaker winning key maximum is no pitch
constexpr double kKeyMaximumShare = 0.9;   // the first key maximum this close to the highest wins
constexpr double kRangeMarginCents = 50.0; // half a semitone beyond A0 and C8 is still in range

// The fine step.
constexpr double kPeriodsPerFrame = 5.0;      // harmonics 5 bins apart: beyond the main lobe (4 bins)
constexpr double kOnsetPeriodsPerFrame = 2.5; // the shortest frame at an onset
constexpr int kMaxHarmonics = 20;
constexpr double kSearchShare = 0.25;        // a harmonic's peak is looked for this share of the spacing either side
constexpr double kHighestPartialShare = 0.9; // of the Nyquist frequency: partials above are left out
constexpr double kHarmonicFloor = 0.01;      // -40 dB of the strongest harmonic's magnitude
constexpr double kFineAgreementCents = 20.0; // a fine estimate further from the period is no pitch yet
constexpr int kDivisors[] = { 2, 3 };        // multiples of the true period the octave check undoes
constexpr double kOffHarmonicShare = 0.01;   // -20 dB: a candidate's harmonics a divisor leaves out
constexpr double kDivisorConfirmation = 0.5; // the NSDF near the shorter period, at least
constexpr int kLowHarmonics = 3;             // a note shows one of its first three harmonics

// The onset.
constexpr int kShortestSound = 1;     // hops of sound before the first analysis
constexpr double kOnsetPeriods = 4.0; // a sound this many candidate periods long rules out its octave below

// Two notes in one window.
constexpr int kLargestPeriodFraction = 5; // a major third's common period is 4 and 5 of its notes'
constexpr int kShortLag = 32;             // below, the fraction's NSDF looks either side too
constexpr int kBaseRecent = 1024;         // the latest samples, that hold the newer note only
constexpr double kProbeShare = 0.03;      // of a lag: where the latest samples' own period is probed either side

// Following a note.
constexpr double kNoteChangeCents = 50.0;
constexpr int kAveragedReadings = 8; // about 170 ms

constexpr int kLanes = 8; // independent partial sums in the loops that add up a window
static_assert (kBaseHop % kLanes == 0, "a hop is whole steps of lanes");

// The 4-term Blackman-Harris window: side lobes at -92 dB, main lobe 4 bins either side.
constexpr double kBlackmanHarris[] = { 0.35875, 0.48829, 0.14128, 0.01168 };

std::mutex& planningLock()
{
    static std::mutex lock; // FFTW's planner is not thread-safe
    return lock;
}

double cents (double ratio) noexcept { return kCentsPerOctave * std::log2 (ratio); }

int rateScaleFor (double rate) noexcept
{
    int scale = 1;
    while (rate / scale > kBaseRate * kScaleStep && scale <= kLargestScale)
        scale *= 2;
    return scale;
}
} // namespace

struct FinePitch::Transforms
{
    int periodFft = 0; // the NSDF window and its longest lag: the autocorrelation without wrap-around
    float* periodIn = nullptr;
    fftwf_complex* periodSpectrum = nullptr;
    fftwf_plan periodForward = nullptr;
    fftwf_plan periodInverse = nullptr;
    std::vector<float> centred; // the NSDF window, mean removed

    struct Frame
    {
        int size = 0;
        fftwf_plan plan = nullptr;
        std::vector<float> window;
    };
    std::vector<Frame> frames;                // shortest first
    float* frameIn[2] = { nullptr, nullptr }; // the newer frame, then the earlier one
    fftwf_complex* frameSpectrum[2] = { nullptr, nullptr };

    Transforms (int periodLength, int shortestFrame, int longestFrame)
    {
        const std::lock_guard<std::mutex> held (planningLock());
        periodFft = periodLength + periodLength / 2;
        periodIn = fftwf_alloc_real (static_cast<size_t> (periodFft));
        periodSpectrum = fftwf_alloc_complex (static_cast<size_t> (periodFft / 2 + 1));
        periodForward = fftwf_plan_dft_r2c_1d (periodFft, periodIn, periodSpectrum, FFTW_ESTIMATE);
        periodInverse = fftwf_plan_dft_c2r_1d (periodFft, periodSpectrum, periodIn, FFTW_ESTIMATE);
        centred.resize (static_cast<size_t> (periodLength));


        int largest = 0;
        for (int power = shortestFrame / kFrameSizeSteps[0]; largest < longestFrame; power *= 2)
            for (const int step : kFrameSizeSteps)
            {
                const int size = step * power;
                if (size < shortestFrame || largest >= longestFrame)
                    continue;
                frames.push_back (Frame { size, nullptr, blackmanHarris (size) });
                largest = size;
            }
        for (int j = 0; j < 2; ++j)
        {
            frameIn[j] = fftwf_alloc_real (static_cast<size_t> (largest));
            frameSpectrum[j] = fftwf_alloc_complex (static_cast<size_t> (largest / 2 + 1));
        }
        for (auto& frame : frames)
            frame.plan = fftwf_plan_dft_r2c_1d (frame.size, frameIn[0], frameSpectrum[0], FFTW_ESTIMATE);
    }

    ~Transforms()
    {
        const std::lock_guard<std::mutex> held (planningLock());
        for (auto& frame : frames)
            fftwf_destroy_plan (frame.plan);
        fftwf_destroy_plan (periodForward);
        fftwf_destroy_plan (periodInverse);
        fftwf_free (periodIn);
        fftwf_free (periodSpectrum);
        for (int j = 0; j < 2; ++j)
        {
            fftwf_free (frameIn[j]);
            fftwf_free (frameSpectrum[j]);
        }
    }

    Transforms (const Transforms&) = delete;
    Transforms& operator= (const Transforms&) = delete;

    int longestFrame() const noexcept { return frames.back().size; }

    static std::vector<float> blackmanHarris (int size)
    {
        std::vector<float> window (static_cast<size_t> (size));
        for (int n = 0; n < size; ++n)
        {
            const double phase = 2.0 * kPi * n / size; // periodic: exact at every bin
            window[static_cast<size_t> (n)] = static_cast<float> (
                kBlackmanHarris[0] - kBlackmanHarris[1] * std::cos (phase) + kBlackmanHarris[2] * std::cos (2.0 * phase)
                - kBlackmanHarris[3] * std::cos (3.0 * phase));
        }
        return window;
    }
};

FinePitch::FinePitch() = default;
FinePitch::~FinePitch() = default;

void FinePitch::prepare (double newSampleRate)
{
    transforms.reset();
    history.clear();
    nsdf.clear();
    sampleRate = 0.0;
    hopSize = 0;

    const int scale = rateScaleFor (newSampleRate);
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate) || scale > kLargestScale)
    {
        reset();
        return;
    }

    sampleRate = newSampleRate;
    hopSize = kBaseHop * scale;
    recentLength = kBaseRecent * scale;
    steadyFrame = kBaseSteadyFrame * scale;
    periodWindow = kBasePeriodWindow * scale;
    const int longestLag = periodWindow / 2;
    const int longestWanted = static_cast<int> (std::ceil (kPeriodsPerFrame * longestLag));
    transforms = std::make_unique<Transforms> (periodWindow, kBaseShortestFrame * scale, longestWanted);

    const int longestFrame = transforms->longestFrame();
    const int needed = std::max (periodWindow, longestFrame + longestFrame / kFrameDelayDivisor);
    int size = 1;
    while (size < needed)
        size *= 2;
    history.assign (static_cast<size_t> (size), 0.0f);
    historyMask = size - 1;
    nsdf.assign (static_cast<size_t> (longestLag + 1), 0.0f);
    reset();
}

void FinePitch::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    writeIndex = 0;
    samplesSinceHop = 0;
    soundSamples = 0;
    pendingCoarse = 0.0;
    inNote = false;
    averaged = 0;
    noteSamples = 0;
    lastFine = 0.0;
    publish (Reading {});
}

FinePitch::Reading FinePitch::getReading() const noexcept
{
    // Every access sequentially consistent, with no fences (which ThreadSanitizer cannot follow):
    // a reading whose sequence did not change, and was even, was read whole.
    for (;;)
    {
        const auto before = sequence.load();
        Reading reading;
        reading.frequency = publishedFrequency.load();
        reading.clarity = publishedClarity.load();
        reading.state = static_cast<State> (publishedState.load());
        if ((before & 1u) == 0 && sequence.load() == before)
            return reading;
    }
}

void FinePitch::publish (const Reading& reading) noexcept
{
    const auto count = sequence.load (std::memory_order_relaxed); // only this thread writes it
    sequence.store (count + 1);
    publishedFrequency.store (reading.frequency);
    publishedClarity.store (reading.clarity);
    publishedState.store (static_cast<int> (reading.state));
    sequence.store (count + 2);
}

void FinePitch::copyRecent (float* destination, int count, int endsBefore) const noexcept
{
    // At most two runs: up to the ring's end, then from its start.
    const int start = (writeIndex - endsBefore - count) & historyMask;
    const int first = std::min (count, historyMask + 1 - start);
    std::copy_n (history.data() + start, first, destination);
    std::copy_n (history.data(), count - first, destination + first);
}

bool FinePitch::findPeriod (int window, double& period, double& clarity, bool& open) noexcept
{
    auto& t = *transforms;
    const int longestLag = window / 2;
    clarity = 0.0;
    open = false;

    // The window, mean removed (a DC offset is no pitch), and the level gate.
    float* const centred = t.centred.data();
    copyRecent (centred, window, 0);
    // In independent lanes, so that the sums do not wait on each other's additions.
    double sums[kLanes] = {};
    double squareSums[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= window; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
        {
            const double x = centred[i + l];
            sums[l] += x;
            squareSums[l] += x * x;
        }
    for (; i < window; ++i)
    {
        sums[0] += centred[i];
        squareSums[0] += static_cast<double> (centred[i]) * centred[i];
    }
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (int l = 0; l < kLanes; ++l)
    {
        sum += sums[l];
        sumOfSquares += squareSums[l];
    }
    const double average = sum / window;
    const double energy = std::max (0.0, sumOfSquares - sum * average);
    if (! (std::sqrt (energy / window) >= kLevelGate))
        return false;
    const auto dc = static_cast<float> (average);
    for (int j = 0; j < window; ++j)
    {
        centred[j] -= dc;
        t.periodIn[j] = centred[j];
    }

    // The autocorrelation through the FFT: the power spectrum's inverse.
    std::fill (t.periodIn + window, t.periodIn + t.periodFft, 0.0f);
    fftwf_execute_dft_r2c (t.periodForward, t.periodIn, t.periodSpectrum);
    for (int k = 0; k <= t.periodFft / 2; ++k)
    {
        auto& bin = t.periodSpectrum[k];
        bin[0] = bin[0] * bin[0] + bin[1] * bin[1];
        bin[1] = 0.0f;
    }
    fftwf_execute_dft_c2r (t.periodInverse, t.periodSpectrum, t.periodIn);

    // The NSDF: twice the correlation over the sum of both overlaps' squares.
    // First the sums of squares, lag by lag (each the last less what leaves the overlaps),
    // four lags a step so that only one subtraction a step waits on the one before; then the
    // ratios, which do not depend on each other.
    const auto leaving = [centred, window] (int lag)
    {
        const double a = centred[lag];
        const double b = centred[window - 1 - lag];
        return a * a + b * b;
    };
    float* const overlaps = nsdf.data();
    double squares = 2.0 * energy;
    int lag = 0;
    for (; lag + 4 <= longestLag + 1; lag += 4)
    {
        const double first = leaving (lag);
        const double two = first + leaving (lag + 1);
        const double three = two + leaving (lag + 2);
        overlaps[lag] = static_cast<float> (squares);
        overlaps[lag + 1] = static_cast<float> (squares - first);
        overlaps[lag + 2] = static_cast<float> (squares - two);
        overlaps[lag + 3] = static_cast<float> (squares - three);
        squares -= three + leaving (lag + 3);
    }
    for (; lag <= longestLag; ++lag)
    {
        overlaps[lag] = static_cast<float> (squares);
        squares -= leaving (lag);
    }
    // No overlap is no periodicity: 0, by a factor rather than a branch, so that the loop runs
    // on vectors (the division is always defined).
    const auto scale = static_cast<float> (2.0 / t.periodFft);
    for (lag = 0; lag <= longestLag; ++lag)
    {
        const float overlap = overlaps[lag];
        const auto positive = static_cast<float> (overlap > 0.0f);
        overlaps[lag] = positive * (scale * t.periodIn[lag]) / std::max (overlap, std::numeric_limits<float>::min());
    }

    // Key maxima: the highest point of each positive lobe after the first negative one. The
    // highest of them is the highest value after that point; the winner, the first lobe that
    // comes close to it. Too low a highest is no pitch without a look at the lobes.
    lag = 1;
    while (lag <= longestLag && nsdf[static_cast<size_t> (lag)] > 0.0f)
        ++lag;
    if (lag > longestLag)
        return false;
    float highests[kLanes];
    std::fill_n (highests, kLanes, nsdf[static_cast<size_t> (lag)]);
    int scan = lag;
    for (; scan + kLanes <= longestLag + 1; scan += kLanes)
        for (int l = 0; l < kLanes; ++l)
            highests[l] = std::max (highests[l], overlaps[scan + l]);
    for (; scan <= longestLag; ++scan)
        highests[0] = std::max (highests[0], overlaps[scan]);
    const float highest = *std::max_element (highests, highests + kLanes);
    clarity = std::max (0.0f, highest);
    if (highest < kClarityGate)
        return false;

    const auto threshold = static_cast<float> (kKeyMaximumShare * highest);
    int bestLag = lag;
    while (nsdf[static_cast<size_t> (bestLag)] < threshold)
        ++bestLag;
    for (int next = bestLag + 1; next <= longestLag && nsdf[static_cast<size_t> (next)] > 0.0f; ++next)
        if (nsdf[static_cast<size_t> (next)] > nsdf[static_cast<size_t> (bestLag)])
            bestLag = next;
    const float best = nsdf[static_cast<size_t> (bestLag)];
    clarity = best;
    if (bestLag >= longestLag)
    {
        // Still rising at the longest lag: a period longer than the window can show (or,
        // while the sound is shorter than the window, can show yet).
        open = true;
        period = longestLag;
        return clarity >= kClarityGate;
    }
    const double before = nsdf[static_cast<size_t> (bestLag - 1)];
    const double at = best;
    const double after = nsdf[static_cast<size_t> (bestLag + 1)];
    const double curvature = before - 2.0 * at + after;
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    period = bestLag + std::clamp (offset, -0.5, 0.5);
    return clarity >= kClarityGate;
}

double FinePitch::recentPeriodicity (int window, double lag) const noexcept
{
    // The NSDF over the latest samples only, at the lag nearest `lag` and, for short lags where
    // a sample's step moves the peak far, at the lags either side too: the best.
    const float* const x = transforms->centred.data();
    const auto centre = static_cast<int> (std::lround (lag));
    const int reach = centre < kShortLag ? 1 : 0;
    double best = 0.0;
    for (int tau = std::max (1, centre - reach); tau <= centre + reach; ++tau)
    {
        const int length = std::min (recentLength, window - tau);
        float correlations[kLanes] = {};
        float squareSums[kLanes] = {};
        int j = window - length;
        for (; j + kLanes <= window; j += kLanes)
            for (int l = 0; l < kLanes; ++l)
            {
                const float a = x[j + l];
                const float b = x[j + l - tau];
                correlations[l] += a * b;
                squareSums[l] += a * a + b * b;
            }
        for (int l = 0; j < window; ++j, ++l)
        {
            const float a = x[j];
            const float b = x[j - tau];
            correlations[l] += a * b;
            squareSums[l] += a * a + b * b;
        }
        float correlation = 0.0f;
        float squares = 0.0f;
        for (int l = 0; l < kLanes; ++l)
        {
            correlation += correlations[l];
            squares += squareSums[l];
        }
        if (squares > 0.0f)
            best = std::max (best, 2.0 * static_cast<double> (correlation) / static_cast<double> (squares));
    }
    return best;
}

double FinePitch::recentPeriod (int window, double lag) const noexcept
{
    // The latest samples' own period near `lag`: the vertex of a parabola through their NSDF at
    // the whole lags nearest it and a few percent either side; 0 where that is no peak.
    const auto centre = static_cast<double> (std::lround (lag));
    const auto step = static_cast<double> (std::max (1L, std::lround (kProbeShare * lag)));
    const double before = recentPeriodicity (window, centre - step);
    const double at = recentPeriodicity (window, centre);
    const double after = recentPeriodicity (window, centre + step);
    const double curvature = before - 2.0 * at + after;
    if (! (curvature < 0.0))
        return 0.0;
    return centre + step * std::clamp (0.5 * (before - after) / curvature, -1.0, 1.0);
}

bool FinePitch::repeatsAt (double periodicity, double lag) noexcept
{
    // As well as a held note does, where a sample's step allows.
    return periodicity >= (lag < kShortLag ? kClarityGate : kKeyMaximumShare);
}

bool FinePitch::stillHeld (double& period, double& clarity, double& fine, int& frameLength) noexcept
{
    // The note held for a window's length, its last reading a fine one.
    if (! (lastFine > 0.0 && soundSamples >= periodWindow))
        return false;
    period = sampleRate / lastFine;

    // Only the latest samples, and the period before them, at the end of the NSDF's window:
    // mean removed, as the search would.
    const auto longestTau = static_cast<int> (std::lround (period)) + 1;
    const int span = std::min (periodWindow, recentLength + longestTau);
    float* const recent = transforms->centred.data() + (periodWindow - span);
    copyRecent (recent, span, 0);
    float sums[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= span; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
            sums[l] += recent[i + l];
    for (; i < span; ++i)
        sums[0] += recent[i];
    const float dc = std::accumulate (sums, sums + kLanes, 0.0f) / static_cast<float> (span);
    for (i = 0; i < span; ++i)
        recent[i] -= dc;

    // They repeat at the note's period...
    const double whole = recentPeriodicity (periodWindow, period);
    if (! repeatsAt (whole, period))
        return false;
    // ...and its harmonics give a fine frequency near the last. A pure tone a semitone away
    // still repeats nearly as well (its NSDF at a lag 6% off is 0.93), but its fine frequency
    // is a semitone off; a note a multiple higher shows as a divisor (its fine frequency that
    // multiple off), one without the period's low harmonics as none. Those need the search.
    int divisor = 1;
    fine = fineFrequency (period, false, divisor, frameLength);
    if (! (std::abs (cents (fine / lastFine)) <= kFineAgreementCents))
        return false;
    clarity = std::min (1.0, whole);
    return true;
}

int FinePitch::frameSpan (int frameLength) noexcept { return frameLength + frameLength / kFrameDelayDivisor; }

bool FinePitch::periodicAt (double shorterPeriod, bool searched) const noexcept
{
    if (! searched) // the NSDF is an older window's: the latest samples' instead
        return recentPeriodicity (periodWindow, shorterPeriod) >= kDivisorConfirmation;
    const auto centre = static_cast<int> (std::lround (shorterPeriod));
    float best = 0.0f;
    for (int lag = std::max (1, centre - 1); lag <= centre + 1 && lag < static_cast<int> (nsdf.size()); ++lag)
        best = std::max (best, nsdf[static_cast<size_t> (lag)]);
    return best >= kDivisorConfirmation;
}

double FinePitch::fineFrequency (double period, bool searched, int& divisor, int& frameLength) noexcept
{
    auto& t = *transforms;
    size_t chosen = t.frames.size() - 1;
    for (size_t i = 0; i < t.frames.size(); ++i)
        if (t.frames[i].size >= kPeriodsPerFrame * period && t.frames[i].size >= steadyFrame)
        {
            chosen = i;
            break;
        }
    // At an onset, a frame pair that reaches back before the sound sees a cut-off partial, whose
    // phase moves with the cut: shorter frames within the sound do better, down to a limit.
    while (chosen > 0 && frameSpan (t.frames[chosen].size) > soundSamples
           && t.frames[chosen - 1].size >= kOnsetPeriodsPerFrame * period)
        --chosen;
    const auto& frame = t.frames[chosen];
    const int size = frame.size;
    const int delay = size / kFrameDelayDivisor;
    frameLength = size;

    // The two frames, windowed, and their spectra.
    for (int j = 0; j < 2; ++j)
    {
        copyRecent (t.frameIn[j], size, j * delay);
        for (int i = 0; i < size; ++i)
            t.frameIn[j][i] *= frame.window[static_cast<size_t> (i)];
        fftwf_execute_dft_r2c (frame.plan, t.frameIn[j], t.frameSpectrum[j]);
    }
    const fftwf_complex* const newer = t.frameSpectrum[0];
    const fftwf_complex* const earlier = t.frameSpectrum[1];

    const double coarse = sampleRate / period;
    const double binWidth = sampleRate / size;
    const double spacing = coarse / binWidth; // bins between harmonics
    const int reach = std::max (1, static_cast<int> (kSearchShare * spacing));
    const int highestBin = size / 2 - 1;
    const double nyquist = 0.5 * sampleRate;
    const int harmonics = std::min (kMaxHarmonics, static_cast<int> (kHighestPartialShare * nyquist / coarse));

    // Each harmonic's peak bin, where it is a peak, and its power.
    int peakBin[kMaxHarmonics] = {};
    double power[kMaxHarmonics] = {};
    double strongest = 0.0;
    for (int k = 1; k <= harmonics; ++k)
    {
        const auto centre = static_cast<int> (std::lround (k * spacing));
        const int low = std::max (1, centre - reach);
        const int high = std::min (highestBin, centre + reach);
        int best = 0;
        double bestPower = 0.0;
        for (int b = low; b <= high; ++b)
        {
            const double p =
                static_cast<double> (newer[b][0]) * newer[b][0] + static_cast<double> (newer[b][1]) * newer[b][1];
            if (p > bestPower)
            {
                bestPower = p;
                best = b;
            }
        }
        // A peak at the edge of its search is another partial's skirt, not this harmonic.
        if (best <= low || best >= high)
            continue;
        peakBin[k - 1] = best;
        power[k - 1] = bestPower;
        strongest = std::max (strongest, bestPower);
    }

    // A period that is a multiple of the true one (an octave or a twelfth low, where the NSDF's
    // sampled peak at the true period fell short of its multiple's): the candidate's harmonics
    // that are not multiples of the divisor hold next to nothing, and the NSDF shows the
    // shorter period too (a frame reaching back before a low note's onset can miss its odd
    // harmonics; the NSDF, looking at the sound only, does not).
    double total = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        total += power[k - 1];
    divisor = 1;
    for (const int q : kDivisors)
    {
        double off = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            if (k % q != 0)
                off += power[k - 1];
        if (total > 0.0 && harmonics >= 2 * q && off < kOffHarmonicShare * total && periodicAt (period / q, searched))
        {
            divisor = q;
            break;
        }
    }

    // A note has some of its lowest harmonics. A period that none of them shows is a common
    // multiple of two notes' periods, as while one note gives way to the next (a fifth or a
    // major third apart, the octave below both): no pitch until the window holds one note.
    bool lowHarmonic = false;
    for (int k = divisor; k <= std::min (harmonics, kLowHarmonics * divisor); k += divisor)
        lowHarmonic = lowHarmonic || power[k - 1] >= kHarmonicFloor * kHarmonicFloor * strongest;
    if (! lowHarmonic)
        return 0.0;

    // Each harmonic's frequency from its phase advance over the delay, which at the bin's own
    // frequency is a quarter turn per bin (the delay is a quarter frame): the rest, within
    // half a turn, is the harmonic's offset from the bin. Weighted by k^2 |X|^2.
    double weighted = 0.0;
    double weights = 0.0;
    for (int k = divisor; k <= harmonics; k += divisor)
    {
        const int b = peakBin[k - 1];
        if (b == 0 || power[k - 1] < kHarmonicFloor * kHarmonicFloor * strongest)
            continue;
        // newer * conj (earlier), turned back by the bin's own advance: b quarter turns.
        const double nr = newer[b][0], ni = newer[b][1];
        const double er = earlier[b][0], ei = earlier[b][1];
        double re = nr * er + ni * ei;
        double im = ni * er - nr * ei;
        for (int turn = 0; turn < (b & 3); ++turn)
        {
            const double turned = im; // multiply by -i
            im = -re;
            re = turned;
        }
        const double advance = std::atan2 (im, re);
        const double binOffset = advance * size / (2.0 * kPi * delay);
        const double harmonicHz = (b + binOffset) * binWidth;
        const int number = k / divisor;
        const double weight = static_cast<double> (number) * number * power[k - 1];
        weighted += weight * harmonicHz / number;
        weights += weight;
    }
    return weights > 0.0 ? weighted / weights : coarse * divisor;
}

bool FinePitch::hopIsSound() const noexcept
{
    // In lanes, as the window's sums; the hop never wraps within a lane's step (both are
    // powers of two).
    double sums[kLanes] = {};
    double squareSums[kLanes] = {};
    const int start = (writeIndex - hopSize) & historyMask;
    for (int i = 0; i < hopSize; i += kLanes)
    {
        const float* const samples = history.data() + ((start + i) & historyMask);
        for (int l = 0; l < kLanes; ++l)
        {
            const double sample = samples[l];
            sums[l] += sample;
            squareSums[l] += sample * sample;
        }
    }
    double sum = 0.0;
    double squares = 0.0;
    for (int l = 0; l < kLanes; ++l)
    {
        sum += sums[l];
        squares += squareSums[l];
    }
    const double dc = sum / hopSize;
    return squares / hopSize - dc * dc >= kLevelGate * kLevelGate;
}

void FinePitch::analyse() noexcept
{
    samplesSinceHop = 0;
    soundSamples = hopIsSound() ? std::min (soundSamples + hopSize, static_cast<std::int64_t> (history.size())) : 0;

    // Since the sound began, the NSDF looks at the sound only: the silence before it would
    // weigh down its long lags (an octave too high at a low note's onset).
    const auto window = static_cast<int> (std::min (soundSamples, static_cast<std::int64_t> (periodWindow)));
    Reading reading;
    double period = 0.0;
    bool open = false;
    // A held note needs no search; otherwise the NSDF's candidate.
    double heldFine = 0.0;
    int heldFrame = 0;
    const bool held = stillHeld (period, reading.clarity, heldFine, heldFrame);
    bool found = held;
    if (! held)
    {
        found = window >= kShortestSound * hopSize && findPeriod (window, period, reading.clarity, open);

        // A sound shorter than the window shows no period beyond half its length: a candidate
        // waits until the octave below it would show too, and one still rising waits as well.
        if (found && window < periodWindow && (open || kOnsetPeriods * period > window))
            found = false;

        // The latest samples alone repeat at a fraction of the period: the window holds two
        // notes (one giving way to the next), and the period found is a common multiple of theirs.
        const double whole = found && ! open ? recentPeriodicity (window, period) : 0.0;
        if (found && ! open)
            for (int q = kLargestPeriodFraction; q >= 2; --q)
            {
                const double fraction = recentPeriodicity (window, period / q);
                if (fraction >= kClarityGate && fraction >= kKeyMaximumShare * whole)
                {
                    period /= q;
                    break;
                }
            }
    }
    lastFine = 0.0;

    bool implausible = false; // a period without a note's harmonics, or frames straddling a change
    if (found)
    {
        double coarse = sampleRate / period;
        double fine = coarse;
        int frameLength = 0;
        if (! open && cents (coarse / kHighestNote) <= kRangeMarginCents)
        {
            int divisor = 1;
            fine = held ? heldFine : fineFrequency (period, true, divisor, frameLength);
            frameLength = held ? heldFrame : frameLength;
            coarse *= divisor;
            // No note's harmonics: no pitch. Frames that straddle a change of note (their
            // estimate lies between the notes, away from the period): no pitch for now, or
            // within the note already shown, its period's frequency until they are past it.
            const bool sameNote = inNote && std::abs (cents (coarse / noteCoarse)) <= kNoteChangeCents;
            if (! (fine > 0.0))
                implausible = true;
            else if (! (std::abs (cents (fine / coarse)) <= kFineAgreementCents))
            {
                if (sameNote)
                    fine = coarse;
                else
                    implausible = true;
            }
        }

        reading.frequency = coarse;
        if (implausible)
            reading.state = State::noPitch;
        else if (open || cents (coarse / kLowestNote) < -kRangeMarginCents)
            reading.state = State::belowRange;
        else if (cents (coarse / kHighestNote) > kRangeMarginCents)
            reading.state = State::aboveRange;
        else
            reading.state = State::pitch;

        // From one note to another without a pause, the window and the frames hold both for a
        // while: another note shows once two readings in a row agree on it.
        const bool otherNote = inNote
                               && (std::abs (cents (coarse / noteCoarse)) > kNoteChangeCents
                                   || (averaged > 0 && std::abs (cents (fine / mean)) > kNoteChangeCents));
        // The latest samples must repeat at the new period too, nearly as well as a held note
        // does (where a sample's step allows): a period between the notes, or common to both,
        // does not. And a note's first reading must be their own period: a low pure tone
        // repeats nearly as well a few percent away, where a window holding two notes can put
        // the period (a reading between them), after a change or after a doubt that ended the
        // last note.
        if (reading.state == State::pitch && (otherNote || ! inNote))
        {
            const double lag = sampleRate / coarse;
            const double own = lag * (1.0 - kProbeShare) < kShortLag ? lag : recentPeriod (window, lag);
            const bool settled = own > 0.0 && std::abs (cents (lag / own)) <= kFineAgreementCents;
            const bool alone = ! otherNote || repeatsAt (recentPeriodicity (window, lag), lag);
            const bool again =
                ! otherNote || (pendingCoarse > 0.0 && std::abs (cents (coarse / pendingCoarse)) <= kNoteChangeCents);
            if (! alone || ! again || ! settled)
            {
                pendingCoarse = alone && otherNote ? coarse : 0.0;
                publish ({ 0.0, reading.clarity, State::noPitch });
                return;
            }
        }
        pendingCoarse = 0.0;

        if (reading.state == State::pitch)
        {
            if (! inNote || otherNote)
            {
                inNote = true;
                noteSamples = 0;
                averaged = 0;
            }
            noteCoarse = coarse;
            lastFine = fine;

            // Both frames within the note: into the note's mean.
            if (noteSamples >= frameSpan (frameLength))
            {
                averaged = std::min (averaged + 1, kAveragedReadings);
                mean = averaged == 1 ? fine : mean + (fine - mean) / averaged;
                reading.frequency = mean;
            }
            else
            {
                reading.frequency = fine;
            }
            noteSamples += hopSize;
        }
    }

    // A note is over when the gates close or a range shows; a passing doubt keeps it.
    if (reading.state != State::pitch && ! implausible)
    {
        inNote = false;
        averaged = 0;
        pendingCoarse = 0.0;
    }
    if (reading.state == State::noPitch)
        reading.frequency = 0.0;
    publish (reading);
}

} // namespace vey
