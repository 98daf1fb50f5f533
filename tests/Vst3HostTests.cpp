// The plug-in as a host sees it: the built bundle loaded and driven through the VST3 interfaces.
#include "tests/BundleLog.h"
#include "tests/TestSignals.h"
#include "tests/Vst3Host.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace Steinberg;
using namespace vey::test;

// Tests that only question the bundle's class list go through factory(); those that need a live
// plug-in build a PluginInstance from the same tunerModule(). Complaints the framework logs during
// a test count against it unless the test takes them with takeFrameworkComplaints(), so a test
// that provokes one on purpose has to collect it itself.
class HostTest : public BundleTest
{
protected:
    IPluginFactory& factory() const { return *tunerModule().factory(); }
};

// Joins eight given bytes to a fixed tail of eight, giving the 16 bytes of a VST3 id. Ids built
// here differ only in their first half: the component's and the controller's share AB CD EF 01 and
// part at the fifth byte, 0x91 against 0x12. A vector lets EXPECT_EQ compare whole ids with what
// bytesOf() returns.
std::vector<unsigned char> classId (unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                                    unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7)
{
    return { b0, b1, b2, b3, b4, b5, b6, b7, 'V', 'i', 'r', 'a', 'V', 't', 'u', '1' };
}

// Hosts store class ids in their projects to find a plug-in again, so a mismatch against these
// bytes means existing projects would no longer load it.
const auto kComponentId = classId (0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB);
const auto kControllerId = classId (0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD);
const auto kCompatibilityId = classId (0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D);
// An interface id, not a class id: it is asked of a living component and has no place in the
// factory's list.
const auto kProcessorInterfaceId = classId (0x01, 0x01, 0xAB, 0xAB, 0xAB, 0xCD, 0xEF, 0x01);
// Automation in a host's project is tied to this number and not to the title "Bypass", so the
// number has to stay the same between builds.
constexpr Vst::ParamID kBypassParameterId = 0x62797073;   // "byps"
constexpr Vst::ProgramListID kProgramListId = 0x70727374; // "prst"

// Gives an id the char8 form that the VST3 calls take. The input may hold at most 16 bytes, as the
// copy does no bounds check. Callers pass data() of the returned temporary, which lives until the
// end of the full expression: long enough for the call, but the pointer must not be kept.
std::array<char8, 16> tuid (const std::vector<unsigned char>& bytes)
{
    std::array<char8, 16> id {};
    // Writing through unsigned char keeps the bit pattern of bytes above 0x7F, such as 0xAB, where
    // char8 is signed.
    std::copy (bytes.begin(), bytes.end(), reinterpret_cast<unsigned char*> (id.data()));
    return id;
}

//==============================================================================
TEST_F (HostTest, FactoryNamesTheVendorAndNothingElse)
{
    PFactoryInfo info;
    ASSERT_EQ (factory().getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "VEY Audio");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Compared as a whole and not masked, so an additional factory flag fails the test too.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ (factory().countClasses(), 3);
}

TEST_F (HostTest, FactoryListsTheThreeClassesInOrder)
{
    struct Expected
    {
        std::vector<unsigned char> id;
        const char* category;
        const char* subCategories;
    };
    // A row's position is the class index asked of the factory, so reordering the rows changes
    // what the test demands.
    const Expected expected[] = {
        { kComponentId, "Audio Module Class", "Fx" },
        { kControllerId, "Component Controller Class", "Fx" },
        { kCompatibilityId, "Plugin Compatibility Class", "" },
    };

    const auto factory2 = queryAs<IPluginFactory2> (&factory(), IPluginFactory2::iid);
    const auto factory3 = queryAs<IPluginFactory3> (&factory(), IPluginFactory3::iid);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    // Asks for each class through all three generations of the info call and holds them to one
    // row, so old and new hosts get the same answer. The bound of 3 matches the countClasses()
    // check in the test above; the two have to change together.
    for (int32 i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.category);

        PClassInfo info;
        ASSERT_EQ (factory().getClassInfo (i, &info), kResultOk);
        EXPECT_EQ (bytesOf (info.cid), e.id);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (info.category, e.category);
        EXPECT_STREQ (info.name, "VEY TUNER");

        PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (bytesOf (info2.cid), e.id);
        EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (info2.category, e.category);
        EXPECT_STREQ (info2.name, "VEY TUNER");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, e.subCategories);
        EXPECT_STREQ (info2.vendor, "VEY Audio");
        EXPECT_STREQ (info2.version, "0.1.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.12");

        // In this struct the name, vendor and version texts are UTF-16 and go through toUtf8(),
        // while category and subCategories remain char8 and compare directly.
        PClassInfoW infoW;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (bytesOf (infoW.cid), e.id);
        EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (infoW.category, e.category);
        EXPECT_EQ (toUtf8 (infoW.name), "VEY TUNER");
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, e.subCategories);
        EXPECT_EQ (toUtf8 (infoW.vendor), "VEY Audio");
        EXPECT_EQ (toUtf8 (infoW.version), "0.1.0");
        EXPECT_EQ (toUtf8 (infoW.sdkVersion), "VST 3.7.12");
    }
    // An index past countClasses() is not asked: the framework's factory does not check it.
}

