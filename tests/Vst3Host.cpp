// The interface identifiers of the SDK headers are defined here, once for the test program.
#define INIT_CLASS_IID
#include "tests/Vst3Host.h"
#undef INIT_CLASS_IID

#include <dlfcn.h>
#include <poll.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vey::test
{

using namespace Steinberg;

std::string toUtf8 (const Vst::TChar* text)
{
    // The plug-in's strings are ASCII; anything else shows up as '?' and fails the comparison.
    std::string out;
    for (; *text != 0; ++text)
        out += *text < 128 ? static_cast<char> (*text) : '?';
    return out;
}

// The parameter decays to a pointer, so the length comes from the type: sizeof (TUID) is 16, where
// sizeof (id) would give the size of a pointer.
std::vector<unsigned char> bytesOf (const TUID id)
{
    return { reinterpret_cast<const unsigned char*> (id), reinterpret_cast<const unsigned char*> (id) + sizeof (TUID) };
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Clamps the request to what is left. With 10 bytes stored and the position at 8, asking for 4
    // gives 2. A seek may have put the position past the end; the inner min then makes the
    // subtraction 10 - 10 = 0 rather than letting the unsigned value wrap around. A negative
    // request counts as 0.
    const auto count =
        std::min (static_cast<size_t> (std::max (numBytes, 0)), data.size() - std::min (position, data.size()));
    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);
    position += count;
    // A short read still returns kResultOk, so this count is what tells the caller that the end
    // was reached.
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0)
        return kInvalidArgument;
    const auto count = static_cast<size_t> (numBytes);
    // Grows but never shrinks: 4 bytes written at position 8 of 10 make 12, while 4 bytes at
    // position 2 leave the size at 10 and keep the tail. If the position lies past the end, resize
    // fills the gap with zeros.
    if (data.size() < position + count)
        data.resize (position + count);
    if (count > 0)
        std::memcpy (data.data() + position, buffer, count);
    position += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // A mode that is neither kIBSeekSet nor kIBSeekCur counts from the end, so a pos of -4 on 10
    // bytes lands at 6.
    const auto base = mode == kIBSeekSet   ? 0
                      : mode == kIBSeekCur ? static_cast<int64> (position)
                                           : static_cast<int64> (data.size());
    const auto target = base + pos;
    // Only targets before the start are refused, and then neither the position nor the result
    // changes. Targets past the end are accepted; read() and write() cope with them.
    if (target < 0)
        return kInvalidArgument;
    position = static_cast<size_t> (target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64> (position);
    return kResultOk;
}

//==============================================================================
class ParameterChanges::Queue final : public HostObject<Vst::IParamValueQueue>
{
public:
    explicit Queue (Vst::ParamID idToUse)
        : id (idToUse)
    {
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        sampleOffset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultOk;
    }

    // Appends without sorting, so points keep the order of the calls. The index handed back is the
    // count before the insertion, which is where the new point lands.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultOk;
    }

    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

// Defined here and not in the header because the header only forward-declares Queue: destroying
// the vector of smart pointers releases the queues, which needs the complete type.
ParameterChanges::ParameterChanges() = default;
ParameterChanges::~ParameterChanges() = default;

// Uses the same two calls that the interface offers for filling changes. The index variable first
// receives the queue's place in the list, then the point's place in the queue; neither is needed
// afterwards.
void ParameterChanges::set (Vst::ParamID id, double value)
{
    int32 index = 0;
    auto* queue = addParameterData (id, index);
    queue->addPoint (0, value, index);
}

int32 PLUGIN_API ParameterChanges::getParameterCount() { return static_cast<int32> (queues.size()); }

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
}

// The list keeps the reference a new Queue starts with, and owned() takes it over without counting
// another. The returned pointer is borrowed: it stays valid as long as this object does, and
// callers that keep it longer must add their own reference.
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    index = getParameterCount();
    queues.push_back (owned (new Queue (id)));
    return queues.back().get();
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const std::string hostName = "VEY Test Host";
    // Clearing all 128 characters first also provides the terminating zero, since the copy below
    // brings only the 13 characters of the name.
    std::fill (name, name + 128, Vst::TChar (0));
    std::copy (hostName.begin(), hostName.end(), name);
    return kResultOk;
}

// The host makes no objects for the plug-in. The out pointer is cleared so that a caller checking
// only the pointer sees the refusal too.
tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

