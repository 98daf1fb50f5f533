#pragma once

#include "app/Tunings.h"
#include "view/Analysis.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vey::app
{

/** Where the app remembers its choices between runs: `$XDG_CONFIG_HOME/vey-tuner/app.settings`,
    or `~/.config/vey-tuner/app.settings`. */
juce::File settingsFile();

/** The app's remembered choices, read once when made and written whole on every change (the
    framework's properties file format, as earlier versions wrote it).

    Nothing the user wrote is lost. A file that cannot be read whole (cut short, damaged, not
    readable) is moved aside to `app.settings.damaged` (or `app.settings.damaged-2`, and so on) before anything
    is written, and every value that still reads is kept. A path that is not a regular file (a
    FIFO, a folder, a device) is never opened in a way that could block, and never written. What
    went wrong is said once by getProblem(), for the window, until a later save succeeds.

    A value still moving (the reference while its knob turns) is written once it has settled for
    kSettleMilliseconds, or when this is destroyed.
*/
class Settings final : private juce::Timer
{
public:
    explicit Settings (juce::File fileToUse = settingsFile());
    ~Settings() override;

    static constexpr int kSettleMilliseconds = 500;

    /** The audio device state (the input and its channels), or null when there is none yet. */
    std::unique_ptr<juce::XmlElement> getDeviceState() const;
    /** The reference pitch (A4, Hz); concert A when there is none or it is out of bounds. */
    double getReference() const;
    /** The analysis the display reads with: the fine one unless the plug-in's was chosen. */
    view::Analysis getAnalysis() const;
    /** Whether each chosen channel gets a tuner of its own; off by default. */
    bool getEachChannelOnItsOwn() const;
    /** The temperament, tonic, names and instrument; each unknown or missing value its default
        (and a transposition given with an instrument dropped). */
    Tunings getTunings() const;

    /** Each keeps the value and writes the file at once; false when it could not be written. */
    bool setDeviceState (const juce::XmlElement& state);
    bool setReference (double reference);
    bool setAnalysis (view::Analysis analysis);
    bool setEachChannelOnItsOwn (bool eachOnItsOwn);
    bool setTunings (const Tunings& tunings);

    /** Keeps the value now and writes it once it stops changing. */
    void setReferenceWhenSettled (double reference);

    /** What the window should say about the settings, as a sentence; empty while all is well. */
    juce::String getProblem() const { return problem; }

    const juce::File& getFile() const { return file; }

private:
    void timerCallback() override;
    void read();
    bool save();

    const juce::File file;
    juce::PropertySet values;
    bool mayWrite = true; // false for a path that is no regular file, or a damaged file left in place
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

} // namespace vey::app
