#include "app/LiveTunerView.h"

#include "app/AudioSettings.h"
#include "app/SettingsFile.h"
#include "app/TuningPanel.h"
#include "app/WindowLayout.h"
#include "live/InputStates.h"
#include "live/Interrupts.h"
#include "plugin/WindowSize.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <iostream>

namespace vey::app
{

namespace
{
constexpr int kFineItem = 1, kPluginItem = 2;

int itemFor (view::Analysis analysis) { return analysis == view::Analysis::plugin ? kPluginItem : kFineItem; }
view::Analysis analysisFor (int item) { return item == kPluginItem ? view::Analysis::plugin : view::Analysis::fine; }

juce::Array<int> channelsOf (const juce::BigInteger& bits)
{
    juce::Array<int> channels;
    for (int bit = bits.findNextSetBit (0); bit >= 0; bit = bits.findNextSetBit (bit + 1))
        channels.add (bit + 1);
    return channels;
}
} // namespace

LiveTunerView::LiveTunerView()
{
    addAndMakeVisible (tiles);
    addChildComponent (strumView);
    setWantsKeyboardFocus (true);

    // A4 in whole hertz, as a player sets it by ear or by the band's pitch: the knob turned,
    // dragged or scrolled, the value typed, or a double-click back to concert A.
    reference.setRange (tuning::kLowestReference, tuning::kHighestReference, 1.0);
    reference.setDoubleClickReturnValue (true, tuning::kConcertA);
    reference.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 96, 24);
    reference.textFromValueFunction = [] (double hz) { return "A4 " + juce::String (hz) + " Hz"; };
    reference.valueFromTextFunction = [] (const juce::String& text)
    { return text.fromLastOccurrenceOf ("A4", false, true).getDoubleValue(); };
    reference.setValue (settings.getReference(), juce::dontSendNotification);
    reference.onValueChange = [this] { referenceChanged(); };
    tuner.setReference (reference.getValue());
    addAndMakeVisible (reference);

    // The fine analysis, or exactly what the plug-in publishes (one input: its processor is one).
    analysis.addItem ("Fine", kFineItem);
    analysis.addItem ("Plug-in", kPluginItem);
    analysis.setSelectedId (itemFor (settings.getAnalysis()), juce::dontSendNotification);
    analysis.setTooltip ("The analysis: fine (a tenth of a cent), or the plug-in's own reading");
    analysis.onChange = [this] { analysisChanged(); };
    addAndMakeVisible (analysis);
    eachChannelOnItsOwn = settings.getEachChannelOnItsOwn();

    status.setJustificationType (juce::Justification::centredLeft);
    status.setFont (juce::FontOptions (ui::theme().bodySize));
    status.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (status);
    settingsButton.onClick = [this] { showSettings(); };
    addAndMakeVisible (settingsButton);
    tunings = settings.getTunings();
    readScaleFiles();
    tiles.setStrobe (tunings.strobe);
    tuningButton.setTooltip ("The temperament or a Scala scale, the note names, an instrument's strings or a "
                             "transposition, and the meter: a needle or a strobe");
    tuningButton.onClick = [this] { showTuning(); };
    addAndMakeVisible (tuningButton);

    setSize (kWindowWidth, kWindowHeight + WindowLayout::kLeastStatusHeight);

    openRememberedInput();
    retune();
    devices.addChangeListener (this);
    watchdog.followDevice (devices.getCurrentAudioDevice());
    updateStatus();
    startTimer (kPollMilliseconds);
}

LiveTunerView::~LiveTunerView()
{
    settingsWindow.deleteAndZero(); // it works on the device manager below
    tuningWindow.deleteAndZero();
    stopTimer();
    devices.removeChangeListener (this);
    {
        // A stalled server would hold the close (and with it the quit) until it resumes.
        const live::ExitDeadline deadline (0, live::ExitDeadline::kCloseLimit);
        devices.removeAudioCallback (&tuner);
        devices.closeAudioDevice();
        watchdog.followDevice (nullptr);
    }
}

void LiveTunerView::referenceChanged()
{
    // Every step of a drag shows at once; the file is written once the knob settles.
    tiles.setTuning (shownTuning());
    tuner.setReference (reference.getValue());
    settings.setReferenceWhenSettled (reference.getValue());
}

