/*
 * Keeps the app's choices in one XML properties file, each under its own key. No file object
 * outlives a call: a load reads the file afresh, while a save reads it, changes one value and
 * writes everything back through one shared template. The reference and the analysis are checked
 * on loading, so an unusable stored value becomes the default.
 */
#include "app/SettingsFile.h"

#include "dsp/Tuning.h"

namespace vey::app
{

namespace
{
constexpr const char* kDeviceKey = "audioDevice";
constexpr const char* kReferenceKey = "reference";
constexpr const char* kAnalysisKey = "analysis";
constexpr const char* kEachChannelKey = "eachChannelOnItsOwn";
constexpr const char* kPluginAnalysis = "plugin";
constexpr const char* kFineAnalysis = "fine";

juce::PropertiesFile openSettings()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VEY TUNER";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // With a negative delay, setValue starts no timer, so save() must write explicitly and can
    // report the result.
    options.millisecondsBeforeSaving = -1; // saved when asked, not on a timer
    return juce::PropertiesFile (settingsFile(), options);
}

/** Sets one value and writes the file, keeping every other value as it was read. */
template <typename Value>
bool save (const char* key, const Value& value)
{
    // On a first run the folder may not exist yet; an existing one counts as success.
    if (! settingsFile().getParentDirectory().createDirectory())
        return false;
    auto properties = openSettings();
    properties.setValue (key, value);
    return properties.save();
}
} // namespace

juce::File settingsFile()
{
    // An unset or relative variable falls through to the home folder's .config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile ("vey-tuner").getChildFile ("app.settings");
}

std::unique_ptr<juce::XmlElement> loadDeviceState() { return openSettings().getXmlValue (kDeviceKey); }

bool saveDeviceState (const juce::XmlElement& state) { return save (kDeviceKey, &state); }

double loadReference()
{
    const auto reference = openSettings().getDoubleValue (kReferenceKey, tuning::kConcertA);
    // Checked here because the file can be edited by hand.
    return tuning::isValidReference (reference) ? reference : tuning::kConcertA;
}

bool saveReference (double reference) { return save (kReferenceKey, reference); }

live::LiveTuner::Method loadAnalysis()
{
    // Missing or unknown text also selects the fine analysis.
    return openSettings().getValue (kAnalysisKey) == kPluginAnalysis ? live::LiveTuner::Method::plugin
                                                                     : live::LiveTuner::Method::fine;
}

bool saveAnalysis (live::LiveTuner::Method analysis)
{
    return save (kAnalysisKey, analysis == live::LiveTuner::Method::plugin ? kPluginAnalysis : kFineAnalysis);
}

bool loadEachChannelOnItsOwn() { return openSettings().getBoolValue (kEachChannelKey, false); }

bool saveEachChannelOnItsOwn (bool eachOnItsOwn) { return save (kEachChannelKey, eachOnItsOwn); }

} // namespace vey::app
