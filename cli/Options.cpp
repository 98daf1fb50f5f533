/*
 * Turns the command line into an Options value, or into one error message, and writes the --help
 * text. One table holds each option's names, value, setter, modes and help, so parsing, the checks
 * of combinations and the help read the same rows. parseOptions() goes through the arguments from
 * left to right, finds each option's row, lets the row store its value and counts how often it was
 * given. Only then does checkTogether() judge the whole, because what an option may go with can
 * depend on a later argument. The first fault ends the work, and no partly filled options are
 * returned.
 */
#include "cli/Options.h"

#include "dsp/Instrument.h"

#include "cli/FileName.h"
#include "dsp/FinePitch.h"
#include "dsp/PitchDetector.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace vey::cli
{

namespace
{
/** What the tool reads, for --help. */
constexpr const char* kFileFormats =
    "Files: WAV (RIFF, extensible or RF64: integer, 32 and 64-bit float, u-law, a-law, IMA and\n"
    "MS ADPCM, GSM 6.10), AIFF and AIFF-C (integer, float, u-law, a-law, IMA ADPCM), FLAC, Ogg\n"
    "Vorbis, Opus and MP3; mono or stereo, 100 to 768000 Hz. A file whose header claims more\n"
    "than it holds, or what its samples contradict, is refused.\n";

/** A number as --help writes them: plain decimal digits, with a fraction after a point where
    `whole` is false; no sign (no option takes one below 0), spaces, hex, exponent or infinity.
    nullopt otherwise. */
std::optional<double> parseNumber (const juce::String& text, bool whole)
{
    const auto utf8 = text.toStdString();
    // Gives the index of the first byte from `at` on that is not a digit; getting `at` itself back
    // means there was no digit there. The two calls below use that to refuse ".5", which has none
    // before the point, and "5.", which has none after it.
    const auto digitsFrom = [&utf8] (size_t at)
    {
        auto end = at;
        while (end < utf8.size() && utf8[end] >= '0' && utf8[end] <= '9')
            ++end;
        return end;
    };
    auto end = digitsFrom (0);
    if (end == 0)
        return std::nullopt;
    if (! whole && end < utf8.size() && utf8[end] == '.')
    {
        const auto fraction = end + 1;
        end = digitsFrom (fraction);
        if (end == fraction)
            return std::nullopt;
    }
    // Anything left over refuses the text: in "1e3" the digits end at index 1 and the size is 3.
    // So strtod, which would itself take signs, leading spaces, hex and infinity, is handed only
    // digits with at most one point.
    if (end != utf8.size())
        return std::nullopt;
    return std::strtod (utf8.c_str(), nullptr);
}
/** "1" or "1,2": one or two distinct channel numbers from 1. */
std::optional<juce::Array<int>> parseChannels (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ",", {});
    // Empty text gives no token and "1,2,3" gives three; both are refused here. "1," gives an
    // empty second part, which parseNumber() refuses below.
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;

    juce::Array<int> channels;
    for (const auto& part : parts)
    {
        const auto number = parseNumber (part, true);
        // The bounds are tested before the number is cast, since converting a double too large for
        // an int is undefined. `channels` holds the parts taken so far, so "2,2" fails on its
        // second part.
        if (! number || *number < 1 || *number > 1024 || channels.contains (static_cast<int> (*number)))
            return std::nullopt;
        channels.add (static_cast<int> (*number));
    }
    return channels;
}

/** "1" or "1,2", as --channel takes them. */
juce::String channelsText (const juce::Array<int>& channels)
{
    juce::StringArray numbers;
    for (const auto channel : channels)
        numbers.add (juce::String (channel));
    return numbers.joinIntoString (",");
}

//==============================================================================
/** Where an option may be given: the run it belongs to. */
enum Mode : unsigned
{
    // Each run has a bit of its own, so a row can name several and one `&` tells whether it fits.
    // --block-size has 1 | 2 = 3: against the live run's 4 that gives 0, out of place; against a
    // file's 1 it gives 1, and it fits.
    kFile = 1u,
    kDemonstration = 2u,
    kLive = 4u,
    kAnyRun = kFile | kDemonstration | kLive
};

/** Where --help lists it. */
enum class Section
{
    // The section decides only where the help lists an option; the runs it fits are in its modes.
    // --list-inputs, for one, is listed under live and yet allowed with any run.
    reading,
    tuning,
    fileOrDemonstration,
    live,
    information
};

/** A number an option takes: its bounds, and where it lives in the options. */
struct NumberValue
{
    // Both bounds are themselves allowed values.
    double lowest, highest;
    bool whole;
    // Values pass through double whatever the field's own type, so one parser and one range check
    // serve every number. usage() calls `get` on default options to print the default, so the help
    // follows Options without a second copy of the figure.
    double (*get) (const Options&);
    void (*set) (Options&, double);
};

/** An option that may be given again, each time one more of something (as --channel adds an
    input): the first replaces the default; the plug-in's analysis takes it once. */
struct Repeats
{
    const char* each; // what each one is, for --help and the messages: "input"
    int most;
    void (*clearDefault) (Options&);
};

/** One option: its names, its value, where it may be used and what --help says of it. Parsing,
    the checks of what goes with what, and --help all read this table. */
struct OptionRow
{
    const char* name;
    const char* shortName; // or nullptr
    const char* valueName; // nullptr: a switch
    Section section;
    unsigned modes;
    const char* help; // a number's range and default are added to it
    // A row needs either `number` or `take`. The parser stores through `number` when it is set and
    // otherwise calls `take` without testing it for null.
    std::optional<NumberValue> number = std::nullopt;
    // Switches and values that are not numbers: false, with `error` said, for a bad value.
    bool (*take) (Options&, const std::string& value, juce::String& error) = nullptr;
    std::optional<Repeats> repeats = std::nullopt; // nullopt: given again, the last one counts
};

// Within a section, the help lists the rows in this order. Their addresses are the keys under
// which uses are counted, so everything must refer to this one table and not to copies of its
// rows. The functions are plain pointers, so the lambdas can capture nothing. A switch's lambda
// returns the value of its own assignment, which is true and so also reports that the option was
// taken.
const OptionRow kOptions[] = {
    { "--analysis", nullptr, "NAME", Section::reading, kAnyRun,
      "fine (the default): the musician's reading, A0 to C8, to a tenth of a\n"
      "cent; plugin: exactly what the plug-in publishes, at A4 = 440 Hz",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (const auto analysis = view::analysisNamed (value))
          {
              o.analysis = *analysis;
              return true;
          }
          error = "--analysis takes fine or plugin, not \"" + printableFileName (value) + "\"";
          return false;
      } },
    { "--a4", nullptr, "HZ", Section::reading, kAnyRun, "A4 in Hz, the fine analysis's reference",
      NumberValue { tuning::kLowestReference, tuning::kHighestReference, false,
                    [] (const Options& o) { return o.reference; }, [] (Options& o, double v) { o.reference = v; } } },
    { "--temperament", nullptr, "NAME", Section::tuning, kAnyRun,
      "equal (the default), just, pythagorean, meantone, werckmeister3,\n"
      "kirnberger3, vallotti or young2 (see --list-temperaments): A4 stays\n"
      "at --a4, the other notes move around it; the cents are the tempered note's",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (const auto temperament = tuning::temperamentNamed (value))
          {
              o.temperament = *temperament;
              return true;
          }
          error = "--temperament takes one of --list-temperaments' names, not \"" + printableFileName (value) + "\"";
          return false;
      } },
    { "--tonic", nullptr, "NOTE", Section::tuning, kAnyRun,
      "the temperament's tonic: C (the default), C#, Db, D ... Bb, B", std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (const auto tonic =
                  view::pitchClassNamed (juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()))))
          {
              o.tonic = *tonic;
              return true;
          }
          error = "--tonic takes a note without its octave, as C, F# or Bb, not \"" + printableFileName (value) + "\"";
          return false;
      } },
    { "--names", nullptr, "NAME", Section::tuning, kAnyRun,
      "how notes are named: english (the default, sharps), english-flats,\n"
      "german (H for B, B for B-flat, Cis, Es) or solfege (Do Re Mi, La4)",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (const auto names =
                  view::noteNamesNamed (juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()))))
          {
              o.names = *names;
              return true;
          }
          error = "--names takes english, english-flats, german or solfege, not \"" + printableFileName (value) + "\"";
          return false;
      } },
    { "--transpose", nullptr, "NOTE", Section::tuning, kAnyRun,
      "a transposing instrument, by the note its written C sounds as: Bb,\n"
      "Eb, F, A, G or D; the note shown is the written one, the cents and\n"
      "the target the sounding note's",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          const auto name = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
          if (const auto semitones = view::transpositionNamed (name))
          {
              // Both fields are set only once the name is recognised, so the semitones and the
              // name typed for them stay a pair.
              o.transpose = *semitones;
              o.transposeName = name;
              return true;
          }
          error = "--transpose takes an instrument's note without its octave, as Bb or Eb, not \""
                  + printableFileName (value) + "\"";
          return false;
      } },
    { "--scale", nullptr, "FILE.scl", Section::tuning, kAnyRun,
      "a Scala scale in place of the temperament: any number of degrees, as\n"
      "ratios or cents; without --keyboard, degree 0 on C4 and A4 at --a4.\n"
      "Twelve degrees keep the note names; others are named by degree and\n"
      "period, as 7(4)",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (value.empty())
          {
              error = "--scale takes a file name, not an empty one";
              return false;
          }
          // Only the name is kept, byte for byte as given. main() has the scale loaded after all
          // the options have passed, so a missing or faulty file is not found here.
          o.scaleFile = value;
          return true;
      } },
    { "--keyboard", nullptr, "FILE.kbm", Section::tuning, kAnyRun,
      "a Scala keyboard map for --scale: the keys it tunes, where degree 0\n"
      "lies, and the reference key and its frequency (in place of --a4)",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (value.empty())
          {
              error = "--keyboard takes a file name, not an empty one";
              return false;
          }
          o.keyboardFile = value;
          return true;
      } },
    { "--list-temperaments", nullptr, nullptr, Section::tuning, kAnyRun, "print the temperaments and exit",
      std::nullopt, [] (Options& o, const std::string&, juce::String&) { return o.listTemperaments = true; } },
    { "--instrument", nullptr, "NAME", Section::tuning, kAnyRun,
      "name the nearest open string of guitar, bass, ukulele, violin... (see\n"
      "--list-instruments) and the cents from its note, however far",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          if (const auto* instrument = tuning::instrumentNamed (value))
          {
              // --strings writes the same two fields, so the later of the two options would win
              // without a word; checkTogether() refuses the pair.
              o.instrument = instrument->name;
              o.strings = tuning::stringsOf (*instrument);
              return true;
          }
          error = "--instrument takes one of --list-instruments' names, not \"" + printableFileName (value) + "\"";
          return false;
      } },
    { "--strings", nullptr, "NOTE,...", Section::tuning, kAnyRun,
      "your own open strings, as E2,A2,D3,G3,B3,E4; numbered from the highest", std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          const auto text = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
          const auto notes = view::stringsNamed (text);
          if (! notes)
          {
              error = "--strings takes up to 12 notes with their octaves joined by commas, as E2,A2,D3, not \"" + text
                      + "\"";
              return false;
          }
          o.instrument = "strings";
          o.strings = tuning::numberedFromTheHighest (*notes);
          return true;
      } },
    { "--strum", nullptr, nullptr, Section::tuning, kAnyRun,
      "with --instrument or --strings: every string at once, as a strum\n"
      "sounds them; each reading names each string's frequency and cents,\n"
      "or none where it does not sound",
      std::nullopt, [] (Options& o, const std::string&, juce::String&) { return o.strum = true; } },
    { "--list-instruments", nullptr, nullptr, Section::tuning, kAnyRun, "print the instruments and exit", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.listInstruments = true; } },
    { "--json", nullptr, nullptr, Section::reading, kAnyRun,
      "print JSON: one document for a file; live, one object per reading\nand one for the summary", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.json = true; } },
    { "--block-size", nullptr, "N", Section::fileOrDemonstration, kFile | kDemonstration,
      "samples per block handed to the tuner",
      NumberValue { 1, kMaxBlockSize, true, [] (const Options& o) { return static_cast<double> (o.blockSize); },
                    [] (Options& o, double v) { o.blockSize = static_cast<int> (v); } } },
    { "--rate", nullptr, "HZ", Section::fileOrDemonstration, kDemonstration, "sample rate of the demonstration",
      NumberValue { kLowestRate, kHighestRate, false, [] (const Options& o) { return o.demoRate; },
                    [] (Options& o, double v) { o.demoRate = v; } } },
    { "--seconds", nullptr, "S", Section::fileOrDemonstration, kDemonstration, "length of the demonstration",
      NumberValue { 0.05, 600, false, [] (const Options& o) { return o.demoSeconds; },
                    [] (Options& o, double v) { o.demoSeconds = v; } } },
    { "--png", nullptr, "FILE", Section::fileOrDemonstration, kFile | kDemonstration,
      "write the tuner's window for the last reading as a PNG; a file is\n"
      "replaced whole or not at all, a link is followed, a FIFO or\n"
      "/dev/stdout is written as it is (the readings then go to stderr)",
      std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          // main() takes an empty `png` to mean that no picture is wanted, so an empty name let
          // through here would drop the picture in silence.
          if (value.empty())
          {
              error = "--png takes a file name, not an empty one";
              return false;
          }
          o.png = value;
          return true;
      } },
    { "--live", nullptr, nullptr, Section::live, kLive, "tune the audio input", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.live = true; } },
    { "--device", nullptr, "NAME", Section::live, kLive,
      "the input to use, as --list-inputs names it (default: the first)", std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          const auto name = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
          // Trimming serves only this test for a blank name. What is stored keeps its outer
          // spaces, as the name has to be the one --list-inputs shows.
          if (name.trim().isEmpty())
          {
              error = "--device takes an input's name (see --list-inputs)";
              return false;
          }
          o.device = name;
          return true;
      } },
    { "--channel", nullptr, "N[,M]", Section::live, kLive,
      "its channel, or two channels to mix, counted from 1 (default 1)", std::nullopt,
      [] (Options& o, const std::string& value, juce::String& error)
      {
          const auto text = juce::String::fromUTF8 (value.data(), static_cast<int> (value.size()));
          const auto parsed = parseChannels (text);
          if (! parsed)
          {
              error = "--channel takes one channel number or two joined by a comma, from 1, not \"" + text + "\"";
              return false;
          }
          // `inputs` holds what earlier uses of --channel added; the default is already gone by
          // the first one, so "--channel 1" does not collide with it. After "--channel 1,2", a
          // second "--channel 2" finds channel 2 in the first input and is refused. Nothing is
          // added until each of the new channels has passed.
          for (const auto channel : *parsed)
              for (const auto& input : o.inputs)
                  if (input.contains (channel))
                  {
                      error = "channel " + juce::String (channel) + " is in two inputs (--channel "
                              + channelsText (input) + " and --channel " + text + ")";
                      return false;
                  }
          o.inputs.push_back (*parsed);
          return true;
      },
      Repeats { "input", kMostInputs, [] (Options& o) { o.inputs.clear(); } } },
    { "--list-inputs", nullptr, nullptr, Section::live, kAnyRun, "print the inputs found and exit", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.listInputs = true; } },
    { "--help", "-h", nullptr, Section::information, kAnyRun, "this text", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.help = true; } },
    { "--version", nullptr, nullptr, Section::information, kAnyRun, "the tool's version", std::nullopt,
      [] (Options& o, const std::string&, juce::String&) { return o.version = true; } },
};

