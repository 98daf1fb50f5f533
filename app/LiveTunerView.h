#pragma once

#include "app/InputTiles.h"
#include "app/ScaleFiles.h"
#include "app/SettingsFile.h"
#include "app/StrumView.h"
#include "app/Tunings.h"
#include "app/WindowLayout.h"
#include "live/InputDevices.h"
#include "live/InputWatchdog.h"
#include "live/Interrupts.h"
#include "live/JackLibrary.h"
#include "live/LiveTuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** The desktop app's whole window: the tuner's display on a live input (or one display per
    channel, side by side), with the analysis and the reference pitch in its corner, and a status
    line below it that names the input or says what is wrong, beside a button for the audio
    settings.

    The input, its channels, whether each channel is tuned on its own, the analysis and the
    reference are remembered between runs; the outputs are never opened. While the input does not
    deliver (stopped, stalled, or nothing connected to it) the tuner shows its idle display, never
    the last reading. While there is no input, or it stopped, the app looks for one every second,
    so that a JACK server or an interface that comes later is taken without a restart.
*/
class LiveTunerView final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    LiveTunerView();
    ~LiveTunerView() override;

    static constexpr int kSmallestWidth = 360, kSmallestHeight = 300; // the display, without the status
    static constexpr int kPollMilliseconds = 250;
    static constexpr int kTicksPerLook = 4; // a look for an input every second while there is none

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void openRememberedInput();
    void dropAbsentChannels (int channelsOnDevice);
    void lookForInput();
    void showSettings();
    void showTuning();
    void tuningChanged (const Tunings& newTunings);
    void readScaleFiles();
    /** The strings strum mode tunes to: with it chosen, strings and the fine analysis; else none. */
    std::vector<double> wantedStrumTargets() const;
    void showStrum();
    /** The displays' tuning: the knob's reference, with the chosen tuning for the fine analysis. */
    view::TuningChoice shownTuning() const;
    void updateStatus();
    void setStatus (const juce::String& text, bool isProblem);
    void referenceChanged();
    void analysisChanged();
    void eachChannelChanged (bool eachOnItsOwn);

    /** Gives the tuner the inputs and the analysis chosen now, and a display to each input. */
    void retune();
    /** With several displays, the window grown to where each reads, as far as the screen allows. */
    void growToLegibleTiles();
    /** What the window's size leaves unread: the size the displays need, said; empty when they read. */
    juce::String tileSizeNote();
    std::vector<juce::Array<int>> chosenInputs() const;
    juce::String describeChannel (int channel) const;

    Settings settings; // read once, before anything that is chosen by it

    // A stalled JACK server would hold the window's start, and every scan after it: asked first,
    // within a bound, and left out when it does not answer.
    const live::JackLibrary::Answer jackAnswer = live::JackLibrary::askServer (live::ExitDeadline::kOpenLimit);
    live::InputDeviceManager devices { jackAnswer != live::JackLibrary::Answer::noAnswer };
    TunerProcessor processor; // the plug-in's analysis
    live::LiveTuner tuner { processor, view::Analysis::fine };
    InputTiles tiles { tuner };
    StrumView strumView { tuner };    // in strum mode, in the tiles' place
    std::vector<double> strumTargets; // the tuner's strings in strum mode; none: off
    juce::Slider reference { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxLeft }; // the kit's knob
    juce::ComboBox analysis;
    bool eachChannelOnItsOwn = false;
    juce::Array<int> chosenChannels; // the input's channels as chosen, whether or not they are there now

    juce::Label status;
    juce::TextButton settingsButton { WindowLayout::kSettingsButtonText };
    juce::TextButton tuningButton { WindowLayout::kTuningButtonText };
    juce::Component::SafePointer<juce::DialogWindow> tuningWindow;
    Tunings tunings;
    ScaleFiles scaleFiles; // the tunings' scale as read, or what is wrong with its files
    juce::Component::SafePointer<juce::DialogWindow> settingsWindow; // while the settings are open
    juce::String startError;                                         // why no input could be opened at the start
    juce::String missingInput;         // the remembered input, when the start had to take another
    juce::Rectangle<int> noteAskedFor; // the tiles (as x), width and height tileSizeNote() last worked out
    juce::String lastTileSizeNote;

    juce::String droppedChannels; // the remembered channels that input does not have, said once
    bool showingProblem = false;

    // Some devices (ALSA's on a read error, JACK's on a stalled server) stop calling back
    // without saying so.
    live::InputWatchdog watchdog { tuner };
    bool delivering = false; // as the last status showed it
    int ticksWithoutInput = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTunerView)
};

} // namespace vey::app
