// The tool's command line, parsed: every option's range and the combinations it refuses, without
// running the tool or starting an audio server.
#include "cli/Options.h"
#include "dsp/FinePitch.h"
#include "dsp/PitchDetector.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{
using vey::cli::Options;
using Inputs = std::vector<juce::Array<int>>;

// One row of the table: a command line and what parsing it should give. With error null the
// arguments must parse and holds then judges the resulting Options; with error set they must be
// refused with a message containing that text. Rows are aggregates, so a trailing member left out
// takes its default, which is why the refused rows can stop after the message.
struct OptionsCase
{
    // Becomes the last part of the test's name through the generator at the end of the table.
    // GoogleTest wants these names unique within the suite and made of letters, digits and
    // underscores, so a new row cannot use a dash or a space here.
    const char* name;
    // The arguments as the parser gets them, without the program's name; an empty list is the tool
    // started bare. The pointers are to string literals, which live as long as the program, so
    // copying a row is harmless.
    std::vector<const char*> arguments; // not a framework type: the table outlives its leak detector
    // Matched as a part of the message, not the whole, so a row may give just the words that
    // matter: "whole number" is enough for the block size 12.5.
    const char* error;                  // nullptr: parses
    // Called after a successful parse, so it may read the options freely. The default accepts
    // whatever was parsed, and a row relying on it checks just that parsing succeeds. It must hold
    // a callable: calling an empty std::function throws.
    std::function<bool (const Options&)> holds = [] (const Options&) { return true; };
};

// Carries nothing but the parameter's type, which TEST_P needs from its fixture. GoogleTest builds
// a new fixture for each row, so no row depends on another or on their order.
class OptionsTable : public testing::TestWithParam<OptionsCase>
{
};

// Runs once for each row: parses the row's arguments, then follows one of two branches depending
// on whether the row expects a message.
TEST_P (OptionsTable, ParsesOrSaysWhy)
{
    const auto& c = GetParam();
    juce::String error;
    // The parser takes std::string, so the literals are copied over one by one. An empty literal
    // stays an argument of its own: the rows with an empty file name or picture name rely on it
    // arriving, not being dropped.
    const std::vector<std::string> arguments (c.arguments.begin(), c.arguments.end());
    // The result is an optional, and the reason for a refusal comes back through error, so both
    // have to be looked at to tell why a row failed.
    const auto options = vey::cli::parseOptions (arguments, error);
    if (c.error == nullptr)
    {
        // ASSERT, not EXPECT: it leaves the test here when nothing was parsed, so the next line
        // does not dereference an empty optional. The parser's own message is printed as the
        // reason.
        ASSERT_TRUE (options.has_value()) << error;
        EXPECT_TRUE (c.holds (*options));
    }
    else
    {
        // EXPECT lets the message be checked too, so one run shows both whether the line was
        // refused and what was said. The match is case-sensitive, and the actual message is
        // printed when it differs.
        EXPECT_FALSE (options.has_value());
        EXPECT_TRUE (error.contains (c.error)) << error;
    }
}

