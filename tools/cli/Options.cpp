/*
 * Turns the command-line words into an Options record, or into nothing plus an error text. One
 * pass walks the words, and two small lambdas fetch and check an option's value, moving the index
 * past it. A repeated option overwrites its earlier value, while a second file is refused.
 * Combinations that do not belong together are rejected only after the pass, so the order of the
 * options does not matter. Numeric options and channel numbers share one strict number parser.
 */
#include "Options.h"

#include <cmath>
#include <cstdlib>

namespace vey::cli
{

namespace
{
/** A finite decimal number and nothing else; nullopt otherwise. */
std::optional<double> parseNumber (const juce::String& text)
{
    // Kept in a local because strtod's end pointer refers into this string's characters.
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must be the end of the text:
    // "48k" leaves "k" and is refused. Empty text would pass that test as 0 and needs its own
    // check. "inf", "nan" and an overflowing "1e999" parse but are not finite.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
/** "1" or "1,2": one or two distinct channel numbers from 1. */
std::optional<juce::Array<int>> parseChannels (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, ",", {});
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;

    juce::Array<int> channels;
    for (const auto& part : parts)
    {
        const auto number = parseNumber (part);
        // The range is tested before the casts, so only values from 1 to 1024 are converted to
        // int. "1.5" fails the whole-number test and "1,1" fails as a duplicate, while "2,1" is
        // accepted and keeps its order.
        if (! number || *number < 1 || *number > 1024 || std::floor (*number) < *number
            || channels.contains (static_cast<int> (*number)))
            return std::nullopt;
        channels.add (static_cast<int> (*number));
    }
    return channels;
}
} // namespace

// Expects the words without the program's name, which would otherwise be taken for the input file.
// On nullopt, error says why.
std::optional<Options> parseOptions (const juce::StringArray& arguments, juce::String& error)
{
    Options options;
    bool haveInput = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // Takes the next word whatever it looks like, so "--seconds -1" reaches the range check
        // and gets its message. Moving i does not rebind argument, which still names the option in
        // later messages.
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
        // Both limits are allowed values. If the word itself is missing, the message set by
        // value() stands.
        const auto number = [&] (double lowest, double highest) -> std::optional<double>
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto parsed = parseNumber (*text);
            if (! parsed || *parsed < lowest || *parsed > highest)
            {
                error = argument + " takes a number from " + juce::String (lowest) + " to " + juce::String (highest)
                        + ", not \"" + *text + "\"";
                return std::nullopt;
            }
            return parsed;
        };