view::TuningChoice LiveTunerView::shownTuning() const
{
    // The plug-in's analysis reads as the plug-in does: English notes in equal temperament.
    if (analysisFor (analysis.getSelectedId()) == view::Analysis::fine)
        return tunings.choiceAt (reference.getValue(), scaleFiles.tuningAt (reference.getValue()));
    view::TuningChoice plain;
    plain.tuning.reference = reference.getValue();
    return plain;
}

std::vector<double> LiveTunerView::wantedStrumTargets() const
{
    const auto choice = shownTuning();
    if (! tunings.strum || choice.strings.empty() || analysisFor (analysis.getSelectedId()) != view::Analysis::fine)
        return {};
    return view::stringTargets (choice);
}

void LiveTunerView::showStrum()
{
    const auto strumming = ! strumTargets.empty();
    strumView.setTuning (shownTuning(), "VEY TUNER: " + tunings.instrument + ", strummed");
    strumView.setVisible (strumming);
    tiles.setVisible (! strumming);
}

void LiveTunerView::readScaleFiles()
{
    scaleFiles = ScaleFiles::read (tunings);
    // A keyboard map gives its own reference: the knob has none to set.
    const auto& map = scaleFiles.map;
    reference.setEnabled (! map.has_value());
    reference.setTooltip (map ? "The keyboard map sets the reference: key " + juce::String (map->referenceKey) + " at "
                                    + juce::String (map->referenceFrequency) + " Hz"
                              : juce::String ("The reference pitch: A4 in Hz"));
}

void LiveTunerView::tuningChanged (const Tunings& newTunings)
{
    // Only the displays change: the tuner reads the same frequencies in any tuning.
    const auto filesChanged =
        newTunings.scaleFile != tunings.scaleFile || newTunings.keyboardFile != tunings.keyboardFile;
    tunings = newTunings;
    if (filesChanged)
        readScaleFiles();
    settings.setTunings (tunings);
    tiles.setTuning (shownTuning());
    tiles.setStrobe (tunings.strobe);
    // Strum mode's analysis changes only with the tuner stopped: a restart.
    if (wantedStrumTargets() != strumTargets)
        retune();
    else
        showStrum();
    updateStatus();
}

void LiveTunerView::showTuning()
{
    if (tuningWindow != nullptr)
    {
        tuningWindow->toFront (true);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new TuningPanel (tunings, [this] (const Tunings& chosen) { tuningChanged (chosen); }));
    options.dialogTitle = "Tuning";
    options.dialogBackgroundColour = ui::theme().surface;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = this;
    tuningWindow = options.launchAsync();
}

void LiveTunerView::analysisChanged()
{
    settings.setAnalysis (analysisFor (analysis.getSelectedId()));
    retune();
}

void LiveTunerView::eachChannelChanged (bool eachOnItsOwn)
{
    eachChannelOnItsOwn = eachOnItsOwn;
    settings.setEachChannelOnItsOwn (eachOnItsOwn);
    retune();
}

std::vector<juce::Array<int>> LiveTunerView::chosenInputs() const
{
    // One tuner (the device's own input: one channel, or two mixed) unless each of several
    // channels is to be tuned on its own, which only the fine analysis can.
    std::vector<juce::Array<int>> inputs;
    if (analysis.getSelectedId() == kFineItem && eachChannelOnItsOwn && chosenChannels.size() > 1)
        for (const auto channel : chosenChannels)
            if (inputs.size() < static_cast<size_t> (live::LiveTuner::kMaxInputs))
                inputs.push_back ({ channel });
    return inputs;
}

juce::String LiveTunerView::describeChannel (int channel) const
{
    // By the device's name for it where it has one (a JACK port's, an interface's input).
    auto* device = devices.getCurrentAudioDevice();
    const auto name = device != nullptr ? device->getInputChannelNames()[channel - 1] : juce::String();
    return name.isEmpty() ? "Channel " + juce::String (channel) : juce::String (channel) + ": " + name;
}