TEST_F (HostTest, FactoryRefusesUnknownClasses)
{
    auto unknown = kComponentId;
    // Only the last byte differs, '2' for '1', so a factory that compared just the leading bytes
    // would wrongly create the component here.
    unknown[15] = '2';
    EXPECT_EQ (tunerModule().create<FUnknown> (tuid (unknown).data(), FUnknown::iid), nullptr);
}

TEST_F (HostTest, CompatibilityAnswerIsAnEmptyList)
{
    const auto compatibility =
        tunerModule().create<IPluginCompatibility> (tuid (kCompatibilityId).data(), IPluginCompatibility::iid);
    ASSERT_NE (compatibility, nullptr);

    const auto stream = owned (new MemoryStream());
    ASSERT_EQ (compatibility->getCompatibilityJSON (stream), kResultOk);
    // An empty JSON array declares that the plug-in replaces no older classes.
    EXPECT_EQ (std::string (stream->data.begin(), stream->data.end()), "[]");
}

//==============================================================================
TEST_F (HostTest, ComponentNamesItsControllerAndOffersItsProcessorInside)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.component, nullptr);

    TUID controllerId;
    ASSERT_EQ (plugin.component->getControllerClassId (controllerId), kResultOk);
    // A host creates the controller from this id, so it has to be the one the factory lists, or
    // the two halves never meet.
    EXPECT_EQ (bytesOf (controllerId), kControllerId);

    EXPECT_NE (queryAs<FUnknown> (plugin.component, tuid (kProcessorInterfaceId).data()), nullptr);
}

TEST_F (HostTest, BusesAreOneStereoMainPairAndNoEvents)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.component, nullptr);
    auto& component = *plugin.component;

    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);
    Vst::BusInfo eventBus;
    // With a count of zero even index 0 is out of range and has to be refused.
    EXPECT_NE (component.getBusInfo (Vst::kEvent, Vst::kInput, 0, eventBus), kResultOk);

    for (const auto& [direction, name] : { std::pair { Vst::kInput, "Input" }, std::pair { Vst::kOutput, "Output" } })
    {
        ASSERT_EQ (component.getBusCount (Vst::kAudio, direction), 1);
        Vst::BusInfo bus;
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, direction, 0, bus), kResultOk);
        EXPECT_EQ (toUtf8 (bus.name), name);
        EXPECT_EQ (bus.mediaType, Vst::kAudio);
        EXPECT_EQ (bus.direction, direction);
        EXPECT_EQ (bus.busType, Vst::kMain);
        // Two channels is the default, read before any host has called setBusArrangements().
        EXPECT_EQ (bus.channelCount, 2);
        EXPECT_EQ (bus.flags, static_cast<uint32> (Vst::BusInfo::kDefaultActive));
    }
}

