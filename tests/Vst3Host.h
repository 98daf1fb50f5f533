#pragma once

// A minimal VST3 host for tests: loads a bundle the way a host does and offers the few host-side
// objects (streams, parameter changes, a host context) that driving a plug-in needs.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/iplugincompatibility.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace vey::test
{

using Steinberg::IPtr;

/** Asks an object for another of its interfaces; null when it does not offer it. */
template <typename Interface>
IPtr<Interface> queryAs (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return {};
    return Steinberg::owned (result);
}

std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::vector<unsigned char> bytesOf (const Steinberg::TUID id);

//==============================================================================
/** Reference counting and queryInterface for the host's own objects. */
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override
    {
        if (std::memcmp (requested, Interface::iid.toTUID(), sizeof (Steinberg::TUID)) == 0
            || std::memcmp (requested, Steinberg::FUnknown::iid.toTUID(), sizeof (Steinberg::TUID)) == 0)
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

/** A growable in-memory stream, as hosts use for state. */
class MemoryStream final : public HostObject<Steinberg::IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<unsigned char> initial)
        : data (std::move (initial))
    {
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    std::vector<unsigned char> data;
    size_t position = 0;
};

/** The changes of one block: at most one value per parameter, at sample 0. */
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    ParameterChanges();
    ~ParameterChanges() override;
    void set (Steinberg::Vst::ParamID id, double value);

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;

private:
    class Queue;
    std::vector<IPtr<Queue>> queues;
};

/** The host context handed to initialize(). */
class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
};

/** The host's run loop on Linux, as the SDK asks of Linux hosts: the plug-in registers its file
    descriptors and timers here, and pump() serves them on the calling thread. One per host. */
class RunLoop final : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    /** Serves the registered descriptors and timers for the given time. */
    void pump (int milliseconds);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer
    {
        IPtr<Steinberg::Linux::ITimerHandler> handler;
        Clock::duration interval;
        Clock::time_point due;
    };

    std::vector<std::pair<IPtr<Steinberg::Linux::IEventHandler>, int>> eventHandlers;
    std::vector<Timer> timers;
};

/** The host's side of one editor window: a plug frame that hands out the host's run loop. */
class PlugFrame final : public HostObject<Steinberg::IPlugFrame>
{
public:
    explicit PlugFrame (IPtr<RunLoop> loop)
        : runLoop (std::move (loop))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** obj) override;
    /** Grants the size asked for, as a host resizing its window would, and notes it. */
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    std::vector<Steinberg::ViewRect> resizeRequests;

private:
    IPtr<RunLoop> runLoop;
};

//==============================================================================
/** A loaded VST3 module: the bundle's shared object, entered and asked for its factory. */
class Vst3Module
{
public:
    /** Loads the bundle, or records why it could not (see error()). */
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    Steinberg::IPluginFactory* factory() const { return pluginFactory.get(); }
    const std::string& error() const { return loadError; }

    /** Creates an object of a class of the factory, as the given interface. */
    template <typename Interface>
    IPtr<Interface> create (const Steinberg::TUID classId, const Steinberg::TUID iid) const
    {
        Interface* result = nullptr;
        if (pluginFactory == nullptr
            || pluginFactory->createInstance (classId, iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
            return {};
        return Steinberg::owned (result);
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    void* handle = nullptr;
    IPtr<Steinberg::IPluginFactory> pluginFactory;
    std::string loadError;
};

/** The tuner's bundle, loaded once per test process: the one built with the tests, or the one
    the environment names in VEY_TUNER_BUNDLE (an installed package's, say). */
const Vst3Module& tunerModule();
std::string tunerBundlePath();

/** Whether the bundle under test is the one built with the tests (and so built as they were). */
bool testingTheBuiltBundle();

/** One block's buffers and ProcessData, made once, so that processing allocates nothing on the
    host's side. */
class HostBlock
{
public:
    HostBlock (int channels, int maxSamples);

    float* input (int channel) { return inputs[static_cast<size_t> (channel)].data(); }
    const float* output (int channel) const { return outputs[static_cast<size_t> (channel)].data(); }
    int channels() const { return static_cast<int> (inputs.size()); }

    /** Runs process() over the first numSamples samples; the output starts out filled with a
        value no input holds, so a plug-in that writes nothing is caught. */
    Steinberg::tresult process (Steinberg::Vst::IAudioProcessor& processor, int numSamples,
                                Steinberg::Vst::IParameterChanges* changes = nullptr);

    /** Whether the output of the last block equals its input, bit for bit, in every channel. */
    bool outputEqualsInput (int numSamples) const;

private:
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    Steinberg::Vst::ProcessData data;
};

/** The framework's bypass parameter, as the host sees it: "byps". */
constexpr Steinberg::Vst::ParamID kBypassParameterId = 0x62797073;

/** One plug-in instance wired up as a host does it: component and controller created,
    initialised and connected to each other. */
struct PluginInstance
{
    explicit PluginInstance (const Vst3Module& module);
    ~PluginInstance();

    /** setupProcessing, activate and start processing at the given rate and block size. */
    bool start (double sampleRate, int maxBlockSize, int channels = 2);
    void stop();

    /** Switches the framework's bypass on or off, the way a host does: with a short silent block
        that carries the parameter change. */
    void setBypass (bool on);

    /** The component's state, as a host saves it. */
    std::vector<unsigned char> saveState();

    /** The state an instance saves once a host has switched its bypass on. */
    static std::vector<unsigned char> stateWithBypassOn (const Vst3Module& module);

    /** Runs one block through process(); the input is left untouched, the output is returned. */
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input,
                                             Steinberg::Vst::IParameterChanges* changes = nullptr);

    IPtr<HostApplication> host;
    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IAudioProcessor> processor;
    IPtr<Steinberg::Vst::IEditController> controller;
    IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool started = false;
};

} // namespace vey::test
