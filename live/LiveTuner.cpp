#include "live/LiveTuner.h"

namespace vey::live
{

namespace
{
constexpr int kWindowSize = PitchDetector::kWindowSize;
}

LiveTuner::LiveTuner (TunerProcessor& processorToFeed, view::Analysis analysisChoice,
                      std::vector<juce::Array<int>> inputs)
    : processor (processorToFeed)
    , chosen (analysisChoice)
    , routes (std::move (inputs))
    , queue (kQueueSize)
{
    makeAnalyses();
    silence.clear();
}

void LiveTuner::reconfigure (view::Analysis analysisChoice, std::vector<juce::Array<int>> inputs)
{
    jassert (! running.load());
    chosen = analysisChoice;
    routes = InputRoutes (std::move (inputs));
    makeAnalyses();
    fineRate = 0.0; // the new analyses are prepared at the next start
    presentInputs = 0;
}

void LiveTuner::makeAnalyses()
{
    static_assert (kMaxInputs <= 64, "a bit per input in presentInputs");
    jassert (routes.size() <= static_cast<size_t> (kMaxInputs));
    jassert (chosen == view::Analysis::fine || routes.followDevice());
    fine.clear();
    for (size_t input = 0; input < routes.size(); ++input)
    {
        fine.push_back (std::make_unique<FinePitch>());
        fine.back()->setReference (reference.load());
    }
    for (auto& slot : queue)
        slot.readings.assign (routes.size(), {});
    queueIndex.reset();
}

void LiveTuner::setReference (double a4) noexcept
{
    reference.store (a4);
    // The analyses are only replaced while no device runs, on the thread that calls this.
    for (auto& analysis : fine)
        analysis->setReference (a4);
}

void LiveTuner::setStrum (std::vector<double> targets)
{
    jassert (! running.load());
    strumTargets = std::move (targets);
}

bool LiveTuner::isInputPresent (int input) const noexcept
{
    return input >= 0 && input < kMaxInputs && ((presentInputs.load() >> input) & 1u) != 0;
}

view::Reading LiveTuner::getReading (int input) const noexcept
{
    if (chosen == view::Analysis::plugin)
        return view::Reading::published (processor.getFrequency());
    return view::Reading::fine (fine[static_cast<size_t> (input)]->getReading());
}

bool LiveTuner::popAnalysis (Analysis& analysis) noexcept
{
    const auto scope = queueIndex.read (1);
    if (scope.blockSize1 == 0)
        return false;
    analysis = queue[static_cast<size_t> (scope.startIndex1)];
    return true;
}

void LiveTuner::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto channels = routes.place (device->getActiveInputChannels());
    juce::uint64 present = 0;
    for (size_t input = 0; input < routes.size(); ++input)
        if (routes[input].first != InputRoutes::kSilent)
            present |= juce::uint64 { 1 } << input;
    const auto rate = device->getCurrentSampleRate();
    const auto blockSize = std::max (device->getCurrentBufferSizeSamples(), 1);

    // The processor mixes what its layout holds; with no input, or a list of inputs (the fine
    // analysis's alone), it is left as it was.
    auto tuned = channels;
    if (routes.followDevice() && channels > 0 && ! processor.prepareForChannels (channels, rate, blockSize))
        tuned = 0;

    scratch.setSize (std::max (channels, 1), blockSize);
    scratchCapacity = blockSize;
    zeros.assign (static_cast<size_t> (blockSize), 0.0f);
    if (chosen == view::Analysis::fine && ! juce::exactlyEqual (fineRate, rate))
    {
        for (auto& analysis : fine)
            analysis->prepare (rate); // sizes and plans its transforms: only when the rate changes
        fineRate = rate;
    }
    // Strum mode's analysis is sized and planned only when its strings or the rate change.
    strumming = chosen == view::Analysis::fine && ! strumTargets.empty();
    if (strumming && (strumTargets != strumPreparedFor || ! juce::exactlyEqual (strumRate, rate)))
    {
        strum.prepare (rate, strumTargets);
        strumPreparedFor = strumTargets;
        strumRate = rate;
    }
    if (strumming)
        strum.reset();
    mixed.assign (static_cast<size_t> (blockSize), 0.0f);
    const auto hop = fine.front()->getHopSize();
    samplesPerAnalysis = chosen == view::Analysis::fine && hop > 0 ? hop : PitchDetector::kWindowSize;
    samplesSinceStart = 0;
    samplesTuned = 0;
    sampleRate = rate;
    // The callback is not running here: the device calls this before it sets the callback.
    publishSilence();
    channelsTuned = tuned;
    presentInputs = present;
    running = true;
}

bool LiveTuner::clearReading() noexcept
{
    if (busy.exchange (true, std::memory_order_acquire))
        return false;
    publishSilence();
    samplesSinceStart = 0; // the callback's windows start again with the detector's
    busy.store (false, std::memory_order_release);
    return true;
}

