#pragma once

#include "dsp/Temperament.h"
#include "view/Analysis.h"
#include "view/NoteNames.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vey::cli
{

/** What the command line asked for. */
struct Options
{
    view::Analysis analysis = view::Analysis::fine;
    double reference = tuning::kConcertA; // A4, Hz
    tuning::Temperament temperament = tuning::Temperament::equal;
    int tonic = 0; // the temperament's, a pitch class: C = 0
    view::NoteNames names = view::NoteNames::english;
    int transpose = 0;                                // semitones from the sounding note up to the written one
    juce::String transposeName;                       // as given ("Bb"); empty: concert pitch
    std::string scaleFile;                            // --scale's name as given, in bytes; empty: the temperament
    std::string keyboardFile;                         // --keyboard's; empty: degree 0 on C4, A4 at the reference
    std::shared_ptr<const tuning::ScaleTuning> scale; // the two read and laid on the keys, before any reading
    bool listTemperaments = false;
    juce::String instrument;  // its name, "strings" for --strings; empty: every note
    std::vector<int> strings; // its open strings, string 1 (the highest) first
    bool listInstruments = false;
    bool strum = false;        // every string at once, with an instrument's strings
    std::string input;         // the file's name as given, in bytes; empty: the built-in demonstration
    int blockSize = 512;       // samples per block, as a host would hand them
    double demoRate = 48000.0; // the demonstration's sample rate; a file keeps its own
    double demoSeconds = 1.0;
    bool json = false;
    std::string png; // the picture's name as given; empty: no picture
    bool help = false;
    bool version = false;

    // Live input
    bool live = false;
    bool listInputs = false;
    juce::String device; // empty: the default input
    // The inputs to tune, each one channel or two to mix (1-based); several are tuned side by side.
    std::vector<juce::Array<int>> inputs { { 1 } };
};

constexpr int kMostInputs = 64; // as the live tuner takes them

/** Exit status: 0 done, or stopped by Ctrl-C when live. */
constexpr int kExitBadInput = 1, kExitBadUsage = 2, kExitInputStopped = 3, kExitOutputFailed = 4;

constexpr int kMaxBlockSize = 2048; // at most one analysis per block, so every reading shows

/** The sample rates the tool takes, for the demonstration and in a file's header alike. */
constexpr double kLowestRate = 100.0, kHighestRate = 768000.0;

/** Parses the arguments after the program name, as the system hands them over (file names are
    bytes, not always UTF-8); on a bad option, says why in `error`. */
std::optional<Options> parseOptions (const std::vector<std::string>& arguments, juce::String& error);

juce::String usage();

} // namespace vey::cli