void LiveTunerView::retune()
{
    const auto inputs = chosenInputs();
    juce::StringArray titles;
    for (const auto& input : inputs)
        titles.add (describeChannel (input.getFirst()));
    if (titles.isEmpty())
        titles.add ("VEY TUNER");

    // The tuner changes only while no device runs it.
    devices.removeAudioCallback (&tuner);
    tuner.reconfigure (analysisFor (analysis.getSelectedId()), inputs);
    strumTargets = wantedStrumTargets();
    tuner.setStrum (strumTargets);
    tiles.setTuning (shownTuning());
    tiles.showInputs (titles);
    showStrum();
    growToLegibleTiles();
    devices.addAudioCallback (&tuner);
    resized();
    repaint();

    const auto what = inputs.size() > 1
                          ? live::InputDeviceManager::describeChannels (chosenChannels) + " each on its own"
                          : juce::String ("one input");
    std::cout << "VEY TUNER: Tuning " << what << " with the "
              << (tuner.getChosenAnalysis() == view::Analysis::plugin ? "plug-in's" : "fine") << " analysis."
              << std::endl;
}

void LiveTunerView::openRememberedInput()
{
    // Without a remembered input, or when it is not there, the first input's first channel: a
    // guitar on the first input is not halved by a silent second.
    juce::AudioDeviceManager::AudioDeviceSetup firstChannelOnly;
    firstChannelOnly.useDefaultInputChannels = false;
    firstChannelOnly.useDefaultOutputChannels = false;
    firstChannelOnly.inputChannels.setBit (0);

    droppedChannels.clear();
    const auto remembered = settings.getDeviceState();
    startError = devices.initialise (2, 0, remembered.get(), true, {}, &firstChannelOnly);
    auto* device = devices.getCurrentAudioDevice();
    if (startError.isEmpty() && device == nullptr)
        startError = jackAnswer == live::JackLibrary::Answer::noAnswer ? live::kServerDoesNotAnswer
                                                                       : live::InputDeviceManager::kNoInputs;

    const auto wanted =
        remembered != nullptr ? remembered->getStringAttribute ("audioInputDeviceName") : juce::String();
    // The channels as they were chosen: a JACK device's own list keeps only those connected now.
    chosenChannels.clear();
    if (device != nullptr && remembered != nullptr && device->getName() == wanted
        && remembered->hasAttribute ("audioDeviceInChans"))
    {
        juce::BigInteger chosen;
        chosen.parseString (remembered->getStringAttribute ("audioDeviceInChans"), 2);
        chosenChannels = channelsOf (chosen);
        dropAbsentChannels (device->getInputChannelNames().size());
    }
    else if (device != nullptr)
    {
        chosenChannels = channelsOf (devices.getAudioDeviceSetup().inputChannels);
    }

    if (device != nullptr && wanted.isNotEmpty() && device->getName() != wanted)
    {
        // The framework's fallback opens every channel it was asked for; keep to the first.
        missingInput = wanted;
        auto setup = devices.getAudioDeviceSetup();
        setup.inputChannels = firstChannelOnly.inputChannels;
        setup.useDefaultInputChannels = false;
        if (const auto error = devices.setAudioDeviceSetup (setup, false); error.isNotEmpty())
            startError = error;
        chosenChannels = channelsOf (firstChannelOnly.inputChannels);
    }
}

void LiveTunerView::dropAbsentChannels (int channelsOnDevice)
{
    // A file may name channels the input does not have, or more than the tuner takes.
    const auto most = std::min (channelsOnDevice, live::LiveTuner::kMaxInputs);
    int dropped = 0;
    for (int i = chosenChannels.size(); --i >= 0;)
        if (chosenChannels[i] > most)
        {
            chosenChannels.remove (i);
            ++dropped;
        }
    if (dropped > 0)
        droppedChannels = juce::String (dropped) + (dropped == 1 ? " remembered channel" : " remembered channels")
                          + " past the input's " + juce::String (most) + " left out";
}

void LiveTunerView::lookForInput()
{
    // The framework lists a type's devices as its last scan found them.
    for (auto* type : devices.getAvailableDeviceTypes())
        type->scanForDevices();
    if (devices.describeInputs().isEmpty())
        return;

    // A device whose server quit stays open in name; the framework would keep it for a setup
    // that names it again, so it goes first.
    devices.closeAudioDevice();
    startError.clear();
    missingInput.clear();
    openRememberedInput();
    retune();
    watchdog.followDevice (devices.getCurrentAudioDevice());
}