const OptionRow* findOption (const juce::String& argument)
{
    // The whole argument must equal a name, case included, so a shortened option or "--a4=442"
    // finds no row. The result points into the table itself: looking up one option twice gives the
    // same pointer, which is what lets checkTogether() ask the counts by name.
    for (const auto& row : kOptions)
        if (argument == row.name || (row.shortName != nullptr && argument == row.shortName))
            return &row;
    return nullptr;
}

/** "a", "a and b", "a, b and c" (or "or"). */
juce::String joinNames (const juce::StringArray& names, const char* lastJoin)
{
    juce::String text;
    // The first name gets nothing before it, even when it is also the last, so a single name
    // stands alone. With three names the second is led by ", " and the third by the joining word:
    // "a, b and c".
    for (int i = 0; i < names.size(); ++i)
        text << (i == 0                  ? ""
                 : i == names.size() - 1 ? juce::String (" ") + lastJoin + " "
                                         : juce::String (", "))
             << names[i];
    return text;
}

/** The options of the table that match `wanted`. */
juce::StringArray optionNames (bool (*wanted) (const OptionRow&))
{
    // The messages about misplaced options take their names from here, so a new row with matching
    // modes appears in them by itself.
    juce::StringArray names;
    for (const auto& row : kOptions)
        if (wanted (row))
            names.add (row.name);
    return names;
}

