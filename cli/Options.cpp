#include "cli/Options.h"

#include "cli/FileName.h"

#include <cmath>
#include <cstdlib>

namespace vey::cli
{

namespace
{
/** A finite decimal number and nothing else; nullopt otherwise. */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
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
        if (! number || *number < 1 || *number > 1024 || std::floor (*number) < *number
            || channels.contains (static_cast<int> (*number)))
            return std::nullopt;
        channels.add (static_cast<int> (*number));
    }
    return channels;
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
    bool optionsEnded = false; // after "--", every argument is a file name

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto value = [&]() -> std::optional<juce::String>
        {
            // An option in a value's place is a forgotten value, not a name to write to.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--"))
            {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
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
        }
        else if (argument == "--")
        {
            optionsEnded = true;
        }
        else if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--version")
        {
            options.version = true;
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
            if (std::floor (*n) < *n)
            {
                error = "--block-size takes a whole number of samples";
                return std::nullopt;
            }
            options.blockSize = static_cast<int> (*n);
        }
        else if (argument == "--rate")
        {
            const auto n = number (kLowestRate, kHighestRate);
            if (! n)
                return std::nullopt;
            options.demoRate = *n;
        }
        else if (argument == "--seconds")
        {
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
            if (path->isEmpty())
            {
                error = "--png takes a file name, not an empty one";
                return std::nullopt;
            }
            options.png = raw[static_cast<size_t> (i)];
        }
        else
        {
            error = "unknown option " + printableFileName (raw[static_cast<size_t> (i)]) + " (see --help)";
            return std::nullopt;
        }
    }

    // The options given, not file names after "--" that look like them.
    auto given = arguments;
    if (const auto end = arguments.indexOf ("--"); end >= 0)
        given.removeRange (end, arguments.size());

    const auto liveOnly = given.contains ("--device") || given.contains ("--channel");
    if (liveOnly && ! options.live)
    {
        error = "--device and --channel choose the live input; add --live";
        return std::nullopt;
    }
    if (options.live
        && (haveInput || given.contains ("--rate") || given.contains ("--seconds") || given.contains ("--block-size")
            || given.contains ("--png")))
    {
        error = "--live tunes the audio input as it comes; it takes no file, --rate, --seconds, --block-size or --png";
        return std::nullopt;
    }
    if (haveInput && (given.contains ("--rate") || given.contains ("--seconds")))
    {
        error = "--rate and --seconds are for the demonstration; a file keeps its own rate and length";
        return std::nullopt;
    }
    return options;
}

juce::String usage()
{
    return "usage: vey-tuner [options] [--] [FILE]\n"
           "       vey-tuner --live [--device NAME] [--channel N[,M]] [--json]\n"
           "       vey-tuner --list-inputs | --help | --version\n"
           "\n"
           "Tunes an audio file the way the VEY TUNER plug-in does, printing what its window shows\n"
           "after every analysis (one per 2048 samples). With no file, plays the built-in\n"
           "demonstration: an A string (110 Hz, ten harmonics) in both channels.\n"
           "\n"
           "Files: WAV (8, 16, 24 or 32-bit integer, or 32-bit float; RF64 too), AIFF and AIFF-C\n"
           "(8, 16, 24 or 32-bit, big or little-endian, or 32-bit float) and FLAC (4 to 32-bit);\n"
           "mono or stereo, 100 to 768000 Hz. Compressed WAV (u-law, a-law, ADPCM, GSM), 64-bit\n"
           "float and Ogg Vorbis are refused, as is a file whose header claims more than it holds.\n"
           "\n"
           "  --block-size N   samples per block handed to the tuner, 1 to 2048 (default 512)\n"
           "  --rate HZ        sample rate of the demonstration, 100 to 768000 (default 48000)\n"
           "  --seconds S      length of the demonstration, 0.05 to 600 (default 1)\n"
           "  --json           print one JSON document instead of lines\n"
           "  --png FILE       write the tuner's window for the last reading as a PNG; a file is\n"
           "                   replaced whole or not at all, a link is followed, a FIFO or\n"
           "                   /dev/stdout is written as it is (the readings then go to stderr)\n"
           "  --               end of the options: what follows is the file's name\n"
           "\n"
           "Live, from an audio input (JACK when its server runs, else ALSA), one reading per\n"
           "analysis until Ctrl-C, then the note shown most. On JACK the tuner is the client\n"
           "\"VEY TUNER\" with input ports in_1, in_2, ...; it never opens an output.\n"
           "  --live           tune the audio input\n"
           "  --device NAME    the input to use, as --list-inputs names it (default: the first)\n"
           "  --channel N[,M]  its channel, or two channels to mix, counted from 1 (default 1)\n"
           "  --json           one JSON object per reading, and one for the summary\n"
           "  --list-inputs    print the inputs found and exit\n"
           "\n"
           "  --help           this text\n"
           "  --version        the tool's version\n"
           "\n"
           "Pitch: 50 to 1500 Hz (the longest and shortest period searched), read as a whole\n"
           "number of samples, so the frequency steps by the rate over the period (110.1 Hz, then\n"
           "110.3 Hz at 48 kHz). Above 102400 Hz the lowest pitch rises to the rate over 2047\n"
           "(93.8 Hz at 192 kHz). The strongest repetition wins, with no octave correction: a\n"
           "pure low sine may read the top of the range, a tone above it a lower octave.\n"
           "\n"
           "Exit status: 0 done (or stopped by Ctrl-C); 1 input that cannot be read or opened;\n"
           "2 a bad option; 3 the live input stopped while running; 4 the output could not be\n"
           "written (a full disk, a closed output, a reader that went away).\n";
}

} // namespace vey::cli