void LiveTunerView::showSettings()
{
    // With no device at all the framework has no type chosen yet: the settings open on the first.
    if (devices.getCurrentAudioDeviceType().isEmpty())
        if (auto* type = devices.getAvailableDeviceTypes().getFirst())
            devices.setCurrentAudioDeviceType (type->getTypeName(), true);

    auto audioSettings =
        std::make_unique<AudioSettings> (devices, live::LiveTuner::kMaxInputs, eachChannelOnItsOwn,
                                         [this] (bool eachOnItsOwn) { eachChannelChanged (eachOnItsOwn); });

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (audioSettings.release());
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
            settings.setDeviceState (*state);
    if (devices.getCurrentAudioDevice() != nullptr)
        startError.clear();
    if (settingsWindow != nullptr)
    {
        missingInput.clear();
        droppedChannels.clear();
        // The user's choice of channels; a JACK device's connections changing meanwhile leave it.
        if (const auto chosen = channelsOf (devices.getAudioDeviceSetup().inputChannels); chosen != chosenChannels)
        {
            chosenChannels = chosen;
            retune();
        }
    }
    watchdog.followDevice (devices.getCurrentAudioDevice());
    updateStatus();
}

void LiveTunerView::timerCallback()
{
    updateStatus();

    // No input, or one that went away: look again now and then. Never while an input is only
    // stalled: scanning JACK would wait for the stalled server.
    const auto stopped = devices.getCurrentAudioDevice() == nullptr || ! tuner.isRunning();
    ticksWithoutInput = stopped ? ticksWithoutInput + 1 : 0;
    if (ticksWithoutInput >= kTicksPerLook)
    {
        ticksWithoutInput = 0;
        lookForInput();
        updateStatus();
    }
}

namespace
{
/** The space between a number and its unit: one the status line never wraps at. */
juce::String unitSpace() { return juce::String::charToString (0x00a0); }

/** A number and its unit, joined so that the status line never wraps between them. */
juce::String withUnit (int number, const char* unit) { return juce::String (number) + unitSpace() + unit; }
} // namespace

void LiveTunerView::updateStatus()
{
    using State = live::InputWatchdog::State;
    auto* device = devices.getCurrentAudioDevice();
    const auto state = device == nullptr ? State::stopped : watchdog.check();

    // The tuner shows a reading only while its input delivers.
    if (state != State::delivering && delivering)
        delivering = ! tuner.clearReading(); // tried again on the next tick if a callback was running
    else if (state == State::delivering)
        delivering = true;

    // A JACK device's channels are its connected ports (the framework keeps its setup to them),
    // so with JACK no channel is a disconnection; with any other, no channel chosen.
    const auto noChannelChosen =
        device != nullptr && ! live::isJack (device) && tuner.isRunning() && tuner.getNumChannelsTuned() == 0;
    namespace said = live::inputState;
    const auto input = device == nullptr ? juce::String() : device->getName() + " (" + device->getTypeName() + ")";
    if (device == nullptr)
    {
        const auto reason = startError.isNotEmpty() ? startError : juce::String ("no input is chosen");
        setStatus (said::sentence (said::noInput (reason))
                       + ". Start JACK or connect an interface, then choose it in Audio settings.",
                   true);
    }
    else if (state == State::stopped)
    {
        setStatus (said::sentence (said::wentAway (input)) + ". Choose an input in Audio settings.", true);
    }
    else if (noChannelChosen)
    {
        setStatus (said::sentence (said::noChannelOn()) + ": choose one in Audio settings.", true);
    }
    else if (state == State::stalled)
    {
        setStatus (said::sentence (said::sentNothing (input, unitSpace())) + ". Choose an input in Audio settings.",
                   true);
    }
    else if (state == State::disconnected)
    {
        setStatus (said::sentence (said::nothingConnected (input))
                       + ". Connect it again, or choose it in Audio settings.",
                   false);
    }
    else
    {
        const auto fallback =
            missingInput.isEmpty() ? juce::String() : ". The remembered input \"" + missingInput + "\" is not there";
        const auto rate = withUnit (juce::roundToInt (tuner.getSampleRate()), "Hz");
        if (tuner.getNumInputs() > 1)
        {
            // Each channel on its own: the ones chosen, and those of them not there now.
            juce::Array<int> absent;
            for (int index = 0; index < tuner.getNumInputs(); ++index)
                if (! tuner.isInputPresent (index))
                    absent.add (chosenChannels[index]);
            const auto missing = absent.isEmpty()
                                     ? juce::String()
                                     : ". Not there: " + live::InputDeviceManager::describeChannels (absent);
            setStatus ("Input: " + devices.describeOpenDevice() + ", "
                           + live::InputDeviceManager::describeChannels (chosenChannels) + " each on its own, " + rate
                           + missing + fallback,
                       false);
        }
        else
        {
            setStatus ("Input: " + devices.describeOpenInput() + ", " + rate + fallback, false);
        }
    }
}