// Ranges are tested at and just past a limit: 2048 parses as a block size and 2049 is refused, 400
// as a reference and not 399.9. Conflicting options appear in either order, as with --analysis
// plugin after two --channel options, so a combination has to be judged whatever came first. A row
// with several conflicts also pins which is reported: plugin with --strum and --instrument names
// --instrument. A reworded message in the parser needs its rows here changed with it.
INSTANTIATE_TEST_SUITE_P (
    CommandLine, OptionsTable,
    testing::Values (
        OptionsCase { "TheDemonstrationByDefault",
                      {},
                      nullptr,
                      [] (const Options& o) {
                          // No input and not live is what selects the demonstration. The rate is
                          // compared exactly, which is sound because 48000 has an exact double;
                          // juce::exactlyEqual says that this is meant and keeps float comparison
                          // warnings quiet.
                          return o.input.empty() && o.blockSize == 512 && juce::exactlyEqual (o.demoRate, 48000.0)
                                 && ! o.live;
                      } },
        OptionsCase { "AFileAndABlockSize",
                      { "--block-size", "256", "f.wav" },
                      nullptr,
                      [] (const Options& o) { return o.blockSize == 256 && o.input == "f.wav"; } },
        OptionsCase { "BlockSizesFrom1To2048",
                      { "--block-size", "2048" },
                      nullptr,
                      [] (const Options& o) { return o.blockSize == 2048; } },
        OptionsCase { "BlockSize0", { "--block-size", "0" }, "--block-size takes a number from 1 to 2048" },
        OptionsCase { "BlockSize2049", { "--block-size", "2049" }, "--block-size takes a number from 1 to 2048" },
        OptionsCase { "AFractionalBlockSize", { "--block-size", "12.5" }, "whole number" },
        OptionsCase { "RatesFrom100",
                      { "--rate", "100" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.demoRate, 100.0); } },
        OptionsCase { "RatesTo768000",
                      { "--rate", "768000" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.demoRate, 768000.0); } },
        OptionsCase { "ARateBelow100", { "--rate", "99.9" }, "--rate takes a number from 100 to 768000" },
        OptionsCase { "ARateAbove768000", { "--rate", "768001" }, "--rate takes a number from 100 to 768000" },
        OptionsCase { "ARateThatIsNoNumber", { "--rate", "inf" }, "--rate takes a number" },
        // Numbers are plain decimal, as --help writes them.
        OptionsCase { "AHexReference", { "--a4", "0x1b8" }, "--a4 takes a number from 400 to 480, not \"0x1b8\"" },
        OptionsCase { "AHexFloatReference", { "--a4", "0x1.b8p8" }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "AnExponent", { "--a4", "4.4e2" }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "APointWithoutAFraction", { "--a4", "440." }, "--a4 takes a number from 400 to 480" },
        OptionsCase {
            "APointWithoutDigitsBeforeIt", { "--seconds", ".5" }, "--seconds takes a number from 0.05 to 600" },
        OptionsCase { "ALeadingSpace", { "--a4", " 440" }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "ATrailingSpace", { "--a4", "440 " }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "AHexBlockSize", { "--block-size", "0x200" }, "--block-size takes a number from 1 to 2048" },
        OptionsCase { "AWholeNumberWithAPoint", { "--block-size", "1.0" }, "--block-size takes a whole number" },
        OptionsCase { "AHexRate", { "--rate", "0x3e8" }, "--rate takes a number from 100 to 768000" },
        OptionsCase { "HexSeconds", { "--seconds", "0x1" }, "--seconds takes a number from 0.05 to 600" },
        OptionsCase {
            "AChannelWithAnExponent", { "--live", "--channel", "1e0" }, "--channel takes one channel number" },
        OptionsCase { "AChannelWithAPoint", { "--live", "--channel", "1,2.0" }, "--channel takes one channel number" },
        OptionsCase { "AChannelAfterASpace", { "--live", "--channel", "1, 2" }, "--channel takes one channel number" },
        OptionsCase { "SecondsFrom005",
                      { "--seconds", "0.05" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.demoSeconds, 0.05); } },
        OptionsCase { "SecondsAbove600", { "--seconds", "601" }, "--seconds takes a number from 0.05 to 600" },
        OptionsCase { "AnOptionInAValuesPlace", { "--png", "--json", "f.wav" }, "--png needs a value" },
        OptionsCase { "AValueMissingAtTheEnd", { "--seconds" }, "--seconds needs a value" },
        OptionsCase { "AnEmptyPictureName", { "--png", "" }, "--png takes a file name" },
        OptionsCase { "AnEmptyFileName", { "" }, "an empty file name" },
        OptionsCase { "ADoubleDashEndsTheOptions",
                      { "--json", "--", "-x.wav" },
                      nullptr,
                      [] (const Options& o) { return o.json && o.input == "-x.wav"; } },
        OptionsCase { "AFileNamedLikeAnOptionAfterTheDoubleDash",
                      { "--", "--rate" },
                      nullptr,
                      [] (const Options& o) { return o.input == "--rate"; } },
        OptionsCase { "ADashIsAFileName", { "-" }, nullptr, [] (const Options& o) { return o.input == "-"; } },
        OptionsCase { "AnUnknownOption", { "--frobnicate" }, "unknown option --frobnicate" },
        OptionsCase { "ADashedNameBeforeTheDoubleDash", { "-x.wav" }, "unknown option -x.wav" },
        OptionsCase { "TwoFiles", { "a.wav", "b.wav" }, "one audio file at a time" },
        OptionsCase { "AFileWithARate", { "f.wav", "--rate", "44100" }, "a file keeps its own rate and length" },
        OptionsCase { "LiveWithADeviceAndTwoChannels",
                      { "--live", "--device", "vey-tone", "--channel", "2,1" },
                      nullptr,
                      [] (const Options& o) {
                          // The outer list is the inputs and the inner one an input's channels, so
                          // this is one input of two channels. Their order is kept as typed: "2,1"
                          // must not come back as 1, 2.
                          return o.live && o.device == "vey-tone" && o.inputs == Inputs { { 2, 1 } };
                      } },
        OptionsCase { "LiveOnChannelOneByDefault",
                      { "--live" },
                      nullptr,
                      [] (const Options& o) { return o.inputs == Inputs { { 1 } }; } },
        OptionsCase { "EveryChannelOptionOneInput",
                      { "--live", "--channel", "2", "--channel", "1", "--channel", "3,4" },
                      nullptr,
                      [] (const Options& o) {
                          // Each --channel adds an input instead of replacing the one before, in
                          // the order given: three options make three inputs, the last with two
                          // channels. Compare --analysis, where the later of two wins.
                          return o.inputs == Inputs { { 2 }, { 1 }, { 3, 4 } };
                      } },
        OptionsCase { "OneInputForThePluginsAnalysis",
                      { "--live", "--analysis", "plugin", "--channel", "2,1" },
                      nullptr,
                      [] (const Options& o) {
                          // The plugin analysis is limited in inputs, not in channels: "2,1" is
                          // two channels but one --channel, so it passes, while two --channel
                          // options with one channel each are refused in the next row.
                          return o.inputs == Inputs { { 2, 1 } };
                      } },
        OptionsCase { "SeveralInputsForThePluginsAnalysis",
                      { "--live", "--channel", "1", "--channel", "2", "--analysis", "plugin" },
                      "--analysis plugin tunes one input (the plug-in is one instance); give --channel once" },
        OptionsCase { "TheSameChannelInTwoInputs",
                      { "--live", "--channel", "1,2", "--channel", "3", "--channel", "2" },
                      "channel 2 is in two inputs (--channel 1,2 and --channel 2)" },
        OptionsCase { "TheSameChannelAloneTwice",
                      { "--live", "--channel", "4", "--channel", "4" },
                      "channel 4 is in two inputs (--channel 4 and --channel 4)" },
        OptionsCase { "SeveralInputsWithoutLive", { "--channel", "1", "--channel", "2" }, "add --live" },
        OptionsCase { "Channel0", { "--live", "--channel", "0" }, "--channel takes one channel number or two" },
        OptionsCase {
            "ThreeChannels", { "--live", "--channel", "1,2,3" }, "--channel takes one channel number or two" },
        OptionsCase {
            "TheSameChannelTwice", { "--live", "--channel", "1,1" }, "--channel takes one channel number or two" },
        OptionsCase { "AnEmptyDeviceName", { "--live", "--device", " " }, "--device takes an input's name" },
        OptionsCase { "ADeviceWithoutLive", { "--device", "x" }, "add --live" },
        OptionsCase { "LiveWithAFile", { "--live", "f.wav" }, "--live tunes the audio input as it comes" },
        OptionsCase { "LiveWithAPicture", { "--live", "--png", "w.png" }, "--live tunes the audio input as it comes" },
        OptionsCase { "TheFineAnalysisAtConcertAByDefault",
                      {},
                      nullptr,
                      [] (const Options& o)
                      { return o.analysis == vey::view::Analysis::fine && juce::exactlyEqual (o.reference, 440.0); } },
        OptionsCase { "ThePluginsAnalysis",
                      { "--analysis", "plugin" },
                      nullptr,
                      [] (const Options& o) { return o.analysis == vey::view::Analysis::plugin; } },
        OptionsCase { "TheFineAnalysisByName",
                      { "--analysis", "plugin", "--analysis", "fine" },
                      nullptr,
                      [] (const Options& o) { return o.analysis == vey::view::Analysis::fine; } },
        OptionsCase {
            "AnUnknownAnalysis", { "--analysis", "coarse" }, "--analysis takes fine or plugin, not \"coarse\"" },
        OptionsCase { "AReferenceOf400",
                      { "--a4", "400" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.reference, 400.0); } },
        OptionsCase { "AReferenceOf480Live",
                      { "--live", "--a4", "480" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.reference, 480.0); } },
        OptionsCase { "AFractionalReference",
                      { "--a4", "442.5", "f.wav" },
                      nullptr,
                      [] (const Options& o) { return juce::exactlyEqual (o.reference, 442.5); } },
        OptionsCase { "AReferenceBelow400", { "--a4", "399.9" }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "AReferenceAbove480", { "--a4", "480.1" }, "--a4 takes a number from 400 to 480" },
        OptionsCase { "AReferenceForThePluginsAnalysis",
                      { "--analysis", "plugin", "--a4", "442" },
                      "--analysis plugin reads at A4 = 440 Hz" },
        OptionsCase { "TheVersion", { "--version" }, nullptr, [] (const Options& o) { return o.version; } },
        OptionsCase { "TheHelp", { "-h" }, nullptr, [] (const Options& o) { return o.help; } },
        // The tuning: every name each option takes, the default when none is given.
        OptionsCase { "EqualOnCInEnglishAtConcertPitchByDefault",
                      {},
                      nullptr,
                      [] (const Options& o)
                      {
                          // The tonic is counted in semitones up from C, so C is 0, Eb is 3 and F#
                          // is 6, as the rows below expect. Transposition counts from the sounding
                          // note up to the written one: for an Eb instrument 3 + 9 = 12, so a
                          // sounding Eb is written as C and the expected value is 9. With none
                          // given the name stays empty as well as the number 0.
                          return o.temperament == vey::tuning::Temperament::equal && o.tonic == 0
                                 && o.names == vey::view::NoteNames::english && o.transpose == 0
                                 && o.transposeName.isEmpty() && ! o.listTemperaments;
                      } },
        OptionsCase { "ATemperamentOnItsTonic",
                      { "--temperament", "werckmeister3", "--tonic", "F#" },
                      nullptr,
                      [] (const Options& o)
                      { return o.temperament == vey::tuning::Temperament::werckmeister3 && o.tonic == 6; } },
        OptionsCase { "AFlatTonicAndGermanNames",
                      { "--temperament", "meantone", "--tonic", "Eb", "--names", "german", "--live" },
                      nullptr,
                      [] (const Options& o) { return o.tonic == 3 && o.names == vey::view::NoteNames::german; } },
        OptionsCase { "AnEFlatInstrument",
                      { "--transpose", "Eb", "f.wav" },
                      nullptr,
                      [] (const Options& o) { return o.transpose == 9 && o.transposeName == "Eb"; } },
        OptionsCase { "TheTemperamentsListed",
                      { "--list-temperaments" },
                      nullptr,
                      [] (const Options& o) { return o.listTemperaments; } },
        OptionsCase { "AnUnknownTemperament",
                      { "--temperament", "Equal" },
                      "--temperament takes one of --list-temperaments' names, not \"Equal\"" },
        OptionsCase { "ATonicWithAnOctave",
                      { "--tonic", "C4" },
                      "--tonic takes a note without its octave, as C, F# or Bb, not \"C4\"" },
        OptionsCase { "AGermanTonic", { "--tonic", "H" }, "--tonic takes a note without its octave" },
        OptionsCase { "UnknownNames",
                      { "--names", "french" },
                      "--names takes english, english-flats, german or solfege, not \"french\"" },
        OptionsCase { "AnUnknownInstrument",
                      { "--transpose", "B-flat" },
                      "--transpose takes an instrument's note without its octave, as Bb or Eb, not \"B-flat\"" },
        OptionsCase {
            "ATemperamentForThePluginsAnalysis",
            { "--analysis", "plugin", "--temperament", "just" },
            "--temperament is the fine analysis's; --analysis plugin reads English notes in equal temperament" },
        OptionsCase { "NamesForThePluginsAnalysis",
                      { "--names", "solfege", "--analysis", "plugin" },
                      "--names is the fine analysis's" },
        OptionsCase { "ATranspositionForThePluginsAnalysis",
                      { "--analysis", "plugin", "--transpose", "Bb" },
                      "--transpose is the fine analysis's" },
        OptionsCase { "AnInstrumentsStrings",
                      { "--instrument", "bass5" },
                      nullptr,
                      [] (const Options& o) {
                          // Strings are MIDI note numbers, highest first. With C4 as 60 these are
                          // G2, D2, A1, E1 and B0, each five semitones, a fourth, below the one
                          // before.
                          return o.instrument == "bass5" && o.strings == std::vector<int> { 43, 38, 33, 28, 23 };
                      } },
        OptionsCase { "OwnStringsNumberedFromTheHighest",
                      { "--strings", "D2,A2,D3,G3,A3,D4", "--live" },
                      nullptr,
                      [] (const Options& o) {
                          // Typed from the lowest, D2 = 38, to the highest, D4 = 62, and expected
                          // back from the highest, so string 1 is the top one however the user
                          // wrote them. The instrument's name is then the word "strings", not one
                          // from the list of instruments.
                          return o.instrument == "strings" && o.strings == std::vector<int> { 62, 57, 55, 50, 45, 38 };
                      } },
        OptionsCase { "TheInstrumentsListed",
                      { "--list-instruments" },
                      nullptr,
                      [] (const Options& o) { return o.listInstruments && o.strings.empty(); } },
        OptionsCase { "AnUnknownInstrumentsStrings",
                      { "--instrument", "lute" },
                      "--instrument takes one of --list-instruments' names, not \"lute\"" },
        OptionsCase {
            "AStringWithoutItsOctave",
            { "--strings", "E2,A,D3" },
            "--strings takes up to 12 notes with their octaves joined by commas, as E2,A2,D3, not \"E2,A,D3\"" },
        OptionsCase { "NoStrings", { "--strings", "," }, "--strings takes up to 12 notes" },
        OptionsCase { "TwoChoicesOfStrings",
                      { "--instrument", "guitar", "--strings", "E2" },
                      "--instrument and --strings both choose the strings; give one" },
        OptionsCase { "ATranspositionWithAnInstrument",
                      { "--transpose", "Bb", "--instrument", "guitar" },
                      "--transpose shows written notes; --instrument shows the strings' sounding notes: give one" },
        OptionsCase { "ATranspositionWithOwnStrings",
                      { "--strings", "E2", "--transpose", "Eb" },
                      "--transpose shows written notes; --strings shows the strings' sounding notes: give one" },
        OptionsCase { "AnInstrumentForThePluginsAnalysis",
                      { "--analysis", "plugin", "--instrument", "violin" },
                      "--instrument is the fine analysis's" },
        OptionsCase { "ATonicForThePluginsAnalysis",
                      { "--analysis", "plugin", "--tonic", "D" },
                      "--tonic is the fine analysis's" },
        OptionsCase { "AScaleAndItsKeyboardMap",
                      { "--scale", "19.scl", "--keyboard", "19.kbm", "--live" },
                      nullptr,
                      [] (const Options& o) { return o.scaleFile == "19.scl" && o.keyboardFile == "19.kbm"; } },
        OptionsCase { "AScaleAndATemperament",
                      { "--scale", "19.scl", "--temperament", "just" },
                      "--scale and --temperament both choose the tuning; give one" },
        OptionsCase { "AScaleAndATonic",
                      { "--tonic", "D", "--scale", "19.scl" },
                      "--scale and --tonic both choose the tuning; give one" },
        OptionsCase { "AKeyboardMapWithoutAScale",
                      { "--keyboard", "19.kbm" },
                      "--keyboard maps a scale's degrees to keys; add --scale" },
        OptionsCase { "AKeyboardMapAndAReference",
                      { "--scale", "19.scl", "--keyboard", "19.kbm", "--a4", "442" },
                      "--keyboard gives its own reference key and frequency; give it or --a4" },
        OptionsCase { "AnEmptyScalesName", { "--scale", "" }, "--scale takes a file name, not an empty one" },
        OptionsCase { "AStrum",
                      { "--instrument", "bass", "--strum", "--live" },
                      nullptr,
                      [] (const Options& o) { return o.strum && o.strings.size() == 4; } },
        OptionsCase { "AStrumWithoutStrings",
                      { "--strum" },
                      "--strum reads an instrument's strings; add --instrument or --strings" },
        OptionsCase { "AStrumForThePluginsAnalysis",
                      { "--analysis", "plugin", "--strum", "--instrument", "guitar" },
                      "--instrument is the fine analysis's" },
        OptionsCase { "AScaleForThePluginsAnalysis",
                      { "--analysis", "plugin", "--scale", "19.scl" },
                      "--scale is the fine analysis's" }),
    [] (const testing::TestParamInfo<OptionsCase>& caseInfo) { return std::string (caseInfo.param.name); });

