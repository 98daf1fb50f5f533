#include "app/SettingsFile.h"

#include "dsp/Tuning.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vey::app
{

namespace
{
constexpr const char* kDeviceKey = "audioDevice";
constexpr const char* kReferenceKey = "reference";
constexpr const char* kAnalysisKey = "analysis";
constexpr const char* kEachChannelKey = "eachChannelOnItsOwn";
constexpr const char* kTemperamentKey = "temperament";
constexpr const char* kTonicKey = "tonic";
constexpr const char* kNamesKey = "noteNames";
constexpr const char* kTransposeKey = "transpose";
constexpr const char* kInstrumentKey = "instrument";
constexpr const char* kStringsKey = "strings";   // one's own strings' notes, "E2,A2,..."
constexpr const char* kScaleKey = "scale";       // a Scala file's full path; empty: the temperament
constexpr const char* kKeyboardKey = "keyboard"; // its keyboard map's
constexpr const char* kMeterKey = "meter";       // "needle" or "strobe"
constexpr const char* kStrumKey = "strum";       // every string at once

// The framework's properties file: <PROPERTIES> of <VALUE name="..." val="..."/>, or of a VALUE
// holding its value as an element.
constexpr const char* kFileTag = "PROPERTIES";
constexpr const char* kValueTag = "VALUE";

/** What is at the settings path, read without ever waiting on it. */
struct Contents
{
    enum class Kind
    {
        absent,
        regular,
        notRegular,
        unreadable
    };
    Kind kind = Kind::absent;
    std::string bytes;
    juce::String why; // for unreadable
};

Contents readWithoutBlocking (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    struct stat info
    {
    };
    if (::stat (path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Contents {}
                                                   : Contents { Contents::Kind::unreadable, {}, std::strerror (errno) };
    if (! S_ISREG (info.st_mode))
        return { Contents::Kind::notRegular, {}, {} };

    // A FIFO put there since is opened without waiting for a writer, and then refused.
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return { Contents::Kind::unreadable, {}, std::strerror (errno) };
    Contents contents { Contents::Kind::regular, {}, {} };
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        contents.kind = Contents::Kind::notRegular;
    char buffer[4096];
    while (contents.kind == Contents::Kind::regular)
    {
        const auto n = ::read (descriptor, buffer, sizeof (buffer));
        if (n > 0)
            contents.bytes.append (buffer, static_cast<size_t> (n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            contents = { Contents::Kind::unreadable, {}, std::strerror (errno) };
    }
    ::close (descriptor);
    return contents;
}

/** Keeps one <VALUE> as the framework's properties file reads it; false for one without a name. */
bool take (const juce::XmlElement& value, juce::PropertySet& into)
{
    const auto name = value.getStringAttribute ("name");
    if (! value.hasTagName (kValueTag) || name.isEmpty())
        return false;
    if (const auto* element = value.getFirstChildElement())
        into.setValue (name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    else
        into.setValue (name, value.getStringAttribute ("val"));
    return true;
}

/** The values of a file that does not parse whole: each <VALUE> that parses on its own (a cut
    file's last one does not). */
int salvage (const juce::String& text, juce::PropertySet& into)
{
    int kept = 0;
    for (int start = text.indexOf ("<" + juce::String (kValueTag)); start >= 0;)
    {
        const auto next = text.indexOf (start + 1, "<" + juce::String (kValueTag));
        // The parser takes the first element of a piece and leaves what follows it.
        const auto value = juce::parseXML (text.substring (start, next < 0 ? text.length() : next));
        if (value != nullptr && take (*value, into))
            ++kept;
        start = next;
    }
    return kept;
}
} // namespace

juce::File settingsFile()
{
    // An unset or relative variable falls through to the home folder's .config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
    return base.getChildFile ("vey-tuner").getChildFile ("app.settings");
}

Settings::Settings (juce::File fileToUse)
    : file (std::move (fileToUse))
{
    read();
}

Settings::~Settings()
{
    if (isTimerRunning())
    {
        stopTimer();
        save();
    }
}

void Settings::read()
{
    const auto contents = readWithoutBlocking (file);
    if (contents.kind == Contents::Kind::absent)
        return;
    if (contents.kind == Contents::Kind::notRegular)
    {
        mayWrite = false;
        problem = "The settings path " + file.getFullPathName()
                  + " is not a regular file: the settings are neither read nor kept";
        return;
    }

    const auto* bytes = contents.bytes.data();
    const auto size = static_cast<int> (contents.bytes.size());
    const bool utf8 = juce::CharPointer_UTF8::isValidString (bytes, size);
    const auto text = utf8 ? juce::String::fromUTF8 (bytes, size) : juce::String();
    if (contents.kind == Contents::Kind::regular && utf8)
    {
        if (text.trim().isEmpty())
            return; // nothing was kept yet
        if (const auto document = juce::parseXML (text); document != nullptr && document->hasTagName (kFileTag))
        {
            for (const auto* value : document->getChildWithTagNameIterator (kValueTag))
                take (*value, values);
            return;
        }
    }

    // Cannot be read whole: whatever still reads is kept, and the file goes aside before the
    // first save could replace it.
    const auto kept = salvage (text, values);
    auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    for (int n = 2; aside.exists(); ++n) // one moved aside before stays as it is
        aside = file.getSiblingFile (file.getFileName() + ".damaged-" + juce::String (n));
    const auto what = contents.kind == Contents::Kind::unreadable ? "cannot be read (" + contents.why + ")"
                                                                  : juce::String ("is damaged");
    if (! file.moveFileTo (aside))
    {
        mayWrite = false;
        problem = "The settings file " + what + " and cannot be moved aside: the settings are not kept";
        return;
    }
    problem = "The settings file " + what + ": " + juce::String (kept) + (kept == 1 ? " value" : " values")
              + " kept, the file moved to " + aside.getFileName();
}

bool Settings::save()
{
    stopTimer(); // every value goes, a settling one too
    if (! mayWrite)
        return false;

    // As the framework's properties file writes itself: a value that is XML as an element.
    juce::XmlElement document (kFileTag);
    const auto& all = values.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* value = document.createNewChildElement (kValueTag);
        value->setAttribute ("name", all.getAllKeys()[i]);
        if (auto element = juce::parseXML (all.getAllValues()[i]))
            value->addChildElement (element.release());
        else
            value->setAttribute ("val", all.getAllValues()[i]);
    }
    if (! file.getParentDirectory().createDirectory() || ! document.writeTo (file))
    {
        problem = "Cannot save the settings to " + file.getFullPathName();
        return false;
    }
    problem.clear();
    return true;
}

void Settings::timerCallback()
{
    stopTimer();
    save();
}

std::unique_ptr<juce::XmlElement> Settings::getDeviceState() const { return values.getXmlValue (kDeviceKey); }

bool Settings::setDeviceState (const juce::XmlElement& state)
{
    values.setValue (kDeviceKey, &state);
    return save();
}

double Settings::getReference() const
{
    const auto reference = values.getDoubleValue (kReferenceKey, tuning::kConcertA);
    return tuning::isValidReference (reference) ? reference : tuning::kConcertA;
}

bool Settings::setReference (double reference)
{
    stopTimer();
    values.setValue (kReferenceKey, reference);
    return save();
}

void Settings::setReferenceWhenSettled (double reference)
{
    values.setValue (kReferenceKey, reference);
    startTimer (kSettleMilliseconds);
}

view::Analysis Settings::getAnalysis() const
{
    return view::analysisNamed (values.getValue (kAnalysisKey).toStdString()).value_or (view::Analysis::fine);
}

bool Settings::setAnalysis (view::Analysis analysis)
{
    values.setValue (kAnalysisKey, view::nameOf (analysis));
    return save();
}

bool Settings::getEachChannelOnItsOwn() const { return values.getBoolValue (kEachChannelKey, false); }

bool Settings::setEachChannelOnItsOwn (bool eachOnItsOwn)
{
    values.setValue (kEachChannelKey, eachOnItsOwn);
    return save();
}

Tunings Settings::getTunings() const
{
    Tunings tunings;
    tunings.temperament = tuning::temperamentNamed (values.getValue (kTemperamentKey).toStdString())
                              .value_or (tuning::Temperament::equal);
    tunings.tonic = view::pitchClassNamed (values.getValue (kTonicKey)).value_or (0);
    tunings.names = view::noteNamesNamed (values.getValue (kNamesKey)).value_or (view::NoteNames::english);
    // A file's name is kept as it was chosen; whether it can be read is the window's to say.
    tunings.scaleFile = values.getValue (kScaleKey);
    tunings.keyboardFile = tunings.scaleFile.isEmpty() ? juce::String() : values.getValue (kKeyboardKey);
    tunings.strobe = values.getValue (kMeterKey) == "strobe";
    tunings.strum = values.getBoolValue (kStrumKey, false);
    const auto ownStrings = values.getValue (kStringsKey);
    if (view::stringsNamed (ownStrings))
        tunings.ownStrings = ownStrings;
    if (const auto instrument = values.getValue (kInstrumentKey); tuning::instrumentNamed (instrument.toStdString()))
        tunings.instrument = instrument;
    else if (instrument == Tunings::kOwnStrings && view::stringsNamed (ownStrings))
        tunings.instrument = instrument;
    else if (const auto transpose = values.getValue (kTransposeKey); view::transpositionNamed (transpose))
        tunings.transpose = transpose;
    return tunings;
}

bool Settings::setTunings (const Tunings& tunings)
{
    values.setValue (kTemperamentKey, tuning::tableOf (tunings.temperament).name);
    const auto tonic = view::noteNameParts (tunings.tonic);
    values.setValue (kTonicKey, tonic.base + tonic.accidental);
    values.setValue (kNamesKey, view::nameOf (tunings.names));
    values.setValue (kTransposeKey, tunings.instrument.isEmpty() ? tunings.transpose : juce::String());
    values.setValue (kInstrumentKey, tunings.instrument);
    values.setValue (kStringsKey, tunings.ownStrings);
    values.setValue (kScaleKey, tunings.scaleFile);
    values.setValue (kKeyboardKey, tunings.scaleFile.isEmpty() ? juce::String() : tunings.keyboardFile);
    values.setValue (kMeterKey, tunings.strobe ? "strobe" : "needle");
    values.setValue (kStrumKey, tunings.strum);
    return save();
}

} // namespace vey::app
