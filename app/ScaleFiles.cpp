/*
 * Turns the chosen Scala files into a scale with an optional keyboard map, and those into a tuning
 * at a given reference pitch. read() loads and parses the scale, then the map if one is named, and
 * stops at the first fault with its one-line problem. tuningAt() then works from what read() kept,
 * and gives null when there is no scale.
 */
#include "app/ScaleFiles.h"

namespace vey::app
{

namespace
{
constexpr juce::int64 kLongestFile = 1 << 20; // the Scala archive's longest is a few kilobytes

/** A file's text, or nullopt with why in `problem`. */
std::optional<std::string> readText (const juce::File& file, const char* what, juce::String& problem)
{
    const auto said = juce::String ("The ") + what + " " + file.getFullPathName();
    // False for a folder as well as for a missing path, so the message tells the two apart.
    if (! file.existsAsFile())
    {
        problem = said + (file.isDirectory() ? " is a folder" : " is not there");
        return std::nullopt;
    }
    // Checked before loading, so an oversized file never fills memory; one of exactly 1,048,576
    // bytes still passes.
    if (file.getSize() > kLongestFile)
    {
        problem = said + " is over a megabyte long: no Scala file is";
        return std::nullopt;
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        problem = said + " cannot be read";
        return std::nullopt;
    }
    // The explicit length keeps any zero bytes in the file from cutting the text short.
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

template <typename Value>
juce::String faultIn (const juce::File& file, const char* what, const tuning::Parsed<Value>& parsed)
{
    return juce::String ("The ") + what + " " + file.getFullPathName() + ", line " + juce::String (parsed.line) + ": "
           + juce::String (parsed.error);
}
} // namespace

ScaleFiles ScaleFiles::read (const Tunings& tunings)
{
    ScaleFiles files;
    // Without a scale a keyboard map is ignored, and no problem is reported.
    if (tunings.scaleFile.isEmpty())
        return files;
    const juce::File scaleFile (tunings.scaleFile);
    const auto scaleText = readText (scaleFile, "scale file", files.problem);
    if (! scaleText)
        return files;
    auto scale = tuning::parseScale (*scaleText);
    if (! scale.value)
    {
        files.problem = faultIn (scaleFile, "scale file", scale);
        return files;
    }
    if (tunings.keyboardFile.isNotEmpty())
    {
        const juce::File mapFile (tunings.keyboardFile);
        const auto mapText = readText (mapFile, "keyboard map", files.problem);
        if (! mapText)
            return files;
        auto map = tuning::parseKeyboardMap (*mapText);
        if (! map.value)
        {
            files.problem = faultIn (mapFile, "keyboard map", map);
            return files;
        }
        files.map = std::move (map.value);
    }
    // Stored last: a fault in the map leaves no scale either, rather than the scale on keys the
    // player did not choose.
    files.scale = std::move (scale.value);
    return files;
}

std::shared_ptr<const tuning::ScaleTuning> ScaleFiles::tuningAt (double reference) const
{
    if (! scale)
        return nullptr;
    return std::make_shared<const tuning::ScaleTuning> (*scale, map, reference);
}

} // namespace vey::app