// Tries the limit on repeated --channel from both sides, with generated command lines because 64
// pairs of arguments would swamp the table.
TEST (CommandLine, UpTo64Inputs)
{
    // --channel 1 ... --channel N.
    const auto inputs = [] (int count)
    {
        // Comes first and once: without --live the channels would be refused for that reason,
        // before their number meant anything.
        std::vector<std::string> arguments { "--live" };
        // Each input gets a channel of its own. A repeated channel is refused as being in two
        // inputs, which would hide the message about the limit that this test is after.
        for (int channel = 1; channel <= count; ++channel)
            arguments.insert (arguments.end(), { "--channel", std::to_string (channel) });
        return arguments;
    };
    juce::String error;
    // Built from the parser's constant but checked against a plain 64 below, so changing the
    // constant alone fails here and points to the texts that also state the number.
    const auto most = vey::cli::parseOptions (inputs (vey::cli::kMostInputs), error);
    ASSERT_TRUE (most.has_value()) << error;
    // Stops the test on a wrong count, so back() below is not called on an empty list. The u
    // suffix keeps the comparison with size() unsigned on both sides.
    ASSERT_EQ (most->inputs.size(), 64u);
    // The last input holds channel 64 and nothing else, which shows that the inputs kept their
    // order up to the limit.
    EXPECT_EQ (most->inputs.back(), juce::Array<int> { 64 });

    // One more than the limit. The same error string is used again and now has to hold this
    // refusal's message.
    EXPECT_FALSE (vey::cli::parseOptions (inputs (65), error).has_value());
    // The whole message is compared here, not a part of it as in the table, so a change in its
    // wording has to be made here as well.
    EXPECT_EQ (error, "--channel at most 64 times (one input each)");
    // The help states the limit in its own words, so it is checked beside the parser's behaviour
    // and the two cannot drift apart unnoticed.
    EXPECT_TRUE (vey::cli::usage().contains ("given again, one more input (up to 64, the fine analysis)"));
}