//==============================================================================
tresult PLUGIN_API PlugFrame::queryInterface (const TUID requested, void** obj)
{
    // The plug-in gets the run loop by querying its frame. The reference is counted on the run
    // loop, a separate object, so the caller's release() must go to the pointer it received.
    if (std::memcmp (requested, Linux::IRunLoop::iid.toTUID(), sizeof (TUID)) == 0)
        return runLoop->queryInterface (requested, obj);
    return HostObject<IPlugFrame>::queryInterface (requested, obj);
}

tresult PLUGIN_API PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // Noted before the view is called, so the request is on record whatever onSize() answers.
    resizeRequests.push_back (*newSize);
    return view->onSize (newSize);
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    // owned() adopts a reference without adding one, so the list's own has to be counted first.
    // Without this, erasing the entry would give back a reference that belongs to the plug-in.
    handler->addRef();
    eventHandlers.emplace_back (owned (handler), fd);
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Removes each entry of this handler, whatever its descriptor, and drops the list's references
    // with them. An unknown handler is not an error.
    eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(),
                                         [handler] (const auto& entry) { return entry.first.get() == handler; }),
                         eventHandlers.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handler->addRef();
    // An interval of 0 would make the timer due again at once and keep pump() spinning, hence at
    // least 1 ms. The first call comes one interval after registration.
    const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, milliseconds));
    timers.push_back ({ owned (handler), interval, Clock::now() + interval });
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(),
                                  [handler] (const Timer& t) { return t.handler.get() == handler; }),
                  timers.end());
    return kResultOk;
}

// Each pass sleeps in poll() until a descriptor is ready, the next timer is due or the time is up,
// then calls the handlers on this thread. Handlers are served only while this runs; a duration of
// 0 or less serves nothing.
void RunLoop::pump (int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
    for (auto now = Clock::now(); now < end; now = Clock::now())
    {
        // The sleep ends at the earliest of the end and the due times: with 100 ms to go and
        // timers due in 16 and 40 ms, it lasts 16 ms.
        auto wakeUp = end;
        for (const auto& t : timers)
            wakeUp = std::min (wakeUp, t.due);

        // Handlers may register or unregister others from their callbacks: serve copies.
        const auto handlers = eventHandlers;
        // Built in the order of the copied handlers, so index i means the same entry in both. The
        // copies also hold references, which keep a handler alive if it unregisters itself during
        // its callback.
        std::vector<pollfd> fds;
        for (const auto& entry : handlers)
            fds.push_back ({ entry.second, POLLIN, 0 });

        // Negative when a timer is overdue. It is clamped to 0 below, because poll() takes a
        // negative timeout as "wait forever". Fractions are cut off, so the last part of a
        // millisecond is spent in passes that do not sleep. With no descriptors, poll() is a plain
        // sleep.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (wakeUp - now).count();
        if (poll (fds.data(), fds.size(), static_cast<int> (std::max<long long> (0, wait))) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    handlers[i].first->onFDIsSet (fds[i].fd);

        // A copy again, as onTimer() may change the list while it is being walked.
        const auto due = timers;
        for (const auto& t : due)
        {
            if (t.due > Clock::now())
                continue;
            // The next due time goes into the live list, since the copy is thrown away, and before
            // the callback, so that a nested pump() does not find the timer still due. It counts
            // from now: a 10 ms timer served 35 ms late fires once, not three times, and is next
            // due in 10 ms.
            for (auto& live : timers)
                if (live.handler == t.handler)
                    live.due = Clock::now() + live.interval;
            t.handler->onTimer();
        }
    }
}

//==============================================================================
namespace
{
/** The bundle's binary for this machine: Contents/<machine>-linux/<name>.so, the machine named as
    uname names it (x86_64, aarch64, ...). Failing that, the one architecture folder that holds the
    binary, as a bundle built for a machine with another name for itself would have. */
std::filesystem::path binaryInBundle (const std::filesystem::path& bundle, std::string& error)
{
    namespace fs = std::filesystem;
    const auto contents = bundle / "Contents";
    // For a bundle "Name.vst3" the stem is "Name" and the binary "Name.so".
    const auto name = fs::path (bundle.stem()).concat (".so");

    utsname machine {};
    if (uname (&machine) == 0)
    {
        const auto binary = contents / (std::string (machine.machine) + "-linux") / name;
        if (fs::exists (binary))
            return binary;
    }

    std::vector<fs::path> found;
    // With an error code, a missing Contents folder yields an empty listing instead of an
    // exception and ends in the error message below.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator (contents, ignored))
    {
        const auto folder = entry.path().filename().string();
        // "-linux" has 6 characters; asking for more than 6 requires a machine name in front of
        // it.
        if (folder.size() > 6 && folder.compare (folder.size() - 6, 6, "-linux") == 0
            && fs::exists (entry.path() / name))
            found.push_back (entry.path() / name);
    }
    // Used only when unambiguous: with two or more candidates there is no telling which one fits
    // this machine.
    if (found.size() == 1)
        return found.front();

    error = found.empty()
                ? "no <machine>-linux/" + name.string() + " in " + contents.string() + " (build the VST3 target first)"
                : "several architecture folders in " + contents.string() + " and none for this machine";
    return {};
}
} // namespace

Vst3Module::Vst3Module (const std::string& bundlePath)
{
    // Each step that fails returns with loadError set and the factory left null, which is how
    // callers recognise a failed load.
    const auto binary = binaryInBundle (bundlePath, loadError);
    if (binary.empty())
        return;

    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than at some later
    // call. RTLD_LOCAL keeps the module's symbols from serving libraries loaded after it.
    handle = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        loadError = std::string ("dlopen failed: ") + dlerror();
        return;
    }

    using ModuleEntryFunction = bool (*) (void*);
    using GetFactoryFunction = IPluginFactory*(PLUGIN_API*) ();
    const auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr)
    {
        loadError = "the module does not export ModuleEntry and GetPluginFactory";
        return;
    }

    // Must come before the factory is asked for: the module sets itself up in ModuleEntry, which
    // receives the dlopen handle.
    if (! entry (handle))
    {
        loadError = "ModuleEntry refused";
        return;
    }

    pluginFactory = owned (getFactory());
    if (pluginFactory == nullptr)
        loadError = "GetPluginFactory returned nothing";
}

