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
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<Options> parseOptions (const juce::StringArray& arguments, juce::String& error)
{
    Options options;
    bool haveInput = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= arguments.size())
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
            const auto n = number (0.05, 600);
            if (! n)
                return std::nullopt;
            options.demoSeconds = *n;
        }
        else if (argument == "--png")
        {
            const auto path = value();
            if (! path)
                return std::nullopt;
            options.png = juce::File::getCurrentWorkingDirectory().getChildFile (*path);
        }
        else if (argument.startsWith ("-") && argument != "-")
        {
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

    if (haveInput && (arguments.contains ("--rate") || arguments.contains ("--seconds")))
    {
        error = "--rate and --seconds are for the demonstration; a file keeps its own rate and length";
        return std::nullopt;
    }
    return options;
}

juce::String usage()
{
    return "usage: vey-tuner [options] [FILE]\n"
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
           "  --help           this text\n";
}

} // namespace vey::cli
