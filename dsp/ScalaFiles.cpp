#include "dsp/ScalaFiles.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vey::tuning
{

namespace
{
constexpr double kWidestPitch = 120000.0; // cents: 100 octaves either way, far past hearing
// Also the upper bound for the octave's degree and for each degree in the pattern.
constexpr int kLongestPattern = 4096;     // keys in a keyboard map's pattern

/** The file's lines in turn, without their ends ("\n" or "\r\n"), skipping Scala's comments. */
class Lines
{
public:
    // Keeps a view, not a copy: the caller's text must outlive this object and the lines it hands
    // out.
    explicit Lines (std::string_view fileText)
        : text (fileText)
    {
    }

    /** The next line that is not a comment; nullopt at the end of the file. */
    std::optional<std::string_view> next()
    {
        while (at < text.size())
        {
            // With no newline left, find gives npos and the minimum picks the end of the text, so
            // a last line without a newline is still read.
            const auto end = std::min (text.find ('\n', at), text.size());
            auto line = text.substr (at, end - at);
            // Steps over the newline, so "a\n" holds one line and no empty second one. After an
            // unterminated last line this is one past the size, which the loop's test also ends
            // on.
            at = end + 1;
            ++number;
            if (! line.empty() && line.back() == '\r')
                line.remove_suffix (1);
            // Only a "!" in the first column makes a comment. Blank lines are returned, because a
            // blank description is valid; each caller decides what a blank means. Skipped comments
            // have already been counted, so the numbers match the file.
            if (line.empty() || line.front() != '!')
                return line;
        }
        return std::nullopt;
    }

    int lineNumber() const noexcept { return number; }

    /** The line a fault at the end of the file is said to be on: its last. */
    int lastLine() const noexcept { return std::max (1, number); }

private:
    std::string_view text;
    size_t at = 0;
    int number = 0;
};

// A fixed set, independent of the locale and defined for negative chars, unlike std::isspace. '\n'
// is absent because lines are split on it.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/** A line's first word: what Scala reads of it (anything after is a label, ignored). */
std::string_view firstWord (std::string_view line)
{
    // A blank line gives an empty word, which the number readers refuse and the loops over
    // trailing lines skip.
    size_t start = 0;
    while (start < line.size() && isSpace (line[start]))
        ++start;
    auto end = start;
    while (end < line.size() && ! isSpace (line[end]))
        ++end;
    return line.substr (start, end - start);
}

/** Bytes as a message may quote them: printable ASCII, the others as "?", at most 40. */
std::string quoted (std::string_view word)
{
    std::string text = "\"";
    for (size_t i = 0; i < word.size() && i < 40; ++i)
        text += word[i] >= ' ' && word[i] <= '~' ? word[i] : '?';
    return text + (word.size() > 40 ? "...\"" : "\"");
}

// Takes the word only if all of it is a number: "12a" stops early and is refused, as are an empty
// word, a leading "+" and a value too large for the type. A "-" parses for signed types, leaving
// the callers' range checks to refuse it.
template <typename Number>
std::optional<Number> wholeNumber (std::string_view word)
{
    Number value {};
    const auto* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars (word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<double> decimalNumber (std::string_view word)
{
    // from_chars takes no leading plus, so it is dropped first; a lone "+" then counts as empty
    // and is refused below.
    if (! word.empty() && word.front() == '+')
        word.remove_prefix (1);
    double value = 0.0;
    const auto* end = word.data() + word.size();
    // The fixed format stops at an exponent, so "1e3" fails the whole-word test. It still reads
    // "inf" and "nan", hence the finite check.
    const auto [stop, error] = std::from_chars (word.data(), end, value, std::chars_format::fixed);
    if (word.empty() || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** A pitch in cents: cents if the word has a point, else a ratio "a/b" or a whole "a". */
std::optional<double> pitchCents (std::string_view word, std::string& why)
{
    const auto pitchForm = "a pitch is a ratio as 3/2 or 2, or cents with a point as 701.955";
    // The point alone decides the form: "2" is the ratio 2/1, 1200 cents, while "2." is 2 cents.
    // Cents may be negative.
    if (word.find ('.') != std::string_view::npos)
    {
        const auto cents = decimalNumber (word);
        if (! cents)
            why = quoted (word) + " is no pitch: " + pitchForm;
        else if (std::abs (*cents) > kWidestPitch)
            why = quoted (word) + " cents lies over 100 octaves from 1/1";
        return cents && std::abs (*cents) <= kWidestPitch ? cents : std::nullopt;
    }
    // Without a slash, find gives npos and the numerator is the whole word, over 1. In "3/2/1" the
    // denominator would be "2/1", which is no whole number, so the word is refused.
    const auto slash = word.find ('/');
    const auto numerator = wholeNumber<std::uint64_t> (word.substr (0, slash));
    const auto denominator = slash == std::string_view::npos ? std::optional<std::uint64_t> (1)
                                                             : wholeNumber<std::uint64_t> (word.substr (slash + 1));
    if (! numerator || ! denominator)
    {
        why = quoted (word) + " is no pitch: " + pitchForm;
        return std::nullopt;
    }
    // A zero would send the logarithm to minus infinity.
    if (*numerator == 0 || *denominator == 0)
    {
        why = quoted (word) + " is no pitch: a ratio's numbers must be above 0";
        return std::nullopt;
    }
    // 3/2 gives 1200 * (1.58496 - 1) = 701.955. No width check is needed: a 64-bit number has a
    // log2 of at most 64, so the result stays within 76800 cents, inside kWidestPitch.
    return 1200.0 * (std::log2 (static_cast<double> (*numerator)) - std::log2 (static_cast<double> (*denominator)));
}

// Value appears in no parameter, so each call has to name it.
template <typename Value>
Parsed<Value> failure (int line, std::string why)
{
    return { std::nullopt, line, std::move (why) };
}
} // namespace

Parsed<Scale> parseScale (std::string_view text)
{
    Lines lines (text);
    Scale scale;
    const auto description = lines.next();
    // Only a missing line is a fault; a blank description passes.
    if (! description)
        return failure<Scale> (lines.lastLine(), "the file ends before its description line");
    scale.description = std::string (*description);

    const auto countLine = lines.next();
    if (! countLine)
        return failure<Scale> (lines.lastLine(), "the file ends before its number of degrees");
    const auto count = wholeNumber<int> (firstWord (*countLine));
    // At least one degree is required because the last one serves as the period. Nothing is
    // reserved from the count, so a huge one merely runs out of lines in the loop below.
    if (! count || *count < 1)
        return failure<Scale> (lines.lineNumber(), "the number of degrees must be a whole number from 1, not "
                                                       + quoted (firstWord (*countLine)));

    // Blank lines are not skipped here: an empty word is no pitch and fails on its own line.
    // Degrees keep the file's order and need not rise.
    while (scale.size() < *count)
    {
        const auto line = lines.next();
        if (! line)
            return failure<Scale> (lines.lastLine(), "the file ends after " + std::to_string (scale.size()) + " of its "
                                                         + std::to_string (*count) + " degrees");
        std::string why;
        const auto cents = pitchCents (firstWord (*line), why);
        if (! cents)
            return failure<Scale> (lines.lineNumber(), why);
        scale.cents.push_back (*cents);
    }
    // The count is at least 1, so there is a last element, and no line has been read since, so the
    // number reported is still that degree's.
    if (scale.cents.back() <= 0.0)
        return failure<Scale> (lines.lineNumber(),
                               "the last degree is the period the scale repeats at: it must lie above 1/1");

    // Anything but blank lines after the last degree means the count is wrong.
    while (const auto line = lines.next())
        if (! firstWord (*line).empty())
            return failure<Scale> (lines.lineNumber(), "more degrees than the " + std::to_string (*count)
                                                           + " the file gives as its number");
    return { std::move (scale), 0, {} };
}

Parsed<KeyboardMap> parseKeyboardMap (std::string_view text)
{
    Lines lines (text);
    KeyboardMap map;
    // Whether the reference key sounds is known only once the pattern is read, so its line is kept
    // for that message.
    int referenceLine = 0;

    // The seven numbers, each on its line: what it is, its bounds, and where it goes.
    struct Field
    {
        const char* what;
        int lowest, highest;
        int* value;
    };
    // The rows follow the file's order and point into map, which must stay in place while they are
    // used.
    const Field fields[] = {
        { "the pattern's size", 0, kLongestPattern, &map.size },
        { "the first key", 0, 127, &map.firstKey },
        { "the last key", 0, 127, &map.lastKey },
        { "the middle key", 0, 127, &map.middleKey },
        { "the reference key", 0, 127, &map.referenceKey },
    };
    for (const auto& field : fields)
    {
        const auto line = lines.next();
        if (! line)
            return failure<KeyboardMap> (lines.lastLine(), std::string ("the file ends before ") + field.what);
        const auto value = wholeNumber<int> (firstWord (*line));
        if (! value || *value < field.lowest || *value > field.highest)
            return failure<KeyboardMap> (lines.lineNumber(), std::string (field.what) + " must be a whole number from "
                                                                 + std::to_string (field.lowest) + " to "
                                                                 + std::to_string (field.highest) + ", not "
                                                                 + quoted (firstWord (*line)));
        *field.value = *value;
        // The first key's row comes earlier, so both ends are set by now. Equal keys are allowed:
        // a range of one.
        if (field.value == &map.lastKey && map.lastKey < map.firstKey)
            return failure<KeyboardMap> (lines.lineNumber(), "the last key lies below the first");
        if (field.value == &map.referenceKey)
            referenceLine = lines.lineNumber();
    }

    const auto frequencyLine = lines.next();
    if (! frequencyLine)
        return failure<KeyboardMap> (lines.lastLine(), "the file ends before the reference key's frequency");
    const auto frequencyWord = firstWord (*frequencyLine);
    const auto frequency = decimalNumber (frequencyWord);
    if (! frequency || *frequency <= 0.0 || *frequency > 1.0e6)
        return failure<KeyboardMap> (lines.lineNumber(), "the reference key's frequency must be a number of Hz above "
                                                         "0, as 440.0, not "
                                                             + quoted (frequencyWord));
    map.referenceFrequency = *frequency;

    const auto octaveLine = lines.next();
    if (! octaveLine)
        return failure<KeyboardMap> (lines.lastLine(), "the file ends before the octave's degree");
    const auto octave = wholeNumber<int> (firstWord (*octaveLine));
    // A pattern needs at least 1, or its repetitions would all land on the same degrees. A linear
    // map may give 0.
    if (! octave || *octave < (map.size > 0 ? 1 : 0) || *octave > kLongestPattern)
        return failure<KeyboardMap> (lines.lineNumber(),
                                     std::string ("the octave's degree must be a whole number from ")
                                         + (map.size > 0 ? "1" : "0") + ", not " + quoted (firstWord (*octaveLine)));
    map.octaveDegree = *octave;

    while (const auto line = lines.next())
    {
        const auto word = firstWord (*line);
        if (word.empty())
            continue;
        // Checked before the word is read, so a linear map, of size 0, refuses any entry. Fewer
        // entries than the size are accepted.
        if (static_cast<int> (map.degrees.size()) == map.size)
            return failure<KeyboardMap> (lines.lineNumber(),
                                         "more keys than the pattern's size, " + std::to_string (map.size));
        if (word == "x" || word == "X")
        {
            map.degrees.push_back (KeyboardMap::kUnmapped);
            continue;
        }
        const auto degree = wholeNumber<int> (word);
        if (! degree || *degree < 0 || *degree > kLongestPattern)
            return failure<KeyboardMap> (lines.lineNumber(), "a key's degree must be a whole number from 0, or x for a "
                                                             "silent key, not "
                                                                 + quoted (word));
        map.degrees.push_back (*degree);
    }

    // Follows the rule ScaleTuning::degreeOf maps keys by, and must change with it: the
    // constructor there counts on this check.
    const auto referenceSounds = [&]
    {
        if (map.referenceKey < map.firstKey || map.referenceKey > map.lastKey)
            return false;
        if (map.size == 0)
            return true;
        // % keeps the dividend's sign, so a key below the middle needs the second step: with size
        // 12 and middle 60, key 57 gives -3, then 9. The size is above 0 here.
        const auto index = ((map.referenceKey - map.middleKey) % map.size + map.size) % map.size;
        // An index past the listed entries is a silent key.
        return index < static_cast<int> (map.degrees.size())
               && map.degrees[static_cast<size_t> (index)] != KeyboardMap::kUnmapped;
    };
    if (! referenceSounds())
        return failure<KeyboardMap> (referenceLine, "the reference key, " + std::to_string (map.referenceKey)
                                                        + ", is not mapped to a degree of the scale");
    return { std::move (map), 0, {} };
}

} // namespace vey::tuning