// Builds the two frequency ranges as text and looks for them in the help and in the manual page.
// The numbers in hertz follow the constants, but the note names A0 and C8 are typed here, so
// moving the fine range means changing them by hand.
TEST (Usage, TheRangesInTheHelpAndTheManualAreTheAnalyses)
{
    // Written from the analyses' own constants, so that a change to either shows here.
    const auto fine = "A0 to C8 (" + juce::String (vey::FinePitch::kLowestNote, 1) + " to "
                      + juce::String (vey::FinePitch::kHighestNote, 1) + " Hz)";
    // Given without a number of decimals, unlike the fine range, so the text follows the
    // constants' type: juce::String writes an int 60 as "60" and a double 60 as "60.0". Changing
    // that type changes what the help and the manual must say.
    const auto plugin = juce::String (vey::PitchDetector::kLowestFrequency) + " to "
                        + juce::String (vey::PitchDetector::kHighestFrequency) + " Hz";
    // A range may be broken across two lines, so each line break becomes a space before searching.
    // An indented continuation line would still leave several spaces in a row and not match, so a
    // range has to stay on one line there.
    const auto help = vey::cli::usage().replace ("\n", " ");
    // VEY_MANUAL is the manual page's path, a macro that has to be defined when this test is
    // built. The line breaks are joined in the same way as the help's.
    const auto manual = juce::File (VEY_MANUAL).loadFileAsString().replace ("\n", " ");
    // JUCE returns an empty string for a file it cannot read. Stopping here shows a wrong path as
    // such, instead of as two ranges missing from the manual.
    ASSERT_TRUE (manual.isNotEmpty());
    for (const auto& range : { fine, plugin })
    {
        // Both texts are checked for both ranges even after a failure, and the range is printed,
        // so one run shows each place that is out of date.
        EXPECT_TRUE (help.contains (range)) << range;
        EXPECT_TRUE (manual.contains (range)) << range;
    }

    // Each number's range and default, from the options themselves.
    for (const auto* text : { "1 to 2048 (default 512)", "400 to 480 (default 440)", "0.05 to 600 (default 1)" })
        EXPECT_TRUE (help.contains (text)) << text;
}

