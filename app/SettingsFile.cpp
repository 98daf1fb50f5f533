#include "app/SettingsFile.h"

namespace vey::app
{

namespace
{
constexpr const char* kDeviceKey = "audioDevice";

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

} // namespace vey::app