void LiveTuner::publishSilence() noexcept
{
    // A new window, filled with zeros, publishes "no pitch" and leaves the next window empty. (The
    // zeros must not finish a window begun with the input: that would read as a made-up note.)
    const auto rate = sampleRate.load();
    processor.prepareToPlay (rate > 0.0 ? rate : 48000.0, kWindowSize);
    processor.processBlock (silence, noMidi);
    // Each input's hops end at its own point of the first input's hop, spread evenly (a few
    // zeros pushed ahead of it), so that the analyses of many inputs fall in different callbacks:
    // all in one, 64 inputs would take longer than a 32-sample period.
    const auto inputs = fine.size();
    for (size_t input = 0; input < inputs; ++input)
    {
        auto& analysis = *fine[input];
        analysis.reset();
        const auto lead = static_cast<size_t> (analysis.getHopSize()) * input / inputs;
        for (size_t i = 0; i < lead; ++i)
            analysis.pushSample (0.0f);
    }
}

void LiveTuner::audioDeviceStopped()
{
    running = false;
    presentInputs = 0;
    processor.releaseResources();
}

void LiveTuner::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                  float* const* outputChannelData, int numOutputChannels,
                                                  int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    callbacks.fetch_add (1, std::memory_order_relaxed);

    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    if (channelsTuned.load (std::memory_order_relaxed) <= 0 || numInputChannels <= 0 || numSamples <= 0)
        return;
    if (busy.exchange (true, std::memory_order_acquire))
        return; // clearReading() is at work: this block is dropped

    // Pieces end where an analysis window ends, so that each analysis is read as it publishes.
    for (int done = 0; done < numSamples;)
    {
        const auto perAnalysis = samplesPerAnalysis.load (std::memory_order_relaxed);
        const auto toAnalysis = perAnalysis - static_cast<int> (samplesSinceStart % perAnalysis);
        const auto count = std::min ({ numSamples - done, toAnalysis, scratchCapacity });
        tune (inputChannelData, numInputChannels, done, count);
        done += count;
    }
    samplesTuned.store (samplesSinceStart, std::memory_order_release);
    busy.store (false, std::memory_order_release);
}

void LiveTuner::tune (const float* const* inputs, int available, int offset, int count) noexcept
{
    // The buffer was sized at the start, so this only narrows it. A block with fewer channels
    // than the layout (the device's count changing under a restart) repeats its last one.
    const auto channels = channelsTuned.load (std::memory_order_relaxed);
    if (chosen == view::Analysis::plugin)
    {
        scratch.setSize (channels, count, false, false, true);
        for (int channel = 0; channel < channels; ++channel)
            scratch.copyFrom (channel, 0, inputs[std::min (channel, available - 1)] + offset, count);
        processor.processBlock (scratch, noMidi);
    }
    else
    {
        // Each input mixed as the plug-in mixes a stereo track (a channel with itself: itself).
        for (size_t input = 0; input < routes.size(); ++input)
        {
            const float* const first = channelAt (inputs, available, routes[input].first, offset);
            const float* const second = channelAt (inputs, available, routes[input].second, offset);
            auto& analysis = *fine[input];
            for (int i = 0; i < count; ++i)
                mixed[static_cast<size_t> (i)] = (first[i] + second[i]) * 0.5f;
            analysis.pushSamples (mixed.data(), count);
            // In strum mode the first input's mix goes to the strings' analysis too.
            if (strumming && input == 0)
                strum.process (mixed.data(), count);
        }
    }

    samplesSinceStart += count;
    if (samplesSinceStart % samplesPerAnalysis.load (std::memory_order_relaxed) == 0)
        queueReading();
}

const float* LiveTuner::channelAt (const float* const* inputs, int available, int place, int offset) const noexcept
{
    // Past the block's channels (the device's count changing under a restart), the device's own
    // input repeats its last; a listed input's channel is not there, and reads as silence (a
    // piece is never longer than the block the zeros were sized for).
    if (place != InputRoutes::kSilent && place < available)
        return inputs[place] + offset;
    if (place != InputRoutes::kSilent && routes.followDevice())
        return inputs[available - 1] + offset;
    return zeros.data();
}

void LiveTuner::queueReading() noexcept
{
    const auto scope = queueIndex.write (1);
    if (scope.blockSize1 == 0)
        return; // full: nobody is reading
    auto& slot = queue[static_cast<size_t> (scope.startIndex1)];
    slot.analysis = samplesSinceStart / samplesPerAnalysis.load (std::memory_order_relaxed);
    for (size_t input = 0; input < slot.readings.size(); ++input)
        slot.readings[input] = getReading (static_cast<int> (input));
    slot.reading = slot.readings.front();
    if (strumming)
        slot.strum = strum.getReading();
}

} // namespace vey::live