Vst3Module::~Vst3Module()
{
    // The factory lives in the module's code, so its reference has to go before ModuleExit runs.
    pluginFactory = nullptr;

    // Leave the module mapped: hosts rarely unload, and unloading a module whose threads may
    // still be finishing is not what these tests are about.
    if (handle != nullptr)
        if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exit();
}

std::string tunerBundlePath()
{
    const char* const given = std::getenv ("VEY_TUNER_BUNDLE");
    // A variable that is set but empty counts as unset. The VEY_TUNER_BUNDLE outside the quotes is
    // a macro holding the path fixed at build time.
    return given != nullptr && *given != 0 ? given : VEY_TUNER_BUNDLE;
}

// Compares the text of the paths, so the same bundle spelled another way counts as a different
// one.
bool testingTheBuiltBundle() { return tunerBundlePath() == VEY_TUNER_BUNDLE; }

const Vst3Module& tunerModule()
{
    // Loaded at the first call and kept until the process exits. A failed load is kept as well:
    // later calls return the same module with the same error.
    static const Vst3Module module (tunerBundlePath());
    return module;
}

//==============================================================================
PluginInstance::PluginInstance (const Vst3Module& module)
    : host (owned (new HostApplication()))
{
    // Any early return below leaves the remaining members null. A caller notices through start(),
    // which refuses without a processor, or by checking the members.
    auto* factory = module.factory();
    if (factory == nullptr)
        return;

    // The audio module class comes first in the factory, its controller is the one it names.
    PClassInfo info;
    factory->getClassInfo (0, &info);
    component = module.create<Vst::IComponent> (info.cid, Vst::IComponent::iid);
    if (component == nullptr || component->initialize (host) != kResultOk)
        return;

    processor = queryAs<Vst::IAudioProcessor> (component, Vst::IAudioProcessor::iid);

    // The component names its controller's class, so it must exist and be initialised before the
    // controller can be created.
    TUID controllerId;
    component->getControllerClassId (controllerId);
    controller = module.create<Vst::IEditController> (controllerId, Vst::IEditController::iid);
    if (controller == nullptr || controller->initialize (host) != kResultOk)
        return;

    componentConnection = queryAs<Vst::IConnectionPoint> (component, Vst::IConnectionPoint::iid);
    controllerConnection = queryAs<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint::iid);
    // Connected only when both sides offer a connection point, and once in each direction, since
    // each side is told only about its peer.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
}

// Undoes the setup backwards: processing stops, the connections are cut, then controller and
// component are terminated. The smart pointers release their objects after this body; host is
// declared first and therefore goes last, after the objects that were given it.
PluginInstance::~PluginInstance()
{
    stop();
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    if (controller != nullptr)
        controller->terminate();
    if (component != nullptr)
        component->terminate();
}

