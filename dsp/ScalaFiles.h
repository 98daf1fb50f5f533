#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vey::tuning
{

/** A scale as a Scala file (.scl) writes it: its description and its degrees from the first up,
    each in cents above degree 0 (1/1, which the file leaves out). The last degree is the period
    the scale repeats at, most often the octave (1200 cents). */
struct Scale
{
    std::string description;
    std::vector<double> cents; // degrees 1 .. n; never empty, the last above 0

    int size() const noexcept { return static_cast<int> (cents.size()); }
};

/** Scala's keyboard map (.kbm): which keys play which degrees, and which key sounds at what
    frequency. A size of 0 maps the keys linearly, each key the next degree. */
struct KeyboardMap
{
    static constexpr int kUnmapped = -1;

    int size = 0;     // keys in the repeating pattern; 0: linear
    int firstKey = 0; // the keys retuned, 0 .. 127; the others sound nothing
    int lastKey = 127;
    int middleKey = 60;    // where degree 0 (the pattern's first entry) lies
    int referenceKey = 69; // the key that sounds at referenceFrequency
    double referenceFrequency = 440.0;
    int octaveDegree = 0;     // the degree the pattern repeats at; 0: the scale's period
    std::vector<int> degrees; // the pattern from the middle key up; kUnmapped for a silent key
};

/** What reading a file gave: the value, or the line at fault (from 1) and why. */
template <typename Value>
struct Parsed
{
    std::optional<Value> value;
    int line = 0;
    std::string error;
};

/** A .scl file's text: `!` starts a comment line; the description, the number of degrees, then
    one pitch a line, a ratio ("3/2", "2") or cents (any number with a point, "701.955"), with
    anything after it ignored. */
Parsed<Scale> parseScale (std::string_view text);

/** A .kbm file's text: seven numbers a line (the size, the first and last keys, the middle key,
    the reference key and its frequency, the octave's degree), then the pattern's degrees, "x"
    for a silent key; keys left off the pattern's end are silent. A degree past the scale's size
    lies in its next periods. The reference key must sound. */
Parsed<KeyboardMap> parseKeyboardMap (std::string_view text);

} // namespace vey::tuning