/** The long options a text names, each as its own word at the start of a line (after `lead`). */
std::set<juce::String> optionsNamedIn (const juce::String& text, const juce::String& lead)
{
    // A set keeps the names sorted, so texts that list the options in different orders can be
    // compared directly.
    std::set<juce::String> names;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith (lead + "--"))
        {
            // The line has to start with exactly the lead and two dashes, so a deeper indented
            // line or an option mentioned inside a sentence is passed over. The lead is cut off
            // and the rest kept up to the first space, or whole when there is none: "  --rate HZ"
            // gives "--rate".
            const auto name = line.substring (lead.length()).upToFirstOccurrenceOf (" ", false, false);
            // Drops what may cling to the name: a comma before another spelling, or the closing
            // backtick of a Markdown table cell. With the lead "| `", the line "| `--live` | ..."
            // is "--live`" after the first cut and "--live" after this one.
            names.insert (name.upToFirstOccurrenceOf (",", false, false).upToFirstOccurrenceOf ("`", false, false));
        }
    return names;
}

// Pulls the option names from three texts with one helper, telling it how each begins such a line,
// and compares the manual page and the tool's page with the help. Adding an option to the help
// therefore fails here until both pages list it too.
TEST (Usage, TheManualAndTheToolsPageNameTheOptionsHelpNames)
{
    // --help is written from the options' table: the manual page and the tool's page list the
    // same options, each once, none missing and none the tool does not know.
    const auto help = optionsNamedIn (vey::cli::usage(), "  ");
    // Brings the manual's roff into the form the helper looks for: .BR lines count as .B lines,
    // and the escaped hyphen \- becomes a plain one, so ".BR \-\-live" is read as ".B --live".
    // Without this, names written that way would not start with two dashes and would be missed.
    const auto manual =
        optionsNamedIn (juce::File (VEY_MANUAL).loadFileAsString().replace (".BR ", ".B ").replace ("\\-", "-"), ".B ");
    // In the tool's page an option is the first cell of a table row, in backticks. If the file
    // cannot be read the text is empty, so is the set, and the comparison at the end fails.
    const auto page = optionsNamedIn (juce::File (VEY_TOOL_PAGE).loadFileAsString(), "| `");
    // Guards the comparison's yardstick: if the help's layout changed so that two spaces no longer
    // led to its options, the set would be nearly empty, and the test stops here instead of
    // blaming the two pages.
    ASSERT_GT (help.size(), 10u);
    // One ordinary name and the bare "--" that ends the options. The second shows that the helper
    // keeps a name made of the dashes alone, so the pages have to list it as well.
    EXPECT_TRUE (help.count ("--live") == 1 && help.count ("--") == 1);
    // Turns a set into one line of names, so that a failure prints both lists in readable form. As
    // the sets are sorted, equal sets give equal lines.
    const auto listed = [] (const std::set<juce::String>& names)
    {
        juce::StringArray list;
        for (const auto& name : names)
            list.add (name);
        return list.joinIntoString (" ");
    };
    // Both pages are compared even when the first differs, and the text added at the end tells
    // which one to correct.
    EXPECT_EQ (listed (manual), listed (help)) << "the manual page";
    EXPECT_EQ (listed (page), listed (help)) << "docs/tool.md";
}

} // namespace