bool PluginInstance::start (double sampleRate, int maxBlockSize, int channels)
{
    if (processor == nullptr)
        return false;

    // Any channel count other than 1 asks for stereo. The one arrangement serves both the input
    // and the output bus.
    Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultTrue)
        return false;

    // The order matters to VST3: arrangement and setup are settled while the component is
    // inactive, then the buses are switched on, then the component, and processing starts last.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    if (component->setActive (true) != kResultOk)
        return false;

    // The result is not looked at, because a plug-in may leave this call unimplemented; the SDK's
    // own AudioEffect base class answers kNotImplemented.
    processor->setProcessing (true);
    started = true;
    return true;
}

void PluginInstance::stop()
{
    // Makes a second call harmless, so the destructor can call stop() whether or not a test
    // already did, or start() failed.
    if (! started)
        return;
    processor->setProcessing (false);
    component->setActive (false);
    started = false;
}

void PluginInstance::setBypass (bool on)
{
    const auto changes = owned (new ParameterChanges());
    changes->set (kBypassParameterId, on ? 1.0 : 0.0);
    // The block has two channels of 64 zeros, so the plug-in should have been started in stereo
    // with a block size of at least 64. The output is dropped; only the parameter change matters.
    process ({ std::vector<float> (64), std::vector<float> (64) }, changes);
}

// An empty result stands for a refused getState(), but a component that writes nothing looks the
// same.
std::vector<unsigned char> PluginInstance::saveState()
{
    const auto stream = owned (new MemoryStream());
    if (component->getState (stream) != kResultOk)
        return {};
    return stream->data;
}

// Uses an instance of its own, so the caller's plug-ins keep their bypass setting. Empty if that
// instance does not start.
std::vector<unsigned char> PluginInstance::stateWithBypassOn (const Vst3Module& module)
{
    PluginInstance plugin (module);
    if (! plugin.start (48000.0, 512))
        return {};
    plugin.setBypass (true);
    return plugin.saveState();
}

std::vector<std::vector<float>> PluginInstance::process (const std::vector<std::vector<float>>& input,
                                                         Vst::IParameterChanges* changes)
{
    // The first channel sets the length, and the block's buffers are made to that size, so no
    // other channel may be longer. The processor must exist.
    const auto numSamples = input.empty() ? 0 : static_cast<int> (input.front().size());
    HostBlock block (static_cast<int> (input.size()), numSamples);
    for (int ch = 0; ch < block.channels(); ++ch)
        std::copy (input[static_cast<size_t> (ch)].begin(), input[static_cast<size_t> (ch)].end(), block.input (ch));

    // A failed call gives an empty list, whereas a successful block of 0 samples gives one empty
    // vector per channel.
    if (block.process (*processor, numSamples, changes) != kResultOk)
        return {};

    std::vector<std::vector<float>> output;
    for (int ch = 0; ch < block.channels(); ++ch)
        output.emplace_back (block.output (ch), block.output (ch) + numSamples);
    return output;
}

//==============================================================================
HostBlock::HostBlock (int channels, int maxSamples)
    : inputs (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (std::max (maxSamples, 1))))
    , outputs (inputs)
{
    // The pointer tables are filled completely before the buses take their addresses, as push_back
    // may move a table. From then on buses and data point into this object, so it must be used in
    // place, not copied or moved. Buffers hold at least one sample, which gives even an empty
    // block real addresses.
    for (size_t ch = 0; ch < inputs.size(); ++ch)
    {
        inputPointers.push_back (inputs[ch].data());
        outputPointers.push_back (outputs[ch].data());
    }
    inputBus.numChannels = outputBus.numChannels = channels;
    inputBus.channelBuffers32 = inputPointers.data();
    outputBus.channelBuffers32 = outputPointers.data();

    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
}

// numSamples must not exceed the maxSamples of the constructor. The marker value is written again
// for each block, or the previous block's output could pass for this one's. The changes pointer is
// also replaced each time, so null clears what an earlier block carried.
tresult HostBlock::process (Vst::IAudioProcessor& processor, int numSamples, Vst::IParameterChanges* changes)
{
    for (auto& channel : outputs)
        std::fill (channel.begin(), channel.begin() + numSamples, -7.0f);
    data.numSamples = numSamples;
    data.inputParameterChanges = changes;
    return processor.process (data);
}

bool HostBlock::outputEqualsInput (int numSamples) const
{
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, while a NaN
    // passed through unchanged counts as equal.
    for (size_t ch = 0; ch < inputs.size(); ++ch)
        if (std::memcmp (inputs[ch].data(), outputs[ch].data(), sizeof (float) * static_cast<size_t> (numSamples)) != 0)
            return false;
    return true;
}

} // namespace vey::test