TEST_F (HostTest, ArrangementsAreMonoOrStereoWithEqualSides)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.processor, nullptr);

    struct Case
    {
        Vst::SpeakerArrangement in, out;
        tresult expected;
    };
    const Case cases[] = {
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, kResultTrue },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, kResultTrue },
        { Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, kResultFalse },
        { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, kResultFalse },
        { Vst::SpeakerArr::k51, Vst::SpeakerArr::k51, kResultFalse },
    };
    // Copies the row because setBusArrangements() takes pointers to non-const arrangements, which
    // the const table cannot supply. One instance serves all rows, so each request meets whatever
    // the earlier ones left.
    for (auto c : cases)
    {
        EXPECT_EQ (plugin.processor->setBusArrangements (&c.in, 1, &c.out, 1), c.expected) << c.in << " -> " << c.out;
        // Zero is neither mono nor stereo, so an accepted row fails if getBusArrangement() writes
        // nothing.
        Vst::SpeakerArrangement current = 0;
        plugin.processor->getBusArrangement (Vst::kOutput, 0, current);
        if (c.expected == kResultTrue)
        {
            EXPECT_EQ (current, c.out);
        }
    }
}

TEST_F (HostTest, Processes32BitOnlyWithNoLatencyOrTail)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.processor, nullptr);
    auto& processor = *plugin.processor;

    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);
    // Tried before start(), because VST3 allows setupProcessing() only while the component is
    // inactive; the refusal is then due to the 64-bit sample size.
    Vst::ProcessSetup doubles { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    EXPECT_NE (processor.setupProcessing (doubles), kResultOk);

    ASSERT_TRUE (plugin.start (48000.0, 512));
    EXPECT_EQ (processor.getLatencySamples(), 0u);
    EXPECT_EQ (processor.getTailSamples(), 0u);
}

//==============================================================================
TEST_F (HostTest, ControllerShowsOnlyTheBypassSwitch)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.controller, nullptr);
    auto& controller = *plugin.controller;

    ASSERT_EQ (controller.getParameterCount(), 1);
    Vst::ParameterInfo info;
    ASSERT_EQ (controller.getParameterInfo (0, info), kResultOk);
    EXPECT_EQ (info.id, kBypassParameterId);
    EXPECT_EQ (toUtf8 (info.title), "Bypass");
    EXPECT_EQ (toUtf8 (info.shortTitle), "Bypass");
    EXPECT_EQ (toUtf8 (info.units), "");
    // One step means two states, so the normalized value is either 0 or 1.
    EXPECT_EQ (info.stepCount, 1);
    EXPECT_EQ (info.defaultNormalizedValue, 0.0);
    EXPECT_EQ (info.unitId, Vst::kRootUnitId);
    // kIsBypass lets a host tie its own bypass button to this parameter. The flags are compared
    // whole, so an extra one, such as read-only, fails.
    EXPECT_EQ (info.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
    EXPECT_EQ (controller.getParamNormalized (kBypassParameterId), 0.0);

    // The controller answers the MIDI mapping query, and maps no controller to anything.
    const auto midiMapping = queryAs<Vst::IMidiMapping> (plugin.controller, Vst::IMidiMapping::iid);
    ASSERT_NE (midiMapping, nullptr);
    Vst::ParamID mapped = 0;
    // Samples two ordinary controllers and pitch bend, which VST3 numbers above the 0 to 127 range
    // of MIDI controllers.
    for (const Vst::CtrlNumber cc : { Vst::kCtrlModWheel, Vst::kCtrlVolume, Vst::kPitchBend })
        EXPECT_NE (midiMapping->getMidiControllerAssignment (0, 0, cc, mapped), kResultTrue) << cc;
}

TEST_F (HostTest, ControllerHasTheRootUnitAndOneProgramList)
{
    PluginInstance plugin (tunerModule());
    const auto units = queryAs<Vst::IUnitInfo> (plugin.controller, Vst::IUnitInfo::iid);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit;
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
    EXPECT_EQ (toUtf8 (unit.name), "Root Unit");
    // The unit points to its programs by this id, so it has to equal the id of the list read
    // below.
    EXPECT_EQ (unit.programListId, static_cast<Vst::ProgramListID> (kProgramListId));

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list;
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.id, static_cast<Vst::ProgramListID> (kProgramListId));
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);
    // Index 1 is one past the single list. It is asked after the checks on `list`, since the call
    // receives the same struct. This refusal and the one for the unknown list id below are the two
    // complaints counted at the end.
    EXPECT_NE (units->getProgramListInfo (1, list), kResultOk);

    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (kProgramListId, 0, name), kResultOk);
    EXPECT_EQ (toUtf8 (name), "Tuner");
    EXPECT_NE (units->getProgramName (kProgramListId + 1, 0, name), kResultOk);

    // The framework asserts on each of the two questions out of range, as it should.
    EXPECT_EQ (takeFrameworkComplaints().size(), bundleHasAssertions() ? 2u : 0u);
}