/** A number as --help and the messages write it: 1, 0.05, 768000. */
juce::String numberText (double value) { return juce::String (value); }

/** Whether the options given belong together, from the table's modes; says why not in `error`. */
bool checkTogether (const Options& options, bool haveInput, const std::map<const OptionRow*, int>& given,
                    juce::String& error)
{
    // --live decides before a file name does. A file given with --live therefore still counts as a
    // live run, and the check for that run below can refuse it.
    const auto run = options.live ? kLive : haveInput ? kFile : kDemonstration;
    const auto misplaced = [&] (auto wanted)
    {
        // An option is out of place when its modes share no bit with this run. --rate has only the
        // demonstration's bit, 2, so with a file, 1, the `&` gives 0. `wanted` narrows the search
        // to the rows a particular message is about.
        for (const auto& entry : given)
            if ((entry.first->modes & run) == 0 && wanted (*entry.first))
                return true;
        return false;
    };

    // This comes before the check for a file, whose message speaks of the demonstration's options
    // and would be wrong for --device or --channel. The message names every live option that takes
    // a value, whichever of them was given.
    if (run != kLive && misplaced ([] (const OptionRow& row) { return row.modes == kLive; }))
    {
        const auto names =
            optionNames ([] (const OptionRow& row) { return row.modes == kLive && row.valueName != nullptr; });
        error = joinNames (names, "and") + " choose the live input; add --live";
        return false;
    }
    if (run == kLive && (haveInput || misplaced ([] (const OptionRow&) { return true; })))
    {
        // With the present table this reads "--block-size, --rate, --seconds or --png", which
        // carries on the sentence from "it takes no file".
        const auto names = optionNames ([] (const OptionRow& row) { return (row.modes & kLive) == 0; });
        error = "--live tunes the audio input as it comes; it takes no file, " + joinNames (names, "or");
        return false;
    }
    // Options for the live input alone have been refused above, so what is out of place with a
    // file here can only belong to the demonstration.
    if (run == kFile && misplaced ([] (const OptionRow&) { return true; }))
    {
        const auto names = optionNames ([] (const OptionRow& row) { return row.modes == kDemonstration; });
        error = joinNames (names, "and") + " are for the demonstration; a file keeps its own rate and length";
        return false;
    }
    // The count is asked, not the value: after "--a4 440" the reference may look no different from
    // one that was never set, and the option is to be refused all the same.
    if (options.analysis == view::Analysis::plugin && given.count (findOption ("--a4")) > 0)
    {
        error = "--a4 is the fine analysis's reference; --analysis plugin reads at A4 = 440 Hz, as the plug-in does";
        return false;
    }
    // A name that no row has gives a null key, which is never counted, so the answer would simply
    // be false. The option names written out in these checks must match the table exactly: if one
    // is renamed in the table alone, its check falls silent instead of failing.
    const auto has = [&given] (const char* name) { return given.count (findOption (name)) > 0; };
    for (const auto* temperamentOption : { "--temperament", "--tonic" })
        if (has ("--scale") && has (temperamentOption))
        {
            error = juce::String ("--scale and ") + temperamentOption + " both choose the tuning; give one";
            return false;
        }
    if (has ("--keyboard") && ! has ("--scale"))
    {
        error = "--keyboard maps a scale's degrees to keys; add --scale";
        return false;
    }
    if (has ("--keyboard") && has ("--a4"))
    {
        error = "--keyboard gives its own reference key and frequency; give it or --a4";
        return false;
    }
    if (has ("--strum") && ! has ("--instrument") && ! has ("--strings"))
    {
        error = "--strum reads an instrument's strings; add --instrument or --strings";
        return false;
    }
    if (given.count (findOption ("--instrument")) > 0 && given.count (findOption ("--strings")) > 0)
    {
        error = "--instrument and --strings both choose the strings; give one";
        return false;
    }
    for (const auto* stringsOption : { "--instrument", "--strings" })
        if (given.count (findOption (stringsOption)) > 0 && given.count (findOption ("--transpose")) > 0)
        {
            error = juce::String ("--transpose shows written notes; ") + stringsOption
                    + " shows the strings' sounding notes: give one";
            return false;
        }
    // This list is kept by hand, so a new option that only the fine analysis obeys has to be added
    // to it. --list-temperaments and --list-instruments share the tuning section but are left out,
    // since they only print and exit.
    for (const auto* tuningOption : { "--temperament", "--tonic", "--scale", "--keyboard", "--names", "--transpose",
                                      "--instrument", "--strings", "--strum" })
        if (options.analysis == view::Analysis::plugin && given.count (findOption (tuningOption)) > 0)
        {
            error = juce::String (tuningOption)
                    + " is the fine analysis's; --analysis plugin reads English notes in equal temperament, as the "
                      "plug-in does";
            return false;
        }
    // Giving an option twice is a fault only where each use adds something. For a row without
    // `repeats` the last value has simply replaced the earlier one, and the plug-in's analysis can
    // use it.
    for (const auto& [row, times] : given)
        if (options.analysis == view::Analysis::plugin && row->repeats && times > 1)
        {
            error = juce::String ("--analysis plugin tunes one ") + row->repeats->each
                    + " (the plug-in is one instance); give " + row->name + " once";
            return false;
        }
    return true;
}
} // namespace

