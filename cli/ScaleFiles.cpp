/*
 * Turns the scale file and optional keyboard map named in the options into one immutable tuning,
 * then checks the other options against it. loadScale reads each file whole, parses it and reports
 * the first fault as a single message naming the file. fitsTheScale takes the finished tuning by
 * reference, so it can run only after loadScale has returned a non-null pointer.
 */
#include "cli/ScaleFiles.h"

#include "cli/FileName.h"
#include "cli/OpenedFile.h"
#include "view/NoteNames.h"

namespace vey::cli
{

namespace
{
// 1,048,576 bytes, which also keeps the narrowing to int in readWhole lossless.
constexpr juce::int64 kLongestFile = 1 << 20; // the Scala archive's longest is a few kilobytes

/** A file's whole text, or nullopt with why in `error`. */
std::optional<std::string> readWhole (const std::string& name, const char* what, juce::String& error)
{
    const auto stream = openRegularFile (name, what, error);
    if (stream == nullptr)
        return std::nullopt;
    if (stream->getTotalLength() > kLongestFile)
    {
        error = printableFileName (name) + " is not " + what + ": it is over a megabyte long";
        return std::nullopt;
    }
    std::string text (static_cast<size_t> (stream->getTotalLength()), '\0');
    // A short read is a failure, so the parsers never get text padded with the NULs it was filled
    // with.
    if (stream->read (text.data(), static_cast<int> (text.size())) != static_cast<int> (text.size()))
    {
        error = "cannot read " + printableFileName (name) + ": it ended before its length";
        return std::nullopt;
    }
    return text;
}

// Call it only when parsed.value is empty; a template because scales and maps parse to different
// types.
template <typename Value>
juce::String faultIn (const std::string& name, const tuning::Parsed<Value>& parsed)
{
    return printableFileName (name) + ", line " + juce::String (parsed.line) + ": " + juce::String (parsed.error);
}
} // namespace

std::shared_ptr<const tuning::ScaleTuning> loadScale (const Options& options, juce::String& error, bool& failed)
{
    failed = false;
    if (options.scaleFile.empty())
        return nullptr;
    // Set ahead of the work so that every early return below counts as a failure; a null result
    // with `failed` false means only that no scale was asked for.
    failed = true;
    const auto scaleText = readWhole (options.scaleFile, "a Scala scale", error);
    if (! scaleText)
        return nullptr;
    auto scale = tuning::parseScale (*scaleText);
    if (! scale.value)
    {
        error = faultIn (options.scaleFile, scale);
        return nullptr;
    }

    // Stays empty without a keyboard file, and the tuning is then built from the scale and
    // reference alone.
    std::optional<tuning::KeyboardMap> map;
    if (! options.keyboardFile.empty())
    {
        const auto mapText = readWhole (options.keyboardFile, "a Scala keyboard map", error);
        if (! mapText)
            return nullptr;
        auto parsed = tuning::parseKeyboardMap (*mapText);
        if (! parsed.value)
        {
            error = faultIn (options.keyboardFile, parsed);
            return nullptr;
        }
        map = std::move (parsed.value);
    }
    failed = false;
    return std::make_shared<const tuning::ScaleTuning> (std::move (*scale.value), std::move (map), options.reference);
}

bool fitsTheScale (const Options& options, const tuning::ScaleTuning& scale, juce::String& error)
{
    const auto degrees = scale.getScale().size();
    const auto shown = printableFileName (options.scaleFile);
    // With 7 degrees and a transpose of 2, the message blames --transpose, even if the names were
    // changed too.
    if (degrees != 12 && (options.transpose != 0 || options.names != view::NoteNames::english))
    {
        error = juce::String (options.transpose != 0 ? "--transpose" : "--names") + " names twelve notes; " + shown
                + " has " + juce::String (degrees) + " degrees, named by their numbers";
        return false;
    }
    // Stops at the first silent string, counted from 1 in the message.
    for (size_t index = 0; index < options.strings.size(); ++index)
        if (scale.targetOf (options.strings[index]) == nullptr)
        {
            error = "string " + juce::String (index + 1) + " (" + view::noteName (options.strings[index])
                    + ") lies on a key that " + printableFileName (options.keyboardFile) + " leaves silent";
            return false;
        }
    return true;
}

} // namespace vey::cli
