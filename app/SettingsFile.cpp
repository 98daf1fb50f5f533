#include "app/SettingsFile.h"

#include "dsp/Tuning.h"

namespace vey::app
{

namespace
{
constexpr const char* kDeviceKey = "audioDevice";
constexpr const char* kReferenceKey = "reference";

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VEY TUNER";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved when asked, not on a timer
    return options;
}
} // namespace

juce::File settingsFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile ("vey-tuner").getChildFile ("app.settings");
}

std::unique_ptr<juce::XmlElement> loadDeviceState()
{
    juce::PropertiesFile properties (settingsFile(), fileOptions());
    return properties.getXmlValue (kDeviceKey);
}

bool saveDeviceState (const juce::XmlElement& state)
{
    if (! settingsFile().getParentDirectory().createDirectory())
        return false;
    juce::PropertiesFile properties (settingsFile(), fileOptions());
    properties.setValue (kDeviceKey, &state);
    return properties.save();
}

double loadReference()
{
    juce::PropertiesFile properties (settingsFile(), fileOptions());
    const auto reference = properties.getDoubleValue (kReferenceKey, tuning::kConcertA);
    return tuning::isValidReference (reference) ? reference : tuning::kConcertA;
}

bool saveReference (double reference)
{
    if (! settingsFile().getParentDirectory().createDirectory())
        return false;
    juce::PropertiesFile properties (settingsFile(), fileOptions());
    properties.setValue (kReferenceKey, reference);
    return properties.save();
}

} // namespace vey::app