std::optional<Options> parseOptions (const std::vector<std::string>& raw, juce::String& error)
{
    // Options are matched as text; file names keep their bytes (an argument that is not UTF-8
    // is no option, and is matched as its printable form).
    juce::StringArray arguments;
    for (const auto& argument : raw)
        arguments.add (isUtf8 (argument) ? juce::String::fromUTF8 (argument.data(), static_cast<int> (argument.size()))
                                         : printableFileName (argument));

    Options options;
    bool haveInput = false;
    bool optionsEnded = false;             // after "--", every argument is a file name
    std::map<const OptionRow*, int> given; // how many times each was given

    // `arguments` and `raw` have the same length and order, so one index serves both: the first
    // for matching, the second wherever the exact bytes matter.
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A lone "-" counts as a file name, and so does an argument such as "-take.wav" once "--"
        // has been seen. An empty argument does not start with "-" either, so it arrives here and
        // is refused just below.
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            if (argument.isEmpty())
            {
                error = "an empty file name";
                return std::nullopt;
            }
            if (haveInput)
            {
                error = "one audio file at a time (got \"" + printableFileName (options.input) + "\" and \""
                        + printableFileName (raw[static_cast<size_t> (i)]) + "\")";
                return std::nullopt;
            }
            options.input = raw[static_cast<size_t> (i)];
            haveInput = true;
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        const auto* row = findOption (argument);
        if (row == nullptr)
        {
            error = "unknown option " + printableFileName (raw[static_cast<size_t> (i)]) + " (see --help)";
            return std::nullopt;
        }
        // The map starts an option it has not met at 0, so `times` is 1 on the first use. The
        // count goes up before the value is read; an option that fails afterwards ends the parsing
        // anyway.
        const auto times = ++given[row];
        if (const auto& repeats = row->repeats)
        {
            // The limit is tested before the value is looked at, so one use too many is reported
            // as that even when its value is missing or bad.
            if (times > repeats->most)
            {
                error =
                    argument + " at most " + juce::String (repeats->most) + " times (one " + repeats->each + " each)";
                return std::nullopt;
            }
            // This has to come before `take` adds its value: the first --channel then replaces the
            // default input, and later ones add to what the first left. Done after it, the
            // clearing would throw away the value just given.
            if (times == 1)
                repeats->clearDefault (options);
        }

        std::string value;
        if (row->valueName != nullptr)
        {
            // An option in a value's place is a forgotten value, not a name to write to.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--"))
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            // Moving `i` on consumes the value, so the loop does not meet it again as a file name.
            // `argument` still refers to the option's own name, which the messages below need. A
            // value with a single dash gets this far; one that starts with two does not, so a file
            // of that kind has to be written as "./--name".
            value = raw[static_cast<size_t> (++i)];
        }

        if (const auto& number = row->number)
        {
            // `i` now stands on the value, so this is its text form. A row with a number must also
            // have a `valueName`; without one `i` would not have moved and the option's own name
            // would be parsed.
            const auto text = arguments[i];
            // Fractions are let through even for a whole number, so that the test below can answer
            // them in its own words. For --block-size, "1.5" is told that a whole number is
            // needed, while "0.5" fails the range first. A number too large for a double becomes
            // infinity and fails the range as well.
            const auto parsed = parseNumber (text, false);
            if (! parsed || *parsed < number->lowest || *parsed > number->highest)
            {
                error = argument + " takes a number from " + numberText (number->lowest) + " to "
                        + numberText (number->highest) + ", not \"" + text + "\"";
                return std::nullopt;
            }
            // The point is looked for in the text, not a fraction in the value, so "512.0" is
            // refused too.
            if (number->whole && text.containsChar ('.'))
            {
                error = argument + " takes a whole number, not \"" + text + "\"";
                return std::nullopt;
            }
            number->set (options, *parsed);
        }
        else if (! row->take (options, value, error))
        {
            return std::nullopt;
        }
    }

    // The run is known only when every argument has been seen, as --live or the file name may come
    // after the options that depend on it. The check also applies beside --help or --version, so a
    // bad combination is reported before either is answered.
    if (! checkTogether (options, haveInput, given, error))
        return std::nullopt;
    return options;
}

