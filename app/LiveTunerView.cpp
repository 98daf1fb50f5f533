#include "LiveTunerView.h"

#include "SettingsFile.h"
#include "Theme.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <iostream>

namespace vey::app
{

LiveTunerView::LiveTunerView()
{
    editor.reset (processor.createEditorIfNeeded());
    addAndMakeVisible (*editor);

    status.setJustificationType (juce::Justification::centredLeft);
    status.setFont (juce::FontOptions (ui::theme().bodySize));
    status.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (status);
    settingsButton.onClick = [this] { showSettings(); };
    addAndMakeVisible (settingsButton);

    setSize (editor->getWidth(), editor->getHeight() + kStatusHeight);

    openRememberedInput();
    devices.addAudioCallback (&tuner);
    devices.addChangeListener (this);
    updateStatus();
    startTimer (250);
}

LiveTunerView::~LiveTunerView()
{
    settingsWindow.deleteAndZero(); // it works on the device manager below
    stopTimer();
    devices.removeChangeListener (this);
    devices.removeAudioCallback (&tuner);
    devices.closeAudioDevice();
    processor.editorBeingDeleted (editor.get());
}

void LiveTunerView::openRememberedInput()
{
    // Without a remembered input, or when it is not there, the first input's first channel: a
    // guitar on the first input is not halved by a silent second.
    juce::AudioDeviceManager::AudioDeviceSetup firstChannelOnly;
    firstChannelOnly.useDefaultInputChannels = false;
    firstChannelOnly.useDefaultOutputChannels = false;
    firstChannelOnly.inputChannels.setBit (0);

    const auto remembered = loadDeviceState();
    startError = devices.initialise (2, 0, remembered.get(), true, {}, &firstChannelOnly);
    auto* device = devices.getCurrentAudioDevice();
    if (startError.isEmpty() && device == nullptr)
        startError = live::InputDeviceManager::kNoInputs;

    const auto wanted =
        remembered != nullptr ? remembered->getStringAttribute ("audioInputDeviceName") : juce::String();
    if (device != nullptr && wanted.isNotEmpty() && device->getName() != wanted)
    {
        // The framework's fallback opens every channel it was asked for; keep to the first.
        missingInput = wanted;
        auto setup = devices.getAudioDeviceSetup();
        setup.inputChannels = firstChannelOnly.inputChannels;
        setup.useDefaultInputChannels = false;
        if (const auto error = devices.setAudioDeviceSetup (setup, false); error.isNotEmpty())
            startError = error;
    }
}

void LiveTunerView::showSettings()
{
    auto selector =
        std::make_unique<juce::AudioDeviceSelectorComponent> (devices, 1, 2, 0, 0, false, false, false, false);
    selector->setSize (480, 260);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio settings";
    options.dialogBackgroundColour = ui::theme().surface;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = this;
    settingsWindow = options.launchAsync();
}

void LiveTunerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only a change made in the settings is the user's choice. A fallback at the start (the
    // remembered interface unplugged) must not overwrite it: it is there again next time.
    if (settingsWindow != nullptr)
        if (const auto state = devices.createStateXml())
            if (! saveDeviceState (*state))
                std::cerr << "VEY TUNER: cannot save the audio settings to " << settingsFile().getFullPathName()
                          << std::endl;
    if (devices.getCurrentAudioDevice() != nullptr)
        startError.clear();
    if (settingsWindow != nullptr)
        missingInput.clear();
    updateStatus();
}

void LiveTunerView::timerCallback() { updateStatus(); }

void LiveTunerView::updateStatus()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (const auto callbacks = tuner.getCallbacks(); callbacks != lastCallbacks)
    {
        lastCallbacks = callbacks;
        lastCallbackTime = now;
    }
    const auto silentForTwoSeconds = now - lastCallbackTime > 2000;

    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
    {
        const auto reason = startError.isNotEmpty() ? startError : juce::String ("no input is chosen");
        setStatus ("No audio input: " + reason
                       + ". Start JACK or connect an interface, then choose it in Audio settings.",
                   true);
    }
    else if (tuner.isRunning() && tuner.getNumChannelsTuned() == 0)
    {
        setStatus ("No input channel is on: choose one in Audio settings.", true);
    }
    else if (! tuner.isRunning() || silentForTwoSeconds)
    {
        setStatus ("The audio input stopped: " + device->getName() + " (" + device->getTypeName()
                       + ") went away. Choose an input in Audio settings.",
                   true);
    }
    else
    {
        const auto fallback =
            missingInput.isEmpty() ? juce::String() : ". The remembered input \"" + missingInput + "\" is not there";
        setStatus ("Input: " + devices.describeOpenInput() + ", "
                       + juce::String (juce::roundToInt (tuner.getSampleRate())) + " Hz" + fallback,
                   false);
    }
}

void LiveTunerView::setStatus (const juce::String& text, bool isProblem)
{
    if (text == status.getText() && isProblem == showingProblem)
        return;

    // Said on the terminal too, for whoever started the app from one.
    std::cout << "VEY TUNER: " << text << std::endl;
    status.setText (text, juce::dontSendNotification);
    showingProblem = isProblem;
    const auto& theme = ui::theme();
    status.setColour (juce::Label::textColourId, isProblem ? theme.red : theme.textMuted);
    repaint();
}

void LiveTunerView::paint (juce::Graphics& g) { g.fillAll (ui::theme().surface); }

void LiveTunerView::resized()
{
    auto area = getLocalBounds();
    editor->setBounds (area.removeFromTop (editor->getHeight()));
    auto strip = area.reduced (8, 5);
    settingsButton.setBounds (strip.removeFromRight (130));
    status.setBounds (strip.withTrimmedRight (6));
}

} // namespace vey::app