        // Help only sets a flag and parsing goes on, so a bad option after it is still an error.
        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--json")
        {
            options.json = true;
        }
        else if (argument == "--block-size")
        {
            const auto n = number (1, kMaxBlockSize);
            if (! n)
                return std::nullopt;
            // number() accepts fractions: 512.5 is within range and is stopped here, before the
            // cast could cut it to 512.
            if (std::floor (*n) < *n)
            {
                error = "--block-size takes a whole number of samples";
                return std::nullopt;
            }
            options.blockSize = static_cast<int> (*n);
        }
        else if (argument == "--rate")
        {
            const auto n = number (100, 768000);
            if (! n)
                return std::nullopt;
            options.demoRate = *n;
        }
        else if (argument == "--seconds")
        {
            // Together with the limits on --rate this keeps the demonstration between 5 samples
            // (0.05 s at 100 Hz) and 460,800,000 (600 s at 768000 Hz).
            const auto n = number (0.05, 600);
            if (! n)
                return std::nullopt;
            options.demoSeconds = *n;
        }
        else if (argument == "--live")
        {
            options.live = true;
        }
        else if (argument == "--list-inputs")
        {
            options.listInputs = true;
        }
        else if (argument == "--device")
        {
            const auto name = value();
            if (! name)
                return std::nullopt;
            // Trimmed only for this test; the name is stored exactly as typed.
            if (name->trim().isEmpty())
            {
                error = "--device takes an input's name (see --list-inputs)";
                return std::nullopt;
            }
            options.device = *name;
        }
        else if (argument == "--channel")
        {
            const auto text = value();
            if (! text)
                return std::nullopt;
            const auto parsed = parseChannels (*text);
            if (! parsed)
            {
                error = "--channel takes one channel number or two joined by a comma, from 1, not \"" + *text + "\"";
                return std::nullopt;
            }
            options.channels = *parsed;
        }
        else if (argument == "--png")
        {
            const auto path = value();
            if (! path)
                return std::nullopt;
            // A relative path is resolved against the current directory, and an absolute one is
            // taken as it is.
            options.png = juce::File::getCurrentWorkingDirectory().getChildFile (*path);
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
            // A lone "-" does not come here; it falls through and is treated as a file name.
            error = "unknown option " + argument + " (see --help)";
            return std::nullopt;
        }
        else if (haveInput)
        {
            error = "one audio file at a time (got \"" + options.input.getFileName() + "\" and \"" + argument + "\")";
            return std::nullopt;
        }
        else
        {
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            haveInput = true;
        }
    }

    // The words themselves are searched because the record cannot tell a default from the same
    // value typed by the user: "--rate 48000 song.wav" is refused below although 48000 is the
    // default.
    const auto liveOnly = arguments.contains ("--device") || arguments.contains ("--channel");
    if (liveOnly && ! options.live)
    {
        error = "--device and --channel choose the live input; add --live";
        return std::nullopt;
    }
    // Of the other options, --json, --device and --channel remain usable with --live.
    if (options.live
        && (haveInput || arguments.contains ("--rate") || arguments.contains ("--seconds")
            || arguments.contains ("--block-size") || arguments.contains ("--png")))
    {
        error = "--live tunes the audio input as it comes; it takes no file, --rate, --seconds, --block-size or --png";
        return std::nullopt;
    }
    // --block-size and --png are not listed, since they apply to a file as well as to the
    // demonstration.
    if (haveInput && (arguments.contains ("--rate") || arguments.contains ("--seconds")))
    {
        error = "--rate and --seconds are for the demonstration; a file keeps its own rate and length";
        return std::nullopt;
    }
    return options;
}

// Limits and defaults are written out by hand here, so a change to kMaxBlockSize or to a default
// has to be repeated in this text.
juce::String usage()
{
    return "usage: vey-tuner [options] [FILE]\n"
           "       vey-tuner --live [--device NAME] [--channel N[,M]] [--json]\n"
           "       vey-tuner --list-inputs\n"
           "\n"
           "Tunes an audio file (WAV, AIFF or FLAC; mono or stereo) the way the VEY TUNER plug-in does,\n"
           "printing what its window shows after every analysis. With no file, plays the built-in\n"
           "demonstration: an A string (110 Hz, ten harmonics) in both channels.\n"
           "\n"
           "  --block-size N   samples per block handed to the tuner, 1 to 2048 (default 512)\n"
           "  --rate HZ        sample rate of the demonstration (default 48000)\n"
           "  --seconds S      length of the demonstration (default 1)\n"
           "  --json           print one JSON document instead of lines\n"
           "  --png FILE       write the tuner's window for the last reading as a PNG\n"
           "\n"
           "Live, from an audio input (JACK when its server runs, else ALSA), one reading per\n"
           "analysis until Ctrl-C, then the note shown most:\n"
           "  --live           tune the audio input; nothing is sent to any output\n"
           "  --device NAME    the input to use, as --list-inputs names it (default: the first)\n"
           "  --channel N[,M]  its channel, or two channels to mix, counted from 1 (default 1)\n"
           "  --json           one JSON object per reading, and one for the summary\n"
           "  --list-inputs    print the inputs found and exit\n"
           "\n"
           "  --help           this text\n"
           "\n"
           "Exit status: 0 done (or stopped by Ctrl-C); 1 input that cannot be read or opened;\n"
           "2 a bad option; 3 the live input stopped while running.\n";
}

} // namespace vey::cli