juce::String usage()
{
    // Freshly made options are the source of the defaults printed for the numbers below.
    const auto defaults = Options();
    juce::String text;
    text << "usage: vey-tuner [options] [--] [FILE]\n"
            "       vey-tuner --live [--device NAME] [--channel N[,M]]... [--analysis NAME] [--a4 HZ] [--json]\n"
            "       vey-tuner --list-inputs | --list-temperaments | --list-instruments | --help | --version\n"
            "\n"
            "Tunes an audio file and prints its pitch as the tuner reads it: by default the fine\n"
            "analysis, one reading per hop (about 21 ms); with --analysis plugin, exactly what the\n"
            "VEY TUNER plug-in's window shows, one reading per analysis (2048 samples). With no file,\n"
            "plays the built-in demonstration: an A string (110 Hz, ten harmonics) in both channels.\n"
            "\n"
         << kFileFormats;

    // The help follows the order of this list, not of the enum, and a section missing from it
    // would leave its options out of the help. A null heading sets its options apart with a blank
    // line only.
    const std::pair<Section, const char*> headings[] = {
        { Section::reading, "The reading, for a file, the demonstration or live:" },
        { Section::tuning, "The tuning, with the fine analysis:" },
        { Section::fileOrDemonstration, "A file or the demonstration:" },
        { Section::live, "Live, from an audio input (JACK when its server runs, else ALSA), one reading per\n"
                         "analysis until Ctrl-C, then the note shown most. On JACK the tuner is the client\n"
                         "\"VEY TUNER\" with input ports in_1, in_2, ...; it never opens an output." },
        { Section::information, nullptr },
    };
    for (const auto& [section, heading] : headings)
    {
        text << "\n";
        if (heading != nullptr)
            text << heading << "\n";
        for (const auto& row : kOptions)
        {
            if (row.section != section)
                continue;
            // A line that continues the help is indented by 19: two spaces before the name and 17
            // for its column. The rows therefore carry bare line breaks and need not know the
            // layout.
            auto help = juce::String (row.help).replace ("\n", "\n" + juce::String::repeatedString (" ", 19));
            if (const auto& number = row.number)
                help << ", " << numberText (number->lowest) << " to " << numberText (number->highest) << " (default "
                     << numberText (number->get (defaults)) << ")";
            // The limit is said to be the fine analysis's because checkTogether() allows the
            // plug-in's analysis only one use.
            if (const auto& repeats = row.repeats)
                help << ";\n"
                     << juce::String::repeatedString (" ", 19) << "given again, one more " << repeats->each
                     << " (up to " << repeats->most << ", the fine analysis)";
            // Up to 15 characters fit the column with at least two spaces after them.
            // "--block-size N" has 14 and is padded to 17; "--temperament NAME" has 18, so its
            // help starts on the next line at the same indent.
            const auto names = juce::String (row.name)
                               + (row.shortName != nullptr ? juce::String (", ") + row.shortName : "")
                               + (row.valueName != nullptr ? juce::String (" ") + row.valueName : "");
            // A name too long for its column has its help on the next line.
            const auto column = names.length() < 16 ? names.paddedRight (' ', 17)
                                                    : names + "\n" + juce::String::repeatedString (" ", 19);
            text << "  " << column << help << "\n";
        }
        // "--" has no row in the table, as the parser deals with it before any lookup, so its line
        // is written by hand.
        if (section == Section::fileOrDemonstration)
            text << "  " << juce::String ("--").paddedRight (' ', 17)
                 << "end of the options: what follows is the file's name\n";
    }

    // At the rate `kLowestFrequency * window`, one period of the lowest pitch is as long as the
    // window. Above it the limit is the rate over `window - 1`: with 2048 samples, 192000 / 2047
    // gives the 93.8 Hz quoted below.
    const auto window = static_cast<double> (PitchDetector::kWindowSize);
    // The limits come from the constants, but the examples are fixed text and have to be changed
    // by hand with them. At 48 kHz a period of 436 samples reads as 48000 / 436 = 110.1 Hz and one
    // of 435 as 110.3 Hz, which is the step described. The exit statuses are written out as well
    // and must agree with the kExit codes that main() returns.
    text << "\n"
            "Pitch, fine analysis: A0 to C8 ("
         << juce::String (FinePitch::kLowestNote, 1) << " to " << juce::String (FinePitch::kHighestNote, 1)
         << " Hz), to a small fraction of a cent,\n"
            "the notes named for A4 at --a4; a clear pitch below or above says so, never a wrong note.\n"
            "\n"
            "Pitch, plug-in analysis: "
         << numberText (PitchDetector::kLowestFrequency) << " to " << numberText (PitchDetector::kHighestFrequency)
         << " Hz (the longest and shortest period searched), read as a\n"
            "whole number of samples, so the frequency steps by the rate over the period (110.1 Hz,\n"
            "then 110.3 Hz at 48 kHz). Above "
         << numberText (PitchDetector::kLowestFrequency * window) << " Hz the lowest pitch rises to the rate over "
         << numberText (window - 1)
         << "\n"
            "(93.8 Hz at 192 kHz). The strongest repetition wins, with no octave correction: a\n"
            "pure low sine may read the top of the range, a tone above it a lower octave.\n"
            "\n"
            "Exit status: 0 done (or stopped by Ctrl-C); 1 input that cannot be read or opened;\n"
            "2 a bad option; 3 the live input stopped while running; 4 the output could not be\n"
            "written (a full disk, a closed output, a reader that went away).\n";
    return text;
}

} // namespace vey::cli