void LiveTunerView::growToLegibleTiles()
{
    const auto needed = WindowLayout::legibleSize (tiles.getNumTiles(), getWidth(), getHeight());
    if (needed.x <= getWidth() && needed.y <= getHeight())
        return;
    // Where the screen has room; beyond it, the status line says the size they need.
    auto most = needed;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        most = { std::min (needed.x, display->userArea.getWidth()),
                 std::min (needed.y, display->userArea.getHeight()) };
    setSize (std::max (getWidth(), most.x), std::max (getHeight(), most.y));
}

juce::String LiveTunerView::tileSizeNote()
{
    const juce::Rectangle<int> asked (tiles.getNumTiles(), 0, getWidth(), getHeight());
    if (asked != noteAskedFor)
    {
        noteAskedFor = asked;
        const auto needed = WindowLayout::legibleSize (tiles.getNumTiles(), getWidth(), getHeight());
        lastTileSizeNote = needed.x <= getWidth() && needed.y <= getHeight()
                               ? juce::String()
                               : "The " + juce::String (tiles.getNumTiles()) + " displays need a window of at least "
                                     + juce::String (needed.x) + " by " + juce::String (needed.y) + " to be read";
    }
    return lastTileSizeNote;
}

void LiveTunerView::setStatus (const juce::String& input, bool isProblem)
{
    // The displays' size first, where a long line's end would be cut off; what the settings have
    // to say after the input's state.
    auto text = input;
    if (const auto note = tileSizeNote(); note.isNotEmpty())
        text = note + ". " + text;
    for (const auto& note : { droppedChannels, scaleFiles.problem, settings.getProblem() })
        if (note.isNotEmpty())
        {
            text << ". " << note;
            isProblem = true;
        }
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

void LiveTunerView::paint (juce::Graphics& g)
{
    g.fillAll (ui::theme().surface);
    if (tiles.getNumTiles() > 1)
    {
        // Each display is titled by its input: the product's name goes above them all.
        const auto barHeight = WindowLayout::barHeight (getHeight());
        const auto bar = getLocalBounds().removeFromTop (barHeight).reduced (10, 0).toFloat();
        g.setColour (ui::theme().accent);
        g.setFont (ui::monoFont (WindowLayout::controlTextHeight (getHeight()), true));
        g.drawText ("VEY TUNER", bar, juce::Justification::centredLeft, true);
    }
}

void LiveTunerView::resized()
{
    // Every text in proportion to the window's height (WindowLayout).
    const auto count = tiles.getNumTiles();
    tiles.setBounds (WindowLayout::tilesArea (count, getWidth(), getHeight()));
    strumView.setBounds (tiles.getBounds());
    // One display holds the controls in its header, right of its title; several get a bar above.
    auto controls = getLocalBounds().removeFromTop (WindowLayout::barHeight (getHeight())).reduced (6, 0);
    if (count == 1)
        controls = tiles.getTile (0).describe().header + tiles.getPosition();

    const auto placed = WindowLayout::placeControls (controls, getHeight());
    reference.setTextBoxStyle (juce::Slider::TextBoxLeft, false, placed.textBoxWidth, placed.controlHeight);
    reference.setBounds (placed.reference);
    analysis.setBounds (placed.analysis);
    const auto strip = WindowLayout::placeStrip (getWidth(), getHeight());
    settingsButton.setBounds (strip.settingsButton);
    tuningButton.setBounds (strip.tuningButton);
    status.setFont (ui::sansFont (WindowLayout::controlTextHeight (getHeight()), false));
    status.setBounds (strip.status);
}

} // namespace vey::app