//==============================================================================
std::vector<std::vector<float>> testBlock (int channels, int numSamples, int seed)
{
    // In stereo the first channel is a tone and the second noise, so swapped or mixed channels
    // cannot compare equal. The seed varies the content from block to block: seed 3 asks for a
    // tone of 440 + 150 = 590 Hz.
    std::vector<std::vector<float>> block;
    for (int ch = 0; ch < channels; ++ch)
        block.push_back (channels == 1 || ch == 0 ? sine (440.0 + 50 * seed, 0.5, 48000, numSamples, seed * numSamples)
                                                  : noise (0.8, numSamples, static_cast<std::uint64_t> (seed)));
    return block;
}

TEST_F (HostTest, AudioPassesThroughWithBypassOffAndOn)
{
    for (const int channels : { 2, 1 })
    {
        PluginInstance plugin (tunerModule());
        ASSERT_TRUE (plugin.start (48000.0, 4096, channels)) << channels;

        for (int block = 0; block < 8; ++block)
        {
            // Bypass switches on for the middle blocks, then off again.
            const auto changes = owned (new ParameterChanges());
            // Blocks 3, 4 and 5 run bypassed: 1.0 is sent with block 3 and 0.0 with block 6. The
            // other blocks carry an empty change list, so the value must hold between them.
            if (block == 3 || block == 6)
                changes->set (kBypassParameterId, block == 3 ? 1.0 : 0.0);

            // Even blocks fill the 4096 samples announced to start(), odd ones are a short 333, so
            // bypass goes on in a short block and off in a full one.
            const auto input = testBlock (channels, block % 2 == 0 ? 4096 : 333, block);
            // Exact equality of every sample: a fade at the switch, a gain or a delay would fail
            // here.
            EXPECT_EQ (plugin.process (input, changes), input) << channels << " channels, block " << block;
        }
    }
}

TEST_F (HostTest, StateRoundTripKeepsTheBypassValue)
{
    const auto saved = PluginInstance::stateWithBypassOn (tunerModule());
    ASSERT_FALSE (saved.empty());

    PluginInstance restored (tunerModule());
    // Without this difference the final comparison would prove nothing, since a setState() that
    // did nothing could also pass it.
    EXPECT_NE (restored.saveState(), saved) << "a fresh instance saves bypass off";

    // The same order as a host loading a project: the component gets its state first, then the
    // controller gets the component's. Each has its own stream, so both read from the first byte.
    ASSERT_EQ (restored.component->setState (owned (new MemoryStream (saved))), kResultOk);
    ASSERT_EQ (restored.controller->setComponentState (owned (new MemoryStream (saved))), kResultOk);
    EXPECT_EQ (restored.controller->getParamNormalized (kBypassParameterId), 1.0);
    EXPECT_EQ (restored.saveState(), saved);
}

//==============================================================================
TEST_F (HostTest, TheFrameworksComplaintsInsideTheBundleReachTheTests)
{
    if (! bundleHasAssertions())
        GTEST_SKIP() << "the bundle was built without the framework's assertions";

    // A host's misstep that the framework inside the bundle asserts on: new arrangements while
    // the component is active. The bundle refuses them and says so on its log.
    PluginInstance plugin (tunerModule());
    ASSERT_TRUE (plugin.start (48000.0, 512));
    // Mono on both sides is accepted while the plug-in is inactive, as the arrangement test shows,
    // so the refusal here comes from the active state alone.
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    EXPECT_EQ (plugin.processor->setBusArrangements (&mono, 1, &mono, 1), kResultFalse);

    const auto complaints = takeFrameworkComplaints(); // taken here, so this test itself passes
    // Fatal on a mismatch, because the next check reads complaints[0].
    ASSERT_EQ (complaints.size(), 1u);
    // Matches the message and file name but no line number, so edits elsewhere in the framework's
    // file do not break the test.
    EXPECT_NE (complaints[0].find ("JUCE Assertion failure in juce_audio_plugin_client_VST3.cpp"), std::string::npos)
        << complaints[0];
}

} // namespace
